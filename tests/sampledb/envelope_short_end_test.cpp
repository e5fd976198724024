// Bubble lines of sample oils with their swelling gases that end short, on
// a root that is not a phase's stable one or where no point converges, or
// that start where the feed splits on both sides.
// Where such a line ends, the feed splits into two phases on both sides of
// it: the stretch that runs to the end is no phase boundary, and none of
// its points may be drawn as boundary or carry a label. Each point is
// judged against a stability test written here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/phase_envelope.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/sampledb/task_line.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

class EnvelopeShortEnd : public testing::UiTest {
 protected:
  // 1 when the feed is unstable both a little above and a little below
  // (t, p), 0 when on one side only (a boundary between), -1 when stable on
  // both sides.
  int sides(const CompVec& z, double t, double p) const {
    const int nc = app_settings.ncomp;
    eos_setup(nc, app_settings.eos_code, t);
    eos_temp_matrix(t);
    const bool above = test::reference_stability(nc, z, t, p * 1.005).unstable;
    const bool below = test::reference_stability(nc, z, t, p / 1.005).unstable;
    return above && below ? 1 : above != below ? 0 : -1;
  }
  // Sample `fluid` opened as a new project with fraction f of its first
  // swelling gas in the feed z, and the bubble line the envelope task traces.
  void bubble_line(int fluid, double f, CompVec& z, test::task_line& line) {
    open_window();
    int gas = 0;
    double t_swell = 0.0;
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(fluid, gas, t_swell));
    z = testing::typed_mixture(gas, f);
    line = test::trace_task_line(app_settings.ncomp, z, 0.0, t_swell);
  }
};

// Sample 12 with 40 % of its gas runs on its boundary up to about 198 K and
// 44 atm, then past the point where another phase takes the boundary
// over, turns (a temperature and a pressure maximum) and ends at
// about 199 K and 38 atm; samples 4 and 8 with 90 % and 75 % run where the
// feed splits all the way. These stretches were drawn as boundary, the
// turn labelled.
TEST_F(EnvelopeShortEnd, StretchRunningToAShortEndIsNotDrawnAsBoundary) {
  struct line_case {
    int fluid;
    double f;         // gas fraction
    int on_boundary;  // points the reference finds on the boundary, at least
  };
  const line_case cases[] = {{12, 0.40, 30}, {4, 0.90, 0}, {8, 0.75, 0}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f);
    CompVec z;
    test::task_line line;
    ASSERT_NO_FATAL_FAILURE(bubble_line(lc.fluid, lc.f, z, line));
    ASSERT_TRUE(line.end.reason == envelope_end::metastable_root ||
                line.end.reason == envelope_end::no_convergence)
        << static_cast<int>(line.end.reason);
    ASSERT_GE(line.n, 20);
    // The line ends where the feed splits on both sides.
    ASSERT_EQ(sides(z, line.t(line.n), line.p(line.n)), 1);
    EXPECT_TRUE(line.end.split_at(line.n));
    std::vector<int> v(static_cast<std::size_t>(line.n) + 2, 2);
    for (int j = 1; j <= line.n; ++j) v[j] = sides(z, line.t(j), line.p(j));
    v[line.n + 1] = v[line.n];
    v[0] = v[1];
    int on = 0;
    for (int j = 1; j <= line.n; ++j) {
      // Next to where the line leaves the boundary the side steps of the
      // line's own test may tell it differently from these.
      if (v[j - 1] != v[j] || v[j + 1] != v[j]) continue;
      if (v[j] == 1) {
        EXPECT_TRUE(line.end.split_at(j))
            << "point " << j << " at " << line.t(j) << " K, " << line.p(j) << " atm";
        EXPECT_EQ(line.labels(j), "") << "point " << j;
      } else if (v[j] == 0) {
        ++on;
        EXPECT_FALSE(line.end.split_at(j)) << "point " << j << " on the boundary";
      }
    }
    EXPECT_GE(on, lc.on_boundary);
  }
}

// Bubble lines that start where the feed splits on both sides, come onto
// the boundary and leave it again further on: sample 6 with 55 % of its
// gas and sample 12 with 60 % (end short), sample 12 with 35 % and sample
// 10 with 90 % and 95 % (end at their start pressure). The stretch from
// the start was taken to run up to the last point found on the boundary,
// past a later stretch, so the boundary between was drawn as split (15,
// 9 and 45 points); the later stretch between must still be found, with
// no turn or critical point labelled inside it.
TEST_F(EnvelopeShortEnd, StretchesPastTheOneFromTheStartAreMarkedAndNoMore) {
  struct line_case {
    int fluid;
    double f;         // gas fraction
    int on_boundary;  // points the reference finds on the boundary, at least
    int split;        // and where the feed splits on both sides
  };
  const line_case cases[] = {{6, 0.55, 12, 60},  {12, 0.60, 7, 50}, {12, 0.35, 40, 30},
                             {10, 0.90, 40, 25}, {10, 0.95, 40, 30}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f);
    CompVec z;
    test::task_line line;
    ASSERT_NO_FATAL_FAILURE(bubble_line(lc.fluid, lc.f, z, line));
    ASSERT_GE(line.n, 60);
    std::vector<int> v(static_cast<std::size_t>(line.n) + 2, 2);
    for (int j = 1; j <= line.n; ++j) v[j] = sides(z, line.t(j), line.p(j));
    v[line.n + 1] = v[line.n];
    v[0] = v[1];
    ASSERT_EQ(v[1], 1);
    int on = 0, split = 0;
    for (int j = 1; j <= line.n; ++j) {
      if (v[j - 1] != v[j] || v[j + 1] != v[j]) continue;
      if (v[j] == 0) {
        ++on;
        EXPECT_FALSE(line.end.split_at(j))
            << "point " << j << " at " << line.t(j) << " K, " << line.p(j) << " atm";
      } else if (v[j] == 1) {
        ++split;
        EXPECT_TRUE(line.end.split_at(j))
            << "point " << j << " at " << line.t(j) << " K, " << line.p(j) << " atm";
        EXPECT_EQ(line.labels(j), "") << "point " << j;
      }
    }
    EXPECT_GE(on, lc.on_boundary);
    EXPECT_GE(split, lc.split);
  }
}

}  // namespace
}  // namespace varnok
