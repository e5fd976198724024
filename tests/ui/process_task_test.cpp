// "Process task" through the panel: input check, run, report on the "Text
// output" page, chart and results-log entry, for a three-component SRK
// fluid of methane, n-butane and n-decane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/saturation_point.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "sampledb/sample_chooser.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "stores/text_page.h"
#include "tasks/envelope_chart.h"
#include "tasks/report_writer.h"
#include "tasks/results_log.h"
#include "tasks/task_runner.h"
#include "tests/script_items.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/phase_properties.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/input_check.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui_fixture.h"
#include "viscosity/friction_theory.h"
#include "viscosity/lbc_viscosity.h"
#include "viscosity/viscosity_dialog.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

using testing::reply;

constexpr double kOil[3] = {0.45, 0.15, 0.40};  // a black-oil-like mixture
constexpr double kGas[3] = {0.90, 0.08, 0.02};  // a lean gas

class ProcessTaskTest : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_log();
    test::load_standard_fluid({4, 8, 15}, 1);
    estimate_parachors();
    app_settings_record& s = app_settings;
    s.t_unit = s.p_unit = 1;
    s.v_unit = s.n_unit = 2;
    s.m_unit = 1;
    s.project_open = 1;
    s.env_p_start = 1.0;
    s.env_p_max = 1000.0;
    s.env_from_bubble = false;
    set_pore_radius(1.0);  // no capillary pressure
    hydrate_option = false;
    envelope_quality_lines.n_quality_lines = 0;
    feed_tables_record& f = feed_tables;
    f.n_oil = f.n_gas = 1;
    f.sel_oil = f.sel_gas = 1;
    f.sel_gas_b = 0;
    for (int i = 1; i <= 3; ++i) {
      f.oil_compositions(i, 1) = kOil[i - 1];
      f.gas_compositions(i, 1) = kGas[i - 1];
    }
    int mode = 2;
    disp_crit_prop(mode);
    disp_kij(mode);
    disp_fluid_grids(mode);
    main_widgets_record& mw = main_widgets;
    GMSETLISTENTRY(mw.eos_list, 2, 1);
    GMSETLISTENTRY(mw.ncomp_list, 2, 3);
    for (int list : {mw.oil_list, mw.gas_a_list, mw.gas_b_list}) GMSETLISTENTRY(list, -2);
    GMSETLISTENTRY(mw.oil_list, 0, 0, "Oil 1");
    GMSETLISTENTRY(mw.gas_a_list, 0, 0, "Gas 1");
    GMSETLISTENTRY(mw.gas_b_list, 0, 0, "Gas 1");
    GMSETLISTENTRY(mw.oil_list, 2, 1);
    GMSETLISTENTRY(mw.gas_a_list, 2, 1);
    use_feed(1);
    set_conditions(350.0, 50.0);
  }
  void use_feed(int type) {
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, type == 1);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, type != 1);
  }
  void set_conditions(double t, double p) {
    GMSETVALUESETTING(main_widgets.t_entry, t);
    GMSETVALUESETTING(main_widgets.p_entry, p);
  }
  // Runs "Process task" for a task as the main loop does.
  void run_task(int task, std::vector<ScriptItem> replies = {}) {
    for (int t = 1; t <= kTaskCount; ++t)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == task);
    script_set(std::move(replies));
    run_command(7001);
  }
  static std::vector<std::vector<WorldPoint>> polylines(int frame) {
    std::vector<std::vector<WorldPoint>> lines;
    const DisplayList* list = display_list(frame);
    if (!list) return lines;
    for (const Primitive& p : list->items)
      if (p.kind == Primitive::Kind::polyline) lines.push_back(p.points);
    return lines;
  }
};

TEST_F(ProcessTaskTest, EnvelopeIsReportedChartedAndLogged) {
  run_task(1);
  const std::string shown = page();
  ASSERT_EQ(shown.rfind(" Phase Envelope\n\n ", 0), 0u) << shown.substr(0, 200);
  EXPECT_NE(shown.find("CRIT\n"), std::string::npos);
  ASSERT_EQ(results_log.log_counts(1), 1);
  EXPECT_EQ(results_log.log_titles(1, 1), "Phase envelope 1");
  EXPECT_EQ(results_log.log_codes(1, 1), 10001);
  EXPECT_NE(results_log.log_texts(1, 1).find(" PVT input (SRK)"), std::string::npos);
  EXPECT_NE(results_log.log_texts(1, 1).find(" Methane "), std::string::npos);
  // The chart: the envelope first; the page is ready again.
  const int frame = main_widgets.tabs.graphics_frame_1;
  ASSERT_NE(frame, 0);
  const auto drawn = polylines(frame);
  ASSERT_FALSE(drawn.empty());
  EXPECT_GT(drawn.front().size(), 20u);
  EXPECT_EQ(state(main_widgets.process_button), 1);
  EXPECT_FALSE(task_arrays_allocated(1));
  // The replay of the entry draws the same curves (the text keeps 4 decimals).
  replay_envelope_log(1);
  const auto replayed = polylines(main_widgets.tabs.graphics_frame_1);
  ASSERT_EQ(replayed.size(), drawn.size());
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    ASSERT_EQ(replayed[k].size(), drawn[k].size()) << "curve " << k;
    for (std::size_t i = 0; i < drawn[k].size(); ++i) {
      EXPECT_NEAR(replayed[k][i].x, drawn[k][i].x, 5e-4);
      EXPECT_NEAR(replayed[k][i].y, drawn[k][i].y, 5e-4);
    }
  }
  // A second run is entry 2.
  run_task(1);
  EXPECT_EQ(results_log.log_titles(1, 2), "Phase envelope 2");
  EXPECT_EQ(results_log.log_codes(1, 2), 10002);
}

// The chart of a run through the panel: the black envelope first, the red
// dashed reservoir line only when the envelope reaches past T_res, the red
// critical-point mark with its marker.
TEST_F(ProcessTaskTest, EnvelopeChartColoursAndTheReservoirLine) {
  struct Case {
    double t_res;  // K
    bool line;
  };
  for (const Case& k : {Case{350.0, true}, Case{2000.0, false}}) {
    SCOPED_TRACE(k.t_res);
    res_specs = res_specs_record{};
    res_specs.has_t_psat = true;
    res_specs.t_res = k.t_res;
    run_task(1);
    ASSERT_GT(envelope_result.env_crit_index, 0);
    const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
    ASSERT_NE(list, nullptr);
    std::vector<const Primitive*> lines;
    int markers = 0;
    for (const Primitive& p : list->items) {
      if (p.kind == Primitive::Kind::polyline) lines.push_back(&p);
      if (p.kind == Primitive::Kind::markers && p.colour == 2) ++markers;
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front()->colour, 1);
    EXPECT_EQ(lines.front()->dash, 0);
    int reservoir = 0;  // the critical mark, drawn last, is not counted
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      reservoir += lines[i]->colour == 2 && lines[i]->dash != 0;
    EXPECT_EQ(reservoir, k.line ? 1 : 0);
    // The critical mark: the last polyline, red, two points.
    EXPECT_EQ(lines.back()->colour, 2);
    EXPECT_EQ(lines.back()->points.size(), 2u);
    EXPECT_EQ(markers, 1);
  }
  res_specs = res_specs_record{};
}

TEST_F(ProcessTaskTest, QualityLinesAndCapillaryBranchesShareTheirTemperatures) {
  envelope_quality_lines.n_quality_lines = 3;
  envelope_quality_lines.quality_values(1) = 0.25;
  envelope_quality_lines.quality_values(2) = 0.5;
  envelope_quality_lines.quality_values(3) = 0.75;
  set_pore_radius(2e-8);
  app_settings.task_index = 1;
  // The steps of the command one by one, to look at the store in between.
  int status = 3;
  for (int t = 1; t <= kTaskCount; ++t) GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == 1);
  check_run_input(status);
  ASSERT_EQ(status, 0);
  allocate_task(1);
  process_task(status);
  ASSERT_EQ(status, 0) << message_buffer;
  const envelope_result_record& e = envelope_result;
  const int l = 5;  // after the main line and three quality lines
  ASSERT_GT(e.env_npts(l), 2);
  EXPECT_EQ(e.env_npts(l + 1), e.env_npts(l));
  bool differ = false;
  for (int i = 1; i <= e.env_npts(l); ++i) {
    EXPECT_EQ(e.env_t(i, l + 1), e.env_t(i, l));
    differ = differ || e.env_p(i, l) != e.env_p(i, l + 1);
  }
  EXPECT_TRUE(differ);
  for (int k = 2; k <= 4; ++k) EXPECT_GT(e.env_npts(k), 0) << "quality line " << k;
  script_set({});
  write_task_report(status);
  EXPECT_NE(page().find(" Phase Envelope including Pc"), std::string::npos);
  deallocate_task(1);
}

// A hydrate project under a cubic model with a pore radius for capillary
// pressure: neither the capillary envelope nor the hydrate curve is traced,
// the report says why under each heading, and the chart claims no hydrate curve.
TEST_F(ProcessTaskTest, HydrateProjectSaysWhyItsCurvesAreMissing) {
  hydrate_option = true;
  hydrate_type = 1;
  set_pore_radius(1e-8);
  run_task(1);
  const std::string shown = page();
  const std::size_t pc = shown.find(" Phase Envelope including Pc");
  const std::size_t pc_why =
      shown.find(" Envelope including Pc not computed: it is not traced in hydrate projects\n");
  const std::size_t hyd = shown.find(" Hydrate formation curve: Type  1");
  const std::size_t hyd_why =
      shown.find(" Hydrate curve not computed: hydrate curves need the sCPA model\n");
  ASSERT_NE(pc, std::string::npos) << shown;
  ASSERT_NE(hyd, std::string::npos) << shown;
  EXPECT_NE(pc_why, std::string::npos) << shown;
  EXPECT_NE(hyd_why, std::string::npos) << shown;
  EXPECT_LT(pc, pc_why);
  EXPECT_LT(pc_why, hyd);
  EXPECT_LT(hyd, hyd_why);
  std::vector<std::string> texts;
  if (const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1))
    for (const Primitive& p : list->items)
      if (p.kind == Primitive::Kind::text) texts.push_back(p.text);
  auto has = [&](const std::string& t) {
    for (const std::string& x : texts)
      if (x.find(t) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Phase Envelope"));
  EXPECT_FALSE(has("Hydrate Curve"));
  EXPECT_FALSE(has("Green (vap)"));
  hydrate_option = false;
  set_pore_radius(1.0);
}

TEST_F(ProcessTaskTest, PtFlashConservesMassAndShowsKValues) {
  set_conditions(350.0, 50.0);
  run_task(2, {reply(7)});
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.flash_phase_flag, 1) << page();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(f.flash_beta * f.flash_y(i) + (1.0 - f.flash_beta) * f.flash_x(i), kOil[i - 1],
                1e-9);
  }
  const std::string shown = page();
  EXPECT_NE(shown.find("K-value"), std::string::npos);
  EXPECT_NE(shown.find("ln(K)"), std::string::npos);
  int asked = 0;
  for (const TranscriptEntry& t : transcript()) asked += t.title == "Transfer gas composition";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(results_log.log_titles(2, 1), "PT-flash 1");
  // One phase: a compressed liquid.
  set_conditions(300.0, 500.0);
  run_task(2);
  EXPECT_NE(page().find(" Stable mixture \n"), std::string::npos) << page();
}

TEST_F(ProcessTaskTest, PtFlashVapourBecomesANewInjectionGas) {
  set_conditions(350.0, 50.0);
  run_task(2, {reply(6)});
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.flash_phase_flag, 1) << page();
  ASSERT_EQ(feed_tables.n_gas, 2);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(i, 2), f.flash_y(i)) << "component " << i;
    EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(i, 1), kGas[i - 1]) << "component " << i;
  }
}

TEST_F(ProcessTaskTest, MultiphaseFractionsSumToOne) {
  run_task(3);
  const flash_result_record& f = flash_result;
  ASSERT_GE(f.mp_nphase, 1);
  double sum = 0.0, vol = 0.0;
  for (int k = 1; k <= f.mp_nphase; ++k) {
    sum += f.mp_beta(k);
    vol += f.mp_volfrac(k);
  }
  EXPECT_NEAR(sum, 1.0, 1e-10);
  EXPECT_NEAR(vol, 1.0, 1e-10);
  EXPECT_NE(page().find(" Multiphase (PT) flash Calculation"), std::string::npos);
}

TEST_F(ProcessTaskTest, BubblePointEqualsTheSaturationPoint) {
  run_task(4);
  ASSERT_NE(page().find(" Bubble P Calculation"), std::string::npos) << page();
  const double reported = bubble_result.bub_p;  // atm, the display unit here
  CompVec z, x, y;
  for (int i = 1; i <= 3; ++i) z(i) = kOil[i - 1];
  double psat = 0.0, p_inc = 0.0, v_liq = 0.0, v_feed = 0.0;
  int flag = -1, status = -1;
  eos_setup(3, 1, 350.0);
  saturation_point(3, z, 350.0, psat, p_inc, v_liq, v_feed, x, y, flag, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(flag, 0);
  EXPECT_DOUBLE_EQ(reported, psat);
  EXPECT_EQ(results_log.log_titles(4, 1), "Bubble point P 1");
}

TEST_F(ProcessTaskTest, ReportsAreInTheDisplayUnits) {
  run_task(4);
  const double p_atm = bubble_result.bub_p;
  // psi and degF: the panel shows 350 K as 170.33 F.
  GMSETLISTENTRY(main_widgets.p_unit_list, 2, 2);
  GMSETLISTENTRY(main_widgets.t_unit_list, 2, 2);
  run_command(2600);
  run_command(2500);
  ASSERT_EQ(app_settings.p_unit, 2);
  ASSERT_EQ(app_settings.t_unit, 2);
  run_task(4);
  EXPECT_NEAR(bubble_result.bub_p, p_atm * 14.69595, 1e-6 * p_atm);
  const std::string shown = page();
  EXPECT_NE(shown.find("   psi\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("   F\n"), std::string::npos) << shown;
  // The log's fluid table is in the same units.
  EXPECT_NE(results_log.log_texts(4, 2).find("Tc(F)       Pc(psi)"), std::string::npos);
}

TEST_F(ProcessTaskTest, DewPointOfAnOilIsRefused) {
  // The oil has a bubble point there.
  run_task(4);
  ASSERT_GT(bubble_result.bub_p, 0.0) << page();
  reset_log();
  run_task(5);
  EXPECT_EQ(page(), " No dew point found\n\n Please check phase envelope");
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_EQ(state(main_widgets.process_button), 1);
  // A gas has one.
  use_feed(2);
  set_conditions(250.0, 50.0);
  run_task(5);
  EXPECT_NE(page().find(" Dew P Calculation"), std::string::npos) << page();
}

TEST_F(ProcessTaskTest, NothingRunsWhenTheInputCheckFails) {
  GMSETTOGGLESWITCH(main_widgets.oil_toggle, 0);
  GMSETTOGGLESWITCH(main_widgets.gas_toggle, 0);
  set_text_window("earlier text", 1, 12);
  run_task(2, {reply(4)});
  EXPECT_EQ(page(), "earlier text");
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_EQ(state(main_widgets.process_button), 1);
}

TEST_F(ProcessTaskTest, AnEmptyGasFailsEveryTask) {
  for (int i = 1; i <= 3; ++i) feed_tables.gas_compositions(i, 1) = 0.0;
  int mode = 2;
  disp_fluid_grids(mode);
  for (int task : {1, 2, 3, 4, 5, 12}) {
    run_task(task);
    // The page shows the message without its trailing blank.
    EXPECT_EQ(page(), " Please check your input feed compositions") << "task " << task;
  }
  EXPECT_EQ(log_entry_total(), 0);
}

// The oil's flash with the second gas chosen in the "Gas A" list and left
// empty in the "Gases" grid, and the gas's flash with the oil emptied
// there: both refused with the one message.
TEST_F(ProcessTaskTest, AnEmptyFeedOfEitherKindIsRefused) {
  feed_tables_record& f = feed_tables;
  f.n_gas = 2;
  for (int i = 1; i <= 3; ++i) f.gas_compositions(i, 2) = 0.0;
  int mode = 2;
  disp_fluid_grids(mode);
  GMSETLISTENTRY(main_widgets.gas_a_list, 0, 0, "Gas 2");
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 2);
  run_task(2);
  EXPECT_EQ(page(), " Please check your input feed compositions");

  for (int i = 1; i <= 3; ++i) f.oil_compositions(i, 1) = 0.0;
  disp_fluid_grids(mode);
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 1);
  use_feed(2);
  run_task(2);
  EXPECT_EQ(page(), " Please check your input feed compositions");
  EXPECT_FALSE(script_failed()) << script_diagnostic();
}

TEST_F(ProcessTaskTest, ViscosityWithoutItsInput) {
  viscosity_input.defined = false;
  // The viscosity dialog is cancelled: the input stays undefined.
  run_task(12, {test::showing(kViscosityDialogId, {}, kViscCancel)});
  EXPECT_EQ(page(), "Please check your input for the viscosity calculation and retry");
  EXPECT_EQ(log_entry_total(), 0);
}

TEST_F(ProcessTaskTest, ViscosityTaskReportsItsTable) {
  viscosity_input_record& in = viscosity_input;
  in = viscosity_input_record{};
  in.defined = true;
  in.model = 2;
  in.p_unit = 1;
  in.npts = 3;
  in.p(1) = 300.0;
  in.p(2) = 200.0;
  in.p(3) = 100.0;
  set_conditions(350.0, 50.0);
  run_task(12);
  const std::string shown = page();
  ASSERT_NE(shown.find(" Viscosity calculation (CME)"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" Model: LBC"), std::string::npos);
  EXPECT_NE(shown.find("  300.00"), std::string::npos);
  EXPECT_EQ(results_log.log_titles(12, 1), "Viscosity calculation 1");
}

// "Save text to file" and "Print" follow the page the program shows, as
// they follow the user's choice of page: a report on "Text output" offers
// them, a chart greys them, "View log" of a text entry offers them again,
// and closing the project greys them.
TEST_F(ProcessTaskTest, SaveTextAndPrintFollowThePageTheProgramShows) {
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  auto offered = [&](int expected) {
    for (int code : {kSaveTextCode, kPrintCode}) {
      EXPECT_EQ(state(menu_entry(code)), expected) << code;
      EXPECT_EQ(state(icon_bar_icon(code)), expected) << code;
    }
  };
  GMSETWIDGETSTATUS(tabs.crit_page, 2);
  run_task(4);
  ASSERT_GE(state(tabs.text_page), 1);
  offered(1);
  run_task(1);
  ASSERT_EQ(state(tabs.graphics_page_1), 2);
  offered(0);
  run_command(results_log.log_codes(4, 1));  // the bubble point's entry, selected
  run_command(12001);                        // View log
  ASSERT_EQ(state(tabs.text_page), 2);
  offered(1);
  script_set({reply(7)});  // no save
  run_command(250);
  ASSERT_EQ(app_settings.project_open, 0);
  offered(0);
}

// A run that draws no chart, and "Clear graphics", leave no chart of an
// earlier run on the "Graphics" pages.
TEST_F(ProcessTaskTest, ANewRunAndClearGraphicsLeaveNoEarlierChart) {
  viscosity_input_record& in = viscosity_input;
  in = viscosity_input_record{};
  in.defined = true;
  in.model = 2;
  in.p_unit = 1;
  in.npts = 2;
  in.p(1) = 300.0;
  in.p(2) = 200.0;
  gui_tab_handles_record& tabs = main_widgets.tabs;
  const struct {
    const char* then;
    int command;
  } cases[] = {{"viscosity run", 7001}, {"Clear graphics", 20004}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    run_task(1);
    const int envelope = tabs.graphics_frame_1;
    ASSERT_NE(envelope, 0);
    ASSERT_FALSE(polylines(envelope).empty());
    if (c.command == 7001)
      run_task(12);
    else
      run_command(c.command);
    EXPECT_EQ(gui::find(envelope), nullptr);
    EXPECT_EQ(tabs.graphics_frame_1, 0);
    EXPECT_EQ(tabs.graphics_frame_2, 0);
    if (c.command == 20004) {
      WidgetProp prop;
      GMENQWIDGETPROP(tabs.graphics_page_1, prop);
      EXPECT_EQ(prop.title, "Graphics");
    }
  }
  EXPECT_EQ(results_log.log_counts(12), 1);
}

// A request refused before its run leaves the chart, the page titles and,
// unless it has words for the page, the text of the run before.
TEST_F(ProcessTaskTest, ARefusedRequestLeavesThePagesAsTheyWere) {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  const struct {
    const char* what;
    int task;
    bool mme;  // Gas B is the same gas as Gas A
    std::vector<ScriptItem> replies;
    const char* words;  // the page's text after, nullptr: the earlier text
  } cases[] = {
      {"identical MME gases", 8, true, {test::ok_reply()}, nullptr},
      {"viscosity input cancelled", 12, false,
       {test::showing(kViscosityDialogId, {}, kViscCancel)},
       "Please check your input for the viscosity calculation and retry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    viscosity_input.defined = false;
    run_task(1);
    const int envelope = tabs.graphics_frame_1;
    ASSERT_NE(envelope, 0);
    const std::string earlier = page();
    ASSERT_NE(earlier.find("Phase Envelope"), std::string::npos) << earlier;
    WidgetProp before;
    GMENQWIDGETPROP(tabs.graphics_page_1, before);
    const int entries = log_entry_total();

    GMSETLISTENTRY(main_widgets.gas_b_list, 2, 1);
    run_task(c.task, c.replies);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(page(), c.words ? std::string(c.words) : earlier);
    EXPECT_EQ(tabs.graphics_frame_1, envelope);
    ASSERT_NE(gui::find(envelope), nullptr);
    EXPECT_FALSE(polylines(envelope).empty());
    WidgetProp after;
    GMENQWIDGETPROP(tabs.graphics_page_1, after);
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(log_entry_total(), entries);
    bool notice = false;
    for (const TranscriptEntry& e : transcript())
      notice = notice || e.title == "Select another enrichment gas";
    EXPECT_EQ(notice, c.mme);
  }
}

// Sample fluid 1 (SRK, friction theory as its viscosity model) flashed below
// its bubble point: the report names the model that gave the viscosities,
// LBC in a pore, and the value is that model's.
class SampleFlashReport : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_log();
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 1)}, 1)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
  }
  void TearDown() override {
    set_pore_radius(1.0);
    UiTest::TearDown();
  }
};

TEST_F(SampleFlashReport, ViscosityLineNamesItsModel) {
  ASSERT_EQ(app_settings.eos_code, 1);  // SRK
  ASSERT_EQ(viscosity_input.model, 1);
  struct Case {
    double pore_radius;  // m
    const char* model_line;
    bool lbc;
  };
  for (const Case& k : {Case{1.0, " Viscosity model = f-theory\n", false},
                        Case{1e-8, " Viscosity model = LBC\n", true}}) {
    SCOPED_TRACE(k.model_line);
    set_pore_radius(k.pore_radius);
    GMSETVALUESETTING(main_widgets.t_entry, 374.85);
    GMSETVALUESETTING(main_widgets.p_entry, 50.0);  // bar
    for (int t = 1; t <= kTaskCount; ++t) GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == 2);
    script_set({testing::reply(7)});
    run_command(7001);
    const flash_result_record& f = flash_result;
    ASSERT_EQ(f.flash_phase_flag, 1) << page();
    const std::string shown = page();
    const std::size_t visc = shown.find(" viscosity [cp] ");
    const std::size_t model = shown.find(k.model_line);
    ASSERT_NE(visc, std::string::npos) << shown;
    ASSERT_NE(model, std::string::npos) << shown;
    EXPECT_LT(visc, model);
    EXPECT_EQ(shown.find(" Viscosity model = ", model + 1), std::string::npos);

    // The liquid's viscosity is the named model's of the liquid as it is
    // (no second flash) at the liquid's pressure.
    const int nc = app_settings.ncomp;
    double p_liq = 0.0;
    p_from_disp(app_settings.p_unit, k.lbc ? f.flash_p_liq : f.flash_p, p_liq);
    Vec<double, 1> tl, pl, mu_lbc, mu_ft;
    tl(1) = 374.85;
    pl(1) = p_liq;
    int status = 0;
    lbc_phase_viscosity_at_root(nc, f.flash_x.head(nc), 374.85, p_liq, mu_lbc(1));
    viscosity_friction_theory(nc, 1, 3, tl.view(), pl.view(), f.flash_x.head(nc), mu_ft.view(),
                              status);
    ASSERT_EQ(status, 0);
    const double named = k.lbc ? mu_lbc(1) : mu_ft(1);
    const double other = k.lbc ? mu_ft(1) : mu_lbc(1);
    EXPECT_NEAR(f.flash_visc_x, named, 1e-9 * named);
    EXPECT_GT(std::fabs(f.flash_visc_x - other), 1e-3 * named);
  }
}

}  // namespace
}  // namespace varnok
