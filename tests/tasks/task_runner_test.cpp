#include "tasks/task_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/hydrate_curve.h"
#include "equilibrium/phase_envelope.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/saturation_point.h"
#include "miscibility/swelling_curve.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/pvt_sim_input.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/task_stores.h"
#include "tasks/equilibrium_reports.h"
#include "tasks/report_writer.h"
#include "tests/script_items.h"
#include "tests/thermo/thermo_fixtures.h"
#include "tests/ui/ui_fixture.h"
#include "tests/viscosity/lbc_reference.h"
#include "thermo/eos_setup.h"
#include "thermo/phase_properties.h"
#include "viscosity/lbc_viscosity.h"
#include "viscosity/viscosity_dialog.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

constexpr char kFeedMessage[] = " Please check your input feed compositions ";
constexpr char kFailure[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";

// C1, nC4, nC10 under SRK; oil 1 and gas 1 of the feed tables.
class TaskRunner : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    test::load_standard_fluid({4, 8, 15}, 1);
    estimate_parachors();
    feed_tables_record& f = feed_tables;
    f.oil_compositions.fill(0.0);
    f.gas_compositions.fill(0.0);
    const double oil[3] = {0.5, 0.2, 0.3}, gas[3] = {0.92, 0.06, 0.02};
    for (int i = 1; i <= 3; ++i) {
      f.oil_compositions(i, 1) = oil[i - 1];
      f.gas_compositions(i, 1) = gas[i - 1];
      f.gas_compositions(i, 2) = gas[i - 1];
    }
    f.n_oil = f.sel_oil = 1;
    f.n_gas = 2;
    f.sel_gas = 1;
    f.sel_gas_b = 2;
    app_settings.feed_type = 1;
    app_settings.t_unit = app_settings.p_unit = 1;
    capillary_switch = false;
    hydrate_option = false;
    envelope_quality_lines = {};
    app_settings.env_from_bubble = false;
    set_state(350.0, 50.0);
  }
  void TearDown() override {
    capillary_switch = false;
    envelope_quality_lines = {};
    UiTest::TearDown();
  }
  static void set_state(double t, double p) {
    app_settings.task_t = t;
    app_settings.task_p = p;
    GMSETVALUESETTING(main_widgets.p_entry, p);
  }
  // The main loop's frame around the runner.
  static int run(int task) {
    app_settings.task_index = task;
    allocate_task(task);
    int status = -99;
    process_task(status);
    return status;
  }
  static void finish(int task) { deallocate_task(task); }
  static CompVec oil() {
    CompVec z;
    z(1) = 0.5, z(2) = 0.2, z(3) = 0.3;
    return z;
  }
};

TEST_F(TaskRunner, EnvelopeStoresTheCriticalPoint) {
  ASSERT_EQ(run(1), 0);
  const envelope_result_record& e = envelope_result;
  ASSERT_GT(e.env_npts(1), 20);
  ASSERT_GT(e.env_crit_index, 0);
  EXPECT_EQ(e.env_label(e.env_crit_index, 1), "CRIT");
  for (int i = 1; i < e.env_crit_index; ++i) EXPECT_NE(e.env_label(i, 1), "CRIT");
  for (int i = 1; i <= e.env_npts(1); ++i) {
    EXPECT_TRUE(std::isfinite(e.env_t(i, 1)) && std::isfinite(e.env_p(i, 1)));
  }
  EXPECT_EQ(e.env_npts(2), 0);
  EXPECT_TRUE(message_buffer.empty());
  finish(1);
}

TEST_F(TaskRunner, QualityLinesAndCapillaryBranches) {
  envelope_quality_lines.n_quality_lines = 3;
  envelope_quality_lines.quality_values(1) = 0.25;
  envelope_quality_lines.quality_values(2) = 0.5;
  envelope_quality_lines.quality_values(3) = 0.75;
  capillary_switch = true;
  pore_radius = 2e-8;
  ASSERT_EQ(run(1), 0);
  const envelope_result_record& e = envelope_result;
  for (int k = 1; k <= 4; ++k) EXPECT_GT(e.env_npts(k), 10) << "line " << k;
  // Quality lines lie inside the envelope: below its highest pressure.
  double pmax = 0.0;
  for (int i = 1; i <= e.env_npts(1); ++i) pmax = std::max(pmax, e.env_p(i, 1));
  for (int i = 1; i <= e.env_npts(3); ++i) EXPECT_LT(e.env_p(i, 3), pmax + 1e-6);

  // Lines 5 and 6: the liquid and vapour pressures of the capillary envelope
  // at the same temperatures, traced with the main line's phase fraction.
  const int n = e.env_npts(5);
  ASSERT_GT(n, 10);
  EXPECT_EQ(e.env_npts(6), n);
  DynVec<double> t(1001), p(2002);
  DynVec<std::string> labels(1001);
  DynMat<double> k(MAXNC, 1001);
  Vec<double, 1> tl, pl;
  tl(1) = 350.0;
  int count = 0, st = 0;
  double r = pore_radius;
  const CompVec z = oil();
  phase_envelope_capillary(3, r, z.head(3), 1.0, tl.view(), count, t.view(), p.view(), k.view(),
                           st);
  ASSERT_EQ(count, n);
  bool differ = false;
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(e.env_t(i, 5), e.env_t(i, 6));
    EXPECT_EQ(e.env_t(i, 5), t(i));
    EXPECT_EQ(e.env_p(i, 5), p(i));
    EXPECT_EQ(e.env_p(i, 6), p(n + i));
    differ = differ || std::abs(e.env_p(i, 5) - e.env_p(i, 6)) > 0.01;
  }
  EXPECT_TRUE(differ);
  EXPECT_EQ(e.env_npts(7), 0);
  finish(1);
}

TEST_F(TaskRunner, FailedCapillaryEnvelopeEndsTheTask) {
  capillary_switch = true;
  pore_radius = 0.0;  // no capillary pressure can be formed
  EXPECT_EQ(run(1), 1);
  EXPECT_EQ(message_buffer, kFailure);
  finish(1);
}

TEST_F(TaskRunner, SingleComponentTracesTheBubbleSide) {
  for (int i = 2; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = 1e-12;
  app_settings.env_from_bubble = false;
  ASSERT_EQ(run(1), 0);
  const int n_single = envelope_result.env_npts(1);
  const double t_first = envelope_result.env_t(1, 1);
  DynVec<double> t(2000), p(2000);
  DynVec<std::string> labels(2000);
  DynMat<double> k(MAXNC, 2000);
  Vec<double, 1> tl, pl;
  tl(1) = 350.0;
  CompVec z;
  z(1) = 1.0, z(2) = z(3) = 1e-12;
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i) sum += z(i);
  for (int i = 1; i <= 3; ++i) z(i) /= sum + 1e-50;
  int count = 0;
  phase_envelope(3, z.head(3), 0.0, 1.0, 1000.0, 1.75, 1, tl.view(), 0, pl.view(), count,
                 t.view(), p.view(), labels.view(), k.view());
  EXPECT_EQ(n_single, count);
  EXPECT_NEAR(t_first, t(1), 1e-9);
  finish(1);
}

TEST_F(TaskRunner, HydrateOptionKeepsTheCapillaryEnvelopeOut) {
  // Under a cubic model no hydrate curve is traced either.
  hydrate_option = true;
  capillary_switch = true;
  pore_radius = 2e-8;
  envelope_result.hyd_npts = -7;
  ASSERT_EQ(run(1), 0);
  EXPECT_EQ(envelope_result.env_npts(2), 0);
  EXPECT_EQ(envelope_result.env_npts(3), 0);
  // No points of an earlier run are left to be reported, and the report learns why.
  EXPECT_EQ(envelope_result.hyd_npts, 0);
  EXPECT_EQ(envelope_result.hyd_status, kHydrateNoModel);
  EXPECT_EQ(envelope_result.hyd_note, kHydrateNoteNeedsScpa);
  finish(1);
}

TEST_F(TaskRunner, PtFlashConservesMassAndReportsBothPhases) {
  ASSERT_EQ(run(2), 0);
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.flash_phase_flag, 1);
  EXPECT_EQ(f.flash_p, 50.0);
  EXPECT_EQ(f.flash_p_liq, 50.0);
  EXPECT_EQ(f.flash_p_vap, 50.0);
  EXPECT_GT(f.flash_beta, 0.0);
  EXPECT_LT(f.flash_beta, 1.0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR((1.0 - f.flash_beta) * f.flash_x(i) + f.flash_beta * f.flash_y(i), f.flash_feed(i),
                1e-9);
  }
  EXPECT_GT(f.flash_y(1) / f.flash_x(1), 1.0);  // methane goes to the vapour
  EXPECT_LT(f.flash_y(3) / f.flash_x(3), 1.0);
  EXPECT_GT(f.flash_dens_x, f.flash_dens_y);
  EXPECT_GT(f.flash_ift, 0.0);
  EXPECT_GT(f.flash_visc_x, f.flash_visc_y);
  EXPECT_GT(f.flash_visc_y, 0.0);
  // The phases' molar masses carry the feed's mass.
  double mw_feed = 0.0;
  for (int i = 1; i <= 3; ++i) mw_feed += f.flash_feed(i) * fluid.mw(i);
  EXPECT_NEAR((1.0 - f.flash_beta) * f.flash_mw_x + f.flash_beta * f.flash_mw_y, mw_feed,
              1e-9 * mw_feed);
  EXPECT_GT(f.flash_mw_x, f.flash_mw_y);
  EXPECT_NEAR(f.flash_v_x, f.flash_z_x * 82.0575 * 350.0 / 50.0, 1e-9 * f.flash_v_x);
  finish(2);
}

// The panel's temperature and pressure in F and psi reach the flash in K
// and atm; the saturation-point stores keep the temperature as shown.
TEST_F(TaskRunner, TaskTemperatureAndPressureFromDisplayUnits) {
  app_settings.t_unit = app_settings.p_unit = 2;
  set_state(170.33, 734.7975);  // 350 K, 50 atm
  ASSERT_EQ(run(2), 0);
  EXPECT_NEAR(flash_result.flash_p, 50.0, 1e-12);
  const flash_result_record f = flash_result;
  finish(2);
  app_settings.t_unit = app_settings.p_unit = 1;
  set_state(350.0, 50.0);
  ASSERT_EQ(run(2), 0);
  finish(2);
  EXPECT_NEAR(f.flash_beta, flash_result.flash_beta, 1e-9);

  app_settings.t_unit = app_settings.p_unit = 2;
  set_state(170.33, 734.7975);
  ASSERT_EQ(run(4), 0);
  EXPECT_EQ(bubble_result.bub_t, 170.33);
  finish(4);
  app_settings.t_unit = app_settings.p_unit = 1;
}

TEST_F(TaskRunner, PtFlashOfOnePhase) {
  set_state(350.0, 400.0);
  ASSERT_EQ(run(2), 0);
  const flash_result_record& f = flash_result;
  EXPECT_NE(f.flash_phase_flag, 1);
  EXPECT_GT(f.flash_dens_feed, 400.0);
  EXPECT_NEAR(f.flash_mw_feed, 0.5 * fluid.mw(1) + 0.2 * fluid.mw(2) + 0.3 * fluid.mw(3), 1e-9);
  EXPECT_GT(f.flash_visc_feed, 0.0);
  finish(2);
}

TEST_F(TaskRunner, PoreFlashTakesItsPhasePressuresAndLbcViscosities) {
  capillary_switch = true;
  pore_radius = 2e-8;
  viscosity_input.model = 1;
  ASSERT_EQ(run(2), 0);
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.flash_phase_flag, 1);
  EXPECT_GT(std::abs(f.flash_p_vap - f.flash_p_liq), 0.01);
  // Each phase at its own pressure and root, by the LBC written out.
  const double zx = test::own_root_z(3, f.flash_x, 350.0, f.flash_p_liq);
  const double zy = test::own_root_z(3, f.flash_y, 350.0, f.flash_p_vap);
  EXPECT_NEAR(f.flash_visc_x, test::lbc_reference(3, f.flash_x, zx, 350.0, f.flash_p_liq),
              1e-10 * f.flash_visc_x);
  EXPECT_NEAR(f.flash_visc_y, test::lbc_reference(3, f.flash_y, zy, 350.0, f.flash_p_vap),
              1e-10 * f.flash_visc_y);
  finish(2);
}

// The report body of the task just run, one record per line.
std::string report_text(int task) {
  open_scratch(kReportChannel);
  write_report_body(task);
  std::string text;
  for (const std::string& r : *scratch_records(kReportChannel)) text += r + "\n";
  close_scratch(kReportChannel);
  return text;
}

constexpr char kUnstableNote[] = "This two-phase split is not stable";
constexpr char kTwoLiquidNote[] = "the parachor IFT applies to gas-liquid pairs only";

// Methane / n-decane / water under sCPA at 393.15 K: at 100 bar the
// two-phase split puts water in both phases and its vapour would split again
// into gas and water; at 300 bar the split is oil and water.
class WaterFlash : public TaskRunner {
 protected:
  void SetUp() override {
    TaskRunner::SetUp();
    test::load_standard_fluid({4, 15, 36}, 4);
    estimate_parachors();
    const double oil[3] = {0.45, 0.25, 0.30};
    for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = oil[i - 1];
  }
};

// Each phase's viscosity is its own at its own root, by the LBC written
// out, whatever a flash of the phase would make of it; so for an ordinary
// gas and oil.
TEST_F(WaterFlash, ViscosityOfEachPhaseAtItsOwnRoot) {
  struct Case {
    const char* name;
    bool water;
  };
  for (const Case c : {Case{"methane/n-decane/water sCPA", true}, Case{"C1/nC4/nC10 SRK", false}}) {
    SCOPED_TRACE(c.name);
    if (!c.water) {
      test::load_standard_fluid({4, 8, 15}, 1);
      estimate_parachors();
      const double oil[3] = {0.5, 0.2, 0.3};
      for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = oil[i - 1];
      viscosity_input.model = 2;
    }
    const double t = c.water ? 393.15 : 350.0, p = c.water ? 100.0 / 1.01325 : 50.0;
    set_state(t, p);
    ASSERT_EQ(run(2), 0);
    const flash_result_record& f = flash_result;
    ASSERT_EQ(f.flash_phase_flag, 1);
    EXPECT_EQ(f.flash_visc_model, 2);
    const double zx = test::own_root_z(3, f.flash_x, t, p);
    const double zy = test::own_root_z(3, f.flash_y, t, p);
    EXPECT_NEAR(f.flash_visc_x, test::lbc_reference(3, f.flash_x, zx, t, p),
                1e-10 * f.flash_visc_x);
    EXPECT_NEAR(f.flash_visc_y, test::lbc_reference(3, f.flash_y, zy, t, p),
                1e-10 * f.flash_visc_y);
    EXPECT_LT(f.flash_visc_y, 0.05) << "a gas";
    finish(2);
  }
}

// The 100 bar split is reported as asked, with a note that it is not the
// stable state; an ordinary gas-oil split has no such note.
TEST_F(WaterFlash, UnstableSplitIsNamedInTheReport) {
  set_state(393.15, 100.0 / 1.01325);
  ASSERT_EQ(run(2), 0);
  ASSERT_EQ(flash_result.flash_phase_flag, 1);
  EXPECT_TRUE(flash_result.flash_split_unstable);
  std::string text = report_text(2);
  EXPECT_NE(text.find(kUnstableNote), std::string::npos) << text;
  EXPECT_NE(text.find("Multiphase flash (PT) gives the stable state"), std::string::npos);
  EXPECT_EQ(text.find(kTwoLiquidNote), std::string::npos) << text;
  finish(2);

  test::load_standard_fluid({4, 8, 15}, 1);
  estimate_parachors();
  const double oil[3] = {0.5, 0.2, 0.3};
  for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = oil[i - 1];
  set_state(350.0, 50.0);
  ASSERT_EQ(run(2), 0);
  ASSERT_EQ(flash_result.flash_phase_flag, 1);
  EXPECT_FALSE(flash_result.flash_split_unstable);
  text = report_text(2);
  EXPECT_EQ(text.find(kUnstableNote), std::string::npos) << text;
  EXPECT_EQ(text.find(kTwoLiquidNote), std::string::npos) << text;
  finish(2);
}

// At 300 bar the split is oil and water, both liquid-like: in place of a
// parachor tension between them the report says that it holds for gas and
// liquid.
TEST_F(WaterFlash, TwoLiquidsGetTheParachorNote) {
  set_state(393.15, 300.0 / 1.01325);
  ASSERT_EQ(run(2), 0);
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.flash_phase_flag, 1);
  EXPECT_FALSE(flash_phase_is_vapour(1));
  EXPECT_FALSE(flash_phase_is_vapour(2));
  const std::string text = report_text(2);
  EXPECT_NE(text.find(kTwoLiquidNote), std::string::npos) << text;
  EXPECT_EQ(text.find(" IFT [mN/m] "), std::string::npos) << text;
  finish(2);
}

TEST_F(TaskRunner, MultiphaseFractionsSumToOne) {
  ASSERT_EQ(run(3), 0);
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.mp_nphase, 2);
  EXPECT_EQ(f.mp_status, 0);
  double beta = 0.0, vol = 0.0;
  for (int k = 1; k <= f.mp_nphase; ++k) {
    beta += f.mp_beta(k);
    vol += f.mp_volfrac(k);
    EXPECT_GT(f.mp_dens(k), 0.0);
  }
  EXPECT_NEAR(beta, 1.0, 1e-9);
  EXPECT_NEAR(vol, 1.0, 1e-12);
  for (int i = 1; i <= 3; ++i) {
    double m = 0.0;
    for (int k = 1; k <= f.mp_nphase; ++k) m += f.mp_beta(k) * f.mp_comp(i, k);
    EXPECT_NEAR(m, f.flash_feed(i), 1e-8);
  }
  EXPECT_TRUE(multiphase_work.empty());
  finish(3);
}

TEST_F(TaskRunner, BubblePointEqualsTheSaturationPoint) {
  ASSERT_EQ(run(4), 0);
  // A copy: the saturation point's own allocation zeroes bub_t and bub_p.
  const bubble_result_record b = bubble_result;
  CompVec z = oil(), x, y;
  double psat = 0.0, pother = 0.0, v = 0.0, v_feed = 0.0;
  int kind = -1, st = -1;
  eos_setup(3, 1, 350.0);
  saturation_point(3, z, 350.0, psat, pother, v, v_feed, x, y, kind, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(b.bub_t, 350.0);
  EXPECT_EQ(b.bub_p, psat);
  EXPECT_EQ(b.bub_p_inc, pother);
  EXPECT_EQ(b.bub_pcap, 0.0);
  EXPECT_NEAR(b.bub_v_liq, v, 1e-9 * v);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(b.bub_feed(i), z(i), 1e-15);
    EXPECT_NEAR(b.bub_inc(i), y(i), 1e-12);
  }
  EXPECT_GT(b.bub_dens_liq, b.bub_dens_vap);
  EXPECT_GT(b.bub_ift, 0.0);
  finish(4);
  EXPECT_FALSE(task_arrays_allocated(4));
}

TEST_F(TaskRunner, DewPointOfGasAndNoneOfOil) {
  // The oil's saturation point is a bubble point, which the dew point task refuses.
  EXPECT_EQ(run(5), 1);
  EXPECT_EQ(message_buffer, " No dew point found|| Please check phase envelope");
  finish(5);
  ASSERT_EQ(run(4), 0);
  finish(4);

  app_settings.feed_type = 2;
  set_state(300.0, 50.0);
  ASSERT_EQ(run(5), 0);
  const dew_result_record& d = dew_result;
  EXPECT_EQ(d.dew_t, 300.0);
  EXPECT_EQ(d.dew_p, d.dew_p_inc);
  EXPECT_GT(d.dew_dens_liq, d.dew_dens_vap);
  EXPECT_GT(d.dew_inc(3), d.dew_feed(3));
  EXPECT_NEAR(d.dew_feed(1), 0.92, 1e-12);
  finish(5);

  // And the gas has no bubble point at that temperature.
  EXPECT_EQ(run(4), 1);
  EXPECT_EQ(message_buffer, " No bubble point found|| Please check phase envelope");
  finish(4);
}

// In a pore the saturation pressure is the feed's: the liquid's at a bubble
// point, the vapour's (the higher one) at a dew point.
TEST_F(TaskRunner, SaturationTasksInAPore) {
  capillary_switch = true;
  pore_radius = 2e-8;
  ASSERT_EQ(run(4), 0);
  const bubble_result_record b = bubble_result;
  finish(4);
  EXPECT_LT(b.bub_p, b.bub_p_inc);
  EXPECT_NEAR(b.bub_pcap, b.bub_p_inc - b.bub_p, 1e-12);
  EXPECT_GT(b.bub_pcap, 0.1);

  app_settings.feed_type = 2;
  set_state(300.0, 50.0);
  ASSERT_EQ(run(5), 0);
  const dew_result_record d = dew_result;
  finish(5);
  CompVec z, x, y;
  z(1) = 0.92, z(2) = 0.06, z(3) = 0.02;
  double psat = 0.0, pother = 0.0, v = 0.0, v_feed = 0.0;
  int kind = -1, st = -1;
  eos_setup(3, 1, 300.0);
  saturation_point(3, z, 300.0, psat, pother, v, v_feed, x, y, kind, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(kind, 1);
  EXPECT_EQ(d.dew_p, pother);
  EXPECT_EQ(d.dew_p_inc, psat);
  EXPECT_GT(d.dew_p, d.dew_p_inc);
  EXPECT_NEAR(d.dew_v_liq, v, 1e-9 * v);
  EXPECT_GT(d.dew_dens_liq, d.dew_dens_vap);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(d.dew_inc(i), x(i), 1e-12);
}

TEST_F(TaskRunner, EmptyGasFailsEveryTask) {
  for (int i = 1; i <= 3; ++i) feed_tables.gas_compositions(i, 1) = 0.0;
  for (int task = 1; task <= 12; ++task) {
    set_message("old");
    EXPECT_EQ(run(task), 1) << "task " << task;
    EXPECT_EQ(message_buffer, kFeedMessage) << "task " << task;
    finish(task);
  }
  // Task 8 asks for its enrichment gas first, also with empty feeds.
  feed_tables.sel_gas_b = 0;
  EXPECT_EQ(run(8), 1);
  EXPECT_EQ(message_buffer, " Please select an enrichment gas ");
  finish(8);
  // An empty enrichment gas fails the feed check.
  for (int i = 1; i <= 3; ++i) feed_tables.gas_compositions(i, 1) = 0.5;
  feed_tables.sel_gas_b = 3;
  EXPECT_EQ(run(8), 1);
  EXPECT_EQ(message_buffer, kFeedMessage);
  finish(8);
  // And so does an empty oil.
  for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = 0.0;
  EXPECT_EQ(run(8), 1);
  EXPECT_EQ(message_buffer, kFeedMessage);
  finish(8);
}

TEST_F(TaskRunner, SelectionsComeFromThePanelLists) {
  GMSETLISTENTRY(main_widgets.gas_a_list, -2);
  GMSETLISTENTRY(main_widgets.gas_a_list, 0, 0, "Gas 1");
  GMSETLISTENTRY(main_widgets.gas_a_list, 0, 0, "Gas 2");
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 2);
  feed_tables.sel_gas = 1;
  for (int i = 1; i <= 3; ++i) feed_tables.gas_compositions(i, 1) = 0.0;  // gas 1 empty
  EXPECT_EQ(run(2), 0);
  EXPECT_EQ(feed_tables.sel_gas, 2);
  finish(2);
}

TEST_F(TaskRunner, InputDialogsThatLeaveTheInputUndefined) {
  viscosity_input.defined = false;
  script_set({test::showing(kViscosityDialogId, {}, kViscCancel)});
  EXPECT_EQ(run(12), -1);
  EXPECT_EQ(message_buffer, "Please check your input for the viscosity calculation and retry");
  EXPECT_TRUE(script_exhausted());
  finish(12);

  // Task 11: the input dialogue opens while the input is undefined;
  // cancelling it leaves the task refused.
  pvt_exp = pvt_exp_record{};
  ScriptItem cancel;
  cancel.code = kPvtDlgCancel;
  script_set({cancel});
  EXPECT_EQ(run(11), -1);
  EXPECT_EQ(message_buffer, "Please check your input for the PVT-simulation and retry");
  EXPECT_TRUE(script_exhausted());
  finish(11);

  // A defined input skips the dialogue; a failed simulation shows its box
  // and keeps the simulation's status.
  pvt_exp.defined = true;
  pvt_exp.code = 2;
  pvt_exp.npts = 0;
  script_set({test::ok_reply()});
  EXPECT_EQ(run(11), -1);
  EXPECT_EQ(message_buffer, "Check input to the PVT simulation");
  const std::vector<std::string> lines = transcript_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("PVT error | Error in PVT simulation"), std::string::npos);
  EXPECT_EQ(transcript().back().icon, 3);
  pvt_exp = pvt_exp_record{};
  finish(11);
}

// Tasks 7 and 9 run the same MMP and keep different results.
TEST_F(TaskRunner, MmpTasksFillTheirRecords) {
  mmp_result = mmp_result_record{};
  dispersion_result = dispersion_result_record{};
  ASSERT_EQ(run(7), 0) << message_buffer;
  const double p_mmp = mmp_result.mmp_p;
  EXPECT_GT(p_mmp, 50.0);
  EXPECT_LT(p_mmp, 1000.0);
  EXPECT_GE(mmp_result.mmp_key_index, 1);
  EXPECT_LE(mmp_result.mmp_key_index, 2);
  EXPECT_EQ(mmp_result.mmp_oil(1), 0.5);
  EXPECT_NEAR(mmp_result.mmp_gas(1), 0.92, 1e-12);
  finish(7);
  ASSERT_EQ(run(9), 0) << message_buffer;
  EXPECT_TRUE(std::isfinite(dispersion_result.disp_distance));
  EXPECT_GE(dispersion_result.disp_distance, 0.0);
  EXPECT_EQ(dispersion_result.disp_oil(3), 0.3);
  EXPECT_EQ(mmp_result.mmp_p, p_mmp);  // task 9 leaves the MMP record alone
  finish(9);
}

// A refused input is not retried and leaves the records as they were.
TEST_F(TaskRunner, MmpRefusalIsReportedWithoutAResult) {
  const double gas[3] = {0.4, 0.0, 0.6};  // a bubble-point "gas"
  for (int i = 1; i <= 3; ++i) feed_tables.gas_compositions(i, 1) = gas[i - 1];
  for (int task : {7, 9}) {
    mmp_result.mmp_p = dispersion_result.disp_distance = -1.0;
    EXPECT_EQ(run(task), 1);
    EXPECT_EQ(message_buffer,
              " You are trying to inject a bubble point system!|| Please check the phase "
              "envelope of the injected gas");
    EXPECT_EQ(mmp_result.mmp_p, -1.0);
    EXPECT_EQ(dispersion_result.disp_distance, -1.0);
    finish(task);
  }
}

// Identical injection and enrichment gases: the notice, and no series.
TEST_F(TaskRunner, MmeRefusesIdenticalGases) {
  script_set({test::ok_reply()});
  mme_result.mme_n = -5;
  mme_result.mme_gas_b(1) = -3.0;
  EXPECT_EQ(run(8), -1);
  // Refused before the series starts: the store is left as it was.
  EXPECT_EQ(mme_result.mme_n, -5);
  EXPECT_EQ(mme_result.mme_gas_b(1), -3.0);
  ASSERT_FALSE(transcript().empty());
  EXPECT_EQ(transcript().back().title, "Select another enrichment gas");
  EXPECT_EQ(transcript().back().text, "Selected injection and enrichment gas are identical");
  finish(8);
}

// Work arrays that could not be taken end tasks 6 and 8 with the memory
// message; the envelope keeps its general failure text.
TEST_F(TaskRunner, MissingWorkArraysEndTheTask) {
  feed_tables.gas_compositions(1, 2) += 0.1;  // an enrichment gas of its own
  for (int task : {1, 6, 8}) {
    SCOPED_TRACE(task);
    app_settings.task_index = task;
    deallocate_task(task);
    int status = 0;
    process_task(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(message_buffer, task == 1 ? kFailure : "Not enough memory for the calculation");
  }
}

// Task 6 runs the swelling curve of the oil with Gas A into its store,
// molar volumes in cm3/mol.
TEST_F(TaskRunner, SwellingTestFillsItsStore) {
  ASSERT_EQ(run(6), 0) << message_buffer;
  const swelling_result_record& s = swelling_result;
  ASSERT_GE(s.swell_n, 10);
  EXPECT_EQ(s.swell_gas_frac(1), 0.0);
  EXPECT_GT(s.swell_psat(1), 1.0);
  EXPECT_GT(s.swell_gas_frac(s.swell_n), 0.5);
  const CompVec z = oil();
  EXPECT_NEAR(s.swell_vsat(1), phase_molar_volume(3, 350.0, s.swell_psat(1), z),
              1e-6 * s.swell_vsat(1));
  if (s.swell_crit_index > 0) {
    EXPECT_EQ(s.swell_label(s.swell_crit_index), "crit");
  }
  EXPECT_EQ(s.swell_oil(1), 0.5);
  EXPECT_NEAR(s.swell_gas(1), 0.92, 1e-12);
  finish(6);
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Methane over water under sCPA: the hydrate curve joins the envelope, and
// the capillary envelope stays out of a hydrate project.
TEST_F(TaskRunner, HydrateCurveUnderAssociation) {
  test::load_standard_fluid({36, 4}, 4);
  estimate_parachors();
  feed_tables_record& f = feed_tables;
  f.gas_compositions.fill(0.0);
  f.aqueous_compositions.fill(0.0);
  f.oil_compositions.fill(0.0);
  f.oil_compositions(2, 1) = f.gas_compositions(2, 1) = 1.0;
  f.aqueous_compositions(1, 1) = 1.0;
  app_settings.feed_type = 2;
  app_settings.env_p_max = 200.0;
  set_state(280.0, 50.0);
  hydrate_option = true;
  hydrate_type = 1;
  capillary_switch = true;
  pore_radius = 1e-8;
  envelope_result.hyd_structure = 0;
  ASSERT_EQ(run(1), 0);
  const envelope_result_record& e = envelope_result;
  EXPECT_EQ(e.hyd_structure, 1);
  EXPECT_EQ(e.hyd_status, kHydrateComplete);
  ASSERT_GT(e.hyd_npts, 10);
  EXPECT_EQ(e.env_npts(2), 0);
  // Methane hydrate near 280 K at about 50 atm.
  for (int i = 1; i < e.hyd_npts; ++i) {
    if (e.hyd_p(i) <= 50.0 && 50.0 <= e.hyd_p(i + 1)) {
      EXPECT_GT(e.hyd_t(i), 276.0);
      EXPECT_LT(e.hyd_t(i), 283.0);
    }
    EXPECT_GT(e.hyd_t(i + 1), e.hyd_t(i));  // hotter hydrates need higher pressure
  }
  finish(1);
  hydrate_option = false;
}

// The same fluid under the water and salt model: the envelope task runs, the
// hydrate curve is refused with its reason instead of a curve of wrong points.
TEST_F(TaskRunner, HydrateCurveRefusedUnderTheWaterAndSaltModel) {
  test::load_standard_fluid({36, 4}, 5);
  estimate_parachors();
  feed_tables_record& f = feed_tables;
  f.gas_compositions.fill(0.0);
  f.aqueous_compositions.fill(0.0);
  f.oil_compositions.fill(0.0);
  f.oil_compositions(2, 1) = f.gas_compositions(2, 1) = 1.0;
  f.aqueous_compositions(1, 1) = 1.0;
  app_settings.feed_type = 2;
  app_settings.env_p_max = 200.0;
  set_state(280.0, 50.0);
  hydrate_option = true;
  hydrate_type = 1;
  capillary_switch = false;
  ASSERT_EQ(run(1), 0);
  const envelope_result_record& e = envelope_result;
  EXPECT_EQ(e.hyd_status, kHydrateNoModel);
  EXPECT_EQ(e.hyd_note, kHydrateNoteWaterSaltModel);
  EXPECT_EQ(e.hyd_npts, 0);
  finish(1);
  hydrate_option = false;
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Pure methane over water, in the order the component dialog gives them
// (water last). A single component's line ends at its critical point, where
// the association model fails an evaluation: that ends the line, not the
// task, and the hydrate curve is computed and kept.
TEST_F(TaskRunner, PureMethaneHydrateCurve) {
  test::load_standard_fluid({4, 36}, 4);
  estimate_parachors();
  feed_tables_record& f = feed_tables;
  f.gas_compositions.fill(0.0);
  f.aqueous_compositions.fill(0.0);
  f.oil_compositions.fill(0.0);
  f.oil_compositions(1, 1) = f.gas_compositions(1, 1) = 1.0;
  f.aqueous_compositions(2, 1) = 1.0;
  app_settings.feed_type = 2;
  set_state(375.0, 100.0);
  hydrate_option = true;
  hydrate_type = 1;
  ASSERT_EQ(run(1), 0) << message_buffer;
  EXPECT_TRUE(message_buffer.empty()) << message_buffer;
  const envelope_result_record& e = envelope_result;
  EXPECT_TRUE(e.env_single);
  // The line is methane's vapour pressure curve: its normal boiling point
  // is 111.7 K, its critical point 190.6 K and 45.4 atm.
  ASSERT_GT(e.env_npts(1), 2);
  EXPECT_NEAR(e.env_p(1, 1), 1.0, 1e-9);
  EXPECT_NEAR(e.env_t(1, 1), 111.7, 1.5);
  const int last = e.env_npts(1);
  EXPECT_GT(e.env_t(last, 1), 185.0);
  EXPECT_LT(e.env_t(last, 1), 191.0);
  // The hydrate curve from the ice point up; methane hydrate forms at about
  // 26 bar at 273.7 K and 93 bar at 285.1 K.
  EXPECT_EQ(e.hyd_status, kHydrateComplete);
  EXPECT_TRUE(e.hyd_ice_end);
  ASSERT_GT(e.hyd_npts, 90);
  EXPECT_EQ(e.hyd_t(1), kIcePoint);
  EXPECT_GT(e.hyd_p(1) * 1.01325, 24.0);
  EXPECT_LT(e.hyd_p(1) * 1.01325, 27.5);
  for (int i = 1; i <= e.hyd_npts; ++i) EXPECT_GE(e.hyd_t(i), kIcePoint) << i;
  for (int i = 1; i < e.hyd_npts; ++i) {
    const double p1 = e.hyd_p(i) * 1.01325, p2 = e.hyd_p(i + 1) * 1.01325;
    if (p1 <= 93.0 && 93.0 <= p2) {
      const double t = e.hyd_t(i) + (e.hyd_t(i + 1) - e.hyd_t(i)) * (93.0 - p1) / (p2 - p1);
      EXPECT_NEAR(t, 285.1, 1.5);
    }
  }
  finish(1);
  hydrate_option = false;
}

}  // namespace
}  // namespace varnok
