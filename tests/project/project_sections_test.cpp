/*
 * Checks how the tagged sections of a project file are searched, read, defaulted and written back.
 * A test takes the lines of the golden file, edits them, and has read_project_file() or a single
 * section reader fill the global stores, which it then compares. Those stores are shared by all
 * the tests, so they are first set to sentinel values; a value left alone can then be told from a
 * default. The edits find their place by the exact tag line and count records from there. The
 * later tests cover the width rule for tags, the log hook and the characterization section, and
 * some save and load again.
 */
#include "project/project_sections.h"
#include "thermo/lbc_coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

// Reads the fixture anew on each call, so a test may edit its copy freely. The file is opened in
// binary so that TextRecords, and not the stream, deals with the line ends. next_record() gives 0
// for as long as there is a record.
std::vector<std::string> golden_records() {
  std::ifstream in(std::string(VARNOK_FIXTURES) + "/project/golden3.vnk", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  TextRecords src(s.str());
  std::vector<std::string> out;
  std::string record;
  while (src.next_record(record) == 0) out.push_back(record);
  return out;
}

// Compares whole lines and returns the first match, counted from 0. A miss is a non-fatal failure:
// the test is marked failed, but the caller goes on with index 0 and so works on the first line.
std::size_t index_of(const std::vector<std::string>& records, const std::string& line) {
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (records[k] == line) return k;
  }
  ADD_FAILURE() << "no line " << line;
  return 0;
}

// Removes a tag line and the count records after it.
void drop_section(std::vector<std::string>& records, const std::string& tag, std::size_t count) {
  // The erased range is k up to, but not including, k + 1 + count. With a count of 5 for "[LBC]",
  // six lines go: the tag and its five values.
  const std::size_t k = index_of(records, tag);
  records.erase(records.begin() + static_cast<long>(k),
                records.begin() + static_cast<long>(k + 1 + count));
}

// Replaces record `offset` after the tag (0: the tag line itself).
void set_record(std::vector<std::string>& records, const std::string& tag, std::size_t offset,
                const std::string& text) {
  // Any line of the file can serve as the tag, such as the name line "golden3" for records of the
  // body. The offset is not checked, so the record must exist.
  records[index_of(records, tag) + offset] = text;
}

// The stores that a file without a section leaves unchanged, set apart
// from the golden file's values.
void set_sentinels() {
  // eos_code and t_unit get no sentinel here, as the body of the file sets them on each load.
  auto& a = app_settings;
  a.bo_unit = 1, a.bg_unit = 2, a.rs_unit = 1, a.v_unit = 1, a.n_unit = 3, a.m_unit = 2;
  a.t_std = 300.0, a.p_std = 2.0;
  // Goes through the whole store and not just the three components of the golden file, so that a
  // check can also see what a load does to the unused places.
  for (int i = 1; i <= MAXNC; ++i) {
    fluid.cid(i) = 7;
    fluid.vshift(i) = 0.77;
    fluid.crit_visc(i) = 9.0;
    feed_tables.aqueous_compositions(i, 1) = 0.3;
  }
  lbc_coefficients = Vec<double, 5>{1, 2, 3, 4, 5};
  res_specs = res_specs_record{true, true, 1.0, 2.0, 3.0};
  hydrate_option = true;
  pore_radius = 2e-6;
  char_input.characterized = 1;
}

class ProjectSections : public testing::Test {
 protected:
  // The stores are reset first and given their sentinels last; the other way round, the reset
  // would wipe them.
  void SetUp() override {
    use_memory_settings();
    script_set({});
    app_settings = app_settings_record{};
    fluid = fluid_record{};
    feed_tables = feed_tables_record{};
    char_input = char_input_record{};
    set_sentinels();
  }
  void TearDown() override { script_clear(); }

  // Loads the records; the body must be readable.
  void load(const std::vector<std::string>& records) {
    // The status starts at -9 so that a load that never sets it fails the check. A missing or
    // damaged section still has to give 0. ASSERT_EQ leaves only this helper, so the test that
    // called it runs on after a failure here.
    TextRecords src(records);
    int status = -9;
    read_project_file(src, status);
    ASSERT_EQ(status, 0);
  }
};

// Cuts the file at its first tag. Two kinds of fallback show up: LBC, critical viscosities,
// shifts, parachors, reservoir values, standard conditions and the hydrate option go to a default
// or are switched off, while CID, WAT, the unit codes and the pore radius keep their sentinels.
TEST_F(ProjectSections, FileWithoutTaggedSectionsFallsBack) {
  auto records = golden_records();
  records.resize(index_of(records, "[LBC]"));
  load(records);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(lbc_coefficients(k), lbc_default_coefficients(k));
  EXPECT_EQ(lbc_default_coefficients(1), 0.1023);
  EXPECT_EQ(lbc_default_coefficients(5), 0.0093324);
  for (int i = 1; i <= MAXNC; ++i) EXPECT_EQ(fluid.crit_visc(i), 0.0) << i;
  // PR78 shifts from the molar mass.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(fluid.vshift(i), 1.0 - 2.258 / std::pow(fluid.mw(i), 0.1823)) << i;
  }
  // The defaults must reach the grid texts as well as the fluid record, here with four decimals
  // and no outer blanks.
  EXPECT_EQ((*crit_grid_link)(2, 7), std::string(trim(fmt_f(fluid.vshift(2), 8, 4))));
  // estimate_parachors() overwrites the store, so the loaded record is copied first. Equal values
  // then show that the load ran the same estimate.
  const fluid_record loaded = fluid;
  estimate_parachors();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(loaded.parachor(i), fluid.parachor(i)) << i;
  EXPECT_FALSE(res_specs.has_t_psat);
  EXPECT_FALSE(res_specs.has_pres);
  EXPECT_EQ(app_settings.t_std, 288.15);
  EXPECT_EQ(app_settings.p_std, 1.0);
  EXPECT_FALSE(hydrate_option);
  EXPECT_EQ(fluid.cid(1), 7);
  EXPECT_EQ(feed_tables.aqueous_compositions(2, 1), 0.3);
  EXPECT_EQ(app_settings.m_unit, 2);
  EXPECT_EQ(app_settings.t_unit, 1);  // from the body
  EXPECT_EQ(pore_radius, 2e-6);
  EXPECT_EQ(char_input.characterized, 1);  // the section is before the tags
}

// One case: a change to the golden file and what the load must give.
struct SectionCase {
  const char* name;
  // Works on a fresh copy of the golden lines, so one case's edit cannot reach the next.
  std::function<void(std::vector<std::string>&)> edit;
  std::function<void()> check;
};

TEST_F(ProjectSections, EachSectionFallsBackOnItsOwn) {
  using R = std::vector<std::string>;
  // Each case damages, drops or moves a section and checks the stores behind it. Some sections
  // count as a whole, others keep what was read before the bad record; the checks pin down which
  // is which.
  const SectionCase cases[] = {
      {"LBC with four readable values", [](R& r) { set_record(r, "[LBC]", 5, " x"); },
       [] {
         // The four readable values are dropped too: the section gives all five coefficients or
         // none, so a mix of file values and defaults cannot arise.
         for (int k = 1; k <= 5; ++k) EXPECT_EQ(lbc_coefficients(k), lbc_default_coefficients(k));
       }},
      {"LBC read", [](R&) {}, [] { EXPECT_EQ(lbc_coefficients(4), -0.040758); }},
      {"STD pressure unreadable", [](R& r) { set_record(r, "[STD]", 2, " 1.0e"); },
       [] {
         // Only the pressure is damaged, yet the temperature falls back as well, since the two are
         // taken as a pair.
         EXPECT_EQ(app_settings.t_std, 288.15);
         EXPECT_EQ(app_settings.p_std, 1.0);
       }},
      {"HYD holding 2", [](R& r) { set_record(r, "[HYD]", 1, "   2"); },
       [] { EXPECT_FALSE(hydrate_option); }},
      {"HYD missing", [](R& r) { drop_section(r, "[HYD]", 1); },
       [] { EXPECT_FALSE(hydrate_option); }},
      {"res_specs without pres", [](R& r) { drop_section(r, "[pres]", 1); },
       [] {
         // The two sections have separate flags, so losing one must not switch off the other.
         EXPECT_TRUE(res_specs.has_t_psat);
         EXPECT_EQ(res_specs.t_res, 380.0);
         EXPECT_EQ(res_specs.psat_exp, 250.5);
         EXPECT_FALSE(res_specs.has_pres);
       }},
      {"pres without res_specs", [](R& r) { drop_section(r, "[res_specs]", 2); },
       [] {
         EXPECT_FALSE(res_specs.has_t_psat);
         EXPECT_TRUE(res_specs.has_pres);
         EXPECT_EQ(res_specs.p_res, 300.0);
       }},
      {"res_specs pressure unreadable", [](R& r) { set_record(r, "[res_specs]", 2, " abc"); },
       [] {
         // t_res is stored as soon as it is read, while has_t_psat stays false. Code that uses
         // these values must therefore go by the flag and not by the number.
         EXPECT_FALSE(res_specs.has_t_psat);
         EXPECT_EQ(res_specs.t_res, 380.0);  // read before the failure
       }},
      {"units unreadable at the pressure code", [](R& r) { set_record(r, "[units]", 3, " p"); },
       [] {
         // The codes are stored one by one in file order, and reading ends at the first bad one.
         // Those before it stay in force; bo_unit and m_unit come later and keep the sentinels 1
         // and 2.
         EXPECT_EQ(app_settings.eos_code, 3);
         EXPECT_EQ(app_settings.t_unit, 1);
         EXPECT_EQ(app_settings.bo_unit, 1);  // unchanged, as the later ones
         EXPECT_EQ(app_settings.m_unit, 2);
       }},
      {"units code out of range", [](R& r) { set_record(r, "[units]", 4, "           3"); },
       [] {
         // The record can be read, but 3 is no valid code here. It ends the section just as
         // unreadable text does, so n_unit further down keeps its sentinel 3.
         EXPECT_EQ(app_settings.bo_unit, 1);
         EXPECT_EQ(app_settings.n_unit, 3);
       }},
      {"units eos code 6", [](R& r) { set_record(r, "[units]", 1, "           6"); },
       [] {
         // The eos code is the first record of the section, so refusing it leaves every later code
         // unread.
         EXPECT_EQ(app_settings.eos_code, 3);  // from the body
         EXPECT_EQ(app_settings.bo_unit, 1);
       }},
      {"units change the eos code after the shifts",
       [](R& r) {
         set_record(r, "[units]", 1, "           1");
         drop_section(r, "[shift_data]", 3);
       },
       [] {
         // The shifts are settled before "[units]" is read, so code 1 comes too late for them. For
         // a molar mass of 44.01 the PR78 form gives 1 - 2.258 / 1.9935, about -0.1327.
         EXPECT_EQ(app_settings.eos_code, 1);
         // The defaults used the body's code (PR78).
         EXPECT_DOUBLE_EQ(fluid.vshift(1), 1.0 - 2.258 / std::pow(44.01, 0.1823));
       }},
      {"CID 41 at the second component", [](R& r) { set_record(r, "[CID]", 2, "  41"); },
       [] {
         // Values go into the store component by component: the first was read before the 41 and
         // stays, the second is refused, and the third is never reached, so both keep the sentinel
         // 7.
         EXPECT_EQ(fluid.cid(1), 2);
         EXPECT_EQ(fluid.cid(2), 7);
         EXPECT_EQ(fluid.cid(3), 7);
       }},
      {"CID negative", [](R& r) { set_record(r, "[CID]", 1, "  -1"); },
       [] { EXPECT_EQ(fluid.cid(1), 7); }},
      {"WAT unreadable at the second", [](R& r) { set_record(r, "[WAT]", 2, " -"); },
       [] {
         // As with CID, the value before the bad record is kept and the rest stay at 0.3.
         EXPECT_EQ(feed_tables.aqueous_compositions(1, 1), 0.0);
         EXPECT_EQ(feed_tables.aqueous_compositions(2, 1), 0.3);
         EXPECT_EQ(feed_tables.aqueous_compositions(3, 1), 0.3);
       }},
      {"rpore below the entry minimum", [](R& r) { set_record(r, "[rpore]", 1, " 1.0E-10"); },
       [] { EXPECT_EQ(pore_radius, 1e-10); }},
      {"rpore zero", [](R& r) { set_record(r, "[rpore]", 1, " 0.0"); },
       [] { EXPECT_EQ(pore_radius, 2e-6); }},
      {"rpore negative", [](R& r) { set_record(r, "[rpore]", 1, " -1.0"); },
       [] { EXPECT_EQ(pore_radius, 2e-6); }},
      {"rpore infinite", [](R& r) { set_record(r, "[rpore]", 1, " Infinity"); },
       [] { EXPECT_EQ(pore_radius, 2e-6); }},
      {"rpore beyond the double range", [](R& r) { set_record(r, "[rpore]", 1, " 1e999"); },
       [] { EXPECT_EQ(pore_radius, 2e-6); }},
      {"shift value unreadable", [](R& r) { set_record(r, "[shift_data]", 3, " NaN"); },
       [] { EXPECT_DOUBLE_EQ(fluid.vshift(1), 1.0 - 2.258 / std::pow(44.01, 0.1823)); }},
      {"parachor unreadable", [](R& r) { set_record(r, "[parachor]", 2, " y"); },
       [] {
         // The value from the load is held before estimate_parachors() writes over it. Component 1
         // must match the estimate although the bad record belongs to the second component,
         // because the section falls back as a whole.
         const double read = fluid.parachor(1);
         estimate_parachors();
         EXPECT_EQ(read, fluid.parachor(1));
         EXPECT_NE(read, 78.0);
       }},
      {"crit_visc unreadable", [](R& r) { set_record(r, "[crit_visc]", 3, " z"); },
       [] {
         // The bad record is the third, but the whole store is cleared from its sentinel 9.0, up
         // to places far beyond the components in use.
         EXPECT_EQ(fluid.crit_visc(1), 0.0);
         EXPECT_EQ(fluid.crit_visc(40), 0.0);
       }},
      // More on a line than its value is a line of another record.
      {"values with text behind them",
       [](R& r) {
         set_record(r, "[CID]", 1, "   5 comment");
         set_record(r, "[HYD]", 1, "   1,2");
       },
       [] {
         // The leading 5 and 1 would be good values alone. The refused CID leaves the sentinel 7
         // in place, whereas the refused HYD sets the option to false.
         EXPECT_EQ(fluid.cid(1), 7);
         EXPECT_FALSE(hydrate_option);
       }},
      {"sections in another order",
       [](R& r) {
         // Copies the tag and its nine codes, ten lines, before they are dropped. Put back in
         // front of "[LBC]", they must still be found, since a section is looked up by its tag and
         // not by its position.
         std::vector<std::string> units(r.begin() + static_cast<long>(index_of(r, "[units]")),
                                        r.begin() + static_cast<long>(index_of(r, "[units]") + 10));
         drop_section(r, "[units]", 9);
         r.insert(r.begin() + static_cast<long>(index_of(r, "[LBC]")), units.begin(), units.end());
       },
       [] { EXPECT_EQ(app_settings.v_unit, 3); }},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every load changes the global stores, so the sentinels are set again; otherwise a case could
    // pass on what the case before it left behind.
    set_sentinels();
    auto records = golden_records();
    c.edit(records);
    load(records);
    c.check();
  }
}

// A section that is there but cannot be read, or holds an impossible value,
// falls back as when it is missing, and the load names it; so does a section
// missing from a file that holds the sections written after it.
TEST_F(ProjectSections, DamagedSectionsAreNamedAfterTheLoad) {
  using R = std::vector<std::string>;
  auto notice = [](const char* tag, const char* fallback) {
    return std::string("golden3: section ") + tag + " could not be read; " + fallback;
  };
  // A value refused is named with its line (the edits below move no line).
  auto refused = [](const char* tag, std::size_t offset, const char* why) {
    const std::size_t line = index_of(golden_records(), tag) + offset + 1;
    return "golden3, line " + std::to_string(line) + " in section " + tag + ": " + why;
  };
  struct Case {
    const char* name;
    std::function<void(R&)> edit;
    // The complete list in the expected order: a notice too many, too few or out of place fails
    // the case.
    std::vector<std::string> notices;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"cut two lines after [shift_data]",
       [](R& r) { r.resize(index_of(r, "[shift_data]") + 3); },
       {notice("[shift_data]", "defaults are used"),
        "golden3 ends early; sections [parachor], [crit_visc], [units], [STD], [CID], [HYD], "
        "[WAT], [rpore] are missing"},
       [] {
         // Every shift falls back, the two still in the file too.
         for (int i = 1; i <= 3; ++i)
           EXPECT_DOUBLE_EQ(fluid.vshift(i), 1.0 - 2.258 / std::pow(fluid.mw(i), 0.1823)) << i;
         EXPECT_EQ(app_settings.t_std, 288.15);  // missing from here on: no notice
       }},
      {"section missing",
       [](R& r) { drop_section(r, "[LBC]", 5); },
       {"golden3: section [LBC] is missing; defaults are used, or what they hold is left as it "
        "was"},
       [] {}},
      {"STD temperature zero",
       [](R& r) { set_record(r, "[STD]", 1, " 0.0"); },
       {notice("[STD]", "defaults are used"),
        refused("[STD]", 1, "the standard temperature is at or below 0 K")},
       [] {
         // A value that can be read but is impossible gives two notices, one for the fallback and
         // one with the line and the reason. Unreadable text gives only the first. The pressure
         // falls back along with the temperature.
         EXPECT_EQ(app_settings.t_std, 288.15);
         EXPECT_EQ(app_settings.p_std, 1.0);
       }},
      {"STD pressure negative",
       [](R& r) { set_record(r, "[STD]", 2, " -1.0"); },
       {notice("[STD]", "defaults are used"),
        refused("[STD]", 2, "the standard pressure is at or below 0")},
       [] { EXPECT_EQ(app_settings.p_std, 1.0); }},
      {"res_specs saturation pressure zero",
       [](R& r) { set_record(r, "[res_specs]", 2, " 0.0"); },
       {notice("[res_specs]", "its values are not used"),
        refused("[res_specs]", 2, "the pressure is below 0.001 atm")},
       [] { EXPECT_FALSE(res_specs.has_t_psat); }},
      {"res_specs temperature negative",
       [](R& r) { set_record(r, "[res_specs]", 1, "    -380.000"); },
       {notice("[res_specs]", "its values are not used"),
        refused("[res_specs]", 1, "the reservoir temperature is below 1 K")},
       [] { EXPECT_FALSE(res_specs.has_t_psat); }},
      {"pres zero",
       [](R& r) { set_record(r, "[pres]", 1, "       0.000"); },
       {notice("[pres]", "its value is not used"),
        refused("[pres]", 1, "the pressure is below 0.001 atm")},
       [] { EXPECT_FALSE(res_specs.has_pres); }},
      {"WAT negative at the second",
       [](R& r) { set_record(r, "[WAT]", 2, " -0.001"); },
       {notice("[WAT]", "what it could not give is left as it was"),
        refused("[WAT]", 2, "the amount is negative")},
       [] {
         // The first amount was read before the negative one and is kept, which is why the notice
         // speaks only of what the section could not give.
         EXPECT_EQ(feed_tables.aqueous_compositions(1, 1), 0.0);
         EXPECT_EQ(feed_tables.aqueous_compositions(2, 1), 0.3);
       }},
      {"units code 7",
       [](R& r) { set_record(r, "[units]", 7, "           7"); },
       {notice("[units]", "what it could not give is left as it was")},
       [] { EXPECT_EQ(app_settings.v_unit, 1); }},
      // The line after the stop line takes its place: index k of the file
      // before the deletion is line k + 1 after it.
      {"characterization cut inside",
       [](R& r) { r.erase(r.begin() + static_cast<long>(index_of(r, "STOP CHARACTERIZATION"))); },
       {"golden3: the characterization section could not be read at line " +
        std::to_string(index_of(golden_records(), "STOP CHARACTERIZATION") + 1) +
        "; the characterization input is not kept"},
       [] { EXPECT_EQ(char_input.characterized, 0); }},
      {"two sections, in reading order",
       [](R& r) {
         // The edits are made in the reverse of the reading order, so the expected list shows that
         // notices follow the order in which the sections are read.
         set_record(r, "[rpore]", 1, " x");
         set_record(r, "[LBC]", 1, " x");
       },
       {notice("[LBC]", "defaults are used"),
        notice("[rpore]", "what it could not give is left as it was")},
       [] { EXPECT_EQ(pore_radius, 2e-6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_sentinels();
    auto records = golden_records();
    set_record(records, "golden3", 21, " C10");  // no renamed name to report
    c.edit(records);
    load(records);
    EXPECT_EQ(load_notices, c.notices);
    c.check();
  }
}

// "[units]" read after the body may change the display units: the grid
// texts then follow, so that a save writes the temperatures that were read.
TEST_F(ProjectSections, UnitsOfTheSectionAreThoseOfTheGridTexts) {
  auto records = golden_records();
  set_record(records, "[units]", 2, "           3");  // degC
  load(records);
  EXPECT_EQ(app_settings.t_unit, 3);
  // 304.2 - 273.15 = 31.05. If the grid text still held the kelvin figure, a save under the degC
  // code would be read back as 304.2 degC, or 577.35 K.
  EXPECT_EQ((*crit_grid_link)(1, 2), "31.0500");  // 304.2 K
  EXPECT_EQ(fluid.tc(1), 304.2);
  RecordWriter out;
  // Saves and loads again through the texts. The way from degC back to kelvin may round, hence the
  // tolerance instead of an exact match.
  build_project_records(out);
  TextRecords written(out.text());
  int status = -9;
  read_project_file(written, status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(fluid.tc(1), 304.2, 1e-9);
}

// Values of any size are written so that they read back as written.
TEST_F(ProjectSections, LargeValuesSaveAndReadBackAsWritten) {
  auto records = golden_records();
  // 1e308 is close to the largest double and has far more digits than a narrow fixed-point field
  // can hold, so the writer needs another form for it.
  set_record(records, "golden3", 10, " 1e308");  // Tc of component 1, K
  set_record(records, "[res_specs]", 2, " 123456789");
  load(records);
  EXPECT_EQ(fluid.tc(1), 1e308);
  EXPECT_TRUE(res_specs.has_t_psat);
  EXPECT_TRUE(res_specs.has_pres);
  RecordWriter first;
  build_project_records(first);
  TextRecords written(first.text());
  int status = -9;
  read_project_file(written, status);
  ASSERT_EQ(status, 0);
  // No notices means that the reader refused nothing the writer produced.
  EXPECT_TRUE(load_notices.empty());
  EXPECT_EQ(fluid.tc(1), 1e308);
  EXPECT_EQ(res_specs.psat_exp, 123456789.0);
  EXPECT_TRUE(res_specs.has_pres);
  // The second save must match the first character for character: once written, values no longer
  // drift from one save and load to the next.
  RecordWriter second;
  build_project_records(second);
  EXPECT_EQ(second.text(), first.text());
}

// Without "[shift_data]" the outcome depends on the eos code. Code 1 has its own formula in omega,
// while codes 4 and 5 have no default and leave the sentinel 0.77.
TEST_F(ProjectSections, VolumeShiftDefaultsFollowTheBodysEosCode) {
  for (int eos : {1, 4, 5}) {
    SCOPED_TRACE(eos);
    set_sentinels();
    auto records = golden_records();
    // Index 5 is the eos record of the body. The same text goes into "[units]", so that the
    // section does not change the code again after the shifts are set.
    records[5] = "           " + std::to_string(eos);
    set_record(records, "[units]", 1, records[5]);
    drop_section(records, "[shift_data]", 3);
    load(records);
    for (int i = 1; i <= 3; ++i) {
      // An omega of 0.1 gives 0.40768 * 0.012625 / 0.08664, about 0.0594. The comparison below is
      // exact, so a change in the order of these operations can fail the test through rounding
      // alone.
      const double want =
          eos == 1 ? 0.40768 * (0.00385 + 0.08775 * fluid.omega(i)) / 0.08664034996495772 : 0.77;
      EXPECT_EQ(fluid.vshift(i), want) << i;
    }
  }
}

// A short tag is compared over 12 columns: "[units]" must be followed by blanks up to column 12,
// and what comes after does not count. "[crit_visc]" is compared over its own 11 characters, so
// text right behind it is accepted. Case and leading blanks matter.
TEST_F(ProjectSections, TagLinesFollowTheWidthRule) {
  struct Case {
    const char* tag;
    const char* line;
    bool found;
  };
  const Case cases[] = {
      {"[units]", "[units] xyz", false},
      {"[units]", "[units]     xyz", true},  // text from column 13 on
      {"[units]", "[units]", true},
      {"[units]", " [units]", false},
      {"[units]", "[UNITS]", false},
      {"[crit_visc]", "[crit_visc]xyz", true},
      {"[crit_visc]", "[crit_visc] 0.1", true},
      {"[shift_data]", "[shift_data]x", true},
      {"[STD]", "[STD]x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Two other lines stand in front, so the search has to pass them. After a match the source
    // must stand just behind the tag line, so that the next read gives the first value.
    TextRecords src(std::vector<std::string>{"name", "[other]", c.line, " 1"});
    EXPECT_EQ(find_section(src, c.tag), c.found);
    if (c.found) {
      std::string next;
      ASSERT_EQ(read_record(src, next), 0);
      EXPECT_EQ(next, " 1");
    }
  }
  // A search goes back to the start each time and takes the first match.
  TextRecords src(std::vector<std::string>{"[HYD]", "   2", "[HYD]", "   1"});
  // The first "[HYD]" holds 2, which gives false. A second search that went on from the current
  // position would reach the later "[HYD]" with 1 and turn the option on.
  read_hyd(src);
  EXPECT_FALSE(hydrate_option);
  read_hyd(src);
  EXPECT_FALSE(hydrate_option);
}

TEST_F(ProjectSections, TagInTheLogBlockIsFoundOnlyWithoutTheLogReader) {
  auto records = golden_records();
  // The block goes in front of the characterization section and so ahead of the real "[STD]". As
  // the first match counts, its 999.0 wins while nothing reads the log.
  const std::size_t body_end = index_of(records, "START CHARACTERIZATION");
  records.insert(records.begin() + static_cast<long>(body_end),
                 {"LOG", "[STD]", " 999.0", " 999.0", "END LOG"});
  load(records);
  EXPECT_EQ(app_settings.t_std, 999.0);  // no log reader: the log line is taken

  // The hook has to use up the block including its "END LOG" line, and then leaves status at 0. If
  // the records run out first, the loop ends with the reader's nonzero status.
  read_log_hook = [](RecordSource& src, int& status) {
    std::string record;
    while ((status = read_record(src, record)) == 0 && record != "END LOG") {
    }
  };
  load(records);
  // The hook is global, so it is taken out again before later tests load files that have no log
  // block.
  read_log_hook = nullptr;
  EXPECT_EQ(app_settings.t_std, 288.15);
  EXPECT_EQ(char_input.characterized, 1);
}

// ---- Characterization section -------------------------------------------------

std::vector<std::string> char_section() {
  auto records = golden_records();
  const std::size_t first = index_of(records, "START CHARACTERIZATION");
  const std::size_t last = index_of(records, "STOP CHARACTERIZATION");
  // The end is last + 1 so that the stop line is included. Index 0 is the start marker, and the
  // indices used in the cases below count from it.
  return {records.begin() + static_cast<long>(first),
          records.begin() + static_cast<long>(last + 1)};
}

TEST_F(ProjectSections, CharacterizationSectionCases) {
  using R = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(R&)> edit;
    int characterized;
    int method;
    bool equal_mass;
  };
  const std::size_t method = 24;  // index of the method record in char_section()
  const Case cases[] = {
      {"as written", [](R&) {}, 1, 1, true},
      {"without the method record", [&](R& r) { r.erase(r.begin() + method); }, 1, 1, true},
      {"single digit", [&](R& r) { r[method] = "3"; }, 1, 3, true},
      {"quadrature split", [&](R& r) { r[method] = "2 1"; }, 1, 2, false},
      {"no stop line", [&](R& r) { r.pop_back(); }, 0, 1, true},
      {"stop line misspelt", [&](R& r) { r.back() = "STOP CHAR"; }, 0, 1, true},
      {"nchrom below nplus",
       [&](R& r) {
         // With nchrom at 6, below nplus, the layout has one record fewer. The line in front of
         // the method record has to go too, so that the method stands where the reader expects it.
         r[10] = "           6";
         r.erase(r.begin() + method - 1);
       },
       1, 1, true},
      {"densities not given",
       [&](R& r) {
         // With 1 in this record, the line of component 12 holds only two values, which must still
         // arrive as cz 0.2 and cmw 250.0.
         r[7] = "           1";
         r[22] = " 0.2 250.0";
       },
       1, 1, true},
      {"n_grouped beyond the store", [](R& r) { r[1] = " 1 31"; }, 0, 0, true},
      {"nplus beyond the store", [](R& r) { r[9] = "          96"; }, 0, 0, true},
      {"nchrom beyond the store", [](R& r) { r[10] = "          95"; }, 0, 0, true},
      {"user groups not below the total", [](R& r) { r[1] = " 3 2"; }, 0, 0, true},
      {"unreadable value", [](R& r) { r[15] = " 0.1x"; }, 0, 0, true},
      // The method is written in one column and would not read back.
      {"method of two digits", [&](R& r) { r[method] = "12 0"; }, 0, 0, true},
      // More values than the record holds are a damaged record, not a
      // split code.
      {"a third value on the method record", [&](R& r) { r[method] = "1 1,2"; }, 0, 0, true},
      {"text after the split code", [&](R& r) { r[method] = "1 0 x"; }, 0, 0, true},
      {"cut after the marker", [](R& r) { r.resize(1); }, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto records = char_section();
    c.edit(records);
    // Two lines are put in front and then skipped, as read_char_section() starts from where the
    // source stands and not from the top.
    records.insert(records.begin(), {"body", " end"});
    char_input = char_input_record{};
    // Starts within the limit, so a count above kCharGroups at the end of the loop could only come
    // from the reader.
    char_input.n_grouped = 4;
    TextRecords src(records);
    std::string skip;
    read_record(src, skip);
    read_record(src, skip);
    read_char_section(src);
    EXPECT_EQ(char_input.characterized, c.characterized);
    // The method and split columns of the table are compared only for sections that were accepted;
    // in the other rows they have no effect. A missing method record gives method 1 with equal
    // mass, and a split code of 1 turns equal mass off.
    if (c.characterized == 1) {
      EXPECT_EQ(char_input.char_method, c.method);
      EXPECT_EQ(char_input.split_equal_mass, c.equal_mass);
      EXPECT_EQ(char_input.cz(12), 0.2);
      EXPECT_EQ(char_input.cmw(12), 250.0);
      for (int k = 1; k <= 3; ++k) EXPECT_TRUE(char_page_flags(k));
    }
    EXPECT_LE(char_input.n_grouped, kCharGroups);
  }
}

TEST_F(ProjectSections, CharacterizationWriterStopsWhenUsersDefinedEveryComponent) {
  char_input = char_input_record{};
  auto& c = char_input;
  c.characterized = 1;
  // The user groups already make up the total, 3 of 3, so nothing is left to characterize. The
  // writer ends early and also clears the flag in the store.
  c.n_user_groups = 3, c.n_total = 3, c.n_grouped = 0, c.nplus = 7, c.nchrom = 6;
  RecordWriter out;
  write_char_section(out);
  EXPECT_EQ(c.characterized, 0);
  TextRecords written(out.text());
  EXPECT_EQ(written.size(), 1u + 1u + 7u + 11u);  // records 1 to 11, no stop line
  std::string first;
  read_record(written, first);
  EXPECT_EQ(first, "START CHARACTERIZATION");
  // The marker has just been read for the check above, so the source goes back to the start. The
  // flag is set to 1 again so that the 0 afterwards is the reader's doing.
  written.rewind();
  c.characterized = 1;
  // The return value tells whether the section is undamaged, not whether it holds a
  // characterization: here it is true while the flag ends at 0.
  EXPECT_TRUE(read_char_section(written));  // the writer's own form is not damaged
  EXPECT_EQ(c.characterized, 0);

  // Counts that do not fit the store write nothing.
  c.n_user_groups = 1, c.n_grouped = 40;
  RecordWriter none;
  write_char_section(none);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(c.characterized, 0);
}

TEST_F(ProjectSections, ProjectWithoutCharacterizationLoadsUncharacterized) {
  auto records = golden_records();
  const std::size_t first = index_of(records, "START CHARACTERIZATION");
  const std::size_t last = index_of(records, "STOP CHARACTERIZATION");
  // Removes the section with both of its marker lines. The load must then clear the flag, which
  // the sentinels had set to 1, and still go on to the tagged sections.
  records.erase(records.begin() + static_cast<long>(first),
                records.begin() + static_cast<long>(last + 1));
  load(records);
  EXPECT_EQ(char_input.characterized, 0);
  EXPECT_EQ(lbc_coefficients(4), -0.040758);
}

}  // namespace
}  // namespace varnok
