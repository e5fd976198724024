// Faults of a deck outside the fluid (an injection stream with values to
// spare, an END inside a table the import does not read) leave the fluid
// imported, and the notice says what was done; nothing is claimed missing
// that the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project/e300_deck.h"
#include "project/e300_import.h"
#include "tests/test_dirs.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, with no error raised here.
std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(VARNOK_FIXTURES) + "/e300/outside/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the first occurrence only, so the search text must hit the intended record first. A
// text that is not found fails the test without stopping it, and the deck comes back unchanged.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Keeps empty pieces: "a||b" gives "a", "" and "b". The check for an empty notice is needed
// because start 0 satisfies start <= 0, which would yield one empty line instead of none.
std::vector<std::string> notice_lines(const std::string& notice) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= notice.size() && !notice.empty()) {
    const std::size_t end = std::min(notice.find('|', start), notice.size());
    lines.push_back(notice.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool has_line(const std::string& notice, const std::string& line) {
  const std::vector<std::string> lines = notice_lines(notice);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Status starts at -9, which no test here expects, so a parse that never sets it cannot pass for
// an import (0) or a refusal (-1).
struct Outcome {
  int status = -9;
  std::string reason;
  e300_fluid rec;
};

// The deck as the program reads it from disk, and as a text.
Outcome from_disk(const std::string& text) {
  // The test name and process id keep tests running side by side apart. Within one test the path
  // is reused, which works because each call removes the file before it returns.
  const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
  const fs::path path = fs::temp_directory_path() /
                        ("varnok_outside_" + test + "_" + std::to_string(getpid()) + ".data");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the parser opens it.
  std::ofstream(path) << text;
  Outcome o;
  parse_e300_file(path, o.rec, o.reason, o.status);
  fs::remove(path);
  return o;
}
Outcome from_text(const std::string& text) {
  Outcome o;
  parse_e300(e300_working_copy(text), o.rec, o.reason, o.status);
  return o;
}

// Surplus values are judged by whether they are zero: with three components, 0.8 0.2 0.0 0.0 keeps
// its first three, while 0.7 0.2 0.0 0.1 would lose a tenth of the gas if cut, so the whole stream
// gives way to the pure first component. In the last case the surplus sits in the second stream,
// which must not disturb the first.
TEST(E300OutsideFluid, InjectionStreamWithValuesToSpare) {
  const std::string deck = fixture_text("wellstre_surplus_zero.data");
  const std::string row = "WELLSTRE row 1 (stream Solvent) holds 4 mole fractions for 3 components";
  struct Case {
    const char* what;
    std::string deck;
    std::vector<double> gas;
    std::string notice;
  } cases[] = {
      {"the value beyond the components is 0", deck, {0.8, 0.2, 0.0},
       row + "; the value beyond them is 0, and the stream is read from its first 3."},
      {"the values beyond are not 0", edited(deck, "0.8 0.2 0.0 0.0", "0.7 0.2 0.0 0.1"),
       {1.0, 0.0, 0.0},
       row + "; the value beyond them is not 0, so the stream is not read and the injection "
             "gas is the first component."},
      {"two values beyond, both 0", edited(deck, "0.8 0.2 0.0 0.0", "0.8 0.2 0.0 0.0 0.0"),
       {0.8, 0.2, 0.0},
       "WELLSTRE row 1 (stream Solvent) holds 5 mole fractions for 3 components; the 2 values "
       "beyond them are 0, and the stream is read from its first 3."},
      {"a second stream with values to spare is not read either way",
       edited(deck, "0.8 0.2 0.0 0.0 /", "0.8 0.2 0.0 /\n'Lean' 0.9 0.1 0.0 0.3 /"),
       {0.8, 0.2, 0.0},
       "WELLSTRE gives 2 streams; the injection gas is the first, Solvent; Lean is not read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool disk : {true, false}) {
      SCOPED_TRACE(disk ? "from disk" : "from a text");
      const Outcome o = disk ? from_disk(c.deck) : from_text(c.deck);
      ASSERT_EQ(o.status, 0) << o.reason;
      ASSERT_EQ(o.rec.ncomp, 3);
      for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(o.rec.z_gas(i), c.gas[i - 1]) << i;
      EXPECT_DOUBLE_EQ(o.rec.z_oil(3), 0.3);  // the fluid itself is read
      EXPECT_TRUE(has_line(o.rec.notice, c.notice)) << o.rec.notice;
    }
  }
}

TEST(E300OutsideFluid, EndInsideATableThatIsNotRead) {
  const std::string deck = fixture_text("end_inside_sgof.data");
  const std::string cut =
      "END at line 35 ends the file inside the record of SGOF; the rest is not read.";
  // The whole of the deck read, for what the cut leaves out.
  const Outcome whole = from_text(edited(deck, "0.0 0.0\nEND\n", "0.0 0.0 /\n"));
  // This control deck closes the SGOF record with a slash in place of END. Its 0.5 shows that a
  // composition does stand after the cut, so the 1/3 expected below is the default and not the
  // file's.
  ASSERT_EQ(whole.status, 0) << whole.reason;
  ASSERT_DOUBLE_EQ(whole.rec.z_oil(1), 0.5);
  for (const bool disk : {true, false}) {
    SCOPED_TRACE(disk ? "from disk" : "from a text");
    const Outcome o = disk ? from_disk(deck) : from_text(deck);
    ASSERT_EQ(o.status, 0) << o.reason;
    EXPECT_TRUE(has_line(o.rec.notice, cut)) << o.rec.notice;
    EXPECT_TRUE(has_line(o.rec.notice,
                         "The file gives RTEMP, ZMF, WELLSTRE only after that END; their defaults "
                         "are used."))
        << o.rec.notice;
    // RTEMP, ZMF and WELLSTRE are in the file after the END, so the wording for absent keywords
    // must not appear as well.
    EXPECT_EQ(o.rec.notice.find("The file gives no"), std::string::npos) << o.rec.notice;
    // What stands before the END is the file's; the rest is defaulted.
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(o.rec.tc(i), whole.rec.tc(i));
      EXPECT_DOUBLE_EQ(o.rec.z_oil(i), 1.0 / 3.0);
    }
    EXPECT_EQ(o.rec.t_res, kE300DefaultTres);
    EXPECT_EQ(o.rec.z_gas(1), 1.0);
  }
  // A cut that leaves out what the fluid cannot do without refuses the deck
  // naming the END; one that leaves out nothing of the fluid is not told.
  const std::string tcrit = "TCRIT\n190.6 425.2 617.7 /\n";
  const std::string late_tcrit = edited(edited(deck, tcrit, ""), "RTEMP\n", tcrit + "RTEMP\n");
  // The SGOF record is still open at END, but temperature and composition now stand ahead of it,
  // and only a SCHEDULE section follows the END.
  const std::string nothing_after =
      edited(deck.substr(0, deck.find("\nEND\n") + 1), "SGOF\n",
             "RTEMP\n100 /\nZMFVD\n1000 0.5 0.2 0.3 /\nSGOF\n") +
      "END\nSCHEDULE\nTSTEP\n1 /\nEND\n";
  for (const bool disk : {true, false}) {
    SCOPED_TRACE(disk ? "from disk" : "from a text");
    const Outcome refused = disk ? from_disk(late_tcrit) : from_text(late_tcrit);
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.reason,
              "END at line 33 ends the file inside the record of SGOF; the rest is not read. "
              "Before it the file gives no TCRIT.");
  }
  for (const bool disk : {true, false}) {
    SCOPED_TRACE(disk ? "from disk" : "from a text");
    const Outcome o = disk ? from_disk(nothing_after) : from_text(nothing_after);
    ASSERT_EQ(o.status, 0) << o.reason;
    EXPECT_EQ(o.rec.notice.find("END"), std::string::npos) << o.rec.notice;
    EXPECT_DOUBLE_EQ(o.rec.z_oil(1), 0.5);
    // RTEMP 100 is in degrees Celsius: 100 + 273.15 = 373.15 K.
    EXPECT_NEAR(o.rec.t_res, 373.15, 1e-9);
  }
}

}  // namespace
}  // namespace varnok
