/*
 * Checks that project files are written, read back and refused as agreed, against the fixture
 * golden3.vnk and against stores filled in code. A test usually fills the global stores, turns
 * them into records with write_project_file or build_project_records, loads them with
 * read_project_file and compares the stores or the bytes. Loads take either a channel number or a
 * record source such as TextRecords. Stores, section hooks, the message script and the injected
 * write failures are global, so the ProjectFile fixture sets them up and takes them down around
 * each test. Many tests replace golden lines by number, so a change in that file's layout moves
 * them all.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "tests/test_dirs.h"
#include "thermo/lbc_coefficients.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "tasks/log_block.h"
#include "tasks/results_log.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

const std::string kGolden = std::string(VARNOK_FIXTURES) + "/project/golden3.vnk";

// Opened in binary so that line ends are compared as they were written. A file that cannot be
// opened gives an empty string, not an error.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Kept at namespace scope because the title hook is a plain function and can carry no state of its
// own. SetUp clears it, and the refusal test clears it again for each case.
std::vector<std::string> titles_set;
void record_title(std::string_view text, int length) {
  titles_set.emplace_back(text.substr(0, static_cast<std::size_t>(length)));
}

// The message boxes shown (the transcript may also hold the loading box).
std::vector<TranscriptEntry> messages() {
  std::vector<TranscriptEntry> out;
  for (const TranscriptEntry& e : transcript()) {
    if (e.kind == "message") out.push_back(e);
  }
  return out;
}

// The answer to one message box. A test that expects a load to be refused queues one with
// script_set before the load.
ScriptItem ok_reply() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = 4;
  return item;
}

// Gives each store a freshly built record. It leaves the hooks, the experiments, hooked, file_path
// and the script alone; a test that calls it midway keeps the hooks it has installed.
void reset_stores() {
  app_settings = app_settings_record{};
  fluid = fluid_record{};
  fluid_shown = fluid_record{};
  feed_tables = feed_tables_record{};
  char_input = char_input_record{};
  res_specs = res_specs_record{};
  pvt_exp = pvt_exp_record{};
  lbc_coefficients = lbc_default_coefficients;
  hydrate_option = false;
  // Neither the golden file nor the fifteen-component project holds this radius, so a [rpore]
  // section that was not read shows up in the comparison.
  pore_radius = 1.0;
  project_name.clear();
  *crit_grid_link = GridTexts{};
  reset_log();
  list_log_categories();
}

// Must agree with the log entry in golden3.vnk character by character, as it is used both for
// writing that file and for checking its load.
const char* const kGoldenLogText =
    " PT-flash   Tue Dec 15 10:53:55 2026\n"
    "  Temperature (K)      373.15\n"
    "  Pressure (atm)       100.00\n";

// The stores behind tests/fixtures/project/golden3.vnk.
void set_golden_stores() {
  reset_stores();
  auto& a = app_settings;
  project_name = "golden3";
  a.ncomp = 3;
  a.task_t = 373.15;
  a.task_p = 100.0;
  a.task_index = 1;
  a.eos_code = 3;
  a.t_unit = a.p_unit = 1;
  a.bo_unit = 2, a.bg_unit = 1, a.rs_unit = 2, a.v_unit = 3, a.n_unit = 2, a.m_unit = 1;
  a.t_std = 288.15;
  a.p_std = 1.0;
  a.slimtube_cfg = slimtube_config{200, 1.2, 5.0, 0.2, 1.0, 1.0};
  // The critical data are set only as grid texts, while fluid.tc and its neighbours stay at their
  // reset values. The saved file still matches the golden one, so the writer takes these records
  // from the grid.
  const char* rows[3][6] = {{"CO2", "304.2000", "72.8000", "0.2250", "44.0100", "0.2740"},
                            {"C1", "190.5600", "45.4000", "0.0080", "16.0430", "0.2880"},
                            {"n C10", "617.7000", "20.8000", "0.4900", "142.2900", "0.2540"}};
  GridTexts& g = *crit_grid_link;
  for (int i = 1; i <= 3; ++i) {
    for (int c = 1; c <= 6; ++c) g(i, c) = rows[i - 1][c - 1];
  }
  fluid.kij(2, 1) = fluid.kij(1, 2) = 0.12;
  fluid.kij(3, 1) = fluid.kij(1, 3) = 0.1;
  // A third has no finite decimal form, so its exact return shows that the file carries the full
  // precision of a double.
  fluid.kij(3, 2) = fluid.kij(2, 3) = 1.0 / 3.0;
  auto& f = feed_tables;
  f.oil_compositions(1, 1) = 0.05, f.oil_compositions(2, 1) = 0.6, f.oil_compositions(3, 1) = 0.35;
  f.n_gas = 1;
  f.gas_compositions(1, 1) = 0.9, f.gas_compositions(2, 1) = 0.1;
  f.aqueous_compositions(2, 1) = 0.001, f.aqueous_compositions(3, 1) = 0.999;
  auto& c = char_input;
  c.characterized = 1;
  c.n_user_groups = 1, c.n_grouped = 2, c.group_of(1) = 1, c.group_of(2) = 1;
  c.n_total = 3, c.char_eos = 3, c.use_chrom = 1, c.nplus = 7, c.nchrom = 7;
  const double cz[11] = {0.01, 0.02, 0.0, 0.5, 0.1, 0.05, 0.01, 0.02, 0.01, 0.01, 0.03};
  // Entries 1 to 11 come first. With nplus and nchrom both 7, the entry at 12 is nplus + 5, with
  // its own weight and density, and the one at 13 is nchrom + 6.
  for (int k = 1; k <= 11; ++k) c.cz(k) = cz[k - 1];
  c.cz(12) = 0.2, c.cmw(12) = 250.0, c.cdens(12) = 0.89, c.cz(13) = 0.04;
  c.char_method = 1;
  c.split_equal_mass = true;
  // The third shift has five decimals on purpose: the grid shows it as 0.1235 while the store must
  // keep 0.12345.
  fluid.vshift(1) = -0.1, fluid.vshift(2) = 0.05, fluid.vshift(3) = 0.12345;
  fluid.parachor(1) = 78.0, fluid.parachor(2) = 77.0, fluid.parachor(3) = 433.5;
  fluid.crit_visc(1) = 0.025, fluid.crit_visc(3) = 0.31;
  res_specs = res_specs_record{true, true, 380.0, 250.5, 300.0};
  fluid.cid(1) = 2, fluid.cid(2) = 1, fluid.cid(3) = 0;
  hydrate_option = true;
  pore_radius = 1e-8;
  // Count, title and text are set by hand for one entry of category 2. The three must go together,
  // since the count tells how many entries there are.
  results_log.log_counts(2) = 1;
  results_log.log_titles(2, 1) = "PT-flash 1";
  results_log.log_texts(2, 1) = kGoldenLogText;
}

// Gives each test empty stores, the real log and experiment hooks, an empty message script and a
// folder of its own. Tests that need other hooks replace them after SetUp has run.
class ProjectFile : public testing::Test {
 protected:
  void SetUp() override {
    use_memory_settings();
    // No answer is waiting at the start; a test that expects a box queues its reply itself.
    script_set({});
    titles_set.clear();
    main_title_hook = &record_title;
    read_log_hook = &read_log, write_log_hook = &write_log;
    // Every save of the program holds the experiment section.
    clear_experiments();
    read_exp_data_hook = &read_exp_data, write_exp_data_hook = &write_exp_data;
    program_title = " Varnok v3.0";
    // Two tests count the files in this folder to see that a failed save left nothing behind, so
    // nothing else may be written into it.
    dir_ = test::unique_test_dir("varnok_project_file");
    std::filesystem::create_directories(dir_);
    reset_stores();
  }
  // An ASSERT leaves the test at once, so whatever a test may have changed is undone here and not
  // at the end of the test.
  void TearDown() override {
    set_safe_write_fault(0);
    set_log_write_fault(0);
    script_clear();
    main_title_hook = nullptr;
    read_log_hook = nullptr, write_log_hook = nullptr;
    // SetUp does not touch these two hooks. Without this line a test that installs them would pass
    // them on to the next one.
    read_visc_data_hook = nullptr, write_visc_data_hook = nullptr;
    read_exp_data_hook = nullptr, write_exp_data_hook = nullptr;
    // A test points this at a local TextRecords, which is gone by the time the next test runs.
    sample_records = nullptr;
    std::filesystem::remove_all(dir_);
    reset_stores();
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(ProjectFile, GoldenProjectIsWrittenRecordForRecord) {
  set_golden_stores();
  // A selection other than 1. The save is expected to put it back to 1, which is checked below.
  feed_tables.sel_oil = 4;
  file_path = path("golden.vnk");
  // Neither 0 nor -1, the two results the tests expect, so a call that leaves status untouched
  // does not pass for a success or a refusal.
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(file_text(file_path), file_text(kGolden));
  EXPECT_EQ(feed_tables.sel_oil, 1);
  EXPECT_EQ(char_input.characterized, 1);
}

TEST_F(ProjectFile, GoldenProjectLoadsEveryStoreAndSavesAgainByteForByte) {
  // The load must leave this value alone, which the check of kij(2, 2) confirms.
  fluid.kij(2, 2) = 0.5;  // the diagonal is not in the file
  app_settings.task_index = 7;
  file_path = kGolden;
  int status = -9;
  // On channel 12 the reader opens the file named by file_path, so that global has to be set
  // first.
  read_project_file(12, status);
  ASSERT_EQ(status, 0);
  // A load that succeeds leaves the window title alone; a refused one sets it to program_title.
  EXPECT_TRUE(titles_set.empty());
  EXPECT_TRUE(messages().empty());

  const auto& a = app_settings;
  EXPECT_EQ(project_name, "golden3");
  EXPECT_EQ(a.ncomp, 3);
  EXPECT_EQ(a.task_t, 373.15);
  EXPECT_EQ(a.task_p, 100.0);
  EXPECT_EQ(a.task_index, 1);
  EXPECT_EQ(a.eos_code, 3);
  EXPECT_EQ(a.t_unit, 1);
  EXPECT_EQ(a.p_unit, 1);
  EXPECT_EQ(fluid.comp_names[0], "CO2");
  // A name the grid would refuse is made usable, and the load says so.
  EXPECT_EQ(fluid.comp_names[2], "n_C10");
  // A load through channel 12 starts its notice with the path. One from a record source starts it
  // with the project name, as later tests show.
  EXPECT_EQ(load_notices, std::vector<std::string>{
                              kGolden +
                              ": component names may hold no blank, comma or /; they were "
                              "renamed: 'n C10' to n_C10"});
  EXPECT_EQ(fluid.tc(1), 304.2);
  EXPECT_EQ(fluid_shown.tc(3), 617.7);
  EXPECT_EQ(fluid.pc(2), 45.4);
  EXPECT_EQ(fluid.omega(3), 0.49);
  EXPECT_EQ(fluid.mw(2), 16.043);
  EXPECT_EQ(fluid.zcrit(1), 0.274);
  EXPECT_EQ((*crit_grid_link)(3, 1), "n_C10");
  EXPECT_EQ((*crit_grid_link)(1, 2), "304.2000");
  // Column 7 shows the volume shift rounded to four decimals. The exact value is checked in
  // fluid.vshift below.
  EXPECT_EQ((*crit_grid_link)(3, 7), "0.1235");
  EXPECT_EQ((*crit_grid_link)(1, 7), "-0.1000");
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(fluid.kij(i, j), fluid.kij(j, i)) << i << "," << j;
  }
  EXPECT_EQ(fluid.kij(1, 2), 0.12);
  EXPECT_EQ(fluid.kij(2, 3), 1.0 / 3.0);
  EXPECT_EQ(fluid.kij(2, 2), 0.5);
  const auto& f = feed_tables;
  EXPECT_EQ(f.oil_compositions(1, 1), 0.05);
  EXPECT_EQ(f.n_oil, 1);
  EXPECT_EQ(f.sel_oil, 1);
  EXPECT_EQ(f.n_gas, 1);
  EXPECT_EQ(f.gas_compositions(1, 1), 0.9);
  EXPECT_EQ(a.slimtube_cfg.cells, 200);
  EXPECT_EQ(a.slimtube_cfg.pvi, 1.2);
  EXPECT_EQ(a.slimtube_cfg.vmax, 5.0);
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(char_input.nplus, 7);
  EXPECT_EQ(char_input.cdens(12), 0.89);
  EXPECT_EQ(char_input.cz(13), 0.04);
  EXPECT_TRUE(char_input.split_equal_mass);
  EXPECT_EQ(lbc_coefficients(4), -0.040758);
  EXPECT_EQ(fluid.vshift(3), 0.12345);
  EXPECT_EQ(fluid.parachor(3), 433.5);
  EXPECT_EQ(fluid.crit_visc(3), 0.31);
  EXPECT_TRUE(res_specs.has_t_psat);
  EXPECT_TRUE(res_specs.has_pres);
  EXPECT_EQ(res_specs.psat_exp, 250.5);
  EXPECT_EQ(res_specs.p_res, 300.0);
  EXPECT_EQ(a.bo_unit, 2);
  EXPECT_EQ(a.v_unit, 3);
  EXPECT_EQ(a.n_unit, 2);
  EXPECT_EQ(a.t_std, 288.15);
  EXPECT_EQ(fluid.cid(1), 2);
  EXPECT_TRUE(hydrate_option);
  EXPECT_EQ(f.aqueous_compositions(3, 1), 0.999);
  EXPECT_EQ(pore_radius, 1e-8);
  EXPECT_FALSE(pvt_exp.defined);
  EXPECT_EQ(log_entry_total(), 1);
  EXPECT_EQ(results_log.log_titles(2, 1), "PT-flash 1");
  EXPECT_EQ(results_log.log_texts(2, 1), kGoldenLogText);

  file_path = path("again.vnk");
  write_project_file(status);
  ASSERT_EQ(status, 0);
  std::string golden = file_text(kGolden);
  // The name field is 51 characters wide: 8 for the quoted name with its leading blank plus 43
  // blanks, or 6 plus 45 without the quotes. Both texts have the same length, so no other byte of
  // the file moves.
  const std::string quoted = " 'n C10'" + std::string(43, ' ');
  golden.replace(golden.find(quoted), quoted.size(), " n_C10" + std::string(45, ' '));
  EXPECT_EQ(file_text(file_path), golden);
}

// ---- Sections of later subsystems, through their links ----------------------

struct HookedValues {
  double pvt = 0.0, visc = 0.0, exp = 0.0;
  // Stays 99 until read_visc runs, so a reader that was never called can be told from one that met
  // the end of the records.
  int visc_status = 99;
};
HookedValues hooked;

// Writes a tag line followed by a record with one number, which read_list can take back exactly:
// 1/9 returns unchanged in the round trip.
void write_tagged(RecordWriter& out, const char* tag, double v) {
  out.add(tag);
  ListWriter w(true);
  w.put(v);
  out.add(w.records());
}
void write_visc(RecordWriter& out) { write_tagged(out, "[visc_data]", hooked.visc); }
void write_exp(RecordWriter& out) { write_tagged(out, "[Exp_data]", hooked.exp); }
// Does not look for its tag, so the caller must have placed the source just after it. When the
// section is absent the source stands at its end, and the status becomes kReadEnd.
void read_visc(RecordSource& src, int& status) {
  status = read_list(src, {hooked.visc});
  hooked.visc_status = status;
}
// The experiment reader gets the whole file and finds its own tag.
void read_exp(RecordSource& src, int& status) {
  // Without the tag nothing is read and hooked.exp keeps its value.
  status = find_section(src, "[Exp_data]") ? read_list(src, {hooked.exp}) : kReadEnd;
}

// A log block of our own: lines up to "END LOG".
void write_fake_log(RecordWriter& out) {
  out.add("LOG");
  // A tag with two wrong numbers inside the log. If the search for [STD] entered the log block,
  // t_std would come back as 999.0 instead of 289.0.
  out.add("[STD]");
  out.add(" 999.0");
  out.add(" 999.0");
  out.add("END LOG");
}
void read_fake_log(RecordSource& src, int& status) {
  std::string record;
  // Reads through the closing line, so that the next section starts right after it. A source that
  // ends earlier stops the loop with its nonzero status.
  while ((status = read_record(src, record)) == 0 && record != "END LOG") {
  }
}

// A 15-component project in degF and psi, with every section and names
// that need quotes.
void set_fifteen_component_stores() {
  // Starts from empty stores, then sets values unlike those of the golden project, so that a load
  // over either project shows which fields really came from the file.
  reset_stores();
  auto& a = app_settings;
  project_name = "Fifteen, with blanks";
  a.ncomp = 15;
  a.task_t = 212.3;
  a.task_p = 3000.0 / 7.0;
  a.task_index = 1;
  a.eos_code = 1;
  a.t_unit = 2, a.p_unit = 2;
  a.bo_unit = a.bg_unit = a.rs_unit = 1, a.v_unit = 2, a.n_unit = 3, a.m_unit = 3;
  a.t_std = 289.0;
  a.p_std = 1.01;
  a.slimtube_cfg = slimtube_config{150, 1.5, 1.5, 0.25, 0.8, 0.9};
  // Comma, slash, asterisk, blank and quotes all mean something to a list-directed reader, so
  // these names come back whole only if the writer quotes them.
  const char* names[15] = {"N2",  "CO2",   "it's", "a,b", "x/y",  "3*C1", "C3",    "i C4",
                           "nC4", "\"q\"", "C6",   "C7",  "C8+9", "C10",  "C20-29"};
  GridTexts& g = *crit_grid_link;
  char buf[64];
  for (int i = 1; i <= 15; ++i) {
    g(i, 1) = names[i - 1];
    // Tc, Pc, omega, Mw and Zc in grid order. Component 1 gets -144.5 and 674.75, component 15
    // gets 632.5 and 321.25, so all of them stay physical in degF and psi.
    const double v[5] = {-200.0 + 55.5 * i, 700.0 - 25.25 * i, 0.04 * i, 14.0 * i + 0.0625,
                         0.29 - 0.003 * i};
    for (int c = 0; c < 5; ++c) {
      // Four decimals, the form that the golden grid texts have too. The load must return these
      // texts unchanged.
      std::snprintf(buf, sizeof buf, "%.4f", v[c]);
      g(i, c + 2) = buf;
    }
    fluid.vshift(i) = 0.01 * i - 0.05 + 1.0 / (3.0 * i);
    fluid.parachor(i) = 40.0 + 30.0 * i + 1.0 / 7.0;
    fluid.crit_visc(i) = 0.01 + i / 900.0;
    fluid.cid(i) = i % 3 == 0 ? 0 : i;
    feed_tables.oil_compositions(i, 1) = 1.0 / (i + 6.0);
    feed_tables.aqueous_compositions(i, 1) = i == 1 ? 1.0 : 0.0;
    for (int gas = 1; gas <= 3; ++gas) feed_tables.gas_compositions(i, gas) = 0.01 * gas + i / 97.0;
    // Fills the part below the diagonal and mirrors it, as the body holds no diagonal and the
    // matrix has to be symmetric. For i = 2 and j = 1 the value is 4/1300.
    for (int j = 1; j < i; ++j) {
      fluid.kij(i, j) = fluid.kij(j, i) = (i + 2.0 * j) / 1300.0;
    }
  }
  feed_tables.n_gas = 3;
  lbc_coefficients = Vec<double, 5>{0.11, 0.022, 0.06, -0.04, 1.0 / 300.0};
  auto& c = char_input;
  c.characterized = 1;
  c.n_user_groups = 4, c.n_grouped = 5, c.n_total = 15, c.char_eos = 1;
  // Integer division puts the five components into groups 1, 1, 2, 2 and 3.
  for (int k = 1; k <= 5; ++k) c.group_of(k) = (k + 1) / 2;
  c.use_chrom = 1, c.est_density = 1, c.use_kij = 1, c.nplus = 10, c.nchrom = 20;
  // 26 is nchrom + 6, the last cz entry in use. Of the weights only 12 to 15, up to nplus + 5, are
  // compared after the load.
  for (int k = 1; k <= 26; ++k) {
    c.cz(k) = 0.5 / (k + 1.0);
    c.cmw(k) = 14.0 * k + 2.0 / 3.0;
  }
  c.char_method = 2;
  c.split_equal_mass = false;
  // The temperature is 373.48333 and so on, but its record keeps three decimals, and the load
  // gives 373.483.
  res_specs = res_specs_record{true, true, 373.15 + 1.0 / 3.0, 245.5, 310.25};
  hydrate_option = false;
  pore_radius = 2.5e-7;
  pvt_exp = pvt_exp_record{};
  pvt_exp.defined = true;
  pvt_exp.code = 3;
  pvt_exp.list_p_unit = 2;  // the display unit of these stores
  pvt_exp.list_t_unit = 2;
  // Two pressures for experiment code 3. npts is not set here; the load has to derive it from this
  // count.
  pvt_exp.pvt_counts(3) = 2;
  pvt_exp.dde_p(1) = 3000.0 + 1.0 / 3.0;
  pvt_exp.dde_p(2) = 1500.0;
  hooked = HookedValues{};
  hooked.pvt = 1.25, hooked.visc = -2.5, hooked.exp = 1.0 / 9.0;
  write_log_hook = &write_fake_log, read_log_hook = &read_fake_log;
  write_visc_data_hook = &write_visc, read_visc_data_hook = &read_visc;
  write_exp_data_hook = &write_exp, read_exp_data_hook = &read_exp;
}

// Six lines doubled in a saved fifteen-component project: in the component
// records the body no longer lines up and the file is refused at the first
// line out of place; in the characterization input that section is dropped,
// named, and the rest loads.
TEST_F(ProjectFile, FifteenComponentsWithSixLinesDoubled) {
  set_fifteen_component_stores();
  RecordWriter out;
  build_project_records(out);
  std::vector<std::string> lines;
  TextRecords written(out.text());
  for (std::string r; written.next_record(r) == 0;) lines.push_back(r);
  auto text_of = [](const std::vector<std::string>& l) {
    std::string t;
    for (const std::string& r : l) t += r + "\n";
    return t;
  };
  // Copies the six lines that start at the 0-based index from and puts the copy right behind them,
  // so everything after from + 5 moves down by six.
  auto doubled = [&](std::size_t from) {
    std::vector<std::string> l = lines;
    const std::vector<std::string> six(l.begin() + static_cast<long>(from),
                                       l.begin() + static_cast<long>(from + 6));
    l.insert(l.begin() + static_cast<long>(from + 6), six.begin(), six.end());
    return text_of(l);
  };
  // Component 8 starts after the header, the spacer and seven components.
  const std::size_t comp8 = 9 + 7 * 6;
  const std::size_t spacer = 9 + 15 * 6;  // 0-based: the line after the components
  // Guards the index arithmetic: if the layout of the body changes, the test stops here and not
  // with a puzzling result below.
  ASSERT_TRUE(trim(lines[spacer]).empty());
  {
    script_set({ok_reply()});
    TextRecords src(doubled(comp8));
    int status = -9;
    read_project_file(src, status);
    EXPECT_EQ(status, -1);
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Invalid input format       ");
  }
  {
    std::size_t start = 0;
    while (lines[start] != "START CHARACTERIZATION") ++start;
    TextRecords src(doubled(start + 5));
    int status = -9;
    read_project_file(src, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(app_settings.ncomp, 15);
    EXPECT_EQ(char_input.characterized, 0);
    // The copy puts three counts where nplus belongs; the reader finds that
    // the counts fit nothing at the last of them: after the start line, the
    // counts line and the five group lines, the seventh count is at index
    // start + 13, line start + 14.
    const std::string notice =
        "Fifteen, with blanks: the characterization section could not be read at line " +
        std::to_string(start + 14) + "; the characterization input is not kept";
    // The notice is searched for rather than compared with the whole list, because the names that
    // need repair give a notice of their own.
    EXPECT_NE(std::find(load_notices.begin(), load_notices.end(), notice), load_notices.end());
  }
}

TEST_F(ProjectFile, FifteenComponentsWithEverySectionRoundTrip) {
  set_fifteen_component_stores();
  // Copies of what was saved. The globals are overwritten twice below, by the golden project and
  // by the load.
  const fluid_record fluid_before = fluid;
  const feed_tables_record feeds_before = feed_tables;
  const app_settings_record settings_before = app_settings;
  const char_input_record char_before = char_input;
  const GridTexts grid_before = *crit_grid_link;
  const Vec<double, 5> lbc_before = lbc_coefficients;
  file_path = path("fifteen.vnk");
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  const std::string first = file_text(file_path);

  // Another project in memory, then the load.
  set_golden_stores();
  // set_golden_stores does not touch these values, so they are zeroed by hand; otherwise the
  // checks below would pass without any reading.
  hooked.pvt = hooked.visc = hooked.exp = 0.0;
  pvt_exp.defined = false;
  read_project_file(12, status);
  ASSERT_EQ(status, 0);

  EXPECT_EQ(project_name, "Fifteen, with blanks");
  const auto& a = app_settings;
  EXPECT_EQ(a.ncomp, 15);
  EXPECT_EQ(a.task_p, settings_before.task_p);
  EXPECT_EQ(a.t_unit, 2);
  EXPECT_EQ(a.m_unit, 3);
  EXPECT_EQ(a.t_std, 289.0);
  EXPECT_EQ(a.slimtube_cfg.vmax, 1.5);
  EXPECT_EQ(a.slimtube_cfg.kroe, 0.9);
  // Names that the grid's check would refuse come back usable.
  const char* usable[15] = {"N2",  "CO2",   "it's", "a_b", "x_y",  "3_C1", "C3",    "i_C4",
                            "nC4", "_q\"", "C6",   "C7",  "C8+9", "C10",  "C20-29"};
  for (int i = 1; i <= 15; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_EQ(fluid.comp_names[i - 1], usable[i - 1]);
    EXPECT_EQ((*crit_grid_link)(i, 1), usable[i - 1]);
    // The five texts of critical data must return as they were typed, with no trip through K and
    // atm.
    for (int c = 2; c <= 6; ++c) EXPECT_EQ((*crit_grid_link)(i, c), grid_before(i, c));
    double tc_k = 0.0, pc_atm = 0.0;
    // fluid_shown holds degF and psi, fluid holds K and atm. Converting the shown value with the
    // same functions must give the stored one exactly.
    temp_from_disp(2, fluid_shown.tc(i), tc_k);
    p_from_disp(2, fluid_shown.pc(i), pc_atm);
    EXPECT_EQ(fluid.tc(i), tc_k);
    EXPECT_EQ(fluid.pc(i), pc_atm);
    EXPECT_EQ(fluid.vshift(i), fluid_before.vshift(i));
    EXPECT_EQ(fluid.parachor(i), fluid_before.parachor(i));
    EXPECT_EQ(fluid.crit_visc(i), fluid_before.crit_visc(i));
    EXPECT_EQ(fluid.cid(i), fluid_before.cid(i));
    EXPECT_EQ(feed_tables.oil_compositions(i, 1), feeds_before.oil_compositions(i, 1));
    EXPECT_EQ(feed_tables.aqueous_compositions(i, 1), feeds_before.aqueous_compositions(i, 1));
    for (int g = 1; g <= 3; ++g) {
      EXPECT_EQ(feed_tables.gas_compositions(i, g), feeds_before.gas_compositions(i, g));
    }
    for (int j = 1; j <= 15; ++j) {
      // The diagonal is not in the file, so there is nothing to compare there.
      if (j != i) {
        EXPECT_EQ(fluid.kij(i, j), fluid_before.kij(i, j)) << "j " << j;
      }
    }
  }
  ASSERT_EQ(load_notices.size(), 1u) << load_notices.back();
  // All repairs share one notice. An apostrophe inside a name is accepted, and of the two double
  // quotes in the tenth name only the leading one is replaced.
  EXPECT_EQ(load_notices[0], file_path +
                                 ": component names may hold no blank, comma or /; they were "
                                 "renamed: 'a,b' to a_b, 'x/y' to x_y, '3*C1' to 3_C1, 'i C4' "
                                 "to i_C4, '\"q\"' to _q\"");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(lbc_coefficients(k), lbc_before(k));
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(char_input.char_method, 2);
  EXPECT_FALSE(char_input.split_equal_mass);
  EXPECT_EQ(char_input.group_of(5), 3);
  for (int k = 1; k <= 26; ++k) {
    EXPECT_EQ(char_input.cz(k), char_before.cz(k)) << k;
    if (k >= 12 && k <= 15) {
      EXPECT_EQ(char_input.cmw(k), char_before.cmw(k)) << k;
    }
  }
  EXPECT_EQ(res_specs.t_res, 373.483);  // F12.3
  EXPECT_TRUE(res_specs.has_pres);
  EXPECT_EQ(pore_radius, 2.5e-7);
  EXPECT_FALSE(hydrate_option);
  EXPECT_TRUE(pvt_exp.defined);
  EXPECT_EQ(pvt_exp.npts, 2);
  EXPECT_EQ(pvt_exp.dde_p(1), 3000.0 + 1.0 / 3.0);
  EXPECT_EQ(hooked.visc, -2.5);
  EXPECT_EQ(hooked.exp, 1.0 / 9.0);
  // The fake log's "[STD]" line is not taken for the section.
  EXPECT_NE(a.t_std, 999.0);

  // The file written again differs only in the repaired names.
  file_path = path("fifteen2.vnk");
  write_project_file(status);
  ASSERT_EQ(status, 0);
  std::string expected = first;
  // Pairs of the text in the first file and the text in the second. The last name still holds a
  // double quote after its repair, so it is written in quotes both times.
  const char* quoted[][2] = {{"'a,b'", "a_b"},  {"'x/y'", "x_y"},   {"'3*C1'", "3_C1"},
                             {"'i C4'", "i_C4"}, {"'\"q\"'", "'_q\"'"}};
  for (const auto& [from, to] : quoted) {
    const std::string a = " " + std::string(from), b = " " + std::string(to);
    // The blanks on both sides make the search match the whole name field and no part of another
    // text.
    const std::size_t at = expected.find(a + " ");
    ASSERT_NE(at, std::string::npos) << from;
    // Pads the shorter name to the old width, for example ' 'a,b'' with 6 characters against '
    // a_b' with 4 and two blanks, so that later columns and lines stay in place.
    expected.replace(at, a.size(), b + std::string(a.size() - b.size(), ' '));
  }
  EXPECT_EQ(file_text(file_path), expected);
}

TEST_F(ProjectFile, MissingHookedSectionGivesItsReaderRecordsAtTheirEnd) {
  set_golden_stores();
  // Only the reader is installed, and the golden file has no [visc_data]. The reader must be
  // called all the same, and its kReadEnd must not make the load fail.
  read_visc_data_hook = &read_visc;
  TextRecords src(file_text(kGolden));
  int status = -9;
  read_project_file(src, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(hooked.visc_status, kReadEnd);
}

TEST_F(ProjectFile, FiveTextComponentRecordsLoadWithCorrelatedZc) {
  // The golden file without its Zc texts, as older files were written.
  TextRecords golden(file_text(kGolden));
  std::string five, record;
  for (std::size_t k = 1; golden.next_record(record) == 0; ++k) {
    if (k == 15 || k == 21 || k == 27) continue;
    five += record + "\n";
  }
  TextRecords src(five);
  int status = -9;
  read_project_file(src, status);
  ASSERT_EQ(status, 0);
  const double omega[3] = {0.225, 0.008, 0.49};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(fluid.omega(i), omega[i - 1]);
    // The correlation for a missing Zc. For CO2 it is 0.29056 - 0.08775 * 0.225 = 0.270816, which
    // the grid shows as 0.2708.
    EXPECT_EQ(fluid.zcrit(i), 0.29056 - 0.08775 * omega[i - 1]) << i;
  }
  EXPECT_EQ((*crit_grid_link)(1, 6), "0.2708");
  EXPECT_EQ(fluid.mw(3), 142.29);
  // The oil amounts and the pore radius come after the shortened component records, so they are
  // right only if the reader knew that five lines make a component here.
  EXPECT_EQ(feed_tables.oil_compositions(3, 1), 0.35);
  EXPECT_EQ(pore_radius, 1e-8);
}

TEST_F(ProjectFile, ZcBelowTheLimitIsCorrelated) {
  std::string text = file_text(kGolden);
  const std::string zc = " 0.2880";
  // The first match is the Zc of C1, and the new text has the same length. The other two
  // components must keep the Zc that the file gives.
  text.replace(text.find(zc), zc.size(), " 0.0000");
  TextRecords src(text);
  int status = -9;
  read_project_file(src, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fluid.zcrit(1), 0.274);
  EXPECT_EQ(fluid.zcrit(2), 0.29056 - 0.08775 * 0.008);
}

// ---- Unreadable main bodies ---------------------------------------------------

std::string golden_lines(std::size_t first, std::size_t last) {
  // Lines first to last, counted from 1 and both included. A last beyond the end takes the rest of
  // the file, and a last below first gives an empty text.
  TextRecords golden(file_text(kGolden));
  std::string out, record;
  for (std::size_t k = 1; golden.next_record(record) == 0; ++k) {
    if (k >= first && k <= last) out += record + "\n";
  }
  return out;
}

std::string golden_with_line(std::size_t line, const std::string& text) {
  // 1000 only means up to the end, so the golden file has to stay shorter than that.
  return golden_lines(1, line - 1) + text + "\n" + golden_lines(line + 1, 1000);
}

// The golden file with several lines replaced.
std::string golden_with_lines(std::vector<std::pair<std::size_t, std::string>> lines) {
  // Replaces lines by their number in the original file, so one change does not shift the next. A
  // number past the end has no effect.
  TextRecords golden(file_text(kGolden));
  std::string out, record;
  for (std::size_t k = 1; golden.next_record(record) == 0; ++k) {
    for (const auto& [line, text] : lines) {
      if (line == k) record = text;
    }
    out += record + "\n";
  }
  return out;
}

// Values that read but cannot be: refused like unreadable ones, after the
// unit conversion. where: the line at fault, which the box does not name.
TEST_F(ProjectFile, UnreadableBodyShowsTheBoxAndLeavesTheStores) {
  struct Case {
    const char* name;
    std::string text;
    const char* where;
  };
  // Some cases need two lines to go wrong: -470 is impossible only in degF, where absolute zero is
  // -459.67, and 1e308 is finite in MPa but overflows a double once multiplied by nearly 10 for
  // atm.
  const Case cases[] = {
      {"empty file", "", "project file: the file is empty"},
      {"bad Tc text", golden_with_line(11, " abc"), "golden3, line 11"},
      {"non-finite Tc", golden_with_line(11, " NaN"), "golden3, line 11"},
      {"ncomp 41", golden_with_line(2, "          41"), "golden3, line 2"},
      {"ncomp 0", golden_with_line(2, "           0"), "golden3, line 2"},
      {"n_gas 11", golden_with_line(35, "          11"), "golden3, line 35"},
      {"n_gas -1", golden_with_line(35, "          -1"), "golden3, line 35"},
      {"eos code 6", golden_with_line(6, "           6"), "golden3, line 6"},
      {"pressure unit 5", golden_with_line(8, "           5"), "golden3, line 8"},
      {"ncomp as a real", golden_with_line(2, " 3.0"), "golden3, line 2"},
      {"ends in the header", golden_lines(1, 5), "golden3: the file ends after line 5"},
      {"ends in the components", golden_lines(1, 20), "golden3: the file ends after line 20"},
      {"ends in the interaction rows", golden_lines(1, 29),
       "golden3: the file ends after line 29"},
      {"ends in the gas records", golden_lines(1, 37), "golden3: the file ends after line 37"},
      {"ends before the pore volumes", golden_lines(1, 42),
       "golden3: the file ends after line 42"},
      {"bad kij", golden_with_line(30, " 0.1 x"), "golden3, line 30"},
      {"Tc zero", golden_with_line(17, " 0.0"), "golden3, line 17"},
      {"Tc below absolute zero in degF", golden_with_lines({{7, " 2"}, {23, " -470.0"}}),
       "golden3, line 23"},
      {"Pc negative", golden_with_line(12, " -72.8"), "golden3, line 12"},
      {"Pc of 1e308 MPa is infinite in atm", golden_with_lines({{8, " 4"}, {18, " 1e308"}}),
       "golden3, line 18"},
      {"Mw zero", golden_with_line(26, " 0"), "golden3, line 26"},
      {"negative oil amount", golden_with_line(33, " -0.6"), "golden3, line 33"},
      {"oil sums to zero", golden_with_lines({{32, " 0"}, {33, " 0"}, {34, " 0"}}),
       "golden3, line 32"},
      {"negative gas amount", golden_with_line(37, " -0.1"), "golden3, line 37"},
      {"gas sums to zero", golden_with_lines({{36, " 0"}, {37, " 0"}}), "golden3, line 36"},
      {"no slimtube cells", golden_with_line(40, " 0"), "golden3, line 40"},
      {"negative slimtube cells", golden_with_line(40, " -200"), "golden3, line 40"},
      {"residual oil above 1", golden_with_line(41, " 1.5 1.0"), "golden3, line 41"},
      {"no pore volumes injected", golden_with_line(43, " 0.0"), "golden3, line 43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Another project is in memory before each case. It has 15 components and 3 gases where the
    // file has 3 and 1, so any store filled before the refusal shows.
    set_fifteen_component_stores();
    const fluid_record fluid_before = fluid;
    const app_settings_record settings_before = app_settings;
    const GridTexts grid_before = *crit_grid_link;
    const double oil_before = feed_tables.oil_compositions(1, 1);
    script_set({ok_reply()});
    titles_set.clear();
    TextRecords src(c.text);
    int status = -9;
    read_project_file(src, status);
    EXPECT_EQ(status, -1);
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error while loading file");
    EXPECT_EQ(shown[0].text, "Invalid input format       ");
    EXPECT_FALSE(script_failed());
    // The title is set once, back to the bare program name, although the project in memory stays
    // as it was.
    EXPECT_EQ(titles_set, std::vector<std::string>{program_title});
    EXPECT_EQ(project_name, "Fifteen, with blanks");
    EXPECT_EQ(app_settings.ncomp, settings_before.ncomp);
    EXPECT_EQ(app_settings.task_t, settings_before.task_t);
    EXPECT_EQ(app_settings.eos_code, settings_before.eos_code);
    EXPECT_EQ(app_settings.slimtube_cfg.cells, settings_before.slimtube_cfg.cells);
    EXPECT_EQ(fluid.tc(1), fluid_before.tc(1));
    EXPECT_EQ(fluid.comp_names[0], fluid_before.comp_names[0]);
    EXPECT_EQ(fluid.kij(2, 1), fluid_before.kij(2, 1));
    EXPECT_EQ(feed_tables.oil_compositions(1, 1), oil_before);
    EXPECT_EQ(feed_tables.n_gas, 3);
    EXPECT_EQ((*crit_grid_link)(1, 1), grid_before(1, 1));
    EXPECT_EQ((*crit_grid_link)(2, 7), grid_before(2, 7));
  }
}

// The unit codes of the body and of [units] are the same in every save: a
// file in which they differ (two unit lines swapped) is told, naming both,
// and its critical data are read in the body's units, as its records say.
TEST_F(ProjectFile, UnitCodesOfTheBodyAndOfTheUnitsSectionThatDifferAreTold) {
  set_golden_stores();
  // Only the code changes, not the grid texts, so 72.8 now means bar.
  app_settings.p_unit = 3;  // K and bar; the grid texts are what the user typed
  file_path = path("bar.vnk");
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> saved = [&] {
    TextRecords r(file_text(file_path));
    std::vector<std::string> lines;
    std::string line;
    while (r.next_record(line) == 0) lines.push_back(line);
    return lines;
  }();
  const std::size_t units_at = std::find(saved.begin(), saved.end(), "[units]") - saved.begin();
  ASSERT_LT(units_at + 3, saved.size());
  // Pins the four lines that the cases swap. If the layout moves, the test stops here instead of
  // swapping other lines.
  ASSERT_EQ(saved[6], "           1");  // the body's temperature and pressure codes
  ASSERT_EQ(saved[7], "           3");
  ASSERT_EQ(saved[units_at + 2], "           1");
  ASSERT_EQ(saved[units_at + 3], "           3");
  // Exchanges two lines by 0-based index. swapped(0, 0) gives the saved text unchanged.
  const auto swapped = [&](std::size_t a, std::size_t b) {
    std::vector<std::string> lines = saved;
    std::swap(lines[a], lines[b]);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  };
  const std::string k_bar = "temperatures in K and pressures in bar";
  const std::string c_atm = "temperatures in C and pressures in atm";
  const std::string check =
      "; the critical temperatures and pressures are read in the main body's units and shown in "
      "the section's: check them";
  // CO2 as the grid holds it, 304.2 and 72.8, read in K and bar or in degC and atm.
  struct Case {
    const char* what;
    std::string text;
    double tc, pc;       // K, atm
    std::string notice;  // empty: none
  } cases[] = {
      {"as saved", swapped(0, 0), 304.2, 72.8 * 0.986923, ""},
      {"the body's unit lines swapped", swapped(6, 7), 304.2 + 273.15, 72.8,
       "golden3: its main body gives " + c_atm + ", its section [units] " + k_bar + check},
      {"the section's unit lines swapped", swapped(units_at + 2, units_at + 3), 304.2,
       72.8 * 0.986923,
       "golden3: its main body gives " + k_bar + ", its section [units] " + c_atm + check},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_stores();
    TextRecords src(c.text);
    status = -9;
    read_project_file(src, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(messages().empty());
    // With the body's lines swapped, its codes are 3 for temperature and 1 for pressure: 304.2 is
    // read as degC, giving 577.35 K, and 72.8 stays in atm. With the section's lines swapped the
    // body still decides, so the values equal those of the saved file.
    EXPECT_NEAR(fluid.tc(1), c.tc, 1e-9);
    EXPECT_NEAR(fluid.pc(1), c.pc, 1e-9);
    // Only the notices about [units] are kept, since the name with a blank is reported as well.
    std::vector<std::string> told;
    for (const std::string& n : load_notices)
      if (n.find("[units]") != std::string::npos) told.push_back(n);
    EXPECT_EQ(told, c.notice.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{c.notice});
  }
}

TEST_F(ProjectFile, MissingFileOrSampleFailsLikeAnUnreadableBody) {
  // Channel 12 gets a path that does not exist, and channel 11 has no sample_records, which
  // TearDown sets to null. Both must end in the same box and status.
  for (int unit : {12, 11}) {
    SCOPED_TRACE(unit);
    script_set({ok_reply()});
    file_path = path("no such file.vnk");
    int status = -9;
    read_project_file(unit, status);
    EXPECT_EQ(status, -1);
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error while loading file");
  }
}

TEST_F(ProjectFile, SampleTextIsReadFromChannel11) {
  TextRecords sample(file_text(kGolden));
  sample_records = &sample;
  // A path to no file: channel 11 must take its text from sample_records and not look at
  // file_path.
  file_path = path("not used.vnk");
  int status = -9;
  read_project_file(11, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(project_name, "golden3");
}

TEST_F(ProjectFile, VmaxOfExactlyOneIsLoadedAsFive) {
  for (const char* vmax : {"1.0", "1", "1.5"}) {
    SCOPED_TRACE(vmax);
    TextRecords src(golden_with_line(42, std::string(" 1.0 ") + vmax));
    int status = -9;
    read_project_file(src, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(app_settings.slimtube_cfg.vmax, std::string(vmax) == "1.5" ? 1.5 : 5.0);
  }
}

TEST_F(ProjectFile, GasCountZeroWritesEmptyGasRecords) {
  set_golden_stores();
  feed_tables.n_gas = 0;
  RecordWriter out;
  build_project_records(out);
  TextRecords written(out.text());
  std::string record;
  for (std::size_t k = 1; k <= 38 && written.next_record(record) == 0; ++k) {
    if (k == 35) {
      EXPECT_EQ(record, "           0");
    } else if (k >= 36) {
      EXPECT_EQ(record, "") << k;
    }
  }
  // The loop above has moved the source past the gas records, and the load needs it from the first
  // line.
  written.rewind();
  int status = -9;
  read_project_file(written, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(feed_tables.n_gas, 0);
  EXPECT_EQ(app_settings.slimtube_cfg.cells, 200);
}

TEST_F(ProjectFile, ProjectNameIsRecordOneUpToItsLastNonBlank) {
  for (const char* name : {"plain  ", "two\nlines", "cr\r\nlf"}) {
    SCOPED_TRACE(name);
    set_golden_stores();
    project_name = name;
    RecordWriter out;
    build_project_records(out);
    TextRecords written(out.text());
    // The same number of lines as the golden file shows that a line break inside the name did not
    // add a record and shift the body.
    ASSERT_EQ(written.size(), TextRecords(file_text(kGolden)).size());
    int status = -9;
    read_project_file(written, status);
    ASSERT_EQ(status, 0);
    // Cuts the expected name at the first blank or line break, giving plain, two and cr. This
    // equals cutting after the last non-blank only because no name here has a blank inside.
    EXPECT_EQ(project_name, std::string(name).substr(0, std::string(name).find_first_of(" \r\n")));
  }
}

// ---- The results log's block -------------------------------------------------

TEST_F(ProjectFile, EmptyLogBlockStandsBetweenBodyAndCharacterization) {
  set_golden_stores();
  reset_log();
  RecordWriter out;
  build_project_records(out);
  const std::string text = out.text();
  const std::string zeros(6 * 12, ' ');
  std::string line = zeros;
  // Builds six zeros right-justified in fields of 12: the digits stand at indexes 11, 23, 35, 47,
  // 59 and 71 of a line of 72.
  for (int k = 0; k < 6; ++k) line[static_cast<std::size_t>(12 * k + 11)] = '0';
  EXPECT_NE(text.find(" 1.20000000000000\n\n" + line + "\n" + line +
                      "\n STOPLOG\nSTART CHARACTERIZATION\n"),
            std::string::npos);
  // Puts a log entry back in memory, so that the count of 0 below shows that the load emptied the
  // log.
  set_golden_stores();
  TextRecords src(text);
  int status = -9;
  read_project_file(src, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(char_input.cz(13), 0.04);
}

// A file written before projects carried the block keeps its sections.
TEST_F(ProjectFile, FileWithoutALogBlockKeepsItsSections) {
  const std::string golden = file_text(kGolden);
  // The cut runs from just after the last line of the body to the start of the characterization,
  // which takes out the whole log block.
  const std::size_t from = golden.find(" 1.20000000000000\n") + std::string(" 1.20000000000000\n").size();
  const std::size_t to = golden.find("START CHARACTERIZATION");
  ASSERT_LT(from, to);
  const std::string text = golden.substr(0, from) + golden.substr(to);
  // With empty stores, the values checked below can only come from the shortened file.
  reset_stores();
  TextRecords src(text);
  int status = -9;
  read_project_file(src, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(char_input.cz(13), 0.04);
  EXPECT_EQ(app_settings.t_std, 288.15);
  EXPECT_EQ(pore_radius, 1e-8);
}

// A log line that looks like a tag is never taken for the section.
TEST_F(ProjectFile, LogEntryHoldingATagLineKeepsTheSectionsOwnValues) {
  set_golden_stores();
  // Holds lines that look like two sections with wrong values. Both have to come back as plain log
  // text, while the real sections further on supply t_std, p_std and pore_radius.
  results_log.log_texts(2, 1) = " PT-flash\n[STD]\n 999.0\n 999.0\n[rpore]\n 0.5\n";
  file_path = path("tagged.vnk");
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  reset_stores();
  read_project_file(12, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(app_settings.t_std, 288.15);
  EXPECT_EQ(app_settings.p_std, 1.0);
  EXPECT_EQ(pore_radius, 1e-8);
  EXPECT_EQ(results_log.log_texts(2, 1), " PT-flash\n[STD]\n 999.0\n 999.0\n[rpore]\n 0.5\n");
}

TEST_F(ProjectFile, LogCountsThatDisagreeWithTheEntries) {
  const std::string golden = file_text(kGolden);
  // One line of counts, with one entry in the second category. The cases replace its first
  // occurrence by a line of the same width.
  const std::string counts = "           0           1           0           0           0           0";
  struct Case {
    const char* name;
    std::string first_counts;
    int entries;
  };
  const Case cases[] = {
      {"more than the entries", "           7           1           0          30           0           0", 1},
      {"fewer than the entries", "           0           0           0           0           0           0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = golden;
    text.replace(text.find(counts), counts.size(), c.first_counts);
    reset_stores();
    TextRecords src(text);
    int status = -9;
    read_project_file(src, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(log_entry_total(), c.entries);
    EXPECT_EQ(char_input.characterized, 1);
    EXPECT_EQ(char_input.cdens(12), 0.89);
    EXPECT_EQ(pore_radius, 1e-8);
    EXPECT_TRUE(hydrate_option);
  }
}

TEST_F(ProjectFile, FailedWriteInsideTheLogBlockLeavesThePreviousFile) {
  set_golden_stores();
  file_path = path("kept.vnk");
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  const std::string before = file_text(file_path);
  // Makes the stores differ from the saved file; otherwise a write that went through would leave
  // the same bytes and not be noticed.
  results_log.log_titles(2, 1) = "changed";
  for (int record : {1, 4, 6, 9}) {
    SCOPED_TRACE(record);
    // Makes the save fail at the given record of the log block, at its start and further in.
    set_log_write_fault(record);
    write_project_file(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(file_text(file_path), before);
  }
  set_log_write_fault(0);
  // Counts the regular files in the folder: only kept.vnk may be there, with no partly written
  // file beside it.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // With the failure switched off the same save works and changes the file, so the failed attempts
  // left nothing that blocks a later one.
  write_project_file(status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(file_text(file_path), before);
}

// ---- Saving ----------------------------------------------------------------------

TEST_F(ProjectFile, FailedWriteLeavesThePreviousFile) {
  set_golden_stores();
  file_path = path("kept.vnk");
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  const std::string before = file_text(file_path);
  for (int stage : {1, 2, 3}) {
    SCOPED_TRACE(stage);
    project_name = "changed";
    // Makes the save fail at each of three stages in turn. It is switched off again at the end of
    // each pass, so that the last save below fails only because of its path.
    set_safe_write_fault(stage);
    write_project_file(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(file_text(file_path), before);
    set_safe_write_fault(0);
  }
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // The save does not create a missing folder; it reports -1.
  file_path = path("missing folder/x.vnk");
  write_project_file(status);
  EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace varnok
