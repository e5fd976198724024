// The pore flash of a sample mixture next to its critical state, with the
// radius typed in its dialog as a user sets it: the split it reports holds
// a phase of its own, checked against the pore's equations computed here
// (equal fugacities, the vapour 2 sigma / r above the liquid, the material
// balance) and an independent pore stability criterion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/flash_with_props.h"
#include "equilibrium/pore_flash.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/pore_split_checks.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"

namespace varnok {
namespace {

class PoreFlashSplit : public testing::UiTest {};

// Sample 12 with 90 % of its swelling gas at 350 K and 298.6882492732119
// atm: in a 10 nm pore the feed is unstable and splits off about 3 % of
// liquid, as it does at 279 and 320 atm. A Newton that creeps onto the feed
// itself ends on a "split" whose liquid is 4e-10 of the feed, with ln f
// apart by 1.6e-6: no phase of its own.
TEST_F(PoreFlashSplit, NextToTheCriticalStateTheSplitHoldsAPhaseOfItsOwn) {
  constexpr double kT = 350.0, kP = 298.6882492732119;
  for (const char* radius : {"1e-8", "1e-7", "1"}) {
    SCOPED_TRACE(std::string("r = ") + radius + " m");
    open_window();
    int gas = 0;
    double t_swelling = 0.0;
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(12, gas, t_swelling));
    const CompVec z = testing::normalised_mixture(gas, 0.9);
    testing::type_pore_radius(radius);
    const double r = std::stod(radius);
    ASSERT_EQ(pore_radius, r);
    const int nc = app_settings.ncomp;
    eos_setup(nc, app_settings.eos_code, kT);
    // As the PVT experiments flash it.
    CompVec xf, yf;
    double beta_f = 0.0, p_second = 0.0;
    int start = 0, flag_f = 0;
    phase_props props;
    flash_with_props(nc, start, kT, kP, p_second, z, xf, yf, beta_f, flag_f, 0, props);
    ASSERT_EQ(flag_f, 1);
    EXPECT_GT(std::fmin(beta_f, 1.0 - beta_f), 1e-3) << "beta " << beta_f;
    if (!capillary_switch) continue;
    EXPECT_TRUE(test::reference_pore_unstable(nc, z, kT, kP, r));
    CompVec zp = z, x, y;
    double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, beta = 0.0;
    int flag = 0, status = 0;
    pore_flash(nc, kT, kP, zp, r, x, y, zx, zy, px, py, beta, flag, status);
    ASSERT_EQ(flag, 1);
    ASSERT_EQ(status, 0);
    test::expect_pore_split(nc, zp, kT, r, x, y, beta, px, py);
    // flash_with_props reports the same split, the denser phase first.
    EXPECT_NEAR(beta_f, beta, 1e-12);
  }
}

}  // namespace
}  // namespace varnok
