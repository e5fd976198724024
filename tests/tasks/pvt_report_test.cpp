// Reports of the PVT-simulation task from fixed result records, against
// golden texts in three unit sets.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "experiments/cooling_cycles.h"
#include "experiments/pvt_results.h"
#include "project/pvt_sim_input.h"
#include "stores/main_widgets.h"
#include "tasks/report_units.h"
#include "tests/tasks/report_fixture.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

using test::kUnits;
using test::unit_set;

class PvtReport : public test::ReportTexts {
 protected:
  void SetUp() override {
    test::ReportTexts::SetUp();
    app_settings.t_std = 288.71;
    app_settings.p_std = 1.0;
    app_settings.bo_unit = app_settings.bg_unit = app_settings.rs_unit = 1;
    viscosity_input.model = 1;
  }
  void TearDown() override {
    pvt_exp = pvt_exp_record{};
    pvt_results = pvt_results_record{};
    test::ReportTexts::TearDown();
  }
  // A table of plausible magnitudes: column c of row i.
  static double cell(int i, int c) {
    switch (c) {
      case 1:
        return 0.9 + 0.01 * i;  // Z liquid
      case 2:
        return 0.7 + 0.01 * i;  // Z vapour
      case 3:
        return 600.0 + 5.5 * i;  // densities, kg/m3
      case 4:
        return 100.0 + 2.25 * i;
      case 5:
        return 110.0 + 0.5 * i;  // molar volumes, cm3/mol
      case 6:
        return 300.0 + 25.75 * i;
      case 7:
        return 80.0 + 0.3 * i;  // molar masses, g/mol
      case 8:
        return 20.0 + 0.1 * i;
      case 9:
        return 0.01 * i;  // mass fractions
      case 10:
        return 1.2 + 0.015 * i;  // dropout or Bo
      case 11:
        return 0.005 + 0.0001 * i;  // relative volume, Bg or volume
      case 12:
        return 120.0 - 4.5 * i;  // Rs
      default:
        return 0.0;
    }
  }
  template <class Record>
  static void fill_series(Record& r, int n) {
    r.count = n;
    for (int i = 1; i <= n; ++i) {
      r.phases(i) = i > 1 ? 1 : 0;
      r.p(i) = 300.0 - 20.0 * (i - 1);
      r.row_values(i) = 0.02 * (i - 1);
      r.mu_liq(i) = 0.4 + 0.01 * i;
      r.mu_vap(i) = 0.02 + 0.0005 * i;
      for (int c = 1; c <= 12; ++c) r.table(i, c) = cell(i, c);
      for (int k = 1; k <= 3; ++k) {
        r.x(k, i) = (k + 0.1 * i) / (6.0 + 0.3 * i);
        r.y(k, i) = (4 - k + 0.05 * i) / (6.0 + 0.15 * i);
      }
    }
  }
  static void fill_all(int n) {
    pvt_results_record& r = pvt_results;
    r = pvt_results_record{};
    fill_series(r.cme, n);
    r.cme.p_sat = 310.5;
    r.cme.v_ref = 112.25;
    r.cme.v_first = 110.75;
    fill_series(r.dde, n);
    r.dde.p_sat = 305.25;
    fill_series(r.cvd, n);
    r.cvd.p_sat = 320.0;
    r.cvd.v_sat = 250.5;
    r.cvd.v_cell = 251.0;
  }
  // A separator test of `stages` stages: "Res", "Sat", the stages, "Std".
  static void fill_separator(int stages) {
    separator_result_record& s = pvt_results.sep;
    const int m = stages + 3;
    s.count = m;
    s.p_first = 350.0;
    for (int r = 1; r <= m; ++r) {
      s.phases(r) = r == 1 ? 1 : 2;
      s.p_rows(r) = r == 1 ? 350.0 : r == 2 ? 280.5 : r == m ? 1.0 : 60.0 / (r - 2);
      s.t_rows(r) = r <= 2 ? 380.0 : r == m ? 288.71 : 320.0 - 5.0 * r;
      s.bo(r) = 1.5 - 0.05 * r;
      s.rs(r) = 150.0 - 10.0 * r;
      s.mu_liq(r) = 0.3 + 0.02 * r;
      s.mu_vap(r) = 0.012 + 0.001 * r;
      for (int c = 1; c <= 10; ++c) s.table(r, c) = cell(r, c);
      s.table(r, 11) = r == 1 ? 0.0 : 0.1 + 0.05 * r;  // vapour mole and mass fractions
      s.table(r, 12) = r == 1 ? 0.0 : 0.06 + 0.04 * r;
      for (int k = 1; k <= 3; ++k) {
        s.x(k, r) = (k + 0.2 * r) / (6.0 + 0.6 * r);
        s.y(k, r) = (4 - k + 0.1 * r) / (6.0 + 0.3 * r);
      }
    }
    s.labels[0] = "Res";
    s.labels[1] = "Sat";
    for (int r = 3; r < m; ++r)
      s.labels[static_cast<std::size_t>(r - 1)] = " " + std::to_string(r - 2) + " ";
    s.labels[static_cast<std::size_t>(m - 1)] = "Std";
  }
  static std::string report(int code) {
    pvt_exp.code = code;
    return body(11);
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(PvtReport, GoldenTextsInThreeUnitSets) {
  for (const unit_set& u : kUnits) {
    SCOPED_TRACE(u.name);
    const std::string units = u.name;
    use_units(u);
    for (int n : {7, 12}) {
      const std::string stages = std::to_string(n) + "_";
      fill_all(n);
      const std::string cme = report(2);
      expect_golden("pvt_cme_" + stages + units, cme);
      fill_all(n);
      EXPECT_EQ(report(5), cme);  // the gas condensate's report is the oil's
      fill_all(n);
      expect_golden("pvt_dde_" + stages + units, report(3));
      fill_all(n);
      viscosity_input.model = 2;
      expect_golden("pvt_cvd_lbc_" + stages + units, report(4));
      viscosity_input.model = 1;
    }
    fill_separator(5);
    expect_golden("pvt_separator_5_" + units, report(1));
  }
}

// The cooling cycles write their own files: the report names them and their
// folder, which a long path continues over lines the text page shows whole;
// with no files it says why.
TEST_F(PvtReport, CoolingCyclesNameTheirFiles) {
  const std::string folder = "/work/runs/" + std::string(90, 'f') + "/ibc";
  cooling_output.folder = folder;
  cooling_output.files = {"repres.dat", "tot_gas 1.dat", "produce 1.dat", "inject 1.dat",
                          "final_comp.dat"};
  pvt_exp.code = kPvtCooling;
  const std::string shown = test::ReportTexts::shown(11);
  EXPECT_EQ(shown.rfind(" PVT-Simulation: Iso-baric cooling cycles", 0), 0u) << shown;
  EXPECT_NE(shown.find("|| The cycles wrote their results to these files in the folder|   " +
                       folder.substr(0, 74) + "|   " + folder.substr(74) +
                       "||   \"repres.dat\"|   \"tot_gas 1.dat\"|   \"produce 1.dat\"|"
                       "   \"inject 1.dat\"|   \"final_comp.dat\"|"),
            std::string::npos)
      << shown;

  cooling_output = cooling_cycle_output{};
  const std::string none = report(6);
  EXPECT_NE(none.find(" No files were written: the cooling cycles have not been run|"),
            std::string::npos)
      << none;
  pvt_exp.code = 0;
}

// The cooling report says that the cycles keep their fixed settings and
// that the cooling stages entered take no part, in the display unit.
TEST_F(PvtReport, CoolingCyclesSayTheirFixedSettings) {
  const struct {
    int units;
    int entered;
    const char* settings;
    const char* stages;
  } cases[] = {
      {0, 3, "cell temperature 338.71 K, 4 cycles of production and re-injection.",
       "entered in the PVT-simulation input (3 stages) are not used."},
      {1, 0, "cell temperature 150.01 F, 4 cycles of production and re-injection.",
       "entered in the PVT-simulation input are not used."},
  };
  for (const auto& c : cases) {
    use_units(kUnits[c.units]);
    pvt_exp.code = kPvtCooling;
    pvt_exp.npts = c.entered;
    // The notes continue over lines: their words, one blank apart.
    std::string words;
    for (char ch : test::ReportTexts::shown(11)) {
      if (ch == '|') ch = ' ';
      if (ch != ' ' || (!words.empty() && words.back() != ' ')) words += ch;
    }
    EXPECT_NE(words.find(std::string("The cycles run at their fixed settings: ") + c.settings),
              std::string::npos)
        << words;
    EXPECT_NE(words.find(std::string("The cooling stages and temperatures ") + c.stages),
              std::string::npos)
        << words;
  }
  pvt_exp.code = 0;
}

// Seven stages give blocks of six and one stage, twelve two full blocks, in
// every layout, for the liquid and the vapour; each record fits the page.
TEST_F(PvtReport, CompositionBlocksOfSixStages) {
  use_units(kUnits[1]);
  for (int code : {2, 3, 4}) {
    for (int n : {7, 12}) {
      SCOPED_TRACE(std::to_string(code) + " with " + std::to_string(n) + " stages");
      fill_all(n);
      const std::vector<std::string> lines = lines_of(report(code));
      std::vector<int> widths;  // stage pressures per header
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.rfind("            ", 0) == 0 && line.back() == '|')
          widths.push_back(static_cast<int>(line.size() - 13) / 10);
      }
      const std::vector<int> expected =
          n == 7 ? std::vector<int>{6, 1, 6, 1} : std::vector<int>{6, 6, 6, 6};
      EXPECT_EQ(widths, expected);
    }
  }
}

// Eight rows (five stages) come in blocks of six and two rows, each under
// its labels, with no record past 80 characters, the name cut to seven.
TEST_F(PvtReport, SeparatorCompositionsInBlocksWithin80Characters) {
  use_units(kUnits[0]);
  fill_separator(5);
  const std::vector<std::string> lines = lines_of(report(1));
  int headings = 0, label_rows = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 80u) << line;
    headings += line == " Liquid composition per stage:|";
    if (line.find("Res       Sat") != std::string::npos) {
      ++label_rows;
      // Offset: the longest name, cut to 7 characters, plus 7.
      EXPECT_EQ(line.substr(0, 17), std::string(14, ' ') + "Res");
      EXPECT_EQ(line.size(), 14u + 60u + 1u);
    }
    if (line.rfind(" nC10-w~ ", 0) == 0) {
      const std::size_t values = (line.size() - 10) / 10;
      EXPECT_TRUE(values == 6 || values == 2) << line;
    }
  }
  EXPECT_EQ(headings, 1);
  EXPECT_EQ(label_rows, 2);  // liquid and vapour, first block each
  const std::string second_block = std::string(14, ' ') + " 5        Std       |";
  int second = 0;
  for (const std::string& line : lines) second += line == second_block;
  EXPECT_EQ(second, 2);
}

// A standard-condition gas of about 23,600 cm3/mol fits its field, under
// its heading, and the row keeps its length.
TEST_F(PvtReport, StandardGasVolumeFitsTheSeparatorTable) {
  use_units(kUnits[0]);
  fill_separator(2);
  const int m = pvt_results.sep.count;
  const double v_liq = pvt_results.sep.table(m, 5);
  pvt_results.sep.table(m, 6) = 23612.34;
  const std::vector<std::string> lines = lines_of(report(1));
  const std::string heading = " Stage  Dens(l)   Dens(g)    Vol(l)     Vol(g)     Mw(l)    Mw(g) |";
  std::size_t heading_at = 0, row_count = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == heading) heading_at = i;
  ASSERT_GT(heading_at, 0u);
  for (std::size_t i = heading_at + 3; i < lines.size() && lines[i].rfind(" ---", 0) != 0; ++i) {
    if (lines[i].rfind("  Std", 0) != 0) continue;
    ++row_count;
    EXPECT_EQ(lines[i].find('*'), std::string::npos) << lines[i];
    // The value stands under "Vol(g)" as the liquid volume stands under
    // "Vol(l)", and the row keeps the length of the others.
    const std::size_t liq_at = lines[i].find(fmt_f(v_liq, 7, 2));
    ASSERT_NE(liq_at, std::string::npos) << lines[i];
    const std::size_t shift = liq_at + 7 - (heading.find("Vol(l)") + 6);
    const std::size_t end = heading.find("Vol(g)") + 6 + shift;
    EXPECT_EQ(lines[i].substr(end - 8, 8), "23612.34") << lines[i];
    EXPECT_EQ(lines[i].size(), lines[heading_at + 3].size()) << lines[i];
  }
  EXPECT_EQ(row_count, 1u);
}

// Short names keep the offset of the longest name plus seven.
TEST_F(PvtReport, SeparatorLabelsFollowTheLongestName) {
  use_units(kUnits[0]);
  crit_grid_text(3, 1) = "nC10";
  fill_separator(1);
  const std::vector<std::string> lines = lines_of(report(1));
  int found = 0;
  for (const std::string& line : lines)
    found += line == std::string(11, ' ') + "Res       Sat        1        Std       |";
  EXPECT_EQ(found, 2);
}

// A name longer than its field shows as cut, and never as the whole name of
// another component: in the seven-character compositions of the depletion
// and separator reports and in the twelve-character rows of the others.
TEST_F(PvtReport, CutNamesAreMarkedAndNeverReadAsAnother) {
  use_units(kUnits[0]);
  app_settings.ncomp = 3;
  crit_grid_text(1, 1) = "Nitrogen\\Methane";
  crit_grid_text(2, 1) = "C13-C18";
  crit_grid_text(3, 1) = "C13-C18\\C19-C27";
  fill_all(2);
  std::vector<std::string> dde_names;
  for (const std::string& line : lines_of(report(3)))
    if (line.size() > 17 && line.rfind("  ", 0) == 0 && line.compare(12, 5, "   0.") == 0)
      dde_names.push_back(line.substr(2, 7));
  ASSERT_EQ(dde_names.size(), 6u);  // three components, liquid and vapour
  EXPECT_EQ(dde_names[0], "Nitrog~");
  EXPECT_EQ(dde_names[1], "C13-C18");
  EXPECT_EQ(dde_names[2], "C13-C1~");

  fill_separator(1);
  const std::string separator = report(1);
  EXPECT_NE(separator.find("\n C13-C1~ "), std::string::npos) << separator;
  EXPECT_NE(separator.find("\n C13-C18 "), std::string::npos);

  // Twelve characters: the name of nine characters and a longer one.
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"C13-C18\\C19-C27", "C13-C18\\C19~"},
               {"Nitrogen\\Methane", "Nitrogen\\Me~"},
               {"C13-C18", "C13-C18     "},
               {"Ethane-abcde", "Ethane-abcde"}};
  for (const auto& c : cases) {
    crit_grid_text(1, 1) = c.name;
    EXPECT_EQ(report_units::comp_name(1, 12), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace varnok
