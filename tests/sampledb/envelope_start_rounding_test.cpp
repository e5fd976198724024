// Dew lines of sample oils with their swelling gases whose path past two
// critical points close together once hung on the last bits of the line's
// first estimate. The gas fraction is moved by a few units in the last
// place, which moves the Wilson start by rounding; every such line must
// end as the unperturbed plain line does, and none may run back over
// itself to its own start and end there as if complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_envelope.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/sampledb/task_line.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "ui/envelope_settings.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

// Units in the last place by which the gas fraction is moved.
constexpr int kNudges[] = {-32, -16, -8, -4, -3, -2, -1, 0, 1, 2, 3, 4, 8, 16, 32};

double nudged(double f, int ulps) {
  for (int q = 0; q < std::abs(ulps); ++q) f = std::nextafter(f, ulps > 0 ? 2.0 : -1.0);
  return f;
}

struct line_points {
  int n = 0;
  DynVec<double> t{1001}, p{2002};
  DynMat<double> k{MAXNC, 1001};  // the pore line's K-values
  envelope_outcome end;
};

class EnvelopeStartRounding : public testing::UiTest {
 protected:
  // The sample's oil and first swelling gas, the pore radius (m) typed in
  // its dialog.
  void load(int entry, const char* radius = "1") {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(entry, gas_, t_swell_));
    nc_ = app_settings.ncomp;
    testing::type_pore_radius(radius);
    ASSERT_EQ(pore_radius, std::stod(radius));
  }
  void mix(double f) { z_ = testing::typed_mixture(gas_, f); }
  // The Wilson start of the pore line at its lower pressure bound.
  double start_temperature() const {
    CompVec k;
    double t = 0.0;
    capillary_initial_point(nc_, z_.head(nc_), 1.0, t, 1.01, k.head(nc_));
    return t;
  }
  line_points pore_line() {
    eos_setup(nc_, app_settings.eos_code, t_swell_);
    line_points c;
    Vec<double, 1> t_list, p_list;
    t_list(1) = t_swell_;
    DynVec<std::string> labels(1001);
    int status = -9;
    double r = pore_radius;
    c.end = phase_envelope_capillary(nc_, r, z_.head(nc_), 1.0, t_list.view(), c.n, c.t.view(),
                                     c.p.view(), c.k.view(), status);
    EXPECT_EQ(status, 0);
    return c;
  }
  // The dew line as the envelope task traces its main line.
  line_points plain_line() {
    const test::task_line line = test::trace_task_line(nc_, z_, 1.0, t_swell_);
    line_points c;
    c.n = line.n;
    for (int j = 1; j <= line.n; ++j) {
      c.t(j) = line.t(j);
      c.p(j) = line.p(j);
    }
    c.end = line.end;
    return c;
  }
  // Point j against the highest unstable pressure at its temperature.
  void expect_on_boundary(const line_points& c, int j) const {
    eos_setup(nc_, app_settings.eos_code, c.t(j));
    const test::reference_boundary b =
        test::reference_saturation(nc_, z_, c.t(j), 1.02 * c.p(j) + 5.0, 1.0, 1e-9);
    ASSERT_EQ(b.kind, 0) << "point " << j << " at " << c.t(j) << " K";
    EXPECT_NEAR(c.p(j), b.p, 1e-4 * b.p) << "point " << j << " at " << c.t(j) << " K";
  }
  static int first_below(const line_points& c, double t) {
    for (int j = 1; j <= c.n; ++j)
      if (c.t(j) < t) return j;
    return 0;
  }

  int nc_ = 0, gas_ = 0;
  double t_swell_ = 0.0;
  CompVec z_;
};

// Sample 6 with 65 % of its swelling gas: critical near 335.7 K and again
// near 301.1 K. With the start moved by rounding the pore line once crept
// to a stop just past the second one (the corrector there finds points of
// either sign of ln K) and jumped back across it.
TEST_F(EnvelopeStartRounding, PoreLinePassesBothCriticalPointsWhereverItStarts) {
  load(6);
  mix(0.65);
  const line_points plain = plain_line();
  ASSERT_FALSE(envelope_ended_short(plain.end.reason)) << static_cast<int>(plain.end.reason);
  std::set<double> starts;
  for (const int ulps : kNudges) {
    SCOPED_TRACE(::testing::Message() << "gas fraction moved by " << ulps << " ulp");
    mix(nudged(0.65, ulps));
    starts.insert(start_temperature());
    const line_points c = pore_line();
    ASSERT_GE(c.n, 20);
    EXPECT_EQ(c.end.reason, plain.end.reason)
        << static_cast<int>(c.end.reason) << ", last point " << c.t(c.n) << " K, " << c.p(c.n)
        << " atm";
    EXPECT_LT(test::distance_to_line(c, plain.end.t, plain.end.p), 0.01)
        << "plain line ends at " << plain.end.t << " K, " << plain.end.p << " atm";
    // Beyond both critical points the line is the phase boundary.
    for (const double t : {290.0, 250.0}) {
      const int j = first_below(c, t);
      ASSERT_GT(j, 0) << "no point below " << t << " K";
      expect_on_boundary(c, j);
    }
  }
  // The table moves the start itself, not only the feed's last bits.
  EXPECT_GT(starts.size(), 3u);
}

// At 1 m the pore line is the plain line, and next to the critical point
// both must step alike wherever rounding moves the start: once the pore
// line let through a point a little back in T and P there (the plain line
// too, where the move in ln K hid it from its check along the tangent) and
// ran back up the branch it came along, or jumped across the near-trivial
// stretch from a point it had crawled to, a chord of rounding noise, and
// ended where the plain line goes on. Each line must end as the
// unperturbed one does (the plain line not short), and beyond the
// critical stretch the pore line is the phase boundary.
TEST_F(EnvelopeStartRounding, OneMetreLineEndsAsThePlainLineWhereverItStarts) {
  struct mix_case {
    int fluid;
    double f;
    double t_check[2];  // K, beyond the near-critical stretch
  };
  const mix_case cases[] = {{9, 0.50, {300.0, 220.0}},
                            {12, 0.55, {195.0, 170.0}},
                            {6, 0.65, {290.0, 250.0}},
                            {4, 0.40, {300.0, 200.0}}};
  const int ulp_table[] = {0, 1, -1, 2, -2, 4, -4, 8, -8};
  for (const mix_case& mc : cases) {
    load(mc.fluid);
    mix(mc.f);
    const line_points reference = plain_line();
    for (const int ulps : ulp_table) {
      SCOPED_TRACE(::testing::Message() << "fluid " << mc.fluid << ", gas fraction " << mc.f
                                        << " moved by " << ulps << " ulp");
      mix(nudged(mc.f, ulps));
      const line_points plain = plain_line();
      EXPECT_EQ(plain.end.reason, reference.end.reason)
          << static_cast<int>(plain.end.reason) << ", plain line ends at " << plain.end.t
          << " K, " << plain.end.p << " atm";
      if (envelope_ended_short(plain.end.reason)) continue;
      const line_points c = pore_line();
      EXPECT_EQ(c.end.reason, plain.end.reason)
          << static_cast<int>(c.end.reason) << ", last point " << c.t(c.n) << " K, " << c.p(c.n)
          << " atm";
      EXPECT_LT(test::distance_to_line(c, plain.end.t, plain.end.p), 0.01)
          << "plain line ends at " << plain.end.t << " K, " << plain.end.p << " atm";
      for (const double t : mc.t_check) {
        const int j = first_below(c, t);
        EXPECT_GT(j, 0) << "no point below " << t << " K";
        if (j > 0) expect_on_boundary(c, j);
      }
    }
  }
}

// Lines that turned back next to a critical point, ran along the
// near-critical stretch and on down the branch they came up, back to their
// own start pressure, and ended there as if complete. A line may turn
// back (and says so), but its ordinary end at the start pressure is never
// next to where it began.
TEST_F(EnvelopeStartRounding, NoLineRunsBackToItsOwnStartAsComplete) {
  struct mix_case {
    int fluid;
    double f;
  };
  const mix_case cases[] = {{4, 0.40}, {9, 0.50}, {12, 0.55}};
  for (const mix_case& mc : cases) {
    load(mc.fluid);
    for (const int ulps : kNudges) {
      if (std::abs(ulps) > 4) continue;
      SCOPED_TRACE(::testing::Message() << "fluid " << mc.fluid << ", gas fraction " << mc.f
                                        << " moved by " << ulps << " ulp");
      mix(nudged(mc.f, ulps));
      for (const bool pore : {false, true}) {
        const line_points c = pore ? pore_line() : plain_line();
        ASSERT_GE(c.n, 2);
        if (c.end.reason != envelope_end::start_pressure) continue;
        EXPECT_GT(std::fabs(std::log(c.t(c.n) / c.t(1))), 0.05)
            << (pore ? "pore" : "plain") << " line ends at " << c.t(c.n) << " K, its first point "
            << c.t(1) << " K";
      }
    }
  }
}


// In tight rock the same stretch beside the critical point: the pore line
// of sample 9 with half its swelling gas once let a point a little back in
// T and P through there (about 395 K) and ran back up the branch it came
// along. It runs on to the maximum pressure, as the plain line does, and
// below 300 K it lies on the pore boundary: the point holds the pore's
// equations, and the feed is unstable in the pore on one side of it and
// stable on the other.
TEST_F(EnvelopeStartRounding, SmallPoreLinePassesItsCriticalStretch) {
  struct radius_case {
    const char* radius;
    int ulps;
  };
  const radius_case cases[] = {{"1e-7", 0}, {"1e-8", 1}, {"1e-8", -4}};
  for (const radius_case& rc : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << rc.radius << " m, gas fraction moved by "
                                      << rc.ulps << " ulp");
    load(9, rc.radius);
    mix(nudged(0.50, rc.ulps));
    const line_points c = pore_line();
    EXPECT_EQ(c.end.reason, envelope_end::max_pressure)
        << static_cast<int>(c.end.reason) << ", last point " << c.t(c.n) << " K, " << c.p(c.n)
        << " atm";
    const int j = first_below(c, 300.0);
    if (j == 0) {
      ADD_FAILURE() << "no point below 300 K";
      continue;
    }
    eos_setup(nc_, app_settings.eos_code, c.t(j));
    CompVec k, w;
    for (int i = 1; i <= nc_; ++i) {
      k(i) = c.k(i, j);
      w(i) = z_(i) / k(i);
    }
    EXPECT_LT(test::pore_point_miss(nc_, z_, 1.0, c.t(j), c.p(j), c.p(c.n + j), k, pore_radius),
              1e-6)
        << "point " << j << " at " << c.t(j) << " K";
    const double p_feed =
        test::pore_feed_pressure(nc_, z_, 1.0, c.t(j), c.p(j), c.p(c.n + j), k, pore_radius);
    const bool below =
        test::reference_pore_unstable(nc_, z_, c.t(j), p_feed * (1.0 - 1e-3), pore_radius, &w, true);
    const bool above =
        test::reference_pore_unstable(nc_, z_, c.t(j), p_feed * (1.0 + 1e-3), pore_radius, &w, true);
    EXPECT_NE(below, above) << "point " << j << " at " << c.t(j) << " K, feed at " << p_feed
                            << " atm: unstable below " << below << ", above " << above;
  }
}

}  // namespace
}  // namespace varnok
