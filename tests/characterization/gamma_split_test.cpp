#include "characterization/gamma_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/numerical_library.h"
#include "regression/regression_driver.h"

namespace varnok {
namespace {

void set_distribution(double alpha, double eta, double beta) {
  gamma_fit.gamma_alpha = alpha;
  gamma_fit.gamma_eta = eta;
  gamma_fit.gamma_beta = beta;
}

struct gamma_out {
  DynVec<double> z, tc, pc, omega, mw, sg, kij;
  int status = -9;
  explicit gamma_out(int n) : z(n), tc(n), pc(n), omega(n), mw(n), sg(n), kij(n) {}
};

gamma_out run_gamma(const std::vector<double>& z, const std::vector<double>& mw,
                    const std::vector<double>& dens, int n_pseudo, bool equal_mass) {
  gamma_fit.split_equal_mass = equal_mass;
  const int n_fit = static_cast<int>(z.size());
  gamma_out o(n_pseudo);
  plus_fraction_gamma(n_fit, n_pseudo, VecView<const double>(z.data(), n_fit),
                      VecView<const double>(mw.data(), n_fit),
                      VecView<const double>(dens.data(), n_fit), o.z.view(), o.tc.view(),
                      o.pc.view(), o.omega.view(), o.mw.view(), o.sg.view(), o.kij.view(),
                      o.status);
  return o;
}

// alpha = 1 is the exponential distribution p(M) = exp(-(M - eta) / beta) / beta
// above eta, whose split follows in closed form. With s = (b - eta) / beta
// the mole fraction below the bound b is 1 - exp(-s) and the mass below it
// eta (1 - exp(-s)) + beta (1 - (1 + s) exp(-s)) per mole of the fraction;
// the equal-mass bound holds half the mass mavg = eta + beta, and each
// pseudo-component's molar mass is its half of the mass over its moles.
TEST(GammaSplit, EqualMassOfAnExponentialDistribution) {
  const double eta = 90.0, beta = 110.0, mavg = eta + beta, sz = 0.3;
  set_distribution(1.0, eta, beta);
  DynVec<double> z(2), mw(2), bounds(2);
  int status = -9;
  gamma_equal_mass_split(2, sz, mavg, z.view(), mw.view(), bounds.view(), status);
  ASSERT_EQ(status, 0);

  auto mass_below = [&](double s) {
    return eta * (1.0 - std::exp(-s)) + beta * (1.0 - (1.0 + s) * std::exp(-s));
  };
  double lo = 0.0, hi = 50.0;  // bisection on s
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    (mass_below(mid) < 0.5 * mavg ? lo : hi) = mid;
  }
  const double s = 0.5 * (lo + hi), tail = std::exp(-s);
  const double z1 = sz * (1.0 - tail), z2 = sz * tail;
  EXPECT_NEAR(bounds(1), eta + beta * s, 1e-7 * bounds(1));
  EXPECT_NEAR(z(1), z1, 1e-7 * z1);
  EXPECT_NEAR(z(2), z2, 1e-7 * z2);
  EXPECT_NEAR(mw(1), 0.5 * mavg * sz / z1, 1e-7 * mw(1));
  EXPECT_NEAR(mw(2), 0.5 * mavg * sz / z2, 1e-7 * mw(2));
}

TEST(GammaSplit, EqualMassHoldsTheMassOfEveryPseudoComponent) {
  // With alpha 2.2 the density is flat at eta, where plain Newton steps
  // leave for the tail and never come back.
  for (int n : {1, 3, 6}) {
    set_distribution(2.2, 85.0, 52.0);
    DynVec<double> z(n), mw(n), bounds(n);
    int status = -9;
    gamma_equal_mass_split(n, 0.3, 85.0 + 2.2 * 52.0, z.view(), mw.view(), bounds.view(), status);
    ASSERT_EQ(status, 0) << n;
    double z_sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      z_sum += z(k);
      EXPECT_NEAR(z(k) * mw(k), 0.3 * (85.0 + 2.2 * 52.0) / n, 1e-12) << n << " pseudo " << k;
      if (k > 1) {
        EXPECT_GT(mw(k), mw(k - 1)) << n;
      }
      if (k < n) {
        // The bounds themselves cut the mass into equal parts.
        double part = 0.0, err = 0.0;
        DQDAG(gamma_mass_integrand, k == 1 ? 85.0 : bounds(k - 1), bounds(k), 1e-10, 1e-10, 2,
              part, err);
        EXPECT_NEAR(part / (85.0 + 2.2 * 52.0), 1.0 / n, 2e-6) << n << " bound " << k;
      }
    }
    EXPECT_NEAR(z_sum, 0.3, 1e-15) << n;
  }
}

TEST(GammaSplit, OnePointQuadratureConvergesOnTheAverage) {
  // A full Newton step from the start falls below exp(-1), where every
  // weight vanishes; the step is halved towards it instead.
  for (double alpha : {1.0, 2.3, 0.5}) {
    set_distribution(alpha, 90.0, (200.0 - 90.0) / alpha);
    DynVec<double> z(1), mw(1);
    gamma_quadrature_split(1, 0.3, 200.0, z.view(), mw.view());
    EXPECT_NEAR(z(1), 0.3, 1e-15) << alpha;
    EXPECT_NEAR(mw(1), 200.0, 0.1) << alpha;
  }
}

TEST(GammaSplit, QuadratureKeepsTheAmountAndTheAverage) {
  for (double alpha : {1.0, 2.0}) {
    set_distribution(alpha, 90.0, (200.0 - 90.0) / alpha);
    DynVec<double> z(3), mw(3);
    gamma_quadrature_split(3, 0.25, 200.0, z.view(), mw.view());
    double z_sum = 0.0, zm = 0.0;
    for (int i = 1; i <= 3; ++i) {
      z_sum += z(i);
      zm += z(i) * mw(i);
      EXPECT_GT(z(i), 0.0) << alpha;
      if (i > 1) {
        EXPECT_GT(mw(i), mw(i - 1)) << alpha;
      }
    }
    EXPECT_NEAR(z_sum, 0.25, 1e-14) << alpha;
    EXPECT_NEAR(zm / z_sum, 200.0, 0.1) << alpha;
  }
}

TEST(GammaSplit, SoreideTwuLeeKesler) {
  double tb = 0.0, tc = 0.0, pc = 0.0, omega = 0.0;
  gamma_cut_properties(142.28, 0.7342, tb, tc, pc, omega);
  EXPECT_NEAR(tb, 812.643, 1e-3);
  EXPECT_NEAR(tc, 622.554, 1e-3);
  EXPECT_NEAR(pc, 20.5709, 1e-4);
  EXPECT_NEAR(omega, 0.49424, 1e-5);
}

TEST(GammaSplit, MethaneInteraction) {
  EXPECT_NEAR(methane_kij(100.0), 0.0233337, 1e-7);
  EXPECT_NEAR(methane_kij(200.0), 0.0436917, 1e-7);
  EXPECT_NEAR(methane_kij(500.0), 0.0733288, 1e-7);
  // Methane's own volume gives 0.
  EXPECT_NEAR(methane_kij(16.043), 0.0, 2e-4);
}

TEST(GammaFit, PlusFractionAloneTakesTheFixedParameters) {
  const gamma_out o = run_gamma({0.3}, {210.0}, {0.85}, 3, true);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(gamma_fit.gamma_alpha, 1.0);
  EXPECT_EQ(gamma_fit.gamma_eta, 90.0);
  EXPECT_EQ(gamma_fit.gamma_beta, 120.0);
  // Soreide gravities fill the plus fraction's volume.
  double volume = 0.0;
  for (int i = 1; i <= 3; ++i) volume += o.z(i) * o.mw(i) / o.sg(i);
  EXPECT_NEAR(0.3 * 210.0 / volume, 0.85, 1e-9);
}

TEST(GammaFit, FewerThanTwoCutsWithAmountsTakeTheFixedParameters) {
  const gamma_out o = run_gamma({0.05, 0.0, 0.2}, {96.0, 107.0, 240.0}, {0.73, 0.75, 0.86}, 2,
                                true);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(gamma_fit.gamma_alpha, 1.0);
  EXPECT_EQ(gamma_fit.gamma_eta, 90.0);
  EXPECT_NEAR(gamma_fit.gamma_beta, (0.05 * 96.0 + 0.2 * 240.0) / 0.25 - 90.0, 1e-12);
}

TEST(GammaFit, FitsTheCutsOfAGammaDistribution) {
  // Cuts drawn from alpha 1.4, eta 88, Mavg 190 between bounds.
  const double alpha = 1.4, eta = 88.0, mavg = 190.0, sz = 0.3;
  set_distribution(alpha, eta, (mavg - eta) / alpha);
  const double bounds[] = {eta + 0.1, 101.0, 115.0, 128.0, 142.0, 160.0};
  std::vector<double> z, mw, dens;
  double p_low = DGAMDF((bounds[0] - eta) / gamma_fit.gamma_beta, alpha), mass = 0.0, zsum = 0.0;
  for (int j = 1; j <= 5; ++j) {
    const double p = DGAMDF((bounds[j] - eta) / gamma_fit.gamma_beta, alpha);
    double integral = 0.0, err = 0.0;
    DQDAG(gamma_mass_integrand, bounds[j - 1], bounds[j], 1e-10, 1e-10, 2, integral, err);
    z.push_back(sz * (p - p_low));
    mw.push_back(integral / (p - p_low));
    dens.push_back(0.72 + 0.01 * j);
    mass += z.back() * mw.back();
    zsum += z.back();
    p_low = p;
  }
  // The plus fraction holds the rest.
  z.push_back(sz - zsum);
  mw.push_back((sz * mavg - mass) / z.back());
  dens.push_back(0.86);
  const gamma_out o = run_gamma(z, mw, dens, 4, true);
  ASSERT_EQ(o.status, 0);
  EXPECT_NEAR(gamma_fit.gamma_alpha, alpha, 0.05);
  EXPECT_NEAR(gamma_fit.gamma_eta, eta, 1.0);
  double z_sum = 0.0, zm = 0.0;
  for (int i = 1; i <= 4; ++i) {
    z_sum += o.z(i);
    zm += o.z(i) * o.mw(i);
    EXPECT_TRUE(o.tc(i) > 500.0 && o.pc(i) > 5.0 && o.omega(i) > 0.2) << i;
  }
  EXPECT_NEAR(z_sum, sz, 1e-14);
  EXPECT_NEAR(zm / z_sum, mavg, 1e-9);
}

TEST(GammaFit, ResidualsClampAlphaAndLeaveTheFlag) {
  gamma_fit.gamma_cut_z.fill(0.0);
  gamma_fit.gamma_cut_mw.fill(0.0);
  gamma_fit.gamma_cut_dens.fill(0.0);
  gamma_fit.gamma_cut_z(1) = 0.1, gamma_fit.gamma_cut_mw(1) = 100.0;
  gamma_fit.gamma_cut_z(2) = 0.1, gamma_fit.gamma_cut_mw(2) = 300.0;
  Vec<double, 2> x{{0.05, 90.0}}, fvec;
  int flag = 7;
  gamma_residual_cb(2, 2, x.view(), fvec.view(), flag);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(gamma_fit.gamma_alpha, 0.2);
  EXPECT_EQ(gamma_fit.gamma_beta, (200.0 - 90.0) / 0.2);
  EXPECT_TRUE(std::isfinite(fvec(1)) && std::isfinite(fvec(2)));
}

TEST(GammaFit, RefusesWhatItCannotSplit) {
  EXPECT_EQ(run_gamma(std::vector<double>(51, 0.01), std::vector<double>(51, 200.0),
                      std::vector<double>(51, 0.8), 2, true)
                .status,
            kFailedSplit);
  EXPECT_EQ(run_gamma({0.3}, {200.0}, {0.8}, 0, true).status, kFailedSplit);
  // A plus fraction below the origin of the distribution.
  EXPECT_EQ(run_gamma({0.3}, {80.0}, {0.8}, 2, false).status, kFailedSplit);
}

}  // namespace
}  // namespace varnok
