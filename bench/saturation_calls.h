// The timed loop of a saturation-point benchmark: one call of
// saturation_point per iteration on a fresh copy of the feed, and the
// counters every such benchmark reports.
#pragma once

#include <benchmark/benchmark.h>

#include "experiments/saturation_point.h"
#include "thermo/fluid_record.h"

namespace varnok::bench {

// Runs the calls at t (K) and sets the counters psat, pother and kind;
// false (the benchmark marked skipped) when there is no saturation point.
inline bool time_saturation_point(benchmark::State& state, int nc, const CompVec& z0, double t) {
  double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
  CompVec x, y;
  int kind = 0, status = 0;
  for (auto _ : state) {
    CompVec z = z0;
    saturation_point(nc, z, t, p_sat, p_other, v, v_feed, x, y, kind, status);
    benchmark::DoNotOptimize(p_sat);
  }
  state.counters["psat"] = p_sat;
  state.counters["pother"] = p_other;
  state.counters["kind"] = kind;
  if (status != 0) state.SkipWithError("no saturation point");
  return status == 0;
}

}  // namespace varnok::bench
