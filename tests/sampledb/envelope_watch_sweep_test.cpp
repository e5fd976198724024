// Not a test: a dump of every envelope line of the sample mixtures (each
// sample with a swelling gas, gas fraction 0 to 0.95 in steps of 0.05,
// bubble- and dew-start lines, bulk and in pores of 100 nm and 10 nm typed
// in their dialog) and of the benchmark fluids, each point to %.17g with
// its label and split mark, for comparing two builds of the tracer. Run
// with --gtest_also_run_disabled_tests; the dump goes to $ENVELOPE_SWEEP_OUT.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_envelope.h"
#include "miscibility/swelling_curve.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/sampledb/task_line.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

// Writes one text stream from start to end: a header per line traced, beginning with LINE, then
// one row per point. The sample mixtures come first, traced through the project window, then fixed
// fluids handed straight to the tracers. Apart from the checks that the output opens and each
// sample loads, nothing is asserted, so a changed number shows only when two dumps are compared.
// The blocks share the program's global settings and fluid record, so their order is part of the
// setup.
class EnvelopeWatchSweep : public testing::UiTest {};

// Completes a header the caller has begun, newline included, so it has to run after the caller's
// own fields and before the first point row.
void dump_end(std::FILE* f, const envelope_outcome& e, int n) {
  int marked = 0;
  // Points count from 1, so entry 0 of split is passed over. The size bound lets an outcome with a
  // short or empty split list count as unmarked instead of being read past its end.
  for (int j = 1; j <= n && j < static_cast<int>(e.split.size()); ++j) marked += e.split[j];
  // Seventeen significant digits tell any two different doubles apart, so even a last-bit change
  // shows in the text.
  std::fprintf(f, " n=%d end=%d T=%.17g P=%.17g marked=%d\n", n, static_cast<int>(e.reason), e.t,
               e.p, marked);
}

TEST_F(EnvelopeWatchSweep, DISABLED_Dump) {
  const char* path = std::getenv("ENVELOPE_SWEEP_OUT");
  ASSERT_NE(path, nullptr);
  // Mode "w" empties an existing file, so each build needs its own path.
  std::FILE* f = std::fopen(path, "w");
  ASSERT_NE(f, nullptr);
  const int samples[] = {3, 4, 5, 6, 8, 9, 10, 12, 13};
  const char* radii[] = {"bulk", "1e-7", "1e-8"};
  for (const int s : samples) {
    for (const char* radius : radii) {
      open_window();
      int gas = 0;
      double t_swell = 0.0;
      ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(s, gas, t_swell));
      const bool bulk = std::string(radius) == "bulk";
      // The radius is typed after the sample is opened and before any line is traced; the word
      // "bulk" is no number and must not reach the dialog.
      if (!bulk) testing::type_pore_radius(radius);
      const int nc = app_settings.ncomp;
      for (int step = 0; step < 20; ++step) {
        // Multiplying afresh avoids the rounding a running sum would gather; the last step gives
        // 0.05 * 19 = 0.95.
        const double frac = 0.05 * step;
        const CompVec z = testing::typed_mixture(gas, frac);
        for (const double beta : {0.0, 1.0}) {
          // Left without a newline: dump_end finishes the header in both branches, after the pore
          // branch has added its status.
          std::fprintf(f, "LINE sample=%d r=%s f=%.2f beta=%g", s, radius, frac, beta);
          if (bulk) {
            const test::task_line line = test::trace_task_line(nc, z, beta, t_swell);
            dump_end(f, line.end, line.n);
            for (int j = 1; j <= line.n; ++j)
              std::fprintf(f, "%d %.17g %.17g %s %d\n", j, line.t(j), line.p(j),
                           line.labels(j).c_str(), line.end.split_at(j) ? 1 : 0);
          } else {
            const test::capillary_task_line line =
                test::trace_capillary_task_line(nc, z, beta, t_swell);
            const int n = line.n;
            std::fprintf(f, " status=%d", line.status);
            dump_end(f, line.end, n);
            // Each pore point has two pressures, the second stored n places after the first: with
            // n = 3, point 2 uses p(2) and p(5). It takes the column that holds the label in bulk
            // rows.
            for (int j = 1; j <= n; ++j)
              std::fprintf(f, "%d %.17g %.17g %.17g %d\n", j, line.t(j), line.p(j), line.p(n + j),
                           line.end.split_at(j) ? 1 : 0);
          }
        }
      }
    }
  }
  // The benchmark fluids.
  for (const double beta : {0.0, 1.0}) {
    for (int which = 0; which < 2; ++which) {
      const envelope_test::reservoir_fluid rf =
          which == 0 ? envelope_test::gas4() : envelope_test::oil15();
      const CompVec z = envelope_test::load(rf, 1);
      test::task_line line;
      test::trace_line_into(line, rf.nc(), z, beta, 1.0, 1000.0, 350.0, -1);
      const envelope_outcome& e = line.end;
      std::fprintf(f, "LINE bench=%s beta=%g", rf.name.c_str(), beta);
      dump_end(f, e, line.n);
      for (int j = 1; j <= line.n; ++j)
        std::fprintf(f, "%d %.17g %.17g %s %d\n", j, line.t(j), line.p(j), line.labels(j).c_str(),
                     e.split_at(j) ? 1 : 0);
    }
  }
  {
    const CompVec z = envelope_test::load(envelope_test::gas4(), 1);
    // estimate_parachors takes no arguments and works on shared state, so the component count is
    // set to the loaded fluid's before the call.
    app_settings.ncomp = fluid.nc;
    estimate_parachors();
    // Room for 1001 points, with p twice as long for its two pressures per point.
    DynVec<double> t(1001), p(2002);
    DynMat<double> k(MAXNC, 1001);
    Vec<double, 1> t_list;
    t_list(1) = 250.0;
    int n = 0, status = 0;
    double r = 1e-8;
    const envelope_outcome e = phase_envelope_capillary(fluid.nc, r, z.view(), 1.0, t_list.view(),
                                                        n, t.view(), p.view(), k.view(), status);
    std::fprintf(f, "LINE bench=capillary_gas4 status=%d", status);
    dump_end(f, e, n);
    for (int j = 1; j <= n; ++j)
      std::fprintf(f, "%d %.17g %.17g %.17g %d\n", j, t(j), p(j), p(n + j), e.split_at(j) ? 1 : 0);
  }
  for (int which = 0; which < 2; ++which) {
    // The swelling benchmark's fluid: oil15 (PR78) at 370 K, its envelope
    // line as the swelling curve traces it, and the curve with CO2.
    constexpr double t_s = 370.0;
    const CompVec oil = envelope_test::load(envelope_test::oil15(), 3, t_s);
    // Beta 1 comes first here, unlike in the loops above; swapping the order would shift whole
    // blocks between dumps.
    const double beta = which == 0 ? 1.0 : 0.0;
    DynVec<double> t(kEnvelopeMaxPoints), p(kEnvelopeMaxPoints);
    DynVec<std::string> labels(kEnvelopeMaxPoints);
    DynMat<double> k(MAXNC, kEnvelopeMaxPoints);
    Vec<double, 1> t_list, p_list;
    t_list(1) = t_s;
    int n = 0;
    const envelope_outcome e =
        phase_envelope_line(15, oil.head(15), beta, 0.1, 1500.0, 5.0, 1, t_list.view(), -1,
                            p_list.view(), n, t.view(), p.view(), labels.view(), k.view());
    std::fprintf(f, "LINE swelling_oil15 beta=%g", beta);
    dump_end(f, e, n);
    for (int j = 1; j <= n; ++j)
      std::fprintf(f, "%d %.17g %.17g %s %d\n", j, t(j), p(j), labels(j).c_str(),
                   e.split_at(j) ? 1 : 0);
  }
  {
    constexpr double t_s = 370.0;
    const CompVec oil = envelope_test::load(envelope_test::oil15(), 3, t_s);
    CompVec gas;
    // Only component 2 is set, so a pure gas depends on the other entries starting at zero.
    gas(2) = 1.0;
    DynVec<double> psat(2000), vsat(2000), frac(2000);
    DynVec<std::string> labels(2000);
    int n = 0, found = 0, crit = 0, status = 0;
    double fcmp = 0.0;
    swelling_psat_curve(15, t_s, oil, gas, n, psat.view(), vsat.view(), frac.view(), labels.view(),
                        found, fcmp, crit, status);
    // The curve returns separate values and no envelope_outcome, so it has its own header instead
    // of dump_end's.
    std::fprintf(f, "LINE swelling_curve n=%d status=%d found=%d crit=%d fcmp=%.17g\n", n, status,
                 found, crit, fcmp);
    for (int j = 1; j <= n; ++j)
      std::fprintf(f, "%d %.17g %.17g %.17g %s\n", j, frac(j), psat(j), vsat(j), labels(j).c_str());
  }
  std::fclose(f);
}

}  // namespace
}  // namespace varnok
