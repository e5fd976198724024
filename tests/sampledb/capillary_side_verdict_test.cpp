// The capillary line's side test seeks only the verdict (a trial ends on the
// feed once it stands in the feed's quadratic neighbourhood): at every point
// of sample lines traced through the program's path, with the radius typed
// in its dialog, the feed a step to either side of the line splits for it
// exactly where the whole pore trial set, each trial followed to its end,
// finds it unstable. The lines: sample 3 with 30 % of its swelling gas, whose
// stretches off the boundary end where a shallow phase next to the feed
// splits it, and sample 9 with 50 % of its gas, which stays on the boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/capillary_saturation.h"
#include "equilibrium/stability_test.h"
#include "tests/sampledb/task_line.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

class CapillarySideVerdict : public testing::UiTest {};

struct line_case {
  int sample;
  double fraction;
  const char* radius;  // as typed
  double beta;
  bool marked;  // the line has stretches off the boundary
};

const line_case kLines[] = {
    {3, 0.30, "1e-7", 1.0, true},  {3, 0.30, "1e-8", 0.0, true},  {9, 0.50, "1", 1.0, false},
    {9, 0.50, "1e-7", 1.0, false}, {9, 0.50, "1e-8", 1.0, false},
};

TEST_F(CapillarySideVerdict, SplitsWhereTheWholeTrialSetDoes) {
  for (const line_case& c : kLines) {
    SCOPED_TRACE(std::to_string(c.sample) + " at " + c.radius);
    open_window();
    int gas = 0;
    double t_swell = 0.0;
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(c.sample, gas, t_swell));
    testing::type_pore_radius(c.radius);
    const int nc = app_settings.ncomp;
    const CompVec z = testing::normalised(testing::typed_mixture(gas, c.fraction));
    const test::capillary_task_line line = test::trace_capillary_task_line(nc, z, c.beta, t_swell);
    ASSERT_EQ(line.status, 0);
    const int n = line.n;
    const auto &t = line.t, &p = line.p;
    const auto& k = line.k;
    const double r = pore_radius;
    ASSERT_GT(n, 10);
    // The feed and its incipient phase (z / K on a dew-start line, z K on a
    // bubble-start one); the feed at the vapour's pressure where it is the
    // lighter of the two (by molar mass), else at the liquid's. The step of
    // 1e-3 across the chord through the neighbours in (ln T, ln P), as the
    // line takes it.
    const auto incipient = [&](int j) {
      CompVec w;
      double sum = 0.0;
      for (int i = 1; i <= nc; ++i) sum += w(i) = c.beta == 1.0 ? z(i) / k(i, j) : z(i) * k(i, j);
      for (int i = 1; i <= nc; ++i) w(i) /= sum;
      return w;
    };
    const auto p_feed = [&](int j) {
      const CompVec w = incipient(j);
      double mz = 0.0, mw = 0.0;
      for (int i = 1; i <= nc; ++i) mz += z(i) * fluid.mw(i), mw += w(i) * fluid.mw(i);
      return mz < mw ? p(n + j) : p(j);
    };
    int tried = 0, split = 0, on = 0;
    for (int j = 2; j < n; ++j) {
      const double dt = std::log(t(j + 1) / t(j - 1)), dp = std::log(p_feed(j + 1) / p_feed(j - 1));
      const double len = std::hypot(dt, dp);
      if (!(len > 0.0)) continue;
      const CompVec w = incipient(j);
      int sides = 0;
      for (const double side : {-1.0, 1.0}) {
        const double ts = t(j) * std::exp(-side * 1e-3 * dp / len);
        const double ps = p_feed(j) * std::exp(side * 1e-3 * dt / len);
        const bool whole = pore_feed_unstable(nc, z, ts, ps, r, &w);
        EXPECT_EQ(pore_feed_unstable_verdict(nc, z, ts, ps, r, &w), whole)
            << "point " << j << " side " << side << " T " << ts << " P " << ps;
        // The same with the hint's trial run beforehand, as the line runs it.
        pore_feed feed;
        ASSERT_TRUE(pore_feed_reference(nc, z, ts, ps, 0, feed));
        pore_hint_trial done;
        done.w = w;
        done.end = pore_stability_test(nc, z, feed, ts, ps, r, 0, 0.0, done.w, done.p_w, done.tm,
                                       &done.known, false, &done.tm_at_p);
        EXPECT_EQ(pore_feed_unstable_verdict(nc, z, ts, ps, r, &w, &done), whole)
            << "point " << j << " side " << side << " with the hint run";
        ++tried;
        sides += whole ? 1 : 0;
      }
      split += sides == 2 ? 1 : 0;
      on += sides == 1 ? 1 : 0;
    }
    // Points on the boundary and, on a marked line, points where the feed
    // splits on both sides are among those tried.
    EXPECT_GT(tried, 40);
    EXPECT_GT(on, 10);
    if (c.marked) {
      EXPECT_GT(split, 10);
    }
  }
}

}  // namespace
}  // namespace varnok
