/*
 * Checks equation-of-state model 5, which keeps separate attraction matrices for aqueous and
 * non-aqueous phases, from its setup terms to ln phi, Z, derivatives and root choice. A test fills
 * the global fluid with load5, may then alter Tc, omega, kij or volume shift, and evaluates. The
 * evaluation goes either through fugacity_dispatch, as callers see it, or through core, which runs
 * prepare and then the model's own routine. Both paths share fluid and eos5_work, so a change to
 * fluid must come after load5 and before the evaluation, and eos5_work describes the last state
 * prepared.
 */
#include "thermo/water_salt_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/text_buffers.h"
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

// Standard components by code under model 5.
void load5(std::initializer_list<int> codes) {
  // Code 5 is neither 1 nor 4, so the fixture takes the PR columns of the table for both the
  // volume shifts and the kij.
  test::load_standard_fluid(codes, 5);
  eos_setup(fluid.nc, 5, 300.0);
  // Cleared after the setup so that a later eos_error of 1 can only come from the evaluation under
  // test.
  fluid.eos_error = 0;
}

// Components are numbered from 1, so the index is raised before each store. The values are kept as
// given and not normalized, which lets the tests pass amounts as well as fractions.
CompVec comp(std::initializer_list<double> v) {
  CompVec x;
  int k = 0;
  for (double d : v) x(++k) = d;
  return x;
}

// sel picks the root: 1 liquid, -1 vapour, 0 the one of lower Gibbs energy. Failure is seen as z =
// 0 together with fluid.eos_error = 1.
Eval dispatch(int sel, double t, double p, const CompVec& x) {
  Eval e;
  fugacity_dispatch(fluid.nc, 3, sel, e.flag, t, p, e.z, x, e.lnphi, e.dt, e.dp, e.dn, e.aux);
  return e;
}

// Rebuilds eos5_work for one T and P from the present fluid. The library numbers come first, since
// the water terms depend on which component is water. The function returns void because ASSERT_EQ
// needs that.
void prepare(double t, double p) {
  eos5_setup(fluid.nc, complib.lib_tc, complib.lib_pc, fluid.tc, fluid.pc, fluid.omega, fluid.mw);
  int status = 0;
  eos5_water_terms(fluid.nc, 2, t, p, fluid.vshift, fluid.kij, status);
  ASSERT_EQ(status, 0);
}

// The model's own evaluation (analytic T and P derivatives, no volume shift).
Eval core(int sel, double t, double p, const CompVec& x) {
  prepare(t, p);
  Eval e;
  CompVec xn = x;
  double s = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) s += x(i);
  // The model's routine is called directly here, so the fractions are formed first: amounts 1 and
  // 3 become 0.25 and 0.75.
  for (int i = 1; i <= fluid.nc; ++i) xn(i) = x(i) / s;
  EXPECT_TRUE(eos5_fugacity_core(fluid.nc, 6, sel, e.flag, t, p, e.z, xn.head(fluid.nc), e.lnphi,
                                 e.dt, e.dp, e.dn, e.aux));
  return e;
}

// The tolerance is relative to b but never taken for less than 1e-3, so values near zero are not
// held to an impossible accuracy. With tol 1e-6, b = 0.5 allows 5e-7 and b = 1e-5 allows 1e-9.
void expect_rel(double a, double b, double tol, const std::string& what) {
  EXPECT_LE(std::fabs(a - b), tol * std::max(std::fabs(b), 1e-3))
      << what << ": " << a << " vs " << b;
}

// Components are matched to the library by Tc, not by the code they were loaded from. One without
// a match gets the number after its predecessor's, and that number then selects its interaction
// row.
TEST(WaterSaltSetup, LibraryNumbersAndWater) {
  // water, methane, a pseudo-component: the pseudo takes the number after methane
  load5({36, 4, 12});
  fluid.tc(3) = 555.0;  // matches no entry
  prepare(350.0, 10.0);
  EXPECT_EQ(eos5_work.lib_index(1), 36);
  EXPECT_EQ(eos5_work.lib_index(2), 4);
  EXPECT_EQ(eos5_work.lib_index(3), 5);
  EXPECT_EQ(eos5_work.water_pos, 1);
  EXPECT_DOUBLE_EQ(eos5_work.kij_na(1, 3), 0.5);  // the ethane row with its own omega
  // The row's coefficients use the pseudo-component's own omega and Tc; only the choice of row
  // comes from library number 5.
  const double tr = 350.0 / 555.0, om = fluid.omega(3);
  const double kaq = (1.112 - 1.7369 * std::pow(om, -0.1)) + (1.1001 + 0.836 * om) * tr +
                     (-0.15742 - 1.0988 * om) * tr * tr;
  EXPECT_NEAR(eos5_work.kij_aq(3, 1), kaq, 1e-14);

  // a pseudo-component before methane takes N2's row
  load5({12, 4, 36});
  fluid.tc(1) = 555.0;
  prepare(350.0, 10.0);
  EXPECT_EQ(eos5_work.lib_index(1), 1);
  // Here Tr = 350 / 555 = 0.6306, so the aqueous value is -1.70235 + 0.44338 * 0.6306 = -1.4227.
  const double trn = 350.0 / 555.0;
  EXPECT_DOUBLE_EQ(eos5_work.kij_na(1, 3), 0.4778);
  EXPECT_NEAR(eos5_work.kij_aq(1, 3), -1.70235 + 0.44338 * trn, 1e-14);
}

// Counting on from 35 would give the two unmatched components 36 and 37; both are held at 35
// instead, and water is still found at position 4.
TEST(WaterSaltSetup, RunningNumbersStayBelowWater) {
  // After nC30 (35), unmatched components must not become 36 (water's alpha).
  load5({35, 12, 13, 36});
  fluid.tc(2) = 901.0;
  fluid.tc(3) = 905.0;
  prepare(400.0, 10.0);
  EXPECT_EQ(eos5_work.lib_index(2), 35);
  EXPECT_EQ(eos5_work.lib_index(3), 35);
  EXPECT_EQ(eos5_work.water_pos, 4);
  for (int i : {2, 3}) {
    const double tr = 400.0 / fluid.tc(i);
    const double x = 1.0 - std::sqrt(tr);
    const double s = 1.0 + eos5_work.alpha_c1(i) * x;
    // The expected root comes from the one-constant alpha, whose square root is 1 + c1 (1 -
    // sqrt(Tr)). For Tc = 901 K, Tr = 0.444 and the bracket is 0.334. Water's alpha would give
    // another value.
    EXPECT_NEAR(eos5_work.sqrt_a(i), s * kEos5SqrtOmegaA / (tr * std::sqrt(fluid.pc(i))), 1e-15)
        << "component " << i;
    // Number 35 falls to the general row for water pairs: 0.5 in the non-aqueous matrix and 0 in
    // the aqueous one.
    EXPECT_DOUBLE_EQ(eos5_work.kij_na(i, 4), 0.5);
    EXPECT_DOUBLE_EQ(eos5_work.kij_aq(i, 4), 0.0);
  }
}

TEST(WaterSaltSetup, TermsAndInteractionRows) {
  load5({36, 1, 2, 4});
  const double t = 330.0;
  prepare(t, 50.0);
  // water alpha at Tr = 1 is exactly 1
  prepare(fluid.tc(1), 50.0);
  EXPECT_DOUBLE_EQ(eos5_work.sqrt_a(1), kEos5SqrtOmegaA / std::sqrt(fluid.pc(1)));
  // The previous call left terms for water's critical temperature, so they are built again at 330
  // K before the rows are compared.
  prepare(t, 50.0);
  const double tr_n2 = t / fluid.tc(2), tr_co2 = t / fluid.tc(3);
  EXPECT_NEAR(eos5_work.kij_aq(2, 1), -1.70235 + 0.44338 * tr_n2, 1e-14);
  EXPECT_NEAR(eos5_work.kij_aq(3, 1),
              -0.31092 + 0.2358 * tr_co2 - 21.2566 * std::exp(-6.7222 * tr_co2), 1e-14);
  EXPECT_DOUBLE_EQ(eos5_work.kij_na(3, 1), 0.1896);
  EXPECT_DOUBLE_EQ(eos5_work.kij_aq(2, 3), 0.0);  // no water, no aqueous kij
  // symmetric matrices, factor 2 on every value element
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(eos5_work.a_aq(i, j), eos5_work.a_aq(j, i));
      EXPECT_EQ(eos5_work.a_na_tt(i, j), eos5_work.a_na_tt(j, i));
    }
  // Neither component is water, so this pair takes its coefficient from fluid.kij and not from a
  // water row.
  EXPECT_NEAR(eos5_work.a_na(2, 3),
              2.0 * eos5_work.sqrt_a(2) * eos5_work.sqrt_a(3) * (1.0 - fluid.kij(2, 3)), 1e-15);
}

// The hydrocarbon row raises omega to the power -0.1, which is infinite at 0 and not a number at
// -0.05. Such a component must take the general row, 0 and 0.5, and still give finite results.
TEST(WaterSaltSetup, NonPositiveOmegaUsesOtherRow) {
  for (double om : {0.0, -0.05}) {
    load5({36, 4});
    fluid.omega(2) = om;
    prepare(350.0, 100.0);
    EXPECT_DOUBLE_EQ(eos5_work.kij_aq(2, 1), 0.0) << "omega " << om;
    EXPECT_DOUBLE_EQ(eos5_work.kij_na(2, 1), 0.5) << "omega " << om;
    const Eval e = dispatch(1, 350.0, 100.0, comp({0.95, 0.05}));
    EXPECT_EQ(fluid.eos_error, 0);
    EXPECT_TRUE(std::isfinite(e.lnphi(2)) && e.z > 0.0) << "omega " << om;
  }
}

TEST(WaterSaltModel, WithoutWaterFailsWithMessage) {
  // water whose Tc is 1 K off entry 36 is not water
  load5({4, 36});
  // The match with entry 36 is by Tc, so a shift of 1 K is enough to leave the fluid without
  // water.
  fluid.tc(2) += 1.0;
  message_buffer.clear();
  const Eval e = dispatch(0, 350.0, 100.0, comp({0.5, 0.5}));
  EXPECT_EQ(e.z, 0.0);
  EXPECT_EQ(fluid.eos_error, 1);
  EXPECT_EQ(message_buffer, "WRONG PLACE FOR WATER COMPONENT!");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(e.lnphi(i), 0.0);
    EXPECT_EQ(e.dt(i), 0.0);
    EXPECT_EQ(e.dn(i, 1), 0.0);
  }
}

TEST(WaterSaltModel, NonFiniteStateNeverGivesNumbers) {
  load5({36, 4});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double t, p;
  };
  // The third case is finite, but a negative T makes Tr negative and its square root not a number,
  // so it must fail like the other two.
  for (const Case c : {Case{nan, 10.0}, Case{350.0, nan}, Case{-50.0, 10.0}}) {
    fluid.eos_error = 0;
    const Eval e = dispatch(0, c.t, c.p, comp({0.95, 0.05}));
    EXPECT_EQ(fluid.eos_error, 1) << "T " << c.t << " P " << c.p;
    EXPECT_EQ(e.z, 0.0);
    // NaN compares unequal to everything, so the test for exactly 0 also rejects a NaN that
    // slipped through.
    for (int i = 1; i <= 2; ++i)
      EXPECT_TRUE(e.lnphi(i) == 0.0 && e.dt(i) == 0.0 && e.dp(i) == 0.0 && e.aux(i) == 0.0);
  }
}

TEST(WaterSaltModel, RootBelowCoVolumeIsAFailure) {
  // An interaction coefficient far above 1 makes the attraction negative; the
  // root found then lies below B, where ln(Z - B) has no value.
  load5({36, 4, 15});
  // The pair's attraction carries the factor 1 - 100 = -99, which outweighs the positive terms of
  // the two pure components.
  fluid.kij(2, 3) = fluid.kij(3, 2) = 100.0;
  // Water has amount 0 but must stay in the component list, because the model refuses a fluid
  // without it.
  const Eval e = dispatch(1, 300.0, 10.0, comp({0.0, 0.5, 0.5}));
  EXPECT_EQ(fluid.eos_error, 1);
  EXPECT_EQ(e.z, 0.0);
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(e.lnphi(i) == 0.0 && e.dp(i) == 0.0 && e.dn(i, i) == 0.0);
}

TEST(WaterSaltModel, AqueousAndNonAqueousExamples) {
  load5({36, 4});
  const CompVec x = comp({0.95, 0.05});
  // water-rich liquid: aqueous
  Eval liq = dispatch(0, 350.0, 100.0, x);
  EXPECT_EQ(fluid.eos_error, 0);
  EXPECT_NEAR(liq.z, 0.079, 0.002);
  // The molar volume is Z * 0.083143 * T / P = 0.079 * 0.083143 * 350 / 100 = 0.023, far below the
  // value of a vapour.
  EXPECT_NEAR(liq.z * 0.083143 * 350.0 / 100.0, 0.023, 0.001);
  // the same state with the non-aqueous matrices gives a far higher methane ln phi
  Eval aq = core(0, 350.0, 100.0, x);
  EXPECT_TRUE(eos5_work.aqueous);
  // The non-aqueous values and both T derivatives are copied over the aqueous ones, so the same
  // branch runs with other numbers. The routine is then called directly, since core would run
  // prepare and rebuild the matrices.
  eos5_work.a_aq = eos5_work.a_na;
  eos5_work.a_aq_t = eos5_work.a_na_t;
  eos5_work.a_aq_tt = eos5_work.a_na_tt;
  CompVec xn = x;
  Eval na;
  ASSERT_TRUE(eos5_fugacity_core(2, 6, 0, na.flag, 350.0, 100.0, na.z, xn.head(2), na.lnphi, na.dt,
                                 na.dp, na.dn, na.aux));
  // A gap of 1 in ln phi means a fugacity coefficient more than 2.7 times as large.
  EXPECT_GT(na.lnphi(2) - aq.lnphi(2), 1.0)
      << "methane ln phi aqueous " << aq.lnphi(2) << " non-aqueous " << na.lnphi(2);
  // vapour root at 400 K, 1 atm fails the volume test
  Eval vap = dispatch(0, 400.0, 1.0, x);
  EXPECT_NEAR(vap.z, 0.993, 0.002);
  EXPECT_FALSE(eos5_work.aqueous);
  // The volume is 0.993 * 0.083143 * 400 = 33.0, so the phase is not aqueous although its water
  // fraction of 0.95 exceeds 0.9.
  EXPECT_GT(vap.z * 0.083143 * 400.0 / 1.0, 30.0);
  // water fraction exactly 0.9 is not aqueous
  core(1, 350.0, 100.0, comp({0.9, 0.1}));
  EXPECT_FALSE(eos5_work.aqueous);
}

TEST(WaterSaltModel, VolumeShiftOnlyMovesLnPhi) {
  load5({36, 4, 15});
  const CompVec x = comp({0.3, 0.5, 0.2});
  // The table's shifts are cleared so that e0 is the unshifted reference. Component 2 keeps a zero
  // shift and must not move at all.
  for (int i = 1; i <= 3; ++i) fluid.vshift(i) = 0.0;
  const Eval e0 = dispatch(1, 380.0, 80.0, x);
  fluid.vshift(1) = 0.08;
  fluid.vshift(3) = -0.05;
  const Eval e1 = dispatch(1, 380.0, 80.0, x);
  EXPECT_EQ(e0.z, e1.z);
  for (int i = 1; i <= 3; ++i) {
    // The term is the shift times b P / (R T), and a positive shift lowers ln phi. It does not
    // depend on composition, which is why Z and dn must agree exactly.
    const double st = fluid.vshift(i) * kEos5OmegaB * 80.0 * fluid.tc(i) / (fluid.pc(i) * 380.0);
    EXPECT_NEAR(e1.lnphi(i), e0.lnphi(i) - st, 1e-13) << "component " << i;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(e0.dn(i, j), e1.dn(i, j));
  }
}

// Saturation pressure of pure water (atm) by successive substitution.
double water_vapour_pressure(double t, double p0) {
  // At saturation both roots have the same ln phi. A higher liquid value, d > 0, raises the
  // pressure by exp(d). The start must lie where both roots exist: with a single root the two
  // calls agree, d is practically 0 and p0 comes back.
  double p = p0;
  for (int it = 0; it < 200; ++it) {
    const Eval l = dispatch(1, t, p, comp({1.0}));
    const Eval v = dispatch(-1, t, p, comp({1.0}));
    const double d = l.lnphi(1) - v.lnphi(1);
    p *= std::exp(d);
    if (std::fabs(d) < 1e-12) break;
  }
  return p;
}

TEST(WaterSaltModel, PureWaterVapourPressure) {
  load5({36});
  struct Case {
    double t, p_bar, tol;
  };
  for (const Case c :
       {Case{373.15, 1.01418, 0.02}, Case{473.15, 15.551, 0.02}, Case{298.15, 0.031699, 0.25}}) {
    // The evaluation works in atm and the table values are in bar, hence the division on the way
    // in and the multiplication on the way out.
    const double p = water_vapour_pressure(c.t, c.p_bar / 1.01325) * 1.01325;
    std::printf("water vapour pressure at %.2f K: %.6f bar (steam table %.6f bar, %+.2f %%)\n", c.t,
                p, c.p_bar, 100.0 * (p / c.p_bar - 1.0));
    EXPECT_NEAR(p / c.p_bar, 1.0, c.tol) << "T " << c.t;
  }
}

// Cases for the derivative checks: (fluid, composition, T, P, sel).
struct DerivCase {
  const char* name;
  // An initializer_list does not own its elements. These stay valid because the cases are
  // initialized as constants at namespace scope.
  std::initializer_list<int> codes;
  std::initializer_list<double> x;
  double t, p;
  int sel;
};

// Each composition sums to 1, which the difference checks rely on when they treat x as amounts
// with n = 1. No fraction is 0, since the composition step is proportional to it.
const DerivCase kDerivCases[] = {
    {"aqueous water-methane", {36, 4}, {0.95, 0.05}, 350.0, 100.0, 1},
    {"gas water-methane-decane", {36, 4, 15}, {0.02, 0.9, 0.08}, 400.0, 50.0, -1},
    {"oil water-methane-decane", {36, 4, 15}, {0.01, 0.3, 0.69}, 350.0, 150.0, 1},
};

TEST(WaterSaltModel, CompositionDerivativesMatchDifferences) {
  for (const DerivCase& c : kDerivCases) {
    load5(c.codes);
    const int nc = fluid.nc;
    const CompVec x = comp(c.x);
    const Eval e = dispatch(c.sel, c.t, c.p, x);
    ASSERT_GT(e.z, 0.0) << c.name;
    for (int j = 1; j <= nc; ++j) {
      double gd = 0.0;
      for (int i = 1; i <= nc; ++i) {
        EXPECT_NEAR(e.dn(i, j), e.dn(j, i), 1e-9 * (1.0 + std::fabs(e.dn(i, j)))) << c.name;
        // At fixed T and P the sum of x(i) * dn(j, i) over i must vanish. This tests the whole row
        // without any difference error.
        gd += x(i) * e.dn(j, i);
      }
      EXPECT_NEAR(gd, 0.0, 1e-9) << c.name << " Gibbs-Duhem row " << j;
    }
    // central differences in the amounts (n = 1 at x)
    for (int j = 1; j <= nc; ++j) {
      // The step scales with the amount, for instance 2e-7 for x = 0.02, so trace components stay
      // positive. Only amount j moves, and xp then sums to 1 + h; the other amounts are held, not
      // the other fractions.
      const double h = 1e-5 * x(j);
      CompVec xp = x, xm = x;
      xp(j) += h;
      xm(j) -= h;
      const Eval ep = dispatch(c.sel, c.t, c.p, xp);
      const Eval em = dispatch(c.sel, c.t, c.p, xm);
      for (int i = 1; i <= nc; ++i) {
        // n d ln phi_i/d n_j with n = 1
        const double fd = (ep.lnphi(i) - em.lnphi(i)) / (2.0 * h);
        expect_rel(
            e.dn(i, j), fd, 1e-6,
            std::string(c.name) + " dn(" + std::to_string(i) + "," + std::to_string(j) + ")");
      }
    }
  }
}

// The dispatch forms dt and dp with a step of 1e-6 in T and P. Repeating the same arithmetic must
// agree almost to the last bit, so another step there would fail here.
TEST(WaterSaltModel, BranchDerivativesAreForwardDifferences) {
  for (const DerivCase& c : kDerivCases) {
    load5(c.codes);
    const CompVec x = comp(c.x);
    const Eval e = dispatch(c.sel, c.t, c.p, x);
    const Eval et = dispatch(c.sel, c.t + 1e-6, c.p, x);
    const Eval ep = dispatch(c.sel, c.t, c.p + 1e-6, x);
    for (int i = 1; i <= fluid.nc; ++i) {
      EXPECT_DOUBLE_EQ(e.dt(i), (et.lnphi(i) - e.lnphi(i)) * 1e6) << c.name;
      EXPECT_DOUBLE_EQ(e.dp(i), (ep.lnphi(i) - e.lnphi(i)) * 1e6) << c.name;
    }
  }
}

TEST(WaterSaltModel, AnalyticDerivativesOfTheEvaluation) {
  for (const DerivCase& c : kDerivCases) {
    load5(c.codes);
    const int nc = fluid.nc;
    const CompVec x = comp(c.x);
    // The dispatch returns differences for dt and dp, so the analytic terms can only be checked
    // through core.
    const Eval e = core(c.sel, c.t, c.p, x);
    const double hp = 1e-5 * c.p;
    const Eval pp = core(c.sel, c.t, c.p + hp, x);
    const Eval pm = core(c.sel, c.t, c.p - hp, x);
    for (int i = 1; i <= nc; ++i)
      expect_rel(e.dp(i), (pp.lnphi(i) - pm.lnphi(i)) / (2.0 * hp), 1e-6,
                 std::string(c.name) + " dp " + std::to_string(i));
  }
  // In T the analytic terms of water are those of its three-constant alpha,
  // so check a water-free phase and the components other than water.
  load5({36, 4, 15});
  const CompVec x = comp({0.0, 0.4, 0.6});
  const double t = 360.0, p = 120.0, ht = 1e-3;
  const Eval e = core(1, t, p, x);
  const Eval tp = core(1, t + ht, p, x);
  const Eval tm = core(1, t - ht, p, x);
  for (int i = 2; i <= 3; ++i)
    expect_rel(e.dt(i), (tp.lnphi(i) - tm.lnphi(i)) / (2.0 * ht), 1e-6,
               "dt component " + std::to_string(i));
  // aux(1) serves as H^R/R, whose slope in T must be aux(3). The next check is S = (H - G) / T,
  // with G^R/(RT) as the sum of x ln phi.
  expect_rel(e.aux(3), (tp.aux(1) - tm.aux(1)) / (2.0 * ht), 1e-6, "Cp^R/R");
  expect_rel(e.aux(2), e.aux(1) / t - (0.4 * e.lnphi(2) + 0.6 * e.lnphi(3)), 1e-12, "S^R/R");
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

TEST(WaterSaltModel, RootSelection) {
  // n-butane below its vapour pressure at 350 K: three real roots above B
  load5({36, 8});
  const CompVec x = comp({0.0, 1.0});
  const Eval l = dispatch(1, 350.0, 8.0, x);
  const Eval v = dispatch(-1, 350.0, 8.0, x);
  const Eval g = dispatch(0, 350.0, 8.0, x);
  EXPECT_LT(l.z, 0.1);
  EXPECT_GT(v.z, 0.7);
  EXPECT_EQ(l.flag, 1);
  EXPECT_EQ(v.flag, 1);
  // below the vapour pressure the vapour root has the lower Gibbs energy
  EXPECT_LT(v.lnphi(2), l.lnphi(2));
  EXPECT_EQ(g.z, v.z);
  // With sel 0 the flag tells which root won: -2 stands here for the vapour root.
  EXPECT_EQ(g.flag, -2);
  // one real root, vapour-like, asked for as liquid
  load5({36, 4});
  const Eval one = dispatch(1, 400.0, 10.0, comp({0.0, 1.0}));
  const Eval onev = dispatch(-1, 400.0, 10.0, comp({0.0, 1.0}));
  // When the only root is vapour-like and liquid was asked for, the root is still returned and the
  // flag turns to -1.
  EXPECT_EQ(one.flag, -1);
  EXPECT_NEAR(one.z, onev.z, 1e-12);
}

}  // namespace
}  // namespace varnok
