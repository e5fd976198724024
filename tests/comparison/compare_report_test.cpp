#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "experiments/comparison/compare_experiments.h"
#include "experiments/comparison/compare_values.h"
#include "experiments/comparison/simulate_exp_dialog.h"
#include "experiments/exp_tree.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/text_page.h"
#include "stores/work_progress.h"
#include "tests/comparison/comparison_fixtures.h"
#include "tests/script_items.h"

namespace varnok {
namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '|') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The progress window as the user sees it, or null when none shows.
QDialog* progress_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w);
        d && d->isVisible() && d->windowTitle() == "Calculation in progress")
      return d;
  return nullptr;
}

// One record of each type, its measured values made by our own simulation
// of the same fluid, so that every compared point agrees.
class CompareReport : public test::ComparisonTest {
 protected:
  void SetUp() override {
    ComparisonTest::SetUp();
    viscosity_input.model = 1;
    CompVec z;
    double sum = 0.0;
    comparison_oil(z, sum);
    const sat_result s = saturation(z, test::kOil.t);
    p_sat = s.p_sat;
    const double t = test::kOil.t;
    const double ps = p_sat;
    // CME of a mixture with 10 % of gas 1: total density, relative volume, total Z.
    add_record(1, t, {1, 3, 5, 14}, {{ps + 120.0}, {ps + 40.0}, {0.8 * ps}, {0.5 * ps}});
    exp_records(1).is_mixture = true;
    exp_records(1).mix_fraction = 0.1;
    add_record(2, t, {1, 3, 5, 8, 9, 10, 12, 14, 15},
               {{ps + 50.0}, {ps}, {0.7 * ps}, {0.4 * ps}, {0.2 * ps}});
    add_record(3, t, {1, 4, 10, 12, 13, 14}, {{ps}, {0.8 * ps}, {0.6 * ps}});
    add_record(4, t, {1, 2, 4}, {{0.0}, {0.2}, {0.4}, {1.0}});
    add_record(5, t, {1}, {{0.0}});
    add_record(6, t, {1, 16, 8, 9}, {{300.0, t}, {ps, t}, {20.0, 310.0}, {1.0, 288.15}});
    exp_records(6).p = 300.0;
    add_record(7, t, {1, 17}, {{400.0}, {300.0}, {200.0}});
    for (int a = 1; a <= exp_count; ++a) {
      compare_record_result r;
      compare_record_values(a, z, r);
      exp_record& rec = exp_records(a);
      for (int b = 1; b <= r.n_blocks; ++b) {
        const compare_block& blk = r.blocks(b);
        if (rec.type == 6) {
          rec.table(rec.rows, blk.column) = blk.calc(1);
        } else if (rec.type == 7) {
          for (int i = 1; i <= blk.rows; ++i) rec.table(i, 2) = blk.calc(i);
        } else {
          for (int i = 1; i <= blk.rows; ++i) {
            if (blk.found(i)) rec.table(i, blk.column) = blk.calc(i);
          }
        }
      }
    }
    res_specs.has_t_psat = true;
    res_specs.t_res = t;
    res_specs.psat_exp = p_sat;
  }
  double p_sat = 0.0;
};

std::vector<std::string> expected_report() {
  std::ifstream in(std::string(VARNOK_FIXTURES) + "/comparison/simulate_all_report.txt");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string text_page_text() {
  std::string text;
  GMENQTEXTSETTING(main_widgets.tabs.text_field, text);
  return text;
}

bool has_line(const std::string& text, const std::string& wanted) {
  for (const std::string& l : split_lines(text)) {
    if (l == wanted) return true;
  }
  return false;
}

TEST_F(CompareReport, SimulateAllReportEqualsTheExpectedText) {
  int status = -1;
  compare_experiments(0, status);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> got = split_lines(text_buffer);
  const std::vector<std::string> want = expected_report();
  ASSERT_FALSE(want.empty());
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    ASSERT_LT(i, got.size()) << "report ends before expected line " << i + 1 << ": " << want[i];
    ASSERT_LT(i, want.size()) << "report goes on at line " << i + 1 << ": " << got[i];
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
  // Measured = simulated: every error column reads 0.00, the swelling rows
  // without a saturation point excepted.
  int rows = 0;
  for (const std::string& l : got) {
    if (l.size() < 10 || l.find("Error") != std::string::npos) continue;
    const std::size_t last = l.find_last_not_of(' ');
    const std::size_t first = l.find_last_of(' ', last);
    const std::string field = l.substr(first + 1, last - first);
    std::istringstream fields(l);
    int n_fields = 0;
    for (std::string f; fields >> f;) ++n_fields;
    const bool row = n_fields == 4 && l.find_first_not_of(" 0123456789.-*an") == std::string::npos;
    if (!row) continue;
    ++rows;
    if (l.find("na") != std::string::npos) {
      EXPECT_EQ(field, "100.00") << l;
    } else {
      EXPECT_EQ(field, "0.00") << l;
    }
  }
  EXPECT_GT(rows, 50);
  EXPECT_TRUE(text_page_text().starts_with("Simulation of experimental data \n\n"))
      << text_page_text();
  // CME 3, DDE 8, CVD 5 and swelling 2 properties, each on its own page.
  EXPECT_EQ(chart_count, 18);
  EXPECT_EQ(pages_made(), 18);
}

TEST_F(CompareReport, OneExperimentHasNoSaturationPressureBlock) {
  int status = -1;
  compare_experiments(3, status);
  const std::vector<std::string> got = split_lines(text_buffer);
  EXPECT_EQ(got[0], "Simulation of experimental data ");
  EXPECT_EQ(got[2], "--------------------------------------------------");
  EXPECT_EQ(got[3], "Experiment # 3: Constant Vol. Depletion (CVD) ");
  EXPECT_FALSE(has_line(text_buffer, "Saturation pressure "));
  EXPECT_FALSE(has_line(text_buffer, "Experiment # 2: Differential liberation (DDE) "));
  EXPECT_EQ(chart_count, 5);
}

TEST_F(CompareReport, ZeroMeasuredAgainstAPositiveValuePrintsAsterisks) {
  // The CME gas Z measured 0 in every row.
  exp_record& rec = exp_records(1);
  rec.cols = 2;
  rec.col_code(2) = 12;
  for (int i = 1; i <= rec.rows; ++i) rec.table(i, 2) = 0.0;
  int status = -1;
  compare_experiments(1, status);
  const std::vector<std::string> got = split_lines(text_buffer);
  int starred = 0;
  for (const std::string& l : got) starred += l.ends_with("******");
  EXPECT_EQ(starred, rec.rows) << text_buffer;
}

TEST_F(CompareReport, AnMmpRefusalDropsTheReport) {
  // A "gas" of the oil itself is a bubble-point system.
  for (int k = 1; k <= 3; ++k)
    feed_tables.gas_compositions(k, 2) = feed_tables.oil_compositions(k, 1);
  exp_records(5).gas = 2;
  int status = -1;
  compare_experiments(0, status);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(message_buffer.empty());
  std::string shown(trim_blanks(message_buffer));
  std::replace(shown.begin(), shown.end(), '|', '\n');
  EXPECT_EQ(text_page_text(), shown);
  EXPECT_TRUE(shown.starts_with(" You are trying to inject a bubble point system!"));
  EXPECT_FALSE(scratch_is_open(kCompareChannel));
  // The charts of the experiments before it stay.
  EXPECT_EQ(pages_made(), 18);
  // The progress window closes on this way out too.
  EXPECT_FALSE(work_progress_open());
  EXPECT_EQ(progress_window(), nullptr);
}

TEST_F(CompareReport, EmptyStoreAndAnOilOfZeros) {
  set_text_window("earlier text", -2, 12);
  const int before = exp_count;
  exp_count = 0;
  int status = 0;
  compare_experiments(0, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text_page_text(), "earlier text");
  exp_count = before;
  for (int k = 1; k <= 3; ++k) feed_tables.oil_compositions(k, 1) = 0.0;
  compare_experiments(0, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(text_page_text(), " Please check your input composition ");
  EXPECT_EQ(pages_made(), 0);
}

TEST_F(CompareReport, ReloadedSeparatorReportsItsOwnReservoirPressure) {
  RecordWriter out;
  write_exp_data(out);
  clear_experiments();
  TextRecords src(out.text());
  int status = -1;
  read_exp_data(src, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(exp_count, 7);
  compare_experiments(6, status);
  EXPECT_TRUE(has_line(text_buffer, "Reservoir pressure    =       300.00    atm")) << text_buffer;
  EXPECT_TRUE(has_line(text_buffer, "  Deviation          =   0.00    %   "));
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

using test::chosen;
using test::showing;

// The simulate dialog, scripted.
class SimulateDialog : public CompareReport {
 protected:
  void run_dialog(std::vector<DialogStep> steps, int button) {
    set_text_window("earlier text", -2, 12);
    script_set({showing(kSimulateExpDialogId, std::move(steps), button)});
    simulate_exp_dialog();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
  }
  static std::string shown() {
    std::string text;
    GMENQTEXTSETTING(main_widgets.tabs.text_field, text);
    return text;
  }
  static bool compared_all() {
    return shown().find("Saturation pressure \n") != std::string::npos &&
           shown().find("Experiment # 7") != std::string::npos;
  }
  static bool compared_only(int a) {
    const std::string s = shown();
    for (int k = 1; k <= 7; ++k) {
      const bool has = s.find("Experiment #" + std::string(k < 10 ? " " : "") +
                              std::to_string(k)) != std::string::npos;
      if (has != (k == a)) return false;
    }
    return s.find("Saturation pressure \n") == std::string::npos;
  }
};

// OK with no entry chosen says so and shows the dialog again: Cancel then
// compares nothing, a choice and OK compares that experiment.
TEST_F(SimulateDialog, OkWithoutAChoiceSaysSoAndAsksAgain) {
  const std::string box = std::string("info: Error | ") + kNoExperimentChosen;
  for (const bool then_choose : {false, true}) {
    SCOPED_TRACE(then_choose ? "then experiment 3" : "then Cancel");
    set_text_window("earlier text", -2, 12);
    script_set({showing(kSimulateExpDialogId, {}, 1), test::ok_reply(),
                then_choose ? showing(kSimulateExpDialogId, {chosen(kExpChoiceList, 3)}, 1)
                            : showing(kSimulateExpDialogId, {}, 2)});
    simulate_exp_dialog();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    const std::vector<std::string> seen = transcript_lines();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), box), 1);
    if (then_choose) {
      EXPECT_TRUE(compared_only(3)) << shown();
    } else {
      EXPECT_EQ(shown(), "earlier text");
      EXPECT_EQ(pages_made(), 0);
    }
    script_clear();
  }
}

// A grid cell holding a text that is no number has been named by the grids'
// read-back: nothing is compared and the pages stay as they were.
TEST_F(SimulateDialog, AGridCellThatIsNoNumberComparesNothing) {
  fluid_grid_hooks.get_crit_grid = [](int& s) { s = -1; };
  run_dialog({}, kSimulateAllButton);
  fluid_grid_hooks = {};
  EXPECT_EQ(shown(), "earlier text");
  EXPECT_EQ(pages_made(), 0);
}

TEST_F(SimulateDialog, CancelComparesNothing) {
  run_dialog({chosen(kExpChoiceList, 2)}, 2);
  EXPECT_EQ(shown(), "earlier text");
}

TEST_F(SimulateDialog, SimulateAllWithoutAChoiceComparesAll) {
  run_dialog({}, kSimulateAllButton);
  EXPECT_TRUE(compared_all()) << shown();
  EXPECT_EQ(pages_made(), 18);
  // The progress window was shown while the experiments ran, and is gone.
  const std::vector<std::string> seen = transcript_lines();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "dialog: Calculation in progress | 237"),
            seen.end());
  EXPECT_FALSE(work_progress_open());
  EXPECT_EQ(progress_window(), nullptr);
}

TEST_F(SimulateDialog, AllExperimentsEntryWithOkComparesAll) {
  run_dialog({chosen(kExpChoiceList, 8)}, 1);
  EXPECT_TRUE(compared_all()) << shown();
}

TEST_F(SimulateDialog, AnEntryWithEitherButtonComparesThatOne) {
  for (int button : {1, kSimulateAllButton}) {
    run_dialog({chosen(kExpChoiceList, 2)}, button);
    EXPECT_TRUE(compared_only(2)) << "button " << button << "\n" << shown();
    EXPECT_EQ(pages_made(), 8);
  }
}

TEST_F(SimulateDialog, EmptyStoreShowsNoDialog) {
  clear_experiments();
  script_set({showing(kSimulateExpDialogId, {}, kSimulateAllButton)});
  simulate_exp_dialog();
  EXPECT_FALSE(script_exhausted());
  script_set({});
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

TEST_F(CompareReport, DisplayUnitsLabelAndConvertTheValues) {
  app_settings.p_unit = 2;   // psi
  app_settings.rs_unit = 2;  // Scf/Stb
  int status = -1;
  compare_experiments(2, status);
  EXPECT_TRUE(has_line(text_buffer, "Property : Solution GOR (Rs) [Scf/Stb] ")) << text_buffer;
  EXPECT_TRUE(has_line(text_buffer, "   P [psi]     Exp.    Calc.    Error(%)"));
  // Converted on both sides: the errors stay 0.00, and Rs of 170.73 Sm3/Sm3 reads in Scf/Stb.
  bool rs_row = false;
  for (const std::string& l : split_lines(text_buffer)) {
    if (l.ends_with("Error(%)") || l.size() < 30) continue;
    if (l.find('.') != std::string::npos && l.find(':') == std::string::npos) {
      EXPECT_TRUE(l.ends_with(" 0.00")) << l;
    }
    rs_row = rs_row || l.find("958.") != std::string::npos;
  }
  EXPECT_TRUE(rs_row) << text_buffer;
}

TEST_F(CompareReport, ChartsPastTheFiftiethAreCountedButNotDrawn) {
  clear_experiments();
  // Four expansions of 16 compared columns each: 64 properties.
  for (int a = 1; a <= 4; ++a) {
    add_record(1, test::kOil.t, {1, 3, 4, 5, 10, 11, 12, 13, 14, 3, 4, 5, 10, 11, 12, 13, 14},
               {{p_sat + 40.0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                {0.6 * p_sat, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
  }
  int status = -1;
  compare_experiments(0, status);
  EXPECT_EQ(chart_count, 64);
  EXPECT_EQ(pages_made(), 50);
  int tables = 0;
  for (const std::string& l : split_lines(text_buffer)) tables += l.starts_with("Property : ");
  EXPECT_EQ(tables, 64);
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// The window shows each step's text and count, a busy bar when the length
// is not known, and an inner scope leaves it to the outer one.
TEST(WorkProgress, ShowsEachStepAndClosesWithItsScope) {
  script_clear();
  {
    const work_progress_scope outer("Simulating experiment 1 of 3", 3);
    QDialog* window = progress_window();
    ASSERT_NE(window, nullptr);
    QLabel* text = window->findChild<QLabel*>();
    QProgressBar* bar = window->findChild<QProgressBar*>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(text->text(), "Simulating experiment 1 of 3");
    EXPECT_EQ(bar->maximum(), 3);
    step_work_progress(2, "Simulating experiment 3 of 3");
    EXPECT_EQ(text->text(), "Simulating experiment 3 of 3");
    EXPECT_EQ(bar->value(), 2);
    {
      const work_progress_scope inner("Regression: evaluation 1", 0);
      EXPECT_EQ(progress_window(), window);
    }
    EXPECT_TRUE(work_progress_open());
  }
  EXPECT_FALSE(work_progress_open());
  EXPECT_EQ(progress_window(), nullptr);
  step_work_progress(1, "nothing open");  // does nothing
  EXPECT_EQ(progress_window(), nullptr);

  open_work_progress("Regression: evaluation 1", 0);
  QProgressBar* busy = progress_window()->findChild<QProgressBar*>();
  EXPECT_EQ(busy->minimum(), 0);
  EXPECT_EQ(busy->maximum(), 0);
  close_work_progress();
  EXPECT_EQ(progress_window(), nullptr);
}

}  // namespace
}  // namespace varnok
