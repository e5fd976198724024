// The pore flash of sample mixtures at their bulk saturation pressure, where
// the last substitution creeps so slowly (beta still moving by tenths of a
// percent after its last pass, its ln f residuals already about 1e-8) that
// it runs out of passes before it has converged: at every radius the result
// is either a split of the pore's own equations (equal fugacities, the
// vapour 2 sigma / r above the liquid, the material balance) with a Gibbs
// energy below the feed's, or one phase with a failure that says so.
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

class PoreFlashCreep : public test::PoreRadiusTest {};

struct creep_case {
  int sample;
  double fraction;  // of the first swelling gas
  double dt;        // K above the swelling temperature
};

TEST_F(PoreFlashCreep, ASubstitutionOutOfPassesEndsOnThePoreEquilibrium) {
  // Each runs out of passes at 100 nm and at 10 nm.
  constexpr creep_case kCases[] = {
      {10, 0.60, 100.0}, {12, 0.55, -25.0}, {13, 0.65, 150.0}, {12, 0.45, 75.0}, {13, 0.70, 75.0}};
  open_window();
  for (const creep_case& c : kCases) {
    test::sample_mixture m;
    ASSERT_NO_FATAL_FAILURE(test::open_sample_mixture(c.sample, c.fraction, c.dt, m));
    const int nc = app_settings.ncomp;
    const double t = m.t;
    const CompVec& z0 = m.z;
    const double p = m.p_sat;
    for (const double r : {1.0, 1e-7, 1e-8}) {
      SCOPED_TRACE(::testing::Message() << "sample " << c.sample << " + " << c.fraction
                                        << " gas at " << t << " K, " << p << " atm, r " << r);
      set_pore_radius(r);
      eos_setup(nc, app_settings.eos_code, t);
      CompVec z = z0, x, y;
      double z_x = 0.0, z_y = 0.0, p_x = 0.0, p_y = 0.0, beta = 0.0;
      int flag = 0, status = 0;
      pore_flash(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
      if (flag == 0) {
        // One phase is a result only with a status that tells why.
        if (status == 0) {
          EXPECT_EQ(beta, 0.0);
          EXPECT_EQ(p_x, p);
          EXPECT_EQ(p_y, p);
        }
        // In a pore the feed at its bulk saturation pressure splits: the
        // vapour there is held 2 sigma / r above the liquid.
        EXPECT_GE(r, 1.0) << "one phase in the pore, status " << status;
        continue;
      }
      EXPECT_EQ(status, 0);
      // Next to the dew point the phases differ by less than 1e-3.
      test::expect_pore_split(nc, z, t, r, x, y, beta, p_x, p_y, 1e-4);
      EXPECT_LT(test::pore_split_gibbs(nc, x, y, beta, t, p_x, p_y),
                test::phase_gibbs(nc, z, t, p, 0))
          << "the split lowers the Gibbs energy";
    }
  }
}

}  // namespace
}  // namespace varnok
