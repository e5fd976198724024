// Capillary envelope lines of sample oils mixed with their swelling gases.
// In a 1 m pore the capillary pressure is about 1e-7 atm: every point holds
// equal fugacities with each phase on its root of lowest Gibbs energy, no
// point repeats the one before, a line does not crawl to a stop, and it
// runs as far as the plain line of the same mixture. In a 10 nm pore every
// point satisfies the capillary equations, the vapour above the liquid by
// 2 sigma / r. In pores of 10 and 100 nm, the radius typed in its dialog, a
// line that ends as complete has not run back over the stretch it traced,
// nor crawled to a stop just inside its bound or where the plain line
// runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_envelope.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/sampledb/task_line.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"
#include "ui/envelope_settings.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

struct capillary_trace {
  int n = 0, status = -9;
  DynVec<double> t{1001}, p{2002};
  DynMat<double> k{MAXNC, 1001};
  envelope_outcome end;
};

// Largest |ln f_i(x at p_x) - ln f_i(y at p_y)| with both phases on their
// roots of lowest Gibbs energy, or the phases' miss of a unit amount.
double stable_root_gap(int nc, const CompVec& z, double beta, double t, double p_x, double p_y,
                       const CompVec& k) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  test::phases_from_k(nc, z, beta, k, x, y, sx, sy);
  CompVec lx, ly, dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  double zx = 0.0, zy = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p_x, zx, x, lx, dt, dp, dn, aux);
  fugacity_dispatch(nc, 1, 0, flag, t, p_y, zy, y, ly, dt, dp, dn, aux);
  double gap = std::max(std::fabs(sx - 1.0), std::fabs(sy - 1.0));
  for (int i = 1; i <= nc; ++i)
    gap = std::max(
        gap, std::fabs(lx(i) + std::log(x(i) / sx * p_x) - ly(i) - std::log(y(i) / sy * p_y)));
  return gap;
}

class CapillaryTrace : public testing::UiTest {
 protected:
  void load(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(entry, gas_, t_swell_));
    nc_ = app_settings.ncomp;
  }
  void mix(double f) { z_ = testing::typed_mixture(gas_, f); }
  // The sample loaded, unless load_once loaded it last.
  void load_once(int entry) {
    if (entry == loaded_) return;
    load(entry);
    loaded_ = entry;
  }
  // The line of the sample's oil with gas fraction f (phase fraction beta)
  // in a pore of the radius typed in its dialog (m).
  capillary_trace pore_case(int entry, double f, double beta, const char* radius) {
    load_once(entry);
    testing::type_pore_radius(radius);
    EXPECT_TRUE(capillary_switch);
    mix(f);
    return trace(beta, pore_radius);
  }
  // The line, with its point inserted at t_ins (K; 0: the swelling test's
  // temperature).
  capillary_trace trace(double beta, double r, double t_ins = 0.0) {
    eos_setup(nc_, app_settings.eos_code, t_swell_);
    capillary_trace c;
    Vec<double, 1> t_list, p_list;
    t_list(1) = t_ins > 0.0 ? t_ins : t_swell_;
    DynVec<std::string> labels(1001);
    c.end = phase_envelope_capillary(nc_, r, z_.head(nc_), beta, t_list.view(), c.n, c.t.view(),
                                     c.p.view(), c.k.view(), c.status);
    return c;
  }
  // The last point of the plain line of the mixture, traced as the envelope
  // task traces it.
  envelope_outcome plain_end(double beta) {
    return test::trace_task_line(nc_, z_, beta, t_swell_).end;
  }
  // Largest residual of the capillary equations at point j, in whichever
  // phase roles fit.
  double capillary_residual(const capillary_trace& c, int j, double beta, double r) const {
    double best = 1e300;
    for (int q = 0; q <= 1; ++q) {
      Vec<double, MAXNC + 3> u, f;
      for (int i = 1; i <= nc_; ++i) u(i) = std::log(c.k(i, j));
      u(nc_ + 1) = std::log(c.t(j));
      u(nc_ + 2) = std::log(q == 0 ? c.p(j) : c.p(c.n + j));
      u(nc_ + 3) = std::log(q == 0 ? c.p(c.n + j) : c.p(j));
      int st = 0;
      capillary_envelope_residual(nc_, q, u.view(), r, 1, u(1), z_.view(), beta, f.view(), st);
      if (st != 0) continue;
      double m = 0.0;
      for (int i = 1; i <= nc_ + 1; ++i) m = std::max(m, std::fabs(f(i)));
      m = std::max(m, std::fabs(f(nc_ + 2)) / std::max(c.p(j), c.p(c.n + j)));
      best = std::min(best, m);
    }
    return best;
  }

  int nc_ = 0, gas_ = 0;
  double t_swell_ = 0.0;
  CompVec z_;
  int loaded_ = 0;
};

TEST_F(CapillaryTrace, LinesOfSampleMixturesHoldTheirEquationsWithoutRepeats) {
  struct line_case {
    int fluid;
    double f, beta, r;  // gas fraction, phase fraction of the line, pore radius (m)
  };
  // Lines that once crawled to a stop, or stored points off equal
  // fugacities, in a 1 m pore; and lines in a 10 nm pore. In the 1 m pore
  // also: bubble lines whose last points had the incipient vapour on the
  // root of higher Gibbs energy past its spinodal (3/0.45, 8/0.60, 8/0.90,
  // 13/0.60), dew lines whose feed stays on its liquid-like root at low
  // pressure and that stopped far above it (12/0.45, 0.65, 0.95), and dew
  // lines that turned back onto themselves past the critical point
  // (4/0.20, 4/0.40). Dew lines that crept towards their critical point
  // with T or P specified and never crossed it, ending there or running
  // back to their own start (6/0.65, 9/0.50, 12/0.50, 12/0.55), or whose
  // long steps passed far from the plain line's end (5/0.55). A dew line
  // that crawled to a stop past its critical point, on a stretch where
  // every |ln K| is about 1e-3 (5/0.70).
  const line_case cases[] = {
      {3, 0.45, 1.0, 1.0},  {3, 0.50, 1.0, 1.0},  {9, 0.40, 1.0, 1.0},   {3, 0.70, 0.0, 1.0},
      {4, 0.45, 0.0, 1.0},  {5, 0.55, 0.0, 1.0},  {13, 0.70, 0.0, 1.0},  {3, 0.70, 0.0, 1e-8},
      {4, 0.45, 0.0, 1e-8}, {9, 0.40, 1.0, 1e-8}, {13, 0.70, 0.0, 1e-8}, {3, 0.45, 0.0, 1.0},
      {4, 0.20, 1.0, 1.0},  {4, 0.40, 1.0, 1.0},  {8, 0.60, 0.0, 1.0},   {8, 0.90, 0.0, 1.0},
      {12, 0.45, 1.0, 1.0}, {12, 0.65, 1.0, 1.0}, {12, 0.95, 1.0, 1.0},  {13, 0.60, 0.0, 1.0},
      {5, 0.55, 1.0, 1.0},  {6, 0.65, 1.0, 1.0},  {9, 0.50, 1.0, 1.0},   {12, 0.50, 1.0, 1.0},
      {12, 0.55, 1.0, 1.0}, {5, 0.70, 1.0, 1.0}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.r);
    load_once(lc.fluid);
    mix(lc.f);
    const bool bulk = lc.r >= 1.0;
    const envelope_outcome plain = bulk ? plain_end(lc.beta) : envelope_outcome{};
    const capillary_trace c = trace(lc.beta, lc.r);
    ASSERT_EQ(c.status, 0);
    EXPECT_GE(c.n, 5);
    int off = 0, repeats = 0;
    for (int j = 1; j <= c.n; ++j) {
      CompVec k;
      for (int i = 1; i <= nc_; ++i) k(i) = c.k(i, j);
      // At 1 m the phase roles do not matter: each phase is taken at
      // whichever of the two pressures, which differ by about 1e-7 atm.
      const double miss =
          bulk ? std::min(stable_root_gap(nc_, z_, lc.beta, c.t(j), c.p(j), c.p(c.n + j), k),
                          stable_root_gap(nc_, z_, lc.beta, c.t(j), c.p(c.n + j), c.p(j), k))
               : capillary_residual(c, j, lc.beta, lc.r);
      if (!(miss <= 1e-6) && ++off <= 3)
        ADD_FAILURE() << "point " << j << " of " << c.n << " at " << c.t(j) << " K, " << c.p(j)
                      << " atm: misses by " << miss;
      if (!bulk) {
        EXPECT_GT(c.p(c.n + j), c.p(j)) << "point " << j;  // vapour above liquid
      }
      if (j > 1 && std::round(c.t(j) * 1e4) == std::round(c.t(j - 1) * 1e4) &&
          std::round(c.p(j) * 1e4) == std::round(c.p(j - 1) * 1e4))
        ++repeats;
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(repeats, 0);
    // No crawl: in the 1 m pore the line ends at a pressure bound, or where
    // a phase would leave its stable root, not for want of a further point.
    if (!bulk) continue;
    const envelope_end why = c.end.reason;
    EXPECT_TRUE(why != envelope_end::no_convergence && why != envelope_end::no_progress &&
                why != envelope_end::no_prediction)
        << static_cast<int>(why);
    // The plain line's last point lies on the capillary line (to 1 % in T
    // and P): the capillary line neither stops before it nor turns away.
    EXPECT_LT(test::distance_to_line(c, plain.t, plain.p), 0.01)
        << "plain line ends at " << plain.t << " K, " << plain.p << " atm; the capillary line at "
        << c.t(c.n) << " K, " << c.p(c.n) << " atm";
  }
}

// The point's K-values.
CompVec k_of(int nc, const capillary_trace& c, int j) {
  CompVec k;
  for (int i = 1; i <= nc; ++i) k(i) = c.k(i, j);
  return k;
}

// Every point holds the pore's equations with the vapour above the liquid.
void expect_pore_line(int nc, const CompVec& z, double beta, double r, const capillary_trace& c) {
  int off = 0;
  for (int j = 1; j <= c.n; ++j) {
    const double miss =
        test::pore_point_miss(nc, z, beta, c.t(j), c.p(j), c.p(c.n + j), k_of(nc, c, j), r);
    if (!(miss <= 1e-6) && ++off <= 3)
      ADD_FAILURE() << "point " << j << " at " << c.t(j) << " K: misses by " << miss;
    // Next to the critical state 2 sigma / r falls below the pressure's
    // rounding and the two pressures meet.
    double lnk_max = 0.0;
    for (int i = 1; i <= nc; ++i) lnk_max = std::max(lnk_max, std::fabs(std::log(c.k(i, j))));
    if (lnk_max >= 0.01) {
      EXPECT_GT(c.p(c.n + j), c.p(j)) << "point " << j;
    } else {
      EXPECT_GE(c.p(c.n + j), c.p(j)) << "point " << j;
    }
  }
  EXPECT_EQ(off, 0);
}

// Lines that ran back over themselves to their own start and ended there
// as if complete. A line that ends at a pressure bound has not come back
// to where it began; one that turned back says so, and one that ends
// before it would turn, where its incipient phase held on its liquid root
// would leave its stable root, says that.
TEST_F(CapillaryTrace, NoLineEndsCompleteAfterRunningBackToItsStart) {
  struct line_case {
    int fluid;
    double f, beta;      // gas fraction, phase fraction of the line
    const char* radius;  // as typed in the dialog, m
  };
  const line_case cases[] = {{12, 0.70, 1.0, "1e-8"},
                             {13, 0.50, 0.0, "1e-8"},
                             {13, 0.50, 0.0, "1e-7"},
                             {13, 0.45, 1.0, "1e-7"},
                             {10, 0.95, 1.0, "1e-7"}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.radius);
    const capillary_trace c = pore_case(lc.fluid, lc.f, lc.beta, lc.radius);
    const envelope_end reason = c.end.reason;
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    const bool complete =
        reason == envelope_end::start_pressure || reason == envelope_end::max_pressure;
    if (complete) {
      const double back = std::hypot(std::log(c.t(c.n) / c.t(1)), std::log(c.p(c.n) / c.p(1)));
      EXPECT_GT(back, 0.05) << "ends at " << c.t(c.n) << " K, " << c.p(c.n)
                            << " atm, where it began";
    } else {
      // Ended before it ran back: where it turned, or where it left the
      // pore boundary on the way.
      EXPECT_TRUE(reason == envelope_end::turned_back || reason == envelope_end::left_boundary ||
                  reason == envelope_end::metastable_root)
          << static_cast<int>(reason);
    }
    expect_pore_line(nc_, z_, lc.beta, pore_radius, c);
  }
}

// Lines that came to their last point just inside the lower pressure bound
// and crawled there, ending for want of progress: each ends at the bound,
// its last point one phase's pressure at 1.01 atm on the pore's equations.
TEST_F(CapillaryTrace, LinesReachingTheLowerBoundEndThere) {
  struct line_case {
    int fluid;
    double f, beta;
    const char* radius;
  };
  const line_case cases[] = {{4, 0.00, 0.0, "1e-7"}, {13, 0.40, 1.0, "1e-8"}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.radius);
    load(lc.fluid);
    testing::type_pore_radius(lc.radius);
    mix(lc.f);
    const capillary_trace c = trace(lc.beta, pore_radius);
    const envelope_end reason = c.end.reason;
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    EXPECT_EQ(reason, envelope_end::start_pressure) << static_cast<int>(reason);
    EXPECT_NEAR(std::min(c.p(c.n), c.p(2 * c.n)), 1.01, 1e-9);
    expect_pore_line(nc_, z_, lc.beta, pore_radius, c);
  }
}

// A point of a pore line is on the boundary of the feed's stability to its
// incipient phase in the pore: the feed, at its own pressure moved a little
// either way (the incipient phase 2 sigma / r above or below it), is unstable
// to a trial started from that phase on one side and stable on the other.
// Along sample 4's bubble line the feed is also unstable on both sides to a
// second, carbon dioxide-rich liquid (the line crosses a three-phase
// region), so trials from every start say nothing about the line. Points
// near the critical state, within rounding of it on both sides, are left out.
// Past their temperature maximum, lines of sample 13 with half its swelling
// gas (bubble) and of sample 10 with 95 % (dew) run on where the feed is
// unstable on both sides: those points are marked, not drawn as boundary,
// and are not judged here. A trial from
// the incipient phase that leaves it for another phase (a second liquid)
// says nothing of the line's own boundary, and that side is not judged:
// sample 10's bubble line with 90 % of its swelling gas in a 100 nm pore
// has such sides below about 232 K and runs on, on its boundary, as the
// plain line does.
TEST_F(CapillaryTrace, PointsSeparateStableFromUnstableFeed) {
  struct line_case {
    int fluid;
    double f, beta;      // gas fraction, phase fraction of the line
    const char* radius;  // as typed in the dialog, m
    bool left;           // the line is known to run off the boundary for a stretch
  };
  const line_case cases[] = {{4, 0.00, 0.0, "1e-7", false},
                             {13, 0.50, 0.0, "1e-8", true},
                             {13, 0.50, 0.0, "1e-7", true},
                             {10, 0.95, 1.0, "1e-7", true},
                             {10, 0.90, 0.0, "1e-7", false}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.radius);
    const capillary_trace c = pore_case(lc.fluid, lc.f, lc.beta, lc.radius);
    const envelope_end reason = c.end.reason;
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    EXPECT_FALSE(envelope_ended_short(reason) && reason != envelope_end::metastable_root)
        << static_cast<int>(reason);
    int checked = 0, off = 0, other = 0, marked = 0;
    for (int j = 1; j <= c.n; ++j) {
      if (c.end.split_at(j)) {
        ++marked;
        continue;
      }
      const CompVec k = k_of(nc_, c, j);
      double lnk_max = 0.0;
      for (int i = 1; i <= nc_; ++i) lnk_max = std::max(lnk_max, std::fabs(std::log(k(i))));
      if (lnk_max < 0.1) continue;
      // The incipient phase: K z on a bubble-side line, z / K on a dew-side one.
      CompVec w;
      for (int i = 1; i <= nc_; ++i) w(i) = lc.beta < 0.5 ? k(i) * z_(i) : z_(i) / k(i);
      const double p_feed =
          test::pore_feed_pressure(nc_, z_, lc.beta, c.t(j), c.p(j), c.p(c.n + j), k, pore_radius);
      double sw = 0.0;
      for (int i = 1; i <= nc_; ++i) sw += w(i);
      for (int i = 1; i <= nc_; ++i) w(i) /= sw;
      // The side's verdict, where the trial stayed on the incipient phase's
      // stationary point (or, stable, fell onto the feed).
      const auto side = [&](double p_side, bool& unstable) {
        CompVec reached;
        for (int i = 1; i <= nc_; ++i) reached(i) = -1.0;  // no trial converged
        unstable = test::reference_pore_unstable(nc_, z_, c.t(j), p_side, pore_radius, &w, true,
                                                 &reached);
        double apart = 0.0, from_w = 0.0, from_z = 0.0;
        for (int i = 1; i <= nc_; ++i) {
          apart = std::max(apart, std::fabs(w(i) - z_(i)));
          from_w = std::max(from_w, std::fabs(reached(i) - w(i)));
          from_z = std::max(from_z, std::fabs(reached(i) - z_(i)));
        }
        return from_w <= 0.2 * apart || (!unstable && from_z <= 0.2 * apart);
      };
      bool below = false, above = false;
      if (!side(p_feed * (1.0 - 1e-3), below) || !side(p_feed * (1.0 + 1e-3), above)) {
        ++other;
        continue;
      }
      if (below == above && ++off <= 3)
        ADD_FAILURE() << "point " << j << " of " << c.n << " at " << c.t(j) << " K, feed at "
                      << p_feed << " atm: " << (below ? "unstable" : "stable")
                      << " on both sides";
      ++checked;
    }
    EXPECT_EQ(off, 0);
    // A line that runs where the feed splits to another phase on both sides
    // may be marked from its start.
    EXPECT_GE(checked + marked, 3) << other << " points with a trial that left for another phase";
    if (lc.left) {
      EXPECT_GT(marked, 0);
    }
  }
}

// Dew lines in a 10 nm pore that crawled to a stop near 370 K, every point
// on the pore's equations, where the plain line of the same mixture runs on
// to its maximum pressure: they run on as far. So does a dew line in a
// 100 nm pore that once turned back near 288 K / 164 atm, where its steps
// shrink and the specified variable changes. So does a bubble line in a
// 100 nm pore along which the feed is unstable on both sides to a second
// liquid, though the incipient phase's own trial is stable on one side and
// unstable on the other: the line is on its boundary.
TEST_F(CapillaryTrace, LinesThePlainLineRunsPastDoNotEndShort) {
  struct line_case {
    int fluid;
    double f, beta;
    const char* radius;
  };
  const line_case cases[] = {
      {8, 0.60, 1.0, "1e-8"}, {9, 0.55, 1.0, "1e-8"}, {13, 0.45, 1.0, "1e-7"},
      {10, 0.90, 0.0, "1e-7"}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.radius);
    load(lc.fluid);
    testing::type_pore_radius(lc.radius);
    mix(lc.f);
    const envelope_outcome plain = plain_end(lc.beta);
    ASSERT_FALSE(envelope_ended_short(plain.reason)) << static_cast<int>(plain.reason);
    const capillary_trace c = trace(lc.beta, pore_radius);
    const envelope_end reason = c.end.reason;
    ASSERT_EQ(c.status, 0);
    EXPECT_FALSE(envelope_ended_short(reason))
        << static_cast<int>(reason) << ", last point " << c.t(c.n) << " K, " << c.p(c.n) << " atm";
    expect_pore_line(nc_, z_, lc.beta, pore_radius, c);
  }
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Whether w at (t, p) has two roots of the cubic.
bool two_roots(int nc, const CompVec& w, double t, double p) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, z, w, lnphi, dt, dp, dn, aux);
  return aux(1) > 0.0;
}

// Sample 12's oil with its swelling gas, dew lines in a 10 nm pore. At low
// temperature the lines bound two liquids: the feed, in the vapour's role,
// is liquid-like, and further down its cubic gains a vapour root. The
// lines once crawled to a stop there. They follow the pore's boundary down
// to the lower pressure bound, as the plain line runs down to its start
// pressure: every point holds the pore's equations, and where the feed has
// two roots it is stable in the pore on one side of the point and unstable
// on the other to the incipient liquid.
TEST_F(CapillaryTrace, LiquidLikeFeedInTheVapourRoleFollowsThePoreBoundary) {
  const double beta = 1.0;
  load(12);
  testing::type_pore_radius("1e-8");
  for (const double f : {0.45, 0.65, 0.95}) {
    SCOPED_TRACE(::testing::Message() << "fluid 12, gas fraction " << f);
    mix(f);
    const envelope_outcome plain = plain_end(beta);
    ASSERT_FALSE(envelope_ended_short(plain.reason)) << static_cast<int>(plain.reason);
    const capillary_trace c = trace(beta, pore_radius);
    const envelope_end reason = c.end.reason;
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    EXPECT_FALSE(envelope_ended_short(reason))
        << static_cast<int>(reason) << ", last point " << c.t(c.n) << " K, " << c.p(c.n) << " atm";
    // 2 sigma / r is about 1e-5 atm here: the plain line's end lies on the
    // pore line.
    EXPECT_LT(test::distance_to_line(c, plain.t, plain.p), 0.01)
        << "plain line ends at " << plain.t << " K, " << plain.p << " atm; the pore line at "
        << c.t(c.n) << " K, " << c.p(c.n) << " atm";
    expect_pore_line(nc_, z_, beta, pore_radius, c);
    int checked = 0;
    double t_ins = 0.0;  // between two points where the feed has two roots
    int last_two = -1;
    for (int j = 1; j <= c.n; ++j) {
      const CompVec k = k_of(nc_, c, j);
      const double p_feed =
          test::pore_feed_pressure(nc_, z_, beta, c.t(j), c.p(j), c.p(c.n + j), k, pore_radius);
      if (!two_roots(nc_, z_, c.t(j), p_feed)) continue;
      if (last_two == j - 1 && t_ins == 0.0) t_ins = 0.5 * (c.t(j - 1) + c.t(j));
      last_two = j;
      CompVec w;
      for (int i = 1; i <= nc_; ++i) w(i) = z_(i) / k(i);
      const bool below = test::reference_pore_unstable(nc_, z_, c.t(j), p_feed * (1.0 - 1e-3),
                                                       pore_radius, &w, true);
      const bool above = test::reference_pore_unstable(nc_, z_, c.t(j), p_feed * (1.0 + 1e-3),
                                                       pore_radius, &w, true);
      EXPECT_NE(below, above) << "point " << j << " of " << c.n << " at " << c.t(j)
                              << " K, feed at " << p_feed << " atm: unstable below " << below
                              << ", above " << above;
      ++checked;
    }
    EXPECT_GE(checked, 1);  // the stretch where the feed's cubic has two roots
    // A point inserted there is solved on the line, its feed on the same root.
    if (t_ins == 0.0) continue;
    const capillary_trace ins = trace(beta, pore_radius, t_ins);
    int at = 0;
    for (int j = 1; j <= ins.n; ++j)
      if (ins.t(j) == t_ins) at = j;
    ASSERT_GT(at, 0) << "no point inserted at " << t_ins << " K";
    EXPECT_LE(test::pore_point_miss(nc_, z_, beta, t_ins, ins.p(at), ins.p(ins.n + at),
                                    k_of(nc_, ins, at), pore_radius),
              1e-6)
        << "inserted at " << t_ins << " K, " << ins.p(at) << " atm";
  }
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Dew lines of sample oils with part of their swelling gas, which run into
// a region where the feed splits on both sides of the line to a second
// liquid while the incipient phase's own trial still finds its boundary
// there. They are traced through it: at 1 m the pore line ends where the
// plain line does, both with points marked there; at 100 nm no point it
// draws as boundary has the feed unstable on both sides for any trial phase.
TEST_F(CapillaryTrace, LinesRunThroughWhereTheFeedSplitsOnBothSides) {
  const struct {
    int fluid;
    double f;
    bool small_pore;  // checked at 100 nm too
  } cases[] = {{5, 0.40, true}, {12, 0.80, false}};
  for (const auto& mc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << mc.fluid << ", gas fraction " << mc.f);
    load(mc.fluid);
    mix(mc.f);
    testing::type_pore_radius("1");
    const envelope_outcome plain = plain_end(1.0);
    ASSERT_FALSE(envelope_ended_short(plain.reason)) << static_cast<int>(plain.reason);
    const capillary_trace one = trace(1.0, pore_radius);
    const envelope_outcome end = one.end;
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(end.reason, plain.reason)
        << static_cast<int>(end.reason) << ", last point " << end.t << " K, " << end.p << " atm";
    EXPECT_LT(std::fabs(std::log(end.t / plain.t)), 0.01) << end.t << " K, plain " << plain.t;
    // At the start pressure the pore line places its last point on the
    // bound, the plain line keeps its last point above it.
    if (end.reason != envelope_end::start_pressure) {
      EXPECT_LT(std::fabs(std::log(end.p / plain.p)), 0.03) << end.p << " atm, plain " << plain.p;
    }
    int marked = 0;
    for (int j = 1; j <= one.n; ++j) marked += one.end.split_at(j) ? 1 : 0;
    EXPECT_GT(marked, 0);
    if (!mc.small_pore) continue;

    testing::type_pore_radius("1e-7");
    const capillary_trace c = trace(1.0, pore_radius);
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    int checked = 0;
    for (int j = 2; j < c.n; ++j) {
      if (c.end.split_at(j)) continue;
      const CompVec k = k_of(nc_, c, j);
      double lnk_max = 0.0;
      for (int i = 1; i <= nc_; ++i) lnk_max = std::max(lnk_max, std::fabs(std::log(k(i))));
      if (lnk_max < 0.1) continue;
      CompVec w;
      double sw = 0.0;
      for (int i = 1; i <= nc_; ++i) {
        w(i) = z_(i) / k(i);  // the incipient phase of a dew-side line
        sw += w(i);
      }
      for (int i = 1; i <= nc_; ++i) w(i) /= sw;
      const double p_feed =
          test::pore_feed_pressure(nc_, z_, 1.0, c.t(j), c.p(j), c.p(c.n + j), k, pore_radius);
      // A step of 1e-3 across the chord through the neighbours, in ln T, ln P.
      double dt = std::log(c.t(j + 1) / c.t(j - 1)), dp = std::log(c.p(j + 1) / c.p(j - 1));
      const double len = std::hypot(dt, dp);
      dt /= len;
      dp /= len;
      bool both = true;
      for (const double side : {-1.0, 1.0})
        both = both && test::reference_pore_unstable(nc_, z_, c.t(j) * std::exp(-side * 1e-3 * dp),
                                                     p_feed * std::exp(side * 1e-3 * dt),
                                                     pore_radius, &w);
      EXPECT_FALSE(both) << "point " << j << " of " << c.n << " at " << c.t(j) << " K, "
                         << p_feed << " atm";
      ++checked;
    }
    EXPECT_GE(checked, 3);
  }
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Dew lines, the envelope task's default, that ran back over the stretch
// they had traced and ended turned_back where the line's steepest variable
// passed its extreme inside a step and the stepping went on in it: sample
// 5 with 45 % of its swelling gas in a 100 nm pore (at 297.5 K it turned,
// ending at 301.4 K / 306.8 atm) and sample 13 with 45 % in a 1 m pore (at
// 284.3 K). The boundary goes on past there: at temperatures the line had
// not reached, the saturation point in the same pore lies on the drawn
// line, with the feed unstable in the pore just below it and stable just
// above by the independent criterion; each line goes on to its bound.
// Plain lines and bubble lines of the sample mixtures never ended so.
TEST_F(CapillaryTrace, LinesGoOnWhereTheirSteepestVariablePassesItsExtreme) {
  const struct {
    int fluid;
    double f;
    const char* radius;          // as typed in the dialog, m
    std::vector<double> t_past;  // K, below the lowest temperature the line once reached
  } cases[] = {{5, 0.45, "1e-7", {290.0, 270.0, 250.0, 240.0}},
               {13, 0.45, "1", {282.0, 278.0, 274.0}}};
  for (const auto& lc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fluid " << lc.fluid << ", gas fraction " << lc.f << ", r " << lc.radius);
    load(lc.fluid);
    testing::type_pore_radius(lc.radius);
    mix(lc.f);
    // A 1 m pore leaves the capillary switch off: the saturation point is
    // the bulk one, within 1e-7 atm of the pore's.
    const capillary_trace c = trace(1.0, pore_radius);
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    EXPECT_FALSE(envelope_ended_short(c.end.reason))
        << static_cast<int>(c.end.reason) << ", last point " << c.t(c.n) << " K, " << c.p(c.n)
        << " atm";
    if (pore_radius < 1e-6) expect_pore_line(nc_, z_, 1.0, pore_radius, c);
    const CompVec zn = testing::normalised(z_);
    for (const double t : lc.t_past) {
      const test::sat_out o = test::program_saturation(zn, t);
      ASSERT_EQ(o.status, 0) << t << " K";
      EXPECT_LT(test::distance_to_line(c, t, o.p_sat), 5e-3)
          << "saturation point " << t << " K, " << o.p_sat << " atm; the line ends at " << c.t(c.n)
          << " K, " << c.p(c.n) << " atm";
      // The incipient phase warms the criterion's trials.
      const CompVec& w = o.kind == 1 ? o.x : o.y;
      EXPECT_TRUE(
          test::reference_pore_unstable(nc_, zn, t, o.p_sat * (1.0 - 2e-3), pore_radius, &w))
          << t << " K, below " << o.p_sat << " atm";
      EXPECT_FALSE(
          test::reference_pore_unstable(nc_, zn, t, o.p_sat * (1.0 + 2e-3), pore_radius, &w))
          << t << " K, above " << o.p_sat << " atm";
    }
  }
}

// The criterion proves a feed unstable in a pore only with a trial that
// stands 2 sigma / r from the feed, sigma taken between the two. In a 10 nm
// pore the trial's pressure can swing between two values (sample 12 with
// 40 % of its gas at 187 K and 10 atm: 13.9 and 50.2 atm) and a trial
// taken at an unsettled pressure made the feed "unstable".
TEST_F(CapillaryTrace, TheCriterionsTrialStandsItsCapillaryPressureFromTheFeed) {
  load(12);
  testing::type_pore_radius("1e-8");
  mix(0.40);
  const CompVec zn = testing::normalised(z_);
  const double t = 187.0;
  eos_setup(nc_, app_settings.eos_code, t);
  eos_temp_matrix(t);
  CompVec lnf_z;
  for (const double p : {10.0, 15.0, 20.0, 25.0}) {
    SCOPED_TRACE(p);
    CompVec w;
    double p_w = 0.0;
    if (!test::reference_pore_unstable(nc_, zn, t, p, pore_radius, nullptr, false, &w, &p_w))
      continue;
    double rho_z = 0.0, rho_w = 0.0;
    CompVec lnf_w;
    test::pore_fugacities(nc_, zn, t, p, lnf_z, rho_z);
    test::pore_fugacities(nc_, w, t, p_w, lnf_w, rho_w);
    const double pcap = test::pore_capillary_atm(nc_, zn, rho_z, w, rho_w, pore_radius);
    EXPECT_NEAR(std::fabs(p_w - p), pcap, 1e-9 * p) << "trial at " << p_w << " atm";
  }
}

// Lines that end where no step converges and no jump off the trivial
// solution is found, on no stretch marked split: sample 13's gas alone in
// a 100 nm and a 10 nm pore, near 304.12 K and 72.77 atm. The feed is one
// component, so no trial composition parts from it: the boundary is where
// the liquid root at p and the vapour root at p + 2 sigma / r have equal
// fugacities. A little beyond the last point, along the line's last step
// in (ln T, ln P), no pressure across the line's continuation holds a
// vapour of lower fugacity than the liquid, and the last point stands
// next to the component's critical point: the line loses no boundary.
TEST_F(CapillaryTrace, LinesEndingWithoutConvergenceLoseNoBoundaryPastTheirEnd) {
  struct line_case {
    int fluid;
    double f;            // gas fraction
    const char* radius;  // as typed in the dialog, m
  };
  const line_case cases[] = {{13, 1.00, "1e-7"}, {13, 1.00, "1e-8"}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", r " << lc.radius);
    const capillary_trace c = pore_case(lc.fluid, lc.f, 0.0, lc.radius);
    ASSERT_EQ(c.end.reason, envelope_end::no_convergence);
    ASSERT_GE(c.n, 10);
    const int m = c.n;
    ASSERT_FALSE(c.end.split_at(m));
    const CompVec zn = testing::normalised(z_);
    int only = 0;
    for (int i = 1; i <= nc_; ++i)
      if (zn(i) > 0.0) only = only == 0 ? i : -1;
    ASSERT_GT(only, 0);
    // ln f of the vapour root at p + 2 sigma / r less that of the liquid
    // root at p. Where either root is missing the other stands in for it,
    // at the higher pressure of the two on the vapour's side, and the gap
    // is positive: it falls below 0 only where a vapour apart from the
    // liquid is the lower in fugacity, past the boundary.
    const auto gap = [&](double t, double p) {
      CompVec lnf_l, lnf_v;
      double rho_l = 0.0, rho_v = 0.0, p_v = p;
      test::pore_fugacities(nc_, zn, t, p, lnf_l, rho_l, 1);
      for (int it = 0; it < 200; ++it) {
        test::pore_fugacities(nc_, zn, t, p_v, lnf_v, rho_v, -1);
        p_v = p + test::pore_capillary_atm(nc_, zn, rho_l, zn, rho_v, pore_radius);
      }
      test::pore_fugacities(nc_, zn, t, p_v, lnf_v, rho_v, -1);
      return lnf_v(only) - lnf_l(only);
    };
    const double dx = std::log(c.t(m) / c.t(m - 1)), dy = std::log(c.p(m) / c.p(m - 1));
    for (const double s : {0.5, 1.0, 2.0}) {
      const double t = c.t(m) * std::exp(s * dx), p0 = c.p(m) * std::exp(s * dy);
      eos_setup(nc_, app_settings.eos_code, t);
      eos_temp_matrix(t);
      int below = 0;
      double lowest = HUGE_VAL;
      for (int q = 0; q <= 200; ++q) {
        const double g = gap(t, p0 * std::exp(0.02 * (q - 100) / 100.0));
        lowest = std::min(lowest, g);
        if (g < -1e-12) ++below;
      }
      EXPECT_EQ(below, 0) << s << " of the last step beyond " << c.t(m) << " K, " << c.p(m)
                          << " atm: at " << t << " K the gap falls to " << lowest;
    }
    // The last point stands next to the component's critical point (the
    // equation of state meets it at the component's own Tc and Pc), about
    // 0.08 K and 0.13 atm short of it.
    EXPECT_LT(std::fabs(std::log(c.t(m) / fluid.tc(only))), 5e-4)
        << c.t(m) << " K, critical " << fluid.tc(only) << " K";
    EXPECT_LT(std::fabs(std::log(c.p(m) / fluid.pc(only))), 5e-3)
        << c.p(m) << " atm, critical " << fluid.pc(only) << " atm";
  }
}

// Sample 10 with 95 % of its first swelling gas, dew line in a 100 nm pore,
// traced at the swelling test's temperature: feeds a bit apart missed the
// crossing of a near-trivial pinch at 223.9 K / 50.1 atm and crawled there,
// ending for want of progress at 225.2 K (typed 0.9496), turning back at
// 265.8 K (typed 0.94953) or running back down to their own start as if
// complete (0.95001 mixed from oil and gas each normalised first), or kept
// the phases' roles past it and ended without convergence at 179.8 K (0.05 x
// 19 so mixed). Each runs on to its start pressure at one temperature, on
// the pore's equations, without running back to where it began.
TEST_F(CapillaryTrace, LinesOfFeedsABitApartCrossTheirPinchAlike) {
  const struct {
    double f;
    bool normalised;
  } feeds[] = {
      {0.95, false}, {0.9496, false}, {0.94953, false}, {0.95001, true}, {0.05 * 19, true}};
  double t_end = 0.0;
  for (const auto& feed : feeds) {
    SCOPED_TRACE(::testing::Message()
                 << "gas fraction " << feed.f << (feed.normalised ? " (normalised)" : ""));
    load_once(10);
    testing::type_pore_radius("1e-7");
    z_ = feed.normalised ? testing::normalised_mixture(gas_, feed.f)
                         : testing::typed_mixture(gas_, feed.f);
    const capillary_trace c = trace(1.0, pore_radius);
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 10);
    EXPECT_EQ(c.end.reason, envelope_end::start_pressure) << static_cast<int>(c.end.reason);
    EXPECT_GT(std::hypot(std::log(c.t(c.n) / c.t(1)), std::log(c.p(c.n) / c.p(1))), 0.05)
        << "ends at " << c.t(c.n) << " K, " << c.p(c.n) << " atm, where it began";
    if (t_end == 0.0) t_end = c.t(c.n);
    EXPECT_LT(std::fabs(std::log(c.t(c.n) / t_end)), 1e-2) << c.t(c.n) << " K against " << t_end;
    expect_pore_line(nc_, z_, 1.0, pore_radius, c);
  }
}

}  // namespace
}  // namespace varnok
