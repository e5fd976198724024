// Envelope lines of sample oils mixed with their gases that pass a critical
// point (one, or a second one close by) or run onto a branch where a phase
// would sit on the root of the cubic that is not its stable one. Every
// point is checked on each phase's root of lowest Gibbs energy, and points
// beyond the critical point against the highest unstable pressure that the
// stability criterion alone gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/phase_envelope.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/sampledb/task_line.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

// Largest |ln f_i(x) - ln f_i(y)| at a traced point with both phases on
// their roots of lowest Gibbs energy (selector 0), or the incipient
// phase's miss of a unit amount.
double stable_root_gap(int nc, const CompVec& z, double beta, double t, double p,
                       const CompVec& k) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    x(i) = beta > 0.5 ? z(i) / k(i) : z(i);
    y(i) = beta > 0.5 ? z(i) : z(i) * k(i);
    sx += x(i);
    sy += y(i);
  }
  CompVec lx, ly, dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  double zx = 0.0, zy = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, zx, x, lx, dt, dp, dn, aux);
  fugacity_dispatch(nc, 1, 0, flag, t, p, zy, y, ly, dt, dp, dn, aux);
  double gap = 0.0;
  for (int i = 1; i <= nc; ++i)
    gap = std::max(gap, std::fabs(lx(i) + std::log(x(i) / sx) - ly(i) - std::log(y(i) / sy)));
  return std::max(gap, std::fabs((beta > 0.5 ? sx : sy) - 1.0));
}

using traced_line = test::task_line;

class EnvelopeCritical : public testing::UiTest {
 protected:
  void load(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
    nc_ = app_settings.ncomp;
  }
  // (1 - f) oil + f gas g, each normalised first.
  void mix(int g, double f) { z_ = testing::typed_mixture(g, f); }
  // The oil with a fraction f of the gas of its first swelling experiment;
  // t_swell that experiment's temperature, K.
  void mix_swelling_gas(double f, double& t_swell) {
    int gas = 0;
    testing::first_swelling_gas(gas, t_swell);
    ASSERT_GT(gas, 0);
    mix(gas, f);
  }
  // The line as the envelope task traces its main line with the settings
  // of a new project (step 1.75, the temperature listed).
  traced_line trace(double beta, double t_listed) {
    return test::trace_task_line(nc_, z_, beta, t_listed);
  }
  // Every point at equal fugacities on the stable roots, and none repeats
  // the one before.
  void expect_sound(const traced_line& line, double beta) const {
    int off = 0, repeats = 0;
    for (int j = 1; j <= line.n; ++j) {
      if (line.labels(j) == "CRIT") continue;  // K = 1 there
      CompVec k;
      for (int i = 1; i <= nc_; ++i) k(i) = line.k(i, j);
      const double gap = stable_root_gap(nc_, z_, beta, line.t(j), line.p(j), k);
      if (!(gap <= 1e-6) && ++off <= 3)
        ADD_FAILURE() << "point " << j << " at " << line.t(j) << " K, " << line.p(j)
                      << " atm: ln f differ by " << gap << " on the stable roots";
      // Points where the feed splits on both sides keep no label: an
      // extreme there may coincide with its neighbour.
      if (j > 1 && line.labels(j).empty() && line.labels(j - 1).empty() && !line.end.split_at(j) &&
          !line.end.split_at(j - 1) &&
          std::round(line.t(j) * 1e4) == std::round(line.t(j - 1) * 1e4) &&
          std::round(line.p(j) * 1e4) == std::round(line.p(j - 1) * 1e4))
        ++repeats;
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(repeats, 0);
  }
  // The traced point j against the highest unstable pressure at its
  // temperature.
  void expect_on_boundary(const traced_line& line, int j) const {
    eos_setup(nc_, app_settings.eos_code, line.t(j));
    const test::reference_boundary b =
        test::reference_saturation(nc_, z_, line.t(j), 1.02 * line.p(j) + 5.0, 1.0, 1e-9);
    ASSERT_EQ(b.kind, 0) << "point " << j << " at " << line.t(j) << " K";
    EXPECT_NEAR(line.p(j), b.p, 1e-4 * b.p) << "point " << j << " at " << line.t(j) << " K";
  }
  // The first unlabelled point after `from` below temperature t.
  static int first_below(const traced_line& line, int from, double t) {
    for (int j = from; j <= line.n; ++j)
      if (line.labels(j).empty() && line.t(j) < t) return j;
    return 0;
  }

  int nc_ = 0;
  CompVec z_;
};

// Dew lines that meet a critical point near the top of the envelope (and on
// 4/0.40 a second one close by) pass it and go on to an ordinary end.
TEST_F(EnvelopeCritical, DewLinesPassTheirCriticalPointsToTheirEnd) {
  struct mix_case {
    int fluid, gas;
    double f;
    double t_passed;  // K, below where the line once ended short
    double t_beyond;  // K, a temperature the branch beyond reaches
  };
  // Sample 9 with Gas 1 half and half; sample 4 with 40 % of its gas,
  // passing its second critical point near 335.9 K, 406.4 atm; sample 9
  // with 40 %, which stopped on a prediction towards 50 K; sample 6 with
  // 65 % of its swelling gas (gas 2), critical near 335.7 K and again near
  // 300.2 K, which crept to a stop at 301.15 K held at T and P; sample 5
  // with 70 %, whose line runs almost on the critical state from about
  // 395 K to 372 K (critical near 385.6 K and again near 374.5 K) and
  // crept to a stop at 385.65 K.
  const mix_case cases[] = {
      {9, 1, 0.50, 396.9, 300.0}, {4, 1, 0.40, 335.8, 300.0}, {9, 1, 0.40, 362.4, 300.0},
      {6, 2, 0.65, 300.0, 250.0}, {5, 1, 0.70, 387.0, 300.0}};
  for (const mix_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << c.fluid << ", gas fraction " << c.f);
    load(c.fluid);
    mix(c.gas, c.f);
    const traced_line dew = trace(1.0, 350.0);
    ASSERT_GE(dew.n, 20);
    expect_sound(dew, 1.0);
    EXPECT_FALSE(envelope_ended_short(dew.end.reason)) << static_cast<int>(dew.end.reason);
    // Past the critical point, and far on beyond it.
    const int crit = dew.find("CRIT");
    ASSERT_GT(crit, 0) << "no critical point";
    EXPECT_GT(dew.t(crit), c.t_beyond);
    // The place where the line stopped short is passed.
    EXPECT_LT(dew.t(dew.n), c.t_passed);
    const int beyond = first_below(dew, crit, c.t_beyond);
    ASSERT_GT(beyond, 0) << "the line ends at " << dew.t(dew.n) << " K";
    EXPECT_GE(dew.n - crit, 15);
    // The branch beyond the critical point is the phase boundary.
    expect_on_boundary(dew, beyond);
    expect_on_boundary(dew, (crit + beyond) / 2);
    // The first point past the last critical point that is well off the
    // critical state (on 5/0.70 the far end of the stretch jumped across)
    // is no trivial solution and lies on the boundary.
    int last_crit = crit;
    while (dew.find("CRIT", last_crit + 1) > 0) last_crit = dew.find("CRIT", last_crit + 1);
    int off = 0;
    for (int j = last_crit + 1; j <= dew.n && off == 0; ++j) {
      double lnk = 0.0;
      for (int i = 1; i <= nc_; ++i) lnk = std::max(lnk, std::fabs(std::log(dew.k(i, j))));
      if (dew.labels(j).empty() && lnk > 0.01) off = j;
    }
    ASSERT_GT(off, 0);
    expect_on_boundary(dew, off);
  }
}

// Sample 13's oil with 95 % gas: beyond its cusp near 304 K the bubble line
// went down to 1.1 atm with the feed on its liquid root where its vapour
// root has the lower Gibbs energy. No point lies on such a root: the line
// ends at the cusp's side and says why. (The feed splits on both sides of
// this whole line, so its cusp keeps no label.)
TEST_F(EnvelopeCritical, NoBubblePointOnAMetastableRoot) {
  load(13);
  mix(1, 0.95);
  const traced_line bubble = trace(0.0, 350.0);
  ASSERT_GE(bubble.n, 10);
  expect_sound(bubble, 0.0);
  EXPECT_TRUE(envelope_ended_short(bubble.end.reason));
  int cusp = 1;
  for (int j = 2; j <= bubble.n; ++j)
    if (bubble.t(j) > bubble.t(cusp)) cusp = j;
  ASSERT_GT(cusp, 1);
  ASSERT_LT(cusp, bubble.n);
  for (int j = cusp; j <= bubble.n; ++j) EXPECT_GT(bubble.p(j), 50.0) << "point " << j;
}

// Sample 9 half and half traced from its bubble side ends where the
// incipient phase would leave its stable root; the extremes it labels are
// those of the whole line, not turns of its end.
TEST_F(EnvelopeCritical, BubbleSideEndsWithItsReasonAndKeepsItsExtremes) {
  load(9);
  mix(1, 0.5);
  const traced_line bubble = trace(0.0, 350.0);
  ASSERT_GE(bubble.n, 10);
  expect_sound(bubble, 0.0);
  ASSERT_TRUE(envelope_ended_short(bubble.end.reason));
  EXPECT_EQ(bubble.end.t, bubble.t(bubble.n));
  double t_top = 0.0, p_top = 0.0;
  for (int j = 1; j <= bubble.n; ++j) {
    t_top = std::max(t_top, bubble.t(j));
    p_top = std::max(p_top, bubble.p(j));
  }
  for (int j = 1; j <= bubble.n; ++j) {
    if (bubble.labels(j) == "TMAX") {
      EXPECT_GE(bubble.t(j), t_top * (1.0 - 1e-6)) << j;
    }
    if (bubble.labels(j) == "PMAX") {
      EXPECT_GE(bubble.p(j), p_top * (1.0 - 1e-6)) << j;
    }
  }
}

// Gas-rich bubble lines of sample oils with their swelling gas that went on
// for some points with the incipient vapour on its vapour root where its
// liquid root is lower in Gibbs energy by a hair: every point stored holds
// equal fugacities on the stable roots.
TEST_F(EnvelopeCritical, GasRichBubbleLinesStayOnTheLowestGibbsRoot) {
  const struct {
    int fluid;
    double f;
  } cases[] = {{3, 0.45}, {3, 0.90}, {4, 0.25}, {8, 0.60}, {8, 0.90}, {9, 0.85}};
  for (const auto& mc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << mc.fluid << ", gas fraction " << mc.f);
    load(mc.fluid);
    double t_swell = 0.0;
    ASSERT_NO_FATAL_FAILURE(mix_swelling_gas(mc.f, t_swell));
    const traced_line bubble = trace(0.0, t_swell);
    ASSERT_GE(bubble.n, 5);
    expect_sound(bubble, 0.0);
  }
}

// Sample 13's oil with 40 % of its swelling gas: at low temperature the dew
// line runs into a region where the feed splits on both sides of it and
// traced a loop there with extremes of its own. A point of the line is on
// the phase boundary only when the feed is stable on one side of it: the
// others are marked and keep no label.
TEST_F(EnvelopeCritical, DewLineStaysWhereTheFeedIsStableOnOneSide) {
  load(13);
  double t_swell = 0.0;
  ASSERT_NO_FATAL_FAILURE(mix_swelling_gas(0.40, t_swell));
  const traced_line dew = trace(1.0, t_swell);
  ASSERT_GE(dew.n, 20);
  int inside = 0, marked = 0;
  for (int j = 1; j <= dew.n; ++j) {
    if (dew.end.split_at(j)) {
      ++marked;
      EXPECT_EQ(dew.labels(j), "") << "point " << j;
      continue;
    }
    if (!dew.labels(j).empty()) continue;
    eos_setup(nc_, app_settings.eos_code, dew.t(j));
    const test::reference_verdict above =
        test::reference_stability(nc_, z_, dew.t(j), dew.p(j) * (1.0 + 1e-3));
    const test::reference_verdict below =
        test::reference_stability(nc_, z_, dew.t(j), dew.p(j) * (1.0 - 1e-3));
    if (above.unstable && below.unstable && ++inside <= 3)
      ADD_FAILURE() << "point " << j << " at " << dew.t(j) << " K, " << dew.p(j)
                    << " atm: the feed splits on both sides (tm " << above.tm << ", "
                    << below.tm << ")";
  }
  EXPECT_EQ(inside, 0);
  EXPECT_GT(marked, 0);
  // It is traced on through that region to an ordinary end.
  EXPECT_FALSE(envelope_ended_short(dew.end.reason)) << static_cast<int>(dew.end.reason);
}

}  // namespace
}  // namespace varnok
