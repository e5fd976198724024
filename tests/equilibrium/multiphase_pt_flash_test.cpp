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

// Compares the engine with the two-phase flash on a feed; returns the number
// of phases the engine found.
int compare_with_pt_flash(const std::string& name, int nc, double t, double p, const CompVec& z) {
  eos_setup(nc, 1, t);
  const FlashResult r = run_flash(0, nc, all_trials(nc), t, p, z);
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = -1, start = 0;
  pt_flash(t, p, z, x, y, beta, zx, zy, flag, start);
  const std::string where =
      name + " T=" + std::to_string(t) + " P=" + std::to_string(p) + "\n" + describe(nc, r);
  if (r.np > 2) return r.np;  // a third phase: the two-phase flash cannot follow
  if (flag == 1 && r.np == 1) {
    // The engine adds a phase only for a trial with tm <= -0.01; a split
    // that lowers G by less than that per mole of its minor phase is below
    // its resolution.
    const double gain = split_gain(nc, t, p, z, x, y, beta) / std::fmin(beta, 1.0 - beta);
    EXPECT_GT(gain, -0.01) << where;
    return 1;
  }
  EXPECT_EQ(r.np, flag == 1 ? 2 : 1) << where;
  if (r.np != 2 || flag != 1) return r.np;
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

}  // namespace
}  // namespace varnok
