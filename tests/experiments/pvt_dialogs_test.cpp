// The input dialogues of the PVT-simulation task, scripted: the reservoir
// conditions (dialog 188) and "PVT- Simulation".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QRadioButton>
#include <QWidget>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "stores/main_widgets.h"
#include "tests/platform/widget_driver.h"
#include "tests/script_items.h"
#include "thermo/phase_properties.h"

namespace varnok::test {
namespace {

std::vector<std::string> boxes() {
  std::vector<std::string> out;
  for (const TranscriptEntry& e : transcript())
    if (e.kind == "info" || e.kind == "message") out.push_back(e.title + " | " + e.text);
  return out;
}

int showings_of(int id) {
  int n = 0;
  for (const TranscriptEntry& e : transcript())
    n += e.kind == "dialog" && e.text == std::to_string(id);
  return n;
}

class ReservoirDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app_settings.project_open = 1;
    app_settings.t_unit = app_settings.p_unit = 1;
    res_specs = res_specs_record{};
  }
  void TearDown() override {
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    script_clear();
    res_specs = res_specs_record{};
    app_settings.project_open = 0;
    app_settings.t_unit = app_settings.p_unit = 1;
  }
  // OK with the three fields (saturation pressure, temperature, reservoir
  // pressure), then Cancel when the dialog comes back.
  static void ok_then_cancel(const std::string& psat, const std::string& t,
                             const std::string& pres) {
    script_set(
        {showing(kResSpecsDialog,
                 {typed(kResPsatEdit, psat), typed(kResTempEdit, t), typed(kResPresEdit, pres)}, 1),
         ok_reply(), showing(kResSpecsDialog, {}, 2)});
    res_temp_psat_dialog();
  }
};

// The fields are checked in their order; a refused OK stores nothing, not
// even the fields before the refused one. The box names the refused field,
// which holds the cursor when the dialog comes back.
TEST_F(ReservoirDialog, InvalidFieldsAreRefusedInTheirOrderAndNothingIsStored) {
  struct refusal {
    const char* name;
    int t_unit;
    const char *psat, *t, *pres;
    const char* box;
    int field;
  };
  const refusal cases[] = {
      {"empty psat", 1, "", "350", "300", "Error | Invalid pressure", kResPsatEdit},
      {"text psat", 1, "abc", "350", "300",
       "Input error | Error in input data (Saturation pressure)|\"abc\" is not one "
       "number|Please correct and retry",
       kResPsatEdit},
      {"zero psat", 1, "0", "350", "300", "Error | Invalid pressure", kResPsatEdit},
      {"negative t", 1, "200", "-3", "300", "Error | Invalid temperature", kResTempEdit},
      {"0 degC", 3, "200", "0", "300", "Error | Invalid temperature", kResTempEdit},
      {"-10 degF", 2, "200", "-10", "300", "Error | Invalid temperature", kResTempEdit},
      {"empty pres", 1, "200", "350", "", "Error | Invalid pressure", kResPresEdit},
      {"negative pres", 1, "200", "350", "-1", "Error | Invalid pressure", kResPresEdit},
  };
  for (const refusal& c : cases) {
    res_specs = res_specs_record{};
    app_settings.t_unit = c.t_unit;
    ok_then_cancel(c.psat, c.t, c.pres);
    EXPECT_TRUE(script_exhausted()) << c.name;
    EXPECT_EQ(showings_of(kResSpecsDialog), 2) << c.name;
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box}) << c.name;
    std::vector<std::string> focus;
    for (const TranscriptEntry& e : transcript())
      if (e.kind == "focus") focus.push_back(e.text);
    EXPECT_EQ(focus, std::vector<std::string>{std::to_string(c.field)}) << c.name;
    EXPECT_EQ(res_specs.psat_exp, res_specs_record{}.psat_exp) << c.name;
    EXPECT_FALSE(res_specs.has_t_psat) << c.name;
    EXPECT_FALSE(res_specs.has_pres) << c.name;
    script_clear();
  }
}

// After "Invalid temperature" the dialog comes back with what was typed:
// mending the temperature alone and OK stores all three fields.
TEST_F(ReservoirDialog, RefusedTemperatureKeepsTheTypedFields) {
  app_settings.p_unit = 3;  // bar
  script_set({showing(kResSpecsDialog,
                      {typed(kResPsatEdit, "200"), typed(kResTempEdit, "-3"),
                       typed(kResPresEdit, "300")},
                      1),
              ok_reply(), showing(kResSpecsDialog, {typed(kResTempEdit, "363.15")}, 1)});
  res_temp_psat_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error | Invalid temperature"});
  EXPECT_EQ(showings_of(kResSpecsDialog), 2);
  ASSERT_TRUE(res_specs.has_t_psat && res_specs.has_pres);
  EXPECT_NEAR(res_specs.psat_exp, 200.0 * 0.986923, 1e-12);
  EXPECT_NEAR(res_specs.t_res, 363.15, 1e-12);
  EXPECT_NEAR(res_specs.p_res, 300.0 * 0.986923, 1e-12);
}

TEST_F(ReservoirDialog, DisplayUnitsAreConvertedAndCancelKeepsTheStore) {
  app_settings.t_unit = 3;  // degC
  app_settings.p_unit = 3;  // bar
  script_set({showing(
      kResSpecsDialog,
      {typed(kResPsatEdit, "200"), typed(kResTempEdit, "90"), typed(kResPresEdit, "300")}, 1)});
  res_temp_psat_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_TRUE(res_specs.has_t_psat && res_specs.has_pres);
  EXPECT_NEAR(res_specs.t_res, 363.15, 1e-12);
  EXPECT_NEAR(res_specs.psat_exp, 200.0 * 0.986923, 1e-12);
  EXPECT_NEAR(res_specs.p_res, 300.0 * 0.986923, 1e-12);

  const res_specs_record before = res_specs;
  script_set({showing(kResSpecsDialog, {typed(kResPsatEdit, "1"), typed(kResTempEdit, "1")}, 2)});
  res_temp_psat_dialog();
  EXPECT_EQ(res_specs.psat_exp, before.psat_exp);
  EXPECT_EQ(res_specs.t_res, before.t_res);

  // No project open: nothing is shown.
  app_settings.project_open = 0;
  script_set({});
  res_temp_psat_dialog();
  EXPECT_EQ(showings_of(kResSpecsDialog), 0);
}

// ---- "PVT- Simulation" ----------------------------------------------------

ScriptItem act(int code, WidgetChange change = {}) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::action;
  item.code = code;
  item.change = std::move(change);
  return item;
}
// A cell of the dialog's pressure grid.
WidgetChange cell_edit(int column, int row, std::string text) {
  return test::cell_edit(pvt_dialog.grid, column, row, std::move(text));
}
using test::click;
using test::typed_into;

class PvtDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    GMINITIALIZEMENU();
    main_widgets = main_widgets_record{};
    main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
    app_settings.project_open = 1;
    app_settings.t_unit = app_settings.p_unit = 1;
    app_settings.task_t = 375.0;
    app_settings.task_p = 100.0;
    pvt_exp = pvt_exp_record{};
    res_specs = res_specs_record{true, true, 370.0, 120.0, 300.0};
    pvt_dialog_hooks = {};
    script_set({});
  }
  void TearDown() override {
    if (pvt_dialog.window != 0) pvt_dialog_close();
    script_clear();
    pvt_dialog_hooks = {};
    pvt_exp = pvt_exp_record{};
    res_specs = res_specs_record{};
    app_settings.project_open = 0;
    app_settings.t_unit = app_settings.p_unit = 1;
    use_volume_translation = true;
    main_widgets = main_widgets_record{};
    GMCLOSEMENU();
  }
  // Runs the items through GMACTION and the dialogue; true when the last
  // action closed it.
  static bool run(std::vector<ScriptItem> items) {
    int actions = 0;
    for (const ScriptItem& i : items) actions += i.kind == ScriptItem::Kind::action;
    script_set(std::move(items));
    bool closed = false;
    for (int k = 0; k < actions && !closed; ++k) closed = pvt_dialog_act(GMACTION());
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    return closed;
  }
  // A count, then column `column` typed row by row, then OK (a refusal's
  // box answered).
  static bool enter(int count_entry, int count_code, int column, const std::vector<std::string>& v,
                    bool expect_refusal) {
    // The count makes the grid's rows anew: the cells are typed after it.
    if (run({act(count_code, typed_into(count_entry, std::to_string(v.size())))})) return true;
    std::vector<ScriptItem> items;
    for (std::size_t r = 0; r < v.size(); ++r)
      items.push_back(act(0, cell_edit(column, static_cast<int>(r) + 1, v[r])));
    items.push_back(act(kPvtDlgOk));
    if (expect_refusal) items.push_back(ok_reply());
    return run(items);
  }
  static int state(int widget) {
    int s = 0;
    GMENQWIDGETSTATUS(widget, s);
    return s;
  }
  static bool all_locked() { return open_rows(1) == 0 && open_rows(2) == 0; }
  // The rows of a column that can be typed in.
  static int open_rows(int column) {
    int open = 0;
    for (int r = 1; r <= kPvtDlgRows; ++r) {
      CellAttribs a;
      GMENQCELLATTRIBS(pvt_dialog.grid, column, r, a);
      open += a.code == 10 && a.editable == 1;
    }
    return open;
  }
  // The grid's rows: a cell beyond them answers with code 0.
  static int rows_there() {
    int rows = 0;
    for (int r = 1; r <= kPvtDlgRows; ++r) {
      CellAttribs a;
      GMENQCELLATTRIBS(pvt_dialog.grid, 1, r, a);
      rows += a.code != 0;
    }
    return rows;
  }
};

constexpr char kRefusal[] =
    "Error in input | Please check your input:|Pressures must be in decreasing order "
    "|Temperatures must be > 0";

TEST_F(PvtDialog, FirstOpeningShowsTheOilExpansionWithNothingToType) {
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  const pvt_dialog_widgets& w = pvt_dialog;
  int on = 0;
  GMENQTOGGLESWITCH(w.toggles(kPvtCmeOil), on);
  EXPECT_EQ(on, 1);
  double count = -1.0;
  GMENQVALUESETTING(w.pressure_count, count);
  EXPECT_EQ(count, 0.0);
  EXPECT_EQ(state(w.stage_count), 0);
  EXPECT_EQ(state(w.toggles(kPvtCooling)), 0);
  EXPECT_TRUE(all_locked());
  EXPECT_EQ(pvt_exp.code, kPvtCmeOil);
  std::string text;
  GMENQTEXTSETTING(w.psat_text, text);
  EXPECT_EQ(text, "Psat  N/A");
  WidgetProp prop;
  GMENQWIDGETPROP(w.window, prop);
  EXPECT_EQ(prop.title, "PVT- Simulation");
  pvt_dialog_close();

  // With the feed's saturation pressure, in the display unit.
  app_settings.p_unit = 3;
  pvt_dialog_hooks.get_feed_psat = [](double& psat, int& kind, int& status) {
    psat = 123.456 * 0.986923;
    kind = 1;
    status = 0;
  };
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  GMENQTEXTSETTING(pvt_dialog.psat_text, text);
  EXPECT_EQ(text, "Psat =  123.46 bar");
  pvt_dialog_close();

  // A failed input check shows no dialogue.
  pvt_dialog_hooks.check_run_input = [](int& status) { status = -1; };
  EXPECT_FALSE(pvt_dialog_open(main_widgets.master));
  EXPECT_EQ(pvt_dialog.window, 0);
}

TEST_F(PvtDialog, PressureListsMustFallFromAtLeastOne) {
  struct list_case {
    std::vector<std::string> p;
    bool accepted;
    std::string box = {};  // the refusal, when not the common one
  };
  const list_case cases[] = {
      {{"300", "200", "100"}, true},  {{"300", "300", "100"}, false},
      {{"300", "100", "150"}, false}, {{"0.5"}, false},
      {{"300", "0"}, false},          {{}, false},
      // A decimal comma is named, never read as 2 or as 2 and 5.
      {{"300", "2,5", "100"}, false,
       "Error in input | Error in input data in row 2|\"2,5\" has a decimal comma: numbers take "
       "a decimal point|Please correct and retry"},
  };
  for (const list_case& c : cases) {
    const std::string name =
        "list of " + std::to_string(c.p.size()) + (c.p.empty() ? "" : " from " + c.p.front());
    pvt_exp = pvt_exp_record{};
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    const bool closed = enter(pvt_dialog.pressure_count, kPvtDlgPressureCount, 1, c.p, !c.accepted);
    EXPECT_EQ(closed, c.accepted) << name;
    EXPECT_EQ(pvt_exp.defined, c.accepted) << name;
    // A count of 0 is refused by name.
    if (!c.accepted) {
      EXPECT_EQ(boxes().back(), c.p.empty()
                                    ? "Error in input | Num. of pressures must be from 1 to 20"
                                    : (c.box.empty() ? kRefusal : c.box))
          << name;
      // The dialogue's own refusal with icon code 3, the ones added to it with the error icon.
      const std::vector<int> icons = test::box_icons("Error in input");
      ASSERT_FALSE(icons.empty()) << name;
      EXPECT_EQ(icons.back(), !c.p.empty() && c.box.empty() ? 3 : 4) << name;
    }
    if (c.accepted) {
      EXPECT_EQ(pvt_exp.npts, 3);
      EXPECT_EQ(pvt_exp.cme_oil_p(3), 100.0);
    }
    pvt_dialog_close();
  }
}

TEST_F(PvtDialog, SeparatorStagesNeedPositivePressureAndTemperature) {
  struct stage_case {
    const char* p;
    const char* t;
    bool accepted;
  };
  const stage_case cases[] = {
      {"-1", "300", false}, {"0", "300", false}, {"10", "0", false}, {"10", "300", true}};
  for (const stage_case& c : cases) {
    pvt_exp = pvt_exp_record{};
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    run({act(kPvtSeparator, click(pvt_dialog.toggles(kPvtSeparator))),
         act(kPvtDlgStageCount, typed_into(pvt_dialog.stage_count, "2"))});
    run({act(0, cell_edit(1, 1, "30")), act(0, cell_edit(2, 1, "320")),
         act(0, cell_edit(1, 2, c.p)), act(0, cell_edit(2, 2, c.t))});
    std::vector<ScriptItem> ok{act(kPvtDlgOk)};
    if (!c.accepted) ok.push_back(ok_reply());
    EXPECT_EQ(run(ok), c.accepted) << c.p << " atm, " << c.t << " K";
    EXPECT_EQ(pvt_exp.defined, c.accepted);
    EXPECT_EQ(pvt_exp.code, kPvtSeparator);
    if (c.accepted) {
      EXPECT_EQ(pvt_exp.npts, 2);
      EXPECT_EQ(pvt_exp.feed_t, 375.0);
      EXPECT_EQ(pvt_exp.work_p(1), 100.0);
      EXPECT_EQ(pvt_exp.sep_t(1), 320.0);
    }
    pvt_dialog_close();
  }
}

TEST_F(PvtDialog, CoolingTemperaturesFallBelowTheFeedInDegC) {
  app_settings.t_unit = 3;
  app_settings.task_t = 100.0;
  for (auto [first, accepted] : {std::pair{"50", true}, std::pair{"120", false}}) {
    pvt_exp = pvt_exp_record{};
    pvt_exp.defined = true;
    pvt_exp.code = kPvtCooling;
    pvt_exp.list_p_unit = 1;
    pvt_exp.list_t_unit = 3;
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    EXPECT_EQ(state(pvt_dialog.pressure_count), 0);
    EXPECT_EQ(enter(pvt_dialog.stage_count, kPvtDlgStageCount, 2, {first, "20", "0"}, !accepted),
              accepted)
        << first;
    EXPECT_EQ(pvt_exp.defined, accepted) << first;
    EXPECT_NEAR(pvt_exp.feed_t, 373.15, 1e-12);
    pvt_dialog_close();
  }
}

// Iso-baric cooling takes temperatures only: its pressure cells are locked
// by the kit's lock code, and each column's title shows whole in bold, as
// the header draws it while the column holds the selected cell.
TEST_F(PvtDialog, CoolingLocksItsPressuresAndShowsWholeTitles) {
  for (int t_unit : {1, 2}) {
    SCOPED_TRACE(t_unit);
    app_settings.t_unit = t_unit;
    pvt_exp = pvt_exp_record{};
    pvt_exp.defined = true;
    pvt_exp.code = kPvtCooling;
    pvt_exp.list_p_unit = 1;
    pvt_exp.list_t_unit = t_unit;
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    run({act(kPvtDlgStageCount, typed_into(pvt_dialog.stage_count, "3"))});
    for (int r = 1; r <= 3; ++r) {
      CellAttribs a;
      GMENQCELLATTRIBS(pvt_dialog.grid, 1, r, a);
      EXPECT_EQ(a.code, 12) << r;
      EXPECT_EQ(a.editable, 0) << r;
    }
    EXPECT_EQ(open_rows(2), 3);
    auto* table = qobject_cast<QTableWidget*>(gui::find(pvt_dialog.grid)->w.data());
    ASSERT_NE(table, nullptr);
    QHeaderView* header = table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < 2; ++column) {
      table->setCurrentCell(0, column);
      const QString title = table->horizontalHeaderItem(column)->text();
      EXPECT_LE(metrics.horizontalAdvance(title) + margins, table->columnWidth(column))
          << title.toStdString();
    }
    pvt_dialog_close();
  }
}

TEST_F(PvtDialog, AnotherExperimentKeepsTheListTypedSoFar) {
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "2"))});
  run({act(0, cell_edit(1, 1, "300")), act(0, cell_edit(1, 2, "200")),
       act(kPvtDde, click(pvt_dialog.toggles(kPvtDde)))});
  EXPECT_EQ(pvt_exp.cme_oil_p(1), 300.0);
  EXPECT_EQ(pvt_exp.cme_oil_p(2), 200.0);
  EXPECT_EQ(pvt_exp.code, kPvtDde);
  EXPECT_TRUE(all_locked());  // DDE has no count yet
  // The expansion's pressures do not show in the DDE's rows.
  for (int r = 1; r <= 2; ++r) {
    double shown = 0.0;
    std::string cell_text;
    GMENQCELLSETTING(pvt_dialog.grid, 1, r, shown, cell_text);
    EXPECT_EQ(cell_text.find_first_not_of(' '), std::string::npos) << r << ": " << cell_text;
  }
  EXPECT_TRUE(enter(pvt_dialog.pressure_count, kPvtDlgPressureCount, 1, {"250", "150"}, false));
  EXPECT_EQ(pvt_exp.dde_p(1), 250.0);
  EXPECT_EQ(pvt_exp.dde_p(2), 150.0);
  EXPECT_EQ(pvt_exp.cme_oil_p(1), 300.0);
  EXPECT_EQ(pvt_exp.cme_oil_p(2), 200.0);
  pvt_dialog_close();

  // Shown again: the stored input, its cells open, the toggles all active.
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  EXPECT_EQ(state(pvt_dialog.toggles(kPvtCooling)), 1);
  double v = 0.0;
  std::string text;
  GMENQCELLSETTING(pvt_dialog.grid, 1, 2, v, text);
  EXPECT_EQ(v, 150.0);
  // The volume-translation toggle acts at once; Cancel gives it back and
  // keeps the input.
  EXPECT_FALSE(run({act(kPvtDlgVolumeShift, click(pvt_dialog.volume_shift))}));
  EXPECT_FALSE(use_volume_translation);
  EXPECT_TRUE(run({act(kPvtDlgCancel)}));
  EXPECT_TRUE(use_volume_translation);
  EXPECT_TRUE(pvt_exp.defined);
}

// Rows left empty are named as the rows that have no pressure, before the
// order of the pressures is judged; a row typed 0 is judged as a pressure.
TEST_F(PvtDialog, EmptyRowsAreNamedAsHavingNoPressure) {
  struct empty_case {
    const char* name;
    int count;
    std::vector<std::pair<int, std::string>> cells;  // row, text
    std::string box;
  };
  const empty_case cases[] = {
      {"nothing typed", 3, {}, "Please check your input:|Rows 1, 2, 3 have no pressure"},
      {"a gap", 3, {{1, "300"}, {3, "100"}}, "Please check your input:|Row 2 has no pressure"},
      {"a count raised",
       5,
       {{1, "300"}, {2, "200"}, {3, "100"}},
       "Please check your input:|Rows 4, 5 have no pressure"},
      {"a zero", 3, {{1, "300"}, {2, "0"}, {3, "100"}}, std::string(kRefusal).substr(17)},
  };
  for (const empty_case& c : cases) {
    SCOPED_TRACE(c.name);
    pvt_exp = pvt_exp_record{};
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "3"))});
    std::vector<ScriptItem> items;
    for (const auto& [row, text] : c.cells) items.push_back(act(0, cell_edit(1, row, text)));
    if (c.count != 3)
      items.push_back(act(kPvtDlgPressureCount,
                          typed_into(pvt_dialog.pressure_count, std::to_string(c.count))));
    items.push_back(act(kPvtDlgOk));
    items.push_back(ok_reply());
    EXPECT_FALSE(run(items));
    EXPECT_EQ(boxes().back(), "Error in input | " + c.box);
    EXPECT_FALSE(pvt_exp.defined);
    pvt_dialog_close();
  }
}

// A count the grid has no rows for is refused with the range named; the
// entry keeps what was typed, the rows and the stored count stay, and OK
// refuses it the same way.
TEST_F(PvtDialog, ACountBeyondTheGridIsRefusedNotCut) {
  const std::string refusal =
      "Error in input | Error in input data (Num. of pressures)|\"50\" is outside the range 1 "
      "to 20|Please correct and retry";
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  EXPECT_TRUE(enter(pvt_dialog.pressure_count, kPvtDlgPressureCount, 1, {"300", "200"}, false));
  pvt_dialog_close();
  const pvt_exp_record before = pvt_exp;
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  EXPECT_FALSE(
      run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "50")), ok_reply()}));
  EXPECT_EQ(boxes().back(), refusal);
  double shown = 0.0;
  GMENQVALUESETTING(pvt_dialog.pressure_count, shown);
  EXPECT_EQ(shown, 50.0);
  EXPECT_EQ(rows_there(), 2);
  EXPECT_EQ(pvt_exp.pvt_counts(kPvtCmeOil), 2);
  EXPECT_FALSE(run({act(kPvtDlgOk), ok_reply()}));
  EXPECT_EQ(boxes().back(), refusal);
  // Negative counts and stage counts likewise.
  EXPECT_FALSE(
      run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "-3")), ok_reply()}));
  EXPECT_EQ(boxes().back(),
            "Error in input | Error in input data (Num. of pressures)|\"-3\" is outside the "
            "range 1 to 20|Please correct and retry");
  run({act(kPvtSeparator, click(pvt_dialog.toggles(kPvtSeparator)))});
  EXPECT_FALSE(run({act(kPvtDlgStageCount, typed_into(pvt_dialog.stage_count, "21")), ok_reply()}));
  EXPECT_EQ(boxes().back(),
            "Error in input | Error in input data (Num. of stages)|\"21\" is outside the range "
            "1 to 20|Please correct and retry");
  EXPECT_TRUE(run({act(kPvtDlgCancel)}));
  EXPECT_EQ(pvt_exp.code, before.code);
  EXPECT_EQ(pvt_exp.pvt_counts(kPvtCmeOil), 2);
  EXPECT_EQ(pvt_exp.pvt_counts(kPvtSeparator), 0);
  EXPECT_TRUE(pvt_exp.defined);
}

// OK keeps every list of the dialogue: a list of another experiment with
// rows that have no pressure would make the project unsaveable, so OK names
// it and stays; Cancel then gives back the input as it was.
TEST_F(PvtDialog, OkNamesAnotherExperimentsRowsWithoutPressure) {
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  EXPECT_TRUE(enter(pvt_dialog.pressure_count, kPvtDlgPressureCount, 1, {"300", "200"}, false));
  pvt_dialog_close();
  const pvt_exp_record before = pvt_exp;
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "4")),
       act(kPvtDde, click(pvt_dialog.toggles(kPvtDde)))});
  EXPECT_FALSE(enter(pvt_dialog.pressure_count, kPvtDlgPressureCount, 1, {"250", "150"}, true));
  EXPECT_EQ(boxes().back(),
            "Error in input | Please check your input:|Constant Mass Expansion (CME) for an oil: "
            "rows 3, 4 have no pressure");
  EXPECT_FALSE(pvt_exp.defined);
  EXPECT_TRUE(run({act(kPvtDlgCancel)}));
  EXPECT_TRUE(pvt_exp.defined);
  EXPECT_EQ(pvt_exp.code, before.code);
  EXPECT_EQ(pvt_exp.npts, before.npts);
  for (int code = 1; code <= 6; ++code)
    EXPECT_EQ(pvt_exp.pvt_counts(code), before.pvt_counts(code));
  for (int i = 1; i <= kPvtListLen; ++i) {
    EXPECT_EQ(pvt_exp.cme_oil_p(i), before.cme_oil_p(i)) << i;
    EXPECT_EQ(pvt_exp.dde_p(i), before.dde_p(i)) << i;
  }
}

// Only the chosen experiment's rows are there: none beyond its count can
// take the focus (where Return would press OK), for each kind of list.
TEST_F(PvtDialog, TheGridHoldsOnlyTheChosenExperimentsRows) {
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  EXPECT_EQ(rows_there(), 0);
  run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "3"))});
  EXPECT_EQ(rows_there(), 3);
  EXPECT_EQ(open_rows(1), 3);
  EXPECT_EQ(open_rows(2), 0);
  run({act(kPvtSeparator, click(pvt_dialog.toggles(kPvtSeparator))),
       act(kPvtDlgStageCount, typed_into(pvt_dialog.stage_count, "2"))});
  EXPECT_EQ(rows_there(), 2);
  EXPECT_EQ(open_rows(1), 2);
  EXPECT_EQ(open_rows(2), 2);
  // Back to the expansion: its three rows again, with what was typed.
  run({act(kPvtCmeOil, click(pvt_dialog.toggles(kPvtCmeOil)))});
  EXPECT_EQ(rows_there(), 3);
  // A cell beyond the rows cannot be typed in.
  std::vector<ScriptItem> beyond{act(0, cell_edit(1, 4, "50"))};
  script_set(std::move(beyond));
  GMACTION();
  EXPECT_TRUE(script_failed());
  script_set({});
  pvt_dialog_close();
}

// Every choice of the dialogue shows its whole text (the longest, the CVD
// caption, was cut by a few pixels).
TEST_F(PvtDialog, ChoicesShowTheirWholeText) {
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  QWidget* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "PVT- Simulation") dialog = w;
  ASSERT_NE(dialog, nullptr);
  int checked = 0;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !(qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)))
      continue;
    EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
    ++checked;
  }
  EXPECT_GE(checked, 9);  // six experiments, three options
  pvt_dialog_close();
}

// Return in a cell of the real table commits the cell and moves on to the
// next row; the dialogue stays open, and OK takes what was typed.
TEST_F(PvtDialog, ReturnInTheTableCommitsTheCellAndMovesOn) {
  ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
  run({act(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "3"))});
  script_clear();
  const auto dialog = [] { return shown_window("PVT- Simulation"); };
  const auto table = []() -> QTableWidget* {
    QWidget* d = shown_window("PVT- Simulation");
    return d ? d->findChild<QTableWidget*>() : nullptr;
  };
  WidgetDriver d;
  d.add([&] {
    ASSERT_NE(dialog(), nullptr);
    dialog()->activateWindow();
    click_cell(table(), 1, 1);
  });
  std::vector<int> rows_after_return;
  for (const char* p : {"300", "200", "100"}) {
    d.add([=] { type_text(dialog(), p); });
    d.add([&] {
      press_key(dialog(), Qt::Key_Return);
      rows_after_return.push_back(table() ? table()->currentRow() + 1 : 0);
    });
  }
  bool open_after_returns = false;
  d.add([&] { open_after_returns = dialog() != nullptr; });
  d.add([&] { click_button(dialog(), "OK"); });
  int fallback = 0;
  d.start([&] {
    ++fallback;
    if (!answer_message_box().empty()) return;
    if (dialog()) click_button(dialog(), "Cancel");
  });
  int actions = 0;
  while (!pvt_dialog_act(GMACTION()) && ++actions < 1000) {
  }
  pvt_dialog_close();
  EXPECT_TRUE(d.all_ran());
  EXPECT_EQ(fallback, 0) << "the steps did not close the dialogue";
  EXPECT_TRUE(open_after_returns);
  EXPECT_EQ(rows_after_return, (std::vector<int>{2, 3, 3}));
  EXPECT_TRUE(pvt_exp.defined);
  EXPECT_EQ(pvt_exp.npts, 3);
  EXPECT_EQ(pvt_exp.cme_oil_p(1), 300.0);
  EXPECT_EQ(pvt_exp.cme_oil_p(2), 200.0);
  EXPECT_EQ(pvt_exp.cme_oil_p(3), 100.0);
}

}  // namespace
}  // namespace varnok::test
