/*
 * Runs the fluid characterization on a sample oil and checks what it leaves in the program's
 * global records: the result record, the installed fluid, the oil feed table, the displayed copy
 * and the grid texts. The fixture rebuilds those globals before each test; a test then changes a
 * few inputs, calls characterize_fluid and reads the status together with the records. Message
 * boxes are answered from a script and read back from the transcript, so a test that expects a box
 * must queue its reply before the call. Further tests exercise the density estimate and the
 * continuity check directly, and a save and reload through a project file.
 */
#include "characterization/characterize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "characterization/char_input.h"
#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "tests/test_dirs.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace varnok {
namespace {

// Gas constant in cm3 atm/(mol K), so the formulas below take critical pressures in atm,
// temperatures in K and volumes in cm3/mol.
constexpr double kR = 82.0575;

// Copies the message entries with exactly this title, in transcript order; other kinds of entry,
// such as dialogs, are passed over.
std::vector<TranscriptEntry> boxes(std::string_view title) {
  std::vector<TranscriptEntry> out;
  for (const TranscriptEntry& e : transcript()) {
    if (e.kind == "message" && e.title == title) out.push_back(e);
  }
  return out;
}

ScriptItem ok_reply() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = 4;
  return item;
}

// A black oil with a C20+ fraction; user groups {N2, C2}, CO2, H2S, C1,
// C3 .. C6 and five pseudo-components by method 1 under SRK.
class Characterize : public ::testing::Test {
 protected:
  // The records are globals, so each is replaced by a default one before the sample is filled in.
  // One test also calls this directly to get back to the same start between its cases.
  void SetUp() override {
    script_set({});
    app_settings = app_settings_record{};
    app_settings.t_unit = 2;  // degF
    app_settings.p_unit = 2;  // psi
    // The task temperature is held in the display unit: 350 K becomes 76.85 * 1.8 + 32 = 170.33
    // degF.
    app_settings.task_t = (350.0 - 273.15) * 1.8 + 32.0;
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    feed_tables = feed_tables_record{};
    fluid = fluid_record{};
    char_input = char_input_record{};
    char_fresh_start();
    char_input_record& c = char_input;
    const double light[11] = {1e-7, 0.02, 1e-25, 0.40, 0.06, 0.05, 0.01, 0.02, 0.01, 0.012, 0.02};
    double sum = 0.0;
    // Each assignment also feeds the running sum, which the plus fraction needs below. The light
    // rows add up to 0.6020001.
    for (int k = 1; k <= 11; ++k) sum += (c.cz(k) = light[k - 1]);
    c.nplus = 20;
    c.nchrom = 19;
    // Row k holds carbon number k - 5, so rows 12 to 24 are the cuts C7 to C19. They fall from
    // 0.03 to 0.012 and add 0.273.
    for (int k = 12; k <= 24; ++k) sum += (c.cz(k) = 0.03 - 0.0015 * (k - 12));
    // The plus fraction takes the remainder, about 0.125, so the composition sums to one whatever
    // the rows above hold.
    c.cz(25) = 1.0 - sum;
    c.cmw(25) = 450.0;
    c.cdens(25) = 0.92;
    // Rows 1 and 5 share group 1, which is why eleven rows make ten groups. The total of 15 set
    // below is these ten plus the five pseudo-components.
    const int groups[11] = {1, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10};
    for (int k = 1; k <= 11; ++k) c.group_of(k) = groups[k - 1];
    c.n_grouped = 11;
    c.n_user_groups = 10;
    c.n_total = 15;
    c.use_chrom = 0;
    c.est_density = 0;
    c.use_kij = 1;
  }
  void TearDown() override { script_clear(); }
};

TEST_F(Characterize, C20PlusOilIsInstalledEverywhere) {
  fluid.crit_visc.fill(9.0);  // left by an earlier fluid
  // A value that no test expects, so a call that never sets the status fails the check.
  int status = -9;
  characterize_fluid(status);
  ASSERT_EQ(status, 0);
  const char_result_record& r = char_result;
  const int n = 15;
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(app_settings.ncomp, n);
  EXPECT_EQ(feed_tables.sel_oil, 1);
  EXPECT_EQ(fluid.nc, n);
  double z_sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    z_sum += r.z(i);
    // Exact equality is meant here and for the fluid fields below: the installed values must be
    // the result's own, not recomputed or rounded ones.
    EXPECT_EQ(feed_tables.oil_compositions(i, 1), r.z(i));
    EXPECT_EQ(fluid.char_z(i), r.z(i));
    EXPECT_EQ(fluid.tc(i), r.tc(i));
    EXPECT_EQ(fluid.pc(i), r.pc(i));
    EXPECT_EQ(fluid.omega(i), r.omega(i));
    EXPECT_EQ(fluid.mw(i), r.mw(i));
    EXPECT_EQ(fluid.vshift(i), r.vshift(i));
    EXPECT_EQ(fluid.comp_names[i - 1], char_result_names[i - 1]);
    // The critical volume is not an input: it follows from Pc / (R Tc) by this correlation, and
    // the critical compressibility on the next line follows from it.
    EXPECT_NEAR(r.vc(i), 1.0 / (3.4277 * r.pc(i) / (kR * r.tc(i)) + 0.000235751), 1e-9);
    EXPECT_NEAR(r.zcrit(i), r.vc(i) * r.pc(i) / (kR * r.tc(i)), 1e-15);
    // The factor is the SRK co-volume constant, (2^(1/3) - 1) / 3, so this also shows that SRK was
    // the equation used.
    EXPECT_NEAR(r.eos_b(i), 0.08664034996495772 * kR * r.tc(i) / r.pc(i), 1e-12);
    EXPECT_EQ(fluid.zcrit(i), r.zcrit(i));
    EXPECT_TRUE(std::isfinite(r.vshift(i)));
    // The display copy and the grid texts in degF and psi.
    double t_disp = 0.0, p_disp = 0.0;
    temp_to_disp(2, fluid.tc(i), t_disp);
    p_to_disp(2, fluid.pc(i), p_disp);
    EXPECT_EQ(fluid_shown.tc(i), t_disp);
    EXPECT_EQ(fluid_shown.pc(i), p_disp);
    EXPECT_EQ(crit_grid_text(i, 1), fluid.comp_names[i - 1]);
    EXPECT_EQ(crit_grid_text(i, 2), fmt_f(t_disp, 12, 5));
    EXPECT_EQ(crit_grid_text(i, 3), fmt_f(p_disp, 12, 5));
    EXPECT_EQ(crit_grid_text(i, 6), fmt_f(r.zcrit(i), 12, 5));
    EXPECT_EQ(crit_grid_text(i, 7), fmt_f(r.vshift(i), 12, 5));
    // Components 11 to 15 are the pseudo-components. Their critical viscosity must be 0 rather
    // than the 9.0 set above, and the molar mass must rise at each step, starting from the last
    // user group.
    if (i > 10) {
      EXPECT_EQ(fluid.crit_visc(i), 0.0);
      EXPECT_GT(r.mw(i), r.mw(i - 1));
    }
  }
  EXPECT_NEAR(z_sum, 1.0, 1e-12);
  EXPECT_EQ(char_result_names[0], "N2\\C2");
  EXPECT_EQ(char_result_names[3], "Methane");
  EXPECT_EQ(char_result_names[10].substr(0, 4), "C7-C");
  EXPECT_EQ(char_result_names[14].substr(char_result_names[14].size() - 4), "-C80");
  // The {N2, C2} group's shift and viscosity: mole-fraction means of the standard values.
  const auto& s = standard_component_table;
  // Divides the group's mole fraction between its members in the ratio of their input amounts,
  // 1e-7 to 0.06. The standard table counts from 0 while the records count from 1, so s[0] is N2,
  // s[3] methane and s[4] C2.
  const double zn2 = r.z(1) * 1e-7 / (1e-7 + 0.06), zc2 = r.z(1) - zn2;
  EXPECT_NEAR(r.vshift(1), (zn2 * s[0].vshift_srk + zc2 * s[4].vshift_srk) / r.z(1), 1e-9);
  EXPECT_NEAR(fluid.crit_visc(1), (zn2 * s[0].crit_visc + zc2 * s[4].crit_visc) / r.z(1), 1e-6);
  EXPECT_EQ(r.vshift(4), s[3].vshift_srk);
  // Interaction parameters in single precision: a trace of N2 gives about
  // 5e-8 against methane and is stored as 0; CO2 against methane 0.12.
  EXPECT_EQ(r.kij(1, 4), 0.0f);
  EXPECT_EQ(r.kij(2, 4), 0.12f);
  // The expected value is the float widened to double; the double literal 0.12 differs from it in
  // the last digits and would not compare equal. The matrix must also be symmetric.
  EXPECT_EQ(fluid.kij(2, 4), static_cast<double>(0.12f));
  EXPECT_EQ(fluid.kij(4, 2), static_cast<double>(0.12f));
  EXPECT_EQ(r.kij(12, 14), 0.0f);
  // A monotone split: no continuity box, no failure box.
  EXPECT_TRUE(boxes("Continuity problem in characterization").empty());
  EXPECT_TRUE(boxes("Error in fluid characterization").empty());
}

// The fluid before had other components: none of its parachors may stay.
TEST_F(Characterize, ParachorsAreThoseOfTheNewComponents) {
  fluid.parachor.fill(999.0);
  int status = -9;
  characterize_fluid(status);
  ASSERT_EQ(status, 0);
  for (int i = 1; i <= app_settings.ncomp; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_GT(fluid.parachor(i), 0.0);
    EXPECT_NE(fluid.parachor(i), 999.0);
    EXPECT_EQ(crit_grid_text(i, 8), fmt_f(fluid.parachor(i), 12, 2));
    // Heavy fractions: the linear form in the molar mass.
    if (fluid.mw(i) >= 142.0) {
      // For example, a molar mass of 200 gives 69.9 + 460 = 529.9.
      EXPECT_NEAR(fluid.parachor(i), 69.9 + 2.3 * fluid.mw(i), 1e-9);
    }
  }
  // Methane (group 4): about 77 by Macleod-Sugden data.
  EXPECT_NEAR(fluid.parachor(4), 77.0, 6.0);
}

TEST_F(Characterize, NoSaturationPointOutsideTheEnvelope) {
  // 1500 K, or 2240.33 degF. Status 10 reports the absent saturation point only: the
  // characterization still counts as done and no box is shown.
  app_settings.task_t = (1500.0 - 273.15) * 1.8 + 32.0;
  int status = -9;
  characterize_fluid(status);
  EXPECT_EQ(status, 10);
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_TRUE(transcript().empty());
}

TEST_F(Characterize, GroupNumbersWithAGapAreRenumbered) {
  char_input.n_grouped = 3;
  char_input.n_user_groups = 3;
  char_input.n_total = 7;
  // Groups 1, 3, 4 for three rows close up to 1, 2, 3, keeping their order. Only the first
  // n_grouped rows take part; later rows still hold the numbers from SetUp.
  char_input.group_of(1) = 1, char_input.group_of(2) = 3, char_input.group_of(3) = 4;
  int status = -9;
  characterize_fluid(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(char_input.group_of(2), 2);
  EXPECT_EQ(char_input.group_of(3), 3);
  EXPECT_EQ(char_result_names[1], "CO2");
  EXPECT_EQ(char_result_names[2], "H2S");
}

TEST_F(Characterize, GroupNumbersThatCannotBeClosedChangeNothing) {
  char_input.n_grouped = 2;
  char_input.n_user_groups = 3;
  char_input.n_total = 7;
  // Two rows can fill at most two of the three declared groups, so no renumbering helps. The
  // marker in tc(1) shows that the refusal comes before the fluid is touched.
  char_input.group_of(1) = 1, char_input.group_of(2) = 2;
  fluid.tc(1) = 123.0;
  int status = -9;
  characterize_fluid(status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(transcript().empty());
  EXPECT_EQ(fluid.tc(1), 123.0);
  EXPECT_EQ(char_input.characterized, 0);
}

TEST_F(Characterize, InputOutsideTheArraysOrWithoutUsableSplitIsRefused) {
  struct refused_case {
    const char* name;
    int nplus, nchrom, method;
    int negative_row = 0;  // a row given the mole fraction -0.01
  };
  const refused_case cases[] = {
      {"C47+", 47, 46, 1},         {"C6+", 6, 5, 1}, {"cuts to C46", 20, 46, 1},
      {"method 3", 20, 19, 3},     {"method 0", 20, 19, 0},
      {"negative C2", 20, 19, 1, 5}, {"negative C9 cut", 20, 19, 1, 14},
      {"negative plus fraction", 20, 19, 1, 25},
  };
  for (const refused_case& rc : cases) {
    // Starts each case from the valid sample, so that only the fault under test is present. It
    // must precede script_set, because it empties the script.
    SetUp();
    script_set({ok_reply()});
    char_input.nplus = rc.nplus;
    char_input.nchrom = rc.nchrom;
    char_input.char_method = rc.method;
    if (rc.negative_row > 0) char_input.cz(rc.negative_row) = -0.01;
    // Taken after the faulty values are entered: a refusal must leave the user's input as typed,
    // faults included.
    const char_input_record before = char_input;
    fluid.tc(1) = 123.0;
    int status = -9;
    characterize_fluid(status);
    EXPECT_EQ(status, -1) << rc.name;
    const auto shown = boxes("Error in fluid characterization");
    // Must stop the test on a mismatch, since shown[0] is read next.
    ASSERT_EQ(shown.size(), 1u) << rc.name;
    EXPECT_EQ(shown[0].text, "Please check you input data and retry");
    EXPECT_EQ(shown[0].icon, 0);
    EXPECT_EQ(fluid.tc(1), 123.0) << rc.name;
    EXPECT_EQ(char_input.characterized, 0) << rc.name;
    EXPECT_EQ(char_input.nplus, before.nplus) << rc.name;
    EXPECT_EQ(char_input.group_of, before.group_of) << rc.name;
    EXPECT_EQ(char_input.cz, before.cz) << rc.name;
    EXPECT_FALSE(script_failed()) << rc.name;
  }
}

TEST_F(Characterize, ThirtyWhitsonPseudoComponentsAreRefused) {
  script_set({ok_reply()});
  char_input.char_method = 4;
  char_input.n_total = 40;  // 10 user groups, 30 of the program's
  fluid.tc(1) = 123.0;
  int status = -9;
  characterize_fluid(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(boxes("Error in fluid characterization").size(), 1u);
  EXPECT_EQ(fluid.tc(1), 123.0);
}

TEST_F(Characterize, WhitsonSplitByQuadratureIsInstalled) {
  char_input.char_method = 4;
  char_input.split_equal_mass = false;
  int status = -9;
  characterize_fluid(status);
  // Both results leave a fluid installed; 10 only means that no saturation point was found, which
  // is not the subject here.
  EXPECT_TRUE(status == 0 || status == 10) << status;
  EXPECT_EQ(char_result_names[10], "F1");
  for (int i = 1; i <= 15; ++i) EXPECT_TRUE(std::isfinite(fluid.vshift(i))) << i;
  char_input.split_equal_mass = true;
}

TEST(CharacterizeDensity, WatsonFactorTwelve) {
  EXPECT_NEAR(char_density_estimate(96.0), 0.7222, 5e-5);
  EXPECT_NEAR(char_density_estimate(200.0), 0.8239, 5e-5);
}

TEST(ContinuityCheck, OneBoxPerOffendingPair) {
  script_set({ok_reply(), ok_reply()});
  CompVec x, y;
  // ln K of the pseudo-components 3..6: falling, then rising twice.
  const double k[6] = {5.0, 2.0, 0.5, 0.2, 0.3, 0.4};
  for (int i = 1; i <= 6; ++i) {
    x(i) = 0.1;
    y(i) = 0.1 * k[i - 1];
  }
  char_continuity_check(6, 2, x, y);
  const auto shown = boxes("Continuity problem in characterization");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text,
            "A heavier component is predicted to be more volatile than a lighter component at "
            "the saturation pressure. You may want to revise the characterization or switch to a "
            "different characterization procedure");
  EXPECT_FALSE(script_failed());
  // The user groups are not compared.
  script_set({});
  // K of component 2 becomes 9, above the 5 of component 1, yet both are user groups. The
  // pseudo-components now run 0.5, 0.2, 0.1, 0.1, so an equal pair must not raise a box either.
  y(2) = 0.9;
  y(5) = y(6) = 0.01;
  char_continuity_check(6, 2, x, y);
  EXPECT_TRUE(boxes("Continuity problem in characterization").empty());
  script_clear();
}

TEST_F(Characterize, InputRoundTripsThroughTheProjectFile) {
  int status = -9;
  characterize_fluid(status);
  ASSERT_EQ(status, 0);
  use_memory_settings();
  crit_grid_link = &crit_grid_text;
  const std::filesystem::path dir = test::unique_test_dir("varnok_characterize");
  std::filesystem::create_directories(dir);
  file_path = (dir / "c20.vnk").string();
  project_name = "c20";
  // As the wizard leaves it after a successful run.
  app_settings.eos_code = char_input.char_eos;
  app_settings.task_index = 1;
  // A project holds at least one injection gas with a positive sum and a
  // usable slimtube configuration.
  feed_tables.n_gas = 1;
  feed_tables.gas_compositions(2, 1) = 1.0;
  app_settings.slimtube_cfg = {100, 1.2, 1.5, 0.2, 1.0, 1.0};
  write_project_file(status);
  ASSERT_EQ(status, 0);
  // Kept before the input is reset, as the reference for what the file must bring back.
  const char_input_record saved = char_input;
  char_fresh_start();
  // Set opposite to the saved value, so the true expected below can only come from reading the
  // file.
  char_input.split_equal_mass = false;
  read_project_file(12, status);
  // Removed ahead of the checks on the loaded data, so that a failing one does not leave the
  // directory behind.
  std::filesystem::remove_all(dir);
  // Nothing but the loading box is shown.
  for (const std::string& line : transcript_lines())
    if (line != "dialog: Loading Project | 236") ADD_FAILURE() << line;
  ASSERT_EQ(status, 0);
  const char_input_record& c = char_input;
  EXPECT_EQ(c.characterized, 1);
  EXPECT_EQ(c.n_user_groups, saved.n_user_groups);
  EXPECT_EQ(c.n_grouped, saved.n_grouped);
  EXPECT_EQ(c.group_of, saved.group_of);
  EXPECT_EQ(c.n_total, saved.n_total);
  EXPECT_EQ(c.char_eos, saved.char_eos);
  EXPECT_EQ(c.nplus, 20);
  EXPECT_EQ(c.nchrom, 19);
  EXPECT_EQ(c.char_method, 1);
  EXPECT_TRUE(c.split_equal_mass);
  for (int k = 1; k <= 25; ++k) {
    // Compared exactly, so the file has to carry the doubles without loss. Molar mass and density
    // are compared only for the cuts and the plus fraction, rows 12 to 25.
    EXPECT_EQ(c.cz(k), saved.cz(k)) << k;
    if (k >= 12) {
      EXPECT_EQ(c.cmw(k), saved.cmw(k)) << k;
      EXPECT_EQ(c.cdens(k), saved.cdens(k)) << k;
    }
  }
  EXPECT_EQ(app_settings.ncomp, 15);
  // The link is a global pointer and would otherwise stay set for the tests that follow.
  crit_grid_link = nullptr;
}

}  // namespace
}  // namespace varnok
