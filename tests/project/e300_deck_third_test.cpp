// Decks of other tools: lines longer than 150 characters, tables of
// equation-of-state regions, END and SKIP that end the file early, report
// lists a name a line, and INCLUDE paths written with backslashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/e300_deck.h"
#include "project/e300_import.h"
#include "tests/test_dirs.h"

namespace varnok {
namespace {

class DeckFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::unique_test_dir("varnok_e300_third");
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The import of a text, as a deck on disk and as a text; both must
  // answer the same. reason: the refusal, or empty.
  e300_fluid import(const std::string& text, std::string& reason) {
    e300_fluid from_disk, from_text;
    std::string why_disk, why_text;
    int status_disk = -9, status_text = -9;
    parse_e300_file(write("deck.data", text), from_disk, why_disk, status_disk);
    parse_e300(e300_working_copy(text), from_text, why_text, status_text);
    EXPECT_EQ(status_disk, status_text) << why_disk << " / " << why_text;
    EXPECT_EQ(why_disk, why_text);
    if (status_disk == 0) {
      EXPECT_EQ(from_disk.notice, from_text.notice);
    }
    reason = status_disk == 0 ? std::string() : why_disk;
    return from_disk;
  }
  std::filesystem::path dir_;
};

// text with its first `from` replaced by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The line number of the first line of text that starts with start.
long long line_of(const std::string& text, const std::string& start) {
  const std::size_t at = text.find("\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  long long n = 2;
  for (std::size_t k = 0; k < at; ++k) n += text[k] == '\n';
  return n;
}

// Ten components in LAB units (K, atm), one record a line, BIC a row a line;
// the slashes of TCRIT and of BIC's last row on a line of their own.
const char* const kTcrit = " 190.6 305.4 369.8 425.2 469.7 507.5 540.3 568.8 594.6 6.177E+02";
const char* const kPcrit = " 45.4 48.2 41.9 37.5 33.3 29.9 27.4 24.5 22.8 2.11E+01 /";
const char* const kRow10 = " 0.05 0.05 0.05 0.05 0.05 0.05 0.05 0.05 1.5E-01";
const char* const kStream = " 'Injgas' 0.77 0.20 0.03 0.0 0.0 0.0 0.0 0.0 0.0 0.0 /";

std::string ten_components(const std::string& tcrit, const std::string& pcrit,
                           const std::string& row10, const std::string& stream) {
  std::string bic = "BIC\n";
  for (int row = 2; row <= 9; ++row) {
    for (int k = 1; k < row; ++k) bic += " 0.01";
    bic += " /\n";
  }
  return "LAB\nNCOMPS\n 10 /\nEOS\n PR /\nCNAMES\n C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 /\nTCRIT\n" +
         tcrit + "\n /\nPCRIT\n" + pcrit +
         "\nACF\n 0.01 0.1 0.15 0.2 0.25 0.3 0.35 0.4 0.45 0.49 /\n"
         "MW\n 16 30 44 58 72 86 100 114 128 142 /\n" +
         bic + row10 +
         "\n /\nRTEMP\n 100 /\nZI\n 0.5 0.1 0.1 0.05 0.05 0.05 0.05 0.05 0.03 0.02 /\nWELLSTRE\n" +
         stream + "\n/\n";
}

// A line with blanks put in before `value` so that the value starts at
// column `column` (from 1).
std::string moved(const std::string& line, const std::string& value, std::size_t column) {
  const std::size_t at = line.find(value);
  EXPECT_NE(at, std::string::npos) << value;
  EXPECT_LE(at + 1, column);
  return line.substr(0, at) + std::string(column - 1 - at, ' ') + line.substr(at);
}

TEST_F(DeckFiles, LinesAreReadWholeWhateverTheirLength) {
  std::string reason;
  const e300_fluid base = import(ten_components(kTcrit, kPcrit, kRow10, kStream), reason);
  ASSERT_EQ(reason, "");
  EXPECT_DOUBLE_EQ(base.tc(10), 617.7);

  // The SPE3 deck's injection stream on one line of 216 characters, a
  // value across column 150.
  std::string wide = " 'Injgas'";
  const char* const fractions[] = {"0.77", "0.20",  "0.03", "0.0", "0.0",
                                   "0.0",  "0.000", "0.0",  "0.0", "0.0"};
  for (int k = 0; k < 10; ++k)
    wide += std::string(k == 6 ? 148 - wide.size() : 17, ' ') + fractions[k];
  wide += std::string(216 - 2 - wide.size(), ' ') + " /";
  ASSERT_EQ(wide.size(), 216u);

  const std::string tcrit = moved(kTcrit, "6.177E+02", 143);
  const std::string row10 = moved(kRow10, "1.5E-01", 146);
  const std::string pcrit = moved(kPcrit, "2.11E+01 /", 160);
  const struct {
    const char* what;
    std::string deck;
    const std::string& line;
    const char* text;  // the text of line at column 150
    bool across;       // across column 150 (or wholly past it)
  } cases[] = {
      {"a critical temperature across column 150", ten_components(tcrit, kPcrit, kRow10, kStream),
       tcrit, "6.177E+02", true},
      {"an interaction coefficient across column 150",
       ten_components(kTcrit, kPcrit, row10, kStream), row10, "1.5E-01", true},
      {"a stream of 216 characters", ten_components(kTcrit, kPcrit, kRow10, wide), wide, "0.000",
       true},
      {"a value and its slash past column 150", ten_components(kTcrit, pcrit, kRow10, kStream),
       pcrit, "2.11E+01 /", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Column 150 is index 149 of the line.
    const std::size_t at = c.line.find(c.text);
    ASSERT_NE(at, std::string::npos);
    if (c.across) {
      ASSERT_LE(at, 149u);
      ASSERT_GE(at + std::string(c.text).size(), 151u);
    } else {
      ASSERT_GE(at, 150u);
    }
    const e300_fluid rec = import(c.deck, reason);
    EXPECT_EQ(reason, "");
    if (!reason.empty()) continue;
    EXPECT_DOUBLE_EQ(rec.tc(10), 617.7);
    EXPECT_DOUBLE_EQ(rec.pc(10), 21.1);
    EXPECT_DOUBLE_EQ(rec.bic(10, 9), 0.15);
    EXPECT_DOUBLE_EQ(rec.bic(9, 10), 0.15);
    EXPECT_DOUBLE_EQ(rec.bic(10, 8), 0.05);
    EXPECT_DOUBLE_EQ(rec.z_gas(1), 0.77);
    EXPECT_DOUBLE_EQ(rec.z_gas(2), 0.20);
    EXPECT_DOUBLE_EQ(rec.z_gas(3), 0.03);
    EXPECT_DOUBLE_EQ(rec.z_gas(10), 0.0);
    EXPECT_EQ(rec.notice, base.notice);
  }
}

TEST_F(DeckFiles, ALineLongerThanTheKeptBytesIsRefusedNotHeld) {
  // A grid array on one line past the bound of what a deck keeps.
  const std::filesystem::path path = dir_ / "wide.data";
  {
    std::ofstream out(path, std::ios::binary);
    out << "RUNSPEC\nLAB\nNCOMPS\n 1 /\nGRID\nPORO\n";
    std::string values;
    for (int k = 0; k < 16384; ++k) values += "0.2 ";
    for (long long n = 0; n <= kE300MaxDeckBytes; n += static_cast<long long>(values.size()))
      out << values;
    out << "\n/\nPROPS\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 16 /\n";
  }
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(path, rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason, "Line 7 of the deck is longer than " + std::to_string(kE300MaxDeckBytes) +
                        " bytes; the import stops there.");
}

// Three components in two equation-of-state regions, each per-region
// keyword a record for each; drop: a keyword that gives only its first.
std::string two_regions(const std::string& drop = "", const std::string& second_acf = "") {
  const struct {
    const char* keyword;
    const char* first;
    const char* second;
  } tables[] = {
      {"EOS", " PR /", " SRK /"},
      {"TCRIT", " 190.6 425.2 617.7 /", " 191.0 426.0 618.0 /"},
      {"PCRIT", " 45.4 37.5 20.8 /", " 45.0 37.0 20.0 /"},
      {"ACF", " 0.4 0.2 0.01 /", " 0.5 0.3 0.03 /"},
      {"MW", " 16.04 58.12 142.28 /", " 16.0 58.0 142.0 /"},
      {"ZCRIT", " 0.286 0.274 0.256 /", " 0.29 0.28 0.26 /"},
      {"SSHIFT", " -0.15 -0.08 0.08 /", " 0.0 0.0 0.0 /"},
      {"PARACHOR", " 77 190 433.5 /", " 70 180 400 /"},
      {"BIC", " 0.01 0.02 0.03 /", " 0.04 0.05 0.06 /"},
  };
  std::string deck = "RUNSPEC\nLAB\nTABDIMS\n 8* 2 /\nNCOMPS\n 3 /\nPROPS\nCNAMES\n C1 C4 C10 /\n";
  for (const auto& t : tables) {
    deck += std::string(t.keyword) + "\n" + t.first + "\n";
    if (drop != t.keyword)
      deck += (std::string(t.keyword) == "ACF" && !second_acf.empty() ? second_acf : t.second) +
              std::string("\n");
  }
  return deck + "RTEMP\n 100 /\nSOLUTION\nZI\n 0.5 0.3 0.2 /\n";
}

TEST_F(DeckFiles, KeywordsOfTheRegionsGiveATableForEachRegion) {
  std::string reason;
  // Every table given: region 1's are the fluid's.
  e300_fluid rec = import(two_regions(), reason);
  ASSERT_EQ(reason, "");
  EXPECT_DOUBLE_EQ(rec.omega(1), 0.4);
  EXPECT_DOUBLE_EQ(rec.omega(3), 0.01);
  EXPECT_DOUBLE_EQ(rec.tc(3), 617.7);
  EXPECT_DOUBLE_EQ(rec.bic(3, 2), 0.03);
  EXPECT_EQ(rec.eos_code, 2);
  EXPECT_NE(rec.notice.find("The file gives 2 equation-of-state regions (TABDIMS): EOS, TCRIT"),
            std::string::npos)
      << rec.notice;
  // Only region 2's table short: region 1's stands, with that notice.
  rec = import(two_regions("", " 0.5 /"), reason);
  ASSERT_EQ(reason, "");
  EXPECT_DOUBLE_EQ(rec.omega(2), 0.2);
  EXPECT_NE(rec.notice.find("taken from the first region's tables"), std::string::npos);

  // A keyword with one table for two regions: which region's it is cannot
  // be told, and it is never taken as region 1's.
  for (const char* keyword :
       {"EOS", "TCRIT", "PCRIT", "ACF", "MW", "ZCRIT", "SSHIFT", "PARACHOR", "BIC"}) {
    SCOPED_TRACE(keyword);
    import(two_regions(keyword), reason);
    EXPECT_EQ(reason, std::string(keyword) +
                          " gives 1 table for the 2 equation-of-state regions of TABDIMS (one "
                          "each); which region it belongs to cannot be told.");
  }
  // Interaction coefficients a row a record: one region's rows are one table.
  const std::string triangles = " 0.01 0.02 0.03 /\n 0.04 0.05 0.06 /";
  import(edited(two_regions(), triangles, " 0.01 /\n 0.02 0.03 /"), reason);
  EXPECT_EQ(reason,
            "BIC gives 1 table for the 2 equation-of-state regions of TABDIMS (one each); which "
            "region it belongs to cannot be told.");
  rec = import(edited(two_regions(), triangles, " 0.01 /\n 0.02 0.03 /\n 0.04 /\n 0.05 0.06 /"),
               reason);
  ASSERT_EQ(reason, "");
  EXPECT_DOUBLE_EQ(rec.bic(3, 1), 0.02);
  // Three regions, two tables.
  import(edited(two_regions(), "8* 2 /", "8* 3 /"), reason);
  EXPECT_EQ(reason,
            "EOS gives 2 tables for the 3 equation-of-state regions of TABDIMS (one each); which "
            "region each belongs to cannot be told.");
}

// The sample fluid in sections, with a comment line and a blank line so
// that lines of the file and of the working copy differ.
std::string sections(const std::string& props_tail, const std::string& schedule) {
  return "-- a deck of another tool\n\nRUNSPEC\nMETRIC\nDIMENS\n 1 1 1 /\nCOMPS\n 2 /\n"
         "PROPS\nEOS\n PR /\nCNAMES\n C1 C10 /\n\n-- critical data\nTCRIT\n 190.6 617.7 /\n"
         "PCRIT\n 46.0 21.1 /\nACF\n 0.008 0.49 /\nMW\n 16.04 142.28 /\nRTEMP\n 100 /\n" +
         props_tail + "SOLUTION\nZMF\n 0.7\n 0.3 /\nSCHEDULE\n" + schedule + "TSTEP\n 1 /\n";
}

TEST_F(DeckFiles, EndAndSkipThatCutTheFileNameTheirLine) {
  std::string reason;
  // A SKIP without ENDSKIP before TCRIT: the refusal names the SKIP.
  std::string deck = sections("", "WELLSTRE\n 'G' 1.0 0.0 /\n/\n");
  deck.insert(deck.find("TCRIT"), "SKIP\n -- ENDSKIP is missing\n");
  import(deck, reason);
  EXPECT_EQ(reason, "SKIP at line " + std::to_string(line_of(deck, "SKIP")) +
                        " has no ENDSKIP: the rest of the file is not read. Before it the file "
                        "gives no TCRIT, PCRIT or MW.");
  // Behind the fluid, a SKIP300 without ENDSKIP leaves out WELLSTRE: the
  // notice names the SKIP.
  deck = sections("", "SKIP300\nWELLSTRE\n 'G' 1.0 0.0 /\n/\n");
  e300_fluid rec = import(deck, reason);
  ASSERT_EQ(reason, "");
  EXPECT_DOUBLE_EQ(rec.tc(2), 617.7);
  EXPECT_DOUBLE_EQ(rec.z_oil(2), 0.3);
  EXPECT_NE(rec.notice.find("SKIP300 at line " + std::to_string(line_of(deck, "SKIP300")) +
                            " has no ENDSKIP: the rest of the file is not read."),
            std::string::npos)
      << rec.notice;
  // A SKIP that a record's lost slash runs into.
  deck = edited(sections("", ""), " 100 /", " 100\nSKIP");
  import(deck, reason);
  EXPECT_EQ(reason, "SKIP at line " + std::to_string(line_of(deck, "SKIP")) +
                        " has no ENDSKIP: the rest of the file is not read. The record of RTEMP "
                        "before it is not closed by a /.");
  // END inside the record of ZMF.
  deck = edited(sections("", ""), " 0.3 /", "END\n 0.3 /");
  import(deck, reason);
  EXPECT_EQ(reason, "END at line " + std::to_string(line_of(deck, "END")) +
                        " ends the file inside the record of ZMF.");
  // END where no record is open ends the deck without a word.
  deck = sections("", "END\n");
  rec = import(deck, reason);
  ASSERT_EQ(reason, "");
  EXPECT_EQ(rec.notice.find("END"), std::string::npos) << rec.notice;
  // In an included file, the file is named with the line.
  write("props.inc", "-- properties\nTCRIT\n 190.6 617.7 /\nSKIP\nPCRIT\n 46.0 21.1 /\n");
  deck = edited(sections("", ""), "TCRIT\n 190.6 617.7 /\nPCRIT\n 46.0 21.1 /\n",
                "INCLUDE\n 'props.inc' /\n");
  int status = -9;
  parse_e300_file(write("deck.data", deck), rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason,
            "SKIP at line 4 of props.inc has no ENDSKIP: the rest of the file is not read. Before "
            "it the file gives no PCRIT or MW.");
}

TEST_F(DeckFiles, ReportListsNameKeywordsALineEachAndIncludePathsTakeBackslashes) {
  std::string reason;
  // RPTPROPS as another tool writes it: a name a line.
  const std::string report = "RPTPROPS\n TCRIT\n PCRIT\n MW\n BIC\n EOS\n/\n";
  for (const std::string& deck : {sections(report, ""), sections("", "") + "PROPS\n" + report,
                                  edited(sections("", ""), "TCRIT", report + "TCRIT")}) {
    SCOPED_TRACE(deck);
    const e300_fluid rec = import(deck, reason);
    EXPECT_EQ(reason, "");
    if (!reason.empty()) continue;
    EXPECT_DOUBLE_EQ(rec.tc(1), 190.6);
    EXPECT_DOUBLE_EQ(rec.tc(2), 617.7);
    EXPECT_DOUBLE_EQ(rec.mw(2), 142.28);
    EXPECT_EQ(rec.eos_code, 2);
    EXPECT_EQ(rec.notice.find("given"), std::string::npos) << rec.notice;
  }
  // A report list that lost its slash still ends at a keyword with values.
  const e300_fluid lost =
      import(edited(sections("", ""), "TCRIT", "RPTPROPS\n PCRIT\n MW\nTCRIT"), reason);
  ASSERT_EQ(reason, "");
  EXPECT_DOUBLE_EQ(lost.tc(2), 617.7);

  // INCLUDE paths written on Windows.
  write("inc/props.inc", "TCRIT\n 190.6 617.7 /\nPCRIT\n 46.0 21.1 /\n");
  write("inc/deeper/mw.inc", "MW\n 16.04 142.28 /\n");
  std::string deck = edited(sections("", ""), "TCRIT\n 190.6 617.7 /\nPCRIT\n 46.0 21.1 /\n",
                            "INCLUDE\n 'inc\\props.inc' /\nINCLUDE\n inc\\deeper\\mw.inc /\n");
  deck = edited(deck, "MW\n 16.04 142.28 /\n", "");
  e300_fluid rec;
  int status = -9;
  parse_e300_file(write("deck.data", deck), rec, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_DOUBLE_EQ(rec.tc(2), 617.7);
  EXPECT_NEAR(rec.pc(2), 21.1 * 0.986923, 1e-9);
  EXPECT_DOUBLE_EQ(rec.mw(2), 142.28);
}

}  // namespace
}  // namespace varnok
