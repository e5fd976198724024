// Golden texts of the task reports from fixed result stores, in three sets
// of display units. VARNOK_UPDATE_GOLDEN=1 writes the fixtures anew (then
// read them against the report layouts before committing).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/hydrate_curve.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/task_stores.h"
#include "tasks/report_writer.h"
#include "tests/tasks/report_fixture.h"
#include "ui/program_start.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

using test::kUnits;
using test::unit_set;

// The fill_ helpers put fixed values straight into the global stores, so nothing has to be solved
// before a text is written. Envelope values go in as K and atm; the envelope report rewrites them
// in display units in place, so the store must be filled again before each further envelope
// report.
class ReportsTest : public test::ReportTexts {
 protected:
  // Column 1 holds the main line. With one quality line, that line takes column 2 and the
  // capillary branches take 3 and 4; with none, the report reads the branches from 2 and 3. A test
  // that turns capillary_switch on must set n_quality_lines to match the columns it wants.
  static void fill_envelope() {
    allocate_task(1);
    envelope_result_record& e = envelope_result;
    const double t[] = {250.0, 320.5, 383.25, 410.0, 300.0};
    const double p[] = {20.0, 65.125, 92.5, 60.0, 5.5};
    for (int i = 1; i <= 5; ++i) {
      e.env_t(i, 1) = t[i - 1];
      e.env_p(i, 1) = p[i - 1];
    }
    e.env_label(3, 1) = "CRIT";
    e.env_label(4, 1) = "TMAX";
    e.env_npts(1) = 5;
    // Capillary branches after one quality line.
    e.env_npts(2) = 2;
    e.env_t(1, 2) = 260.0;
    e.env_p(1, 2) = 30.0;
    e.env_t(2, 2) = 270.0;
    e.env_p(2, 2) = 40.0;
    // The two branches share their temperatures and differ by 1 atm: point 1 is 275 K with 26 atm
    // on the first branch and 25 atm on the second, printed as Px and Py.
    for (int i = 1; i <= 3; ++i) {
      e.env_t(i, 3) = e.env_t(i, 4) = 255.0 + 20.0 * i;
      e.env_p(i, 3) = 25.0 + i;
      e.env_p(i, 4) = 24.0 + i;
    }
    e.env_npts(3) = e.env_npts(4) = 3;
    e.hyd_t(1) = 280.0;
    e.hyd_p(1) = 30.0;
    e.hyd_t(2) = 290.0;
    e.hyd_p(2) = 150.0;
    e.hyd_npts = 2;
  }
  // Liquid, vapour and feed values are filled whatever the phase count; only the flag depends on
  // it. The numbers are no true equilibrium: with beta 0.47123 the first component adds up to
  // 0.530 or 0.570, depending on the phase beta counts, and not to the feed's 0.6.
  static void fill_flash(int phases) {
    flash_result_record& f = flash_result;
    f = flash_result_record{};
    f.flash_p = f.flash_p_liq = 50.0;
    f.flash_p_vap = 53.25;
    f.flash_phase_flag = phases == 2 ? 1 : 0;
    const double z[] = {0.6, 0.3, 0.1}, x[] = {0.2, 0.45, 0.35}, y[] = {0.9, 0.1, 0.0};
    for (int i = 1; i <= 3; ++i) {
      f.flash_feed(i) = z[i - 1];
      f.flash_x(i) = x[i - 1];
      f.flash_y(i) = y[i - 1];
    }
    f.flash_beta = 0.47123;
    f.flash_z_x = f.flash_z_feed = 0.2512;
    f.flash_z_y = 0.8734;
    f.flash_dens_x = f.flash_dens_feed = 612.3;
    f.flash_dens_y = 45.67;
    f.flash_v_x = f.flash_v_feed = 130.25;
    f.flash_v_y = 520.5;
    f.flash_mw_x = f.flash_mw_feed = 79.75;
    f.flash_mw_y = 23.77;
    f.flash_visc_x = f.flash_visc_feed = 0.3521;
    f.flash_visc_y = 0.01432;
    f.flash_ift = 3.217;
  }
  static void fill_multiphase(int np) {
    flash_result_record& f = flash_result;
    // Replacing the whole record also drops what an earlier fill or test left, such as phases
    // above np and an mp_status of 1.
    f = flash_result_record{};
    f.flash_p = 50.0;
    for (int i = 1; i <= 3; ++i) f.flash_feed(i) = 1.0 / 3.0;
    f.mp_nphase = np;
    for (int k = 1; k <= np; ++k) {
      // The numerators (i + k) add up to 6 + 3k, so the fractions of each phase sum to 1: phase 1
      // gets 2/9, 3/9 and 4/9.
      for (int i = 1; i <= 3; ++i) f.mp_comp(i, k) = (i + k) / (6.0 + 3.0 * k);
      f.mp_beta(k) = 1.0 / np;
      f.mp_volfrac(k) = 0.1 * k;
      f.mp_z(k) = 0.2 * k;
      f.mp_mw(k) = 20.0 * k;
      f.mp_v(k) = 100.0 * k;
      f.mp_dens(k) = 700.0 / k;
    }
  }
  // Call use_units first: both temperatures are copied from task_t, which is in the display unit,
  // 215.33 for the F_psi set.
  static void fill_saturation() {
    bubble_result_record& b = bubble_result;
    b.bub_t = app_settings.task_t;
    b.bub_p = 150.5;
    // The incipient phase stands at the bubble pressure plus the capillary pressure, 150.5 + 1.25
    // = 151.75. For the dew point below it lies 2.25 under the dew pressure instead.
    b.bub_p_inc = 151.75;
    b.bub_pcap = 1.25;
    dew_result_record& d = dew_result;
    d.dew_t = app_settings.task_t;
    d.dew_p = 210.25;
    d.dew_p_inc = 208.0;
    const double z[] = {0.6, 0.3, 0.1}, w[] = {0.95, 0.05, 1e-9};
    for (int i = 1; i <= 3; ++i) {
      b.bub_feed(i) = d.dew_feed(i) = z[i - 1];
      b.bub_inc(i) = d.dew_inc(i) = w[i - 1];
    }
    b.bub_dens_liq = d.dew_dens_liq = 590.5;
    b.bub_dens_vap = d.dew_dens_vap = 120.25;
    b.bub_mw_liq = d.dew_mw_liq = 45.5;
    b.bub_mw_vap = d.dew_mw_vap = 18.25;
    b.bub_v_liq = d.dew_v_liq = 77.05;
    b.bub_v_vap = d.dew_v_vap = 151.75;
    b.bub_z_liq = d.dew_z_liq = 0.3711;
    b.bub_z_vap = d.dew_z_vap = 0.7456;
    b.bub_ift = d.dew_ift = 0.8125;
  }
};

// Takes the reports of tasks 1 to 5 and 12 through each unit set. The fixture names end in the
// name from kUnits, so renaming a set there changes the files looked for. The steps share global
// switches, so each block turns capillary_switch and hydrate_option back off before the next
// report is written.
TEST_F(ReportsTest, GoldenTextsInThreeUnitSets) {
  for (const unit_set& u : kUnits) {
    SCOPED_TRACE(u.name);
    const std::string units = u.name;
    use_units(u);
    fill_envelope();
    expect_golden("envelope_" + units, body(1));
    // The ends of an earlier run are not carried into the next.
    envelope_result.env_end_short = 3;
    // Left in place, these values would add sentences about where a line ends to the next text.
    // fill_envelope has to get rid of them, the end fields by way of allocate_task.
    envelope_result.env_cap_end_short = 7;
    envelope_result.env_cap_end_t = 345.0;
    envelope_result.env_cap_end_p = 66.0;
    envelope_result.env_crit_index = 2;
    envelope_result.hyd_npts = 9;
    fill_envelope();
    capillary_switch = true;
    hydrate_option = true;
    envelope_quality_lines.n_quality_lines = 1;
    expect_golden("envelope_pc_hydrate_" + units, body(1));
    capillary_switch = hydrate_option = false;
    envelope_quality_lines.n_quality_lines = 0;

    fill_flash(1);
    expect_golden("ptflash_one_phase_" + units, body(2));
    fill_flash(2);
    expect_golden("ptflash_two_phase_" + units, body(2));
    fill_flash(2);
    capillary_switch = true;
    expect_golden("ptflash_two_phase_pc_" + units, body(2));
    capillary_switch = false;

    fill_multiphase(3);
    expect_golden("multiphase_3_" + units, body(3));

    fill_saturation();
    expect_golden("bubble_" + units, body(4));
    expect_golden("dew_" + units, body(5));
    fill_saturation();
    capillary_switch = true;
    expect_golden("bubble_pc_" + units, body(4));
    expect_golden("dew_pc_" + units, body(5));
    capillary_switch = false;

    viscosity_input.dde_mode = false;
    viscosity_input.model = 1;
    viscosity_input.ft_kc = 8.125;
    viscosity_input.ft_kc_default = 7.9483;
    viscosity_results_record& v = viscosity_results;
    v.npts = 3;
    v.compare = true;
    for (int j = 1; j <= 3; ++j) {
      // Pressures run downwards, 200, 100 and 0 atm, so the table also meets a zero. The measured
      // viscosity stays 0.01 above the calculated one.
      v.p_atm(j) = 300.0 - 100.0 * j;
      v.mu_calc(j) = 0.25 + 0.05 * j;
      v.mu_exp(j) = 0.26 + 0.05 * j;
    }
    expect_golden("viscosity_compare_" + units, body(12));
    viscosity_input.model = 2;
    viscosity_input.dde_mode = true;
    v.compare = false;
    // Written from the same pressures without a refill, which works because this report leaves
    // them in atm, unlike the envelope report.
    expect_golden("viscosity_lbc_" + units, body(12));
    EXPECT_DOUBLE_EQ(v.p_atm(1), 200.0);  // the store keeps atm
  }
}

TEST_F(ReportsTest, ColumnsStandUnderTheirHeadings) {
  use_units(kUnits[0]);
  fill_flash(2);
  const std::string text = body(2);
  // Two-phase property values begin in column 34, under the x column.
  std::istringstream lines(text);
  std::string line, zline, rowline;
  while (std::getline(lines, line)) {
    // This record opens with its own break, so the sought text starts with "|". The C1 row has
    // none, and its index below is one smaller for the same page column.
    if (line.rfind("| z-factor", 0) == 0) zline = line;
    if (line.rfind(" C1 ", 0) == 0) rowline = line;
  }
  ASSERT_FALSE(zline.empty());
  // "|" is a line break: the page's column 34 is the record's 35th character.
  EXPECT_EQ(zline.substr(34, 12), "  0.2512E+00");
  EXPECT_EQ(rowline.substr(33, 12), "  0.2000E+00");
  // Envelope values are display values after the report.
  fill_envelope();
  use_units(kUnits[1]);
  // Run only for its effect on the store: 250 K becomes -9.67 F and 20 atm becomes 293.919 psi.
  body(1);
  EXPECT_NEAR(envelope_result.env_t(1, 1), (250.0 - 273.15) * 1.8 + 32.0, 1e-9);
  EXPECT_NEAR(envelope_result.env_p(1, 1), 20.0 * 14.69595, 1e-9);
}

// The page cuts records at 80 characters and loses a break that stands beyond them, so a table row
// has to fit together with its closing "|". Four and five phases both give two header rows.
TEST_F(ReportsTest, MultiphaseTablesKeepEveryRecordWithin80Characters) {
  for (int np : {4, 5}) {
    use_units(kUnits[0]);
    fill_multiphase(np);
    const std::string text = body(3);
    std::istringstream lines(text);
    std::string line;
    int headers = 0;
    while (std::getline(lines, line)) {
      EXPECT_LE(line.size(), 80u) << line;
      // Only empty records and the title may lack a break; after others the next record would run
      // on in the same line.
      if (!line.empty() && line.back() != '|' && line.find("Calculation") == std::string::npos)
        ADD_FAILURE() << "no line break: " << line;
      headers += line.rfind(" Name", 0) == 0;
    }
    EXPECT_EQ(headers, 2);
    if (np == 5) expect_golden("multiphase_5_K_atm", text);
  }
}

// A flash that did not converge says so in one line under the conditions;
// a converged one has no such line.
TEST_F(ReportsTest, MultiphaseReportSaysWhenTheFlashDidNotConverge) {
  use_units(kUnits[0]);
  const std::string warning =
      " Warning: the multiphase flash did not converge; the result is the best found";
  fill_multiphase(3);
  EXPECT_EQ(body(3).find("did not converge"), std::string::npos);
  fill_multiphase(3);
  flash_result.mp_status = 1;
  const std::string text = body(3);
  std::istringstream lines(text);
  std::string line;
  int found = 0;
  bool after_pressure = false, pressure_seen = false;
  while (std::getline(lines, line)) {
    if (line.rfind(" Pressure", 0) == 0) pressure_seen = true;
    if (line.find("did not converge") != std::string::npos) {
      ++found;
      after_pressure = pressure_seen;
      // Only the start is compared, which leaves room for the break: the 77 characters of text and
      // a "|" still fit into 80.
      EXPECT_EQ(line.substr(0, warning.size()), warning);
      EXPECT_LE(line.size(), 80u);
    }
  }
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(after_pressure);
}

// Gives the tables more points than they print. Temperatures are 200 + i and pressures 1 + i, so a
// row shows its point: 202 with stars is point 2, stars with 4.0000 is point 3, 204 with stars is
// point 4.
TEST_F(ReportsTest, LimitsOfTheEnvelopeTablesAndNonFiniteValues) {
  use_units(kUnits[0]);
  allocate_task(1);
  envelope_result_record& e = envelope_result;
  // The main table stops at 200 of its 250 points and the capillary table at 300 of 350. With no
  // quality lines the two branches are columns 2 and 3.
  e.env_npts(1) = 250;
  e.env_npts(2) = e.env_npts(3) = 350;
  for (int i = 1; i <= 350; ++i) {
    e.env_t(i, 1) = e.env_t(i, 2) = e.env_t(i, 3) = 200.0 + i;
    e.env_p(i, 1) = e.env_p(i, 2) = e.env_p(i, 3) = 1.0 + i;
  }
  e.env_p(2, 1) = std::numeric_limits<double>::quiet_NaN();
  e.env_t(3, 1) = std::numeric_limits<double>::infinity();
  e.env_p(4, 1) = 1e12;  // too wide for its field
  capillary_switch = true;
  const std::string text = body(1);
  int rows = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(' ');
    // A row counts when its first mark is a digit or a star. The star is needed for point 3, whose
    // infinite temperature prints as stars.
    rows += first != std::string::npos && (std::isdigit(line[first]) || line[first] == '*');
  }
  EXPECT_EQ(rows, 200 + 300);
  EXPECT_NE(text.find("     202.0000     **********"), std::string::npos);
  EXPECT_NE(text.find("     **********         4.0000"), std::string::npos);
  EXPECT_NE(text.find("     204.0000     **********"), std::string::npos);
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  EXPECT_EQ(text.find("Inf"), std::string::npos);
}

// A hydrate curve or capillary envelope that is missing or short gets one
// line saying why, after its table; a full curve gets none.
// An envelope whose line could not be traced says so, with the start
// pressure in the display unit; a traced one carries no such line.
TEST_F(ReportsTest, EmptyEnvelopeSaysWhy) {
  use_units(kUnits[0]);
  app_settings.env_p_start = 1.0;
  fill_envelope();
  EXPECT_EQ(body(1).find("not computed"), std::string::npos);
  fill_envelope();
  envelope_result.env_npts(1) = 0;
  // shown() is used from here on, as the messages wrap over several records and its "|" lets one
  // search text span them.
  std::string text = shown(1);
  EXPECT_NE(text.find(" Phase envelope not computed: no saturation point was found at the|"
                      " start pressure 1.00 atm|"),
            std::string::npos)
      << text;
  // A single component: its vapour pressure curve, or no line at all.
  fill_envelope();
  envelope_result.env_single = true;
  text = shown(1);
  // Starting the match with 5.5000, the pressure of the last point, requires the sentence to
  // follow the table at once.
  EXPECT_NE(text.find("5.5000         |"
                      " The feed holds a single component: it has no two-phase region,|"
                      " and the line is its vapour pressure curve up to the critical|"
                      " point|"),
            std::string::npos)
      << text;
  fill_envelope();
  envelope_result.env_single = true;
  envelope_result.env_npts(1) = 0;
  text = shown(1);
  // With no points the sentence follows the column heading, and the single component is given as
  // the reason in place of the start pressure.
  EXPECT_NE(text.find("Pres(atm)|"
                      " Phase envelope not computed: the feed holds a single component,|"
                      " which has no two-phase region|"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("start pressure"), std::string::npos) << text;
}

// A main line that could not be continued says where it ends, in the
// display units, and why; a line that ended as lines end says nothing.
TEST_F(ReportsTest, EnvelopeLineThatStopsShortSaysWhereAndWhy) {
  struct end_case {
    int units, why;
    const char* text;
  };
  // 336.34 K, 406.68 atm: 63.19 C, 145.74 F; 41.21 MPa, 5976.55 psi.
  const end_case cases[] = {
      {0, 1,
       "5.5000         | The phase envelope line ends at 336.34 K, 406.68 atm: no point|"
       " beyond it converges to equal fugacities, with the step shortened|"
       " or another variable held|"},
      {2, 2,
       "0.5573         | The phase envelope line ends at 63.19 C, 41.21 MPa: the points|"
       " beyond it no longer move|"},
      {1, 3,
       "80.8277         | The phase envelope line ends at 145.74 F, 5976.55 psi: no point|"
       " beyond it could be predicted|"},
  };
  for (const end_case& c : cases) {
    use_units(kUnits[c.units]);
    fill_envelope();
    envelope_result.env_end_short = c.why;
    // Set in K and atm whatever the units of the case; the report converts the end point for its
    // sentence.
    envelope_result.env_end_t = 336.34;
    envelope_result.env_end_p = 406.68;
    const std::string text = shown(1);
    // Each search text begins with the tail of the table's last row, 5.5 atm in the display unit:
    // 5.5 * 0.101325 = 0.5573 MPa and 5.5 * 14.69595 = 80.8277 psi. The sentence must therefore
    // come straight after the table.
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  fill_envelope();
  envelope_result.env_end_short = 0;
  // An end temperature alone must not bring up the sentence; env_end_short decides.
  envelope_result.env_end_t = 336.34;
  EXPECT_EQ(shown(1).find("line ends"), std::string::npos);
}

// Points where the feed splits on both sides of the line carry a mark in
// the table in place of a special-point label, and each run of them is named
// once, for the envelope and for the capillary envelope (a point marked on
// either branch).
TEST_F(ReportsTest, StretchesWhereTheFeedSplitsAreMarkedAndNamed) {
  use_units(kUnits[0]);
  fill_envelope();
  capillary_switch = true;
  envelope_quality_lines.n_quality_lines = 1;
  envelope_result_record& e = envelope_result;
  // Points 2 and 3 form one run and point 5 another, so two sentences are due, the second in the
  // singular. Point 4 between them is unmarked and keeps its TMAX.
  e.env_split(2, 1) = e.env_split(3, 1) = 1;  // point 3 is labelled CRIT
  e.env_split(5, 1) = 1;
  // Column 4 is the second branch only because the one quality line occupies column 2.
  e.env_split(2, 4) = 1;  // the vapour-pressure branch only
  const std::string text = shown(1);
  EXPECT_NE(text.find("|       250.0000        20.0000         |"
                      "       320.5000        65.1250           split|"
                      "       383.2500        92.5000           split|"
                      "       410.0000        60.0000     TMAX|"
                      "       300.0000         5.5000           split|"
                      " Points 2 to 3 of the envelope lie where the feed splits into two|"
                      " phases on both sides of the line|"
                      " Point 5 of the envelope lies where the feed splits into two|"
                      " phases on both sides of the line|"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("CRIT"), std::string::npos) << text;
  EXPECT_NE(text.find("       275.0000        26.0000        25.0000|"
                      "       295.0000        27.0000        26.0000  split|"
                      "       315.0000        28.0000        27.0000|"
                      " Point 2 of the capillary envelope lies where the feed splits into|"
                      " two phases on both sides of the line|"),
            std::string::npos)
      << text;
  // Measures each stretch between two neighbouring breaks; what stands before the first break or
  // after the last is not checked.
  for (std::size_t at = 0; (at = text.find('|', at)) != std::string::npos; ++at) {
    const std::size_t next = text.find('|', at + 1);
    if (next == std::string::npos) break;
    EXPECT_LE(next - at - 1, 80u) << text.substr(at + 1, next - at - 1);
  }
}

// A curve that left out its points below the ice point says where it ends,
// in the display unit; a full curve above it says nothing of ice.
TEST_F(ReportsTest, HydrateCurveEndsAtTheIcePoint) {
  struct ice_case {
    int units;
    bool ice_end;
    const char* line;  // "" for none
  };
  // Where the sentence wraps depends on the width of the temperature: the shorter 0.00 C leaves
  // room for "it" on the first line, while 273.15 K and 32.00 F push it to the next.
  const ice_case cases[] = {
      {0, true,
       "     290.0000       150.0000| Hydrate curve ends at the ice point, 273.15 K (first row): "
       "below| it hydrate forms from ice, which the model does not hold|"},
      {1, true, " Hydrate curve ends at the ice point, 32.00 F (first row): below|"},
      {2, true, " Hydrate curve ends at the ice point, 0.00 C (first row): below it|"},
      {0, false, ""},
  };
  hydrate_option = true;
  for (const ice_case& c : cases) {
    SCOPED_TRACE(kUnits[c.units].name);
    use_units(kUnits[c.units]);
    fill_envelope();
    // The stored curve starts at 280 K, so the ice point named in the sentence is not read from
    // its first row.
    envelope_result.hyd_ice_end = c.ice_end;
    const std::string text = shown(1);
    if (*c.line) {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("ice point"), std::string::npos) << text;
    }
  }
  hydrate_option = false;
}

TEST_F(ReportsTest, MissingCurvesSayWhy) {
  // status, note and npts together choose the sentence: a complete status with no points and a
  // note still reads "not computed", and a cut one reads "cut short" with two points but "not
  // computed" with none.
  struct why_case {
    int status, note, npts;
    double failed_p;  // atm
    bool capillary;
    const char* line;  // "" for none
  };
  const why_case cases[] = {
      {kHydrateComplete, kHydrateNoteNone, 2, 0.0, false, ""},
      {kHydrateNoModel, kHydrateNoteWaterSaltModel, 0, 0.0, false,
       " Hydrate curve not computed: the water and salt model gives no|"
       " reliable hydrate temperatures; use sCPA|"},
      {kHydrateNoModel, kHydrateNoteNeedsScpa, 0, 0.0, true,
       " Hydrate curve not computed: hydrate curves need the sCPA model|"},
      {kHydrateComplete, kHydrateNoteNoWater, 0, 0.0, false,
       " Hydrate curve not computed: no water in the aqueous feed|"},
      {kHydrateComplete, kHydrateNoteNoFormer, 0, 0.0, false,
       " Hydrate curve not computed: no component forms structure II|"
       " hydrate|"},
      {kHydrateComplete, kHydrateNoteNoRange, 0, 0.0, false,
       " Hydrate curve not computed: the start pressure is not below the|"
       " maximum pressure|"},
      {kHydrateComplete, kHydrateNoteBelowIce, 0, 0.0, false,
       " Hydrate curve not computed: every point lies below the ice point,|"
       " where hydrate forms from ice, which the model does not hold|"},
      {kHydrateCut, kHydrateNoteNoConvergence, 2, 160.5, false,
       "     290.0000       150.0000| Hydrate curve cut short: the hydrate temperature did not "
       "converge| at 160.50 atm|"},
      {kHydrateCut, kHydrateNoteNoConvergence, 0, 1.0, false,
       "Pres(atm)| Hydrate curve not computed: the hydrate temperature did not|"
       " converge at 1.00 atm|"},
  };
  use_units(kUnits[0]);
  hydrate_option = true;
  for (const why_case& c : cases) {
    SCOPED_TRACE(c.line);
    fill_envelope();
    envelope_result_record& e = envelope_result;
    e.hyd_status = c.status;
    e.hyd_note = c.note;
    e.hyd_npts = c.npts;
    e.hyd_failed_p = c.failed_p;
    // A hydrate project traces no capillary envelope.
    capillary_switch = c.capillary;
    // No quality lines are set, so the branches are columns 2 and 3; emptying them leaves the
    // capillary table with just its heading.
    if (c.capillary) e.env_npts(2) = e.env_npts(3) = 0;
    const std::string text = shown(1);
    if (*c.line) {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("not computed"), std::string::npos) << text;
      EXPECT_EQ(text.find("cut short"), std::string::npos) << text;
    }
    const std::string pc_line =
        "       Temp(K)         Px(atm)        Py(atm)| Envelope including Pc not computed: it is "
        "not traced in hydrate projects|";
    // Compares two truth values, so the line must be there in the capillary case and absent in the
    // others.
    EXPECT_EQ(text.find(pc_line) != std::string::npos, c.capillary) << text;
  }
  capillary_switch = hydrate_option = false;
}

}  // namespace
}  // namespace varnok
