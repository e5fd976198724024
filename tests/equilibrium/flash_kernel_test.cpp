// Inner routines of the two-phase flash: the substitution step, the
// warm-start kernel and its cubic evaluation, the stability test and the
// second-order stage.
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/flash_kernel.h"
#include "equilibrium/flash_second_order.h"
#include "equilibrium/pt_flash.h"
#include "equilibrium/stability_test.h"
#include "flash_test_fluids.h"

namespace varnok {
namespace {

using flash_test::feed_of;
using flash_test::fugacity_error;
using flash_test::lnphi_of;
using flash_test::setup;

// Feed sums of the kernel, as pt_flash forms them.
void set_feed_sums(const CompVec& z) {
  fluid.feed_b = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) {
    double s = 0.0;
    for (int j = 1; j <= fluid.nc; ++j) s += z(j) * fluid.aij2(i, j);
    fluid.feed_a_sum(i) = s;
    fluid.feed_b += z(i) * fluid.eos_b(i);
  }
}

struct Split {
  CompVec x, y;
  double beta = 0.0, z_x = 0.0, z_y = 0.0;
};

Split converged_split(double t, double p, const CompVec& z) {
  Split s;
  int flag = 0, mode = 0;
  pt_flash(t, p, z, s.x, s.y, s.beta, s.z_x, s.z_y, flag, mode);
  EXPECT_EQ(flag, 1);
  return s;
}

TEST(FlashSsStep, TrivialSplitsWriteOnlyThePhasesAndBeta) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  CompVec d;
  struct Case {
    const char* what;
    double lnk_shift;  // ln K_i = shift, the same for every component
    double beta;
  } cases[] = {{"sum z K below 1", -0.1, 0.0},
               {"sum z K just above 1", std::log1p(0.5e-12), 1.0},
               {"sum z K on the threshold", std::log1p(1e-12), 1.0}};
  for (const Case& c : cases) {
    CompVec x, y, lnk, lnk_new, r;
    for (int i = 1; i <= 3; ++i) lnk(i) = c.lnk_shift;
    lnk_new(1) = 7.0;
    r(1) = 7.0;
    double beta = 0.5, s = 7.0, rmax = 7.0, tx = 7.0, ty = 7.0, dg = 7.0, zx = 7.0, zy = 7.0;
    bool trivial = false;
    flash_ss_step(350.0, 50.0, x, y, z, lnk, lnk_new, beta, r, s, rmax, d, tx, ty, dg, zx, zy,
                  trivial);
    EXPECT_TRUE(trivial) << c.what;
    EXPECT_EQ(beta, c.beta) << c.what;
    const double k = std::exp(c.lnk_shift);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_DOUBLE_EQ(x(i), c.beta == 0.0 ? z(i) : z(i) / k) << c.what;
      EXPECT_DOUBLE_EQ(y(i), c.beta == 0.0 ? k * z(i) : z(i)) << c.what;
    }
    EXPECT_EQ(lnk_new(1), 7.0) << c.what;
    EXPECT_EQ(r(1), 7.0) << c.what;
    for (double v : {s, rmax, tx, ty, dg, zx, zy}) EXPECT_EQ(v, 7.0) << c.what;
  }
}

// two_phase_z against the dispatcher (same roots) on both sides of V = 0.8,
// and its matrix against central differences of g.
TEST(TwoPhaseZ, MatchesTheDispatcherAndItsMatrixMatchesDifferences) {
  struct Case {
    flash_test::TestFluid tf;
    int code;
    double t, p;
  } cases[] = {{flash_test::ternary(), 1, 350.0, 50.0},
               {flash_test::ternary(), 3, 300.0, 20.0},
               {flash_test::oil15(), 3, 330.0, 80.0}};
  for (const Case& c : cases) {
    setup(c.tf, c.code, c.t);
    const int n = c.tf.nc();
    const CompVec z = feed_of(c.tf);
    const Split s = converged_split(c.t, c.p, z);
    set_feed_sums(z);
    for (double v : {0.3, 0.9}) {
      const std::string what = c.tf.name + " code " + std::to_string(c.code) + " V " + std::to_string(v);
      // A split with vapour fraction v along the converged tie-line.
      CompVec xa, ya;
      for (int i = 1; i <= n; ++i) {
        const double m = (1.0 - v) * s.x(i) + v * s.y(i);
        xa(i) = (1.0 - v) * s.x(i) * z(i) / m;
        ya(i) = v * s.y(i) * z(i) / m;
      }
      double l_sum = 0.0, v_sum = 0.0;
      for (int i = 1; i <= n; ++i) l_sum += xa(i), v_sum += ya(i);
      CompVec g;
      CompMat h;
      double zx = 0.0, zy = 0.0;
      two_phase_z(2, c.t, c.p, zx, zy, ya, xa, v_sum, l_sum, g, h);
      static eos_output_block o1, o2;
      CompVec lx, ly;
      int flag = 0;
      double zxd = 0.0, zyd = 0.0;
      fugacity_dispatch(n, 1, 1, flag, c.t, c.p, zxd, xa, lx, o1.dlnphi_dt, o1.dlnphi_dp,
                        o1.dlnphi_dn, o1.aux);
      fugacity_dispatch(n, 1, -1, flag, c.t, c.p, zyd, ya, ly, o2.dlnphi_dt, o2.dlnphi_dp,
                        o2.dlnphi_dn, o2.aux);
      EXPECT_NEAR(zx, zxd, 1e-9) << what;
      EXPECT_NEAR(zy, zyd, 1e-9) << what;
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(g(i), ly(i) - lx(i), 1e-8) << what << " g" << i;
      // h_ij = L V dg_i/dy_j (x = z - y) - 1
      for (int j = 1; j <= n; ++j) {
        const double step = std::min(1e-6 * z(j), 0.5 * ya(j));
        CompVec gp, gm, yp = ya, ym = ya, xp = xa, xm = xa;
        yp(j) += step, xp(j) -= step;
        ym(j) -= step, xm(j) += step;
        CompMat scratch;
        two_phase_z(1, c.t, c.p, zx, zy, yp, xp, v_sum + step, l_sum - step, gp, scratch);
        two_phase_z(1, c.t, c.p, zx, zy, ym, xm, v_sum - step, l_sum + step, gm, scratch);
        for (int i = 1; i <= j; ++i) {
          const double fd = l_sum * v_sum * (gp(i) - gm(i)) / (2.0 * step) - 1.0;
          const double noise = 1e-12 * l_sum * v_sum / step;  // rounding of g over the step
          EXPECT_NEAR(h(j, i), fd, 1e-5 * (1.0 + std::fabs(fd)) + noise)
              << what << " h" << i << "," << j;
        }
      }
    }
  }
}

// The Newton solve reads the lower triangle only (the upper one is NaN here)
// and gives H d = g both by LDL^T and, for an indefinite or singular-pivot
// H, by the elimination it falls back to.
TEST(FlashNewtonSolve, SolvesFromTheLowerTriangle) {
  struct Case {
    const char* what;
    int n;
    double shift;  // added to the diagonal of a fixed symmetric pattern
  } cases[] = {{"positive definite, odd n", 7, 8.0},
               {"positive definite, even n", 6, 8.0},
               {"positive definite, n = 1", 1, 8.0},
               {"positive definite, rows past one block, odd n", 15, 15.0},
               {"positive definite, rows past one block, even n", 24, 24.0},
               {"positive definite, n = MAXNC, several blocks", MAXNC, 40.0},
               {"indefinite, odd n past one block", 23, -1.5},
               {"indefinite", 7, -1.5}};
  for (const Case& c : cases) {
    const int n = c.n;
    auto full = [&](int i, int j) {
      return 1.0 / (1.0 + i + j) + 0.3 * std::cos(i * j) + (i == j ? c.shift : 0.0);
    };
    CompMat h;
    CompVec d_true, g;
    for (int j = 1; j <= n; ++j) {
      d_true(j) = 1.0 + 0.25 * j * (j % 2 == 0 ? -1.0 : 1.0);
      for (int i = 1; i <= n; ++i) h(i, j) = i >= j ? full(i, j) : std::nan("");
    }
    for (int i = 1; i <= n; ++i) {
      g(i) = 0.0;
      for (int j = 1; j <= n; ++j) g(i) += full(i, j) * d_true(j);
    }
    int status = -1;
    flash_newton_solve(n, h, g, status);
    EXPECT_EQ(status, 0) << c.what;
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(g(i), d_true(i), 1e-12) << c.what << " d" << i;
  }
  CompMat h;
  CompVec g;
  h(1, 1) = 0.0;
  h(2, 1) = 1.0;
  h(2, 2) = 0.0;
  h(1, 2) = std::nan("");
  g(1) = g(2) = 1.0;
  int status = 0;
  flash_newton_solve(2, h, g, status);
  EXPECT_EQ(status, 1) << "zero first pivot";
}

TEST(FlashNewton, ExactSplitConvergesAtTheFirstStep) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  const Split s = converged_split(350.0, 50.0, z);
  set_feed_sums(z);
  CompVec x, y;
  for (int i = 1; i <= 3; ++i) {
    x(i) = (1.0 - s.beta) * s.x(i);
    y(i) = s.beta * s.y(i);
  }
  double beta = s.beta, zx = 0.0, zy = 0.0;
  int err = -1, count = -1;
  flash_newton(3, 350.0, 50.0, x, y, z, zx, zy, beta, err, count);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(beta, s.beta, 1e-9);
  EXPECT_LE(fugacity_error(350.0, 50.0, z, x, y), 1e-8);
}

TEST(FlashNewton, ZeroFeedComponentIsRefused) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  CompVec z = feed_of(tf);
  const Split s = converged_split(250.0, 30.0, z);
  z(4) = 0.0;
  set_feed_sums(z);
  CompVec x = s.x, y = s.y;
  x(4) = y(4) = 0.0;
  double beta = s.beta, zx = 0.0, zy = 0.0;
  int err = 0, count = 0;
  flash_newton(4, 250.0, 30.0, x, y, z, zx, zy, beta, err, count);
  EXPECT_NE(err, 0);
  EXPECT_EQ(count, 0);
}

// The ternary feed at 350 K and p (atm), its equation of state set up, and
// its tangent-plane reference d_i = ln z_i + ln phi_i(z).
void ternary_reference(double p, CompVec& z, CompVec& d) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  z = feed_of(tf);
  CompVec lnphi;
  lnphi_of(350.0, p, z, lnphi);
  for (int i = 1; i <= 3; ++i) d(i) = std::log(z(i)) + lnphi(i);
}

TEST(StabilityTest, FeedAsTrialIsStableAndSplitStateIsUnstable) {
  CompVec z, d;
  ternary_reference(50.0, z, d);
  int stage = -1, unstable = -1;
  double tm = 1.0;
  CompVec w = z;
  stability_test(stability_mode::stop_at_proof, stage, unstable, 350.0, 50.0, w, z, d, tm);
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(unstable, 0);
  EXPECT_NEAR(tm, 0.0, 1e-12);

  // Vapour-like trial at a two-phase state: the early switch stops at once.
  for (int i = 1; i <= 3; ++i) w(i) = std::exp(d(i));
  stability_test(stability_mode::stop_at_proof, stage, unstable, 350.0, 50.0, w, z, d, tm);
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(unstable, 1);
  EXPECT_LT(tm, -1e-7);
  // Without it the trial runs to its stationary point.
  for (int i = 1; i <= 3; ++i) w(i) = std::exp(d(i));
  stability_test(stability_mode::to_end, stage, unstable, 350.0, 50.0, w, z, d, tm);
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(unstable, 1);
  CompVec lw;
  lnphi_of(350.0, 50.0, w, lw);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(std::log(w(i)) + lw(i), d(i), 1e-6);
}

// A trial handed the stationary points found before ends as soon as it
// runs into one of them, and only then: a point it does not go to leaves
// it to run to its own stationary point.
TEST(StabilityTest, ATrialEndsAtAKnownStationaryPointOnlyWhereItRunsIntoIt) {
  CompVec z, d;
  ternary_reference(100.0, z, d);
  // From nearly pure methane: normalised end, whether stationary, and the
  // known point it stopped at.
  const auto run = [&](const std::vector<CompVec>& known, CompVec& w, bool& stationary,
                       int& known_at) {
    int stage = -1, unstable = -1;
    double tm = 0.0, z_trial = 0.0;
    w(1) = 0.98, w(2) = 0.01, w(3) = 0.01;
    stability_test({stability_mode::followed, &known}, stage, unstable, 350.0, 100.0, w, z, d, tm,
                   stationary, z_trial, &known_at);
    double sw = 0.0;
    for (int i = 1; i <= 3; ++i) sw += w(i);
    for (int i = 1; i <= 3; ++i) w(i) /= sw;
  };
  // Its own stationary point (equal ln W + ln phi - d for every component),
  // with the feed, a point it does not go to, as the only known one.
  std::vector<CompVec> known{z};
  CompVec point, w;
  bool stationary = false;
  int known_at = 7;
  run(known, point, stationary, known_at);
  EXPECT_TRUE(stationary);
  EXPECT_EQ(known_at, -1);
  CompVec lw;
  lnphi_of(350.0, 100.0, point, lw);
  for (int i = 2; i <= 3; ++i)
    EXPECT_NEAR(std::log(point(i)) + lw(i) - d(i), std::log(point(1)) + lw(1) - d(1), 1e-6);
  // With that point known too, the same trial stops on its way there.
  known.push_back(point);
  run(known, w, stationary, known_at);
  EXPECT_FALSE(stationary);
  EXPECT_EQ(known_at, 1);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(w(i), point(i), 1e-5) << i;
}

// Within a reach of a known point a trial ends before it is evaluated
// there: the point given by its mole fractions or by their square roots
// stops it at the same place, and a point beyond the reach lets it run on
// to its own end.
TEST(StabilityTest, AKnownPointStopsATrialWithinItsReachInEitherForm) {
  CompVec z, d;
  ternary_reference(100.0, z, d);
  struct end {
    CompVec w;
    double tm = 0.0;
    bool stationary = false;
    int known_at = -2;
  };
  const auto run = [&](const std::vector<CompVec>& known, double reach, bool roots) {
    end e;
    int stage = -1, unstable = -1;
    double z_trial = 0.0;
    e.w(1) = 0.98, e.w(2) = 0.01, e.w(3) = 0.01;
    stability_test({stability_mode::followed, &known, reach, roots}, stage, unstable, 350.0, 100.0,
                   e.w, z, d, e.tm, e.stationary, z_trial, &e.known_at);
    return e;
  };
  // The trial's own stationary point, normalised, with the feed (which it
  // does not go to) known.
  end own = run({z}, 0.0, false);
  ASSERT_TRUE(own.stationary);
  CompVec point = own.w, root;
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i) sum += point(i);
  for (int i = 1; i <= 3; ++i) {
    point(i) /= sum;
    root(i) = std::sqrt(point(i));
  }
  const end by_fraction = run({point}, 0.1, false), by_root = run({root}, 0.1, true);
  EXPECT_FALSE(by_fraction.stationary);
  EXPECT_EQ(by_fraction.known_at, 0);
  EXPECT_EQ(by_root.known_at, 0);
  EXPECT_EQ(by_root.tm, by_fraction.tm);
  double dist = 0.0;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(by_root.w(i), by_fraction.w(i)) << i;
    sum = by_fraction.w(1) + by_fraction.w(2) + by_fraction.w(3);
    const double r = std::sqrt(by_fraction.w(i) / sum) - root(i);
    dist += r * r;
  }
  EXPECT_LT(std::sqrt(dist), 0.1);
  // Its start lies further than that from the point: stopped on the way,
  // not at once; and the feed, which the trial never nears, given as roots,
  // lets it run to its own end.
  EXPECT_NE(by_fraction.w(1), 0.98);
  CompVec feed_root;
  for (int i = 1; i <= 3; ++i) feed_root(i) = std::sqrt(z(i));
  const end past = run({feed_root}, 0.1, true);
  EXPECT_EQ(past.known_at, -1);
  EXPECT_TRUE(past.stationary);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(past.w(i), own.w(i)) << i;
}

TEST(StabilityTest, AbsentComponentKeepsZeroTrialAmount) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  CompVec z = feed_of(tf);
  z(3) = 0.0;
  double s = 0.0;
  for (int i = 1; i <= 4; ++i) s += z(i);
  for (int i = 1; i <= 4; ++i) z(i) /= s;
  CompVec lnphi, d, lnk;
  lnphi_of(250.0, 30.0, z, lnphi);
  for (int i = 1; i <= 4; ++i) {
    d(i) = (z(i) > 0.0 ? std::log(z(i)) : -30.0) + lnphi(i);
    lnk(i) = std::log(fluid.pc(i) / 30.0) + 5.37 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / 250.0);
  }
  for (int trial = 0; trial < 2; ++trial) {
    CompVec w;
    for (int i = 1; i <= 4; ++i) w(i) = std::exp(trial == 0 ? d(i) : d(i) - lnk(i));
    int stage = -1, unstable = -1;
    double tm = 0.0;
    stability_test(stability_mode::to_end, stage, unstable, 250.0, 30.0, w, z, d, tm);
    EXPECT_EQ(w(3), 0.0) << "trial " << trial;
    EXPECT_TRUE(std::isfinite(tm)) << "trial " << trial;
    EXPECT_TRUE(unstable == 0 || unstable == 1) << "trial " << trial;
  }
}

TEST(FlashSecondOrder, ConvergedEntryIsOnlyNormalisedAndOrdered) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  const Split s = converged_split(350.0, 50.0, z);
  // Given with the phases exchanged: y is richer in the heaviest component.
  CompVec x = s.y, y = s.x;
  double beta = 1.0 - s.beta, zx = 0.0, zy = 0.0;
  flash_second_order(350.0, 50.0, z, x, y, beta, zx, zy);
  EXPECT_NEAR(beta, s.beta, 1e-9);
  EXPECT_GE(x(3), y(3));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(x(i), s.x(i), 1e-9);
    EXPECT_NEAR(y(i), s.y(i), 1e-9);
  }
  EXPECT_NEAR(zx, s.z_x, 1e-8);
  EXPECT_NEAR(zy, s.z_y, 1e-8);
}

// From a rough split (K-values scaled down in the log) the stage converges, keeps a
// zero component at zero and lowers the Gibbs energy only.
TEST(FlashSecondOrder, ConvergesFromAPoorSplit) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  CompVec z = feed_of(tf);
  z(2) = 0.0;
  double sum = 0.0;
  for (int i = 1; i <= 4; ++i) sum += z(i);
  for (int i = 1; i <= 4; ++i) z(i) /= sum;
  const Split s = converged_split(250.0, 30.0, z);
  CompVec x, y;
  const double beta0 = 0.85;
  for (int i = 1; i <= 4; ++i) {
    const double k = std::pow(s.y(i) / (s.x(i) > 0.0 ? s.x(i) : 1.0), 0.9);
    x(i) = (z(i) > 0.0) ? z(i) / (1.0 + beta0 * (k - 1.0)) : 0.0;
    y(i) = k * x(i);
  }
  double xs = 0.0, ys = 0.0;
  for (int i = 1; i <= 4; ++i) xs += x(i), ys += y(i);
  double beta = beta0 * ys / (beta0 * ys + (1.0 - beta0) * xs);
  for (int i = 1; i <= 4; ++i) x(i) /= xs, y(i) /= ys;
  double zx = 0.0, zy = 0.0;
  flash_second_order(250.0, 30.0, z, x, y, beta, zx, zy);
  EXPECT_EQ(x(2), 0.0);
  EXPECT_EQ(y(2), 0.0);
  EXPECT_NEAR(beta, s.beta, 1e-8);
  EXPECT_LE(fugacity_error(250.0, 30.0, z, x, y), 1e-8);
}

}  // namespace
}  // namespace varnok
