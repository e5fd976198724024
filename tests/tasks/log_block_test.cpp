#include "tasks/log_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "tasks/results_log.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

const std::string kZeros =
    "           0           0           0           0           0           0";
const std::string kEmptyBlock = "\n" + kZeros + "\n" + kZeros + "\n STOPLOG\n";

struct Entry {
  int category;
  std::string title, text;
};

void set_log(const std::vector<Entry>& entries) {
  reset_log();
  list_log_categories();
  for (const Entry& e : entries) {
    const int n = ++results_log.log_counts(e.category);
    results_log.log_titles(e.category, n) = e.title;
    results_log.log_texts(e.category, n) = e.text;
  }
}

std::vector<Entry> log_entries() {
  std::vector<Entry> out;
  for (int c = 1; c <= kLogCategories; ++c)
    for (int e = 1; e <= results_log.log_counts(c); ++e)
      out.push_back({c, results_log.log_titles(c, e), results_log.log_texts(c, e)});
  return out;
}

std::string block_of(const std::vector<Entry>& entries) {
  set_log(entries);
  RecordWriter out;
  write_log(out);
  EXPECT_FALSE(out.failed());
  return out.text();
}

// Reads a block followed by a marker record; gives the record read next.
// A block that did not read whole, or whose entries could not all be
// stored, gives status 2 (lossy).
std::string read_block(const std::string& block, bool lossy = false) {
  TextRecords src(block + "NEXT\n");
  int status = -9;
  read_log(src, status);
  // Without its empty first line there is no block (a file of an earlier build).
  EXPECT_EQ(status, block.empty() || block[0] != '\n' ? 1 : lossy ? 2 : 0);
  std::string next;
  read_record(src, next);
  return next;
}

// A block as a file would hold it: the total spread over the counts.
std::string hand_block(int total, const std::vector<std::string>& lines) {
  std::string counts = fmt_i(total, 12);
  for (int k = 2; k <= 6; ++k) counts += fmt_i(0, 12);
  std::string text = "\n" + counts + "\n" + kZeros + "\n";
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

class LogBlock : public ::testing::Test {
 protected:
  void SetUp() override { set_log({}); }
  void TearDown() override {
    set_log_write_fault(0);
    set_log({});
  }
};

TEST_F(LogBlock, EmptyLogIsThreeLinesAndReadsBackEmpty) {
  EXPECT_EQ(block_of({}), kEmptyBlock);
  set_log({{2, "PT-flash 1", " PT-flash"}});
  EXPECT_EQ(read_block(kEmptyBlock), " STOPLOG");  // left for the characterization scan
  EXPECT_TRUE(log_entries().empty());
}

TEST_F(LogBlock, EntriesRoundTripInTheirCategories) {
  const std::vector<Entry> entries = {
      {1, "Phase envelope 1",
       " Phase envelope   Tue Dec 15 10:53:55 2026\n  T(K)  P(atm)\n 300.0  12.5\n"},
      {1, "Phase envelope 2", " Phase envelope\n\n after an empty line"},
      {2, "my own title", " PT-flash\n"},
      {9, "Dispersive Distance 1", " Dispersive Distance\n x"},
      {11, "", " PVT-Simulation\n"},
      {12, "Viscosity calculation 1", " Viscosity calculation"},
  };
  const std::string block = block_of(entries);
  EXPECT_EQ(block.substr(0, 1 + 2 * 73),
            "\n           2           1           0           0           0           0\n"
            "           0           0           1           0           1           1\n");
  // Blank titles are empty lines; a text ending in a line feed leaves one.
  EXPECT_NE(block.find("\nmy own title\n PT-flash\n\n STOP\n"), std::string::npos);
  EXPECT_NE(block.find(" STOP\n\n PVT-Simulation\n\n STOP\n"), std::string::npos);
  set_log({});
  EXPECT_EQ(read_block(block), " STOPLOG");
  const std::vector<Entry> back = log_entries();
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t k = 0; k < back.size(); ++k) {
    SCOPED_TRACE(entries[k].title);
    EXPECT_EQ(back[k].category, entries[k].category);
    EXPECT_EQ(back[k].title, entries[k].title);
    EXPECT_EQ(back[k].text, entries[k].text);
  }
  // Lines come back whole, trailing blanks included; text lines that would
  // read as the ends of an entry or of the block come back as they were.
  const std::string ends = " Dew point   \n STOP\n STOPLOG  \n| STOP\n|| STOPLOG\n|x\n line   \n";
  set_log({});
  const std::string written =
      block_of({{5, "Dew point P 1", ends}, {2, " STOPLOG", " PT-"}, {2, " STOP", " PT-flash 2"}});
  EXPECT_NE(written.find("\n| STOP\n| STOPLOG  \n|| STOP\n||| STOPLOG\n|x\n"), std::string::npos);
  EXPECT_NE(written.find(" STOP\n| STOP\n PT-flash 2\n"), std::string::npos);
  set_log({});
  read_block(written);
  EXPECT_EQ(results_log.log_texts(5, 1), ends);
  EXPECT_EQ(results_log.log_titles(2, 1), " STOPLOG");
  EXPECT_EQ(results_log.log_titles(2, 2), " STOP");
  EXPECT_EQ(results_log.log_texts(2, 2), " PT-flash 2");
  // A line beyond 500 characters is kept whole.
  const std::string long_text = " PT-" + std::string(900, 'x') + "  \n end";
  set_log({});
  read_block(block_of({{2, "t", long_text}}));
  EXPECT_EQ(results_log.log_texts(2, 1), long_text);
}

TEST_F(LogBlock, ReadingRules) {
  const std::string long_title(120, 't');
  const std::string long_line = " PT-" + std::string(600, 'x');
  struct Case {
    const char* name;
    std::string block;
    std::vector<Entry> expected;
    std::string next;  // the record read after the block
    bool lossy = true;  // the block did not read whole, or entries were dropped
  };
  const std::vector<Case> cases = {
      {"a text line STOP ends its entry",
       // as a text " PT-flash\n STOP\n MMP\n Bub" is written: " MMP" becomes a title
       hand_block(2, {"t1", " PT-flash", " STOP   ", " MMP", " Bub", " STOP", "t2", " Bub", " STOP",
                      " STOPLOG"}),
       {{2, "t1", " PT-flash"}, {4, " MMP", " Bub"}},
       "t2"},
      // The writer escapes a title " STOP": an end line where a title is
      // wanted was put in before it, and is passed over.
      {"a line STOP put in before a title",
       hand_block(2, {"t1", " Mul", " STOP", " STOP", "t2", " Dew", " STOP", " STOPLOG"}),
       {{3, "t1", " Mul"}, {5, "t2", " Dew"}},
       " STOPLOG"},
      {"a text line STOPLOG ends the log",
       hand_block(3, {"t1", " Mul", " STOPLOG", "t2", " Dew", " STOP"}),
       {{3, "t1", " Mul"}},
       "t2"},
      {"leading empty lines are dropped",
       hand_block(1, {"t", "", "    ", " Swelling", "", " x", " STOP", " STOPLOG"}),
       {{6, "t", " Swelling\n\n x"}},
       " STOPLOG",
       false},
      {"keyword at character 29 counts, at 30 not",
       hand_block(2, {"a", std::string(28, 'x') + "Slim", " STOP", "b",
                      std::string(29, 'x') + "Slim", " STOP", " STOPLOG"}),
       {{10, "a", std::string(28, 'x') + "Slim"}},
       " STOPLOG"},
      {"the first category in order wins",
       hand_block(1, {"t", " PVT input (SRK) of a Phase envelope", " STOP", " STOPLOG"}),
       {{1, "t", " PVT input (SRK) of a Phase envelope"}},
       " STOPLOG",
       false},
      {"an entry without keyword is dropped",
       hand_block(2, {"t", " nothing", " STOP", "u", " Visc", " STOP", " STOPLOG"}),
       {{12, "u", " Visc"}},
       " STOPLOG"},
      {"counts larger than the entries end at STOPLOG",
       hand_block(5, {"t", " MME", " STOP", " STOPLOG", "START CHARACTERIZATION"}),
       {{8, "t", " MME"}},
       "START CHARACTERIZATION"},
      {"counts smaller leave the rest unread",
       hand_block(1, {"t", " MME", " STOP", "u", " MMP", " STOP", " STOPLOG"}),
       {{8, "t", " MME"}},
       "u"},
      {"a long title is cut to its store, a long text line kept whole",
       hand_block(1, {long_title, long_line, " STOP", " STOPLOG"}),
       {{2, std::string(50, 't'), long_line}},
       " STOPLOG",
       false},
      {"end of file inside an entry drops it",
       hand_block(2, {"t", " PT-", " STOP", "u", " Dew"}),
       {{2, "t", " PT-"}},
       ""},
      {"unreadable counts read nothing", "\n x 1\n t\n PT-\n STOP\n STOPLOG\n", {}, " t"},
      {"negative counts read nothing",
       "\n          -1           0           0           0           0           0\n" + kZeros +
           "\n t\n PT-\n STOP\n STOPLOG\n",
       {},
       " t"},
      {"no block at all", "", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_log({{4, "old", " Bub"}});
    EXPECT_EQ(read_block(c.block, c.lossy), c.next);
    const std::vector<Entry> back = log_entries();
    ASSERT_EQ(back.size(), c.expected.size());
    for (std::size_t k = 0; k < back.size(); ++k) {
      EXPECT_EQ(back[k].category, c.expected[k].category) << k;
      EXPECT_EQ(back[k].title, c.expected[k].title) << k;
      EXPECT_EQ(back[k].text, c.expected[k].text) << k;
    }
  }
}

TEST_F(LogBlock, LongTextsAndCapacities) {
  // A hand-edited text beyond the work text: the first 20000 characters stay.
  std::vector<std::string> lines = {"t", " Slimtube"};
  for (int k = 0; k < 200; ++k) lines.push_back(" " + std::string(499, 'a' + k % 26));
  lines.insert(lines.end(), {" STOP", "u", " Slim", " STOP", " STOPLOG"});
  read_block(hand_block(2, lines), true);
  ASSERT_EQ(results_log.log_counts(10), 2);
  EXPECT_EQ(results_log.log_texts(10, 1).size(), 20000u);
  EXPECT_EQ(results_log.log_texts(10, 1).substr(0, 10), " Slimtube\n");
  EXPECT_EQ(results_log.log_texts(10, 2), " Slim");

  // 100 entries a category and 999 in all; the rest is read and dropped.
  std::vector<std::string> many;
  const char* keys[] = {"Phas", "PT-", "Mul", "Bub",     "Dew",
                        "Swel", "MMP", "MME", "istance", "Slim"};
  for (const char* key : keys)
    for (int e = 1; e <= 101; ++e) many.insert(many.end(), {"e", key, " STOP"});
  many.insert(many.end(), {"last", " Visc", " STOP", " STOPLOG"});
  EXPECT_EQ(read_block(hand_block(1011, many), true), " STOPLOG");
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(results_log.log_counts(c), 100) << c;
  EXPECT_EQ(results_log.log_counts(10), 99);
  EXPECT_EQ(results_log.log_counts(12), 0);
  EXPECT_EQ(log_entry_total(), 999);
}

TEST_F(LogBlock, AFailedRecordEndsTheBlockAndFailsTheWriter) {
  const std::vector<Entry> entries = {{1, "Phase envelope 1", " Phase\n x\n"},
                                      {2, "PT-flash 1", " PT-"}};
  const std::string whole = block_of(entries);
  const std::size_t records = TextRecords(whole).size();
  for (std::size_t fault : {std::size_t{1}, std::size_t{3}, std::size_t{6}, records}) {
    SCOPED_TRACE(fault);
    set_log_write_fault(static_cast<int>(fault));
    RecordWriter out;
    out.add("body");
    write_log(out);
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.size(), fault);  // the body and the records before the failed one
  }
}

// An entry composed from an empty "Text output" page starts with its model
// line and reads back as a PVT-simulation entry; without one it is lost.
class LogBlockEntries : public testing::UiTest {};

TEST_F(LogBlockEntries, EntryOfAnEmptyPageReadsBackThroughItsModelLine) {
  open_window();
  reset_log();
  list_log_categories();
  app_settings.ncomp = 1;
  app_settings.t_unit = app_settings.p_unit = 1;
  crit_grid_text(1, 1) = "C1";
  set_text_window("", 0, 0);
  Vec<double, 40> feed;
  feed(1) = 1.0;
  for (int eos : {3, 5}) {
    SCOPED_TRACE(eos);
    reset_log();
    app_settings.eos_code = eos;
    add_log_entry(feed, 2);
    ASSERT_EQ(results_log.log_counts(2), 1);
    RecordWriter out;
    write_log(out);
    reset_log();
    read_block(out.text(), eos != 3);  // the entry that cannot be sorted is told
    EXPECT_EQ(results_log.log_counts(2), 0);
    EXPECT_EQ(results_log.log_counts(11), eos == 3 ? 1 : 0);
    if (eos == 3) {
      EXPECT_EQ(results_log.log_titles(11, 1), "PT-flash 1");
      EXPECT_EQ(results_log.log_texts(11, 1).substr(0, 18), " PVT input (PR78)\n");
    }
  }
}

}  // namespace
}  // namespace varnok
