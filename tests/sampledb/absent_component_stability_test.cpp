// A component that the feed does not hold, carried at a vanishing amount
// (as the envelope tracer carries it), changes no stability verdict: the
// feed is judged as the feed without it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/stability_test.h"
#include "equilibrium/stability_trials.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

// z with every component it lacks raised to the tracer's 1e-50, normalised.
CompVec padded(int nc, const CompVec& z) {
  CompVec out;
  floor_composition(nc, z.view(), out.view());
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += out(i);
  for (int i = 1; i <= nc; ++i) out(i) /= sum;
  return out;
}

class AbsentComponentStability : public testing::UiTest {};

// Sample 8's swelling gas alone, on its dew line's start at 1 atm: the heavy
// components it lacks made a near-pure trial run away to tm of about -1e16.
TEST_F(AbsentComponentStability, SwellingGasAloneIsStableWhereItsLineStarts) {
  open_window();
  int gas = 0;
  double t_swell = 0.0;
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(8, gas, t_swell));
  const int nc = app_settings.ncomp;
  const CompVec z = testing::typed_mixture(gas, 1.0);
  int absent = 0;
  for (int i = 1; i <= nc; ++i) absent += z(i) == 0.0;
  ASSERT_GT(absent, 0);
  const CompVec zp = padded(nc, z);
  struct State {
    double t, p;  // K, atm
  };
  for (const State s : {State{194.95, 0.99993}, State{194.95, 0.9}, State{230.0, 1.0}}) {
    eos_setup(nc, app_settings.eos_code, s.t);
    eos_temp_matrix(s.t);
    const test::reference_verdict ref = test::reference_stability(nc, zp, s.t, s.p);
    for (const CompVec* feed : {&z, &zp}) {
      stability_verdict v;
      ASSERT_TRUE(feed_stability(nc, *feed, s.t, s.p, stability_mode::stop_at_proof,
                                 stability_mode::stop_at_proof, v, true));
      EXPECT_EQ(v.unstable, ref.unstable)
          << s.t << " K, " << s.p << " atm, padded " << (feed == &zp) << ": tm " << v.tm;
    }
  }
}

}  // namespace
}  // namespace varnok
