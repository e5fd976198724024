#include <benchmark/benchmark.h>

#include "core/arrays.h"

// Indexing through the 1-based types must cost what raw indexing costs.
static void BM_MatrixColumnSweep(benchmark::State& state) {
  varnok::Mat<double, 40, 40> m;
  m.fill(1.0);
  for (auto _ : state) {
    double s = 0.0;
    for (int j = 1; j <= 40; ++j)
      for (int i = 1; i <= 40; ++i) s += m(i, j);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_MatrixColumnSweep);
