// The pore flash of sample mixtures at 0.9 times their bulk saturation
// pressure, where the first damped Newton from the substitution's split
// ends early, on a step that no damping makes downhill (its large-damping
// limit points uphill) or on a second step in a row that needed its damping
// raised many times, and the split comes from a later start: at every radius
// the result is the split of the pore's own equations (equal fugacities,
// the vapour 2 sigma / r above the liquid, the material balance) with a
// Gibbs energy below the feed's.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/pore_flash.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/pore_split_checks.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

class PoreFlashDamping : public test::PoreRadiusTest {};

struct damping_case {
  int sample;
  double fraction;     // of the first swelling gas
  double dt;           // K above the swelling temperature
  double ratio = 0.9;  // of the bulk saturation pressure
};

TEST_F(PoreFlashDamping, SplitsWhereTheFirstNewtonStopsEarlyAreThePoreEquilibrium) {
  // No downhill step: the first three; hard steps in a row: the next two; a
  // step found after five raises of the damping although its large-damping
  // limit is uphill (10 nm): the last.
  constexpr damping_case kCases[] = {{10, 0.55, 100.0}, {9, 0.95, 100.0}, {12, 0.85, 50.0},
                                     {12, 0.65, 50.0},  {9, 0.75, 100.0}, {3, 0.65, 150.0, 0.99}};
  open_window();
  for (const damping_case& c : kCases) {
    test::sample_mixture m;
    ASSERT_NO_FATAL_FAILURE(test::open_sample_mixture(c.sample, c.fraction, c.dt, m));
    const int nc = app_settings.ncomp;
    const double t = m.t;
    const CompVec& z0 = m.z;
    const double p = c.ratio * m.p_sat;
    for (const double r : {1.0, 1e-7, 1e-8}) {
      SCOPED_TRACE(::testing::Message() << "sample " << c.sample << " + " << c.fraction
                                        << " gas at " << t << " K, " << p << " atm, r " << r);
      set_pore_radius(r);
      eos_setup(nc, app_settings.eos_code, t);
      CompVec z = z0, x, y;
      double z_x = 0.0, z_y = 0.0, p_x = 0.0, p_y = 0.0, beta = 0.0;
      int flag = 0, status = 0;
      pore_flash(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
      ASSERT_EQ(flag, 1);
      EXPECT_EQ(status, 0);
      ASSERT_GT(beta, 0.0);
      ASSERT_LT(beta, 1.0);
      EXPECT_NEAR(p_x, p, 1e-9 * p) << "the liquid stands at the feed's pressure";
      test::expect_pore_split(nc, z, t, r, x, y, beta, p_x, p_y);
      EXPECT_LT(test::pore_split_gibbs(nc, x, y, beta, t, p_x, p_y),
                test::phase_gibbs(nc, z, t, p, 0))
          << "the split lowers the Gibbs energy";
    }
  }
}

}  // namespace
}  // namespace varnok
