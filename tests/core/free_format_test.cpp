/*
 * Runs the free-format and formatted readers over small texts and files and compares statuses,
 * values and stopping places. Table rows pass through check, which copies the start values, and
 * run_read, which binds targets to the copies and picks the reader; the copies are then compared
 * with the wanted values, so a target the read skipped still shows its start value. Status 0 is
 * success. Other tests keep one record source across several reads, because their order and the
 * source's position are what is examined. The file tests create their inputs under the temp
 * directory and remove them.
 */
#include "core/free_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <variant>
#include <vector>

#include "core/arrays.h"
#include "core/fortran_format.h"

namespace varnok {
namespace {

using Value = std::variant<int, double, bool, std::string>;

// For failure messages only. Quotes make an empty text or a trailing blank visible. std::to_string
// gives a double six decimals, so 4.9e-324 prints as 0.000000.
std::string show(const Value& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // if constexpr drops the other branches, so the string concatenation is compiled only for
        // a string. bool must be caught before std::to_string, which would print it as 1 or 0.
        if constexpr (std::is_same_v<T, std::string>)
          return "'" + x + "'";
        else if constexpr (std::is_same_v<T, bool>)
          return x ? "T" : "F";
        else
          return std::to_string(x);
      },
      v);
}

// Same value, for doubles also the same sign of zero.
bool same(const Value& a, const Value& b) {
  // An int 1 and a double 1.0 count as different. This check also ensures that std::get<double>(b)
  // below cannot throw, since b then holds the same type as a.
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    // Plain == takes 0.0 and -0.0 as equal and a NaN as unequal to itself, so both need their own
    // test.
    return (*x == y && std::signbit(*x) == std::signbit(y)) || (std::isnan(*x) && std::isnan(y));
  }
  return a == b;
}

// Runs one read over text into targets holding start, returns the status.
int run_read(std::string_view text, std::vector<Value>& values, std::size_t text_width,
             bool formatted, std::string_view format) {
  // The targets refer to the values inside the variants, which is how results reach the caller.
  // The vector must not be resized while they are in use.
  std::vector<ListTarget> targets;
  for (auto& v : values) {
    std::visit(
        [&](auto& x) {
          using T = std::decay_t<decltype(x)>;
          // Only texts take a width: with 3, a list read of abcdefgh stores abc.
          if constexpr (std::is_same_v<T, std::string>)
            targets.emplace_back(x, text_width);
          else
            targets.emplace_back(x);
        },
        v);
  }
  TextRecords source(text);
  return formatted ? read_formatted(source, format, targets) : read_list(source, targets);
}

// Rows are filled by position, so one that sets a width must also spell out status and format, as
// in 0, nullptr, 3.
struct ReadCase {
  const char* name;
  const char* text;
  // The type held by each entry chooses the target type, and the number of entries is the number
  // of values asked for: {0.0} reads the token 15 as the real 15.0.
  std::vector<Value> start;
  std::vector<Value> want;
  int status = 0;
  const char* format = nullptr;  // formatted read when given
  std::size_t width = std::string::npos;
};

void check(const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    std::vector<Value> values = c.start;
    // A null format selects the list read. The empty string passed in its place keeps a
    // string_view from being built on a null pointer.
    const int status =
        run_read(c.text, values, c.width, c.format != nullptr, c.format ? c.format : "");
    EXPECT_EQ(status, c.status) << c.name;
    // An assertion, because the loop below indexes want by the positions of values. Failing it
    // leaves check and skips the remaining rows of the table.
    ASSERT_EQ(values.size(), c.want.size()) << c.name;
    for (std::size_t k = 0; k < values.size(); ++k)
      EXPECT_TRUE(same(values[k], c.want[k]))
          << c.name << ": value " << k + 1 << " is " << show(values[k]) << ", expected "
          << show(c.want[k]);
  }
}

// In the rows that start from these, a 9 left after the read marks a target that was not assigned.
const std::vector<Value> kThreeInts{9, 9, 9};
const std::vector<Value> kThreeReals{9.0, 9.0, 9.0};

// Blanks, TABs, commas and record ends separate values, and blanks around a comma add nothing to
// it. So "1,\n2,3" gives 1, 2, 3 with no null at the record end.
TEST(FreeFormatRead, SeparatorsAndRecords) {
  // A slash ends the read with status 0, not as an error: "1 / 5 6" gives 1 and leaves the other
  // two targets at 9.
  check({
      {"blanks", "1 2 3", kThreeInts, {1, 2, 3}},
      {"commas", "1,2,3", kThreeInts, {1, 2, 3}},
      {"blanks around commas", " 1 , 2 ,3 ", kThreeInts, {1, 2, 3}},
      {"TABs", "1\t2\t 3", kThreeInts, {1, 2, 3}},
      {"signs", "+7 -8 0", kThreeInts, {7, -8, 0}},
      {"continued over records", "1\n2\n3", kThreeInts, {1, 2, 3}},
      {"blank records passed over", "1\n\n   \n2 3", kThreeInts, {1, 2, 3}},
      {"comma at a record end", "1,\n2,3", kThreeInts, {1, 2, 3}},
      {"CRLF line ends", "1\r\n2\r\n3\r\n", kThreeInts, {1, 2, 3}},
      {"rest of the record ignored", "1 2 3 4 abc", kThreeInts, {1, 2, 3}},
      {"slash ends the read", "1 / 5 6", kThreeInts, {1, 9, 9}},
      {"slash after the values", "1 2 3 /", kThreeInts, {1, 2, 3}},
      {"slash on a later record", "1\n/\n5", kThreeInts, {1, 9, 9}},
      {"slash glued to a value", "1 2/", kThreeInts, {1, 2, 9}},
  });
}

// A null value uses up a target without assigning it. In "1,\n,3" the first comma closes the 1 and
// the comma opening the next record makes the null, giving 1, 9, 3.
TEST(FreeFormatRead, NullValuesAndRepeats) {
  // A repeat count must be at least 1 and fit the targets still open. It is refused before any
  // copy is stored: "4*1" for three targets leaves 9, 9, 9 instead of filling them.
  check({
      {"two commas enclose a null", "1,,3", kThreeInts, {1, 9, 3}},
      {"leading comma", ",2,3", kThreeInts, {9, 2, 3}},
      {"null on the next record", "1,\n,3", kThreeInts, {1, 9, 3}},
      {"r*v", "3*7", kThreeInts, {7, 7, 7}},
      {"r*v then a value", "2*0.5 4", kThreeReals, {0.5, 0.5, 4.0}},
      {"r* nulls", "2* 5", kThreeInts, {9, 9, 5}},
      {"r* nulls before a comma", "2*,5", kThreeInts, {9, 9, 5}},
      {"r* nulls at the end", "3*", kThreeInts, {9, 9, 9}},
      {"r* before a slash", "1*/", kThreeInts, {9, 9, 9}},
      {"r* repeats a quoted text", "2*'x y'", {std::string(), std::string()}, {"x y", "x y"}},
      {"repeat beyond the values wanted", "4*1", kThreeInts, {9, 9, 9}, kReadBadRepeat},
      {"repeat of zero", "0*1", kThreeInts, {9, 9, 9}, kReadBadRepeat},
      {"absurd repeat", "2000000*1", kThreeInts, {9, 9, 9}, kReadBadRepeat},
      {"very long repeat digits",
       "99999999999999999999999*1",
       kThreeInts,
       {9, 9, 9},
       kReadBadRepeat},
  });
}

// A sign after the digits starts an exponent even without a letter, so "1.0+3" is 1000. Underflow
// is accepted as zero, while overflow is a failure, shown in the next test.
TEST(FreeFormatRead, NumbersOfEveryForm) {
  // An unquoted text ends at a comma, so e,f fills two targets. A quoted text running over a
  // record end is joined without a blank: 'ab and cd' give abcd.
  check({
      {"D exponents", "1.5D2 2.5d-1 3", kThreeReals, {150.0, 0.25, 3.0}},
      {"E and Q exponents", "1.5E+2 -.5e0 1Q1", kThreeReals, {150.0, -0.5, 10.0}},
      {"exponent without a letter", "1.0+3 2.5-1 5.", kThreeReals, {1000.0, 0.25, 5.0}},
      {"integer token for a real", "15", {0.0}, {15.0}},
      {"negative zero", "-0.0", {1.0}, {-0.0}},
      {"correctly rounded",
       "0.1 2.2250738585072014e-308 4.9406564584124654E-324",
       kThreeReals,
       {0.1, 2.2250738585072014e-308, 4.9406564584124654e-324}},
      {"below the smallest double", "1e-400", {1.0}, {0.0}},
      {"logicals",
       "T .FALSE. t .true. F fx",
       {false, true, false, false, true, true},
       {true, false, true, true, false, false}},
      {"texts",
       "'a b' \"c\"\"d\" e,f",
       {std::string(), std::string(), std::string(), std::string()},
       {"a b", "c\"d", "e", "f"}},
      {"doubled apostrophe", "'it''s'", {std::string()}, {"it's"}},
      {"quoted text over two records", "'ab\ncd'", {std::string()}, {"abcd"}},
      {"number read as text", "1.5", {std::string()}, {"1.5"}},
      {"text cut to its width", "abcdefgh", {std::string()}, {"abc"}, 0, nullptr, 3},
      {"trailing blanks of a quoted text dropped", "'ab  '", {std::string()}, {"ab"}},
      {"mixed", "5 abc 2.5 T", {0, std::string(), 0.0, false}, {5, "abc", 2.5, true}},
  });
}

// Values before the failing one stay stored; the failing target and those after it keep their
// start values. "1 1.5 3" read as integers gives 1, 9, 9.
TEST(FreeFormatRead, FailuresKeepWhatWasRead) {
  // The statuses differ by cause: a malformed token is kReadBadValue, Inf, NaN or an overflowing
  // number such as 1e400 is kReadNonFinite, running out of records is kReadEnd, and a quote still
  // open at the end is kReadTruncated.
  check({
      {"text for a real", "1 abc 3", kThreeReals, {1.0, 9.0, 9.0}, kReadBadValue},
      {"real for an integer", "1 1.5 3", kThreeInts, {1, 9, 9}, kReadBadValue},
      {"exponent for an integer", "1e3", {9}, {9}, kReadBadValue},
      {"integer beyond its range", "99999999999", {9}, {9}, kReadBadValue},
      {"quoted number", "'5'", {9}, {9}, kReadBadValue},
      {"text for a logical", "yes", {false}, {false}, kReadBadValue},
      {"exponent without digits", "1.5e", {9.0}, {9.0}, kReadBadValue},
      {"lone point", ".", {9.0}, {9.0}, kReadBadValue},
      {"lone sign", "+", {9.0}, {9.0}, kReadBadValue},
      {"two points", "1..2", {9.0}, {9.0}, kReadBadValue},
      {"two signs", "--1", {9.0}, {9.0}, kReadBadValue},
      {"text glued to a quote", "'abc'd", {std::string("x")}, {"x"}, kReadBadValue},
      {"NaN", "NaN", {9.0}, {9.0}, kReadNonFinite},
      {"Inf", "1 Inf", {9.0, 9.0}, {1.0, 9.0}, kReadNonFinite},
      {"-Infinity", "-infinity", {9.0}, {9.0}, kReadNonFinite},
      {"beyond the double range", "1e400", {9.0}, {9.0}, kReadNonFinite},
      {"huge exponent", "1e99999999999999999999", {9.0}, {9.0}, kReadNonFinite},
      {"end of the records", "1 2", kThreeInts, {1, 2, 9}, kReadEnd},
      {"end after blank records", "1\n\n", kThreeInts, {1, 9, 9}, kReadEnd},
      {"no records at all", "", kThreeInts, kThreeInts, kReadEnd},
      {"quoted text still open", "1 'abc", {0, std::string("x")}, {1, "x"}, kReadTruncated},
  });
}

TEST(FreeFormatRead, EachReadStartsAtANewRecord) {
  TextRecords source("1 2 3 4\n5\n\n6 7\n8 9\nlast");
  int a = 0, b = 0, c = 0;
  // Only 1 and 2 are wanted. The 3 and 4 are dropped with their record, so the next read begins at
  // 5.
  ASSERT_EQ(read_list(source, {a, b}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ASSERT_EQ(read_list(source, {a, b, c}), 0);  // 5, then over the blank record to 6 7
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(c, 7);
  // A read without targets skips exactly one record, values and all.
  ASSERT_EQ(read_list(source, {}), 0);
  std::string text;
  ASSERT_EQ(read_list(source, {text}), 0);
  EXPECT_EQ(text, "last");
  // Blank and skipped records count too: the two data lines read first, the blank one, "6 7", the
  // skipped "8 9" and "last" make six.
  EXPECT_EQ(source.records_read(), 6u);
  // A read without targets still needs a record to skip, so it meets the end here.
  EXPECT_EQ(read_list(source, {}), kReadEnd);
  source.rewind();
  // read_record hands over the whole line as text, where a list read into a text would stop at the
  // first blank.
  ASSERT_EQ(read_record(source, text), 0);
  EXPECT_EQ(text, "1 2 3 4");
}

// A read of whole records tells the values the plain read would drop and
// a slash that leaves a value unread; values running on over lines, blank
// lines and a trailing comma lose nothing.
TEST(FreeFormatRead, WholeRecordsTellWhatThePlainReadDrops) {
  struct Case {
    const char* text;
    int wanted;
    int status;
  };
  // Too few values is still kReadEnd, as for "1 2" with three wanted; kReadLayout is for content
  // left over or a slash that cuts the list short. What is left need not be a valid number, as "1
  // x" shows, and with no targets the record has to be blank.
  const Case cases[] = {
      {"1 2\n", 2, 0},
      {"1\n2\n", 2, 0},
      {"\n\n1 2,\n", 2, 0},
      {"1 2 3\n", 2, kReadLayout},
      {"1\n2 3\n", 2, kReadLayout},
      {"1 x\n", 1, kReadLayout},
      {"1 /\n", 2, kReadLayout},
      {"/\n", 1, kReadLayout},
      {"\n", 0, 0},
      {" 5\n", 0, kReadLayout},
      {"1 2\n", 3, kReadEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextRecords source(c.text);
    // Sized before append_targets, since the targets refer to its elements and growing the vector
    // could move them.
    std::vector<double> v(static_cast<std::size_t>(c.wanted));
    std::vector<ListTarget> targets;
    append_targets(targets, v);
    EXPECT_EQ(read_whole_list(source, targets), c.status);
  }
  // The values read stay read, and the read ends where the plain one does.
  TextRecords source("1 2 3\n4\n");
  int a = 0, b = 0;
  ListLayout layout;
  // This overload still returns 0 with the 3 unread; the leftover is told only through layout.
  ASSERT_EQ(read_list(source, {a, b}, layout), 0);
  EXPECT_TRUE(layout.values_left);
  EXPECT_EQ(layout.records, 1);
  EXPECT_EQ(a + b, 3);
  // Gets 4 and not the leftover 3, because the first record was used up by the read before.
  ASSERT_EQ(read_whole_list(source, {a}), 0);
  EXPECT_EQ(a, 4);
}

// A text without a line end after its last record may have been cut there.
TEST(TextRecords, TellALastRecordWithoutLineEnd) {
  EXPECT_FALSE(TextRecords("a\nb\n").last_record_unended());
  EXPECT_TRUE(TextRecords("a\nb").last_record_unended());
  // An empty text has no last record that could have been cut.
  EXPECT_FALSE(TextRecords("").last_record_unended());
  EXPECT_FALSE(TextRecords("a\r\n").last_record_unended());
}

TEST(FreeFormatRead, TypedValuesAndArrays) {
  double f = -1.0;
  EXPECT_EQ(read_list_text(" 0.25 ", {f}), 0);
  EXPECT_EQ(f, 0.25);
  // Neither this failure nor the next one may touch f, which is why it is still 0.25 afterwards.
  EXPECT_EQ(read_list_text("", {f}), kReadEnd);
  EXPECT_EQ(read_list_text("abc", {f}), kReadBadValue);
  EXPECT_EQ(f, 0.25);
  // A name survives a read-back only when it is one plain token.
  std::string name;
  // The blank ends the token and the rest is ignored with status 0, so a caller has to compare the
  // result to notice the loss.
  EXPECT_EQ(read_list_text("C7+ heavy", {name}), 0);
  EXPECT_EQ(name, "C7+");
  // Taken as three copies of C1 for a single target, so a name of this shape fails instead of
  // being cut.
  EXPECT_EQ(read_list_text("3*C1", {name}), kReadBadRepeat);

  DynVec<double> z(4);
  std::vector<ListTarget> targets;
  append_targets(targets, z);
  TextRecords source("0.1 0.2\n3*0.7");
  EXPECT_EQ(read_list(source, targets), kReadBadRepeat);  // 3 copies but 2 values wanted
  source.rewind();
  TextRecords good("0.1 0.2\n2*0.35");
  // The targets still refer to z, whose elements count from 1: 0.1 and 0.2 fill z(1) and z(2), and
  // the two copies of 0.35 fill z(3) and z(4).
  ASSERT_EQ(read_list(good, targets), 0);
  EXPECT_EQ(z(1), 0.1);
  EXPECT_EQ(z(4), 0.35);
}

TEST(FreeFormatRead, ListWriterOutputReadsBack) {
  // Includes both zeros, subnormals such as 5e-324, and sums and quotients whose nearest double
  // needs more than 15 digits.
  const std::vector<double> values{
      0.0,    -0.0,     0.1 + 0.2,         1.0 / 3.0,           377.55, 1e-15, 1e15, -1e300,
      5e-324, 2.5e-310, 123456789012345.0, 0.099999999999999992};
  ListWriter exact(true);
  exact.put(values).put(42).put("name").put(true);
  // 7.0 is not among the values written, so an entry the read missed cannot pass as correct.
  std::vector<double> back(values.size(), 7.0);
  int n = 0;
  std::string s;
  bool flag = false;
  std::vector<ListTarget> targets;
  append_targets(targets, back);
  // The targets must follow the order of the put calls: reals, integer, text, logical.
  targets.emplace_back(n);
  targets.emplace_back(s);
  targets.emplace_back(flag);
  TextRecords source(exact.records());
  ASSERT_EQ(read_list(source, targets), 0);
  for (std::size_t k = 0; k < values.size(); ++k) {
    EXPECT_EQ(back[k], values[k]) << "value " << k + 1 << " written "
                                  << list_real_text(values[k], true);
    // EXPECT_EQ above accepts 0.0 for -0.0, so the sign needs its own check.
    EXPECT_EQ(std::signbit(back[k]), std::signbit(values[k])) << "value " << k + 1;
  }
  EXPECT_EQ(n, 42);
  EXPECT_EQ(s, "name");
  EXPECT_TRUE(flag);
  // The default 15-digit form reads back within its digits.
  double third = 0.0;
  ASSERT_EQ(read_list_text(ListWriter().put(1.0 / 3.0).text(), {third}), 0);
  // Fifteen digits give 0.333333333333333, about 3.3e-16 below the double, which the tolerance
  // allows.
  EXPECT_NEAR(third, 1.0 / 3.0, 1e-15);
}

// Fields are cut by column and short records act as if padded with blanks. Without a point in the
// field, F10.3 places one: 12345 becomes 12.345, while 374.850 keeps its own. A wide A field put
// into a narrower text keeps its right end, ghij, unlike the list read, which keeps the left.
TEST(FormattedRead, FieldsByFormat) {
  // A slash in the format moves to the next record, and so does starting the format again: (I3)
  // with three targets reads three records. If the records end at the slash, the value before it
  // stays stored. A field type that does not suit its target is kFormatMismatch, not a bad value.
  check({
      {"A50 of a shorter record",
       "  hello world   ",
       {std::string()},
       {"  hello world"},
       0,
       "(A50)"},
      {"A12 of a tag", "[STD]", {std::string()}, {"[STD]"}, 0, "(A12)"},
      {"A10 takes the first ten", "[crit_visc] more", {std::string()}, {"[crit_visc"}, 0, "(A10)"},
      {"A wider than the text keeps the right end",
       "abcdefghij",
       {std::string()},
       {"ghij"},
       0,
       "(A10)",
       4},
      {"A of the whole record",
       "Tevrand fluid 1 (TV1).vnk",
       {std::string()},
       {"Tevrand fluid 1 (TV1).vnk"},
       0,
       "(A)"},
      {"I5", "   42", {0}, {42}, 0, "(I5)"},
      {"I4 of a longer record", "  12 and more", {0}, {12}, 0, "(I4)"},
      {"blanks inside a field are ignored", "4 2  ", {0}, {42}, 0, "(I5)"},
      {"blank field is zero", " ", {7}, {0}, 0, "(I5)"},
      {"I1,1X,I1", "1 0", {9, 9}, {1, 0}, 0, "(I1,1X,I1)"},
      {"F12.3", "     374.850", {0.0}, {374.85}, 0, "(F12.3)"},
      {"F10.3 implied decimals", "     12345", {0.0}, {12.345}, 0, "(F10.3)"},
      {"F with exponent", "  1.5E2", {0.0}, {150.0}, 0, "(F7.3)"},
      {"E with D exponent", "  -2.5D1", {0.0}, {-25.0}, 0, "(E8.3)"},
      {"2I3", "  1  2", {0, 0}, {1, 2}, 0, "(2I3)"},
      {"slash", "  1\n  2", {0, 0}, {1, 2}, 0, "(I3/I3)"},
      {"reversion takes the next record", "  1\n  2\n  3", kThreeInts, {1, 2, 3}, 0, "(I3)"},
      {"L3", "  T", {false}, {true}, 0, "(L3)"},
      {"G by target type", "  2.5   7", {0.0, 0}, {2.5, 7}, 0, "(G5.1,G4.0)"},
      {"bad integer field", "  abc", {7}, {7}, kReadBadValue, "(I5)"},
      {"real in an integer field", "  1.5", {7}, {7}, kReadBadValue, "(I5)"},
      {"NaN in a real field", "   NaN", {1.0}, {1.0}, kReadNonFinite, "(F6.2)"},
      {"end of file", "", {7}, {7}, kReadEnd, "(I5)"},
      {"end of file at a slash", "  1", {0, 0}, {1, 0}, kReadEnd, "(I3/I3)"},
      {"integer field into a real", "  1", {1.0}, {1.0}, kFormatMismatch, "(I3)"},
      {"literal in an input format",
       "abc",
       {std::string()},
       {std::string()},
       kFormatBad,
       "('x',A)"},
      {"bad format", "1", {0}, {0}, kFormatBad, "(I)"},
  });
}

TEST(FileRecords, ReadsAFileAndReportsAMissingOne) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("varnok_free_format_" + std::to_string(::getpid()) + ".txt");
  {
    // Binary mode writes the CRLF as spelled, so the read below shows that the carriage return is
    // dropped from the name.
    std::ofstream out(path, std::ios::binary);
    out << "Project\r\n         15\n   374.850000000000\n";
  }
  FileRecords file(path);
  ASSERT_EQ(file.open_status(), 0);
  std::string name;
  int n = 0;
  double t = 0.0;
  ASSERT_EQ(read_record(file, name), 0);
  EXPECT_EQ(name, "Project");
  ASSERT_EQ(read_list(file, {n}), 0);
  ASSERT_EQ(read_list(file, {t}), 0);
  EXPECT_EQ(n, 15);
  EXPECT_EQ(t, 374.85);
  EXPECT_EQ(read_list(file, {n}), kReadEnd);
  std::filesystem::remove(path);

  // The file was just removed, so the same path now serves as the missing one.
  FileRecords missing(path);
  EXPECT_EQ(missing.open_status(), kReadIoError);
  // A source that failed to open passes its error on to the read, so it cannot be mistaken for an
  // empty file, which gives kReadEnd.
  EXPECT_EQ(read_list(missing, {n}), kReadIoError);
  FileRecords folder(std::filesystem::temp_directory_path());
  EXPECT_EQ(folder.open_status(), kReadIoError);
}

// A file beyond its reader's bounds, or no plain file, is refused before its
// lines are taken apart, with the bound or what it is named; one at its
// bounds reads whole. A pipe is never waited on.
TEST(FileRecords, RefusesWhatLiesBeyondItsBoundsAndAnythingButAPlainFile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("varnok_file_bounds_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // In order: bytes in the file, lines, and characters in a line.
  const FileBounds bounds{100, 4, 10};
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;  // empty: read
  };
  // The first row has exactly four lines, the longest of ten characters, and its last line has no
  // line end. The 101 line ends in the last row break the line bound as well, yet the size is what
  // gets reported.
  const std::vector<Case> cases = {
      {"at its bounds", "0123456789\n\n\r\nlast", ""},
      {"a line too many", "a\nb\nc\nd\ne\n", "it holds more than 4 lines"},
      {"a line too long", "a\n0123456789X\n", "its line 2 is longer than 10 characters"},
      {"too many bytes", std::string(101, '\n'), "it is larger than 100 bytes"},
  };
  for (const Case& c : cases) {
    const auto path = dir / c.name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << c.text;
    FileRecords file(path, bounds);
    EXPECT_EQ(file.refusal(), c.refusal) << c.name;
    EXPECT_EQ(file.beyond_bounds(), !c.refusal.empty()) << c.name;
    EXPECT_EQ(file.open_status(), c.refusal.empty() ? 0 : kReadIoError) << c.name;
    EXPECT_EQ(file.size(), c.refusal.empty() ? 4u : 0u) << c.name;
  }
  const auto pipe = dir / "pipe";
  // Nothing opens this pipe for writing, so a blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  FileRecords fifo(pipe);
  EXPECT_EQ(fifo.open_status(), kReadIoError);
  EXPECT_EQ(fifo.refusal(), "it is not a plain file");
  // Tells a file that is too large from one of the wrong kind, as the open status is kReadIoError
  // for both.
  EXPECT_FALSE(fifo.beyond_bounds());
  std::filesystem::create_symlink(pipe, dir / "link");
  EXPECT_EQ(FileRecords(dir / "link").refusal(), "it is not a plain file");
  std::filesystem::remove_all(dir);
}

// Records kept as one text read as they did when each was a string of its
// own: a record given with a line end inside stays one record.
TEST(TextRecords, RecordsGivenApartStayApart) {
  // Records given as a vector are not split or trimmed: the carriage return and the inner line end
  // stay, and the empty last entry counts as a record.
  TextRecords src(std::vector<std::string>{"a\r", "b\nc", ""});
  std::string r;
  ASSERT_EQ(src.size(), 3u);
  ASSERT_EQ(src.next_record(r), 0);
  EXPECT_EQ(r, "a\r");
  ASSERT_EQ(src.next_record(r), 0);
  EXPECT_EQ(r, "b\nc");
  ASSERT_EQ(src.next_record(r), 0);
  EXPECT_EQ(r, "");
  EXPECT_EQ(src.next_record(r), kReadEnd);
}

TEST(FreeFormatRead, ArbitraryBytesNeverCrash) {
  // A fixed pseudo-random stream of the characters that matter to the reader.
  const char alphabet[] = "0123456789+-.eEdD*,/ '\"\tTFabc\n\r\0";
  // The fixed seed gives the same texts in every run, so a failure can be repeated. Unsigned
  // arithmetic wraps on overflow by definition.
  unsigned state = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int len = static_cast<int>(state % 60);
    for (int k = 0; k < len; ++k) {
      state = state * 1103515245u + 12345u;
      // The higher bits are used because the low bits of such a generator repeat after short
      // periods. Subtracting 1 leaves out the terminator but keeps the null character written in
      // the alphabet, so texts can contain it.
      text += alphabet[(state >> 16) % (sizeof alphabet - 1)];
    }
    int i = 0;
    double d = 0.0;
    bool l = false;
    std::string s;
    TextRecords source(text);
    const int status = read_list(source, {i, d, s, l, d, i});
    // Which status comes back depends on the text, so only the lower limit of -1 is checked.
    EXPECT_GE(status, -1);
    TextRecords again(text);
    EXPECT_GE(read_formatted(again, "(I3,F5.2,A4,L2/G6.1)", {i, d, s, l, d}), -1);
    // d starts at 0.0 and non-finite input is refused without being stored, so it must stay finite
    // whatever the two reads return.
    EXPECT_TRUE(std::isfinite(d));
  }
}

}  // namespace
}  // namespace varnok
