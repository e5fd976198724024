// The numerics inside a process that runs the interface: a PT flash of a
// 4-component gas, a constant mass expansion of a 15-component oil and a
// 100-cell slimtube run. Built twice: bench_platform_vector_state_qt first
// creates the application, shows a window, draws a chart through our kits,
// lets Qt paint it, moves a progress bar and renders the chart to an image;
// bench_platform_vector_state_clean runs the same calls in a process that
// never touches Qt. Run both with QT_QPA_PLATFORM=offscreen and compare.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_cases.h"
#include "core/app_settings.h"
#include "equilibrium/pt_flash.h"
#include "experiments/cme.h"
#include "experiments/saturation_point.h"
#include "miscibility/slimtube_relperm.h"
#include "miscibility/slimtube_run.h"
#include "stores/main_widgets.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "viscosity/viscosity_task.h"

#if VARNOK_BENCH_WITH_QT
#include "platform/chart_kit.h"
#include "platform/display_list.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#endif

namespace {

using namespace varnok;

// Once per process: what the running program has done before a task starts.
void prepare_process() {
#if VARNOK_BENCH_WITH_QT
  static bool done = false;
  if (done) return;
  done = true;
  GMINITIALIZEMENU();
  GMSETGUIGRIDMODE(0);
  const int master = GMCREATEMASTERWINDOW(1, 1, 800, 600, "Varnok", "AAA", 1200);
  const int panel = GMCREATEPANEL(master, 0, 0, 800, 560);
  const int frame = GMCREATEGRAPHICSFRAME(panel, 1, 1, 600, 400, 1, 600, 1, 400, 0, 0, 0, 5, 666);
  const int bar = GMCREATEPROGRESSBAR(panel, 1, 420, 600, 20);
  GMMANAGE();
  GMACTIVATEGRAPHICSFRAME(frame);
  GSETLINECOLOUR(10);
  GFILLRECT(1, 1, 600, 400, 0, 0);
  GSETLINECOLOUR(1);
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  GGENQPLOTFRAME(x1, x2, y1, y2);
  GGSETAXESPOS(1, 60, 40, (x2 - x1) - 100, 1);
  GGSETAXESSCALING(32596, 10, 0.0, 500.0, 1);
  GGDRAWAXES(32569, 32760, 32760, 1);
  GGSETAXESPOS(1, 60, 40, (y2 - y1) - 80, 2);
  GGSETAXESSCALING(32596, 10, 0.0, 1.0, 2);
  GGDRAWAXES(32569, 32759, 32759, 2);
  std::vector<GraphPoint> curve;
  for (int i = 0; i <= 50; ++i) curve.push_back({10.0 * i, 1.0 - 1.0 / (1.0 + 0.02 * i)});
  GSETLINECOLOUR(7);
  GGADDGRAPHPOLYLINE(int(curve.size()), curve);
  GGADDGRID(0, 0, 32568, 32568);
  GGDRAWGRAPHTITLE("Recovery", 0, 0);
  GFLUSHGRAPHICS();
  GMSETPROGRESSVALUE(bar, 40);
  GMFLUSHCALLBACKQUEUE();  // Qt paints the window and the chart here
  std::vector<unsigned int> rgb;
  int w = 0, h = 0;
  render_frame_pixels(frame, 600, 400, rgb, w, h);
#endif
}

void BM_PtFlashGas4(benchmark::State& state) {
  prepare_process();
  const envelope_test::reservoir_fluid rf = envelope_test::gas4();
  const CompVec z = envelope_test::load(rf, 1, 250.0);
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0;
  for (auto _ : state) {
    int mode = 0;
    pt_flash(250.0, 30.0, z, x, y, beta, zx, zy, flag, mode);
    benchmark::DoNotOptimize(beta);
  }
  if (flag != 1) state.SkipWithError("state is not two-phase");
}

void BM_CmeOil15(benchmark::State& state) {
  prepare_process();
  constexpr double t = 370.0;  // K
  const envelope_test::reservoir_fluid rf = envelope_test::oil15();
  const CompVec z0 = envelope_test::load(rf, 1);
  bench_cases::setup_pvt_settings(0);
  CompVec zs = z0, x_sat, y_sat;
  double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
  int kind = 0, status = 0;
  saturation_point(rf.nc(), zs, t, p_sat, p_other, v, v_feed, x_sat, y_sat, kind, status);
  if (status != 0) return state.SkipWithError("no saturation point");
  ExpVec p, p_phase, beta;
  for (int i = 1; i <= 15; ++i) p(i) = p_sat + 100.0 - (i - 1) * (p_sat + 90.0) / 14.0;
  ExpIntVec phases;
  ExpTable xt, yt, table;
  double ps = 0.0, v_ref = 0.0;
  for (auto _ : state) {
    CompVec z = z0;
    int gas_flag = 0;
    simulate_cme(fluid.nc, z, t, 15, p, p_phase, phases, xt, yt, beta, table, ps, v_ref, x_sat,
                 y_sat, gas_flag, status);
    benchmark::DoNotOptimize(table);
  }
  if (status != 0) state.SkipWithError("expansion failed");
}

void BM_SlimtubeRun100(benchmark::State& state) {
  prepare_process();
  constexpr double t = 360.0, p = 120.0;  // K, atm
  constexpr int nc = bench_cases::kOil15Nc;
  bench_cases::setup_slimtube(t, p);
  int status = 0;
  for (auto _ : state) {
    run_slimtube(0, 0, 0, nc, 1.2, status, false);
    benchmark::DoNotOptimize(sto_produced);
  }
  state.counters["recovery"] = sto_produced / sto_initial;
}

BENCHMARK(BM_PtFlashGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CmeOil15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlimtubeRun100)->Unit(benchmark::kMillisecond);

}  // namespace
