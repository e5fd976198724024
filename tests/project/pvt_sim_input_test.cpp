// The sections of the PVT-simulation input and the reservoir conditions:
// round trips, write conditions, and sections that cannot be used.
#include "project/pvt_sim_input.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "project/project_sections.h"
#include "project/units.h"

namespace varnok {
namespace {

// The records are built from the writer's finished text, so a round trip passes through the same
// characters a file would hold and loses whatever that text does not carry.
TextRecords records_of(const RecordWriter& out) { return TextRecords(out.text()); }

// The sections are written from and read into global records, so each test starts from cleared
// ones and from unit codes 1 for pressure and temperature.
class PvtSections : public ::testing::Test {
 protected:
  void SetUp() override {
    pvt_exp = pvt_exp_record{};
    res_specs = res_specs_record{};
    app_settings.p_unit = app_settings.t_unit = 1;
  }
  // Clearing once more keeps a test's input and unit codes from reaching other tests that run in
  // the same program.
  void TearDown() override { SetUp(); }
  // Fills lists of different lengths and leaves npts at its cleared value, so a point count seen
  // after a load must come from the section. 1.0 / 3.0 has no short decimal form and shows whether
  // the text keeps enough digits.
  static void fill_input() {
    pvt_exp_record& e = pvt_exp;
    e.defined = true;
    e.code = kPvtSeparator;
    e.list_p_unit = 3;
    e.list_t_unit = 3;
    e.pvt_counts(1) = 2;
    e.sep_p(1) = 30.5, e.sep_t(1) = 45.25;
    e.sep_p(2) = 1.0 / 3.0, e.sep_t(2) = 15.0;
    e.pvt_counts(2) = 3;
    // Gives 300.1, 200.1 and 100.1, a falling list.
    for (int i = 1; i <= 3; ++i) e.cme_oil_p(i) = 400.0 - 100.0 * i + 0.1;
    e.pvt_counts(4) = 1;
    e.cvd_p(1) = 250.0;
    e.pvt_counts(6) = 4;  // the cooling list is not saved
    e.ibc_t(1) = 50.0;
  }
};

TEST_F(PvtSections, InputRoundTripsAndKeepsItsUnits) {
  fill_input();
  // A copy is needed because the global record is cleared before the read, and the references used
  // below follow the global.
  const pvt_exp_record before = pvt_exp;
  RecordWriter out;
  write_pvt_exp(out);
  pvt_exp = pvt_exp_record{};
  TextRecords in = records_of(out);
  read_pvt_exp(in);
  const pvt_exp_record& e = pvt_exp;
  ASSERT_TRUE(e.defined);
  EXPECT_EQ(e.code, 1);
  // The code selects the list that supplies npts: code 1 is the separator, whose count is 2.
  EXPECT_EQ(e.npts, 2);
  EXPECT_EQ(e.list_p_unit, 3);
  EXPECT_EQ(e.list_t_unit, 3);
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(e.pvt_counts(c), before.pvt_counts(c)) << c;
  EXPECT_EQ(e.pvt_counts(6), 0);
  for (int i = 1; i <= 2; ++i) {
    // The comparison is exact on purpose: a third cut to a few decimals would fail here.
    EXPECT_EQ(e.sep_p(i), before.sep_p(i));
    EXPECT_EQ(e.sep_t(i), before.sep_t(i));
  }
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(e.cme_oil_p(i), before.cme_oil_p(i));
  EXPECT_EQ(e.cvd_p(1), 250.0);

  // Lists held in bar come back in psi once the display unit is psi.
  app_settings.p_unit = 2;
  app_settings.t_unit = 3;
  convert_pvt_sim_units();
  // 250 bar times 0.986923 is 246.73 atm, and times 14.69595 that is about 3625.94 psi.
  EXPECT_NEAR(e.cvd_p(1), 250.0 * 0.986923 * 14.69595, 1e-9);
  // The list and the display both use temperature unit 3, so the temperatures must not be touched.
  EXPECT_EQ(e.sep_t(1), before.sep_t(1));
  // The record's own unit code has to move with the values, since it states what unit the lists
  // are held in.
  EXPECT_EQ(e.list_p_unit, 2);
}

TEST_F(PvtSections, UndefinedInputWritesNothingAndCoolingLoadsWithoutPoints) {
  fill_input();
  // The rest of the record stays filled, so the flag alone must stop the output, the tag line
  // included.
  pvt_exp.defined = false;
  RecordWriter none;
  write_pvt_exp(none);
  EXPECT_EQ(none.size(), 0u);

  fill_input();
  pvt_exp.code = kPvtCooling;
  pvt_exp.npts = 4;
  RecordWriter out;
  write_pvt_exp(out);
  TextRecords in = records_of(out);
  // The record is not cleared before this read. It still holds 4 points, so npts 0 below shows
  // that the read replaces the old count with that of the unsaved list.
  read_pvt_exp(in);
  EXPECT_TRUE(pvt_exp.defined);
  EXPECT_EQ(pvt_exp.code, 6);
  EXPECT_EQ(pvt_exp.npts, 0);
}

TEST_F(PvtSections, UnusableSectionsLeaveTheInputUndefined) {
  struct bad_case {
    const char* name;
    const char* text;
  };
  // After the tag come the code, the pressure unit, the temperature unit and five counts, each
  // followed by its list. "count 41" is code 2, units 1 and 1, no separator stages, then 41 points
  // for list 2. "missing list" announces 2 points there but gives only 300.0.
  const bad_case cases[] = {
      {"no section", "[visc_data]\n1\n"},
      {"count 41", "[pvt_exp]\n2\n1\n1\n0\n41\n"},
      {"negative count", "[pvt_exp]\n2\n1\n1\n-1\n"},
      {"code 7", "[pvt_exp]\n7\n1\n1\n0\n0\n0\n0\n0\n"},
      {"unit 5", "[pvt_exp]\n2\n5\n1\n0\n0\n0\n0\n0\n"},
      {"missing list", "[pvt_exp]\n2\n1\n1\n0\n2\n300.0\n"},
      {"text for a value", "[pvt_exp]\n2\n1\n1\n0\n1\nabc\n0\n0\n0\n"},
      {"ends after the tag", "[pvt_exp]\n"},
  };
  for (const bad_case& c : cases) {
    // Starting from a defined input makes each failing read clear the flag itself instead of
    // finding it already false.
    fill_input();
    TextRecords in(c.text);
    read_pvt_exp(in);
    EXPECT_FALSE(pvt_exp.defined) << c.name;
    for (int k = 1; k <= kPvtListLen; ++k) ASSERT_GE(pvt_exp.pvt_counts(k), 0) << c.name;
    for (int k = 1; k <= kPvtListLen; ++k) ASSERT_LE(pvt_exp.pvt_counts(k), kPvtListLen) << c.name;
  }
  // Counts up to 40 are read.
  std::string text = "[pvt_exp]\n2\n1\n1\n0\n40\n";
  // Writes 400 down to 10, so point 40 is 10.0. The three zeros added afterwards are the counts of
  // lists 3 to 5, without which the section would be incomplete.
  for (int i = 40; i >= 1; --i) text += std::to_string(10.0 * i) + "\n";
  text += "0\n0\n0\n";
  TextRecords in(text);
  read_pvt_exp(in);
  EXPECT_TRUE(pvt_exp.defined);
  EXPECT_EQ(pvt_exp.npts, 40);
  EXPECT_EQ(pvt_exp.cme_oil_p(40), 10.0);
}

// The two sections depend on separate flags, and each must be found or be absent without affecting
// the other.
TEST_F(PvtSections, ReservoirConditionsRoundTripWithTheirWriteConditions) {
  struct flags_case {
    bool t_psat, pres;
    bool res_section, pres_section;
  };
  const flags_case cases[] = {
      // A reservoir pressure is written also without the temperature and Psat.
      {true, true, true, true},
      {true, false, true, false},
      {false, true, false, true}};
  for (const flags_case& c : cases) {
    res_specs = res_specs_record{c.t_psat, c.pres, 373.15, 245.5, 310.25};
    RecordWriter out;
    write_res_specs(out);
    const std::string text = out.text();
    EXPECT_EQ(text.find("[res_specs]") != std::string::npos, c.res_section);
    EXPECT_EQ(text.find("[pres]") != std::string::npos, c.pres_section);
    // Cleared flags mean that an absent section has to leave its flag false, and a present one has
    // to set it.
    res_specs = res_specs_record{};
    TextRecords in(text);
    read_res_specs(in);
    read_pres(in);
    EXPECT_EQ(res_specs.has_t_psat, c.res_section);
    EXPECT_EQ(res_specs.has_pres, c.pres_section);
    if (c.res_section) {
      EXPECT_EQ(res_specs.t_res, 373.15);
      EXPECT_EQ(res_specs.psat_exp, 245.5);
    }
    if (c.pres_section) {
      EXPECT_EQ(res_specs.p_res, 310.25);
    }
  }
  // A readable temperature does not save the section when Psat is text. The last loop case left
  // has_pres set, so the false at the end shows that a failed read clears it. The [pres] read also
  // has to find its section after the first one failed.
  TextRecords bad("[res_specs]\n  373.150\nabc\n[pres]\n\n");
  EXPECT_EQ(read_res_specs(bad), SectionOutcome::unreadable);
  EXPECT_FALSE(res_specs.has_t_psat);
  EXPECT_EQ(read_pres(bad), SectionOutcome::unreadable);
  EXPECT_FALSE(res_specs.has_pres);
}

}  // namespace
}  // namespace varnok
