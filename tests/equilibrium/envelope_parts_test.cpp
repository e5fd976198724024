// The building blocks of the envelope tracer: Wilson start, corrector tangent,
// interval cubic and the special-point search on hand-made cubics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "equilibrium/envelope_work.h"
#include "equilibrium/phase_envelope.h"
#include "tests/equilibrium/flash_test_fluids.h"

namespace varnok {
namespace {

TEST(EnvelopeStart, WilsonTemperatureSolvesTheSplitCondition) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 300.0);
  const CompVec z = flash_test::feed_of(tf);
  struct start_case {
    double beta, p;  // -, atm
  };
  for (const start_case sc : {start_case{0.0, 1.0}, start_case{1.0, 0.1}, start_case{0.4, 5.0}}) {
    SCOPED_TRACE("beta " + std::to_string(sc.beta));
    double t = 0.0;
    CompVec k;
    envelope_initial_point(3, z.view(), sc.beta, t, sc.p, k.view());
    ASSERT_GT(t, 0.0);
    auto g = [&](double tt, CompVec& kk) {
      double s = 0.0;
      for (int i = 1; i <= 3; ++i) {
        kk(i) = (fluid.pc(i) / sc.p) *
                std::exp(5.373 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / tt));
        const double d = (sc.beta == 1.0) ? kk(i) : 1.0 + sc.beta * (kk(i) - 1.0);
        s += z(i) * (kk(i) - 1.0) / d;
      }
      return s;
    };
    CompVec lo, hi;
    EXPECT_LT(g(t * 0.995, lo) * g(t * 1.005, hi), 0.0);
    // The K-values are those of the temperature before the last step.
    const double t_k = fluid.tc(1) / (1.0 - std::log(k(1) * sc.p / fluid.pc(1)) /
                                                (5.373 * (1.0 + fluid.omega(1))));
    EXPECT_LE(std::fabs(t_k - t) / t, 0.001 * (1.0 + 1e-9));
  }
}

// Converges st at the given state with u_s held.
void converge(envelope_trace_state& st, int s, EnvVec u) {
  st.u = u;
  st.s = s;
  st.sel_x = 1;
  st.sel_y = -1;
  refresh_envelope_phases(st);
  int outcome = -1;
  correct_envelope_point(st, true, outcome);
  ASSERT_EQ(outcome, kCorrectorConverged);
}

TEST(EnvelopeCorrector, TangentMatchesCentralDifferences) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 300.0);
  const CompVec z = flash_test::feed_of(tf);
  struct tangent_case {
    double beta;
    int s;  // 1..3 ln K, 4 ln T, 5 ln P
  };
  const std::vector<tangent_case> cases = {{0.0, 5}, {0.0, 4}, {0.0, 1}, {1.0, 5},
                                           {1.0, 4}, {1.0, 3}, {0.5, 5}, {0.5, 4}};
  for (const tangent_case& tc : cases) {
    SCOPED_TRACE("beta " + std::to_string(tc.beta) + " s " + std::to_string(tc.s));
    // A point of the line at 50 atm from the tracer itself.
    DynVec<double> t(kEnvelopeMaxPoints), p(kEnvelopeMaxPoints);
    DynVec<std::string> lab(kEnvelopeMaxPoints);
    DynMat<double> k(MAXNC, kEnvelopeMaxPoints);
    Vec<double, 20> list;
    list(1) = 50.0;
    int n = 0;
    phase_envelope(3, z.view(), tc.beta, 1.0, 1000.0, 1.75, -1, list.view(), 1, list.view(), n,
                   t.view(), p.view(), lab.view(), k.view());
    int at = 0;
    for (int i = 1; i <= n && at == 0; ++i)
      if (std::fabs(p(i) - 50.0) < 1e-9) at = i;
    ASSERT_GT(at, 0);
    EnvVec u0;
    for (int j = 1; j <= 3; ++j) u0(j) = std::log(k(j, at));
    u0(4) = std::log(t(at));
    u0(5) = std::log(p(at));
    envelope_trace_state st;
    st.nc = 3;
    st.nv = 5;
    st.beta = tc.beta;
    st.z = z;
    converge(st, tc.s, u0);
    const EnvVec base = st.u, w = st.w;
    EXPECT_EQ(base(tc.s), u0(tc.s));  // the specified variable is never moved
    EXPECT_EQ(w(tc.s), 1.0);
    const double eps = 1e-5;
    EnvVec up = base, dn = base;
    up(tc.s) += eps;
    dn(tc.s) -= eps;
    converge(st, tc.s, up);
    const EnvVec u_up = st.u;
    converge(st, tc.s, dn);
    const EnvVec u_dn = st.u;
    for (int j = 1; j <= 5; ++j) {
      const double fd = (u_up(j) - u_dn(j)) / (2.0 * eps);
      EXPECT_NEAR(w(j), fd, 1e-5 * std::max(1.0, std::fabs(fd))) << "u" << j;
    }
  }
}

TEST(EnvelopeCorrector, FirstPointThatCannotConvergeIsBounded) {
  // Above the cricondenbar (about 171 atm) the bubble-point correction at
  // fixed pressure has no solution and wanders; it must give up.
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 300.0);
  const CompVec z = flash_test::feed_of(tf);
  DynVec<double> t(kEnvelopeMaxPoints), p(kEnvelopeMaxPoints);
  DynVec<std::string> lab(kEnvelopeMaxPoints);
  DynMat<double> k(MAXNC, kEnvelopeMaxPoints);
  Vec<double, 20> none;
  for (double p_start : {172.5, 175.0, 178.0}) {
    int n = -1;
    phase_envelope(3, z.view(), 0.0, p_start, 3000.0, 1.75, -1, none.view(), -1, none.view(), n,
                   t.view(), p.view(), lab.view(), k.view());
    EXPECT_EQ(n, 0) << "p_start " << p_start;
  }
}

TEST(EnvelopeInterval, ZeroDivisorsGiveNoCubic) {
  envelope_trace_state st;
  st.nc = 1;
  struct divisor_case {
    const char* name;
    double u1, u3;      // new ln K and ln P
    double w1, w2, w3;  // tangent
    double c2_1;        // previous slope of ln K
  };
  // Old point: ln K 0.5, ln T ln 300, ln P ln 10 with slopes (c2_1, 1, 0.2).
  const std::vector<divisor_case> cases = {
      {"previous slope of the new variable zero", 0.4, std::log(11.0), 1.0, 0.5, 0.1, 0.0},
      {"zero step in the new variable", 0.4, std::log(10.0), 0.1, 0.5, 1.0, 0.3}};
  for (const divisor_case& dc : cases) {
    SCOPED_TRACE(dc.name);
    envelope_cubic c;
    c.c1(1) = 0.5;
    c.c1(2) = std::log(300.0);
    c.c1(3) = std::log(10.0);
    c.c2(1) = dc.c2_1;
    c.c2(2) = 1.0;
    c.c2(3) = 0.2;
    st.u(1) = dc.u1;
    st.u(2) = std::log(310.0);
    st.u(3) = dc.u3;
    st.w(1) = dc.w1;
    st.w(2) = dc.w2;
    st.w(3) = dc.w3;
    double ds = 0.7;
    const envelope_interval iv = envelope_interval_step(st, c, ds);
    EXPECT_FALSE(iv.made);
    EXPECT_EQ(ds, 0.7);
    for (int j = 1; j <= 3; ++j) {
      EXPECT_TRUE(std::isfinite(c.c1(j)) && std::isfinite(c.c2(j)) && std::isfinite(c.c3(j)) &&
                  std::isfinite(c.c4(j)))
          << "u" << j;
      EXPECT_EQ(c.c1(j), st.u(j));
    }
  }
}

// Runs the search for nc = 1 (u1 ln K, u2 ln T, u3 ln P) on a given cubic.
struct search_result {
  int n = 0;
  DynVec<double> t{kEnvelopeMaxPoints}, p{kEnvelopeMaxPoints};
  DynVec<std::string> label{kEnvelopeMaxPoints};
  DynMat<double> k{MAXNC, kEnvelopeMaxPoints};
};

search_result search(int s, double h, const envelope_cubic& c, double us_old, double dlnt_old,
                     const envelope_crossings& lists) {
  search_result r;
  const double lnt_old = ((-c.c4(2) * h + c.c3(2)) * -h + c.c2(2)) * -h + c.c1(2);
  const double lnp_old = ((-c.c4(3) * h + c.c3(3)) * -h + c.c2(3)) * -h + c.c1(3);
  envelope_trace_state st;
  st.nc = 1;
  st.s = s;
  envelope_interval iv;
  iv.made = true;
  iv.h = h;
  iv.us_old = us_old;
  iv.lnt_old = lnt_old;
  iv.lnp_old = lnp_old;
  iv.dlnt_old = dlnt_old;
  iv.dlnp_old = c.c2(3);
  envelope_special_points(st, iv, c, lists, r.n, r.t.view(), r.p.view(), r.label.view(), r.k.view(),
                          false);
  return r;
}

TEST(EnvelopeSpecialPoints, CriticalPointExtremeAndCrossingsInCurveOrder) {
  // ln K specified (u1 = 0.05 + t over t in [-0.3, 0]); ln T with a maximum
  // at t = -0.15 and a listed temperature crossed on both sides of it.
  envelope_cubic c;
  c.c1(1) = 0.05;
  c.c2(1) = 1.0;
  const double lnt0 = std::log(400.0);
  c.c1(2) = lnt0;
  c.c2(2) = -0.09;
  c.c3(2) = -0.255;
  c.c4(2) = 0.2;
  c.c1(3) = std::log(100.0);
  c.c2(3) = 0.5;
  envelope_crossings lists;
  lists.n_t = 1;
  lists.ln_t(1) = lnt0 + 0.003;
  const double h = 0.3;
  const double slope_old = (3.0 * 0.2 * -h + 2.0 * -0.255) * -h - 0.09;
  const search_result r = search(1, h, c, -0.25, slope_old, lists);
  ASSERT_EQ(r.n, 4);
  EXPECT_EQ(r.label(1), "");
  EXPECT_EQ(r.label(2), "TMAX");
  EXPECT_EQ(r.label(3), "CRIT");
  EXPECT_EQ(r.label(4), "");
  const double t_star = -0.15;
  EXPECT_NEAR(std::log(r.t(2)), lnt0 + ((0.2 * t_star - 0.255) * t_star - 0.09) * t_star, 1e-12);
  for (int i : {1, 4}) EXPECT_NEAR(std::log(r.t(i)), lnt0 + 0.003, 1e-6) << i;
  EXPECT_EQ(r.k(1, 3), 1.0);
  EXPECT_NEAR(std::log(r.p(3)), std::log(100.0) + 0.5 * -0.05, 1e-12);
}

TEST(EnvelopeSpecialPoints, DegenerateExtremesStoreNothingNonFinite) {
  struct degenerate_case {
    const char* name;
    double c2, c3, c4;  // ln T coefficients
    double slope_old;
    int expected;  // points stored
    const char* label;
  };
  // Interval [-0.3, 0]; ln P has no extreme, no lists.
  const std::vector<degenerate_case> cases = {
      {"slope linear in t (c4 = 0): its root", 0.1, 0.5, 0.0, -0.2, 1, "TMIN"},
      {"c3 = 0: the negative root of 3 c4 t^2 + c2", 0.03, 0.0, -1.0, -0.24, 1, "TMIN"},
      {"slope constant", 0.0, 0.0, 0.0, -0.2, 0, ""},
      {"no real root", 1.0, 1.0, 1.0, -1.0, 0, ""},
      {"both roots outside the interval", 1.0, 1.2, 0.2, -1.0, 0, ""}};
  for (const degenerate_case& dc : cases) {
    SCOPED_TRACE(dc.name);
    envelope_cubic c;
    c.c1(1) = 0.5;
    c.c2(1) = 0.1;
    c.c1(2) = std::log(300.0);
    c.c2(2) = dc.c2;
    c.c3(2) = dc.c3;
    c.c4(2) = dc.c4;
    c.c1(3) = std::log(50.0);
    c.c2(3) = 0.4;
    const search_result r = search(3, 0.3, c, 0.0, dc.slope_old, envelope_crossings{});
    EXPECT_EQ(r.n, dc.expected);
    for (int i = 1; i <= r.n && r.n == dc.expected; ++i) {
      EXPECT_EQ(r.label(i), dc.label);
      EXPECT_TRUE(std::isfinite(r.t(i)) && std::isfinite(r.p(i)) && std::isfinite(r.k(1, i)));
      const double lnt = std::log(r.t(i)) - c.c1(2);
      EXPECT_LT(lnt, 0.0);  // a minimum below both ends
    }
  }
}

}  // namespace
}  // namespace varnok
