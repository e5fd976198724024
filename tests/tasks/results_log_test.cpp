/*
 * Tests two steps behind the results log. The first half writes records to scratch file 33 and
 * loads them into text_buffer, checking how records are cut, joined and limited in length. The
 * second half adds entries and checks the stored text, which joins the report with a table of the
 * fluid, and the title, the codes, the tree item and the capacity limits. Both halves work on
 * global buffers and stores, which each fixture resets first.
 */
#include "tasks/results_log.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "stores/scratch_text.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"
#include "ui/program_start.h"

namespace varnok {
namespace {

// --- The scratch text reader ---------------------------------------------

class ScratchTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed because the raw loader counts old buffer text that is longer than the file, as the
    // last scratch test shows; a leftover would falsify the lengths.
    text_buffer.clear();
    open_scratch(33);
  }
  void TearDown() override { close_scratch(33); }
};

TEST_F(ScratchTextTest, RecordsAreCutTo80AndJoined) {
  write_scratch(33, std::string(79, 'a'));
  write_scratch(33, std::string(80, 'b'));
  write_scratch(33, std::string(80, 'c') + "X");
  write_scratch(33, "      ");  // blanks only: nothing
  write_scratch(33, "end   ");
  int length = -1;
  load_scratch_text(33, length);
  // 242 in all: the X past column 80 is dropped, the blank record adds nothing, and "end" loses
  // its trailing blanks.
  EXPECT_EQ(length, 79 + 80 + 80 + 3);
  EXPECT_EQ(text_buffer,
            std::string(79, 'a') + std::string(80, 'b') + std::string(80, 'c') + "end");
  EXPECT_FALSE(scratch_is_open(33));
}

TEST_F(ScratchTextTest, EmptyFileAndKeptFileReadAgain) {
  int length = -1;
  // With 0 as the third argument the file stays open after loading; without it, as in the test
  // above, the load closes it.
  load_scratch_text(33, length, 0);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(scratch_is_open(33));
  write_scratch(33, "first|");
  load_scratch_text(33, length, 0);
  // Writing goes on behind the records already read, and the next load starts again from the first
  // record: 6 + 7 + 6 = 19 characters.
  write_scratch(33, "second|");
  write_scratch(33, "third|");
  load_scratch_text(33, length, 0);
  EXPECT_EQ(text_buffer, "first|second|third|");
  EXPECT_EQ(length, 19);
  EXPECT_TRUE(scratch_is_open(33));
}

TEST_F(ScratchTextTest, LimitsOf32768And50000) {
  // 409 records of 80 characters and one of 48: exactly 32768.
  for (int i = 0; i < 409; ++i) write_scratch(33, std::string(80, 'x'));
  // 409 times 80 is 32720, and 48 more reach the limit exactly, which is still accepted.
  write_scratch(33, std::string(48, 'y'));
  int length = 0;
  load_scratch_text(33, length, 0);
  EXPECT_EQ(length, 32768);
  write_scratch(33, "z");
  text_buffer.clear();
  load_scratch_text(33, length, 0);
  // One character over the limit replaces the whole text by this message of 15 characters; no part
  // of the report is kept.
  EXPECT_EQ(length, 15);
  EXPECT_EQ(text_buffer, "Output to large");
  // Past 50000 the reader stops before the record that does not fit whole.
  close_scratch(33);
  open_scratch(33);
  for (int i = 0; i < 624; ++i) write_scratch(33, std::string(80, 'x'));  // 49920
  // Brings the total to 49999. The next record of 10 would end at 50009, so it is left out whole,
  // although one of its characters would still fit.
  write_scratch(33, std::string(79, 'y'));
  write_scratch(33, std::string(10, 'z'));
  text_buffer.clear();
  load_scratch_text_raw(33, length);
  EXPECT_EQ(length, 49920 + 79 - 79 + 79);
  EXPECT_EQ(text_buffer.find('z'), std::string::npos);
}

TEST_F(ScratchTextTest, OldBufferTextBeyondTheFileCounts) {
  text_buffer = std::string(30, 'o');
  write_scratch(33, "new");
  int length = 0;
  load_scratch_text_raw(33, length);
  // The new text overwrites only the first three characters, and the 27 old ones behind it remain
  // and are counted.
  EXPECT_EQ(length, 30);
  EXPECT_EQ(text_buffer.substr(0, 4), "newo");
}

// --- The results log -------------------------------------------------------

class ResultsLogTest : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_log();
    list_log_categories();
    app_settings_record& s = app_settings;
    s.ncomp = 3;
    s.eos_code = 1;
    s.t_unit = 1;
    s.p_unit = 1;
    const char* names[] = {"C1", "nC4", "a-very-long-component-name"};
    const double tc[] = {190.56, 425.12, 617.7}, pc[] = {45.39, 37.46, 20.8};
    const double om[] = {0.011, 0.2, 0.49}, mw[] = {16.043, 58.123, 142.29};
    // Two records feed an entry: critical properties and weights come from fluid_shown, the
    // interaction coefficients from fluid. Both are cleared so that no earlier test shows through.
    fluid_shown = fluid_record{};
    fluid = fluid_record{};
    for (int i = 1; i <= 3; ++i) {
      crit_grid_text(i, 1) = names[i - 1];
      fluid_shown.tc(i) = tc[i - 1];
      fluid_shown.pc(i) = pc[i - 1];
      fluid_shown.omega(i) = om[i - 1];
      fluid_shown.mw(i) = mw[i - 1];
    }
    // Both halves of the symmetric matrix are set, although the log prints only the lower
    // triangle.
    fluid.kij(2, 1) = fluid.kij(1, 2) = 0.02;
    fluid.kij(3, 1) = fluid.kij(1, 3) = 0.045;
    fluid.kij(3, 2) = fluid.kij(2, 3) = 0.0;
    feed(1) = 0.5;
    feed(2) = 0.3;
    feed(3) = 0.2;
    // Each bar becomes a line break in the logged text.
    set_text_window("Report|line 2|", 1, 14);
  }
  Vec<double, 40> feed;
};

TEST_F(ResultsLogTest, EntryTitleCodesAndFluidTable) {
  add_log_entry(feed, 1);
  const results_log_record& lg = results_log;
  EXPECT_EQ(lg.log_counts(1), 1);
  EXPECT_EQ(lg.log_titles(1, 1), "Phase envelope 1");
  // Codes start at 10001, and the second code of an entry lies 1000 above the first.
  EXPECT_EQ(lg.log_codes(1, 1), 10001);
  EXPECT_EQ(lg.log_codes2(1, 1), 11001);
  const std::string expected =
      "Report\nline 2\n"
      "\n PVT input (SRK)\n\n"
      " Name                     Tc(K)       Pc(atm)      Omega     Mw(g/mole)    Zfeed  \n"
      " C1                      190.5600     45.3900      0.0110     16.0430      0.5000\n"
      " nC4                     425.1200     37.4600      0.2000     58.1230      0.3000\n"
      " a-very-long-compone~    617.7000     20.8000      0.4900    142.2900      0.2000\n"
      "\n\n BIC - Lower triangle\n\n"
      " 0.020\n"
      " 0.045 0.000\n";
  // The third name is too long for its column, so 19 characters are kept and a tilde marks the
  // cut.
  EXPECT_EQ(lg.log_texts(1, 1), expected);
}

TEST_F(ResultsLogTest, BubblePointTableAndOtherModels) {
  // With this code the table has no "PVT input" heading and no weight column. A single component
  // leaves the triangle without rows, but its heading is still written.
  app_settings.eos_code = 5;
  app_settings.ncomp = 1;
  add_log_entry(feed, 4);
  EXPECT_EQ(results_log.log_titles(4, 1), "Bubble point P 1");
  EXPECT_EQ(results_log.log_texts(4, 1),
            "Report\nline 2\n"
            " Name                     Tc(K)       Pc(atm)       Omega       Feed\n"
            " C1                      190.5600     45.3900      0.0110      0.5000\n"
            "\n\n BIC - Lower triangle\n\n");
}

TEST_F(ResultsLogTest, NumberingAcrossCategoriesAndAfterDeletion) {
  add_log_entry(feed, 1);
  add_log_entry(feed, 1);
  add_log_entry(feed, 2);
  add_log_entry(feed, 2);
  EXPECT_EQ(results_log.log_titles(2, 2), "PT-flash 2");
  // Titles count within a category, codes across the whole log: this is the second PT-flash but
  // the fourth entry.
  EXPECT_EQ(results_log.log_codes(2, 2), 10004);
  // An entry deleted (the first of category 1, the rest moved up): the next
  // code must not repeat the code of an entry still in the log.
  results_log_record& lg = results_log;
  // Deletes by hand what the numbering looks at: titles, codes and the count. The codes left are
  // 10002, 10003 and 10004, so the next entry can take 10001.
  lg.log_titles(1, 1) = lg.log_titles(1, 2);
  lg.log_codes(1, 1) = lg.log_codes(1, 2);
  lg.log_codes2(1, 1) = lg.log_codes2(1, 2);
  lg.log_counts(1) = 1;
  add_log_entry(feed, 6);
  std::vector<int> codes;
  for (int c = 1; c <= kLogCategories; ++c)
    for (int e = 1; e <= lg.log_counts(c); ++e) codes.push_back(lg.log_codes(c, e));
  // Sorting puts equal codes side by side, which is what adjacent_find needs to see a duplicate.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  EXPECT_EQ(lg.log_codes(6, 1), 10001);
  // Nor the title: "Phase envelope 2" is kept at place 1, so the next is 3;
  // a title renamed to a higher number of the same name moves it on again.
  add_log_entry(feed, 1);
  EXPECT_EQ(lg.log_titles(1, 2), "Phase envelope 3");
  lg.log_titles(2, 1) = "Phase envelope 7";
  lg.log_titles(2, 2) = "Phase envelope 7b";
  add_log_entry(feed, 1);
  EXPECT_EQ(lg.log_titles(1, 3), "Phase envelope 8");
  add_log_entry(feed, 2);
  // No title named PT-flash is left after the renaming, yet the two entries in the category still
  // make the next number 3.
  EXPECT_EQ(lg.log_titles(2, 3), "PT-flash 3");
}

TEST_F(ResultsLogTest, CapacitiesRefuseWithABox) {
  // One reply for each refusal below: the entry past 100 in a category and the entry past 999 in
  // the log.
  script_set({testing::reply(4), testing::reply(4)});
  for (int i = 1; i <= 100; ++i) add_log_entry(feed, 6);
  EXPECT_EQ(results_log.log_titles(6, 10), "Swelling test 10");
  EXPECT_EQ(results_log.log_titles(6, 100), "Swelling test 100");
  add_log_entry(feed, 6);
  EXPECT_EQ(results_log.log_counts(6), 100);
  int boxes = 0;
  for (const TranscriptEntry& e : transcript()) boxes += e.kind == "info";
  EXPECT_EQ(boxes, 1);
  // 999 in the whole log.
  for (int c = 1; c <= 10; ++c)
    while (results_log.log_counts(c) < 100 && log_entry_total() < 999) add_log_entry(feed, c);
  // Category 12 is still empty, so only the limit on the whole log can refuse this entry.
  add_log_entry(feed, 12);
  EXPECT_EQ(log_entry_total(), 999);
  EXPECT_EQ(results_log.log_counts(12), 0);
  reset_log();
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_EQ(results_log.log_cat_names(12), "Viscosity calculation");
}

TEST_F(ResultsLogTest, EntryGetsItsTreeItemUnderTheCategoryNode) {
  const int box = GMCREATETREEVIEWBOX(main_widgets.tabs.log_page, 0, 0, 200, 200);
  const int root = GMCREATETREEENTRY(box, 1, "New.vnk");
  // Index 0 of a category holds its own node; the items of its entries follow from index 1.
  results_log.log_nodes[2][0] = GMCREATETREEENTRY(root, -2, "PT-flash", 112, 102);
  add_log_entry(feed, 2);
  const int item = results_log.log_nodes[2][1];
  ASSERT_NE(item, 0);
  WidgetProp prop;
  GMENQWIDGETPROP(item, prop);
  EXPECT_EQ(prop.title, "PT-flash 1");
  // Without a node no item is made, but the entry is kept.
  add_log_entry(feed, 3);
  EXPECT_EQ(results_log.log_nodes[3][1], 0);
  EXPECT_EQ(results_log.log_counts(3), 1);
}

TEST_F(ResultsLogTest, LongReportKeepsItsFirst20000Characters) {
  const std::string report(25000, 'r');
  add_log_entry(feed, 3, &report);
  // The report alone uses up the space, so no fluid table follows it. The report is passed in here
  // instead of being taken from the text window.
  EXPECT_EQ(results_log.log_texts(3, 1), std::string(20000, 'r'));
}

}  // namespace
}  // namespace varnok
