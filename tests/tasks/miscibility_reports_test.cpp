// Reports of the swelling test, MMP, MME, dispersive distance and slimtube
// tasks from fixed stores, against golden texts in three unit sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "stores/main_widgets.h"
#include "project/units.h"
#include "stores/task_stores.h"
#include "tasks/replay_text.h"
#include "tests/tasks/report_fixture.h"

namespace varnok {
namespace {

using test::kUnits;
using test::unit_set;

class MiscibilityReports : public test::ReportTexts {
 protected:
  void TearDown() override {
    deallocate_task(6);
    deallocate_task(8);
    slimtube_p_range = slimtube_p_range_record{};
    test::ReportTexts::TearDown();
  }
  static void fill_oil_gas(CompVec& oil, CompVec& gas) {
    const double z[] = {0.45, 0.25, 0.3}, y[] = {0.9, 0.08, 0.02};
    for (int i = 1; i <= 3; ++i) {
      oil(i) = z[i - 1];
      gas(i) = y[i - 1];
    }
  }
  static void fill_swelling(bool fcmp) {
    allocate_task(6);
    swelling_result_record& s = swelling_result;
    const double x[] = {0.0, 0.2, 0.4, 0.6}, p[] = {148.0, 200.5, 250.25, 280.0},
                 v[] = {120.0, 130.5, 145.5, 170.0};
    s.swell_n = 4;
    for (int j = 1; j <= 4; ++j) {
      s.swell_gas_frac(j) = x[j - 1];
      s.swell_psat(j) = p[j - 1];
      s.swell_vsat(j) = v[j - 1];
    }
    s.swell_label(3) = "crit";
    s.swell_crit_index = 3;
    s.swell_fcmp_found = fcmp ? 1 : 0;
    s.swell_fcmp = 300.0;
    fill_oil_gas(s.swell_oil, s.swell_gas);
  }
  static void fill_mmp(int key, int warn_oil, int warn_gas) {
    mmp_result_record& m = mmp_result;
    m = mmp_result_record{};
    m.mmp_p = 312.5;
    fill_oil_gas(m.mmp_oil, m.mmp_gas);
    m.mmp_key_index = key;
    m.mmp_warn_oil = warn_oil;
    m.mmp_warn_gas = warn_gas;
  }
  static void fill_mme(int levels) {
    allocate_task(8);
    mme_result_record& m = mme_result;
    m.mme_n = levels;
    for (int j = 1; j <= levels; ++j) {
      m.mme_enrichment(j) = 0.1 * j;
      m.mme_mmp(j) = 400.0 - 50.0 * j;
      m.mme_mass_frac(j) = 0.15 * j;
    }
    fill_oil_gas(m.mme_oil, m.mme_gas);
    m.mme_gas_b(1) = 0.1;
    m.mme_gas_b(2) = 0.7;
    m.mme_gas_b(3) = 0.2;
    m.mme_t = 0.0;
    m.mme_below_oil_psat.fill(0);
  }
  static void fill_slimtube(bool sweep) {
    slimtube_result_record& s = slimtube_result;
    s = slimtube_result_record{};
    s.slim_t = app_settings.task_t;
    s.slim_pvi = 1.2;
    fill_oil_gas(s.slim_oil, s.slim_gas);
    app_settings.slimtube_cfg.cells = 100;
    app_settings.task_p = 250.0;
    slimtube_p_range.p_sweep = sweep ? 1 : 0;
    for (int k = 1; k <= 11; ++k) {
      s.slim_p(k) = sweep ? 100.0 + 20.0 * (k - 1) : (k == 1 ? 250.0 : 0.0);
      s.slim_recovery(k) = sweep ? 0.5 + 0.045 * (k - 1) : (k == 1 ? 0.9312 : 0.0);
    }
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(MiscibilityReports, GoldenTextsInThreeUnitSets) {
  for (const unit_set& u : kUnits) {
    SCOPED_TRACE(u.name);
    const std::string units = u.name;
    use_units(u);
    app_settings.ncomp = 3;

    fill_swelling(true);
    expect_golden("swelling_fcmp_" + units, body(6));
    fill_swelling(false);
    expect_golden("swelling_" + units, body(6));

    fill_mmp(1, 0, 0);
    expect_golden("mmp_vaporizing_" + units, body(7));
    fill_mmp(2, 1, 1);
    expect_golden("mmp_condensing_warnings_" + units, body(7));

    fill_mme(0);
    expect_golden("mme_0_" + units, body(8));
    fill_mme(3);
    expect_golden("mme_3_" + units, body(8));

    dispersion_result.disp_distance = 0.012345;
    fill_oil_gas(dispersion_result.disp_oil, dispersion_result.disp_gas);
    expect_golden("dispersion_" + units, body(9));

    fill_slimtube(false);
    expect_golden("slimtube_" + units, body(10));
    fill_slimtube(true);
    expect_golden("slimtube_sweep_" + units, body(10));
  }
}

// A series that ended at a shifted temperature reports the one it used,
// in the display unit; one at the task temperature adds nothing.
TEST_F(MiscibilityReports, MmeStatesAShiftedTemperature) {
  for (const unit_set& u : {kUnits[0], kUnits[2]}) {
    SCOPED_TRACE(u.name);
    use_units(u);
    fill_mme(3);
    double t_task = 0.0;
    temp_from_disp(u.t, u.task_t, t_task);
    mme_result.mme_t = t_task;
    EXPECT_EQ(body(8).find("Temperature used"), std::string::npos);
    fill_mme(3);
    mme_result.mme_t = t_task - 2.0;
    double shown = 0.0;
    temp_to_disp(u.t, t_task - 2.0, shown);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Temperature used after a failed level = %8.2f", shown);
    EXPECT_NE(body(8).find(expected), std::string::npos) << body(8);
  }
}

// An MMP or dispersive distance that the retry found 1 K off the task
// temperature names the temperature it belongs to below the task's; one
// found at the task temperature adds nothing.
TEST_F(MiscibilityReports, MmpFromTheRetryNamesItsTemperature) {
  for (const unit_set& u : {kUnits[0], kUnits[2]}) {
    SCOPED_TRACE(u.name);
    use_units(u);
    double t_task = 0.0;
    temp_from_disp(u.t, u.task_t, t_task);
    for (const int task : {7, 9}) {
      SCOPED_TRACE(task);
      for (const double t_used : {t_task, t_task - 1.0}) {
        fill_mmp(3, 0, 0);
        mmp_result.mmp_t = t_used;
        dispersion_result.disp_t = t_used;
        const std::string text = body(task);
        if (t_used == t_task) {
          EXPECT_EQ(text.find("Temperature used"), std::string::npos) << text;
          continue;
        }
        double shown = 0.0;
        temp_to_disp(u.t, t_used, shown);
        char expected[80];
        std::snprintf(expected, sizeof expected,
                      "Temperature used after a failed calculation = %8.2f", shown);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        EXPECT_LT(text.find(" Temperature  = "), text.find(expected));
      }
    }
  }
}

// Levels below the oil's saturation pressure are warned in the MMP task's
// words, each on a line of its own under the table, no wider than the rest
// of the report (behind its row the warning ran past the page's right edge);
// the chart replay still reads every row's enrichment and MMP.
TEST_F(MiscibilityReports, MmeRowsBelowTheOilPsatAreWarned) {
  use_units(kUnits[1]);  // psi: the widest MMP values
  const auto page_lines = [this] {
    std::string text = shown(8);
    std::replace(text.begin(), text.end(), '|', '\n');
    return std::make_pair(text, lines_of(text));
  };
  fill_mme(3);
  std::size_t widest = 0;
  for (const std::string& line : page_lines().second) widest = std::max(widest, line.size());
  fill_mme(3);
  mme_result.mme_below_oil_psat(2) = 1;
  mme_result.mme_below_oil_psat(3) = 1;
  const auto [text, lines] = page_lines();
  std::vector<std::string> rows, warnings;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), widest) << line;
    if (line.rfind("         0.", 0) == 0) rows.push_back(line);
    if (line.find("WARNING") != std::string::npos) warnings.push_back(line);
  }
  ASSERT_EQ(rows.size(), 3u) << text;
  for (const std::string& row : rows) EXPECT_EQ(row.find("WARNING"), std::string::npos) << row;
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          " WARNING: MMP below Psat of oil at enrichment 0.2000",
                          " WARNING: MMP below Psat of oil at enrichment 0.3000"}))
      << text;
  std::vector<std::vector<double>> columns;
  // In the log the fluid table follows the report.
  ASSERT_TRUE(read_replay_table(text + "\n PVT input (SRK)\n", "Enr", 2, columns));
  EXPECT_EQ(columns[0], (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(columns[1].size(), 3u);
}

// A curve that stops short of the pure gas without a critical row says why
// it ends; one that ends at its critical row needs no word.
TEST_F(MiscibilityReports, SwellingCurveEndingShortSaysWhy) {
  use_units(kUnits[0]);
  app_settings.ncomp = 3;
  fill_swelling(false);
  EXPECT_EQ(body(6).find("The curve ends"), std::string::npos);
  fill_swelling(false);
  swelling_result.swell_crit_index = 0;
  swelling_result.swell_label(3) = "";
  EXPECT_NE(body(6).find(
                " The curve ends at a gas fraction of 0.6000: no saturation point was found at a "
                "higher gas fraction"),
            std::string::npos)
      << body(6);
}

// Units converted once: the stores keep atm and cm3/mol, so a report
// written again reads the same.
TEST_F(MiscibilityReports, StoredUnitsAreConvertedOnce) {
  use_units(kUnits[2]);  // C, MPa, m3/kmole
  fill_swelling(true);
  const std::vector<std::string> swelling = lines_of(body(6));
  EXPECT_EQ(swelling[2], " FCMP         =    30.40  MPa|");
  const std::string head = "|      Gas fraction   Psat [MPa]   Vsat [m3/kmole]   Swelling factor|";
  ASSERT_EQ(swelling[7], head);
  // Row 1 is the oil alone; 0.001 m3/kmole per cm3/mol.
  EXPECT_EQ(swelling[8],
            "         0.0000        14.9961           0.1200         1.000000         |");
  EXPECT_EQ(swelling[10],
            "         0.4000        25.3566           0.1455         2.020833     crit|");
  EXPECT_DOUBLE_EQ(swelling_result.swell_vsat(1), 120.0);
  EXPECT_DOUBLE_EQ(swelling_result.swell_psat(1), 148.0);
  EXPECT_DOUBLE_EQ(swelling_result.swell_fcmp, 300.0);
  EXPECT_EQ(lines_of(body(6)), swelling);
  fill_mmp(1, 0, 0);
  const std::string mmp = body(7);
  EXPECT_EQ(body(7), mmp);
  EXPECT_DOUBLE_EQ(mmp_result.mmp_p, 312.5);
  fill_mme(3);
  const std::string mme = body(8);
  EXPECT_EQ(body(8), mme);
  EXPECT_DOUBLE_EQ(mme_result.mme_mmp(1), 350.0);

  use_units(kUnits[1]);  // F, psi
  fill_slimtube(true);
  const std::vector<std::string> sweep = lines_of(body(10));
  bool found = false;
  for (const std::string& line : sweep)
    found |= line == "   1469.595" + std::string(9, ' ') + "  0.5000|";
  EXPECT_TRUE(found);
  EXPECT_DOUBLE_EQ(slimtube_result.slim_p(1), 100.0);
  for (const std::string& line : sweep) EXPECT_EQ(line.find(" Pressure     ="), std::string::npos);
}

// The drive mechanism: index 1 is tested first, then ncomp - 1, then a
// crossover tie-line; both warnings, the oil's first.
TEST_F(MiscibilityReports, DriveMechanismOfTheKeyTieLine) {
  use_units(kUnits[0]);
  for (int i = 4; i <= 10; ++i) crit_grid_text(i, 1) = "C" + std::to_string(i + 1);
  struct drive_case {
    int ncomp, key;
    const char* golden;
    const char* first_line;
  };
  const drive_case cases[] = {
      {2, 1, "mmp_binary_K_atm", " Pure vaporizing drive:|"},
      {3, 2, "mmp_ncomp_less_1_K_atm", " Pure condensing drive:|"},
      {10, 3, "mmp_key_3_of_10_K_atm", " Combined condensing/vaporizing drive:|"},
  };
  for (const drive_case& c : cases) {
    SCOPED_TRACE(c.golden);
    app_settings.ncomp = c.ncomp;
    fill_mmp(c.key, 1, 1);
    for (int i = 4; i <= 10; ++i) mmp_result.mmp_oil(i) = mmp_result.mmp_gas(i) = 0.0;
    const std::string text = body(7);
    expect_golden(c.golden, text);
    const std::vector<std::string> lines = lines_of(text);
    const std::size_t rows = 5 + static_cast<std::size_t>(c.ncomp);
    ASSERT_GT(lines.size(), rows + 5);
    EXPECT_EQ(lines[rows], " |");
    EXPECT_EQ(lines[rows + 1], c.first_line);
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{" |", " WARNING: MMP below Psat of oil|", " |",
                                              " WARNING: MMP below Psat of gas|"}));
    if (c.ncomp == 10) {
      EXPECT_EQ(lines[rows + 2], " Key tie line # 3 controls development of miscibility|");
    }
  }
}

}  // namespace
}  // namespace varnok
