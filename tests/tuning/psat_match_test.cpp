/*
 * Tests the regression that changes one parameter of a characterized oil until its calculated
 * saturation pressure meets the measured one. The fixture characterizes an oil, replaces the grid
 * links with counters and finds the pressure of the unchanged fluid. Tests then either drive
 * regress_psat with scripted dialog replies or call psat_objective and psat_match_report directly.
 * All of it works on globals: the objective leaves its changed fluid in fluid, so a test that goes
 * on must restore it from fluid_saved or a snapshot, and must zero obj_calls before a new series
 * of calls.
 */
#include "tuning/psat_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characterization/char_input.h"
#include "characterization/characterize.h"
#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/numerical_library.h"
#include "platform/script.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
#include "tests/tuning/char_oil_fixture.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

using test::ok_reply;
using test::showing;
using test::toggled;

constexpr double kTres = 350.0;  // K

// Calls of the grid links, by link.
struct grid_calls {
  int get_crit = 0, get_kij = 0, get_fluid = 0, disp_crit = 0, disp_kij = 0, disp_fluid = 0;
  // Stays -1 until a display link is called, so it cannot be mistaken for a mode that was passed.
  int last_mode = -1;
};
// Kept at namespace scope so that the hooks can count without capturing anything.
grid_calls calls;

ScriptItem act(int code) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::action;
  item.code = code;
  return item;
}

// Scripts the dialog that picks the parameter: 1 plus-fraction Mw, 2 Tc, 3 Pc, 4 methane kij. With
// 0 no radio button is touched, so the dialog's preset decides. close_id 1 confirms and 2 cancels.
ScriptItem method(int tune_param, int close_id = 1) {
  static const int radios[] = {kTuneMwRadio, kTuneTcRadio, kTunePcRadio, kTuneKijRadio};
  if (tune_param == 0) return showing(kPsatMethodDialog, {}, close_id);
  return showing(kPsatMethodDialog, {toggled(radios[tune_param - 1], true)}, close_id);
}

// Filters the transcript by title, so a test can demand an exact number of boxes, including none.
std::vector<TranscriptEntry> boxes(const std::string& title) {
  std::vector<TranscriptEntry> out;
  for (const TranscriptEntry& e : transcript())
    if (e.kind == "message" && e.title == title) out.push_back(e);
  return out;
}

// Everything a match may change, to compare before and after.
struct snapshot {
  fluid_record f;
  Mat<double, 40, kFeedCols> oils;
  int sel_oil, ncomp;
  char_input_record input;
  char_result_record result;
  // The values are copied in the order in which the fields are declared; a new field must be added
  // at the same place in both.
  static snapshot take() {
    return {fluid, feed_tables.oil_compositions, feed_tables.sel_oil, app_settings.ncomp,
            char_input, char_result};
  }
};

// The comparison is exact on purpose: a restored fluid must be a copy of the old one, not a result
// computed again. Only the first n components are looked at.
void expect_same_fluid(const fluid_record& a, const fluid_record& b, int n) {
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_EQ(a.tc(i), b.tc(i));
    EXPECT_EQ(a.pc(i), b.pc(i));
    EXPECT_EQ(a.omega(i), b.omega(i));
    EXPECT_EQ(a.mw(i), b.mw(i));
    EXPECT_EQ(a.zcrit(i), b.zcrit(i));
    EXPECT_EQ(a.vshift(i), b.vshift(i));
    EXPECT_EQ(a.char_z(i), b.char_z(i));
    for (int j = 1; j <= n; ++j) EXPECT_EQ(a.kij(i, j), b.kij(i, j));
  }
}

void expect_as_before(const snapshot& s) {
  // The count comes from the snapshot, so a match that changed ncomp cannot shorten the
  // comparison.
  const int n = s.ncomp;
  EXPECT_EQ(app_settings.ncomp, s.ncomp);
  EXPECT_EQ(feed_tables.sel_oil, s.sel_oil);
  expect_same_fluid(fluid, s.f, n);
  for (int i = 1; i <= n; ++i) {
    // The fixture has a single oil, so its composition is in column 1.
    EXPECT_EQ(feed_tables.oil_compositions(i, 1), s.oils(i, 1));
    EXPECT_EQ(char_result.tc(i), s.result.tc(i));
    EXPECT_EQ(char_result.z(i), s.result.z(i));
  }
  // Tuning 1 works through the plus fraction's molar mass, so the characterization input has to be
  // compared as well as the fluid.
  for (int k = 1; k <= kCharEntries; ++k) EXPECT_EQ(char_input.cmw(k), s.input.cmw(k));
  EXPECT_EQ(char_input.nplus, s.input.nplus);
}

// A light oil with a C10+ fraction, characterized under SRK into ten
// defined components and five pseudo-components.
class PsatMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    GMINITIALIZEMENU();
    // The globals are reset one by one because they outlive a test, and characterize_fluid and the
    // match read them.
    main_widgets = main_widgets_record{};
    main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
    script_set({});
    app_settings = app_settings_record{};
    app_settings.project_open = 1;
    app_settings.t_unit = 1;
    app_settings.p_unit = 1;
    app_settings.eos_code = 1;
    app_settings.task_t = kTres;
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    feed_tables = feed_tables_record{};
    feed_tables.n_oil = 1;
    fluid = fluid_saved = fluid_shown = fluid_record{};
    char_input = char_input_record{};
    test::set_char_oil_input();
    // Starts at a value other than 0, so a status that was never set fails the check below.
    int status = -9;
    characterize_fluid(status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(transcript().empty()) << "continuity boxes in the base fluid";
    plus_mw = char_input.cmw(15);
    // Methane - pseudo-component pairs as a user may have typed them.
    for (int i = 11; i <= 15; ++i) fluid.kij(i, 4) = fluid.kij(4, i) = 0.02;
    res_specs = res_specs_record{};
    res_specs.has_t_psat = true;
    res_specs.t_res = kTres;
    calls = grid_calls{};
    // Each hook counts its call; the three that read a grid also report success through s = 0. A
    // test can replace one of them to simulate a bad cell.
    fluid_grid_hooks = {[](int& s) { ++calls.get_crit, s = 0; },
                        [](int& s) { ++calls.get_kij, s = 0; },
                        [](int& s) { ++calls.get_fluid, s = 0; },
                        [](int& m) { ++calls.disp_crit, calls.last_mode = m; },
                        [](int& m) { ++calls.disp_kij, calls.last_mode = m; },
                        [](int& m) { ++calls.disp_fluid, calls.last_mode = m; }};
    // The unchanged fluid's saturation pressure.
    res_specs.tune_param = 2;
    res_specs.obj_calls = 0;
    // Factor 1 on Tc changes nothing, so psat_calc is the fluid's own saturation pressure. The
    // lines after it restore the fluid and clear the traces in res_specs.
    psat_objective(1.0);
    psat_base = res_specs.psat_calc;
    fluid = fluid_saved;
    res_specs.tune_param = 0;
    res_specs.obj_calls = 0;
  }
  void TearDown() override {
    // A test that stopped early may leave the result window open. It is erased while the menu
    // system is still running, before GMCLOSEMENU.
    if (psat_result_window.window != 0) GMERASEWIDGET(psat_result_window.window);
    psat_result_window = {};
    script_clear();
    fluid_grid_hooks = {};
    res_specs = res_specs_record{};
    app_settings = app_settings_record{};
    main_widgets = main_widgets_record{};
    GMCLOSEMENU();
  }
  // Runs one whole match against a script. An item left over means that an expected dialog or box
  // never came, so exhaustion is checked as well as failure.
  static void run(std::vector<ScriptItem> items) {
    script_set(std::move(items));
    regress_psat();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
  }
  // The saturation pressure the objective finds at factor 1, everything
  // left as it was (tuning 1 re-characterizes, which drops typed kij).
  static double psat_at_one(int tune) {
    // Tuning 1 can change composition, component data and characterization results, so the whole
    // snapshot is put back and not just the fluid.
    const snapshot before = snapshot::take();
    res_specs.tune_param = tune;
    res_specs.obj_calls = 0;
    psat_objective(1.0);
    const double p = res_specs.psat_calc;
    fluid = before.f;
    feed_tables.oil_compositions = before.oils;
    feed_tables.sel_oil = before.sel_oil;
    char_input = before.input;
    char_result = before.result;
    app_settings.ncomp = before.ncomp;
    // The match that follows has to begin its own count of objective calls.
    res_specs.obj_calls = 0;
    return p;
  }
  double plus_mw = 0.0;
  double psat_base = 0.0;  // atm
};

TEST_F(PsatMatch, BaseFluidHasABubblePoint) {
  // A plain range check in atm: the targets of the other tests are offsets from this pressure and
  // mean little if it is out of range.
  EXPECT_GT(psat_base, 50.0);
  EXPECT_LT(psat_base, 400.0);
}

// The measured value lies 8 atm above the fluid's: every parameter can reach it.
TEST_F(PsatMatch, EveryTuningParameterMatchesAndIsAccepted) {
  struct tuning_case {
    int tune;
    const char* line;
  };
  const tuning_case cases[] = {{1, " Tuning parameter: Mw of plus fraction||"},
                               {2, " Tuning parameter: Tc of plus fractions||"},
                               {3, " Tuning parameter: Pc of plus fractions||"},
                               {4, " Tuning parameter: Kij for CH4-Fi pairs||"}};
  const snapshot base = snapshot::take();
  for (const tuning_case& k : cases) {
    SCOPED_TRACE("tuning " + std::to_string(k.tune));
    // Every case starts from the characterized fluid.
    fluid = base.f;
    feed_tables.oil_compositions = base.oils;
    char_input = base.input;
    char_result = base.result;
    app_settings.ncomp = base.ncomp;
    // The kij case aims 4 atm below its own starting pressure, the others 8 atm above. The start
    // is taken per parameter because re-characterizing for tuning 1 already shifts it.
    res_specs.psat_exp = psat_at_one(k.tune) + (k.tune == 4 ? -4.0 : 8.0);
    calls = grid_calls{};
    run({method(k.tune), act(kPsatAccept)});
    const res_specs_record& r = res_specs;
    EXPECT_EQ(r.tune_param, k.tune);
    // The limit applies to the squared difference, so it is compared with d * d.
    const double d = r.psat_calc - r.psat_exp;
    EXPECT_LE(d * d, kPsatMatchLimit);
    // The lower bound shows that a real search took place; the upper one allows a few calls beyond
    // the cap of the golden section search.
    EXPECT_GT(r.obj_calls, 20);
    EXPECT_LE(r.obj_calls, kGoldenSectionCap + 5);

    // The report as written.
    EXPECT_EQ(text_buffer.rfind(std::string(" Regression completed ||") + k.line, 0), 0u)
        << text_buffer;
    const std::string psat_lines = " Experimental Psat          =  " + fmt_f(r.psat_exp, 12, 3) +
                                   "| Predicted Psat             =  " + fmt_f(r.psat_calc, 12, 3) +
                                   "| Relative error in Psat (%) =  " +
                                   fmt_f(r.psat_rel_err, 12, 3) + "|";
    ASSERT_GE(text_buffer.size(), psat_lines.size());
    // The pressure lines must close the report, whatever rows the chosen parameter has put before
    // them.
    EXPECT_EQ(text_buffer.substr(text_buffer.size() - psat_lines.size()), psat_lines);

    // The limits of the parameters.
    const int n = app_settings.ncomp;
    // Components 11 to 15 are the pseudo-components. The loop runs for Tc and Pc only, and the
    // 1e-12 absorbs the rounding of the division.
    for (int i = 11; i <= 15 && (k.tune == 2 || k.tune == 3); ++i) {
      const double ratio = k.tune == 2 ? fluid.tc(i) / base.f.tc(i) : fluid.pc(i) / base.f.pc(i);
      EXPECT_LE(std::fabs(ratio - 1.0), 0.15 + 1e-12);
    }
    if (k.tune == 1) {
      const std::string initial = " Initial value (g/mole)     =  " + fmt_f(plus_mw, 12, 3) + "|";
      EXPECT_NE(text_buffer.find(initial), std::string::npos);
      // A tolerance of 0 demands the exact starting molar mass, not the value reached by the
      // search.
      EXPECT_LE(std::fabs(r.saved_param - plus_mw), 0.0);
    }
    // Holds for tuning 1 too: the search varies the molar mass, but even an accepted match gives
    // the input its original value back.
    EXPECT_EQ(char_input.cmw(15), plus_mw);

    // Accepted: kept as the saved fluid, on the selected oil and every grid.
    expect_same_fluid(fluid_saved, fluid, n);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(feed_tables.oil_compositions(i, 1), fluid.char_z(i));
    EXPECT_EQ(calls.get_crit, 1);
    EXPECT_EQ(calls.get_fluid, 1);
    EXPECT_EQ(calls.disp_crit, 1);
    EXPECT_EQ(calls.disp_kij, 1);
    EXPECT_EQ(calls.disp_fluid, 1);
    EXPECT_EQ(calls.last_mode, 2);
    // Accepting must also close the result window.
    EXPECT_EQ(psat_result_window.window, 0);
    EXPECT_EQ(boxes("Regression out of bounds").size(), 0u);
    script_clear();
  }
}

// Reject, and a cancelled wait, give back the fluid of before the match; a
// second match starts from the previous tuning parameter.
TEST_F(PsatMatch, RejectRestoresTheFluidAndThePresetStays) {
  for (int tune : {1, 3}) {
    SCOPED_TRACE("tuning " + std::to_string(tune));
    // The target is set before the snapshot is taken, since psat_at_one itself runs the objective
    // and restores the fluid.
    res_specs.psat_exp = psat_at_one(tune) + 8.0;
    const snapshot before = snapshot::take();
    run({method(tune), act(kPsatReject)});
    EXPECT_EQ(res_specs.tune_param, tune);
    EXPECT_NE(text_buffer.find(" Regression completed ||"), std::string::npos);
    expect_as_before(before);
    // The saved copy must be the old fluid too, or a later match would start from rejected values.
    expect_same_fluid(fluid_saved, before.f, before.ncomp);
    EXPECT_EQ(calls.disp_fluid, 1);

    // Again, without touching the dialog: the same parameter; other actions
    // are ignored, a cancelled wait rejects.
    run({method(0), act(20004), act(-1)});
    EXPECT_EQ(res_specs.tune_param, tune);
    expect_as_before(before);
    script_clear();
    // The counters are cleared so that the next parameter again expects exactly one display call.
    calls = grid_calls{};
  }
}

// No factor reaches a measured value far above: the match is handled as a
// rejected one, the grids rebuilt from the fluid of before.
TEST_F(PsatMatch, OutOfReachLeavesEverythingAsBefore) {
  for (int tune : {1, 2, 4}) {
    SCOPED_TRACE("tuning " + std::to_string(tune));
    res_specs.psat_exp = psat_base + 900.0;
    calls = grid_calls{};
    const snapshot before = snapshot::take();
    // No accept or reject is scripted: the only reply after the dialog is the OK for the box, so a
    // result window that waited would fail the run.
    run({method(tune), ok_reply()});
    const auto shown = boxes("Regression out of bounds");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Regression of Psat requires changes outside the permitted limits|Check input data "
              "and/or retry regression using other tuning parameters");
    EXPECT_EQ(shown[0].icon, 0);
    expect_as_before(before);
    EXPECT_EQ(calls.disp_crit, 1);
    EXPECT_EQ(calls.disp_kij, 1);
    EXPECT_EQ(calls.disp_fluid, 1);
    EXPECT_EQ(psat_result_window.window, 0);
    // The displayed copy must follow the restored fluid, not the last one tried.
    for (int i = 1; i <= before.ncomp; ++i) EXPECT_EQ(fluid_shown.mw(i), fluid.mw(i));
    script_clear();
  }
}

TEST_F(PsatMatch, CriticalFactorsAreHeldWithinFifteenPercent) {
  for (int tune : {2, 3}) {
    SCOPED_TRACE("tuning " + std::to_string(tune));
    res_specs.tune_param = tune;
    res_specs.obj_calls = 0;
    res_specs.psat_exp = psat_base;
    const double at_low = psat_objective(0.85);
    const double at_high = psat_objective(1.15);
    EXPECT_GT(at_low, 0.0);
    // Factors outside 0.85 to 1.15 are held at the nearer limit, so 0.75 and 0.5 must give exactly
    // the result of 0.85, and 1.25 that of 1.15.
    EXPECT_EQ(psat_objective(0.75), at_low);
    EXPECT_EQ(psat_objective(0.5), at_low);
    EXPECT_EQ(psat_objective(1.25), at_high);
    // The last call asked for 1.25, so the tuned column stands at 1.15 times the saved value and
    // the other one is unchanged. Five calls have not compounded, because each scales the saved
    // fluid.
    EXPECT_EQ(fluid.tc(12), fluid_saved.tc(12) * (tune == 2 ? 1.15 : 1.0));
    EXPECT_EQ(fluid.pc(12), fluid_saved.pc(12) * (tune == 3 ? 1.15 : 1.0));
    // Calls with a limited factor count like the others.
    EXPECT_EQ(res_specs.obj_calls, 5);
    // The second parameter would otherwise start from a fluid whose Tc is still scaled.
    fluid = fluid_saved;
  }
}

TEST_F(PsatMatch, MethaneIsTheComponentNearest190K) {
  struct methane_case {
    std::vector<double> tc;
    int expected;
  };
  const methane_case cases[] = {
      {{126.2, 190.6, 305.3}, 2},
      {{180.0, 200.0, 500.0}, 1},       // equal distance: the lower index
      {{1200.0, 1189.0, 1500.0}, 2},    // 999 K away still counts
      {{1190.0, 1500.0}, 0},            // 1000 K away does not
      {{-900.0, 400.0}, 2},
  };
  for (const methane_case& c : cases) {
    // Entries past the list become 0, which is only 190 K from the target. The case that expects 0
    // shows that they are not searched.
    fluid.tc.fill(0.0);
    for (std::size_t i = 0; i < c.tc.size(); ++i) fluid.tc(static_cast<int>(i) + 1) = c.tc[i];
    // The distance is taken from 190 K and must be below 1000: 1189 is 999 away and counts, 1190
    // is 1000 away and does not. For -900 the distance is 1090, so 400 wins.
    EXPECT_EQ(methane_component(static_cast<int>(c.tc.size())), c.expected) << c.tc[0];
  }
}

// A zero methane - pseudo-component pair stays zero; its change is not a number.
TEST_F(PsatMatch, ZeroMethanePairStaysZero) {
  const int m = methane_component(app_settings.ncomp);
  ASSERT_EQ(m, 4);  // the fourth group holds C1 alone
  fluid.kij(12, m) = fluid.kij(m, 12) = 0.0;
  ASSERT_NE(fluid.kij(13, m), 0.0);
  res_specs.tune_param = 4;
  res_specs.obj_calls = 0;
  res_specs.psat_exp = psat_base;
  // The kij factor is not limited to 15 percent and may be negative. Each call scales the saved
  // value: the typed 0.02 ends at 9 * 0.02 = 0.18, not at the product of all three factors.
  for (double x : {1.0, -7.5, 9.0}) psat_objective(x);
  EXPECT_EQ(res_specs.methane_index, m);
  EXPECT_EQ(fluid.kij(12, m), 0.0);
  EXPECT_EQ(fluid.kij(m, 12), 0.0);
  EXPECT_EQ(fluid.kij(13, m), 9.0 * fluid_saved.kij(13, m));
  // Both halves of the matrix must be written, since kij is read as symmetric.
  EXPECT_EQ(fluid.kij(m, 13), fluid.kij(13, m));
  const std::string report = psat_match_report(9.0);
  // The relative change of a zero pair is 0 / 0, so the row shows NaN in its last column.
  const std::string zero_row = fmt_f(0.0, 12, 3) + fmt_f(0.0, 12, 3) + fmt_f(NAN, 12, 3) + "|";
  EXPECT_NE(report.find("      Initial      Final      Change (%)|" + fmt_f(fluid_saved.kij(11, m), 12, 3)),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(zero_row), std::string::npos) << report;
}

// Without pseudo-components the columns have nothing to scale.
TEST_F(PsatMatch, NoPseudoComponentsGiveAConstantObjectiveAndNoRows) {
  // Pseudo-components are those after the user groups. With both counts at 15 the range is empty.
  char_input.n_user_groups = char_input.n_total;
  res_specs.psat_exp = psat_base + 5.0;
  for (int tune : {2, 3, 4}) {
    SCOPED_TRACE("tuning " + std::to_string(tune));
    res_specs.tune_param = tune;
    res_specs.obj_calls = 0;
    const double f1 = psat_objective(0.8);
    EXPECT_EQ(psat_objective(1.2), f1);
    EXPECT_EQ(psat_objective(-3.0), f1);
    // The objective is the squared difference in atm: a target 5 above the base gives 5 * 5 = 25
    // for every factor.
    EXPECT_NEAR(f1, 25.0, 1e-6);
    const std::string report = psat_match_report(1.2);
    // The column header is followed at once by the pressure lines, which shows that no row was
    // written.
    EXPECT_NE(report.find("      Initial      Final      Change (%)|| Experimental Psat"),
              std::string::npos)
        << report;
    fluid = fluid_saved;
  }
}

TEST_F(PsatMatch, EmptyFeedIsReportedWithoutABox) {
  res_specs.tune_param = 2;
  res_specs.obj_calls = 0;
  for (int i = 1; i <= 40; ++i) feed_tables.oil_compositions(i, 1) = 0.0;
  int status = 0;
  // The value 0 alone would look like a perfect match, so a caller has to read status to tell a
  // failure from success.
  EXPECT_EQ(psat_objective(1.0, status), 0.0);
  EXPECT_EQ(status, 1);
  // The text is left in message_buffer for the caller; the objective itself opens no box.
  EXPECT_EQ(message_buffer, " Please check your input composition ");
  EXPECT_TRUE(transcript().empty());
}

// The ways a match ends before it starts change nothing.
// A grid cell holding a text that is no number has been named by the grids'
// read-back: the match asks nothing and changes nothing.
TEST_F(PsatMatch, AGridCellThatIsNoNumberStopsTheMatch) {
  const snapshot before = snapshot::take();
  res_specs.psat_exp = psat_base + 8.0;
  // Only the kij link fails here; the negative status must end the match before any dialog, which
  // the empty script would not answer.
  fluid_grid_hooks.get_kij_grid = [](int& s) { ++calls.get_kij, s = -1; };
  run({});
  EXPECT_EQ(calls.get_kij, 1);
  EXPECT_TRUE(transcript().empty());
  EXPECT_EQ(res_specs.obj_calls, 0);
  expect_as_before(before);
}

TEST_F(PsatMatch, EndsBeforeTheSearchChangeNothing) {
  const snapshot before = snapshot::take();
  res_specs.psat_exp = psat_base + 8.0;

  // With no project open the match ends before it reads the grids, hence the count of 0.
  app_settings.project_open = 0;
  run({});
  EXPECT_EQ(calls.get_crit, 0);
  app_settings.project_open = 1;

  // No reservoir data, and Cancel.
  res_specs.has_t_psat = false;
  // The box leads to dialog 188. Cancelling that brings the same box again, and reply 1 there ends
  // the match, which makes two boxes in all.
  run({test::ok_reply(), showing(188, {}, 2), [] {
         ScriptItem cancel;
         cancel.kind = ScriptItem::Kind::message_reply;
         cancel.reply = 1;
         return cancel;
       }()});
  EXPECT_EQ(boxes("No data available").size(), 2u);
  EXPECT_EQ(boxes("No data available")[0].text,
            "Please enter the reservoir temperature|and the corresponding saturation pressure");
  EXPECT_EQ(boxes("No data available")[0].icon, 0);
  EXPECT_FALSE(res_specs.has_t_psat);
  script_clear();

  // Data typed in, then Cancel in dialog 189.
  run({test::ok_reply(),
       showing(188, {test::typed(1064, "350"), test::typed(1065, "120"), test::typed(1066, "300")},
               1),
       method(2, 2)});
  // The data typed in dialog 188 are kept although the next dialog is cancelled, but the parameter
  // picked there is dropped and tune_param stays 0.
  EXPECT_TRUE(res_specs.has_t_psat);
  EXPECT_EQ(res_specs.psat_exp, 120.0);
  EXPECT_EQ(res_specs.tune_param, 0);
  EXPECT_EQ(res_specs.obj_calls, 0);
  script_clear();

  // Not characterized.
  char_input.characterized = 0;
  run({ok_reply()});
  const auto shown = boxes("Error message");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Regression is currenty only supported for characterized fluids");
  EXPECT_EQ(shown[0].icon, 0);
  expect_as_before(before);
  EXPECT_EQ(calls.disp_crit, 0);
  // The grids are read before the other checks, once in each of the three runs with an open
  // project. Nothing was redrawn in any of them.
  EXPECT_EQ(calls.get_crit, 3);
}

}  // namespace
}  // namespace varnok
