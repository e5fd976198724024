// Critical points on the dew line of sample 5's oil with 70 % of its first
// gas, opened as a user opens the sample and traced as the envelope task
// traces its main line. The line runs for several kelvin almost on the
// critical state, where the specified ln K changes sign more than once; the
// report must name one critical point there, not one per sign change. Each
// label must sit among dew points (equal fugacities of feed and incipient
// liquid) with K-values close to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/phase_envelope.h"
#include "project/project_sections.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/sampledb/task_line.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

class EnvelopeCriticalLabels : public testing::UiTest {};

TEST_F(EnvelopeCriticalLabels, OneLabelWhereTheLineRunsOnTheCriticalState) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(5));
  const int nc = app_settings.ncomp;
  // The gas fraction as a user types it; near the critical state the line
  // is sensitive to the last bit of the feed.
  const double gas = 0.70;
  const CompVec z = testing::typed_mixture(1, gas);
  const auto& [n, t, p, labels, k, end] = test::trace_task_line(nc, z, 1.0, 350.0);
  std::vector<int> crit;
  for (int j = 1; j <= n; ++j)
    if (labels(j) == "CRIT") crit.push_back(j);
  ASSERT_FALSE(crit.empty()) << n << " points";

  // Largest |ln K| of point j when it is a dew point: the incipient liquid
  // x = z / K at a unit amount and at equal fugacities with the feed on
  // the roots of lowest Gibbs energy; 0 otherwise.
  auto off_critical = [&](int j) {
    CompVec x, lnphi_x, lnphi_z;
    double sx = 0.0, lnk = 0.0, zx = 0.0, zz = 0.0;
    for (int i = 1; i <= nc; ++i) {
      x(i) = z(i) / k(i, j);
      sx += x(i);
      lnk = std::max(lnk, std::fabs(std::log(k(i, j))));
    }
    eos_setup(nc, app_settings.eos_code, t(j));
    test::reference_lnphi(nc, x, t(j), p(j), lnphi_x, zx);
    test::reference_lnphi(nc, z, t(j), p(j), lnphi_z, zz);
    double gap = std::fabs(sx - 1.0);
    for (int i = 1; i <= nc; ++i)
      gap =
          std::max(gap, std::fabs(std::log(x(i) / sx) + lnphi_x(i) - std::log(z(i)) - lnphi_z(i)));
    return gap <= 1e-6 ? lnk : 0.0;
  };
  // Each label marks a critical state: the points next to it are dew
  // points with K-values close to 1.
  for (int c : crit) {
    SCOPED_TRACE(::testing::Message() << "CRIT at " << t(c) << " K, " << p(c) << " atm");
    ASSERT_GT(c, 1);
    ASSERT_LT(c, n);
    const double before = off_critical(c - 1), after = off_critical(c + 1);
    EXPECT_GT(before, 0.0);
    EXPECT_LT(before, 0.05);
    EXPECT_GT(after, 0.0);
    EXPECT_LT(after, 0.05);
  }
  // One critical point, one label: two labels within 1 % of each other in
  // T and in P name the same point twice.
  for (std::size_t a = 0; a < crit.size(); ++a)
    for (std::size_t b = a + 1; b < crit.size(); ++b)
      EXPECT_FALSE(std::fabs(t(crit[b]) / t(crit[a]) - 1.0) < 0.01 &&
                   std::fabs(p(crit[b]) / p(crit[a]) - 1.0) < 0.01)
          << "CRIT at " << t(crit[a]) << " K, " << p(crit[a]) << " atm and again at " << t(crit[b])
          << " K, " << p(crit[b]) << " atm";
}

// The same line with the feed normalised as the envelope task takes it.
// Below its critical point it runs for some 30 K with every K-value within
// 0.5 % of 1: that stretch must be traced, each step in T no longer than
// 2 % (the line there is nearly straight, but a longer step across it is a
// jump over points the corrector could not reach), with each point on the
// phase boundary by the reference stability test (the feed splits 0.2 %
// below the point's pressure and not 0.2 % above), and with one "CRIT"
// for the one passage across the critical state.
TEST_F(EnvelopeCriticalLabels, TracesTheStretchBesideTheCriticalState) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(5));
  const int nc = app_settings.ncomp;
  const CompVec z = testing::normalised(testing::typed_mixture(1, 0.70));
  const auto& [n, t, p, labels, k, end] = test::trace_task_line(nc, z, 1.0, 350.0);
  ASSERT_EQ(end.reason, envelope_end::max_pressure) << n << " points";
  auto near_critical = [&](int j) {
    for (int i = 1; i <= nc; ++i)
      if (!(std::fabs(std::log(k(i, j))) < 0.05)) return false;
    return true;
  };
  auto on_boundary = [&](int j) {
    eos_setup(nc, app_settings.eos_code, t(j));
    return test::reference_stability(nc, z, t(j), p(j) * (1.0 - 2e-3)).unstable &&
           !test::reference_stability(nc, z, t(j), p(j) * (1.0 + 2e-3)).unstable;
  };
  int crit = 0, stretch = 0;
  for (int j = 1; j <= n; ++j) {
    if (labels(j) == "CRIT") {
      ++crit;
      continue;
    }
    if (!near_critical(j)) continue;
    ++stretch;
    // The previous ordinary point.
    int i = j - 1;
    while (i >= 1 && !labels(i).empty()) --i;
    if (i < 1 || !near_critical(i)) continue;
    const double step = std::fabs(std::log(t(j) / t(i)));
    EXPECT_LE(step, 0.02) << "from " << t(i) << " K, " << p(i) << " atm to " << t(j) << " K, "
                          << p(j) << " atm";
    // Where the line steps across, both ends lie on the boundary.
    if (step > 2e-3) {
      EXPECT_TRUE(on_boundary(i)) << t(i) << " K, " << p(i) << " atm";
      EXPECT_TRUE(on_boundary(j)) << t(j) << " K, " << p(j) << " atm";
    }
  }
  EXPECT_GE(stretch, 10);
  EXPECT_EQ(crit, 1);
}

}  // namespace
}  // namespace varnok
