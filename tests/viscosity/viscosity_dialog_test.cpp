// Scripted runs of the viscosity dialogue: the checks of OK, the compare
// and regress toggles, Cancel and the pressure unit on opening.
#include "viscosity/viscosity_dialog.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "platform/script.h"
#include "tests/script_items.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

using test::ok_reply;
using test::pressed;
using test::toggled;
using test::typed;

// The steps run in their order. close_id is how the dialogue is left when they don't close it
// themselves, as after a refused OK.
ScriptItem showing(std::vector<DialogStep> steps, int close_id) {
  return test::showing(kViscosityDialogId, std::move(steps), close_id);
}

// Steps that type a count and its pressures (and measured values).
std::vector<DialogStep> pressures(const std::vector<double>& p,
                                  const std::vector<double>& mu = {}) {
  // The count is typed before the cells, so it always matches the size of p, even when the values
  // themselves are bad.
  std::vector<DialogStep> s{typed(kViscCount, std::to_string(p.size()))};
  for (std::size_t i = 0; i < p.size(); ++i) {
    // Rows count from 1 while the vector counts from 0, so p[0] goes to kViscPressureCell + 1.
    // std::to_string writes six decimals: 0.5 is typed as 0.500000.
    s.push_back(typed(kViscPressureCell + static_cast<int>(i) + 1, std::to_string(p[i])));
    // A list of measured values shorter than p leaves the remaining viscosity cells untyped.
    if (i < mu.size())
      s.push_back(typed(kViscViscosityCell + static_cast<int>(i) + 1, std::to_string(mu[i])));
  }
  return s;
}

// Joins two step lists, a's steps first. The left list is taken by value, so a case table's steps
// stay unchanged when a test appends the press of OK.
std::vector<DialogStep> operator+(std::vector<DialogStep> a, const std::vector<DialogStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Counts only boxes titled "Error in input". A text that can't be read as a number raises a box
// titled "Input error", which is not counted.
int error_boxes() {
  int n = 0;
  for (const auto& e : transcript())
    if (e.kind == "message" && e.title == "Error in input") ++n;
  return n;
}

// The open dialogue, found from inside a service it calls.
DialogRecord open_dialog() {
  // The hook is not told which dialogue called it, so slots are tried in turn until one answers
  // for a control of the viscosity dialogue.
  for (int slot = 1; slot < 100000; ++slot) {
    DialogRecord r{kViscosityDialogId, slot};
    std::string text;
    if (dialog_get_text(r, kViscPsatLine, text)) return r;
  }
  // A slot of 0 means that none was found; callers can assert on it.
  return {};
}

// Set by a test to look into the dialogue while it is open. The lambdas capture the test's locals
// by reference, so SetUp and TearDown empty it and it can't outlive them into the next test.
std::function<void()> on_change;
// Stands in for the model dialogue. Pressing kViscChange reaches it in the middle of a script, so
// where that press stands among the steps decides which state on_change sees.
void model_dialog_stub() {
  if (on_change) on_change();
}

// Runs the dialogue from a script against the global viscosity_input, which the tests fill
// beforehand and inspect afterwards. Settings, hooks and input are global too, so both SetUp and
// TearDown reset them.
class ViscosityDialog : public testing::Test {
 protected:
  void SetUp() override {
    // A whole copy, so a test may change any setting, such as the pressure unit, and TearDown puts
    // it back.
    saved_ = app_settings;
    app_settings.p_unit = 1;
    reset_viscosity_input();
    viscosity_dialog_hooks = {};
    viscosity_dialog_hooks.visc_model_dialog = &model_dialog_stub;
    on_change = nullptr;
    GMINITIALIZEMENU();
  }
  void TearDown() override {
    // Asked before script_clear, while the script's outcome can still be read. Every test of this
    // fixture therefore also fails on a step that could not be carried out or an item left over,
    // such as a reply to a box that never came.
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    script_clear();
    GMCLOSEMENU();
    viscosity_dialog_hooks = {};
    on_change = nullptr;
    app_settings = saved_;
    reset_viscosity_input();
  }
  // The script must be in place before the call, because viscosity_dialog returns only once the
  // dialogue is done. Results are then read from viscosity_input and the transcript.
  void run(std::vector<ScriptItem> items) {
    script_set(std::move(items));
    viscosity_dialog(master_);
  }
  app_settings_record saved_;
  int master_ = 0;
};

TEST_F(ViscosityDialog, OkChecksThePressures) {
  struct ok_case {
    const char* what;
    std::vector<double> p;
    bool passes;
  };
  // The cases sit on the limits: 1.0 passes and 0.5 does not, and the order must fall strictly, so
  // 150 followed by 150 is refused.
  const ok_case cases[] = {
      {"decreasing", {300, 200, 100}, true},   {"one pressure of 1", {1.0}, true},
      {"one pressure below 1", {0.5}, false},  {"equal pressures", {200, 150, 150}, false},
      {"zero pressure", {200, 100, 0}, false}, {"increasing", {100, 200}, false}};
  for (const auto& c : cases) {
    reset_viscosity_input();
    script_clear();
    std::vector<ScriptItem> items{
        showing(pressures(c.p) + std::vector{pressed(kViscOk)}, kViscCancel)};
    // Only a refused OK raises a box that needs an answer. A reply queued for a passing case would
    // stay in the script unused.
    if (!c.passes) items.push_back(ok_reply());
    run(items);
    EXPECT_EQ(viscosity_input.defined, c.passes) << c.what;
    EXPECT_EQ(error_boxes(), c.passes ? 0 : 1) << c.what;
    // Cancel after a refused OK keeps what the grid stored, not defined.
    EXPECT_EQ(viscosity_input.npts, static_cast<int>(c.p.size())) << c.what;
    // The first pressure is stored even when OK refuses the list, so this holds for every case.
    EXPECT_EQ(viscosity_input.p(1), c.p[0]) << c.what;
    if (c.passes) {
      EXPECT_EQ(viscosity_input.p_unit, 1) << c.what;
    }
    EXPECT_FALSE(script_failed()) << c.what << ": " << script_diagnostic();
  }
  const auto lines = transcript_lines();
  ASSERT_FALSE(lines.empty());
}

// A count outside 1 to 20 is refused by name.
TEST_F(ViscosityDialog, CountOutsideItsLimitsIsRefusedByName) {
  // One count above the range, one below it and an empty text all get the same message. A text
  // such as "2,5" is a different fault with a box of its own.
  for (const char* count : {"25", "0", ""}) {
    reset_viscosity_input();
    script_clear();
    run({showing({typed(kViscCount, count), pressed(kViscOk)}, kViscCancel), ok_reply()});
    bool seen = false;
    for (const auto& e : transcript())
      seen = seen || (e.title == "Error in input" && e.text == "Number of pressures must be from 1 to 20");
    EXPECT_TRUE(seen) << count;
    EXPECT_FALSE(viscosity_input.defined) << count;
  }
}

TEST_F(ViscosityDialog, ErrorBoxTextAndCancelAfterFailedOk) {
  // Starts as defined, so that finding it false at the end shows the refused OK cleared it.
  viscosity_input.defined = true;  // a complete input before
  viscosity_input.npts = 1;
  viscosity_input.p(1) = 50.0;
  // Only the last pair, 150 and 150, breaks the order, so the check has to reach the final row.
  run({showing(pressures({200, 150, 150}) + std::vector{pressed(kViscOk)}, kViscCancel),
       ok_reply()});
  // Each box with this title overwrites the result, so the last one decides. With no such box it
  // stays false and the test fails.
  bool seen = false;
  for (const auto& e : transcript())
    if (e.title == "Error in input")
      seen = e.text ==
                 "Please check your input:|Pressures must be in decreasing order |Temperatures "
                 "must be > 0" &&
             e.icon == 3;
  EXPECT_TRUE(seen);
  // Cancel after the failed OK leaves the input not defined (the task will
  // not run) and keeps what the grid stored.
  EXPECT_FALSE(viscosity_input.defined);
  // The stored input had one pressure, 50. The three typed rows have replaced it although OK was
  // refused.
  EXPECT_EQ(viscosity_input.npts, 3);
  EXPECT_EQ(viscosity_input.p(1), 200.0);
  EXPECT_EQ(viscosity_input.p(3), 150.0);
}

// Cancel, and the window's close, keep the flags the toggles changed and the
// values typed into the grid.
TEST_F(ViscosityDialog, CancelKeepsTheChangedTogglesAndTheGrid) {
  for (bool plot : {true, false}) {
    SCOPED_TRACE(plot ? "plot on" : "plot off");
    reset_viscosity_input();
    // Starts opposite to the value the toggle will set, so both rounds of the loop make a real
    // change.
    viscosity_input.plot_results = !plot;
    script_clear();
    run({showing(std::vector{toggled(kViscCompare, true)} + pressures({300, 200}, {0.9, 0.7}) +
                     std::vector{toggled(kViscPlot, plot), toggled(kViscDde, true)},
                 kViscCancel)});
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(viscosity_input.plot_results, plot);
    EXPECT_TRUE(viscosity_input.dde_mode);
    EXPECT_TRUE(viscosity_input.compare_exp);
    EXPECT_FALSE(viscosity_input.defined);
    EXPECT_EQ(viscosity_input.p(1), 300.0);
    EXPECT_EQ(viscosity_input.p(2), 200.0);
    EXPECT_EQ(viscosity_input.mu_exp(2), 0.7);
  }
}

// A cell or count that is not one number is named where it stands; OK
// again meets the same text; Cancel then leaves the input not defined.
TEST_F(ViscosityDialog, ATextThatIsNotOneNumberIsNamedWhereItStands) {
  struct text_case {
    int control;
    const char* text;
    const char* where;
    bool compare;
    const char* fault = nullptr;  // when it is not the kit's fault of a number
  };
  // A decimal comma, trailing text and plain letters are all refused instead of being read up to
  // the first bad character: "200,5" must not become 200. "2.5" is a number but no count, so it
  // has its own fault text.
  const text_case cases[] = {
      {kViscPressureCell + 2, "200,5", "(Pressure) in row 2", false},
      {kViscPressureCell + 2, "200 x", "(Pressure) in row 2", false},
      {kViscPressureCell + 1, "abc", "(Pressure) in row 1", false},
      {kViscViscosityCell + 2, "0,5", "(Viscosity) in row 2", true},
      {kViscCount, "2,5", "(Number of pressures)", false},
      {kViscCount, "2.5", "(Number of pressures)", false, "\"2.5\" is not a whole number"},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.text);
    reset_viscosity_input();
    viscosity_input.defined = true;  // a complete input before
    viscosity_input.npts = 1;
    viscosity_input.p(1) = 50.0;
    script_clear();
    std::vector<DialogStep> steps;
    if (c.compare) steps.push_back(toggled(kViscCompare, true));
    // Good values are typed first and one control is then overwritten, so exactly one fault is
    // left to report.
    steps = steps + pressures({300, 200}, {1.0, 0.8});
    steps.push_back(typed(c.control, c.text));
    // OK is pressed twice to show that the bad text stays in its control. Each press raises a box,
    // hence the two replies in the script.
    steps.push_back(pressed(kViscOk));
    steps.push_back(pressed(kViscOk));
    run({showing(steps, kViscCancel), ok_reply(), ok_reply()});
    std::vector<std::string> texts;
    for (const auto& e : transcript())
      if (e.kind == "message") texts.push_back(e.title + " | " + e.text);
    // Builds the title and text expected in the box. For "2.5" the text is: Error in input data
    // (Number of pressures)|"2.5" is not a whole number|Please correct and retry. Cases without a
    // fault of their own take the wording of bad_number_message.
    const std::string box =
        "Input error | " + (c.fault ? "Error in input data " + std::string(c.where) + "|" +
                                          c.fault + "|Please correct and retry"
                                    : bad_number_message(c.where, c.text));
    // Comparing the whole list also rules out any further message box.
    EXPECT_EQ(texts, (std::vector<std::string>{box, box}));
    EXPECT_FALSE(viscosity_input.defined);
  }
}

// Empty pressure cells are named by their rows; the dialogue has no
// temperature to blame.
TEST_F(ViscosityDialog, EmptyPressuresAreNamedByRow) {
  // With a count of 3 and nothing typed, all three rows are named in the plural. With rows 1 and 3
  // filled, only row 2 is named, in the singular.
  const struct {
    std::vector<DialogStep> steps;
    const char* text;
  } cases[] = {
      {{typed(kViscCount, "3")}, "Please check your input:|Rows 1, 2, 3 have no pressure"},
      {{typed(kViscCount, "3"), typed(kViscPressureCell + 1, "300"),
        typed(kViscPressureCell + 3, "100")},
       "Please check your input:|Row 2 has no pressure"},
  };
  for (const auto& c : cases) {
    reset_viscosity_input();
    script_clear();
    run({showing(c.steps + std::vector{pressed(kViscOk)}, kViscCancel), ok_reply()});
    std::vector<std::string> texts;
    for (const auto& e : transcript())
      if (e.title == "Error in input") texts.push_back(e.text);
    // Exactly one box is allowed, so the gap between 300 and 100 must not be reported as a wrong
    // order as well.
    EXPECT_EQ(texts, std::vector<std::string>{c.text});
    EXPECT_FALSE(viscosity_input.defined);
  }
}

TEST_F(ViscosityDialog, MeasuredValuesSetCompareAndRegress) {
  // The 0.0 in row 2 is a point without a useful measurement. It neither refuses the input nor
  // switches the comparison off, since other rows have values.
  run({showing(std::vector{toggled(kViscCompare, true), toggled(kViscRegress, true)} +
                   pressures({300, 200, 100}, {0.5, 0.0, 0.3}) + std::vector{pressed(kViscOk)},
               kViscCancel)});
  EXPECT_TRUE(viscosity_input.defined);
  EXPECT_TRUE(viscosity_input.compare_exp);
  EXPECT_TRUE(viscosity_input.regress_exp);
  EXPECT_EQ(viscosity_input.mu_exp(1), 0.5);
  EXPECT_EQ(viscosity_input.mu_exp(3), 0.3);

  // Values all below 1e-8: no comparison, and the regression is cleared.
  reset_viscosity_input();
  script_clear();
  run({showing(std::vector{toggled(kViscCompare, true), toggled(kViscRegress, true)} +
                   pressures({300, 200}, {1e-9, 0.0}) + std::vector{pressed(kViscOk)},
               kViscCancel)});
  // Useless measured values don't refuse the input: OK still defines it, and only the two flags
  // fall.
  EXPECT_TRUE(viscosity_input.defined);
  EXPECT_FALSE(viscosity_input.compare_exp);
  EXPECT_FALSE(viscosity_input.regress_exp);
}

TEST_F(ViscosityDialog, CompareOffClearsMeasuredValuesAndRegression) {
  viscosity_input.defined = true;
  viscosity_input.compare_exp = true;
  viscosity_input.regress_exp = true;
  viscosity_input.npts = 2;
  viscosity_input.p(1) = 300.0;
  viscosity_input.p(2) = 100.0;
  viscosity_input.mu_exp(1) = 0.4;
  viscosity_input.mu_exp(2) = 0.3;
  // Row 30 lies far beyond the two points in use. It shows that the whole array is cleared and not
  // just the first npts rows.
  viscosity_input.mu_exp(30) = 0.2;
  // Both start opposite to what is expected, so the test fails if the hook never runs or finds no
  // dialogue.
  bool regress_enabled = true, regress_on = true;
  on_change = [&] {
    DialogRecord d = open_dialog();
    // The assertion returns from the lambda only; the script and the checks after it still run.
    ASSERT_NE(d.slot, 0);
    dialog_get_logical(d, kViscRegress, regress_enabled, DIALOG_ENABLED);
    dialog_get_logical(d, kViscRegress, regress_on, DIALOG_STATE);
  };
  // Turning the regression on again is refused while nothing is compared.
  run({showing({toggled(kViscCompare, false), toggled(kViscRegress, true), pressed(kViscChange),
                pressed(kViscOk)},
               kViscCancel)});
  EXPECT_FALSE(regress_enabled);
  EXPECT_FALSE(regress_on);
  EXPECT_TRUE(viscosity_input.defined);
  EXPECT_FALSE(viscosity_input.compare_exp);
  EXPECT_FALSE(viscosity_input.regress_exp);
  for (int i = 1; i <= kViscMaxPoints; ++i) EXPECT_EQ(viscosity_input.mu_exp(i), 0.0) << i;
}

TEST_F(ViscosityDialog, TogglesShowTheStoredFlags) {
  viscosity_input.plot_results = true;
  viscosity_input.dde_mode = true;
  viscosity_input.model = 2;
  // Each starts as the opposite of the stored flag, so a value that was never read can't pass.
  bool plot = false, dde = false, compare = true;
  std::string model;
  on_change = [&] {
    DialogRecord d = open_dialog();
    ASSERT_NE(d.slot, 0);
    dialog_get_logical(d, kViscPlot, plot, DIALOG_STATE);
    dialog_get_logical(d, kViscDde, dde, DIALOG_STATE);
    dialog_get_logical(d, kViscCompare, compare, DIALOG_STATE);
    dialog_get_text(d, kViscModelName, model);
    // Written straight into the global input, as a choice that is not part of this dialogue's own
    // controls.
    viscosity_input.model = 1;  // the user picks friction theory
  };
  // Change comes before the plot toggle, so the hook still reads the flag as stored. In the other
  // order it would read plot as off.
  run({showing({pressed(kViscChange), toggled(kViscPlot, false)}, kViscCancel)});
  EXPECT_TRUE(plot);
  EXPECT_TRUE(dde);
  EXPECT_FALSE(compare);
  EXPECT_EQ(model, "Lohrenz-Bray-Clark");
  // Cancel keeps the flag the toggle changed; the model its own dialog chose stays.
  EXPECT_FALSE(viscosity_input.plot_results);
  EXPECT_TRUE(viscosity_input.dde_mode);
  EXPECT_EQ(viscosity_input.model, 1);
  EXPECT_FALSE(viscosity_input.defined);
}

TEST_F(ViscosityDialog, CancelKeepsWhatTheGridStoredInACompleteInput) {
  // Pressures typed into a complete input are stored as typed; Cancel keeps
  // them and leaves the input defined (no OK was refused).
  viscosity_input.defined = true;
  viscosity_input.npts = 2;
  viscosity_input.p(1) = 300.0;
  viscosity_input.p(2) = 100.0;
  // 400 under 300 is out of order and row 3 has no pressure, yet no box is expected: the checks
  // belong to OK, which is not pressed here.
  run({showing({typed(kViscPressureCell + 2, "400"), typed(kViscCount, "3")}, kViscCancel)});
  EXPECT_EQ(viscosity_input.p(2), 400.0);
  EXPECT_EQ(viscosity_input.npts, 3);
  EXPECT_TRUE(viscosity_input.defined);
}

TEST_F(ViscosityDialog, OpensInTheCurrentPressureUnit) {
  viscosity_input.defined = true;
  viscosity_input.p_unit = 2;
  viscosity_input.npts = 1;
  viscosity_input.p(1) = 1000.0;  // psi
  app_settings.p_unit = 3;        // bar
  std::string cell, title;
  on_change = [&] {
    DialogRecord d = open_dialog();
    dialog_get_text(d, kViscPressureCell + 1, cell);
    dialog_get_text(d, kViscPressureTitle, title);
  };
  std::string title2;
  on_change = [&] {
    DialogRecord d = open_dialog();
    dialog_get_text(d, kViscPressureCell + 1, cell);
    dialog_get_text(d, kViscPressureTitle, title);
    dialog_get_text(d, kViscPressureTitle2, title2);
  };
  // Change is pressed first so that the cell and titles are read while the dialogue is open. OK
  // then stores the converted values.
  run({showing({pressed(kViscChange), pressed(kViscOk)}, kViscCancel)});
  EXPECT_EQ(title, "Pressure [bar]");
  EXPECT_EQ(title2, "Pressure [bar]") << "rows 21 to 40 in the same unit";
  // 1000 psi is 68.94757 bar. The first seven characters are thus 68.9475, while the stored value
  // rounds to 68.9476; comparing only the start leaves the number of further decimals open.
  EXPECT_EQ(cell.substr(0, 7), "68.9475");
  // Unit and value change together: after OK the input holds bar, no longer psi.
  EXPECT_EQ(viscosity_input.p_unit, 3);
  EXPECT_NEAR(viscosity_input.p(1), 68.9476, 1e-4);
  EXPECT_TRUE(viscosity_input.defined);
}

TEST_F(ViscosityDialog, RefusedInputCheckOpensNothing) {
  // Status 1 from this hook ends the call before the dialogue is shown, so the script below has no
  // items.
  viscosity_dialog_hooks.check_run_input = [](int& status) { status = 1; };
  run({});
  EXPECT_FALSE(viscosity_input.defined);
}

TEST_F(ViscosityDialog, SaturationLine) {
  // Gives a saturation pressure of 100 atm. Shown in bar it is 100 x 1.01325 = 101.325, written
  // with two decimals as 101.33.
  viscosity_dialog_hooks.get_feed_psat = [](double& psat, int& kind, int& status) {
    psat = 100.0;
    kind = 1;
    status = 0;
  };
  app_settings.p_unit = 3;
  std::string line;
  on_change = [&] { dialog_get_text(open_dialog(), kViscPsatLine, line); };
  run({showing({pressed(kViscChange)}, kViscCancel)});
  EXPECT_EQ(line, "Psat =  101.33 bar");

  script_clear();
  // Without the hook there is no pressure to show, and the line must say so. The variable still
  // holds the first run's text, so it passes only if the hook reads it anew.
  viscosity_dialog_hooks.get_feed_psat = nullptr;
  run({showing({pressed(kViscChange)}, kViscCancel)});
  EXPECT_EQ(line, "Psat  N/A");
}

// Under a comma-decimal locale the pressures written into the dialogue come
// back whole, and month names stay English: the application object must not
// hand the environment's number and time formats to the C library.
TEST(ViscosityDialogLocaleDeathTest, PressuresRoundTripUnderACommaDecimalLocale) {
  const char* name = "de_DE.UTF-8";
  // newlocale returns zero when the system lacks the locale. The test is then skipped, since
  // without a comma-decimal locale it would prove nothing.
  locale_t probe = newlocale(LC_ALL_MASK, name, locale_t(0));
  if (!probe) GTEST_SKIP() << "locale " << name << " not installed (test.sh generates it)";
  freelocale(probe);
  // In this style the child starts the test program afresh instead of only forking, so it doesn't
  // inherit an application object made by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* old = std::getenv("LC_ALL");
  // Copied at once, because setenv may invalidate the text that getenv points to.
  const std::string kept = old ? old : "";
  // Set before the child starts, which takes its environment from this process.
  setenv("LC_ALL", name, 1);
  // A process of its own, so that the application is made under this locale.
  EXPECT_EXIT(
      {
        GMINITIALIZEMENU();
        const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
        app_settings.p_unit = 1;
        reset_viscosity_input();
        viscosity_dialog_hooks = {};
        viscosity_input_record& v = viscosity_input;
        v.defined = true;
        v.p_unit = 1;
        v.npts = 2;
        v.p(1) = 250.5;
        v.p(2) = 100.25;
        script_set({showing({pressed(kViscOk)}, kViscCancel)});
        viscosity_dialog(0);
        const std::string month = nl_langinfo(ABMON_3);
        std::fprintf(stderr, "ctype %s, p %.17g %.17g, month %s, script %s\n", ctype.c_str(),
                     v.p(1), v.p(2), month.c_str(), script_diagnostic().c_str());
        const bool whole = !script_failed() && v.defined && v.p(1) == 250.5 && v.p(2) == 100.25;
        std::exit(ctype == name && whole && month == "Mar" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // A variable that was not set is removed again, since an empty LC_ALL is not the same as none.
  // Later tests then see the environment as it was.
  if (old)
    setenv("LC_ALL", kept.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace varnok
