#include "platform/numerical_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnok {
namespace {

TEST(NumericalLibrary, GammaFunctionAndDistribution) {
  EXPECT_NEAR(DGAMMA(0.5), std::sqrt(M_PI), 1e-14);
  EXPECT_NEAR(DGAMMA(5.0), 24.0, 1e-12);
  EXPECT_NEAR(DGAMDF(1.0, 0.5), std::erf(1.0), 1e-12);
  EXPECT_NEAR(DGAMDF(1.0, 0.5), 0.842700793, 1e-9);
  EXPECT_NEAR(DGAMIN(0.5, 1.0), std::log(2.0), 1e-12);
  // The inverse inverts the distribution.
  for (double a : {0.7, 2.0, 6.5})
    for (double p : {0.1, 0.5, 0.95}) EXPECT_NEAR(DGAMDF(DGAMIN(p, a), a), p, 1e-10) << a << " " << p;
}

TEST(NumericalLibrary, DomainErrorsReturnWithoutEndingTheProcess) {
  ERSET(0, 0, 0);
  EXPECT_FALSE(std::isfinite(DGAMMA(-1.0)));
  EXPECT_FALSE(std::isfinite(DGAMDF(1.0, -2.0)));
}

TEST(NumericalLibrary, AdaptiveIntegration) {
  double result = 0.0, err = 0.0;
  DQDAG([](double x) { return std::sin(x); }, 0.0, M_PI, 1e-6, 1e-6, 2, result, err);
  EXPECT_NEAR(result, 2.0, 1e-6);
  // An integrand the rule cannot resolve still gives a value.
  DQDAG([](double x) { return std::sin(1.0 / x) / x; }, 1e-8, 1.0, 1e-6, 1e-6, 2, result, err);
  EXPECT_TRUE(std::isfinite(result));
}

TEST(NumericalLibrary, GaussLaguerrePointsAndWeights) {
  DynVec<double> x(3), w(3);
  DGQRUL(2, 6, 0.0, 1.0, 0, x.view().sub(1, 2), w.view().sub(1, 2));
  EXPECT_NEAR(x(1), 0.585786437627, 1e-11);
  EXPECT_NEAR(x(2), 3.41421356237, 1e-10);
  EXPECT_NEAR(w(1), 0.853553390593, 1e-11);
  EXPECT_NEAR(w(2), 0.146446609407, 1e-11);
  DGQRUL(3, 6, 0.0, 1.0, 0, x.view(), w.view());
  EXPECT_NEAR(x(1), 0.415774556783, 1e-11);
  EXPECT_NEAR(x(2), 2.29428036028, 1e-10);
  EXPECT_NEAR(x(3), 6.28994508294, 1e-10);
  // The rule integrates x^k e^-x exactly up to k = 2n - 1: k! for k = 5.
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i) sum += w(i) * std::pow(x(i), 5);
  EXPECT_NEAR(sum, 120.0, 1e-9);
}

TEST(NumericalLibrary, GoldenSectionOnAClosedInterval) {
  double a = 0.0, b = 3.0, xmin = 0.0;
  DUVMGS([](double x) { return (x - 1.3) * (x - 1.3); }, a, b, 1e-4, xmin);
  EXPECT_NEAR(xmin, 1.3, 1e-4);
  // A monotone function has its minimum at an end.
  a = 0.0, b = 3.0;
  DUVMGS([](double x) { return x; }, a, b, 1e-4, xmin);
  EXPECT_EQ(xmin, 0.0);
  a = 0.0, b = 3.0;
  DUVMGS([](double x) { return -x; }, a, b, 1e-4, xmin);
  EXPECT_EQ(xmin, 3.0);
  // Tolerance 0 narrows until the bracket cannot shrink, in bounded steps.
  a = 0.75, b = 1.25;
  DUVMGS([](double x) { return (x - 1.01) * (x - 1.01); }, a, b, 0.0, xmin);
  EXPECT_NEAR(xmin, 1.01, 1e-7);
  EXPECT_LT(golden_section_steps(), kGoldenSectionCap);
  std::printf("golden section with tolerance 0 on [0.75, 1.25]: %d steps\n", golden_section_steps());
}

}  // namespace
}  // namespace varnok
