// The flashes under the association (sCPA) and water-and-salt models: water
// with methane and n-decane, the everyday three-phase case.
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/pt_flash.h"
#include "multiphase_fixtures.h"
#include "tests/thermo/thermo_fixtures.h"

namespace varnok {
namespace {

// Component codes for the fluid loader. The order in the load list, not the code, sets the index,
// so water is component 1 in both tests.
constexpr int kWater = 36, kMethane = 4, kDecane = 15;

// Writes ln x_i + ln phi_i, which is ln f_i without ln p. Both phases are compared at the same p,
// so the missing term cancels in their difference. Every x(i) must be above zero for a finite
// logarithm.
double lnf(int nc, int sel, double t, double p, const CompVec& x, CompVec& out) {
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 1, sel, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
  for (int i = 1; i <= nc; ++i) out(i) = std::log(x(i)) + lnphi(i);
  return z;
}

struct ModelCase {
  int code;
  const char* name;
};
const ModelCase kModels[] = {{4, "sCPA"}, {5, "water and salt model"}};

TEST(AssociationFlash, WaterMethaneSplitsWithEqualFugacities) {
  for (const ModelCase& m : kModels) {
    test::load_standard_fluid({kWater, kMethane}, m.code);
    const double t = 350.0, p = 50.0;
    eos_setup(2, m.code, t);
    // Cleared after the setup, so the check below sees only flags raised from here on.
    fluid.eos_error = 0;
    const CompVec z = mptest::feed({0.5, 0.5});
    CompVec x, y;
    double beta = 0.5, zx = 0.0, zy = 0.0;
    int phase_flag = 0, start_mode = 0;
    pt_flash(t, p, z, x, y, beta, zx, zy, phase_flag, start_mode);
    // A failed ASSERT leaves the whole test, so a failure with sCPA also skips the second model.
    ASSERT_EQ(phase_flag, 1) << m.name;
    EXPECT_EQ(fluid.eos_error, 0) << m.name;
    EXPECT_GT(x(1), 0.9) << m.name << ": the liquid is the aqueous phase";
    CompVec fx, fy;
    lnf(2, 1, t, p, x, fx);
    lnf(2, -1, t, p, y, fy);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_LT(std::fabs(fx(i) - fy(i)), 1e-8) << m.name << " component " << i;
      // beta is the share of phase y: the two phases, weighted by 1 - beta and beta, must add up
      // to the feed of 0.5 each.
      EXPECT_LT(std::fabs((1 - beta) * x(i) + beta * y(i) - z(i)), 1e-12) << m.name;
    }
  }
}

TEST(AssociationFlash, WaterMethaneDecaneGivesThreePhases) {
  for (const ModelCase& m : kModels) {
    test::load_standard_fluid({kWater, kMethane, kDecane}, m.code);
    const double t = 350.0, p = 50.0;
    eos_setup(3, m.code, t);
    fluid.eos_error = 0;
    const CompVec z = mptest::feed({0.5, 0.3, 0.2});
    const mptest::FlashResult r = mptest::run_flash(0, 3, mptest::all_trials(3), t, p, z);
    // Stands before the phase count so that a raised flag is still reported when that ASSERT ends
    // the test.
    EXPECT_EQ(fluid.eos_error, 0) << m.name;
    ASSERT_EQ(r.np, 3) << m.name << "\n" << mptest::describe(3, r);
    EXPECT_LT(mptest::max_fugacity_gap(3, t, p, r), 1e-8) << m.name;
    EXPECT_LT(mptest::max_balance_error(3, z, r), 1e-12) << m.name;
  }
}

}  // namespace
}  // namespace varnok
