#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "equilibrium/pt_flash.h"
#include "multiphase_fixtures.h"

namespace varnok {
namespace {

using namespace mptest;

double reduced_g(int nc, double t, double p, const CompVec& c) {
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
  int flag = 0;
  double zf = 0.0, g = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, zf, c, lnphi, dt, dp, dn, aux);
  for (int i = 1; i <= nc; ++i) g += c(i) * (std::log(c(i)) + lnphi(i));
  return g;
}

// Reduced Gibbs energy of the two-phase split minus that of the feed.
double split_gain(int nc, double t, double p, const CompVec& z, const CompVec& x, const CompVec& y,
                  double beta) {
  CompVec zn = z;
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  for (int i = 1; i <= nc; ++i) zn(i) /= s;
  return (1.0 - beta) * reduced_g(nc, t, p, x) + beta * reduced_g(nc, t, p, y) -
         reduced_g(nc, t, p, zn);
}

// Reduced Gibbs energy of the engine's phases minus that of the feed.
double engine_gain(int nc, double t, double p, const CompVec& z, const FlashResult& r) {
  CompVec zn = z;
  double s = 0.0, g = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  for (int i = 1; i <= nc; ++i) zn(i) /= s;
  for (int j = 1; j <= r.np; ++j) {
    CompVec c;
    for (int i = 1; i <= nc; ++i) c(i) = r.x(i, j);
    g += r.beta(j) / s * reduced_g(nc, t, p, c);
  }
  return g - reduced_g(nc, t, p, zn);
}

// Compares the flash as the multiphase task calls it with the two-phase
// flash on a feed: never fewer phases nor a higher Gibbs energy, and where
// both find the same two phases, the same split. Returns the number of
// phases the engine found.
int compare_with_pt_flash(const std::string& name, int nc, double t, double p, const CompVec& z) {
  eos_setup(nc, 1, t);
  const FlashResult r = run_task_flash(nc, t, p, z);
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = -1, start = 0;
  pt_flash(t, p, z, x, y, beta, zx, zy, flag, start);
  const std::string where =
      name + " T=" + std::to_string(t) + " P=" + std::to_string(p) + "\n" + describe(nc, r);
  EXPECT_GE(r.np, flag == 1 ? 2 : 1) << where;
  EXPECT_LT(max_fugacity_gap(nc, t, p, r), 1e-8) << where;
  if (flag != 1) return r.np;
  const double pt_gain = split_gain(nc, t, p, z, x, y, beta);
  const double gain = engine_gain(nc, t, p, z, r);
  EXPECT_LE(gain, pt_gain + 1e-10) << where;
  // A lower split than the two-phase flash's (a third phase, or another
  // pair) cannot be compared phase by phase.
  if (r.np != 2 || gain < pt_gain - 1e-10) return r.np;
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  // The engine's vapour-like phase is the one of larger Z.
  const int v = r.zfac(1) > r.zfac(2) ? 1 : 2, l = 3 - v;
  EXPECT_NEAR(r.beta(v) / s, beta, 1e-6) << where;
  EXPECT_NEAR(r.zfac(v), zy, 1e-6) << where;
  EXPECT_NEAR(r.zfac(l), zx, 1e-6) << where;
  for (int i = 1; i <= nc; ++i) {
    EXPECT_NEAR(r.x(i, v), y(i), 1e-6) << where << " component " << i;
    EXPECT_NEAR(r.x(i, l), x(i), 1e-6) << where << " component " << i;
  }
  return r.np;
}

TEST(MultiphaseVersusPtFlash, TwoPhaseFeedsAgree) {
  // Methane / n-butane / n-decane gas-oil splits.
  load_standard({4, 8, 15});
  compare_with_pt_flash("C1-nC4-nC10", 3, 350.0, 50.0, feed({0.5, 0.3, 0.2}));
  compare_with_pt_flash("C1-nC4-nC10", 3, 300.0, 100.0, feed({0.6, 0.2, 0.2}));
  // Water and methane: aqueous liquid and vapour.
  load_standard({36, 4});
  compare_with_pt_flash("water-C1", 2, 400.0, 30.0, feed({0.5, 0.5}));

  // Fifteen-component reservoir-like oil and random hydrocarbon mixtures.
  load_standard({1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 22});
  const CompVec oil = feed({0.005, 0.02, 0.35, 0.08, 0.06, 0.015, 0.03, 0.015, 0.02, 0.03, 0.05,
                            0.06, 0.08, 0.09, 0.095});
  EXPECT_EQ(compare_with_pt_flash("15-component oil", 15, 360.0, 80.0, oil), 2);

  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int split = 0;
  for (int c = 1; c <= 60; ++c) {
    CompVec z;
    for (int i = 1; i <= 15; ++i) z(i) = 0.01 + unit(rng);
    const double t = 250.0 + 300.0 * unit(rng), p = 5.0 + 200.0 * unit(rng);
    if (compare_with_pt_flash("random oil " + std::to_string(c), 15, t, p, z) == 2) ++split;
  }
  EXPECT_GT(split, 10);
}

// Water, methane and n-decane: the two-phase flash splits off the vapour,
// and the task's flash, started from that split, still finds the aqueous
// liquid beside the hydrocarbon liquid.
TEST(MultiphaseVersusPtFlash, ThreePhasesStayThreeFromTheTwoPhaseSplit) {
  load_water_methane_decane();
  const CompVec z = feed({0.5, 0.3, 0.2});
  eos_setup(3, 1, 350.0);
  const FlashResult from_feed = run_flash(0, 3, all_trials(3), 350.0, 50.0, z);
  const FlashResult task = run_task_flash(3, 350.0, 50.0, z);
  EXPECT_EQ(from_feed.np, 3) << describe(3, from_feed);
  ASSERT_EQ(task.np, 3) << describe(3, task);
  EXPECT_LT(max_fugacity_gap(3, 350.0, 50.0, task), 1e-8);
  for (int i = 1; i <= 3; ++i) {
    double held = 0.0;
    for (int j = 1; j <= 3; ++j) held += task.beta(j) * task.x(i, j);
    EXPECT_NEAR(held, z(i), 1e-12) << "component " << i;
  }
  EXPECT_NEAR(engine_gain(3, 350.0, 50.0, z, task), engine_gain(3, 350.0, 50.0, z, from_feed),
              1e-10);
}

}  // namespace
}  // namespace varnok
