// Capillary envelope: point solver, tracer and the insertion step.
#include "equilibrium/capillary_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "envelope_fluids.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

CompVec load_gas4() {
  const CompVec z = envelope_test::load(envelope_test::gas4(), 1, 250.0);
  app_settings.ncomp = fluid.nc;
  estimate_parachors();
  return z;
}

struct cap_line {
  int count = 0, status = -9;
  DynVec<double> t{1001}, p{2002};
  DynMat<double> k{40, 1001};
  double r = 0.0;
};

cap_line trace(const CompVec& z, double beta, double r, double t_ins) {
  cap_line c;
  c.r = r;
  Vec<double, 1> tl, pl;
  tl(1) = t_ins;
  DynVec<std::string> labels(1001);
  phase_envelope_capillary(fluid.nc, c.r, z.view(), beta, tl.view(), c.count, c.t.view(),
                           c.p.view(), c.k.view(), c.status);
  return c;
}

// Solves of the first point's radius continuation for a target radius
// (m): the radius starts at 2 m and is halved while the target is at most
// half of it, then the target itself is solved.
int radius_passes(double target) {
  int passes = 1;
  for (double r = 2.0; target <= r / 2.0; r /= 2.0) ++passes;
  return passes;
}

// Largest residual of point j in either phase-role assignment.
double point_residual(const CompVec& z, double beta, const cap_line& c, int j, double r) {
  const int nc = fluid.nc, n = c.count;
  double best = 1e300;
  for (int q = 0; q <= 1; ++q) {
    Vec<double, 43> u, f;
    for (int i = 1; i <= nc; ++i) u(i) = std::log(c.k(i, j));
    u(nc + 1) = std::log(c.t(j));
    u(nc + 2) = std::log(q == 0 ? c.p(j) : c.p(n + j));
    u(nc + 3) = std::log(q == 0 ? c.p(n + j) : c.p(j));
    int st = 0;
    capillary_envelope_residual(nc, q, u.view(), r, 1, u(1), z.view(), beta, f.view(), st);
    if (st != 0) continue;
    double m = 0.0;
    for (int i = 1; i <= nc + 2; ++i) m = std::max(m, std::abs(f(i)));
    best = std::min(best, m);
  }
  return best;
}

TEST(CapillaryEnvelope, TracedPointsSatisfyTheirEquations) {
  const CompVec z = load_gas4();
  for (double beta : {0.0, 1.0}) {
    SCOPED_TRACE(beta);
    const double r = 1e-6;
    const cap_line c = trace(z, beta, r, 0.0);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(capillary_continuation_solves, radius_passes(r));  // 21 for 1e-6 m
    ASSERT_GT(c.count, 20);
    EXPECT_EQ(c.p(1), 1.01);  // the first point's liquid
    EXPECT_GT(c.p(c.count + 1), 1.01);
    for (int j = 1; j <= c.count; ++j) {
      EXPECT_LT(point_residual(z, beta, c, j, r), 1e-6) << "point " << j;
      EXPECT_GT(c.p(c.count + j), c.p(j)) << "point " << j;  // vapour above liquid
    }
  }
}

// A 10 m pore has no measurable capillary pressure: the line is the plain
// envelope. Checked at the plain envelope's own temperatures by the point
// solver, and the line itself needs a single continuation solve.
TEST(CapillaryEnvelope, LargeRadiusReducesToThePlainEnvelope) {
  const CompVec z = load_gas4();
  const int nc = fluid.nc;
  const cap_line c = trace(z, 1.0, 10.0, 0.0);
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(capillary_continuation_solves, radius_passes(10.0));  // the target at once
  ASSERT_GT(c.count, 20);
  for (int j = 1; j <= c.count; ++j) EXPECT_NEAR(c.p(c.count + j), c.p(j), 1e-6 * c.p(j));

  DynVec<double> tp(kEnvelopeMaxPoints), pp(kEnvelopeMaxPoints);
  DynVec<std::string> labels(kEnvelopeMaxPoints);
  DynMat<double> kp(MAXNC, kEnvelopeMaxPoints);
  Vec<double, 20> tl, pl;
  int n = 0;
  phase_envelope(nc, z.view(), 1.0, 1.01, 1000.0, 0.5, -1, tl.view(), -1, pl.view(), n, tp.view(),
                 pp.view(), labels.view(), kp.view());
  ASSERT_GT(n, 10);
  int crit = n + 1;
  for (int j = n; j >= 1; --j)
    if (labels(j) == "CRIT") crit = j;
  ASSERT_LE(crit, n);
  int checked = 0;
  for (int j = 1; j <= n; ++j) {
    if (std::abs(std::log(kp(1, j))) < 0.05) continue;  // too close to the critical point
    Vec<double, 43> u, out, tan;
    for (int i = 1; i <= nc; ++i) u(i) = std::log(kp(i, j));
    u(nc + 1) = std::log(tp(j));
    u(nc + 2) = u(nc + 3) = std::log(pp(j));
    double err = 0.0;
    int st = 0;
    // Beyond the critical point x is the vapour.
    capillary_envelope_newton(nc, j > crit ? 1 : 0, u.view(), 10.0, nc + 1, u(nc + 1), z.view(),
                              1.0, out.view(), tan.view(), err, st, 0);
    ASSERT_GT(st, 0) << "point " << j << " of " << n << " T " << tp(j) << " P " << pp(j) << " K1 "
                     << kp(1, j);
    EXPECT_NEAR(std::exp(out(nc + 2)), pp(j), 1e-3) << "point " << j << " T " << tp(j);
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST(CapillaryEnvelope, CorrectorHoldsTheSpecificationExactly) {
  const CompVec z = load_gas4();
  const int nc = fluid.nc;
  const cap_line c = trace(z, 1.0, 1e-7, 0.0);
  ASSERT_EQ(c.status, 0);
  const int j = 5;
  Vec<double, 43> u, out, tan;
  for (int i = 1; i <= nc; ++i) u(i) = std::log(c.k(i, j));
  u(nc + 1) = std::log(c.t(j));
  u(nc + 2) = std::log(c.p(j));
  u(nc + 3) = std::log(c.p(c.count + j));
  const double spec = u(nc + 1) + 0.01;
  double err = 0.0;
  int st = 0;
  capillary_envelope_newton(nc, 0, u.view(), 1e-7, nc + 1, spec, z.view(), 1.0, out.view(),
                            tan.view(), err, st, 0);
  ASSERT_GE(st, 1);
  ASSERT_LE(st, 7);
  EXPECT_EQ(out(nc + 1), spec);
  EXPECT_EQ(tan(nc + 1), 1.0);
  EXPECT_LE(err, 1e-12);
  // A perturbation above 1000 K fails the whole corrector.
  u(nc + 1) = std::log(1000.0) - 1e-7;
  capillary_envelope_newton(nc, 0, u.view(), 1e-7, nc + 1, u(nc + 1), z.view(), 1.0, out.view(),
                            tan.view(), err, st, 0);
  EXPECT_EQ(st, -1);
}

TEST(CapillaryEnvelope, NoFirstPointOrUnusableRadiusGivesStatusOne) {
  const std::string text =
      " An error occured during the calculation!|| if the problem persists, please contact the "
      "vendor";
  // A heavy pseudo-component boils above 1000 K at 1.01 atm: no first point.
  const envelope_test::reservoir_fluid heavy{
      "heavy", {0}, {1.0}, {"HVY", 1800.0, 10.0, 1.0, 900.0, 0.0, 0.0}};
  struct failing_case {
    bool heavy;
    double r;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const failing_case& fc : {failing_case{true, 1e-6}, failing_case{false, 0.0},
                                 failing_case{false, -1e-6}, failing_case{false, nan}}) {
    SCOPED_TRACE(testing::Message() << (fc.heavy ? "heavy" : "gas4") << " r " << fc.r);
    CompVec z;
    if (fc.heavy) {
      z = envelope_test::load(heavy, 1, 300.0);
      app_settings.ncomp = 1;
      estimate_parachors();
    } else {
      z = load_gas4();
    }
    message_buffer.clear();
    cap_line c;
    c.count = -7;
    c.t(1) = -5.0;
    c.r = fc.r;
    Vec<double, 1> tl, pl;
    DynVec<std::string> labels(1001);
    phase_envelope_capillary(fluid.nc, c.r, z.view(), 0.0, tl.view(), c.count, c.t.view(),
                             c.p.view(), c.k.view(), c.status);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(message_buffer, text);
    EXPECT_EQ(c.count, -7);  // nothing written
    EXPECT_EQ(c.t(1), -5.0);
    if (std::isnan(fc.r))
      EXPECT_TRUE(std::isnan(c.r));
    else
      EXPECT_EQ(c.r, fc.r);  // the radius comes back as given
  }
}

// A feed with no amount, or one that is not finite, is refused as the
// plain tracer refuses it, instead of dividing by its sum.
TEST(CapillaryEnvelope, FeedWithNoAmountIsRefused) {
  const CompVec gas = load_gas4();
  CompVec zero, negative, nan_feed = gas;
  negative(1) = -1.0;
  nan_feed(2) = std::nan("");
  for (const CompVec* z : {&zero, &negative, &nan_feed}) {
    message_buffer.clear();
    const cap_line c = trace(*z, 1.0, 1e-8, 250.0);
    EXPECT_EQ(c.count, 0);
    EXPECT_NE(c.status, 0);
    EXPECT_EQ(message_buffer, " Please check your input composition ");
  }
  message_buffer.clear();
  EXPECT_GT(trace(gas, 1.0, 1e-8, 250.0).count, 10);
  EXPECT_TRUE(message_buffer.empty());
}

TEST(CapillaryEnvelope, InsertionInsertsOnceInsideTheLine) {
  const CompVec z = load_gas4();
  // The bubble line rises from its first point to beyond 280 K and ends
  // near 220 K: its first interval is crossed once.
  const cap_line plain = trace(z, 0.0, 1e-6, 0.0);
  ASSERT_EQ(plain.status, 0);
  const int n = plain.count;
  ASSERT_GT(plain.t(n), plain.t(1) + 50.0);
  // Between the first two points: the window is shifted to points 1..4.
  const double t_ins = 0.5 * (plain.t(1) + plain.t(2));
  const cap_line c = trace(z, 0.0, 1e-6, t_ins);
  ASSERT_EQ(c.count, n + 1);
  EXPECT_EQ(c.t(2), t_ins);
  EXPECT_EQ(c.t(1), plain.t(1));
  EXPECT_EQ(c.t(3), plain.t(2));
  EXPECT_GT(c.p(2), plain.p(1));
  EXPECT_LT(c.p(2), plain.p(2));
  EXPECT_EQ(c.p(n + 1), plain.p(n));            // liquid block ends with the last point
  EXPECT_EQ(c.p(c.count + 1), plain.p(n + 1));  // vapour block starts after it
  EXPECT_GT(c.p(c.count + 2), c.p(2));
  for (int i = 1; i <= fluid.nc; ++i) {
    EXPECT_EQ(c.k(i, 3), plain.k(i, 2));
    EXPECT_GT(c.k(i, 2), 0.0);
  }
  // A temperature equal to a recorded one with no strict crossing elsewhere:
  // the lowest temperature of the line is its first point.
  const cap_line same = trace(z, 0.0, 1e-6, plain.t(1));
  EXPECT_EQ(same.count, n);
  // The last interval is also crossed on the way up; the later crossing wins.
  const double t_last = 0.5 * (plain.t(n - 1) + plain.t(n));
  const cap_line last = trace(z, 0.0, 1e-6, t_last);
  ASSERT_EQ(last.count, n + 1);
  EXPECT_EQ(last.t(n), t_last);
  EXPECT_EQ(last.t(n + 1), plain.t(n));
  const double lo = std::min(plain.p(n - 1), plain.p(n)), hi = std::max(plain.p(n - 1), plain.p(n));
  EXPECT_GT(last.p(n), lo);
  EXPECT_LT(last.p(n), hi);
}

// The point inserted at a temperature solves the point equations there
// (the cubic through its neighbours alone leaves residuals up to 3e-4),
// before and after the critical crossing, and lies between its neighbours.
TEST(CapillaryEnvelope, InsertedPointSolvesThePointEquations) {
  const CompVec z = load_gas4();
  const double r = 1e-7;
  for (double beta : {0.0, 1.0}) {
    const cap_line plain = trace(z, beta, r, 0.0);
    ASSERT_EQ(plain.status, 0);
    const int n = plain.count;
    ASSERT_GT(n, 20);
    for (int j : {2, n / 4, n / 2, 3 * n / 4, n - 2}) {
      const double t_ins = 0.5 * (plain.t(j) + plain.t(j + 1));
      SCOPED_TRACE(testing::Message() << "beta " << beta << " T " << t_ins);
      const cap_line c = trace(z, beta, r, t_ins);
      ASSERT_EQ(c.count, n + 1);
      int at = 0;
      for (int i = 1; i <= c.count; ++i)
        if (c.t(i) == t_ins) at = i;
      ASSERT_GT(at, 1);
      ASSERT_LT(at, c.count);
      EXPECT_LT(point_residual(z, beta, c, at, r), 1e-10);
      const double lo = std::min(c.p(at - 1), c.p(at + 1)), hi = std::max(c.p(at - 1), c.p(at + 1));
      EXPECT_GT(c.p(at), lo - 1e-9 * hi);
      EXPECT_LT(c.p(at), hi + 1e-9 * hi);
    }
  }
}

// The window of the insertion stays inside 1..npts: the data live in a
// buffer fenced with NaN, so any read outside the points spoils the value.
TEST(CapillaryEnvelope, InsertionStencilReadsOnlyThePoints) {
  auto poly = [](double t, int degree) {
    double v = 0.0;
    const double c[4] = {2.0, -0.5, 0.25, 0.01};
    for (int d = degree; d >= 0; --d) v = v * t + c[d];
    return v;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int npts : {2, 3, 4, 6}) {
    const int degree = std::min(npts, 4) - 1;
    std::vector<double> tb(npts + 2, nan), yb(npts + 2, nan);
    for (int j = 1; j <= npts; ++j) {
      tb[j] = 1.0 + j * 1.5;
      yb[j] = poly(tb[j], degree);
    }
    VecView<const double> t(tb.data() + 1, npts), y(yb.data() + 1, npts);
    for (int m : {1, npts - 1}) {
      const double ti = 0.5 * (t(m) + t(m + 1));
      EXPECT_NEAR(capillary_insert_value(npts, t, y, m, ti), poly(ti, degree), 1e-9)
          << npts << " points, interval " << m;
    }
  }
  // Coincident temperatures in the window: the chord of the interval.
  std::vector<double> tt = {1.0, 1.0, 2.0, 3.0}, yy = {5.0, 6.0, 7.0, 9.0};
  VecView<const double> t(tt.data(), 4), y(yy.data(), 4);
  EXPECT_NEAR(capillary_insert_value(4, t, y, 2, 1.5), 6.5, 1e-12);
}

}  // namespace
}  // namespace varnok
