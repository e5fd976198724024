// sCPA evaluations through the dispatcher: pure water against steam tables,
// analytic derivatives against central differences, identities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "thermo/component_library.h"
#include "thermo/cpa_model.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

constexpr double kAtm = 1.01325;  // bar per atm

struct Eval {
  double z = 0.0;
  int flag = 0;
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
};

Eval dispatch(int nc, int sel, double t, double p_atm, const CompVec& x) {
  Eval e;
  fugacity_dispatch(nc, 4, sel, e.flag, t, p_atm, e.z, x, e.lnphi, e.dt, e.dp, e.dn, e.aux);
  return e;
}

void setup_cpa(std::initializer_list<int> codes, double t) {
  test::load_standard_fluid(codes, 4);
  eos_setup(fluid.nc, 4, t);
}

// Vapour pressure (atm) and liquid Z of a pure component by successive substitution.
void pure_saturation(double t, double p_guess, double& p, double& z_liq) {
  CompVec x;
  x(1) = 1.0;
  p = p_guess;
  for (int it = 0; it < 200; ++it) {
    const Eval l = dispatch(1, 1, t, p, x);
    const Eval v = dispatch(1, -1, t, p, x);
    z_liq = l.z;
    const double step = l.lnphi(1) - v.lnphi(1);
    p *= std::exp(step);
    if (std::fabs(step) < 1e-12) break;
  }
}

TEST(CpaFugacity, PureWaterAgainstSteamTables) {
  struct Case {
    double t, psat_bar, rho_liq;
  };
  const Case cases[] = {{298.15, 0.031699, 997.0}, {373.15, 1.01418, 958.4}};
  for (const Case& c : cases) {
    setup_cpa({36}, c.t);
    double p = 0.0, z = 0.0;
    pure_saturation(c.t, c.psat_bar / kAtm, p, z);
    const double v_cm3 = z * kGasConstant * c.t / p;
    const double rho = 18.015 / v_cm3 * 1000.0;
    EXPECT_NEAR(p * kAtm / c.psat_bar, 1.0, 0.02) << "water psat at " << c.t << " K: " << p * kAtm;
    EXPECT_NEAR(rho / c.rho_liq, 1.0, 0.02) << "water liquid density at " << c.t << " K: " << rho;
  }
}

TEST(CpaFugacity, PureMethaneEqualsSrkWithLibraryData) {
  setup_cpa({4}, 300.0);
  CompVec x;
  x(1) = 1.0;
  const Eval e = dispatch(1, 0, 300.0, 50.0 / kAtm, x);
  // SRK with Tc 190.56 K, Pc 45.99 bar, omega 0.0115
  const double tr = 300.0 / 190.56, pr = 50.0 / 45.99;
  const double m = 0.48 + 1.574 * 0.0115 - 0.176 * 0.0115 * 0.0115;
  const double alpha = std::pow(1.0 + m * (1.0 - std::sqrt(tr)), 2);
  const double a = 0.42748 * alpha * pr / (tr * tr), b = 0.08664 * pr / tr;
  double z = 1.0;
  for (int i = 0; i < 100; ++i) {
    const double f = z * z * z - z * z + (a - b - b * b) * z - a * b;
    const double fp = 3 * z * z - 2 * z + (a - b - b * b);
    z -= f / fp;
  }
  const double lnphi = z - 1.0 - std::log(z - b) - a / b * std::log(1.0 + b / z);
  EXPECT_NEAR(e.z, z, 1e-9);
  EXPECT_NEAR(e.lnphi(1), lnphi, 1e-9);
  EXPECT_EQ(e.flag, -2);
}

struct State {
  const char* name;
  std::initializer_list<int> codes;
  double x[3];
  double t, p_atm;
  int sel;
};

// Most states hold a water pair whose kij moves with temperature (N2, CO2,
// C1-C3), so dlnphi/dT must carry the slope of that kij.
const State kStates[] = {
    {"water-methane liquid 300 K 100 atm", {36, 4}, {0.99, 0.01, 0}, 300.0, 100.0, 1},
    {"water-methane gas 350 K 50 atm", {36, 4}, {0.01, 0.99, 0}, 350.0, 50.0, -1},
    {"water-CO2 liquid 320 K 60 atm", {36, 2}, {0.98, 0.02, 0}, 320.0, 60.0, 1},
    {"water-CO2 gas 330 K 40 atm", {36, 2}, {0.02, 0.98, 0}, 330.0, 40.0, 0},
    {"water-methanol liquid 320 K 5 atm", {36, 37}, {0.7, 0.3, 0}, 320.0, 5.0, 0},
    {"water-methane-decane liquid 400 K 200 atm", {36, 4, 15}, {0.3, 0.2, 0.5}, 400.0, 200.0, 1},
    {"CO2-water-MEG liquid 310 K 80 atm", {2, 36, 38}, {0.05, 0.75, 0.2}, 310.0, 80.0, 1},
    {"water-nitrogen-propane gas 300 K 30 atm", {36, 1, 6}, {0.01, 0.6, 0.39}, 300.0, 30.0, -1},
    {"water-decane-MEG liquid 350 K 30 atm", {36, 15, 38}, {0.6, 0.1, 0.3}, 350.0, 30.0, 1},
    {"methanol-methane gas 300 K 20 atm", {37, 4}, {0.05, 0.95, 0}, 300.0, 20.0, 0},
    {"water-decane gas 500 K 5 atm", {36, 15}, {0.7, 0.3, 0}, 500.0, 5.0, -1},
};

double rel_err(double num, double ana, double scale) {
  return std::fabs(num - ana) / std::fmax(std::fabs(ana), scale);
}

TEST(CpaFugacity, AnalyticDerivativesMatchCentralDifferences) {
  for (const State& s : kStates) {
    setup_cpa(s.codes, s.t);
    const int nc = fluid.nc;
    CompVec x;
    for (int i = 1; i <= nc; ++i) x(i) = s.x[i - 1];
    const Eval e = dispatch(nc, s.sel, s.t, s.p_atm, x);
    ASSERT_GT(e.z, 0.0) << s.name;
    const double ht = 1e-4 * s.t, hp = 1e-5 * s.p_atm;
    const Eval tp = dispatch(nc, s.sel, s.t + ht, s.p_atm, x);
    const Eval tm = dispatch(nc, s.sel, s.t - ht, s.p_atm, x);
    const Eval pp = dispatch(nc, s.sel, s.t, s.p_atm + hp, x);
    const Eval pm = dispatch(nc, s.sel, s.t, s.p_atm - hp, x);
    for (int i = 1; i <= nc; ++i) {
      const double ndt = (tp.lnphi(i) - tm.lnphi(i)) / (2 * ht);
      const double ndp = (pp.lnphi(i) - pm.lnphi(i)) / (2 * hp);
      EXPECT_LT(rel_err(ndt, e.dt(i), 1e-4), 1e-6) << s.name << " dlnphi/dT i=" << i;
      EXPECT_LT(rel_err(ndp, e.dp(i), 1e-4), 1e-6) << s.name << " dlnphi/dP i=" << i;
    }
    for (int j = 1; j <= nc; ++j) {
      const double hn = 1e-6;
      CompVec xp = x, xm = x;
      xp(j) += hn;
      xm(j) -= hn;
      const Eval np = dispatch(nc, s.sel, s.t, s.p_atm, xp);
      const Eval nm = dispatch(nc, s.sel, s.t, s.p_atm, xm);
      for (int i = 1; i <= nc; ++i) {
        const double ndn = (np.lnphi(i) - nm.lnphi(i)) / (2 * hn);
        EXPECT_LT(rel_err(ndn, e.dn(i, j), 1e-3), 1e-6) << s.name << " dlnphi/dn " << i << "," << j;
      }
    }
    // symmetry and Gibbs-Duhem
    for (int i = 1; i <= nc; ++i) {
      double gd = 0.0;
      for (int j = 1; j <= nc; ++j) {
        EXPECT_NEAR(e.dn(i, j), e.dn(j, i), 1e-10) << s.name;
        gd += x(j) * e.dn(i, j);
      }
      EXPECT_NEAR(gd, 0.0, 1e-9) << s.name << " Gibbs-Duhem i=" << i;
    }
    // residual enthalpy and entropy from the temperature derivatives
    double hr = 0.0, sr = 0.0;
    for (int i = 1; i <= nc; ++i) {
      hr += x(i) * e.dt(i);
      sr += x(i) * e.lnphi(i);
    }
    EXPECT_NEAR(e.aux(1), -s.t * s.t * hr, 1e-9 * std::fabs(e.aux(1)) + 1e-12) << s.name;
    EXPECT_NEAR(e.aux(2), -(sr + s.t * hr), 1e-9) << s.name;
    EXPECT_EQ(e.aux(3), 0.0) << s.name;
  }
}

TEST(CpaFugacity, CompositionScaleAndZeroFraction) {
  setup_cpa({36, 4, 15}, 350.0);
  CompVec x, x2, x0;
  x(1) = 0.5, x(2) = 0.3, x(3) = 0.2;
  for (int i = 1; i <= 3; ++i) x2(i) = 2.0 * x(i);
  x0(1) = 0.8, x0(2) = 0.2, x0(3) = 0.0;
  const Eval a = dispatch(3, 1, 350.0, 100.0, x);
  const Eval b = dispatch(3, 1, 350.0, 100.0, x2);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.lnphi(i), b.lnphi(i), 1e-12);
  const Eval c = dispatch(3, 1, 350.0, 100.0, x0);
  EXPECT_TRUE(std::isfinite(c.lnphi(3)));
  EXPECT_GT(c.z, 0.0);
}

TEST(CpaFugacity, PhaseIndicatorAndRootChoice) {
  setup_cpa({36, 4}, 300.0);
  CompVec wet, gas;
  wet(1) = 0.999, wet(2) = 0.001;
  gas(1) = 0.001, gas(2) = 0.999;
  const Eval l = dispatch(2, 1, 300.0, 1.0 / kAtm, wet);
  EXPECT_EQ(l.flag, 1);
  EXPECT_LT(l.z, 0.01);
  const Eval g = dispatch(2, 0, 300.0, 10.0 / kAtm, gas);
  EXPECT_EQ(g.flag, -2);
  EXPECT_GT(g.z, 0.9);
  const Eval v = dispatch(2, 1, 300.0, 10.0 / kAtm, gas);  // liquid asked, only a gas root
  EXPECT_EQ(v.flag, -1);
}

TEST(CpaFugacity, DispatcherConvertsPressureDerivativeToAtm) {
  setup_cpa({36, 4}, 330.0);
  CompVec x;
  x(1) = 0.9, x(2) = 0.1;
  const Eval e = dispatch(2, 1, 330.0, 50.0, x);
  int flag = 0;
  double z = 0.0;
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
  cpa_fugacity(2, 4, 1, flag, 330.0, 50.0 * kAtm, z, x, lnphi, dt, dp, dn, aux);
  for (int i = 1; i <= 2; ++i) EXPECT_DOUBLE_EQ(e.dp(i), dp(i) * kAtm);
  EXPECT_NE(e.aux(1), 0.0);
}

TEST(CpaFugacity, FailedRootRaisesModelError) {
  setup_cpa({36, 4}, 300.0);
  CompVec x;
  x(1) = 0.5, x(2) = 0.5;
  fluid.eos_error = 0;
  // no earlier root count is known to a fresh process only; force it with a
  // non-finite pressure, which gives no root
  const Eval e = dispatch(2, 1, 300.0, std::nan(""), x);
  EXPECT_EQ(e.z, -1.0);
  EXPECT_EQ(fluid.eos_error, 1);
  EXPECT_EQ(e.lnphi(1), 0.0);
  fluid.eos_error = 0;
}

}  // namespace
}  // namespace varnok
