// Phase envelope tracer: crossings against the flash, identities of every
// stored point, labels and their order, the end conditions and the guards.
#include "equilibrium/phase_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/equilibrium/flash_test_fluids.h"
#include "thermo/fugacity.h"

namespace varnok {
namespace {

struct traced_line {
  int n = 0;
  DynVec<double> t{kEnvelopeMaxPoints}, p{kEnvelopeMaxPoints};
  DynVec<std::string> label{kEnvelopeMaxPoints};
  DynMat<double> k{MAXNC, kEnvelopeMaxPoints};
};

traced_line trace(int nc, const CompVec& z, double beta, double p_start, double p_max,
                  double max_step, std::vector<double> t_list, int n_p = -1) {
  traced_line line;
  Vec<double, 20> tv, pv;
  for (std::size_t i = 0; i < t_list.size(); ++i) tv(static_cast<int>(i) + 1) = t_list[i];
  const int n_t = t_list.empty() ? -1 : static_cast<int>(t_list.size());
  phase_envelope(nc, z.view(), beta, p_start, p_max, max_step, n_t, tv.view(), n_p, pv.view(),
                 line.n, line.t.view(), line.p.view(), line.label.view(), line.k.view());
  return line;
}

// Phase compositions of point i from its K-values (unnormalised, as traced).
void phases_of(int nc, const CompVec& z, double beta, const traced_line& line, int i, CompVec& x,
               CompVec& y) {
  for (int j = 1; j <= nc; ++j) {
    const double k = line.k(j, i);
    const double d = (std::fabs(beta - 1.0) < 1e-20) ? k : 1.0 + beta * (k - 1.0);
    x(j) = z(j) / d;
    y(j) = k * x(j);
  }
}

// Largest |ln f_i(x) - ln f_i(y)| at point i over the root pairings (the
// tracer follows the roots by identity, which a re-evaluation cannot know).
double fugacity_mismatch(int nc, const CompVec& x, const CompVec& y, double t, double p) {
  eos_output_block ox, oy;
  double best = 1e300;
  for (int sx : {1, -1}) {
    for (int sy : {1, -1}) {
      int flag = 0;
      double zx = 0.0, zy = 0.0;
      fugacity_dispatch(nc, 1, sx, flag, t, p, zx, x, ox.lnphi, ox.dlnphi_dt, ox.dlnphi_dp,
                        ox.dlnphi_dn, ox.aux);
      fugacity_dispatch(nc, 1, sy, flag, t, p, zy, y, oy.lnphi, oy.dlnphi_dt, oy.dlnphi_dp,
                        oy.dlnphi_dn, oy.aux);
      double e = 0.0;
      for (int j = 1; j <= nc; ++j)
        e = std::max(e, std::fabs(std::log(y(j)) + oy.lnphi(j) - std::log(x(j)) - ox.lnphi(j)));
      best = std::min(best, e);
    }
  }
  return best;
}

int count_label(const traced_line& line, const std::string& lab) {
  int n = 0;
  for (int i = 1; i <= line.n; ++i) n += (line.label(i) == lab) ? 1 : 0;
  return n;
}

int first_label(const traced_line& line, const std::string& lab) {
  for (int i = 1; i <= line.n; ++i)
    if (line.label(i) == lab) return i;
  return 0;
}

// Indices of the points at the listed temperature.
std::vector<int> crossings_at(const traced_line& line, double t) {
  std::vector<int> out;
  for (int i = 1; i <= line.n; ++i)
    if (line.label(i).empty() && std::fabs(line.t(i) - t) < 1e-9 * t) out.push_back(i);
  return out;
}

// Pressure at which pt_flash at t changes between one and two phases,
// bisected between a two-phase p_in and a one-phase p_out.
double flash_boundary(double t, const CompVec& z, double p_in, double p_out) {
  auto two_phase = [&](double p) {
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, mode = 0;
    pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
    return flag == 1;
  };
  EXPECT_TRUE(two_phase(p_in)) << "p_in " << p_in;
  EXPECT_FALSE(two_phase(p_out)) << "p_out " << p_out;
  for (int it = 0; it < 60; ++it) {
    const double mid = 0.5 * (p_in + p_out);
    (two_phase(mid) ? p_in : p_out) = mid;
  }
  return 0.5 * (p_in + p_out);
}

// Identities every stored point of a line must satisfy, and the order and
// meaning of its labels.
void check_line(const std::string& name, int nc, const CompVec& z, double beta,
                const traced_line& line) {
  SCOPED_TRACE(name);
  ASSERT_GT(line.n, 2);
  const int tmax = first_label(line, "TMAX"), pmax = first_label(line, "PMAX");
  for (int i = 1; i <= line.n; ++i) {
    SCOPED_TRACE("point " + std::to_string(i) + " '" + line.label(i) + "'");
    ASSERT_TRUE(std::isfinite(line.t(i)) && std::isfinite(line.p(i)));
    CompVec x, y;
    phases_of(nc, z, beta, line, i, x, y);
    double sx = 0.0, sy = 0.0;
    for (int j = 1; j <= nc; ++j) {
      ASSERT_TRUE(std::isfinite(line.k(j, i)) && line.k(j, i) > 0.0);
      sx += x(j);
      sy += y(j);
    }
    // The K-values give phases of unit amount each, so y_i / x_i = K_i holds
    // for the normalised compositions too.
    EXPECT_NEAR(sx, 1.0, 1e-6);
    EXPECT_NEAR(sy, 1.0, 1e-6);
    EXPECT_LE(fugacity_mismatch(nc, x, y, line.t(i), line.p(i)), 1e-6);
    if (tmax > 0) {
      EXPECT_LE(line.t(i), line.t(tmax) * (1.0 + 1e-7));
    }
    if (pmax > 0) {
      EXPECT_LE(line.p(i), line.p(pmax) * (1.0 + 1e-7));
    }
    // Curve order: each labelled point lies where its neighbours say it is.
    if (i == 1 || i == line.n || line.label(i).empty()) continue;
    // (An extreme and the critical point can fall together on a quality
    // line; they then differ by the correction only.)
    const std::string& lab = line.label(i);
    const double up = 1.0 + 1e-7, down = 1.0 - 1e-7;
    if (lab == "TMAX") {
      EXPECT_GE(line.t(i) * up, std::max(line.t(i - 1), line.t(i + 1)));
    }
    if (lab == "TMIN") {
      EXPECT_LE(line.t(i) * down, std::min(line.t(i - 1), line.t(i + 1)));
    }
    if (lab == "PMAX") {
      EXPECT_GE(line.p(i) * up, std::max(line.p(i - 1), line.p(i + 1)));
    }
    if (lab == "PMIN") {
      EXPECT_LE(line.p(i) * down, std::min(line.p(i - 1), line.p(i + 1)));
    }
    if (lab == "CRIT") {
      for (int j = 1; j <= nc; ++j) {
        EXPECT_EQ(line.k(j, i), 1.0);  // the two phases coincide
        EXPECT_LE(std::log(line.k(j, i - 1)) * std::log(line.k(j, i + 1)), 0.0) << "K" << j;
      }
    }
  }
}

// A main line traced through the critical point to its end at low pressure
// or at the temperature floor.
void check_complete(const std::string& name, const traced_line& line, double p_start) {
  SCOPED_TRACE(name);
  EXPECT_EQ(count_label(line, "CRIT"), 1);
  EXPECT_TRUE(line.p(line.n) < 2.0 * p_start || line.t(line.n) < 60.0)
      << "ends at T " << line.t(line.n) << " P " << line.p(line.n);
}

struct ternary_case {
  int code;
};

class TernaryEnvelope : public ::testing::TestWithParam<ternary_case> {};

TEST_P(TernaryEnvelope, CrossingsOfListedTemperatureMatchTheFlash) {
  const int code = GetParam().code;
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, code, 350.0);
  const CompVec z = flash_test::feed_of(tf);
  SCOPED_TRACE(code == 1 ? "ternary SRK" : "ternary PR78");

  const traced_line bubble = trace(3, z, 0.0, 1.0, 1000.0, 1.75, {350.0});
  const int crit_b = first_label(bubble, "CRIT");
  ASSERT_GT(crit_b, 0);
  const std::vector<int> cb = crossings_at(bubble, 350.0);
  ASSERT_EQ(cb.size(), 1u);
  ASSERT_LT(cb[0], crit_b);
  const double p_bub = bubble.p(cb[0]);
  const double p_flash = flash_boundary(350.0, z, 0.98 * p_bub, 1.02 * p_bub);
  EXPECT_NEAR(p_bub / p_flash, 1.0, 1e-4);

  const traced_line dew = trace(3, z, 1.0, 0.1, 1000.0, 1.75, {350.0});
  const int crit_d = first_label(dew, "CRIT");
  ASSERT_GT(crit_d, 0);
  const std::vector<int> cd = crossings_at(dew, 350.0);
  ASSERT_EQ(cd.size(), 2u);
  EXPECT_LT(cd[0], crit_d);
  EXPECT_GT(cd[1], crit_d);
  // The low-pressure dew point, and the upper branch that is the bubble line.
  const double p_dew = dew.p(cd[0]);
  EXPECT_NEAR(p_dew / flash_boundary(350.0, z, 1.02 * p_dew, 0.98 * p_dew), 1.0, 1e-4);
  EXPECT_NEAR(dew.p(cd[1]) / p_flash, 1.0, 1e-4);

  check_line("bubble", 3, z, 0.0, bubble);
  check_line("dew", 3, z, 1.0, dew);
  check_complete("bubble", bubble, 1.0);
  check_complete("dew", dew, 0.1);
  // This mixture's critical point lies left of the cricondenbar.
  EXPECT_LT(first_label(bubble, "PMAX"), crit_b);
  EXPECT_LT(crit_b, first_label(bubble, "TMAX"));
  EXPECT_LT(first_label(dew, "TMAX"), crit_d);
  EXPECT_LT(crit_d, first_label(dew, "PMAX"));
}

INSTANTIATE_TEST_SUITE_P(Models, TernaryEnvelope,
                         ::testing::Values(ternary_case{1}, ternary_case{3}),
                         [](const auto& info) { return info.param.code == 1 ? "SRK" : "PR78"; });

TEST(PhaseEnvelope, ReservoirFluidsAreTracedThroughTheCriticalPoint) {
  struct fluid_case {
    envelope_test::reservoir_fluid rf;
    int code;
  };
  const std::vector<fluid_case> cases = {{envelope_test::oil15(), 1},
                                         {envelope_test::oil15(), 3},
                                         {envelope_test::lean_condensate(), 1},
                                         {envelope_test::lean_condensate(), 3},
                                         {envelope_test::gas4(), 1}};
  for (const fluid_case& fc : cases) {
    const CompVec z = envelope_test::load(fc.rf, fc.code);
    const int nc = fc.rf.nc();
    for (double beta : {0.0, 1.0}) {
      const std::string name =
          fc.rf.name + (fc.code == 1 ? " SRK" : " PR78") + (beta == 0.0 ? " bubble" : " dew");
      const traced_line line = trace(nc, z, beta, 1.0, 1000.0, 1.75, {350.0});
      check_line(name, nc, z, beta, line);
      check_complete(name, line, 1.0);
    }
  }
}

TEST(PhaseEnvelope, QualityLineLiesInsideTheEnvelope) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 350.0);
  const CompVec z = flash_test::feed_of(tf);
  const traced_line q = trace(3, z, 0.5, 1.0, 1000.0, 1.75, {350.0});
  check_line("quality 0.5", 3, z, 0.5, q);
  int checked = 0;
  for (int i = 1; i <= q.n; ++i) {
    double lnk_max = 0.0;
    for (int j = 1; j <= 3; ++j) lnk_max = std::max(lnk_max, std::fabs(std::log(q.k(j, i))));
    if (lnk_max < 0.05) continue;  // the flash cannot resolve the critical neighbourhood
    SCOPED_TRACE("point " + std::to_string(i));
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, mode = 0;
    pt_flash(q.t(i), q.p(i), z, x, y, beta, zx, zy, flag, mode);
    ASSERT_EQ(flag, 1);
    // The flash names the vapour y; the line's y phase may be either.
    const bool same = (q.k(1, i) > 1.0) == (y(1) > x(1));
    EXPECT_NEAR(beta, 0.5, 1e-6);
    for (int j = 1; j <= 3; ++j) {
      const double k_flash = same ? y(j) / x(j) : x(j) / y(j);
      EXPECT_NEAR(k_flash / q.k(j, i), 1.0, 1e-5) << "K" << j;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// Beyond its critical point the 0.5 line is the same line again: it ends
// at "CRIT", stores each crossing once and has no extreme at its turn onto
// itself. Other qualities go on past the critical point as the 1 - beta line.
TEST(PhaseEnvelope, HalfQualityLineEndsAtTheCriticalPoint) {
  for (int which = 1; which <= 2; ++which) {
    int nc = 3;
    CompVec z;
    if (which == 1) {
      const flash_test::TestFluid tf = flash_test::ternary();
      flash_test::setup(tf, 1, 350.0);
      z = flash_test::feed_of(tf);
    } else {
      nc = envelope_test::oil15().nc();
      z = envelope_test::load(envelope_test::oil15(), 1);
    }
    SCOPED_TRACE(which == 1 ? "ternary" : "oil15");
    const traced_line q = trace(nc, z, 0.5, 1.0, 1000.0, 1.75, {350.0}, 0);
    ASSERT_GT(q.n, 10);
    EXPECT_EQ(q.label(q.n), "CRIT");
    for (int i = 1; i < q.n; ++i) EXPECT_NE(q.label(i), "CRIT") << i;
    const double tc = q.t(q.n), pc = q.p(q.n);
    for (int i = 1; i <= q.n; ++i) {
      for (int k = i + 1; k <= q.n; ++k)
        EXPECT_FALSE(std::fabs(q.t(i) - q.t(k)) < 1e-6 * q.t(i) &&
                     std::fabs(q.p(i) - q.p(k)) < 1e-6 * q.p(i))
            << "points " << i << " and " << k << " at " << q.t(i) << " K, " << q.p(i) << " atm";
      if (q.label(i) == "TMAX" || q.label(i) == "PMAX") {
        EXPECT_FALSE(std::fabs(q.t(i) - tc) < 0.5 && std::fabs(q.p(i) - pc) < 0.5)
            << q.label(i) << " at the turning point";
      }
    }
    // The listed 350 K is crossed once at most, on the way up.
    int at_350 = 0;
    for (int i = 1; i <= q.n; ++i) at_350 += std::fabs(q.t(i) - 350.0) < 1e-3;
    EXPECT_LE(at_350, 1);
    if (which == 1) {
      EXPECT_EQ(at_350, 1);
    }

    const traced_line other = trace(nc, z, 0.3, 1.0, 1000.0, 1.75, {350.0}, 0);
    int crit = 0;
    for (int i = 1; i <= other.n; ++i)
      if (other.label(i) == "CRIT") crit = i;
    ASSERT_GT(crit, 0);
    EXPECT_GT(other.n, crit + 5);
  }
}

TEST(PhaseEnvelope, EndsAndCapacity) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 350.0);
  const CompVec z = flash_test::feed_of(tf);
  // p_start >= p_max: the first point alone.
  for (double p_max : {50.0, 40.0}) {
    const traced_line one = trace(3, z, 0.0, 50.0, p_max, 1.75, {350.0});
    ASSERT_EQ(one.n, 1) << "p_max " << p_max;
    EXPECT_NEAR(one.p(1), 50.0, 1e-9);
  }
  // A tiny step fills the store: it stops at 999 points, all on the line.
  const traced_line full = trace(3, z, 0.0, 1.0, 1000.0, 0.002, {});
  EXPECT_EQ(full.n, kEnvelopeMaxPoints);
  // A shorter output view bounds the trace instead of being overrun.
  traced_line small;
  Vec<double, 20> none;
  phase_envelope(3, z.view(), 0.0, 1.0, 1000.0, 1.75, 0, none.view(), 0, none.view(), small.n,
                 small.t.view().sub(1, 10), small.p.view(), small.label.view(), small.k.view());
  EXPECT_EQ(small.n, 10);
}

TEST(PhaseEnvelope, DefaultAndEmptyCrossingLists) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 350.0);
  const CompVec z = flash_test::feed_of(tf);
  traced_line line;
  Vec<double, 20> none;
  phase_envelope(3, z.view(), 0.0, 1.0, 1000.0, 1.75, 0, none.view(), 0, none.view(), line.n,
                 line.t.view(), line.p.view(), line.label.view(), line.k.view());
  check_line("default lists", 3, z, 0.0, line);
  auto has_t = [&](double t) { return !crossings_at(line, t).empty(); };
  auto has_p = [&](double p) {
    for (int i = 1; i <= line.n; ++i)
      if (std::fabs(line.p(i) - p) < 1e-9 * p) return true;
    return false;
  };
  // The line spans about 115..533 K and 1..171 atm.
  for (int k = 1; k <= 20; ++k) EXPECT_TRUE(has_t(100.0 + 20.0 * k)) << 100.0 + 20.0 * k;
  for (int k = 1; k <= 8; ++k) EXPECT_TRUE(has_p(20.0 * k)) << 20.0 * k;
  EXPECT_FALSE(has_p(180.0));
  const traced_line bare = trace(3, z, 0.0, 1.0, 1000.0, 1.75, {});
  for (int i = 1; i <= bare.n; ++i) {
    const double t = bare.t(i), p = bare.p(i);
    EXPECT_FALSE(std::fabs(std::remainder(t, 20.0)) < 1e-9 && bare.label(i).empty()) << t;
    EXPECT_FALSE(std::fabs(std::remainder(p, 20.0)) < 1e-9 && bare.label(i).empty()) << p;
  }
}

TEST(PhaseEnvelope, LineWithoutAFirstPointEndsEmpty) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 350.0);
  // A non-finite feed: the Wilson search and the first correction must stop.
  CompVec bad = flash_test::feed_of(tf);
  bad(2) = std::nan("");
  EXPECT_EQ(trace(3, bad, 0.0, 1.0, 1000.0, 1.75, {350.0}).n, 0);
  EXPECT_EQ(trace(3, bad, 1.0, 1.0, 1000.0, 1.75, {350.0}).n, 0);
  // Out-of-range component counts store nothing.
  const CompVec z = flash_test::feed_of(tf);
  EXPECT_EQ(trace(0, z, 0.0, 1.0, 1000.0, 1.75, {350.0}).n, 0);
  EXPECT_EQ(trace(41, z, 0.0, 1.0, 1000.0, 1.75, {350.0}).n, 0);
}

// A feed with no amount is refused with the message the other routines
// give, instead of tracing the envelope of its floor values.
TEST(PhaseEnvelope, FeedWithNoAmountIsRefused) {
  const flash_test::TestFluid tf = flash_test::ternary();
  flash_test::setup(tf, 1, 350.0);
  CompVec zero, negative;
  negative(1) = -1.0;
  for (const CompVec* z : {&zero, &negative}) {
    message_buffer.clear();
    EXPECT_EQ(trace(3, *z, 0.0, 1.0, 1000.0, 1.75, {350.0}).n, 0);
    EXPECT_EQ(message_buffer, " Please check your input composition ");
  }
  // A feed that holds something traces as before, with no message.
  message_buffer.clear();
  EXPECT_GT(trace(3, flash_test::feed_of(tf), 0.0, 1.0, 1000.0, 1.75, {350.0}).n, 10);
  EXPECT_TRUE(message_buffer.empty());
}

}  // namespace
}  // namespace varnok
