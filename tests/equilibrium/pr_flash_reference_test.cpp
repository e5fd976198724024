// The PR flash against a separate implementation of the same equations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "equilibrium/pt_flash.h"
#include "flash_test_fluids.h"

namespace varnok {
namespace {

// C1/C2/C3/nC4 0.8/0.1/0.05/0.05 at 250 K and 30 bar (29.6077 atm), kij = 0,
// no volume shift (it moves both phases' ln phi alike and leaves K alone).
// Critical data as the component library holds them: Tc 190.56, 305.32,
// 369.83, 425.12 K; Pc 45.99, 48.72, 42.48, 37.96 bar; omega 0.0115,
// 0.0995, 0.1523, 0.2002. Reference: pr_flash_reference.py beside this file,
// a plain PR flash (Cardano roots, substitution to |d ln K| < 1e-14) that
// shares no code with the program; it needs Omega_a and Omega_b to ten
// digits, as rounded ones move K by 1e-7. All omegas lie below 0.491, so
// PR76 and PR78 are the same model here. The two agree to about 1e-11; the
// tolerance is the flash's own gate on equal fugacities, 1e-8.
TEST(PrFlashReference, LeanGasAgreesWithAnIndependentFlash) {
  constexpr double kBar = 1.0 / 1.01325;  // atm per bar
  flash_test::TestFluid tf;
  tf.name = "C1-C2-C3-nC4";
  tf.tc = {190.56, 305.32, 369.83, 425.12};
  tf.pc = {45.99 * kBar, 48.72 * kBar, 42.48 * kBar, 37.96 * kBar};
  tf.omega = {0.0115, 0.0995, 0.1523, 0.2002};
  tf.z = {0.8, 0.1, 0.05, 0.05};
  const double t = 250.0, p = 30.0 * kBar;
  const double beta_ref = 0.900167453728;
  const double k_ref[4] = {3.77930475049, 0.556681510202, 0.137886945112, 0.0345467755279};

  for (int code : {2, 3}) {
    SCOPED_TRACE("eos code " + std::to_string(code));
    flash_test::setup(tf, code, t);
    const CompVec z = flash_test::feed_of(tf);
    CompVec x, y;
    double beta = 0.0, z_x = 0.0, z_y = 0.0;
    int flag = 0, mode = 0;
    pt_flash(t, p, z, x, y, beta, z_x, z_y, flag, mode);
    ASSERT_EQ(flag, 1);
    EXPECT_LE(flash_test::fugacity_error(t, p, z, x, y), 1e-8);
    EXPECT_NEAR(beta, beta_ref, 1e-8);
    for (int i = 1; i <= 4; ++i)
      EXPECT_NEAR(y(i) / x(i), k_ref[i - 1], 1e-8 * k_ref[i - 1]) << "K" << i;
  }
}

}  // namespace
}  // namespace varnok
