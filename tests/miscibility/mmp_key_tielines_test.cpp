#include "miscibility/mmp_key_tielines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/pt_flash.h"
#include "miscibility/initial_tielines.h"
#include "miscibility/mmp_saturation.h"
#include "miscibility/mmp_work.h"
#include "tests/miscibility/mmp_fixtures.h"
#include "thermo/fugacity.h"

namespace varnok {
namespace {

using namespace mmp_test;

constexpr char kFailureText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";

struct mmp_outcome {
  double p = -1.0, distance = -1.0;
  int status = 0, gas_warn = -1, oil_warn = -1, crit = -1;
  CompVec critical;  // middle of the controlling tie-line as the run ends
  CompVec x, y;      // its two phases
};

mmp_outcome run_mmp(int nc, double t, const CompVec& oil, const CompVec& gas, int status_in = 0) {
  mmp_outcome r;
  r.status = status_in;
  message_buffer.clear();
  allocate_mmp(nc);
  mmp_key_tielines(nc, t, oil, gas, r.p, r.status, r.gas_warn, r.oil_warn, r.distance, r.crit);
  if (r.crit >= 1 && r.crit < nc) {
    VecView<double> u = mmp_work.block(mmp_work.tl_unknowns, r.crit);
    for (int j = 1; j <= nc; ++j) r.critical(j) = 0.5 * (u(j) + u(nc + j));
    for (int j = 1; j <= nc; ++j) r.x(j) = u(j), r.y(j) = u(nc + j);
  }
  deallocate_mmp();
  return r;
}

CompVec comp(std::initializer_list<double> z) {
  CompVec v;
  int i = 0;
  for (double a : z) v(++i) = a;
  return v;
}

// Top of the isothermal P-x loop of a binary by flashes: each pressure is
// flashed at the middle of the last split found, and the pressure bisected
// between the last split and the first single phase.
double binary_critical_pressure(double t, double p_low, double z1) {
  CompVec z = comp({z1, 1.0 - z1}), x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0, mode = 0;
  pt_flash(t, p_low, z, x, y, beta, zx, zy, flag, mode);
  EXPECT_EQ(flag, 1) << "no split at the lower pressure";
  double lo = p_low, hi = p_low;
  for (;;) {  // bracket
    hi += 20.0;
    CompVec mid = comp({0.5 * (x(1) + y(1)), 0.5 * (x(2) + y(2))}), xn, yn;
    mode = 0;
    pt_flash(t, hi, mid, xn, yn, beta, zx, zy, flag, mode);
    if (flag != 1 || std::fabs(xn(1) - yn(1)) < 1e-6) break;
    lo = hi, x = xn, y = yn;
  }
  while (hi - lo > 1e-4 * lo) {
    const double p = 0.5 * (lo + hi);
    CompVec mid = comp({0.5 * (x(1) + y(1)), 0.5 * (x(2) + y(2))}), xn, yn;
    mode = 0;
    pt_flash(t, p, mid, xn, yn, beta, zx, zy, flag, mode);
    if (flag == 1 && std::fabs(xn(1) - yn(1)) > 1e-6) {
      lo = p, x = xn, y = yn;
    } else {
      hi = p;
    }
  }
  return 0.5 * (lo + hi);
}

TEST(MmpKeyTielines, BinaryMmpIsTheCriticalPressure) {
  const double t = 344.26;
  CompVec oil = load({kC1, kNC10}, {0.3, 0.7}, 3, t);
  const CompVec gas = comp({1.0, 0.0});
  const double pc = binary_critical_pressure(t, 100.0, 0.6);
  const mmp_outcome r = run_mmp(2, t, oil, gas, 7);
  EXPECT_EQ(r.status, 7) << message_buffer;  // a success leaves the status alone
  EXPECT_EQ(message_buffer, "");               // and the message text
  EXPECT_NEAR(r.p, pc, 1e-3 * pc);
  EXPECT_EQ(r.crit, 1);
  EXPECT_TRUE(std::isfinite(r.distance));
  EXPECT_EQ(r.gas_warn, 0);
}

// Pressure at which the tie-line whose extension passes through feed
// shrinks to a point, by negative flashes in rising pressure and the
// extrapolation of the squared length, linear in pressure near the point.
// With a gas given, the first tie-line starts from a flash of the feed and
// the gas half and half in place of Wilson K-values.
double closing_pressure(int nc, const CompVec& feed, double t, double p0,
                        const CompVec* gas = nullptr) {
  CompVec x, y;
  double beta = 0.5;
  int st = 0, mode = 0;
  if (gas != nullptr) {
    CompVec mix;
    for (int j = 1; j <= nc; ++j) mix(j) = 0.5 * (feed(j) + (*gas)(j));
    double zx = 0.0, zy = 0.0;
    int flag = 0;
    pt_flash(t, p0, mix, x, y, beta, zx, zy, flag, mode);
    beta = -0.5;
    mode = 1;
  }
  mmp_tieline_newton_a(nc, feed, t, p0, beta, x, y, mode, st);
  EXPECT_EQ(st, 0) << "no tie-line through the feed at the start pressure";
  auto length2 = [&](const CompVec& a, const CompVec& b) {
    double s = 0.0;
    for (int j = 1; j <= nc; ++j) s += (a(j) - b(j)) * (a(j) - b(j));
    return s;
  };
  double p1 = p0, l1 = length2(x, y), p2 = p0, l2 = l1, dp = 10.0;
  while (dp > 1e-3) {
    CompVec xn = x, yn = y;
    double bn = beta;
    mmp_tieline_newton_a(nc, feed, t, p2 + dp, bn, xn, yn, 1, st);
    const double l = length2(xn, yn);
    if (st == 0 && l > 4e-4 && l < l2) {
      p1 = p2, l1 = l2;
      p2 += dp, l2 = l;
      x = xn, y = yn, beta = bn;
    } else {
      dp /= 2.0;
    }
  }
  return p2 + l2 * (p2 - p1) / (l1 - l2);
}

struct ternary_case {
  const char* name;
  CompVec oil, gas;
  bool through_gas;  // the gas tie-line closes first
  int crit;
};

TEST(MmpKeyTielines, TernaryMmpIsWhereTheControllingTielineCloses) {
  const double t = 344.26;
  const std::vector<ternary_case> cases = {
      {"C1 into C1/nC4/nC10", comp({0.3, 0.3, 0.4}), comp({1.0, 0.0, 0.0}), false, 1},
      {"C1/nC4 into C1/nC10", comp({0.2, 0.0, 0.8}), comp({0.65, 0.35, 0.0}), true, 2},
  };
  for (const ternary_case& c : cases) {
    SCOPED_TRACE(c.name);
    load({kC1, kNC4, kNC10}, {}, 3, t);
    const mmp_outcome r = run_mmp(3, t, c.oil, c.gas);
    ASSERT_EQ(r.status, 0) << message_buffer;
    // The fluids as the calculation forms them
    const CompVec feed = c.through_gas ? mmp_gas_z : mmp_oil_z;
    const double p_close = closing_pressure(3, feed, t, 100.0);
    EXPECT_NEAR(r.p, p_close, 5e-3 * p_close);
    EXPECT_EQ(r.crit, c.crit);
  }
}

// C1 enriched with nC4 into a C1/nC4/nC10 oil, PR76: the gas tie-line
// controls. Up to about 25.8 % nC4 it closes inside the composition space;
// richer gases have no tie-line through the interior left, and the gas
// tie-line closes on the C1-nC4 edge, at that binary's critical pressure.
// From 25 % on the interior branch leaves the edge only a little below its
// closing, above the edge's own closing: a run on the edge must still find
// it. Each MMP against the negative-flash tie-line through the gas with a
// vanishing trace of nC10, continued to zero length; the edge levels also
// against the binary C1-nC4 tie-line continued to zero length.
TEST(MmpKeyTielines, EnrichedGasSeriesAcrossTheEdgeOfTheCompositionSpace) {
  const double t = 344.26;
  load({kC1, kNC4}, {}, 2, t);
  const double pc_c1_nc4 = closing_pressure(2, comp({0.74, 0.26}), t, 60.0);
  const CompVec oil = load({kC1, kNC4, kNC10}, {0.3, 0.3, 0.4}, 2, t);
  std::vector<double> levels = {0.20, 0.22, 0.24};
  for (int m = 0; m <= 10; ++m) levels.push_back(0.25 + 0.001 * m);  // the band near the edge
  for (double f : {0.28, 0.30, 0.32, 0.34}) levels.push_back(f);
  double p_last = 0.0;
  for (const double f : levels) {
    SCOPED_TRACE(testing::Message() << "nC4 in the gas " << f);
    const mmp_outcome r = run_mmp(3, t, oil, comp({1.0 - f, f, 0.0}));
    ASSERT_EQ(r.status, 0) << message_buffer;
    EXPECT_EQ(r.crit, 2);
    const CompVec traced = comp({1.0 - f - 1e-7, f, 1e-7});
    const double p_close = closing_pressure(3, traced, t, 60.0, &oil);
    EXPECT_NEAR(r.p, p_close, 5e-4 * p_close);
    if (f > 0.2595) {
      EXPECT_NEAR(r.p, pc_c1_nc4, 5e-4 * pc_c1_nc4);
    } else if (f < 0.2575) {
      EXPECT_GT(r.p, pc_c1_nc4 * 1.001);  // off the edge
    }
    if (p_last > 0.0) {
      EXPECT_LE(r.p, p_last * (1.0 + 1e-5));  // a richer gas is no harder to mix
    }
    p_last = r.p;
  }
}

// The envelope tracer with every pressure it returns moved by a number of
// ulps: the oil's saturation pressure, and so the pressure the run starts
// from, moved by the last bits.
int nudge_ulps = 0;
void nudged_envelope(int nc, VecView<const double> z, double beta, double p_start, double p_max,
                     double max_step, int n_t, VecView<const double> t_list, int n_p,
                     VecView<const double> p_list, int& count, VecView<double> t_out,
                     VecView<double> p_out, VecView<std::string> labels, MatView<double> k_out) {
  phase_envelope(nc, z, beta, p_start, p_max, max_step, n_t, t_list, n_p, p_list, count, t_out,
                 p_out, labels, k_out);
  const double toward = nudge_ulps > 0 ? HUGE_VAL : -HUGE_VAL;
  for (int j = 1; j <= count; ++j)
    for (int s = 0; s < std::abs(nudge_ulps); ++s) p_out(j) = std::nextafter(p_out(j), toward);
}

// The gases of the series next to the edge: near the end of the
// continuation the gas tie-line is pinched between the C1-nC4 face and its
// critical point, and which of the correctors converges there turned on
// the last bits of the start. Whatever they are, each gas has its MMP, the
// closing of the negative-flash tie-line through the traced gas, and the
// same one to far below the gap to the neighbouring gases (5e-3). At 13
// and -92 ulps the march that leads the gas tie-line of 0.257 off the
// C1-nC4 face steps from a length of 0.058 (0.060) to below 0.05 just
// before the tie-line takes in the nC10: a shorter step must find that
// range, or the MMP is the C1-nC4 closing, 119.55 atm.
TEST(MmpKeyTielines, EdgeSeriesDoesNotTurnOnTheLastBitsOfTheStart) {
  const double t = 344.26;
  const CompVec oil = load({kC1, kNC4, kNC10}, {0.3, 0.3, 0.4}, 2, t);
  struct nudged {
    mmp_saturation_calls saved = mmp_sat_calls;
    nudged() { mmp_sat_calls.envelope = &nudged_envelope; }
    ~nudged() { mmp_sat_calls = saved, nudge_ulps = 0; }
  } guard;
  for (int m = 0; m <= 10; ++m) {
    const double f = 0.25 + 0.001 * m;
    SCOPED_TRACE(testing::Message() << "nC4 in the gas " << f);
    const CompVec traced = comp({1.0 - f - 1e-7, f, 1e-7});
    const double p_close = closing_pressure(3, traced, t, 60.0, &oil);
    double p_plain = 0.0;
    for (const int ulps : {0, 1, -1, 2, -2, 4, -4, 8, -8, 13, -92}) {
      SCOPED_TRACE(testing::Message() << "start moved by " << ulps << " ulp");
      nudge_ulps = ulps;
      const mmp_outcome r = run_mmp(3, t, oil, comp({1.0 - f, f, 0.0}));
      ASSERT_EQ(r.status, 0) << message_buffer;
      EXPECT_EQ(r.crit, 2);
      EXPECT_NEAR(r.p, p_close, 5e-4 * p_close);
      if (ulps == 0) {
        p_plain = r.p;
      } else {
        EXPECT_NEAR(r.p, p_plain, 1e-6 * p_plain);
      }
    }
  }
}

// C1 with C3 into a C1/C3/nC10 oil at 380 K: close to the closing of the
// gas tie-line the half step of the march fails while the tie-line is
// already shorter than 0.05. The failed pressure (142.40 and 66.46 atm) is
// no result: the final approach from the last converged state gives the
// pressure where the negative-flash tie-line through the gas closes.
TEST(MmpKeyTielines, FailedHalfStepIsNoResult) {
  const double t = 380.0;
  for (double c3 : {0.4, 0.8}) {
    SCOPED_TRACE(testing::Message() << "C3 in the gas " << c3);
    const CompVec oil = load({kC1, kC3, kNC10}, {0.3, 0.1, 0.6}, 3, t);
    const mmp_outcome r = run_mmp(3, t, oil, comp({1.0 - c3, c3, 0.0}));
    ASSERT_EQ(r.status, 0) << message_buffer;
    EXPECT_EQ(r.crit, 2);
    const CompVec gas_z = mmp_gas_z, oil_z = mmp_oil_z;
    const double p_close = closing_pressure(3, gas_z, t, 0.6 * r.p, &oil_z);
    EXPECT_NEAR(r.p, p_close, 2e-4 * p_close);
  }
}

// Largest residual of the accepted key tie-lines among the equations that
// hold at any pressure: the phase sums and the balances.
double accepted_residual(int nc, double t, double p) {
  mmp_work_record& w = mmp_work;
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns_work(j) = w.tl_unknowns(j);
  for (int k = 1; k <= w.mmp_ntl; ++k) w.tl_alpha_work(k) = w.tl_alpha(k);
  int st = 0;
  const DynVec<double> f = residual_vector(nc, p, t, st);
  EXPECT_EQ(st, 0);
  double worst = 0.0;
  for (int j = 1; j <= w.mmp_ntot; ++j) {
    const int row = (j - 1) % w.mmp_nb + 1;
    if (j > w.mmp_nunk || row <= nc + 1) worst = std::max(worst, std::fabs(f(j)));
  }
  return worst;
}

// CO2 into an oil without CO2: the run closes on the CO2 tie-line through
// the oil (not on the CO2-free edge, which closes at the nC4 vapour
// pressure), with the balances and phase sums satisfied.
TEST(MmpKeyTielines, OilWithoutTheGasClosesOnTheTielineOfTheGas) {
  const double t = 344.26;
  const CompVec oil = load({kCO2, kNC4, kNC10}, {0.0, 0.5, 0.5}, 2, t);
  message_buffer.clear();
  mmp_outcome r;
  allocate_mmp(3);
  mmp_key_tielines(3, t, oil, comp({1.0, 0.0, 0.0}), r.p, r.status, r.gas_warn, r.oil_warn,
                   r.distance, r.crit);
  ASSERT_EQ(r.status, 0) << message_buffer;
  EXPECT_LT(accepted_residual(3, t, r.p), 1e-6);
  const CompVec feed = mmp_oil_z;
  deallocate_mmp();
  EXPECT_EQ(r.crit, 1);
  const CompVec co2 = comp({1.0, 0.0, 0.0});
  const double p_close = closing_pressure(3, feed, t, 30.0, &co2);
  EXPECT_NEAR(r.p, p_close, 5e-4 * p_close);
}

// Vapour pressure (atm) of the pure component loaded as component 1, by
// successive substitution on the liquid and vapour roots.
double pure_vapour_pressure(double t, double p0) {
  const CompVec pure = comp({1.0});
  CompVec lnphi_l, lnphi_v, d_t, d_p, aux;
  CompMat d_n;
  double p = p0, z = 0.0;
  for (int it = 0; it < 500; ++it) {
    int flag = 0;
    eos_fugacity(1, 1, flag, t, p, z, pure, lnphi_l, d_t, d_p, d_n, aux);
    eos_fugacity(1, -1, flag, t, p, z, pure, lnphi_v, d_t, d_p, d_n, aux);
    const double d = lnphi_l(1) - lnphi_v(1);
    p *= std::exp(d);
    if (std::fabs(d) < 1e-12) break;
  }
  return p;
}

// Oils without the light component, or with a trace of it: at the normal
// start the oil's tie-line lies along the oil's light-free face, a branch
// that shrinks to a point at a pure component's vapour pressure. The MMP of
// a dead oil is the limit of live oils with a vanishing trace (the line
// through traces of 1e-3 and 1e-4, each run on its own); where the oil's
// tie-line controls, it is also where the negative-flash tie-line through
// the oil from the gas's side closes. Where a crossover tie-line controls,
// the composition it closes at is critical at the MMP: the negative-flash
// tie-line through it closes there too, to within the offset of a tie-line
// of length 0.01 from its critical point.
TEST(MmpKeyTielines, DeadOilMmpIsTheLimitOfLiveOils) {
  struct dead_case {
    const char* name;
    std::vector<int> codes;
    std::vector<double> oil;  // without the light component, which comes first
    CompVec gas;
    double t;  // K
    int crit;
  };
  const std::vector<dead_case> cases = {
      {"C1 into nC4/nC10", {kC1, kNC4, kNC10}, {0.37, 0.63}, comp({1.0, 0.0, 0.0}), 344.0, 1},
      {"CO2 into nC4/nC10", {kCO2, kNC4, kNC10}, {0.5, 0.5}, comp({1.0, 0.0, 0.0}), 344.26, 1},
      {"CO2 into C3/nC5/nC10", {kC1, kCO2, kC3, kNC5, kNC10}, {0.0, 0.1, 0.3, 0.6},
       comp({0.0, 1.0, 0.0, 0.0, 0.0}), 344.26, 2},
      // Here the first raised start has tie-line 2 on the light-free face.
      {"CO2 into C3/nC5/nC10 at 320 K", {kC1, kCO2, kC3, kNC5, kNC10}, {0.0, 0.1, 0.3, 0.6},
       comp({0.0, 1.0, 0.0, 0.0, 0.0}), 320.0, 2},
      {"C1/C2 into C3/nC10", {kC1, kC2, kC3, kNC10}, {0.0, 0.3, 0.7},
       comp({0.7, 0.3, 0.0, 0.0}), 344.26, 2},
      // Here the crossover tie-line follows the oil's C2-free face with the
      // injection gas and turns off it near 44 atm, too sharply for traces
      // of C1 below a few tenths of a percent.
      {"C1/C2 into C3/nC10 at 400 K", {kC1, kC2, kC3, kNC10}, {0.0, 0.6, 0.4},
       comp({0.7, 0.3, 0.0, 0.0}), 400.0, 2},
  };
  for (const dead_case& c : cases) {
    SCOPED_TRACE(c.name);
    test::load_standard_fluid(std::span<const int>(c.codes), 2);
    const int nc = int(c.codes.size());
    eos_setup(nc, 2, c.t);
    auto oil_with = [&](double trace) {
      CompVec z;
      z(1) = trace;
      for (int j = 2; j <= nc; ++j) z(j) = c.oil[std::size_t(j - 2)] * (1.0 - trace);
      return z;
    };
    const mmp_outcome dead = run_mmp(nc, c.t, oil_with(0.0), c.gas);
    ASSERT_EQ(dead.status, 0) << message_buffer;
    EXPECT_EQ(dead.crit, c.crit);
    const CompVec dead_oil = mmp_oil_z;
    const mmp_outcome milli = run_mmp(nc, c.t, oil_with(1e-3), c.gas);
    const mmp_outcome tenth = run_mmp(nc, c.t, oil_with(1e-4), c.gas);
    ASSERT_EQ(milli.status, 0) << message_buffer;
    ASSERT_EQ(tenth.status, 0) << message_buffer;
    const double limit = tenth.p - (milli.p - tenth.p) * 1e-4 / 9e-4;
    EXPECT_NEAR(dead.p, limit, 5e-3 * limit);
    if (c.crit == 1) {
      const double p_close = closing_pressure(nc, dead_oil, c.t, 30.0, &c.gas);
      EXPECT_NEAR(dead.p, p_close, 5e-4 * p_close);
    } else {
      const double p_close = closing_pressure(nc, dead.critical, c.t, 0.5 * dead.p, &c.gas);
      EXPECT_NEAR(dead.p, p_close, 2e-3 * p_close);
    }
  }
}

// C1/C2 into C3/nC10 oils with 0.15 % to 1 % C1: at the normal start the
// oil's tie-line still follows the C1-free face closely and the injection-gas
// continuation stalls from there. Each level converges on the crossover
// tie-line, whose critical composition closes at the MMP, and more C1 in
// the oil raises the MMP a little.
TEST(MmpKeyTielines, EnrichedGasIntoOilsWithATraceOfC1) {
  const double t = 344.26;
  load({kC1, kC2, kC3, kNC10}, {}, 2, t);
  const CompVec gas = comp({0.7, 0.3, 0.0, 0.0});
  double p_last = 0.0;
  for (const double c1 : {0.0015, 0.005, 0.01}) {
    SCOPED_TRACE(testing::Message() << "C1 in the oil " << c1);
    const mmp_outcome r = run_mmp(4, t, comp({c1, 0.0, 0.3 * (1.0 - c1), 0.7 * (1.0 - c1)}), gas);
    ASSERT_EQ(r.status, 0) << message_buffer;
    EXPECT_EQ(r.crit, 2);
    const double p_close = closing_pressure(4, r.critical, t, 0.5 * r.p, &gas);
    EXPECT_NEAR(r.p, p_close, 2e-3 * p_close);
    EXPECT_GT(r.p, p_last);
    p_last = r.p;
  }
}

// C1 with C2 into C1-lean C3/nC10 oils at 385-410 K: the controlling
// tie-line closes close to the oil's C1-free face. A result is either the
// failure, or a closed tie-line (no negative fraction, phases summing to
// one, nearly equal) whose critical composition closes at the MMP.
TEST(MmpKeyTielines, ResultNamesAClosedTielineOrFails) {
  struct scan_case {
    double t, c3, c1_gas;  // K, C3 in the C1-free oil, C1 in the gas
    std::vector<double> traces;  // C1 in the oil
  };
  const std::vector<scan_case> cases = {
      {385.0, 0.75, 0.70, {0.0, 1e-4, 1e-3, 3e-3, 1e-2}},
      {410.0, 0.60, 0.70, {1e-3}},
      {385.0, 0.75, 0.85, {1e-4}},
      {400.0, 0.75, 0.85, {0.0, 3e-3, 1e-2}},
      {410.0, 0.45, 0.70, {1e-3, 3e-3, 1e-2}},
  };
  load({kC1, kC2, kC3, kNC10}, {}, 2, 385.0);
  for (const scan_case& c : cases) {
    eos_setup(4, 2, c.t);
    const CompVec gas = comp({c.c1_gas, 1.0 - c.c1_gas, 0.0, 0.0});
    for (const double tr : c.traces) {
      SCOPED_TRACE(testing::Message() << c.t << " K, C3 " << c.c3 << ", C1 in the gas "
                                      << c.c1_gas << ", C1 in the oil " << tr);
      const CompVec oil = comp({tr, 0.0, c.c3 * (1.0 - tr), (1.0 - c.c3) * (1.0 - tr)});
      const mmp_outcome r = run_mmp(4, c.t, oil, gas);
      if (r.status != 0) {
        EXPECT_EQ(message_buffer, kFailureText);
        continue;
      }
      ASSERT_EQ(r.status, 0);
      double least = 1.0, sx = 0.0, sy = 0.0, l2 = 0.0;
      for (int j = 1; j <= 4; ++j) {
        least = std::min({least, r.x(j), r.y(j)});
        sx += r.x(j), sy += r.y(j);
        l2 += (r.x(j) - r.y(j)) * (r.x(j) - r.y(j));
      }
      EXPECT_GE(least, -1e-10) << "MMP " << r.p;
      EXPECT_NEAR(sx, 1.0, 1e-8);
      EXPECT_NEAR(sy, 1.0, 1e-8);
      EXPECT_LT(std::sqrt(l2), 0.05) << "MMP " << r.p;
      if (least < -1e-10 || !(std::sqrt(l2) < 0.05)) continue;
      const double p_close = closing_pressure(4, r.critical, c.t, 0.7 * r.p, &gas);
      EXPECT_NEAR(r.p, p_close, 2e-3 * p_close);
    }
  }
}

// C1 into an oil with 2 % C1 and the N2 trace every oil gets: the oil's
// tie-line starts below half C1 in its vapour, but from the raised start the
// march meets pressures where no tie-line through the oil holds the N2
// trace. The run goes back to the normal start and closes on the crossover
// tie-line, whose critical composition closes at the MMP.
TEST(MmpKeyTielines, FailedRunFromARaisedStartFallsBackToTheNormalStart) {
  const double t = 400.0;
  const CompVec oil = load({kN2, kC1, kNC5, kNC10}, {0.0, 0.02, 0.392, 0.588}, 2, t);
  const CompVec gas = comp({0.0, 1.0, 0.0, 0.0});
  const mmp_outcome r = run_mmp(4, t, oil, gas);
  ASSERT_EQ(r.status, 0) << message_buffer;
  EXPECT_EQ(r.crit, 2);
  const double p_close = closing_pressure(4, r.critical, t, 0.5 * r.p, &gas);
  EXPECT_NEAR(r.p, p_close, 2e-3 * p_close);
}

// N2 into an oil with neither N2 nor C1 at 400 K, C1 the light component:
// no raised start holds the N2 trace, and from the normal start the march
// cannot turn at the bubble point, where the tie-line leaves the face. With
// a 1e-3 trace of C1 it can; past the bubble point the trace is taken back.
// The MMP against the limit of live oils and the negative-flash closing
// through the oil.
TEST(MmpKeyTielines, DeadOilLedOffItsFaceByATrace) {
  const double t = 400.0;
  load({kN2, kC1, kNC5, kNC10}, {}, 2, t);
  const CompVec gas = comp({1.0, 0.0, 0.0, 0.0});
  auto oil_with = [](double c1) { return comp({0.0, c1, 0.4 * (1.0 - c1), 0.6 * (1.0 - c1)}); };
  const mmp_outcome dead = run_mmp(4, t, oil_with(0.0), gas);
  ASSERT_EQ(dead.status, 0) << message_buffer;
  EXPECT_EQ(dead.crit, 1);
  const CompVec dead_oil = mmp_oil_z;
  const mmp_outcome milli = run_mmp(4, t, oil_with(1e-3), gas);
  const mmp_outcome tenth = run_mmp(4, t, oil_with(1e-4), gas);
  ASSERT_EQ(milli.status, 0) << message_buffer;
  ASSERT_EQ(tenth.status, 0) << message_buffer;
  const double limit = tenth.p - (milli.p - tenth.p) * 1e-4 / 9e-4;
  EXPECT_NEAR(dead.p, limit, 5e-3 * limit);
  const double p_close = closing_pressure(4, dead_oil, t, 100.0, &gas);
  EXPECT_NEAR(dead.p, p_close, 5e-4 * p_close);
}

// C1 into a C1-free nC4/nC10 oil: the oil's face is the nC4/nC10 edge, whose
// tie-line closes at the nC4 vapour pressure. That zero-length tie-line is
// no critical point and never the MMP.
TEST(MmpKeyTielines, EdgeClosingAtAVapourPressureIsNoMmp) {
  const double t = 344.0;
  load({kNC4}, {}, 2, t);
  const double psat_nc4 = pure_vapour_pressure(t, 5.0);
  load({kNC4, kNC10}, {}, 2, t);
  const double p_edge = closing_pressure(2, comp({0.37, 0.63}), t, 2.0);
  EXPECT_NEAR(p_edge, psat_nc4, 0.02 * psat_nc4);
  const CompVec oil = load({kC1, kNC4, kNC10}, {0.0, 0.37, 0.63}, 2, t);
  const mmp_outcome r = run_mmp(3, t, oil, comp({1.0, 0.0, 0.0}));
  ASSERT_EQ(r.status, 0) << message_buffer;
  EXPECT_GT(r.p, 10.0 * p_edge);
}

// The gas's own MMP: trace components below 0.001 drop out, a little more
// moves the MMP a little, another injection gas runs the continuation.
TEST(MmpKeyTielines, ContinuationGivesTheInjectionGasMmp) {
  const double t = 344.26;
  const CompVec oil = load({kCO2, kC1, kC2, kNC4, kNC10}, {0.0, 0.3, 0.05, 0.25, 0.4}, 3, t);
  const mmp_outcome pure = run_mmp(5, t, oil, comp({0.0, 1.0, 0.0, 0.0, 0.0}));
  ASSERT_EQ(pure.status, 0) << message_buffer;
  const mmp_outcome trace = run_mmp(5, t, oil, comp({0.0, 0.9995, 0.0005, 0.0, 0.0}));
  ASSERT_EQ(trace.status, 0) << message_buffer;
  EXPECT_EQ(trace.p, pure.p);
  const mmp_outcome some = run_mmp(5, t, oil, comp({0.0, 0.998, 0.002, 0.0, 0.0}));
  ASSERT_EQ(some.status, 0) << message_buffer;
  EXPECT_NE(some.p, pure.p);
  EXPECT_NEAR(some.p, pure.p, 0.01 * pure.p);
  const mmp_outcome co2 = run_mmp(5, t, oil, comp({1.0, 0.0, 0.0, 0.0, 0.0}));
  ASSERT_EQ(co2.status, 0) << message_buffer;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(mmp_light_gas(i), mmp_gas_z(i)) << i;
  EXPECT_GT(std::fabs(co2.p - pure.p), 1.0);
  EXPECT_TRUE(std::isfinite(co2.distance));
}

// Stand-ins for the saturation calls: a scripted envelope point for the
// oil, and a flash that records its pressures.
struct scripted_fluids {
  static inline double oil_psat = 0.0;     // 0: the oil's envelope has no point
  static inline bool lle = false;          // flashes above oil_psat split
  static inline bool real_oil = false;     // the oil goes to the real routines
  static inline std::vector<double> flashes_above;
  static bool is_gas(VecView<const double> z) { return z(1) > 0.5; }  // C1 first
  static void envelope(int nc, VecView<const double> z, double beta, double p0, double p_max,
                       double step, int n_t, VecView<const double> t_list, int n_p,
                       VecView<const double> p_list, int& count, VecView<double> t_out,
                       VecView<double> p_out, VecView<std::string> labels, MatView<double> k) {
    if (real_oil && !is_gas(z)) {
      phase_envelope(nc, z, beta, p0, p_max, step, n_t, t_list, n_p, p_list, count, t_out, p_out,
                     labels, k);
      return;
    }
    count = 0;
    if (is_gas(z) || oil_psat <= 0.0) return;
    count = 1;
    t_out(1) = t_list(1);
    p_out(1) = oil_psat;
    labels(1) = "    ";
  }
  static void flash(double t, double p, VecView<const double> z, VecView<double> x,
                    VecView<double> y, double& beta, double& zx, double& zy, int& flag,
                    int& mode) {
    if (real_oil && !is_gas(z)) return pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
    if (oil_psat > 0.0 && p > oil_psat) flashes_above.push_back(p);
    const std::ptrdiff_t n = z.size();
    for (std::ptrdiff_t j = 1; j <= n; ++j) x(j) = y(j) = z(j);
    beta = 0.5, zx = zy = 1.0;
    flag = is_gas(z) ? 0 : (p < oil_psat || lle ? 1 : 0);
  }
};

class MmpChecks : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = mmp_sat_calls;
    mmp_sat_calls = {&scripted_fluids::envelope, &scripted_fluids::flash};
    scripted_fluids::flashes_above.clear();
    scripted_fluids::oil_psat = 0.0;
    scripted_fluids::lle = scripted_fluids::real_oil = false;
  }
  void TearDown() override { mmp_sat_calls = saved_; }
  mmp_saturation_calls saved_{};
};

constexpr char kLleText[] =
    " LLE found above the VLE saturation pressure|| This MMP algorithm is designed to handle VLE "
    "systems only|| if the problem persists please contact vendor";

TEST_F(MmpChecks, LiquidLiquidSearchFlashesEvery25AtmTo1000) {
  const double t = 344.26;
  const CompVec oil = load({kC1, kNC10}, {0.3, 0.7}, 3, t);
  const CompVec gas = comp({1.0, 0.0});
  scripted_fluids::lle = true;
  scripted_fluids::oil_psat = 990.0;
  mmp_outcome r = run_mmp(2, t, oil, gas);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(message_buffer, kLleText);
  EXPECT_EQ(r.p, 0.0);
  EXPECT_EQ(scripted_fluids::flashes_above, std::vector<double>{1015.0});
  for (double psat : {1000.0, 1200.0}) {
    scripted_fluids::flashes_above.clear();
    scripted_fluids::oil_psat = psat;
    r = run_mmp(2, t, oil, gas);
    EXPECT_NE(message_buffer, kLleText);
    EXPECT_TRUE(scripted_fluids::flashes_above.empty());
  }
}

// No saturation pressure of the oil: a failure to retry, not a refusal.
TEST_F(MmpChecks, OilWithoutSaturationPressureFails) {
  const double t = 344.26;
  const CompVec oil = load({kC1, kNC10}, {0.3, 0.7}, 3, t);
  const mmp_outcome r = run_mmp(2, t, oil, comp({1.0, 0.0}));
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(message_buffer, kFailureText);
  EXPECT_EQ(r.p, 0.0);
  EXPECT_EQ(r.crit, -1);  // outputs untouched
}

// A gas whose search finds no two phases gets no bubble-point verdict.
TEST_F(MmpChecks, FailedGasSearchIsNoBubblePoint) {
  const double t = 344.26;
  const CompVec oil = load({kC1, kNC4, kNC10}, {0.3, 0.3, 0.4}, 3, t);
  scripted_fluids::real_oil = true;
  const mmp_outcome r = run_mmp(3, t, oil, comp({0.9, 0.1, 0.0}));
  EXPECT_EQ(r.status, 0) << message_buffer;
  EXPECT_GT(r.p, 0.0);
}

TEST(MmpKeyTielines, RefusalsLeaveNoMmp) {
  const char* bubble =
      " You are trying to inject a bubble point system!|| Please check the phase envelope of the "
      "injected gas";
  const double t = 344.26;
  CompVec oil = load({kC1}, {1.0}, 3, t);
  mmp_outcome r = run_mmp(1, t, oil, comp({1.0}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(message_buffer, " MMP calculation needs at least two components");
  EXPECT_EQ(r.p, 0.0);
  oil = load({kC1, kNC4, kNC10}, {0.3, 0.3, 0.4}, 3, t);
  r = run_mmp(3, t, oil, comp({0.4, 0.0, 0.6}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(message_buffer, bubble);
  EXPECT_EQ(r.p, 0.0);
  EXPECT_EQ(r.crit, -1);
  // Fluids that hold nothing, or a non-finite amount
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    CompVec oil, gas;
  } empty[] = {
      {"oil of zeros", comp({0.0, 0.0, 0.0}), comp({1.0, 0.0, 0.0})},
      {"gas of zeros", oil, comp({0.0, 0.0, 0.0})},
      {"oil with NaN", comp({0.3, nan, 0.4}), comp({1.0, 0.0, 0.0})},
      {"gas with infinity", oil, comp({std::numeric_limits<double>::infinity(), 0.0, 0.0})},
  };
  for (const auto& c : empty) {
    r = run_mmp(3, t, c.oil, c.gas);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(message_buffer, " Please check your input composition ") << c.name;
    EXPECT_EQ(r.p, 0.0) << c.name;
    EXPECT_EQ(r.crit, -1) << c.name;
  }
}

TEST(DispersiveDistance, DistanceFromTheOilGasLine) {
  struct dd_case {
    CompVec oil, gas, x;
    double d;
  };
  const std::vector<dd_case> cases = {
      {comp({0.0, 0.5, 0.5}), comp({1.0, 0.0, 0.0}), comp({0.3, 0.4, 0.3}), 1.0 / std::sqrt(200.0)},
      {comp({0.0, 0.5, 0.5}), comp({0.0, 0.5, 0.5}), comp({0.3, 0.4, 0.3}), std::sqrt(0.14)},
      {comp({0.0, 0.5, 0.5}), comp({1.0, 0.0, 0.0}), comp({0.0, 0.5, 0.5}), 0.0},
      // On the line, where rounding may put the cosine past 1
      {comp({0.1, 0.7, 0.2}), comp({0.9, 0.05, 0.05}), comp({0.3, 0.5375, 0.1625}), 0.0},
  };
  for (const dd_case& c : cases) {
    const double d = mmp_dispersive_distance(3, c.oil, c.gas, c.x);
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_GE(d, 0.0);
    EXPECT_NEAR(d, c.d, 1e-9);
  }
}

// A volatile 15-component oil with a rich gas and with a mix of it and a
// lean gas, 370 K: the final approach's estimate settles at |ln K| > 1 and
// the approach cannot go on from there. The settled estimate is the MMP (its
// critical composition closes there), not a failure at the task's
// temperature.
TEST(MmpKeyTielines, EstimateSettledFarFromTheClosingIsKeptWhereTheApproachStops) {
  const std::vector<int> codes = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 19, 25};
  const double oil_z[15] = {0.004, 0.015, 0.42, 0.075, 0.055, 0.012, 0.028, 0.013,
                            0.016, 0.03,  0.06, 0.07,  0.08,  0.062, 0.06};
  const double lean[15] = {0.01, 0.02, 0.86, 0.07, 0.03, 0.005, 0.005, 0, 0, 0, 0, 0, 0, 0, 0};
  const double rich[15] = {0, 0.01, 0.2, 0.4, 0.3, 0.04, 0.05, 0, 0, 0, 0, 0, 0, 0, 0};
  const double t = 370.0;
  test::load_standard_fluid(std::span<const int>(codes), 2);
  eos_setup(15, 2, t);
  for (const double w : {0.8, 1.0}) {
    SCOPED_TRACE(w);
    CompVec oil, gas;
    for (int j = 1; j <= 15; ++j) {
      oil(j) = oil_z[j - 1];
      gas(j) = (1.0 - w) * lean[j - 1] + w * rich[j - 1];
    }
    const mmp_outcome r = run_mmp(15, t, oil, gas);
    ASSERT_EQ(r.status, 0) << message_buffer;
    const double p_close = closing_pressure(15, r.critical, t, 0.85 * r.p, &gas);
    EXPECT_NEAR(r.p, p_close, 2e-4 * p_close);
  }
}

}  // namespace
}  // namespace varnok
