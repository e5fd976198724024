// "Bubble point P" run from the panel on the sample gases, cold, with the
// pore radius typed in its dialog: where the capillary bubble line passes
// the temperature the task finds that point, a cold light liquid held in
// the pore on its liquid root below its incipient vapour included. Each
// point is checked against the pore's own equations (equal fugacities, the
// vapour 2 sigma / r above the liquid, sigma from the parachors), against
// the Gibbs energy the liquid's other root would have in the pore, and
// against an independent pore stability test on either side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "ui/mission.h"

namespace varnok {
namespace {

struct task_point {
  bool found = false;
  double p_l = 0.0, p_v = 0.0;  // atm: the feed's (the liquid's), the incipient vapour's
  CompVec x, y;                 // the feed and the incipient phase
  std::string page;
};

struct line_point {
  bool passes = false;
  double p_l = 0.0, p_v = 0.0;  // atm
};

class PoreColdLiquid : public testing::UiTest {
 protected:
  static int nc() { return app_settings.ncomp; }
  // Gas g, chosen in the panel's list as the feed, normalised.
  static CompVec gas_feed(int g) {
    GMSETLISTENTRY(main_widgets.gas_a_list, 2, g);
    CompVec z;
    double s = 0.0;
    for (int i = 1; i <= nc(); ++i) s += feed_tables.gas_compositions(i, g);
    for (int i = 1; i <= nc(); ++i) z(i) = feed_tables.gas_compositions(i, g) / s;
    return z;
  }
  // "Process task" for "Bubble point P" at t (K), the chosen gas the feed.
  static task_point bubble_task(double t) {
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, 0);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, 1);
    double t_shown = 0.0;
    temp_to_disp(app_settings.t_unit, t, t_shown);
    GMSETVALUESETTING(main_widgets.t_entry, t_shown);
    for (int k = 1; k <= kTaskCount; ++k)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == kTaskBubblePoint);
    run_command(7001);
    task_point o;
    o.page = page();
    o.found = o.page.find("No bubble point found") == std::string::npos;
    if (!o.found) return o;
    // With a pore the report quotes the pressures and leaves the store in atm.
    const bubble_result_record& b = bubble_result;
    o.p_l = b.bub_p;
    o.p_v = b.bub_p_inc;
    o.x = b.bub_feed;
    o.y = b.bub_inc;
    return o;
  }
  // The capillary bubble line of z with its point inserted at t.
  static line_point capillary_line(const CompVec& z, double t) {
    static Vec<double, 1001> t_out;
    static Vec<double, 2002> p_out;
    static Mat<double, MAXNC, 1001> k_out;
    eos_setup(nc(), app_settings.eos_code, t);
    Vec<double, 1> t_list;
    t_list(1) = t;
    double r = pore_radius;
    int count = 0, status = 0;
    phase_envelope_capillary(nc(), r, z.head(nc()), 0.0, t_list.view(), count, t_out.view(),
                             p_out.view(), k_out.view(), status);
    line_point l;
    for (int j = 1; j <= count && status == 0; ++j) {
      if (t_out(j) != t) continue;
      l.passes = true;
      l.p_l = p_out(j);
      l.p_v = p_out(count + j);
    }
    return l;
  }
};

// g of x on root sel at (t, p), reduced: sum x_i ln f_i; flag as the
// fugacity routine's (-1 where the root asked for does not exist).
double reduced_gibbs(int nc, const CompVec& x, double t, double p, int sel, int& flag) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;
  double z = 0.0;
  flag = 0;
  fugacity_dispatch(nc, 0, sel, flag, t, p, z, x.head(nc), lnphi, dt, dp, dn, aux);
  double g = 0.0;
  for (int i = 1; i <= nc; ++i)
    if (x(i) > 0.0) g += x(i) * (std::log(x(i) * p) + lnphi(i));
  return g;
}

// The task's bubble point o of z at t in a pore of radius r: the pore
// equations with the feed on its liquid root; the liquid root the feed's
// own in the pore (as a vapour beside the incipient one it would stand at
// p_v, where its Gibbs energy is no lower); the feed stable in the pore
// just above p_l and unstable just below.
void expect_pore_bubble_point(const task_point& o, const CompVec& z, double t, double r) {
  const int nc = app_settings.ncomp;
  eos_setup(nc, app_settings.eos_code, t);
  ASSERT_GT(o.p_v, o.p_l) << "the vapour stands above the liquid";
  CompVec lnf_x, lnf_y;
  double rho_x = 0.0, rho_y = 0.0, apart = 0.0;
  test::pore_fugacities(nc, o.x, t, o.p_l, lnf_x, rho_x, 1);
  test::pore_fugacities(nc, o.y, t, o.p_v, lnf_y, rho_y);
  for (int i = 1; i <= nc; ++i) {
    if (!(z(i) > 0.0)) continue;
    EXPECT_NEAR(lnf_x(i), lnf_y(i), 1e-7) << "component " << i;
    apart = std::fmax(apart, std::fabs(o.x(i) - o.y(i)));
  }
  EXPECT_GT(apart, 1e-3) << "the incipient phase is the feed";
  const double pcap = test::pore_capillary_atm(nc, o.x, rho_x, o.y, rho_y, r);
  EXPECT_NEAR(o.p_v - o.p_l, pcap, 1e-6 * o.p_v) << "Pcap " << pcap;
  int flag_l = 0, flag_v = 0;
  const double g_liq = reduced_gibbs(nc, o.x, t, o.p_l, 1, flag_l);
  const double g_vap = reduced_gibbs(nc, o.x, t, o.p_v, 2, flag_v);
  if (flag_v == 1) {
    EXPECT_GE(g_vap - g_liq, 0.0) << "the feed's vapour root in the pore";
  }
  EXPECT_FALSE(test::reference_pore_unstable(nc, z, t, o.p_l * (1.0 + 1e-5), r, &o.y, false,
                                             nullptr, nullptr, 4000, 1))
      << "feed at " << o.p_l << " atm";
  EXPECT_TRUE(test::reference_pore_unstable(nc, z, t, o.p_l * (1.0 - 1e-5), r, &o.y, false, nullptr,
                                            nullptr, 4000, 1))
      << "feed at " << o.p_l << " atm";
}

// Sample 5's Gas 1 at 170 K in a 10 nm pore: "No bubble point found" where
// the capillary line passes at 11.307 / 19.231 atm; the feed's vapour root
// at 11.307 atm has the lower Gibbs energy in bulk.
TEST_F(PoreColdLiquid, ALightLiquidBelowItsVapourRootsPressureHasItsPoint) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(5));
  testing::type_pore_radius("1e-8");
  ASSERT_TRUE(capillary_switch);
  const double t = 170.0;
  const CompVec z = gas_feed(1);
  const task_point o = bubble_task(t);
  ASSERT_TRUE(o.found) << o.page;
  const line_point l = capillary_line(z, t);
  ASSERT_TRUE(l.passes);
  EXPECT_NEAR(o.p_l, l.p_l, 1e-5 * l.p_l);
  EXPECT_NEAR(o.p_v, l.p_v, 1e-5 * l.p_v);
  EXPECT_NEAR(o.p_l, 11.307, 5e-4);
  int flag = 0;
  eos_setup(nc(), app_settings.eos_code, t);
  EXPECT_LT(reduced_gibbs(nc(), z, t, o.p_l, 2, flag), reduced_gibbs(nc(), z, t, o.p_l, 1, flag))
      << "the case is one of a liquid off its bulk root";
  expect_pore_bubble_point(o, z, t, pore_radius);
  // The report's liquid density is the held liquid root's.
  EXPECT_GT(bubble_result.bub_z_liq, 0.0);
  EXPECT_LT(bubble_result.bub_z_liq, 0.1);
}

// Every sample gas at 130-200 K in 100 nm and 10 nm pores: where the
// capillary bubble line passes the temperature the task finds its point,
// unless the feed still splits in the pore at the envelope settings'
// maximum pressure (a second liquid next to the feed: no saturation point
// below it).
TEST_F(PoreColdLiquid, WhereTheCapillaryLinePassesTheTaskFindsItsPoint) {
  open_window();
  int passed = 0;
  for (int sample = 1; sample <= 13; ++sample) {
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(sample));
    for (int gas = 1; gas <= feed_tables.n_gas; ++gas) {
      const CompVec z = gas_feed(gas);
      for (const char* radius : {"1e-7", "1e-8"}) {
        testing::type_pore_radius(radius);
        ASSERT_EQ(pore_radius, std::stod(radius));
        ASSERT_TRUE(capillary_switch);
        for (double t = 130.0; t <= 200.0; t += 10.0) {
          SCOPED_TRACE(::testing::Message() << "sample " << sample << " Gas " << gas << ", r "
                                            << radius << ", " << t << " K");
          const line_point l = capillary_line(z, t);
          if (!l.passes) continue;
          const task_point o = bubble_task(t);
          if (!o.found) {
            eos_setup(nc(), app_settings.eos_code, t);
            EXPECT_TRUE(
                test::reference_pore_unstable(nc(), z, t, app_settings.env_p_max, pore_radius))
                << o.page << "\nline at " << l.p_l << " / " << l.p_v << " atm";
            continue;
          }
          ++passed;
          EXPECT_NEAR(o.p_l, l.p_l, 1e-5 * l.p_l);
          EXPECT_NEAR(o.p_v, l.p_v, 1e-5 * l.p_v);
          ASSERT_NO_FATAL_FAILURE(expect_pore_bubble_point(o, z, t, pore_radius));
        }
      }
    }
  }
  EXPECT_GT(passed, 100);
}

}  // namespace
}  // namespace varnok
