// Multiphase flash engine: a three-phase water / methane / n-decane split, a
// two-phase and a one-phase 15-component oil through the engine, from the
// feed alone and as the multiphase flash task calls it (with the two-phase
// flash's split where the start from the feed misses it), beside the
// two-phase flash on the same oil.
#include <benchmark/benchmark.h>

#include <vector>

#include "equilibrium/multiphase_flash.h"
#include "equilibrium/pt_flash.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace varnok {
namespace {

// Assigning a blank record first clears what an earlier benchmark left in the global fluid, since
// all benchmarks of the program share it. Only slots 1 to 3 are then filled.
void load_water_methane_decane() {
  static const fluid_record blank;
  fluid = blank;
  const double tc[3] = {647.13, 190.56, 617.7}, pc[3] = {220.55, 45.99, 21.1},
               om[3] = {0.3449, 0.0115, 0.4923};
  for (int i = 1; i <= 3; ++i) {
    fluid.tc(i) = tc[i - 1];
    fluid.pc(i) = pc[i - 1];
    fluid.omega(i) = om[i - 1];
    fluid.zcrit(i) = 0.28;
    fluid.mw(i) = 100.0;
    // Every pair with component 1 (water) gets 0.5, the methane / n-decane pair 0.04 and the
    // diagonal 0: (1,3) and (3,1) give 0.5, (2,3) gives 0.04. The test is symmetric in i and j, so
    // the matrix is too.
    for (int j = 1; j <= 3; ++j) fluid.kij(i, j) = i == j ? 0.0 : ((i == 1 || j == 1) ? 0.5 : 0.04);
  }
  fluid.nc = 3;
}

// N2, CO2, C1 .. nC8, nC10, nC13, nC17 with the table's SRK coefficients.
void load_oil15() {
  static const fluid_record blank;
  fluid = blank;
  const int codes[15] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 22};
  for (int i = 1; i <= 15; ++i) {
    // Codes count from 1 and the table from 0, so code 22 reads element 21.
    const standard_component& s =
        standard_component_table[static_cast<std::size_t>(codes[i - 1] - 1)];
    fluid.tc(i) = s.tc;
    fluid.pc(i) = s.pc;
    fluid.omega(i) = s.omega;
    fluid.mw(i) = s.mw;
    fluid.zcrit(i) = s.zcrit;
    for (int j = 1; j <= 15; ++j) {
      const int a = codes[i - 1], b = codes[j - 1];
      // The larger code goes first whichever way round the pair comes: i = 1, j = 3 has codes 1
      // and 4 and asks for (4, 1), as does i = 3, j = 1. This keeps kij symmetric.
      fluid.kij(i, j) = i == j ? 0.0 : standard_kij_srk(a > b ? a : b, a > b ? b : a);
    }
  }
  fluid.nc = 15;
}

// Mole fractions in the order of the codes in load_oil15; they add up to 1, so a change to one
// needs another adjusted.
CompVec oil15_feed() {
  const double v[15] = {0.005, 0.02, 0.35, 0.08, 0.06, 0.015, 0.03, 0.015,
                        0.02,  0.03, 0.05, 0.06, 0.08, 0.09,  0.095};
  CompVec z;
  for (int i = 1; i <= 15; ++i) z(i) = v[i - 1];
  return z;
}

// Times the engine on a fluid the caller has already loaded and set up. The phase count is checked
// once, after the loop, so a solution with the wrong number of phases is reported as an error and
// not as a timing.
void run_engine(benchmark::State& state, int nc, double t, double p, const CompVec& z,
                int expect_np, bool task = false) {
  multiphase_options options;
  options.two_phase_start = task;
  Vec<bool, MAXNC> trials;
  for (int i = 1; i <= nc; ++i) trials(i) = true;
  // Allocated once outside the loop, so the timing leaves out the allocation.
  DynVec<double> work(40000);
  int np = 0, vap = 0, status = 0;
  Vec<double, MP_MAXPH> beta, zfac;
  Mat<double, MAXNC, MP_MAXPH> x;
  Vec<int, MP_MAXPH> flags;
  double vap_amount = 0.0;
  for (auto _ : state) {
    multiphase_flash(0, nc, trials, t, p, z, np, beta, vap, 5, vap_amount, x, zfac, flags, status,
                     work, options);
    benchmark::DoNotOptimize(beta);
  }
  if (np != expect_np) state.SkipWithError("unexpected number of phases");
}

void three_phase(benchmark::State& state, bool task) {
  load_water_methane_decane();
  eos_setup(3, 1, 350.0);
  CompVec z;
  z(1) = 0.5;
  z(2) = 0.3;
  z(3) = 0.2;
  run_engine(state, 3, 350.0, 50.0, z, 3, task);
}

// Loading comes before eos_setup, which works on the global fluid; both stay outside the timed
// loop in run_engine.
void oil15(benchmark::State& state, double p, int expect_np, bool task) {
  load_oil15();
  eos_setup(15, 1, 360.0);
  run_engine(state, 15, 360.0, p, oil15_feed(), expect_np, task);
}

void BM_MultiphaseThreePhase(benchmark::State& s) { three_phase(s, false); }
void BM_MultiphaseTwoPhaseOil15(benchmark::State& s) { oil15(s, 80.0, 2, false); }
void BM_MultiphaseTaskThreePhase(benchmark::State& s) { three_phase(s, true); }
void BM_MultiphaseTaskTwoPhaseOil15(benchmark::State& s) { oil15(s, 80.0, 2, true); }
// The same oil compressed to one phase.
void BM_MultiphaseOnePhaseOil15(benchmark::State& s) { oil15(s, 400.0, 1, false); }
void BM_MultiphaseTaskOnePhaseOil15(benchmark::State& s) { oil15(s, 400.0, 1, true); }
BENCHMARK(BM_MultiphaseThreePhase);
BENCHMARK(BM_MultiphaseTwoPhaseOil15);
BENCHMARK(BM_MultiphaseTaskThreePhase);
BENCHMARK(BM_MultiphaseTaskTwoPhaseOil15);
BENCHMARK(BM_MultiphaseOnePhaseOil15);
BENCHMARK(BM_MultiphaseTaskOnePhaseOil15);

void BM_PtFlashTwoPhaseOil15(benchmark::State& state) {
  load_oil15();
  eos_setup(15, 1, 360.0);
  const CompVec z = oil15_feed();
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0;
  for (auto _ : state) {
    // Reset in each pass so that every flash is a fresh one (mode 0), even if the call changes its
    // start argument.
    int start = 0;
    pt_flash(360.0, 80.0, z, x, y, beta, zx, zy, flag, start);
    benchmark::DoNotOptimize(beta);
  }
  // Flag 1 means two phases, the same outcome the engine benchmarks at 360 K and 80 atm expect as
  // np = 2.
  if (flag != 1) state.SkipWithError("expected two phases");
}
BENCHMARK(BM_PtFlashTwoPhaseOil15);

}  // namespace
}  // namespace varnok
