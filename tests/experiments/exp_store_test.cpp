#include "experiments/exp_store.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/free_format.h"
#include "core/safe_write.h"
#include "project/project_sections.h"
#include "tests/project/text_mutation.h"

namespace varnok {
namespace {

std::vector<std::string> lines_of(const RecordWriter& out) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : out.text()) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string written() {
  RecordWriter out;
  write_exp_data(out);
  return out.text();
}

// The reader's notices go to stores the load empties before each reader.
int read_text(const std::string& text) {
  value_refusals.clear();
  section_note.clear();
  section_layout_line = 0;
  TextRecords src(text);
  int status = -9;
  read_exp_data(src, status);
  return status;
}

// What the reader tells, one line each: every record dropped with its line,
// then the section's own notice with its line.
std::string told() {
  std::string out;
  for (const ValueRefusal& r : value_refusals) out += std::to_string(r.line) + ": " + r.why + "\n";
  if (!section_note.empty())
    out += std::to_string(section_layout_line) + ": " + section_note + "\n";
  return out;
}

exp_record& add(int type, std::string name, int rows, int cols) {
  exp_record& r = exp_records(++exp_count);
  r = exp_record{};
  r.type = type;
  r.name = std::move(name);
  r.rows = rows;
  r.cols = cols;
  r.in_use = true;
  for (int j = 1; j <= cols; ++j) {
    r.col_code(j) = j;
    for (int i = 1; i <= rows; ++i) r.table(i, j) = 100.0 * i + j + 1.0 / 3.0;
  }
  return r;
}

class ExpStore : public ::testing::Test {
 protected:
  void SetUp() override { clear_experiments(); }
  void TearDown() override { clear_experiments(); }
};

// A one-record section with the given temperature line, type line and
// flag, for the reader cases.
std::string section(std::string_view tag, std::string_view conditions, std::string_view flag = "1",
                    std::string_view size = "2 3", std::string_view codes = "1 4 5",
                    std::string_view count = "1") {
  std::string s = "[Std]\n 1.0\n";
  s += std::string(tag) + "\n " + std::string(count) + "\n           1\nCME (377.55K)\n";
  s += std::string(conditions) + "\n " + std::string(size) + "\n " + std::string(codes) + "\n";
  s += " 300.0 650.5 1.0\n 250.0 640.0 1.02\n           1\n " + std::string(flag) + "\n";
  return s;
}

TEST_F(ExpStore, EmptyStoreWritesTwoLinesAndReadsBackWithoutTheOlderTag) {
  EXPECT_EQ(written(), "[Exp_data]\n           0\n");
  // An older section after it is not looked at.
  add(1, "left over", 1, 1);
  const std::string text = "[Exp_data]\n           0\n" +
                           section("[Exp_data1]", " 350.0 200.0");
  exp_count = 0;
  EXPECT_EQ(read_text(text), 0);
  EXPECT_EQ(exp_count, 0);
}

TEST_F(ExpStore, MixtureRecordLayoutAndRoundTrip) {
  exp_record& r = add(4, "Swelling with gas 1", 3, 2);
  r.is_mixture = true;
  r.mix_gas = 1;
  r.mix_fraction = 0.09;
  r.gas = 1;
  r.in_regression = true;
  exp_record& sep = add(6, "Separator", 4, 4);
  sep.t = 360.25;
  sep.p = 250.0;
  sep.gas = 0;
  add(7, "A name of exactly forty characters......", 1, 17);

  RecordWriter out;
  write_exp_data(out);
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "           3");
  EXPECT_EQ(lines[2], "         104");
  // The fraction in the digits that read back as the same double.
  EXPECT_EQ(lines[3], "           1  9.000000000000000E-002");
  EXPECT_EQ(lines[4].size(), 40u);

  const std::string first = out.text();
  const exp_record before = exp_records(2);
  clear_experiments();
  EXPECT_EQ(read_text(first), 0);
  ASSERT_EQ(exp_count, 3);
  EXPECT_EQ(exp_records(1).type, 4);
  EXPECT_TRUE(exp_records(1).is_mixture);
  EXPECT_EQ(exp_records(1).mix_gas, 1);
  EXPECT_EQ(exp_records(1).mix_fraction, 0.09);
  EXPECT_TRUE(exp_records(1).in_regression);
  // The separator test keeps its reservoir pressure.
  EXPECT_EQ(exp_records(2).p, 250.0);
  EXPECT_EQ(exp_records(2).t, 360.25);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(exp_records(2).table(i, j), before.table(i, j));
  EXPECT_EQ(exp_records(3).cols, 17);
  EXPECT_EQ(exp_records(3).name, "A name of exactly forty characters......");
  EXPECT_TRUE(exp_records(3).in_use);
  EXPECT_EQ(written(), first);
}

// A line that begins with "[" ends the section: such names still read back
// whole, the experiments after them too.
TEST_F(ExpStore, NamesBeginningWithABracketReadBack) {
  const std::string names[] = {"[A] CME at 377 K", "[Exp_data]", "[pvt_exp] x",
                               "[a name of exactly forty characters....]", " [one blank before]"};
  for (const std::string& name : names) add(1, name, 2, 3);
  add(2, "after them", 1, 2);
  const std::string first = written();
  clear_experiments();
  EXPECT_EQ(read_text(first), 0);
  ASSERT_EQ(exp_count, 6);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(exp_records(i).name, names[i - 1]);
  EXPECT_EQ(exp_records(6).name, "after them");
  EXPECT_EQ(written(), first);
}

TEST_F(ExpStore, TemperatureLineAndOlderSection) {
  struct Case {
    const char* what;
    std::string text;
    int count;
    double t, p;
  } cases[] = {
      {"t alone", section("[Exp_data]", " 377.55"), 1, 377.55, 100.0},
      {"t and p", section("[Exp_data]", " 377.55 250.0"), 1, 377.55, 250.0},
      {"older tag", section("[Exp_data1]", " 350.0 200.0"), 1, 350.0, 200.0},
      {"older tag, t alone", section("[Exp_data1]", " 350.0"), 1, 350.0, 100.0},
  };
  for (const Case& c : cases) {
    clear_experiments();
    EXPECT_EQ(read_text(c.text), 0) << c.what;
    ASSERT_EQ(exp_count, c.count) << c.what;
    EXPECT_EQ(exp_records(1).t, c.t) << c.what;
    EXPECT_EQ(exp_records(1).p, c.p) << c.what;
    EXPECT_EQ(exp_records(1).name, "CME (377.55K)") << c.what;
  }
  // The temperature line is one record: a missing p is not taken from the next.
  clear_experiments();
  read_text(section("[Exp_data]", " 377.55"));
  EXPECT_EQ(exp_records(1).rows, 2);
  EXPECT_EQ(exp_records(1).cols, 3);
}

// The writer writes the temperature and the pressure: in a file of the
// current layout a conditions line with one of them alone is a damaged
// record, whichever was lost; a file of the older layout holds t alone.
TEST_F(ExpStore, AConditionsLineShortOfAValueIsADamagedRecord) {
  exp_record& sep = add(6, "Separator", 2, 3);
  sep.t = 356.0;
  sep.p = 256.0;
  add(1, "CME after it", 2, 3);
  const std::string section = written();
  const std::string conditions = "\n         356.000000000000         256.000000000000\n";
  ASSERT_NE(section.find(conditions), std::string::npos) << section;
  const std::string current = "[STD]\n 288.15\n";  // line 7: the conditions line
  clear_experiments();
  ASSERT_EQ(read_text(current + section), 0);
  EXPECT_EQ(exp_records(1).p, 256.0);
  for (const char* line : {" 356.0", " 256.0"}) {
    SCOPED_TRACE(line);
    std::string text = section;
    text.replace(text.find(conditions) + 1, conditions.size() - 2, line);
    clear_experiments();
    EXPECT_EQ(read_text(current + text), 3);
    ASSERT_EQ(exp_count, 1);
    EXPECT_EQ(exp_records(1).name, "CME after it");
    EXPECT_EQ(told(),
              "7: experiment \"Separator\" is dropped: its conditions line lacks the temperature "
              "or the pressure\n");
    // Without a section of the current layout: t alone, p at its reset value.
    clear_experiments();
    EXPECT_EQ(read_text(text), 0);
    ASSERT_EQ(exp_count, 2);
    EXPECT_EQ(exp_records(1).t, std::stod(line));
    EXPECT_EQ(exp_records(1).p, 100.0);
  }
}

// A damaged section keeps every record that reads and tells the loss: a
// record dropped by itself (status 3), with its line and name, anything
// else in the section's notice (status 2); the older section stands in only
// for a section that gave nothing, and the loss is still told.
TEST_F(ExpStore, DamagedSectionsKeepWhatReadsAndTellTheLoss) {
  const std::string older = section("[Exp_data1]", " 350.0 200.0");
  const std::string cme = "experiment \"CME (377.55K)\"";
  struct Case {
    const char* what;
    std::string text;
    int status, count;              // alone
    int older_status, older_count;  // with an older section behind it
    std::string told;               // alone
  } cases[] = {
      {"indented tag", section(" [Exp_data]", " 377.55"), 1, 0, 0, 1, ""},
      {"count 41", section("[Exp_data]", " 377.55", "1", "2 3", "1 4 5", "41"), 2, 1, 2, 1,
       "4: its count of 41 experiments is more than the 40 a project holds; 1 experiments are "
       "kept\n"},
      {"count -1", section("[Exp_data]", " 377.55", "1", "2 3", "1 4 5", "-1"), 2, 1, 2, 1,
       "4: its count of experiments cannot be read; 1 experiments are kept\n"},
      {"41 rows", section("[Exp_data]", " 377.55", "1", "41 3"), 3, 0, 3, 1,
       "8: " + cme + " is dropped: it holds 41 rows, more than the 40 an experiment can\n"},
      {"18 columns", section("[Exp_data]", " 377.55", "1", "2 18"), 3, 0, 3, 1,
       "8: " + cme + " is dropped: it holds 18 columns, more than the 17 an experiment can\n"},
      {"0 rows", section("[Exp_data]", " 377.55", "1", "0 3"), 3, 0, 3, 1,
       "8: " + cme + " cannot be read and is dropped\n"},
      {"code 18", section("[Exp_data]", " 377.55", "1", "2 3", "1 18 5"), 3, 0, 3, 1,
       "5: " + cme + " is dropped: a column code is outside 1 to 17\n"},
      {"NaN temperature", section("[Exp_data]", " NaN"), 3, 0, 3, 1,
       "7: " + cme + " is dropped: a value cannot be read\n"},
      {"temperature 0 K", section("[Exp_data]", " 0.0"), 3, 0, 3, 1,
       "5: " + cme + " is dropped: the temperature is at or below 0 K\n"},
      {"negative pressure", section("[Exp_data]", " 377.55 -1.0"), 3, 0, 3, 1,
       "5: " + cme + " is dropped: the reservoir pressure is negative\n"},
      // Cut by the end of the file: told as missing.
      {"cut", section("[Exp_data]", " 377.55").substr(0, 80), 2, 0, 3, 1,
       "0: 1 of 1 experiments could not be read and are dropped\n"},
  };
  for (const Case& c : cases) {
    clear_experiments();
    EXPECT_EQ(read_text(c.text), c.status) << c.what;
    EXPECT_EQ(exp_count, c.count) << c.what;
    EXPECT_EQ(told(), c.told) << c.what;
    clear_experiments();
    EXPECT_EQ(read_text(c.text + older), c.older_status) << c.what;
    EXPECT_EQ(exp_count, c.older_count) << c.what;
  }
  // Negative pressures and Psat, and temperatures at or below 0 K, in the
  // table; a mixture fraction above 1.
  for (const char* row : {" -300.0 650.5 1.0", " 300.0 -650.5 1.0"}) {
    std::string text = section("[Exp_data]", " 377.55", "1", "2 3", "1 2 5");
    text.replace(text.find(" 300.0 650.5 1.0"), 16, row);
    clear_experiments();
    EXPECT_EQ(read_text(text), 3) << row;
    EXPECT_EQ(exp_count, 0) << row;
  }
  std::string cold = section("[Exp_data]", " 377.55", "1", "2 3", "1 16 5");
  cold.replace(cold.find(" 300.0 650.5 1.0"), 16, " 300.0 0.0 1.0");
  EXPECT_EQ(read_text(cold), 3);
  std::string mixture = section("[Exp_data]", " 377.55");
  mixture.replace(mixture.find("           1\nCME"), 12, "         101\n 1 1.5");
  EXPECT_EQ(read_text(mixture), 3);
  // What the entry form writes in a project without gases reads back: a
  // swelling test and a mixture with gas 0. Gas 11 does not exist.
  std::string swelling = section("[Exp_data]", " 377.55");
  swelling.replace(swelling.find("           1\nCME"), 12, "         104\n 0 0.25");
  swelling.replace(swelling.rfind("           1\n"), 12, "           0");
  clear_experiments();
  EXPECT_EQ(read_text(swelling), 0);
  ASSERT_EQ(exp_count, 1);
  EXPECT_EQ(exp_records(1).gas, 0);
  EXPECT_EQ(exp_records(1).mix_gas, 0);
  swelling.replace(swelling.rfind("           0\n"), 12, "          11");
  EXPECT_EQ(read_text(swelling), 3);
  // Regression flags other than 1 read as not included.
  for (const char* flag : {"2", "-1", "0"}) {
    clear_experiments();
    read_text(section("[Exp_data]", " 377.55", flag));
    ASSERT_EQ(exp_count, 1) << flag;
    EXPECT_FALSE(exp_records(1).in_regression) << flag;
  }
  // A record of type 0 stays readable.
  std::string type0 = section("[Exp_data]", " 377.55");
  type0.replace(type0.find("           1\nCME"), 12, "           0");
  clear_experiments();
  EXPECT_EQ(read_text(type0), 0);
  EXPECT_EQ(exp_records(1).type, 0);
}

// One bad value, or a deleted or doubled line, costs only its own record:
// the records after it are found again.
TEST_F(ExpStore, DamageInOneRecordKeepsTheOthers) {
  for (int i = 0; i < 5; ++i) add(1 + i % 3, "Exp " + std::to_string(i + 1), 3, 3);
  const std::string text = written();
  const std::size_t third = text.find("Exp 3");
  const std::size_t row = text.find('\n', text.find('\n', third) + 1) + 1;  // its size line
  struct Case {
    const char* what;
    std::string text;
    int kept;
  } cases[] = {
      {"NaN in a row",
       [&] {
         std::string t = text;
         const std::size_t v = text.find('\n', text.find('\n', row) + 1) + 2;
         return t.replace(v, 3, "NaN");
       }(),
       4},
      {"size line deleted",
       [&] {
         std::string t = text;
         return t.erase(row, text.find('\n', row) - row + 1);
       }(),
       4},
      {"name line doubled",
       [&] {
         std::string t = text;
         const std::size_t name = text.rfind('\n', third) + 1;
         return t.insert(name, text.substr(name, text.find('\n', name) - name + 1));
       }(),
       4},
      // Its rows then take the lines of the records after it: those are
      // found again all the same.
      {"too many rows",
       [&] {
         std::string t = text;
         return t.replace(row, text.find('\n', row) - row, " 40 3");
       }(),
       4},
      {"cut inside the third", text.substr(0, third + 20), 2},
  };
  for (const Case& c : cases) {
    clear_experiments();
    // Cut, the records lost are told together; else the one dropped alone.
    EXPECT_EQ(read_text(c.text), c.kept == 4 ? 3 : 2) << c.what;
    ASSERT_EQ(exp_count, c.kept) << c.what;
    EXPECT_EQ(exp_records(1).name, "Exp 1") << c.what;
    EXPECT_EQ(exp_records(2).name, "Exp 2") << c.what;
    if (c.kept == 4) {
      EXPECT_EQ(exp_records(3).name, "Exp 4") << c.what;
    }
    for (int i = c.kept + 1; i <= 5; ++i) EXPECT_FALSE(exp_records(i).in_use) << c.what << i;
  }
}

TEST_F(ExpStore, MutatedSectionsNeverBreakTheReaderAndSaveTheSameTwice) {
  for (int i = 0; i < 4; ++i) {
    exp_record& r = add(1 + i, "Exp " + std::to_string(i + 1), 3 + i, 2 + i);
    r.is_mixture = i == 3;
    r.mix_gas = 2;
    r.mix_fraction = 0.25;
    r.gas = 1;
  }
  const std::string golden = "[STD]\n 288.15\n" + written() + "[units]\n 1\n";
  std::mt19937 rng(151226u);
  int readable = 0;
  for (int run = 0; run < 3000; ++run) {
    const std::string text = test::mutate_text(golden, rng, "0123456789 -+.eE[]\n");
    clear_experiments();
    read_text(text);
    ASSERT_TRUE(exp_count >= 0 && exp_count <= EXP_CAPACITY) << run;
    for (int i = 1; i <= exp_count; ++i) {
      const exp_record& r = exp_records(i);
      ASSERT_TRUE(r.rows >= 1 && r.rows <= kExpRows && r.cols >= 1 && r.cols <= kExpCodes) << run;
      for (int j = 1; j <= r.cols; ++j) ASSERT_TRUE(r.col_code(j) >= 1 && r.col_code(j) <= kExpCodes);
    }
    if (exp_count == 0) continue;
    ++readable;
    const std::string once = written();
    clear_experiments();
    read_text(once);
    ASSERT_EQ(written(), once) << "run " << run;
  }
  EXPECT_GT(readable, 100);
}

}  // namespace
}  // namespace varnok
