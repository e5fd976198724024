#include "experiments/saturation_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/pt_flash.h"
#include "equilibrium/saturation_pressure.h"
#include "stores/task_stores.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

constexpr double kR = 82.0575;

struct sat_out {
  double p_sat = -1.0, p_other = -2.0, v_dense = -3.0, v_feed = -6.0;
  CompVec x, y;
  int kind = -4, status = -5;
};

class SaturationPoint : public ::testing::Test {
 protected:
  void SetUp() override {
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    capillary_switch = false;
    pore_radius = 1.0;
    use_volume_translation = true;
  }
  void TearDown() override {
    capillary_switch = false;
    use_volume_translation = true;
  }
  // Standard components by code in the given amounts, under SRK.
  CompVec load(std::initializer_list<int> codes, std::initializer_list<double> amounts) {
    test::load_standard_fluid(codes, 1);
    eos_setup(fluid.nc, 1, 300.0);
    CompVec z;
    int i = 0;
    for (double a : amounts) z(++i) = a;
    return z;
  }
  sat_out run(CompVec& z, double t) {
    sat_out o;
    saturation_point(fluid.nc, z, t, o.p_sat, o.p_other, o.v_dense, o.v_feed, o.x, o.y, o.kind,
                     o.status);
    return o;
  }
  static double ln_fugacity(const CompVec& x, double t, double p, int i, double& zf) {
    CompVec lnphi, dt, dp, aux;
    CompMat dn;
    int flag = 0;
    fugacity_dispatch(fluid.nc, 0, 0, flag, t, p, zf, x, lnphi, dt, dp, dn, aux);
    return std::log(x(i) * p) + lnphi(i);
  }
  // Z R T / P - c of composition x at (t, p), with the SRK shift.
  static double shifted_volume(const CompVec& x, double t, double p) {
    double zf = 0.0;
    ln_fugacity(x, t, p, 1, zf);
    double c = 0.0;
    for (int k = 1; k <= fluid.nc; ++k)
      c += x(k) * fluid.vshift(k) * 0.08664034996495772 * kR * fluid.tc(k) / fluid.pc(k);
    return zf * kR * t / p - c;
  }
  static void expect_equal_fugacities(const sat_out& o, double t) {
    for (int i = 1; i <= fluid.nc; ++i) {
      double zx = 0.0, zy = 0.0;
      EXPECT_NEAR(ln_fugacity(o.x, t, o.p_sat, i, zx), ln_fugacity(o.y, t, o.p_other, i, zy), 2e-3)
          << "component " << i;
    }
  }
};

TEST_F(SaturationPoint, BubblePointOfAnOil) {
  CompVec z = load({4, 8, 15}, {1.0, 0.4, 0.6});  // not normalised on purpose
  const double t = 350.0;
  const sat_out o = run(z, t);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.kind, 0);
  EXPECT_NEAR(z(1), 0.5, 1e-12);  // normalised in place
  EXPECT_EQ(o.p_sat, o.p_other);
  EXPECT_GT(o.p_sat, 50.0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(o.x(i), z(i));
  EXPECT_GT(o.y(1), 0.9);  // the first bubble is mostly methane
  expect_equal_fugacities(o, t);
  // The denser phase's molar volume, shifted.
  double zf = 0.0;
  ln_fugacity(o.x, t, o.p_sat, 1, zf);
  double c = 0.0;
  for (int k = 1; k <= 3; ++k)
    c += z(k) * fluid.vshift(k) * 0.08664034996495772 * kR * fluid.tc(k) / fluid.pc(k);
  EXPECT_NEAR(o.v_dense, zf * kR * t / o.p_sat - c, 1e-9 * o.v_dense);
  EXPECT_EQ(o.v_feed, o.v_dense);  // the feed is the denser phase
  EXPECT_FALSE(task_arrays_allocated(4));

  use_volume_translation = false;
  const sat_out plain = run(z, t);
  EXPECT_NEAR(plain.v_dense, zf * kR * t / plain.p_sat, 1e-9 * plain.v_dense);
}

// Methane and n-butane (no interaction coefficient) at 160 F, 40 % methane:
// the bubble point of a plain SRK successive substitution worked by hand
// outside the program is 88.79 atm with 76.04 % methane in the first bubble
// (measured data put it near 1300 psia).
TEST_F(SaturationPoint, BubblePointOfMethaneButaneByHand) {
  test::load_standard_fluid({4, 8}, 1);
  const double tc[2] = {190.6, 425.2}, pc[2] = {45.4, 37.5}, w[2] = {0.008, 0.193};
  for (int i = 1; i <= 2; ++i) {
    fluid.tc(i) = tc[i - 1];
    fluid.pc(i) = pc[i - 1];
    fluid.omega(i) = w[i - 1];
    for (int j = 1; j <= 2; ++j) fluid.kij(i, j) = 0.0;
  }
  eos_setup(2, 1, 300.0);
  CompVec z;
  z(1) = 0.4, z(2) = 0.6;
  const sat_out o = run(z, 344.26);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.kind, 0);
  EXPECT_NEAR(o.p_sat, 88.793, 0.02);
  EXPECT_NEAR(o.y(1), 0.76036, 2e-4);
  EXPECT_NEAR(o.y(1) + o.y(2), 1.0, 1e-12);
}

TEST_F(SaturationPoint, DewPointOfAGas) {
  CompVec z = load({4, 8, 15}, {0.92, 0.06, 0.02});
  const double t = 300.0;
  const sat_out o = run(z, t);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.kind, 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(o.y(i), z(i));
  EXPECT_GT(o.x(3), z(3));  // the first drop is rich in the heavy end
  EXPECT_EQ(o.p_sat, o.p_other);
  expect_equal_fugacities(o, t);
  // The feed's own volume, not that of the first drop.
  EXPECT_NEAR(o.v_feed, shifted_volume(z, t, o.p_sat), 1e-9 * o.v_feed);
  EXPECT_GT(o.v_feed, o.v_dense);
}

TEST_F(SaturationPoint, LastCrossingOfTheTracedLineWins) {
  // Methane-propane at 250 K: the line traced from the dew side crosses
  // 250 K near 4.5 atm and, after the critical point, near 61 atm on the
  // bubble side; the later crossing is the one reported.
  CompVec z = load({4, 6}, {0.5, 0.5});
  const double t = 250.0;
  DynVec<double> te(2000), pe(2000);
  DynVec<std::string> labels(2000);
  DynMat<double> k(MAXNC, 2000);
  Vec<double, 1> tl, pl;
  tl(1) = t;
  int n = 0;
  phase_envelope(2, z.head(2), 1.0, 1.0, 1000.0, 3.0, 1, tl.view(), 0, pl.view(), n, te.view(),
                 pe.view(), labels.view(), k.view());
  int hits = 0, last = 0;
  for (int i = 1; i <= n; ++i)
    if (std::abs(te(i) - t) < 0.1) ++hits, last = i;
  ASSERT_EQ(hits, 2);
  const sat_out o = run(z, t);
  ASSERT_EQ(o.status, 0);
  EXPECT_NEAR(o.p_sat / pe(last), 1.0, 1e-9);
  EXPECT_EQ(o.kind, 0);
  EXPECT_GT(o.p_sat, 30.0);
  expect_equal_fugacities(o, t);
}

TEST_F(SaturationPoint, NothingFoundLeavesTheOutputsAlone) {
  CompVec z = load({4, 8, 15}, {1.0, 0.4, 0.6});
  const sat_out o = run(z, 1500.0);
  EXPECT_EQ(o.status, 10);
  const sat_out untouched;
  EXPECT_EQ(o.p_sat, untouched.p_sat);
  EXPECT_EQ(o.p_other, untouched.p_other);
  EXPECT_EQ(o.v_dense, untouched.v_dense);
  EXPECT_EQ(o.v_feed, untouched.v_feed);
  EXPECT_EQ(o.kind, untouched.kind);
  EXPECT_EQ(o.x(1), 0.0);
  EXPECT_EQ(o.y(1), 0.0);
  EXPECT_NEAR(z(1), 0.5, 1e-12);
  EXPECT_FALSE(task_arrays_allocated(4));
}

TEST_F(SaturationPoint, CallerArraysAreReleasedAfterTheCall) {
  CompVec z = load({4, 8, 15}, {0.5, 0.2, 0.3});
  allocate_task(4);
  const sat_out o = run(z, 350.0);
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(task_arrays_allocated(4));
  deallocate_task(4);  // the caller's release is harmless
}

TEST_F(SaturationPoint, CapillaryPressureSeparatesThePhasePressures) {
  CompVec z = load({4, 8, 15}, {0.5, 0.2, 0.3});
  const double t = 350.0;
  const sat_out bulk = run(z, t);
  ASSERT_EQ(bulk.status, 0);
  estimate_parachors();  // the capillary pressure needs them
  capillary_switch = true;
  pore_radius = 2e-8;
  const sat_out o = run(z, t);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.kind, 0);
  // The denser (liquid) phase stands below the vapour by the capillary pressure.
  EXPECT_LT(o.p_sat, o.p_other);
  EXPECT_GT(o.p_other - o.p_sat, 0.1);
  EXPECT_EQ(o.v_feed, o.v_dense);
  EXPECT_NEAR(o.p_other, bulk.p_sat, 0.2 * bulk.p_sat);
  expect_equal_fugacities(o, t);

  // A dew point in the pore: the incipient liquid is the denser phase, at
  // the lower (liquid) pressure; the feed stays the lighter phase.
  CompVec g = load({4, 8, 15}, {0.92, 0.06, 0.02});
  estimate_parachors();
  const sat_out d = run(g, 300.0);
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.kind, 1);
  EXPECT_LT(d.p_sat, d.p_other);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.y(i), g(i));
  EXPECT_GT(d.x(3), g(3));
  expect_equal_fugacities(d, 300.0);
  double zl = 0.0;
  ln_fugacity(d.x, 300.0, d.p_sat, 1, zl);
  double c = 0.0;
  for (int k = 1; k <= 3; ++k)
    c += d.x(k) * fluid.vshift(k) * 0.08664034996495772 * kR * fluid.tc(k) / fluid.pc(k);
  EXPECT_NEAR(d.v_dense, zl * kR * 300.0 / d.p_sat - c, 1e-9 * d.v_dense);
  // The feed stands at the vapour pressure.
  EXPECT_NEAR(d.v_feed, shifted_volume(g, 300.0, d.p_other), 1e-9 * d.v_feed);
}

// The pressure at which the PT flash of z at t changes between one and two
// phases inside [lo, hi] (one end of each kind), by bisection. Each flash
// starts from the phases x, y of the saturation point, which lets it see a
// split of a few 1e-8 of vapour or liquid.
double flash_saturation_pressure(const CompVec& z, const CompVec& x0, const CompVec& y0, double t,
                                 double lo, double hi) {
  auto two_phase = [&](double p) {
    CompVec x = x0, y = y0;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, mode = 1;
    pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
    return flag == 1;
  };
  const bool lo_two = two_phase(lo);
  EXPECT_NE(lo_two, two_phase(hi)) << "no phase change in [" << lo << ", " << hi << "]";
  while (hi - lo > 1e-10 * hi) {
    const double mid = 0.5 * (lo + hi);
    (two_phase(mid) == lo_two ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Temperature (K) at which the line of vapour fraction beta traced with the
// default lists crosses the listed pressure p_listed (atm), taking the
// crossing within 5 K of t_rough.
double listed_pressure_crossing(const CompVec& z, double beta, double p_listed, double t_rough) {
  DynVec<double> te(2000), pe(2000);
  DynVec<std::string> labels(2000);
  DynMat<double> k(MAXNC, 2000);
  Vec<double, 1> tl, pl;
  int n = 0;
  phase_envelope(fluid.nc, z.head(fluid.nc), beta, 1.0, 1000.0, 3.0, 0, tl.view(), 0, pl.view(),
                 n, te.view(), pe.view(), labels.view(), k.view());
  for (int i = 1; i <= n; ++i)
    if (std::abs(pe(i) - p_listed) < 1e-9 * p_listed && std::abs(te(i) - t_rough) < 5.0)
      return te(i);
  ADD_FAILURE() << "the line does not cross " << p_listed << " atm near " << t_rough << " K";
  return t_rough;
}

// Temperature (K) of the converged point of the line of vapour fraction beta
// nearest t_rough on a stretch where the temperature falls by more than
// 0.1 K from the point before: t 0.05 K above it is crossed in the interval
// that this point closes, and the point follows that crossing.
double traced_point_after_crossing(const CompVec& z, double beta, double t_rough) {
  DynVec<double> te(2000), pe(2000);
  DynVec<std::string> labels(2000);
  DynMat<double> k(MAXNC, 2000);
  Vec<double, 1> tl, pl;
  int n = 0;
  phase_envelope(fluid.nc, z.head(fluid.nc), beta, 1.0, 1000.0, 3.0, -1, tl.view(), -1,
                 pl.view(), n, te.view(), pe.view(), labels.view(), k.view());
  int best = 0;
  for (int i = 2; i <= n; ++i)
    if (labels(i).empty() && labels(i - 1).empty() && te(i - 1) - te(i) > 0.1 &&
        (best == 0 || std::abs(te(i) - t_rough) < std::abs(te(best) - t_rough)))
      best = i;
  if (best == 0) ADD_FAILURE() << "no falling stretch of the line";
  return best > 0 ? te(best) : t_rough;
}

// 0.05 K away from the line's crossing of a pressure of the tracer's
// default list (140 atm on the oil's bubble side, 100 atm on the gas's upper
// dew branch), on the side where that crossing follows the one of t, and
// 0.05 K from an ordinary traced point that follows the crossing of t: such
// points must not stand in for the point at t itself.
TEST_F(SaturationPoint, NextToAListedPressureCrossingAgreesWithTheFlash) {
  struct Case {
    const char* name;
    envelope_test::reservoir_fluid rf;
    double p_listed;  // 0: next to a traced point instead
    double t_rough;
    int kind;
  };
  const Case cases[] = {{"oil15 bubble point", envelope_test::oil15(), 140.0, 348.0, 0},
                        {"gas4 upper dew point", envelope_test::gas4(), 100.0, 271.0, 1},
                        {"oil15 next to a traced point", envelope_test::oil15(), 0.0, 330.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompVec z = envelope_test::load(c.rf, 1);
    app_settings.eos_code = 1;
    double s = 0.0;
    for (int i = 1; i <= c.rf.nc(); ++i) s += z(i);
    for (int i = 1; i <= c.rf.nc(); ++i) z(i) /= s;
    const double t = (c.p_listed > 0.0 ? listed_pressure_crossing(z, 1.0, c.p_listed, c.t_rough)
                                        : traced_point_after_crossing(z, 1.0, c.t_rough)) +
                     0.05;
    const sat_out o = run(z, t);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.kind, c.kind);
    if (c.p_listed > 0.0) {
      EXPECT_GT(std::abs(o.p_sat - c.p_listed), 1e-3);
    }
    const double p_flash =
        flash_saturation_pressure(z, o.x, o.y, t, 0.99 * o.p_sat, 1.01 * o.p_sat);
    EXPECT_NEAR(o.p_sat / p_flash, 1.0, 1e-7) << "p_sat " << o.p_sat << " flash " << p_flash;
    expect_equal_fugacities(o, t);
  }
}

// The index of the capillary line's last located crossing of t (0 when it
// has none) and its pressure, atm; the plain line of vapour fraction beta is
// traced into the same arrays before it, as a task leaves them.
struct trace_indices {
  int crossing = 0;
  double p_crossing = 0.0;
};
trace_indices line_indices(const CompVec& z, double t, double r, double beta) {
  trace_indices out;
  DynVec<double> te(2000), pe(2002);
  DynVec<std::string> labels(2000);
  DynMat<double> k(MAXNC, 2000);
  Vec<double, 1> tl, pl;
  tl(1) = t;
  int n = 0;
  phase_envelope(fluid.nc, z.head(fluid.nc), beta, 1.0, 1000.0, 3.0, 1, tl.view(), -1, pl.view(),
                 n, te.view(), pe.view(), labels.view(), k.view());
  // Cleared as the saturation point clears them, labels included.
  labels.fill(std::string());
  te.fill(0.0);
  pe.fill(0.0);
  k.fill(0.0);
  int status = 0;
  double radius = r;
  phase_envelope_capillary(fluid.nc, radius, z.head(fluid.nc), beta, tl.view(), n, te.view(),
                           pe.view(), k.view(), status);
  if (status != 0) return out;
  for (int i = 1; i <= n; ++i)
    if (std::abs(te(i) - t) <= 1e-12 * t && labels(i).empty()) out.crossing = i;
  if (out.crossing > 0) out.p_crossing = pe(out.crossing);
  return out;
}

// With capillarity the point at t is the capillary line's own crossing of
// t, next to the critical point, where the plain line traced before it into
// the same arrays left its labels.
TEST_F(SaturationPoint, CapillaryPointIsTheCapillaryLinesCrossing) {
  CompVec oil = load({4, 8, 15}, {0.5, 0.2, 0.3});
  double s = 0.0;
  for (int i = 1; i <= 3; ++i) s += oil(i);
  for (int i = 1; i <= 3; ++i) oil(i) /= s;
  estimate_parachors();
  // The dew line of the oil, traced past its critical point.
  const double r = 2e-8, t = 532.25;
  const trace_indices ix = line_indices(oil, t, r, 1.0);
  ASSERT_GT(ix.crossing, 0);

  capillary_switch = true;
  pore_radius = r;
  CompVec z = oil;
  const sat_out o = run(z, t);
  ASSERT_EQ(o.status, 0);
  // The point is solved in the pore, not read off the trace: both meet the
  // equations to rounding, so they agree to the solver's tolerance.
  EXPECT_NEAR(o.p_sat / ix.p_crossing, 1.0, 1e-9)
      << "p_sat " << o.p_sat << ", crossing " << ix.p_crossing;
  expect_equal_fugacities(o, t);
}

// The liquid pressure (atm) at which pore_flash's phase count changes, by
// bisection between lo (two phases) and hi (one phase).
double pore_flash_boundary(const CompVec& z, double t, double r, double lo, double hi) {
  const auto two_phase = [&](double p) {
    CompVec feed = z, x, y;
    double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, beta = 0.0;
    int flag = 0, status = 0;
    pore_flash(fluid.nc, t, p, feed, r, x, y, zx, zy, px, py, beta, flag, status);
    return flag == 1;
  };
  EXPECT_TRUE(two_phase(lo)) << "at " << lo;
  EXPECT_FALSE(two_phase(hi)) << "at " << hi;
  while (hi - lo > 1e-12 * hi) {
    const double mid = 0.5 * (lo + hi);
    (two_phase(mid) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The capillary saturation point is the boundary of the pore flash's two-
// phase region: a bisection on its phase count meets the bubble point's
// liquid pressure to 1e-7, at 532.25 K, next to the critical point where
// the capillary line crosses t, and at an ordinary 280 K. The phases
// reported satisfy the capillary equations.
TEST_F(SaturationPoint, CapillaryPointIsThePoreFlashBoundary) {
  CompVec oil = load({4, 8, 15}, {0.5, 0.2, 0.3});
  estimate_parachors();
  const double r = 2e-8;
  struct Case {
    double t;  // K
    bool labelled;
  };
  for (const Case& c : {Case{532.25, true}, Case{280.0, false}}) {
    SCOPED_TRACE(testing::Message() << "T " << c.t);
    capillary_switch = false;
    if (c.labelled) {
      const trace_indices ix = line_indices(oil, c.t, r, 1.0);
      ASSERT_GT(ix.crossing, 0);
    }
    capillary_switch = true;
    pore_radius = r;
    CompVec z = oil;
    const sat_out o = run(z, c.t);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.kind, 0);  // the feed is the liquid, the pore flash holds it at P
    const double pb = pore_flash_boundary(z, c.t, r, 0.99 * o.p_sat, 1.01 * o.p_sat);
    EXPECT_NEAR(o.p_sat / pb, 1.0, 1e-7) << "p_sat " << o.p_sat << ", pore flash " << pb;
    // Equal fugacities with each phase at its own pressure, and the vapour
    // above the liquid by 2 sigma / r.
    CompVec lnphi_l, lnphi_v, dt, dp, aux;
    CompMat dn;
    double zl = 0.0, zv = 0.0;
    int flag = 0;
    fugacity_dispatch(fluid.nc, 0, 1, flag, c.t, o.p_sat, zl, o.x, lnphi_l, dt, dp, dn, aux);
    fugacity_dispatch(fluid.nc, 0, 2, flag, c.t, o.p_other, zv, o.y, lnphi_v, dt, dp, dn, aux);
    for (int i = 1; i <= fluid.nc; ++i)
      EXPECT_NEAR(std::log(o.x(i) * o.p_sat) + lnphi_l(i), std::log(o.y(i) * o.p_other) + lnphi_v(i),
                  1e-10)
          << "component " << i;
    const double pcap =
        pore_capillary_pressure(fluid.nc, c.t, r, o.x, zl, o.p_sat, o.y, zv, o.p_other);
    EXPECT_NEAR(o.p_other - o.p_sat, pcap, 1e-10 * o.p_sat);
  }
}

// The critical temperature of z's dew line (K), from its labelled point.
double critical_temperature(const CompVec& z) {
  DynVec<double> te(2000), pe(2000);
  DynVec<std::string> labels(2000);
  DynMat<double> k(MAXNC, 2000);
  Vec<double, 1> tl, pl;
  int n = 0;
  phase_envelope(fluid.nc, z.head(fluid.nc), 1.0, 1.0, 1000.0, 3.0, -1, tl.view(), -1, pl.view(),
                 n, te.view(), pe.view(), labels.view(), k.view());
  for (int i = 1; i <= n; ++i)
    if (labels(i) == "CRIT") return te(i);
  ADD_FAILURE() << "no critical point on the line";
  return 0.0;
}

// The saturation point solved at the temperature against the one taken
// from the traced envelope: the same status and kind, the same pressures to
// 1e-9 and the same phases. The direct solve must have decided every case
// without the capillary switch (no fallback hides behind the agreement).
TEST_F(SaturationPoint, DirectSolveAgreesWithTheTrace) {
  struct Case {
    std::string name;
    int fluid_no;  // 0 ternary, 1 oil15, 2 lean condensate, 3 gas4, 4 C1-C3, 5 C1-nC4-nC10
    double t;      // K; below 0: the critical temperature of the dew line plus dt
    double dt;     // K
    bool capillary;
  };
  const std::vector<Case> cases = {
      {"ternary bubble point", 0, 350.0, 0, false},
      {"ternary dew side", 0, 500.0, 0, false},
      {"oil15 at 370 K", 1, 370.0, 0, false},
      {"oil15 at 300 K", 1, 300.0, 0, false},
      {"oil15 at 450 K", 1, 450.0, 0, false},
      {"lean condensate, upper of two dew points", 2, 320.0, 0, false},
      {"lean condensate at 380 K", 2, 380.0, 0, false},
      {"lean condensate at 260 K", 2, 260.0, 0, false},
      {"gas4, upper of two dew points", 3, 250.0, 0, false},
      {"gas4 at 270 K", 3, 270.0, 0, false},
      {"methane-propane bubble point", 4, 250.0, 0, false},
      {"C1-nC4-nC10 5 K below critical", 5, -1.0, -5.0, false},
      {"C1-nC4-nC10 5 K above critical", 5, -1.0, 5.0, false},
      {"oil15 with capillary pressure", 1, 370.0, 0, true},
      {"lean condensate with capillary pressure", 2, 320.0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompVec z;
    switch (c.fluid_no) {
      case 0: {
        test::load_worked_example();
        const double mw[3] = {16.043, 58.123, 142.285};
        for (int i = 1; i <= 3; ++i) fluid.mw(i) = mw[i - 1];
        eos_setup(3, 1, 300.0);
        z(1) = 0.5, z(2) = 0.3, z(3) = 0.2;
        break;
      }
      case 1: z = envelope_test::load(envelope_test::oil15(), 1); break;
      case 2: z = envelope_test::load(envelope_test::lean_condensate(), 1); break;
      case 3: z = envelope_test::load(envelope_test::gas4(), 1); break;
      case 4: z = load({4, 6}, {0.5, 0.5}); break;
      default: z = load({4, 8, 15}, {0.6, 0.25, 0.15}); break;
    }
    app_settings.eos_code = 1;
    double t = c.t;
    if (t < 0.0) {
      CompVec zn = z;
      double s = 0.0;
      for (int i = 1; i <= fluid.nc; ++i) s += zn(i);
      for (int i = 1; i <= fluid.nc; ++i) zn(i) /= s;
      t = critical_temperature(zn) + c.dt;
    }
    capillary_switch = c.capillary;
    pore_radius = 2e-8;
    if (c.capillary) estimate_parachors();
    CompVec z_trace = z;
    sat_out traced;
    saturation_point_traced(fluid.nc, z_trace, t, traced.p_sat, traced.p_other, traced.v_dense,
                            traced.v_feed, traced.x, traced.y, traced.kind, traced.status);
    const sat_out o = run(z, t);
    capillary_switch = false;
    ASSERT_EQ(traced.status, 0) << "t " << t;
    ASSERT_EQ(o.status, traced.status);
    EXPECT_EQ(o.kind, traced.kind);
    EXPECT_NEAR(o.p_sat / traced.p_sat, 1.0, 1e-9) << o.p_sat << " " << traced.p_sat;
    EXPECT_NEAR(o.p_other / traced.p_other, 1.0, 1e-9);
    EXPECT_NEAR(o.v_dense / traced.v_dense, 1.0, 1e-7);
    EXPECT_NEAR(o.v_feed / traced.v_feed, 1.0, 1e-7);
    for (int i = 1; i <= fluid.nc; ++i) {
      EXPECT_NEAR(o.x(i), traced.x(i), 1e-7 * (1.0 + traced.x(i))) << "x " << i;
      EXPECT_NEAR(o.y(i), traced.y(i), 1e-7 * (1.0 + traced.y(i))) << "y " << i;
    }
    if (!c.capillary) {
      double p = 0.0;
      CompVec w;
      int status = -1;
      saturation_pressure_direct(fluid.nc, z, t, 1.0, 1000.0, p, w, status);
      EXPECT_EQ(status, 0) << "the direct solve fell back";
    }
  }
}

// Within a few kelvin of the critical point the traced line passes the
// temperature next to its critical point without locating the crossing, and
// its last located crossing is the lower dew point; the upper boundary
// solved at the temperature is checked against the PT flash instead.
TEST_F(SaturationPoint, NextToTheCriticalPointTheUpperBoundaryAgreesWithTheFlash) {
  CompVec z = load({4, 8, 15}, {0.6, 0.25, 0.15});
  app_settings.eos_code = 1;
  double s = 0.0;
  for (int i = 1; i <= 3; ++i) s += z(i);
  for (int i = 1; i <= 3; ++i) z(i) /= s;
  const double tc = critical_temperature(z);
  for (const double dt : {-1.5, 1.5}) {
    SCOPED_TRACE(dt);
    const double t = tc + dt;
    const sat_out o = run(z, t);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.kind, dt < 0.0 ? 0 : 1);
    EXPECT_GT(o.p_sat, 100.0);  // not the lower dew point near 15 atm
    // The flash splits one phase from two inside the 1 % around p_sat; so
    // near the critical point it sees the boundary only to about 1e-3.
    const double p_flash =
        flash_saturation_pressure(z, o.x, o.y, t, 0.99 * o.p_sat, 1.01 * o.p_sat);
    EXPECT_NEAR(o.p_sat / p_flash, 1.0, 2e-3) << "p_sat " << o.p_sat << " flash " << p_flash;
    double zf = 0.0, dk = 0.0;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(ln_fugacity(o.x, t, o.p_sat, i, zf), ln_fugacity(o.y, t, o.p_sat, i, zf), 1e-8)
          << "component " << i;
      dk = std::max(dk, std::abs(std::log(o.x(i) / o.y(i))));
    }
    EXPECT_GT(dk, 1e-3);  // two distinct phases, not the trivial solution
  }
}

}  // namespace
}  // namespace varnok
