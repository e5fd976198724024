#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "thermo/component_library.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

struct Eval {
  double z = 0.0;
  int flag = 0;
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
};

Eval dispatch(int level, int sel, double t, double p, const CompVec& x) {
  Eval e;
  fugacity_dispatch(fluid.nc, level, sel, e.flag, t, p, e.z, x, e.lnphi, e.dt, e.dp, e.dn, e.aux);
  return e;
}

double gibbs(const Eval& e, const CompVec& x, int nc) {
  double g = 0.0;
  for (int i = 1; i <= nc; ++i) g += x(i) * e.lnphi(i);
  return g;
}

TEST(FugacityDispatch, SrkWorkedExample) {
  test::load_worked_example();
  eos_setup(3, 1, 350.0);
  CompVec x;
  x(1) = 0.5;
  x(2) = 0.3;
  x(3) = 0.2;
  const Eval e = dispatch(1, 0, 350.0, 50.0, x);
  EXPECT_NEAR(e.z, 0.2409443, 5e-8);
  EXPECT_NEAR(e.lnphi(1), 1.2227147, 1e-7);
  EXPECT_NEAR(e.lnphi(2), -1.5824694, 1e-7);
  EXPECT_NEAR(e.lnphi(3), -6.3521269, 1e-7);
  EXPECT_EQ(e.flag, 2);           // liquid-like, one real root
  EXPECT_EQ(e.aux(1), 0.0);
  EXPECT_EQ(e.aux(2), 0.0);

  // Doubling the composition changes nothing.
  CompVec x2;
  for (int i = 1; i <= 3; ++i) x2(i) = 2.0 * x(i);
  const Eval e2 = dispatch(4, 0, 350.0, 50.0, x2);
  const Eval e1 = dispatch(4, 0, 350.0, 50.0, x);
  EXPECT_EQ(e1.z, e2.z);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(e1.lnphi(i), e2.lnphi(i));
    EXPECT_EQ(e1.dt(i), e2.dt(i));
  }
}

// One row of the derivative table.
struct State {
  const char* name;
  int eos_code;
  int n;           // 3: the C1/C3/nC7 mixture; 40: all standard components
  double x[3];
  double t, p;     // K, atm
  bool three_roots;
};

const State kStates[] = {
    {"gas", 1, 3, {0.90, 0.08, 0.02}, 400.0, 20.0, false},
    {"gas", 2, 3, {0.90, 0.08, 0.02}, 400.0, 20.0, false},
    {"gas", 3, 3, {0.90, 0.08, 0.02}, 400.0, 20.0, false},
    {"oil", 1, 3, {0.30, 0.20, 0.50}, 320.0, 250.0, false},
    {"oil", 2, 3, {0.30, 0.20, 0.50}, 320.0, 250.0, false},
    {"oil", 3, 3, {0.30, 0.20, 0.50}, 320.0, 250.0, false},
    {"three-root", 1, 3, {0.05, 0.15, 0.80}, 420.0, 3.0, true},
    {"three-root", 2, 3, {0.05, 0.15, 0.80}, 420.0, 3.0, true},
    {"three-root", 3, 3, {0.05, 0.15, 0.80}, 420.0, 3.0, true},
    {"forty", 1, 40, {}, 420.0, 120.0, false},
    {"forty", 2, 40, {}, 420.0, 120.0, false},
    {"forty", 3, 40, {}, 420.0, 120.0, false},
};

CompVec setup_state(const State& s) {
  CompVec x;
  if (s.n == 40) {
    test::load_forty(s.eos_code);
    x = test::decaying_composition(40);
  } else {
    test::load_standard_fluid({4, 6, 12}, s.eos_code);
    for (int i = 1; i <= 3; ++i) x(i) = s.x[i - 1];
  }
  eos_setup(s.n, s.eos_code, s.t);
  return x;
}

// |an - fd| <= tol * (largest |an| of the set), element by element.
void expect_close(const char* what, const std::string& label, int n, const double* an,
                  const double* fd, int stride, double tol) {
  double scale = 0.0;
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(an[i * stride]));
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR(an[i * stride], fd[i * stride], tol * scale) << label << " " << what << " i=" << i + 1;
}

TEST(FugacityDispatch, DerivativesMatchCentralDifferences) {
  for (const State& s : kStates) {
    const CompVec x = setup_state(s);
    const int nc = s.n;
    const int sels[3] = {0, 1, -1};
    for (int sel : sels) {
      if (!s.three_roots && sel != 0) continue;
      const std::string label = std::string(s.name) + " " + test::eos_label(s.eos_code) +
                                " sel=" + std::to_string(sel);
      const Eval e = dispatch(4, sel, s.t, s.p, x);
      ASSERT_GT(e.z, 0.0) << label;
      if (sel == 0) {
        // the table's root count holds
        if (s.three_roots) {
          EXPECT_GT(e.aux(1), 0.0) << label;
          EXPECT_GT(e.aux(2), 1e-3) << label;
        } else {
          EXPECT_EQ(e.aux(1), 0.0) << label;
        }
      }
      // temperature
      const double ht = 1e-4 * s.t;
      const Eval tp = dispatch(4, sel, s.t + ht, s.p, x);
      const Eval tm = dispatch(4, sel, s.t - ht, s.p, x);
      CompVec fd;
      for (int i = 1; i <= nc; ++i) fd(i) = (tp.lnphi(i) - tm.lnphi(i)) / (2.0 * ht);
      expect_close("dlnphi_dt", label, nc, e.dt.data(), fd.data(), 1, 1e-6);
      const double vp = tp.z * (s.t + ht) / s.p, vm = tm.z * (s.t - ht) / s.p;
      EXPECT_NEAR(e.aux(9), (vp - vm) / (2.0 * ht), 1e-6 * std::fabs(e.aux(9))) << label;
      const double hr_fd =
          -s.t * s.t * (gibbs(tp, x, nc) - gibbs(tm, x, nc)) / (2.0 * ht);
      EXPECT_NEAR(e.aux(3), hr_fd, 1e-6 * std::fabs(e.aux(3))) << label << " H^R";
      const double cp_fd = (tp.aux(3) - tm.aux(3)) / (2.0 * ht);
      EXPECT_NEAR(e.aux(5), cp_fd, 1e-6 * std::fabs(e.aux(5))) << label << " Cp^R";
      EXPECT_NEAR(e.aux(4), e.aux(3) / s.t - gibbs(e, x, nc), 1e-9 * std::fabs(e.aux(4)))
          << label << " S^R";
      EXPECT_EQ(e.aux(6), 1.0 / s.p - e.aux(9)) << label;
      EXPECT_NEAR(e.aux(7), e.z * s.t / s.p - s.t * e.aux(9), 1e-12 * std::fabs(e.aux(7))) << label;

      // pressure
      const double hp = 1e-5 * s.p;
      const Eval pp = dispatch(4, sel, s.t, s.p + hp, x);
      const Eval pm = dispatch(4, sel, s.t, s.p - hp, x);
      for (int i = 1; i <= nc; ++i) fd(i) = (pp.lnphi(i) - pm.lnphi(i)) / (2.0 * hp);
      expect_close("dlnphi_dp", label, nc, e.dp.data(), fd.data(), 1, 1e-6);
      const double vpp = pp.z * s.t / (s.p + hp), vpm = pm.z * s.t / (s.p - hp);
      EXPECT_NEAR(e.aux(8), 2.0 * hp / (vpp - vpm), 1e-6 * std::fabs(e.aux(8))) << label;

      // composition: n d ln phi_i/d n_j with n = 1
      const double hn = 1e-5;
      double big = 0.0;
      for (int j = 1; j <= nc; ++j) {
        CompVec xp = x, xm = x;
        xp(j) += hn;
        xm(j) -= hn;
        const Eval np = dispatch(1, sel, s.t, s.p, xp);
        const Eval nm = dispatch(1, sel, s.t, s.p, xm);
        CompVec an, fdn;
        for (int i = 1; i <= nc; ++i) {
          an(i) = e.dn(i, j);
          fdn(i) = (np.lnphi(i) - nm.lnphi(i)) / (2.0 * hn);
          big = std::max(big, std::fabs(an(i)));
        }
        expect_close(("dlnphi_dn col " + std::to_string(j)).c_str(), label, nc, an.data(),
                     fdn.data(), 1, 1e-6);
      }
      // symmetry and Gibbs-Duhem
      for (int j = 1; j <= nc; ++j) {
        double gd = 0.0;
        for (int i = 1; i <= nc; ++i) {
          EXPECT_EQ(e.dn(i, j), e.dn(j, i)) << label;
          gd += x(i) * e.dn(i, j);
        }
        EXPECT_NEAR(gd, 0.0, 1e-12 * std::max(1.0, big)) << label << " Gibbs-Duhem j=" << j;
      }
    }
  }
}

TEST(FugacityDispatch, ThreeRootSelectionAndFlags) {
  const State& s = kStates[6];
  const CompVec x = setup_state(s);
  const Eval g0 = dispatch(1, 0, s.t, s.p, x);
  const Eval liq = dispatch(1, 1, s.t, s.p, x);
  const Eval vap = dispatch(1, -1, s.t, s.p, x);
  ASSERT_LT(liq.z, vap.z);
  EXPECT_EQ(liq.flag, 1);
  EXPECT_EQ(vap.flag, 1);
  // the chosen root has the lower reduced Gibbs energy; aux(1) is the other
  const double g_liq = gibbs(liq, x, 3), g_vap = gibbs(vap, x, 3);
  EXPECT_EQ(g0.z, g_liq < g_vap ? liq.z : vap.z);
  EXPECT_EQ(g0.aux(1), g_liq < g_vap ? vap.z : liq.z);
  EXPECT_NEAR(g0.aux(2), std::fabs(g_liq - g_vap), 1e-8);
  EXPECT_TRUE(g0.flag == 2 || g0.flag == -2 || g0.flag == 1);

  // a vapour-like single root asked for as liquid: flagged as not of that kind
  const State& gas = kStates[0];
  const CompVec y = setup_state(gas);
  const Eval asked_liq = dispatch(1, 1, gas.t, gas.p, y);
  const Eval natural = dispatch(1, 0, gas.t, gas.p, y);
  EXPECT_EQ(asked_liq.z, natural.z);
  EXPECT_EQ(asked_liq.flag, -1);
  EXPECT_EQ(natural.flag, -2);
}

// Selector 2 and other values above 1 behave as -1 in every branch, also
// where the first converged root lies on the liquid side.
TEST(FugacityDispatch, SelectorAboveOneIsVapour) {
  for (const State& s : kStates) {
    if (!s.three_roots) continue;
    const CompVec x = setup_state(s);
    for (double p : {s.p, 0.5 * s.p, 2.0 * s.p}) {
      const Eval v = dispatch(3, -1, s.t, p, x);
      for (int sel : {2, 5}) {
        const Eval e = dispatch(3, sel, s.t, p, x);
        EXPECT_EQ(e.z, v.z) << test::eos_label(s.eos_code) << " P=" << p << " sel=" << sel;
        EXPECT_EQ(e.flag, v.flag);
        EXPECT_EQ(e.lnphi(1), v.lnphi(1));
        double z1 = 0, z2 = 0;
        CompVec l;
        CompMat dn;
        eos_phase(0, -1, 0, s.t, p, z1, x, l, dn);
        eos_phase(0, sel, 0, s.t, p, z2, x, l, dn);
        EXPECT_EQ(z1, z2);
      }
    }
    // the liquid root really is different here
    EXPECT_LT(dispatch(1, 1, s.t, s.p, x).z, dispatch(1, 2, s.t, s.p, x).z);
  }
}

TEST(FugacityDispatch, NegativeAttractionSetsError) {
  test::load_standard_fluid({4, 12}, 1);
  fluid.kij(1, 2) = fluid.kij(2, 1) = 10.0;  // makes a' negative at this composition
  eos_setup(2, 1, 350.0);
  CompVec x;
  x(1) = 0.5;
  x(2) = 0.5;
  fluid.eos_error = 0;
  Eval e = dispatch(3, 0, 350.0, 50.0, x);
  EXPECT_EQ(fluid.eos_error, 1);
  EXPECT_EQ(e.z, 0.0);
  EXPECT_EQ(e.lnphi(1), 0.0);
}

// Level 1 leaves the derivative outputs alone, but a failure at any level
// clears every output, whatever the caller's arrays held.
TEST(FugacityDispatch, LevelOneFailureStillClearsEveryOutput) {
  test::load_standard_fluid({4, 12}, 1);
  fluid.kij(1, 2) = fluid.kij(2, 1) = 10.0;
  eos_setup(2, 1, 350.0);
  CompVec x;
  x(1) = 0.5;
  x(2) = 0.5;
  for (int level : {1, 3}) {
    Eval e;
    e.lnphi.fill(7.0);
    e.dt.fill(7.0);
    e.dp.fill(7.0);
    e.aux.fill(7.0);
    e.dn.fill(7.0);
    fluid.eos_error = 0;
    fugacity_dispatch(2, level, 0, e.flag, 350.0, 50.0, e.z, x, e.lnphi, e.dt, e.dp, e.dn, e.aux);
    EXPECT_EQ(fluid.eos_error, 1);
    EXPECT_EQ(e.z, 0.0);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(e.lnphi(i), 0.0) << level;
      EXPECT_EQ(e.dt(i), 0.0) << level;
      EXPECT_EQ(e.dp(i), 0.0) << level;
      EXPECT_EQ(e.aux(i), 0.0) << level;
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(e.dn(i, j), 0.0) << level;
    }
  }
}

// Z and ln phi at level 1 come from the interaction matrix cached for the
// temperature when it is there, else from the k_ij sums: the same values.
TEST(FugacityDispatch, LevelOneWithAndWithoutTheMatrixCache) {
  test::load_forty(3);
  eos_setup(40, 3, 350.0);
  const CompVec x = test::decaying_composition(40);
  for (int sel : {0, 1, -1}) {
    const Eval cached = dispatch(1, sel, 350.0, 100.0, x);
    eos_temp_matrix(300.0);
    const Eval sums = dispatch(1, sel, 350.0, 100.0, x);
    eos_temp_matrix(350.0);
    EXPECT_NEAR(cached.z, sums.z, 1e-13 * sums.z);
    for (int i = 1; i <= 40; ++i)
      EXPECT_NEAR(cached.lnphi(i), sums.lnphi(i), 1e-12 * std::max(1.0, std::fabs(sums.lnphi(i))));
  }
}

// The cached attraction sums run in register blocks whose size depends on
// the component count: every count up to forty agrees with the k_ij sums.
TEST(FugacityDispatch, LevelOneCacheAgreesAtEveryComponentCount) {
  for (int n = 1; n <= 40; ++n) {
    test::load_forty(1);
    eos_setup(n, 1, 350.0);
    const CompVec x = test::decaying_composition(n);
    const Eval cached = dispatch(1, 0, 350.0, 100.0, x);
    eos_temp_matrix(300.0);
    const Eval sums = dispatch(1, 0, 350.0, 100.0, x);
    ASSERT_GT(sums.z, 0.0) << n;
    EXPECT_NEAR(cached.z, sums.z, 1e-13 * sums.z) << n;
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(cached.lnphi(i), sums.lnphi(i), 1e-12 * std::max(1.0, std::fabs(sums.lnphi(i))))
          << n << " " << i;
  }
}

// Non-finite or zero input must come back at once with the failure signal.
TEST(FugacityDispatch, BadInputFailsInBoundedTime) {
  const State& s = kStates[3];
  const CompVec x = setup_state(s);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CompVec xnan = x;
  xnan(2) = nan;
  struct Bad {
    const char* name;
    double t, p;
    const CompVec* x;
  } bad[] = {{"NaN T", nan, s.p, &x}, {"NaN x", s.t, s.p, &xnan}, {"P = 0", s.t, 0.0, &x},
             {"inf P", s.t, std::numeric_limits<double>::infinity(), &x}};
  for (const Bad& b : bad) {
    for (int sel : {0, 1, -1}) {
      fluid.eos_error = 0;
      const Eval e = dispatch(3, sel, b.t, b.p, *b.x);
      EXPECT_EQ(fluid.eos_error, 1) << b.name;
      EXPECT_EQ(e.z, 0.0) << b.name;
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(e.lnphi(i), 0.0) << b.name;

      fluid.eos_error = 0;
      double z = 0.75;
      int flag = 0;
      CompVec l, dt, dp, aux;
      CompMat dn;
      eos_fugacity(3, sel, flag, b.t, b.p, z, *b.x, l, dt, dp, dn, aux);
      EXPECT_EQ(fluid.eos_error, 1) << b.name;
      EXPECT_EQ(z, 0.75) << b.name;  // left as it was

      double zp = 0.75;
      eos_phase(2, sel, 0, b.t, b.p, zp, *b.x, l, dn);
      EXPECT_EQ(zp, 0.0) << b.name;
    }
  }
  // afterwards the caches recover at a valid temperature
  const Eval good = dispatch(1, 0, s.t, s.p, x);
  EXPECT_GT(good.z, 0.0);
  EXPECT_TRUE(std::isfinite(good.lnphi(1)));
}

// A root iterated from a nearby start is the root that cubic_z_root picks,
// also from a start at the other root or between them: a table of A and B
// across the three-root region of each cubic.
TEST(CubicRoot, StartNearAnyRootGivesTheRequestedRoot) {
  for (int code = 1; code <= 3; ++code) {
    setup_state(kStates[5 + code]);
    int three = 0;
    for (double b : {0.01, 0.04, 0.08}) {
      for (double k = 3.0; k <= 9.0; k += 0.25) {
        const double a = k * b;
        double z_liq = 0.0, z_vap = 0.0, other = 0.0, dg = 0.0;
        cubic_z_root(1, a, b, z_liq, other, dg);
        cubic_z_root(-1, a, b, z_vap, other, dg);
        if (z_vap > z_liq * (1.0 + 1e-6)) ++three;
        const std::string what = std::string(test::eos_label(code)) + " A=" + std::to_string(a) +
                                 " B=" + std::to_string(b);
        for (double start : {z_liq, z_vap, 0.5 * (z_liq + z_vap), 0.9 * z_liq + 0.1 * b,
                             1.1 * z_vap, 1.001 * b, 1.5}) {
          double z = 0.0;
          cubic_z_root_from(1, a, b, start, z);
          EXPECT_NEAR(z, z_liq, 1e-10 * z_liq) << what << " liquid from " << start;
          cubic_z_root_from(-1, a, b, start, z);
          EXPECT_NEAR(z, z_vap, 1e-10 * z_vap) << what << " vapour from " << start;
        }
      }
    }
    EXPECT_GT(three, 10) << test::eos_label(code);  // the table reaches three roots
  }
}

TEST(EosFugacity, IdenticalToDispatcher) {
  for (const State& s : kStates) {
    const CompVec x = setup_state(s);
    for (int sel : {0, 1, -1}) {
      for (int level : {1, 3, 4}) {
        const Eval d = dispatch(level, sel, s.t, s.p, x);
        Eval e;
        e.aux = d.aux;  // eos_fugacity keeps aux elements it does not write
        eos_fugacity(level, sel, e.flag, s.t, s.p, e.z, x, e.lnphi, e.dt, e.dp, e.dn, e.aux);
        EXPECT_EQ(e.z, d.z) << s.name;
        EXPECT_EQ(e.flag, d.flag) << s.name;
        for (int i = 1; i <= s.n; ++i) {
          EXPECT_EQ(e.lnphi(i), d.lnphi(i));
          EXPECT_EQ(e.dt(i), d.dt(i));
          EXPECT_EQ(e.dp(i), d.dp(i));
          EXPECT_EQ(e.aux(i), d.aux(i));
          EXPECT_EQ(e.dn(i, 1), d.dn(i, 1));
        }
      }
    }
  }
}

// The pressure-derivative entry gives level 2's numbers to the bit and
// writes neither the temperature derivatives nor, when not asked, the
// composition ones.
TEST(FugacityDispatchDp, SameNumbersAsLevelTwo) {
  const double unset = std::numeric_limits<double>::quiet_NaN();
  for (const State& s : kStates) {
    const CompVec x = setup_state(s);
    for (int sel : {0, 1, -1}) {
      const Eval d = dispatch(2, sel, s.t, s.p, x);
      for (bool with_dn : {false, true}) {
        const std::string label = std::string(s.name) + " " + test::eos_label(s.eos_code) +
                                  " sel=" + std::to_string(sel) + " dn=" + std::to_string(with_dn);
        Eval e;
        for (int i = 1; i <= s.n; ++i) {
          e.dt(i) = unset;
          for (int j = 1; j <= s.n; ++j) e.dn(i, j) = unset;
        }
        fugacity_dispatch_dp(s.n, sel, e.flag, s.t, s.p, e.z, x.view(), with_dn, e.lnphi, e.dt,
                             e.dp, e.dn, e.aux);
        ASSERT_GT(e.z, 0.0) << label;
        EXPECT_EQ(e.z, d.z) << label;
        EXPECT_EQ(e.flag, d.flag) << label;
        for (int k : {1, 2, 8}) EXPECT_EQ(e.aux(k), d.aux(k)) << label << " aux " << k;
        for (int k : {3, 4, 5, 6, 7, 9}) EXPECT_EQ(e.aux(k), 0.0) << label << " aux " << k;
        for (int i = 1; i <= s.n; ++i) {
          EXPECT_EQ(e.lnphi(i), d.lnphi(i)) << label << " i=" << i;
          EXPECT_EQ(e.dp(i), d.dp(i)) << label << " i=" << i;
          EXPECT_TRUE(std::isnan(e.dt(i))) << label << " i=" << i;
          for (int j = 1; j <= s.n; ++j) {
            if (with_dn)
              EXPECT_EQ(e.dn(i, j), d.dn(i, j)) << label << " i=" << i << " j=" << j;
            else
              EXPECT_TRUE(std::isnan(e.dn(i, j))) << label << " i=" << i << " j=" << j;
          }
        }
      }
    }
  }
}

TEST(EosPhase, AgreesWithDispatcher) {
  for (const State& s : kStates) {
    const CompVec x = setup_state(s);
    for (int sel : {0, 1, -1}) {
      const std::string label = std::string(s.name) + " " + test::eos_label(s.eos_code);
      const Eval d = dispatch(3, sel, s.t, s.p, x);
      double z = 0.0;
      CompVec l;
      CompMat dn;
      eos_phase(2, sel, 7, s.t, s.p, z, x, l, dn);
      EXPECT_NEAR(z, d.z, 1e-6) << label;
      for (int i = 1; i <= s.n; ++i) {
        EXPECT_NEAR(l(i), d.lnphi(i), 1e-5 * std::max(1.0, std::fabs(d.lnphi(i)))) << label;
        EXPECT_NEAR(dn(i, s.n), d.dn(i, s.n), 1e-4 * std::max(1.0, std::fabs(d.dn(i, s.n))))
            << label;
        EXPECT_EQ(dn(i, 1), dn(1, i));
      }
    }
  }
}

TEST(EosPhase, LevelZeroWritesOnlyZ) {
  const CompVec x = setup_state(kStates[3]);
  CompVec l;
  CompMat dn;
  l.fill(7.0);
  dn.fill(7.0);
  double z = 0.0;
  eos_phase(0, 0, 0, kStates[3].t, kStates[3].p, z, x, l, dn);
  EXPECT_GT(z, 0.0);
  EXPECT_EQ(l(1), 7.0);
  EXPECT_EQ(dn(1, 1), 7.0);
  eos_phase(1, 0, 0, kStates[3].t, kStates[3].p, z, x, l, dn);
  EXPECT_NE(l(1), 7.0);
  EXPECT_EQ(dn(1, 1), 7.0);
}

// A changed kij at the same temperature is seen only after eos_setup.
TEST(EosCaches, KijChangeNeedsSetup) {
  const State& s = kStates[3];
  const CompVec x = setup_state(s);
  const Eval before = dispatch(1, 0, s.t, s.p, x);
  double zb = 0.0;
  CompVec lb;
  CompMat dn;
  eos_phase(1, 0, 0, s.t, s.p, zb, x, lb, dn);

  fluid.kij(1, 3) = fluid.kij(3, 1) = 0.08;
  const Eval stale = dispatch(1, 0, s.t, s.p, x);
  double zs = 0.0;
  CompVec ls;
  eos_phase(1, 0, 0, s.t, s.p, zs, x, ls, dn);
  EXPECT_EQ(stale.z, before.z);
  EXPECT_EQ(zs, zb);
  EXPECT_EQ(ls(1), lb(1));

  eos_setup(3, s.eos_code, s.t);
  const Eval fresh = dispatch(1, 0, s.t, s.p, x);
  double zf = 0.0;
  CompVec lf;
  eos_phase(1, 0, 0, s.t, s.p, zf, x, lf, dn);
  EXPECT_NE(fresh.z, before.z);
  EXPECT_NE(zf, zb);
  EXPECT_NEAR(zf, fresh.z, 1e-6);
}

// Pure-component vapour pressure at Tr = 0.7 by equal fugacity: the
// acentric factor comes back for the hydrocarbons of the library.
double omega_from_psat(int cid, int eos_code) {
  fluid = fluid_record{};
  fluid.tc(1) = complib.lib_tc(cid);
  fluid.pc(1) = complib.lib_pc(cid) / 1.01325;  // bar to atm
  fluid.omega(1) = complib.lib_omega(cid);
  const double t = 0.7 * fluid.tc(1);
  eos_setup(1, eos_code, t);
  CompVec x;
  x(1) = 1.0;
  double lnp = std::log(fluid.pc(1) * std::pow(10.0, -(1.0 + fluid.omega(1))));
  for (int it = 0; it < 50; ++it) {
    const Eval l = dispatch(1, 1, t, std::exp(lnp), x);
    const Eval v = dispatch(1, -1, t, std::exp(lnp), x);
    EXPECT_LT(l.z, v.z) << "cid " << cid;  // both roots exist
    const double f = l.lnphi(1) - v.lnphi(1);
    lnp -= f / (l.z - v.z);  // d(ln phi_L - ln phi_V)/d ln P = Z_L - Z_V
    if (std::fabs(f) < 1e-13) break;
  }
  return -std::log10(std::exp(lnp) / fluid.pc(1)) - 1.0;
}

TEST(VapourPressure, AcentricFactorAtReducedTemperatureSeven) {
  int heavy_pr76_drifts = 0;
  for (int cid = 4; cid <= 40; ++cid) {
    if (cid > 35 && cid < 40) continue;  // water, alcohols and glycol
    const double omega = complib.lib_omega(cid);
    const double srk = omega_from_psat(cid, 1);
    const double pr76 = omega_from_psat(cid, 2);
    const double pr78 = omega_from_psat(cid, 3);
    const std::string name = complib.lib_name(cid);
    EXPECT_NEAR(pr78, omega, 0.005) << name << " PR78";
    // Soave's slope holds to about omega 0.9; beyond it SRK drifts (-0.043 at nC30).
    if (omega < 0.9) {
      EXPECT_NEAR(srk, omega, 0.005) << name << " SRK";
    }
    if (omega <= 0.49) {
      EXPECT_EQ(pr76, pr78) << name;
    } else if (std::fabs(pr76 - omega) > 0.005) {
      ++heavy_pr76_drifts;
    }
  }
  EXPECT_GE(heavy_pr76_drifts, 18);  // nC11 and heavier
}

}  // namespace
}  // namespace varnok
