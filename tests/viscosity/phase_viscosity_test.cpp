// The viscosity of a phase a flash has split off is that phase's own, at
// its own root: a water-bearing sCPA vapour that would split again into gas
// and water keeps its gas viscosity.
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/pt_flash.h"
#include "tests/viscosity/lbc_reference.h"
#include "tests/viscosity/viscosity_fixtures.h"
#include "thermo/fugacity.h"
#include "viscosity/friction_theory.h"
#include "viscosity/lbc_viscosity.h"

namespace varnok {
namespace {

using test::composition;
using test::kDecane;
using test::kMethane;
using test::lbc_reference;
using test::viscosity_fluid;

constexpr int kButane = 8, kWater = 36;

struct PhaseCase {
  const char* name;
  std::initializer_list<int> codes;
  int eos_code;
  CompVec z;
  double t, p;  // K, atm
};

TEST(PhaseViscosity, EachPhaseAtItsOwnRoot) {
  const PhaseCase cases[] = {
      {"methane/n-decane/water sCPA, 393.15 K, 100 bar",
       {kMethane, kDecane, kWater},
       4,
       composition({0.45, 0.25, 0.30}),
       393.15,
       100.0 / 1.01325},
      {"C1/nC4/nC10 SRK, 350 K, 50 atm",
       {kMethane, kButane, kDecane},
       1,
       composition({0.5, 0.2, 0.3}),
       350.0,
       50.0},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    viscosity_fluid(c.codes, c.eos_code, c.t);
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, start_mode = 0;
    pt_flash(c.t, c.p, c.z, x, y, beta, zx, zy, flag, start_mode);
    ASSERT_EQ(flag, 1);
    double mu_x = 0.0, mu_y = 0.0;
    lbc_phase_viscosity_at_root(3, x.head(3), c.t, c.p, mu_x);
    lbc_phase_viscosity_at_root(3, y.head(3), c.t, c.p, mu_y);
    EXPECT_NEAR(mu_x, lbc_reference(3, x, zx, c.t, c.p), 1e-10 * mu_x);
    EXPECT_NEAR(mu_y, lbc_reference(3, y, zy, c.t, c.p), 1e-10 * mu_y);
    EXPECT_LT(mu_y, 0.05) << "a gas";
    EXPECT_GT(mu_x, 5.0 * mu_y);

    // The friction theory takes the phase as it is too: a gas viscosity.
    ViscPointVec tv, pv, mu;
    tv(1) = c.t;
    pv(1) = c.p;
    int status = 9;
    viscosity_friction_theory(3, 1, 3, tv.view(), pv.view(), y.head(3), mu.view(), status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(mu(1), 0.05) << "a gas";
  }
}

// A phase that no flash would split: taking it as it is changes nothing.
TEST(PhaseViscosity, StablePhaseSameWithOrWithoutAFlash) {
  viscosity_fluid({kMethane, kDecane}, 1, 350.0);
  const CompVec z = composition({0.3, 0.7});
  ViscPointVec tv, pv, flashed, as_is;
  tv(1) = 350.0;
  pv(1) = 300.0;
  int status = 0;
  viscosity_friction_theory(2, 1, 0, tv.view(), pv.view(), z.head(2), flashed.view(), status);
  viscosity_friction_theory(2, 1, 3, tv.view(), pv.view(), z.head(2), as_is.view(), status);
  EXPECT_EQ(as_is(1), flashed(1));
  lbc_viscosity(0, 2, 1, tv.view(), pv.view(), z.head(2), flashed.view(), status);
  lbc_phase_viscosity_at_root(2, z.head(2), 350.0, 300.0, as_is(1));
  EXPECT_NEAR(as_is(1), flashed(1), 1e-12 * flashed(1));
}

}  // namespace
}  // namespace varnok
