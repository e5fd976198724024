// The pore flash of the sample gases that lack a component, as the PT-flash
// task runs it with the radius typed in its dialog and as the PVT
// experiments flash it: the split holds the pore's equations (equal
// fugacities, the vapour 2 sigma / r above the liquid, sigma by the
// parachors, the material balance), the absent components stay at 0 in both
// phases, and it is the split of the feed without them (the fluid of the
// components before them).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/flash_with_props.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/pt_flash.h"
#include "experiments/saturation_point.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/pore_split_checks.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/mission.h"

namespace varnok {
namespace {

class PoreFlashAbsentComponent : public test::PoreRadiusTest {
 protected:
  // The PT flash of gas g at (t K, p atm) by "Process task", the feed and
  // the state set on the panel in the sample's display units.
  void run_pt_flash(int g, double t, double p) {
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, 0);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, 1);
    GMSETLISTENTRY(main_widgets.gas_a_list, 2, g);
    double t_shown = 0.0, p_shown = 0.0;
    temp_to_disp(app_settings.t_unit, t, t_shown);
    p_to_disp(app_settings.p_unit, p, p_shown);
    GMSETVALUESETTING(main_widgets.t_entry, t_shown);
    GMSETVALUESETTING(main_widgets.p_entry, p_shown);
    for (int k = 1; k <= kTaskCount; ++k) GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == 2);
    script_set({testing::reply(7)});  // no gas composition transferred
    run_command(7001);
  }
};

struct gas_state {
  int sample, gas;
  double t, p;  // K, atm: the bulk splits the gas there
};

// Every sample gas that lacks a component and splits in the bulk, at a
// state of its two-phase region, and sample 9's Gas 1 at 350 K and 200 atm
// (beta 0.868 in the bulk). Each lacks its heaviest components only, but
// sample 5's Gas 1, which lacks nitrogen and carbon dioxide as well.
constexpr gas_state kGases[] = {
    {1, 1, 280.0, 70.0},  {2, 1, 290.0, 90.0},  {3, 1, 250.0, 80.0},  {4, 1, 250.0, 80.0},
    {5, 2, 300.0, 90.0},  {5, 3, 290.0, 70.0},  {6, 1, 250.0, 70.0},  {6, 2, 250.0, 90.0},
    {9, 1, 280.0, 160.0}, {9, 1, 350.0, 200.0}, {10, 1, 280.0, 90.0}, {12, 1, 260.0, 80.0},
    {5, 1, 250.0, 70.0},  {7, 1, 250.0, 60.0},  {8, 1, 250.0, 60.0},  {11, 1, 250.0, 60.0},
};

TEST_F(PoreFlashAbsentComponent, SampleGasesSplitAsTheFeedWithoutTheirAbsentComponents) {
  open_window();
  for (const gas_state& c : kGases) {
    SCOPED_TRACE(::testing::Message() << "sample " << c.sample << " gas " << c.gas << " at " << c.t
                                      << " K, " << c.p << " atm");
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(c.sample));
    estimate_parachors();
    const int nc = app_settings.ncomp;
    CompVec z;
    for (int i = 1; i <= nc; ++i) z(i) = feed_tables.gas_compositions(i, c.gas);
    z = testing::normalised(z);
    // Where the gas lacks only its last components, the feed without them
    // is the fluid of the first `held` components.
    int held = nc;
    while (held > 0 && z(held) == 0.0) --held;
    bool tail_only = held < nc;
    for (int i = 1; i <= held; ++i) tail_only = tail_only && z(i) > 0.0;
    int absent = 0;
    for (int i = 1; i <= nc; ++i) absent += z(i) == 0.0;
    ASSERT_GT(absent, 0);
    for (const char* radius : {"1e-7", "1e-8"}) {
      SCOPED_TRACE(std::string("r = ") + radius + " m");
      testing::type_pore_radius(radius);
      ASSERT_TRUE(capillary_switch);
      const double r = pore_radius;
      run_pt_flash(c.gas, c.t, c.p);
      const std::string shown = page();
      EXPECT_EQ(shown.find("An error occured"), std::string::npos) << shown;
      const flash_result_record& f = flash_result;
      ASSERT_EQ(f.flash_phase_flag, 1) << shown;
      double px = 0.0, py = 0.0;
      p_from_disp(app_settings.p_unit, f.flash_p_liq, px);
      p_from_disp(app_settings.p_unit, f.flash_p_vap, py);
      const double beta = f.flash_beta;
      const CompVec x = f.flash_x, y = f.flash_y;
      EXPECT_GT(std::fmin(beta, 1.0 - beta), 0.01) << "beta " << beta;
      EXPECT_NEAR(px, c.p, 1e-9 * c.p) << "the liquid at the feed's pressure";

      // The pore's equations, evaluated here.
      eos_setup(nc, app_settings.eos_code, c.t);
      CompVec lnf_x, lnf_y;
      double rho_x = 0.0, rho_y = 0.0;
      test::pore_fugacities(nc, x, c.t, px, lnf_x, rho_x, 1);
      test::pore_fugacities(nc, y, c.t, py, lnf_y, rho_y, -1);
      for (int i = 1; i <= nc; ++i) {
        EXPECT_NEAR((1.0 - beta) * x(i) + beta * y(i), z(i), 1e-12) << "component " << i;
        if (z(i) == 0.0) {
          EXPECT_EQ(x(i), 0.0) << "component " << i;
          EXPECT_EQ(y(i), 0.0) << "component " << i;
          continue;
        }
        EXPECT_NEAR(lnf_x(i), lnf_y(i), 1e-8) << "component " << i;
      }
      EXPECT_NEAR(py - px, test::pore_capillary_atm(nc, x, rho_x, y, rho_y, r), 1e-8 * py);

      // As the PVT experiments flash it: the same split, the denser phase first.
      CompVec xf, yf;
      double beta_f = 0.0, p_second = 0.0;
      int start = 0, flag_f = 0;
      phase_props props;
      flash_with_props(nc, start, c.t, c.p, p_second, z, xf, yf, beta_f, flag_f, 0, props);
      ASSERT_EQ(flag_f, 1);
      EXPECT_NEAR(beta_f, beta, 1e-10);
      EXPECT_NEAR(p_second, py, 1e-10 * py);

      if (!tail_only) continue;
      eos_setup(held, app_settings.eos_code, c.t);
      CompVec zr = z, xr, yr;
      double zx = 0.0, zy = 0.0, pxr = 0.0, pyr = 0.0, beta_r = 0.0;
      int flag = 0, status = 0;
      pore_flash(held, c.t, c.p, zr, r, xr, yr, zx, zy, pxr, pyr, beta_r, flag, status);
      eos_setup(nc, app_settings.eos_code, c.t);
      ASSERT_EQ(flag, 1);
      EXPECT_NEAR(beta, beta_r, 1e-9);
      EXPECT_NEAR(py, pyr, 1e-9 * py);
      for (int i = 1; i <= held; ++i) {
        EXPECT_NEAR(x(i), xr(i), 1e-9) << "component " << i;
        EXPECT_NEAR(y(i), yr(i), 1e-9) << "component " << i;
      }
    }
  }
}

// Sample 13's oil at 250 K holds a second liquid, rich in methane and the
// heaviest fraction, that neither Wilson trial finds; between the two
// liquids sigma is small, so a pore splits the feed as the bulk does (at
// 100 atm Pcap is 2e-5 atm at 10 nm). At 60 atm in 10 nm the gas is held
// back (Pcap 27 atm) but the second liquid still splits the oil. The
// mixture with 90 % of its Gas 1 (carbon dioxide) splits into an oil and a
// denser liquid of carbon dioxide at 30 atm, which the pore flash had
// taken the wrong way round. A pore stability test written here agrees.
TEST_F(PoreFlashAbsentComponent, SecondLiquidsOfSample13SplitInThePore) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(13));
  estimate_parachors();
  const int nc = app_settings.ncomp;
  constexpr double kT = 250.0;
  struct oil_state {
    const char* radius;
    double p;  // atm
  };
  const CompVec oil = testing::normalised_oil();
  for (const oil_state& c :
       {oil_state{"1e-7", 100.0}, oil_state{"1e-8", 100.0}, oil_state{"1e-8", 60.0}}) {
    SCOPED_TRACE(::testing::Message() << "oil at " << c.p << " atm, r = " << c.radius << " m");
    testing::type_pore_radius(c.radius);
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, 1);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, 0);
    double t_shown = 0.0, p_shown = 0.0;
    temp_to_disp(app_settings.t_unit, kT, t_shown);
    p_to_disp(app_settings.p_unit, c.p, p_shown);
    GMSETVALUESETTING(main_widgets.t_entry, t_shown);
    GMSETVALUESETTING(main_widgets.p_entry, p_shown);
    for (int k = 1; k <= kTaskCount; ++k) GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == 2);
    script_set({testing::reply(7)});
    run_command(7001);
    const flash_result_record& f = flash_result;
    ASSERT_EQ(f.flash_phase_flag, 1) << page();
    double px = 0.0, py = 0.0;
    p_from_disp(app_settings.p_unit, f.flash_p_liq, px);
    p_from_disp(app_settings.p_unit, f.flash_p_vap, py);
    eos_setup(nc, app_settings.eos_code, kT);
    test::expect_pore_split(nc, oil, kT, pore_radius, f.flash_x, f.flash_y, f.flash_beta, px, py);
    EXPECT_TRUE(test::reference_pore_unstable(nc, oil, kT, c.p, pore_radius));
  }
  const CompVec mixture = testing::normalised_mixture(1, 0.9);
  for (const char* radius : {"1e-7", "1e-8"}) {
    SCOPED_TRACE(std::string("mixture at 30 atm, r = ") + radius + " m");
    testing::type_pore_radius(radius);
    eos_setup(nc, app_settings.eos_code, kT);
    CompVec x, y;
    double beta = 0.0, p_second = 0.0;
    int start = 0, flag = 0;
    phase_props props;
    flash_with_props(nc, start, kT, 30.0, p_second, mixture, x, y, beta, flag, 0, props);
    ASSERT_EQ(flag, 1);
    // The denser phase first, at the liquid's pressure: here the lighter one
    // stands above it.
    EXPECT_GT(props(3), props(4));
    CompVec zp = mixture, xp, yp;
    double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, bp = 0.0;
    int fp = 0, status = 0;
    pore_flash(nc, kT, 30.0, zp, pore_radius, xp, yp, zx, zy, px, py, bp, fp, status);
    ASSERT_EQ(fp, 1);
    EXPECT_EQ(status, 0);
    test::expect_pore_split(nc, mixture, kT, pore_radius, xp, yp, bp, px, py);
    EXPECT_TRUE(test::reference_pore_unstable(nc, mixture, kT, 30.0, pore_radius));
  }
}

// The feed flashed as the experiments flash it, at the pore radius typed:
// two phases, the denser first, the liquid at the cell pressure and the
// lighter phase 2 sigma / r above it (the plain split in bulk). Out: the
// split, p_second the lighter phase's pressure.
void expect_split_on_pore_equations(int nc, const CompVec& mixture, double t, double p, CompVec& x,
                                    CompVec& y, double& beta, double& p_second) {
  eos_setup(nc, app_settings.eos_code, t);
  int start = 0, flag = 0;
  phase_props props;
  flash_with_props(nc, start, t, p, p_second, mixture, x, y, beta, flag, 0, props);
  ASSERT_EQ(flag, 1);
  EXPECT_GE(props(3), props(4)) << "the denser phase first";
  eos_setup(nc, app_settings.eos_code, t);
  if (capillary_switch) {
    test::expect_pore_split(nc, mixture, t, pore_radius, x, y, beta, p, p_second);
  } else {
    EXPECT_EQ(p_second, p);
  }
}

// The same, and the split below the feed as one phase in Gibbs energy.
void expect_split_at_cell_pressure(int nc, const CompVec& mixture, double t, double p) {
  CompVec x, y;
  double beta = 0.0, py = 0.0;
  ASSERT_NO_FATAL_FAILURE(expect_split_on_pore_equations(nc, mixture, t, p, x, y, beta, py));
  const double g_split = (1.0 - beta) * test::phase_gibbs(nc, x, t, p, capillary_switch ? 1 : 0) +
                         beta * test::phase_gibbs(nc, y, t, py, capillary_switch ? -1 : 0);
  EXPECT_LT(g_split, test::phase_gibbs(nc, mixture, t, p, 0)) << "below the feed as one phase";
}

// Sample 13's oil with 90 % of its Gas 1 at 250 K, 10 and 20 atm, where the
// bulk holds a vapour, the oil and (at 20 atm) a liquid of carbon dioxide:
// in a 10 nm pore no split of the oil and the vapour converges, but a liquid
// of carbon dioxide and the oil split the feed, the lighter oil 2 sigma / r
// above it. As the PVT experiments flash it with the radius typed: two
// phases on the pore's equations, the lighter at the higher pressure, and a
// Gibbs energy (each phase at its own pressure) below the feed's as one
// phase.
TEST_F(PoreFlashAbsentComponent, GasRichMixtureOfSample13SplitsInThePore) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(13));
  estimate_parachors();
  const int nc = app_settings.ncomp;
  const CompVec mixture = testing::typed_mixture(1, 0.9);
  for (const char* radius : {"1", "1e-7", "1e-8"}) {
    testing::type_pore_radius(radius);
    for (const double p : {10.0, 20.0}) {
      SCOPED_TRACE(::testing::Message() << p << " atm, r = " << radius << " m");
      expect_split_at_cell_pressure(nc, mixture, 250.0, p);
    }
  }
}

// Sample 13's gas-rich mixtures where the pore flash's vapour-like trial
// found the feed unstable but its first Newton failed: the split was solved
// with the trial's vapour pressure held, so neither phase stood at the cell
// pressure (+ 85 % gas at 270 K and 20 atm, 10 nm: the liquid at 2.97 atm,
// the vapour at 32.39).
TEST_F(PoreFlashAbsentComponent, Sample13SplitsFromAVapourTrialHoldTheLiquidAtTheCellPressure) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(13));
  estimate_parachors();
  const int nc = app_settings.ncomp;
  struct State {
    double f, t, p;  // gas fraction, K, atm
  };
  const State states[] = {
      {0.5, 260.0, 55.0}, {0.6, 270.0, 60.0}, {0.85, 270.0, 20.0}, {0.95, 230.0, 9.0}};
  for (const char* radius : {"1", "1e-7", "1e-8"}) {
    testing::type_pore_radius(radius);
    for (const State& s : states) {
      SCOPED_TRACE(::testing::Message() << "+ " << s.f * 100 << " % gas, " << s.t << " K, " << s.p
                                        << " atm, r = " << radius << " m");
      expect_split_at_cell_pressure(nc, testing::typed_mixture(1, s.f), s.t, s.p);
    }
  }
}

// Gas-rich sample mixtures flashed in a 10 nm pore at their bulk saturation
// pressure, as the experiments flash them: the split is a few per cent of
// liquid, and the last substitution creeps there; stopped at its pass limit
// it gave a split off the pore's equations (over the sample sweep, sample
// 5 + 70 % gas: beta 0.9981 where the split is at 0.9946).
TEST_F(PoreFlashAbsentComponent,
       GasRichMixturesAtTheirBulkSaturationPressureSplitOnThePoreEquations) {
  struct State {
    int sample;
    double f, dt;  // gas fraction, K above the swelling temperature
  };
  for (const State& s : {State{5, 0.70, 25.0}, State{6, 0.60, 50.0}}) {
    SCOPED_TRACE(::testing::Message() << "sample " << s.sample << " + " << s.f * 100 << " % gas");
    open_window();
    int gas = 0;
    double t_swell = 0.0;
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(s.sample, gas, t_swell));
    const int nc = app_settings.ncomp;
    const double t = t_swell + s.dt;
    const CompVec z = testing::typed_mixture(gas, s.f);
    testing::type_pore_radius("1");
    eos_setup(nc, app_settings.eos_code, t);
    CompVec zs = z, xd, yl;
    double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
    int kind = 0, status = 0;
    saturation_point(nc, zs, t, p_sat, p_other, v, v_feed, xd, yl, kind, status);
    ASSERT_EQ(status, 0);
    testing::type_pore_radius("1e-8");
    CompVec x, y;
    double beta = 0.0, p_second = 0.0;
    expect_split_on_pore_equations(nc, z, t, p_sat, x, y, beta, p_second);
  }
}

}  // namespace
}  // namespace varnok
