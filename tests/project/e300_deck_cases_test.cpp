// Decks as simulators' own test decks write them: report requests that name
// keywords, sections, END and SKIP blocks, keywords in any case, included
// files missing where no fluid is read, and what the reader keeps.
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

std::filesystem::path case_deck(const std::string& name) {
  return std::filesystem::path(VARNOK_FIXTURES) / "e300" / "cases" / name;
}

// The two-component fluid of the sample decks (METRIC, PR, 100 degC).
void expect_sample_fluid(const e300_fluid& rec) {
  EXPECT_EQ(rec.units, e300_metric);
  EXPECT_EQ(rec.ncomp, 2);
  EXPECT_EQ(rec.eos_code, 2);
  EXPECT_NEAR(rec.t_res, 373.15, 1e-9);
  EXPECT_EQ(rec.names(1), "C1");
  EXPECT_EQ(rec.names(2), "C10");
  EXPECT_DOUBLE_EQ(rec.tc(1), 190.6);
  EXPECT_DOUBLE_EQ(rec.tc(2), 617.7);
  EXPECT_NEAR(rec.pc(2), 21.1 * 0.986923, 1e-9);
  EXPECT_DOUBLE_EQ(rec.omega(2), 0.49);
  EXPECT_DOUBLE_EQ(rec.mw(2), 142.28);
  EXPECT_DOUBLE_EQ(rec.zcrit(1), 0.286);
  EXPECT_DOUBLE_EQ(rec.z_oil(1), 0.7);
  EXPECT_DOUBLE_EQ(rec.z_oil(2), 0.3);
  EXPECT_EQ(rec.notice.find("given"), std::string::npos) << rec.notice;
}

TEST(E300DeckCases, ReportRequestsNamingKeywordsAreNotKeywords) {
  for (const char* name : {"rptrst_mnemonic_lines.DATA", "rptrst_zmf_last_line.DATA",
                           "rptsol_xmf_line.DATA", "zmfvd_in_props_rptrst_lines.DATA",
                           "rptrst_one_line_control.DATA", "summary_section_control.DATA"}) {
    SCOPED_TRACE(name);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    parse_e300_file(case_deck(name), rec, reason, status);
    ASSERT_EQ(status, 0) << reason;
    expect_sample_fluid(rec);
  }
}

// The sample fluid as one text, in sections; extra is put in at the marks.
std::string sample(const std::string& runspec, const std::string& props,
                   const std::string& solution, const std::string& schedule) {
  return "RUNSPEC\nMETRIC\nDIMENS\n1 1 1 /\nTABDIMS\n/\nCOMPS\n2 /\n" + runspec +
         "GRID\nPORO\n 0.2 /\nEDIT\nPROPS\nNCOMPS\n2 /\nEOS\nPR /\nCNAMES\nC1 C10 /\n" + props +
         "TCRIT\n190.6 617.7 /\nPCRIT\n46.0 21.1 /\nACF\n0.008 0.49 /\nMW\n16.04 142.28 /\n"
         "ZCRIT\n0.286 0.25 /\nRTEMP\n100 /\nREGIONS\nSOLUTION\n" +
         solution + "ZMF\n0.7 0.3 /\nSUMMARY\nSCHEDULE\n" + schedule + "TSTEP\n1 /\nEND\n";
}

TEST(E300DeckCases, EveryRecordEndsAtItsOwnSlash) {
  const struct {
    const char* what;
    std::string deck;
  } cases[] = {
      {"RPTSCHED, a name a line", sample("", "", "", "RPTSCHED\nPRESSURE\nZMF\nXMF\nDENO\n/\n")},
      {"RPTPROPS in PROPS", sample("", "RPTPROPS\nXMF\nYMF\nZMF\n/\n", "", "")},
      {"RPTSOL with ZMF last", sample("", "", "RPTSOL\n PRESSURE\n ZMF\n/\n", "")},
      {"a request the reader does not know",
       sample("", "", "RPTFOO\n XMF\n YMF\n/\n", "RPTBAR\nFREQ=2\nZMF\n/\n")},
      {"ZMF standing in SCHEDULE is not the oil",
       sample("", "", "", "ZMF\n0.5 0.5 /\nXMF\n0.1 0.9 /\n")},
      {"TCRIT standing in GRID is not the fluid's", sample("", "", "", "")},
      {"flags and keywords the reader does not know",
       sample("OIL\nGAS\nFOOFLAG\nSTART\n 1 JAN 2000 /\n", "FOOFLAG\nSWFN\n0 0 0\n1 1 0 /\n",
              "EQUIL\n 1000 200 /\nFOOFLAG\n", "WCONPROD\n P1 OPEN ORAT 100 /\n/\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string deck = c.deck;
    if (std::string(c.what).starts_with("TCRIT standing"))
      deck.replace(deck.find("PORO"), 4, "TCRIT\n 1.0 2.0 /\nPORO");
    e300_fluid rec;
    std::string reason;
    int status = -9;
    parse_e300(e300_working_copy(deck), rec, reason, status);
    ASSERT_EQ(status, 0) << reason;
    expect_sample_fluid(rec);
  }
}

TEST(E300DeckCases, EndEndsTheDeckAndSkipBlocksArePassedOver) {
  const std::string later = "TCRIT\n 1.0 2.0 /\nZMF\n 0.5 0.5 /\n";
  const struct {
    const char* what;
    std::string deck;
  } cases[] = {
      {"after END", sample("", "", "", "") + later},
      {"SKIP", sample("", "SKIP\n" + later + "ENDSKIP\n", "", "")},
      {"SKIP100", sample("", "", "SKIP100\n" + later + "ENDSKIP\n", "")},
      {"SKIP300 in lower case", sample("", "skip300\n" + later + "endskip\n", "", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    parse_e300(e300_working_copy(c.deck), rec, reason, status);
    ASSERT_EQ(status, 0) << reason;
    expect_sample_fluid(rec);
  }
}

TEST(E300DeckCases, KeywordsAreReadWhateverTheirCase) {
  const std::string head = "LAB\nNCOMPS\n 3 /\nPCRIT\n 45 37 21 /\nMW\n 16 58 142 /\n";
  for (const char* tcrit : {"TCRIT", "Tcrit", "tcrit", "tCrit"}) {
    for (const char* bic : {"BIC", "Bic", "bic"}) {
      SCOPED_TRACE(std::string(tcrit) + " " + bic);
      const std::string deck = head + tcrit + "\n 190 425 617 /\n" + bic +
                               "\n 0.01 /\n 0.02 0.03 /\nzi\n 0.5 0.3 0.2 /\ncnames\n A B C /\n";
      e300_fluid rec;
      std::string reason;
      int status = -9;
      parse_e300(e300_working_copy(deck), rec, reason, status);
      ASSERT_EQ(status, 0) << reason;
      EXPECT_DOUBLE_EQ(rec.tc(3), 617.0);
      EXPECT_TRUE(rec.has_bic) << rec.notice;
      EXPECT_DOUBLE_EQ(rec.bic(3, 2), 0.03);
      EXPECT_DOUBLE_EQ(rec.bic(1, 2), 0.01);
      EXPECT_EQ(rec.names(2), "B");
    }
  }
}

class DeckFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::unique_test_dir("varnok_e300_cases");
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  std::filesystem::path dir_;
};

TEST_F(DeckFolder, AMissingIncludeWhereNoFluidIsReadIsNamedNotRefused) {
  const struct {
    const char* section;
    bool read;
  } cases[] = {{"GRID", true},     {"EDIT", true},     {"REGIONS", true}, {"SUMMARY", true},
               {"SCHEDULE", true}, {"RUNSPEC", false}, {"PROPS", false},  {"SOLUTION", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    std::string deck = sample("", "", "", "");
    const std::string at = std::string(c.section) + "\n";
    deck.insert(deck.find(at) + at.size(), "INCLUDE\n 'absent.inc' /\n");
    const std::filesystem::path path = write("deck.data", deck);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    parse_e300_file(path, rec, reason, status);
    if (!c.read) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(reason, "The file absent.inc that INCLUDE names cannot be opened.");
      continue;
    }
    ASSERT_EQ(status, 0) << reason;
    expect_sample_fluid(rec);
    // The import's notice names the file it did not read.
    EXPECT_NE(rec.notice.find("The file absent.inc that INCLUDE names in the " +
                              std::string(c.section) + " section cannot be opened; it is not read."),
              std::string::npos)
        << rec.notice;
    e300_lines lines;
    e300_read_deck(path, lines, reason, status);
    ASSERT_EQ(status, 0) << reason;
    const e300_deck read(lines);
    ASSERT_EQ(read.notices().size(), 1u);
    EXPECT_EQ(read.notices().front(), "The file absent.inc that INCLUDE names in the " +
                                          std::string(c.section) +
                                          " section cannot be opened; it is not read.");
  }
  // A deck's own text never reads as a notice of the reader.
  const e300_deck own(e300_working_copy(std::string("LAB\n\x02not a notice\n")));
  EXPECT_TRUE(own.notices().empty());
  // A deck without sections may hold its fluid anywhere.
  const std::filesystem::path bare =
      write("bare.data", "LAB\nNCOMPS\n 1 /\nINCLUDE\n 'absent.inc' /\nTCRIT\n 190 /\n");
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(bare, rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason, "The file absent.inc that INCLUDE names cannot be opened.");
}

TEST_F(DeckFolder, OnlyWhatTheImportReadsIsKept) {
  // A grid array of 2,000,000 values in a file included 20 times: scanned,
  // not kept.
  std::string poro = "PORO\n";
  for (int k = 0; k < 5000; ++k) {
    for (int v = 0; v < 20; ++v) poro += " 0.2";
    poro += "\n";
  }
  write("poro.inc", poro + "/\n");
  std::string grid;
  for (int k = 0; k < 20; ++k) grid += "INCLUDE\n 'poro.inc' /\n";
  std::string deck = sample("", "", "", "");
  deck.insert(deck.find("GRID\n") + 5, grid);
  const std::filesystem::path path = write("deck.data", deck);
  e300_lines lines;
  std::string reason;
  int status = -9;
  e300_read_deck(path, lines, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_LT(lines.size(), 100u);
  e300_fluid rec;
  parse_e300_file(path, rec, reason, status);
  ASSERT_EQ(status, 0) << reason;
  expect_sample_fluid(rec);
}

TEST_F(DeckFolder, KeptValuesPastTheBoundAreRefused) {
  // ZMF records of 10,000 values each, from one small file included
  // again and again: past the bound of the values kept.
  std::string zmf = "ZMF\n";
  for (int k = 0; k < 200; ++k) {
    for (int v = 0; v < 50; ++v) zmf += " 1";
    zmf += "\n";
  }
  write("zmf.inc", zmf + "/\n");
  constexpr long long kPerFile = 200 * 50;
  std::string deck = "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 16 /\n";
  for (long long n = 0; n * kPerFile <= kE300MaxDeckValues; ++n) deck += "INCLUDE\n 'zmf.inc' /\n";
  const std::filesystem::path path = write("deck.data", deck);
  const std::string why = "The deck's fluid keywords hold more than " +
                          std::to_string(kE300MaxDeckValues) +
                          " values (at ZMF); the import stops there.";
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(path, rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason, why);
  // The same from a working copy of a text.
  std::string text = "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 16 /\n";
  for (long long n = 0; n * kPerFile <= kE300MaxDeckValues; ++n) text += zmf + "/\n";
  reason.clear();
  status = -9;
  parse_e300(e300_working_copy(text), rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason, why);
}

// What the import reads of a deck is the same whether the deck comes from
// disk (where only the kept keywords are held) or from its text, also for
// decks damaged line by line.
TEST_F(DeckFolder, ADeckFromDiskReadsAsItsText) {
  std::vector<std::string> decks;
  for (const char* name :
       {"metric.data", "zmfvd_two_regions.data", "compvd_gas_cap.data",
        "cases/rptsol_xmf_line.DATA", "cases/summary_section_control.DATA", "surface_eos.data"}) {
    std::ifstream in(std::filesystem::path(VARNOK_FIXTURES) / "e300" / name, std::ios::binary);
    decks.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(decks.back().empty()) << name;
  }
  decks.push_back(sample("OIL\nFOOFLAG\n", "RPTPROPS\nZMF\n/\nSKIP\nTCRIT\n1 2 /\nENDSKIP\n",
                         "RPTFOO\n XMF\n/\n", "ZMF\n0.5 0.5 /\n"));
  // Whole, and the last two damaged line by line.
  std::vector<std::string> variants = decks;
  for (std::size_t d = decks.size() - 2; d < decks.size(); ++d) {
    const std::string& deck = decks[d];
    std::vector<std::string> lines;
    for (std::size_t a = 0, b; a < deck.size(); a = b + 1) {
      b = deck.find('\n', a);
      if (b == std::string::npos) b = deck.size();
      lines.push_back(deck.substr(a, b - a));
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::string dropped, doubled, unslashed;
      for (std::size_t j = 0; j < lines.size(); ++j) {
        std::string line = lines[j];
        if (j != k) dropped += line + "\n";
        doubled += line + "\n" + (j == k ? line + "\n" : "");
        if (j == k && line.find('/') != std::string::npos) line.erase(line.find('/'), 1);
        unslashed += line + "\n";
      }
      variants.insert(variants.end(), {dropped, doubled, unslashed});
    }
  }
  for (const std::string& text : variants) {
    const std::filesystem::path path = write("deck.data", text);
    e300_fluid from_disk, from_text;
    std::string why_disk, why_text;
    int status_disk = -9, status_text = -9;
    parse_e300_file(path, from_disk, why_disk, status_disk);
    parse_e300(e300_working_copy(text), from_text, why_text, status_text);
    ASSERT_EQ(status_disk, status_text) << why_disk << " / " << why_text << "\n" << text;
    ASSERT_EQ(why_disk, why_text) << text;
    if (status_disk != 0) continue;
    ASSERT_EQ(from_disk.notice, from_text.notice) << text;
    for (int i = 1; i <= from_text.ncomp; ++i) {
      ASSERT_EQ(from_disk.names(i), from_text.names(i)) << text;
      ASSERT_EQ(from_disk.tc(i), from_text.tc(i)) << text;
      ASSERT_EQ(from_disk.zcrit(i), from_text.zcrit(i)) << text;
      ASSERT_EQ(from_disk.z_oil(i), from_text.z_oil(i)) << text;
      ASSERT_EQ(from_disk.z_gas(i), from_text.z_gas(i)) << text;
      for (int j = 1; j <= from_text.ncomp; ++j)
        ASSERT_EQ(from_disk.bic(i, j), from_text.bic(i, j)) << text;
    }
  }
}

}  // namespace
}  // namespace varnok
