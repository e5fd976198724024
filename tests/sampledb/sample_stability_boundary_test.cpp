// Saturation points and flashes of the sample fluids where two phases are
// nearly alike (near the critical point) or where a second liquid forms
// (oils mixed with their gases), each against the highest unstable pressure
// that the test finds from the stability criterion alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "experiments/exp_store.h"
#include "experiments/saturation_point.h"
#include "project/project_sections.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

class SampleStabilityBoundary : public testing::UiTest {
 protected:
  void load(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    capillary_switch = false;
  }
  static int nc() { return app_settings.ncomp; }
  static CompVec mixture(int g, double f) { return testing::normalised_mixture(g, f); }
  // The first stored experiment of the type; for a mixture one, that of the
  // gas fraction.
  static const exp_record* experiment(int type, bool mixture, double fraction = 0.0) {
    for (int a = 1; a <= exp_count; ++a) {
      const exp_record& r = exp_records(a);
      if (r.type == type && r.is_mixture == mixture &&
          (!mixture || std::fabs(r.mix_fraction - fraction) < 1e-3))
        return &r;
    }
    return nullptr;
  }
  static test::sat_out saturation(CompVec z, double t) { return test::program_saturation(z, t); }
  static test::reference_boundary reference(const CompVec& z, double t) {
    return test::reference_at(z, t);
  }
  // The program's answer against the reference boundary: the same pressure,
  // and bubble or dew by the incipient phase's density against the feed's.
  static void expect_boundary(const CompVec& z, double t, const test::sat_out& o,
                              double tol = 1e-5) {
    const test::reference_boundary r = reference(z, t);
    if (r.kind != 0) {
      EXPECT_EQ(o.status, 10) << "reference kind " << r.kind << ", program " << o.p_sat;
      // Unstable at the maximum pressure is told apart from no boundary at all.
      EXPECT_EQ(message_buffer == kUnstableAtMaximumText, r.kind == 1) << message_buffer;
      return;
    }
    ASSERT_EQ(o.status, 0) << "reference boundary at " << r.p << " atm";
    EXPECT_NEAR(o.p_sat / r.p, 1.0, tol) << "program " << o.p_sat << " reference " << r.p;
  }
};

// Items where the upper boundary was missed, or a lower one was taken.
TEST_F(SampleStabilityBoundary, SaturationPressureIsTheHighestUnstablePressure) {
  struct Case {
    const char* name;
    int fluid;
    int source;  // 0 swelling rows of `fractions`, 1 mixture CME, 2 oil + gas, 3 oil
    int gas;
    double t;  // K; 0: the experiment's
    std::vector<double> fractions;
  };
  const Case cases[] = {
      {"fluid 4 swelling", 4, 0, 0, 0.0, {0.4097}},
      {"fluid 4 mixture CME", 4, 1, 0, 0.0, {0.4097}},
      {"fluid 9 swelling", 9, 0, 0, 0.0, {0.2, 0.4, 0.45, 0.5}},
      {"fluid 3 mixture CME", 3, 1, 0, 0.0, {0.5}},
      {"fluid 3 oil + Gas 1 at 270 K", 3, 2, 1, 270.0, {0.5}},
      {"fluid 3 oil + Gas 1 at 300 K", 3, 2, 1, 300.0, {0.5}},
      {"fluid 3 oil + Gas 1 at 390 K", 3, 2, 1, 390.0, {0.5}},
      {"fluid 9 oil at 640 K", 9, 3, 0, 640.0, {0.0}},
      // Next to the critical point, where Newton fails and the boundary is
      // bisected.
      {"fluid 9 oil + Gas 1 at 400 K", 9, 2, 1, 400.0, {0.5}},
      {"fluid 3 oil + Gas 1 at 250 K", 3, 2, 1, 250.0, {0.5}},
      {"fluid 7 oil + Gas 1 at 250 K", 7, 2, 1, 250.0, {0.5}},
      // Just below the cricondentherm, where the feed is unstable only in a
      // narrow pressure window.
      {"fluid 4 oil + Gas 1 at 627.5 K", 4, 2, 1, 627.5, {0.5}},
      {"fluid 4 oil + Gas 2 at 630 K", 4, 2, 2, 630.0, {0.5}},
      {"fluid 9 oil + Gas 1 at 620 K", 9, 2, 1, 620.0, {0.5}},
      {"fluid 9 oil + Gas 2 at 620 K", 9, 2, 2, 620.0, {0.5}},
      // Next to the critical point, where the ordinary test finds the feed
      // stable a little below the boundary.
      {"fluid 4 oil + 40 % Gas 1 at 388.15 K", 4, 2, 1, 388.15, {0.4}},
      // A second liquid up to the maximum pressure.
      {"fluid 1 oil + Gas 2 at 250 K", 1, 2, 2, 250.0, {0.5}},
      {"fluid 1 oil + Gas 2 at 280 K", 1, 2, 2, 280.0, {0.5}},
      {"fluid 11 oil + Gas 2 at 280 K", 11, 2, 2, 280.0, {0.5}},
      {"fluid 13 oil at 250 K", 13, 3, 0, 250.0, {0.0}},
  };
  for (const Case& c : cases) {
    load(c.fluid);
    double t = c.t;
    std::vector<std::pair<int, double>> feeds;  // gas, fraction
    if (c.source == 0) {
      const exp_record* rec = experiment(4, false);
      ASSERT_NE(rec, nullptr) << c.name;
      t = rec->t;
      for (double f : c.fractions) feeds.emplace_back(rec->gas, f);
    } else if (c.source == 1) {
      const exp_record* rec = experiment(1, true, c.fractions[0]);
      ASSERT_NE(rec, nullptr) << c.name;
      t = rec->t;
      feeds.emplace_back(rec->mix_gas, rec->mix_fraction);
    } else {
      feeds.emplace_back(c.gas, c.fractions[0]);
    }
    for (const auto& [g, f] : feeds) {
      SCOPED_TRACE(::testing::Message() << c.name << ", gas " << g << " fraction " << f << " at "
                                        << t << " K");
      const CompVec z = f > 0.0 ? mixture(g, f) : testing::normalised_oil();
      expect_boundary(z, t, saturation(z, t));
    }
  }
}

// A change of one bit to 1e-4 in one Tc moves the saturation point of a
// near-critical mixture continuously: fluid 3's mixture CME at gas fraction
// 0.5, and fluid 9's oil with its Gas 1 half and half at 400 K.
TEST_F(SampleStabilityBoundary, SaturationPressureIsContinuousInTc) {
  struct Change {
    int component;
    double factor;
  };
  const Change changes[] = {{3, 1.0 - 1e-15}, {5, 1.0 - 1e-9}, {11, 1.0 - 1e-15}, {4, 1.0 + 1e-6},
                            {6, 1.0 + 1e-4},  {1, 1.0 + 1e-9}, {8, 1.0 - 1e-9},  {15, 1.0 + 1e-9},
                            {13, 1.0 - 1e-6}, {2, 1.0 - 1e-4}};
  for (const int fluid_no : {3, 9}) {
    load(fluid_no);
    double t = 400.0;
    CompVec z = mixture(1, 0.5);
    if (fluid_no == 3) {
      const exp_record* rec = experiment(1, true, 0.5);
      ASSERT_NE(rec, nullptr);
      t = rec->t;
      z = mixture(rec->mix_gas, rec->mix_fraction);
    }
    SCOPED_TRACE(::testing::Message() << "fluid " << fluid_no << " at " << t << " K");
    const test::sat_out base = saturation(z, t);
    ASSERT_EQ(base.status, 0);
    expect_boundary(z, t, base);
    const CompVec tc = fluid.tc;
    for (const Change& ch : changes) {
      SCOPED_TRACE(::testing::Message() << "Tc " << ch.component << " times 1 + "
                                        << ch.factor - 1.0);
      fluid.tc = tc;
      fluid.tc(ch.component) *= ch.factor;
      const test::sat_out o = saturation(z, t);
      ASSERT_EQ(o.status, 0);
      if (std::fabs(ch.factor - 1.0) <= 1e-9)
        EXPECT_NEAR(o.p_sat / base.p_sat, 1.0, 2e-6) << o.p_sat << " against " << base.p_sat;
      else
        expect_boundary(z, t, o);
    }
    fluid.tc = tc;
  }
}

// The flash splits a feed that a trial phase shows unstable.
TEST_F(SampleStabilityBoundary, FlashSplitsWhereATrialPhaseIsUnstable) {
  struct Case {
    int fluid, gas;
    double t, p;  // K, atm
  };
  const Case cases[] = {{9, 2, 280.0, 187.8}, {8, 1, 250.0, 214.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << c.fluid << " oil + Gas " << c.gas << " at "
                                      << c.t << " K, " << c.p << " atm");
    load(c.fluid);
    const CompVec z = mixture(c.gas, 0.5);
    eos_setup(nc(), app_settings.eos_code, c.t);
    eos_temp_matrix(c.t);
    const test::reference_verdict r = test::reference_stability(nc(), z, c.t, c.p);
    ASSERT_TRUE(r.unstable) << "lowest tm " << r.tm;
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = -1, mode = 0;
    pt_flash(c.t, c.p, z, x, y, beta, zx, zy, flag, mode);
    ASSERT_EQ(flag, 1);
    CompVec lnx, lny;
    double zfx = 0.0, zfy = 0.0;
    test::reference_lnphi(nc(), x, c.t, c.p, lnx, zfx);
    test::reference_lnphi(nc(), y, c.t, c.p, lny, zfy);
    for (int i = 1; i <= nc(); ++i) {
      EXPECT_NEAR((1.0 - beta) * x(i) + beta * y(i), z(i), 1e-10) << "balance " << i;
      if (z(i) > 0.0) {
        EXPECT_NEAR(std::log(x(i)) + lnx(i), std::log(y(i)) + lny(i), 1e-7) << "fugacity " << i;
      }
    }
  }
}

}  // namespace
}  // namespace varnok
