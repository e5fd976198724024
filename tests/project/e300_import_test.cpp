#include "project/e300_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_dirs.h"

namespace varnok {
namespace {

constexpr double R = 82.0575;

std::string fixture(const std::string& name) {
  return std::string(VARNOK_FIXTURES) + "/e300/" + name;
}

e300_fluid parse_text(const std::string& text, int& status, std::string* why = nullptr) {
  e300_fluid rec;
  std::string reason;
  parse_e300(e300_working_copy(text), rec, reason, status);
  if (why) *why = reason;
  return rec;
}

// A deck that reads. Many decks here hold only the keywords of the rule
// they show: the import reads them, and its final check refuses them only
// for the critical data they leave out (TCRIT, PCRIT or MW, not given).
e300_fluid parse_ok(const std::string& text) {
  int status = -9;
  std::string reason;
  e300_fluid rec = parse_text(text, status, &reason);
  const bool left_out = (!rec.has_tc && reason == "The file gives no critical temperatures "
                                                  "(TCRIT), or they cannot be read.") ||
                        (rec.has_tc && !rec.has_pc &&
                         reason == "The file gives no critical pressures (PCRIT), or they "
                                   "cannot be read.") ||
                        (rec.has_tc && rec.has_pc && !rec.has_mw &&
                         reason == "The file gives no molar masses (MW), or they cannot be read.");
  if (status != 0) {
    EXPECT_TRUE(left_out) << reason << "\n" << text;
  }
  return rec;
}

// The three-component fluid of the unit-set decks, in K, atm and cm3/mol.
struct Comp {
  const char* name;
  double tc, pc, omega, mw, vc, shift, parachor;
};
const Comp kDeckFluid[] = {{"C1", 190.56, 45.39, 0.011, 16.043, 98.6, -0.154, 77.0},
                           {"CO2", 304.12, 72.80, 0.225, 44.01, 94.07, -0.082, 78.0},
                           {"NC10", 617.7, 20.82, 0.4923, 142.285, 624.0, 0.085, 433.5}};

TEST(E300Import, EveryUnitSetGivesTheSameFluid) {
  const struct {
    const char* file;
    int units;
  } decks[] = {{"metric.data", e300_metric},
               {"lab.data", e300_lab},
               {"field.data", e300_field},
               {"pvtm.data", e300_pvt}};
  for (const auto& d : decks) {
    SCOPED_TRACE(d.file);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    parse_e300_file(fixture(d.file), rec, reason, status);
    ASSERT_EQ(status, 0) << reason;
    EXPECT_EQ(rec.units, d.units);
    EXPECT_EQ(rec.ncomp, 3);
    EXPECT_EQ(rec.cells, 1);
    EXPECT_EQ(rec.eos_code, 3);
    EXPECT_NEAR(rec.t_res, 373.15, 1e-9);
    for (int i = 1; i <= 3; ++i) {
      const Comp& c = kDeckFluid[i - 1];
      EXPECT_EQ(rec.names(i), c.name);
      EXPECT_NEAR(rec.tc(i), c.tc, 1e-5);
      // METRIC bars go to atm by the program's factor 0.986923.
      EXPECT_NEAR(rec.pc(i), c.pc, 2e-5 * c.pc);
      EXPECT_NEAR(rec.omega(i), c.omega, 1e-12);
      EXPECT_NEAR(rec.mw(i), c.mw, 1e-12);
      EXPECT_NEAR(rec.zcrit(i), c.vc * c.pc / R / c.tc, 1e-5);
      EXPECT_NEAR(rec.vshift(i), c.shift, 1e-12);
    }
    EXPECT_DOUBLE_EQ(rec.bic(2, 1), 0.1);
    EXPECT_DOUBLE_EQ(rec.bic(1, 3), 0.042);
    EXPECT_DOUBLE_EQ(rec.bic(3, 2), 0.115);
    EXPECT_DOUBLE_EQ(rec.bic(2, 2), 0.0);
    EXPECT_DOUBLE_EQ(rec.z_oil(1), 0.6);
    EXPECT_DOUBLE_EQ(rec.z_oil(3), 0.3);
    EXPECT_DOUBLE_EQ(rec.z_gas(1), 0.95);
    EXPECT_DOUBLE_EQ(rec.z_gas(2), 0.05);
  }
}

TEST(E300Import, SurfaceEosCommentsAndUnknownKeywordsLeaveTheReservoirFluid) {
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(fixture("surface_eos.data"), rec, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_EQ(rec.units, e300_metric);  // not LAB from the title, not FIELD
  EXPECT_EQ(rec.ncomp, 4);
  EXPECT_EQ(rec.cells, 300);
  EXPECT_EQ(rec.eos_code, 2);  // EOSS SRK is the surface model; no PRCORR
  EXPECT_NEAR(rec.t_res, 353.15, 1e-9);
  const char* names[] = {"N2", "C1", "C2", "C7+"};
  const double tc[] = {126.2, 190.6, 305.3, 640.0};
  const double mw[] = {28.01, 16.04, 30.07, 180.0};
  const double zc[] = {0.29, 0.286, 0.279, 0.25};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(rec.names(i), names[i - 1]);
    EXPECT_DOUBLE_EQ(rec.tc(i), tc[i - 1]);
    EXPECT_DOUBLE_EQ(rec.mw(i), mw[i - 1]);     // not MWS
    EXPECT_DOUBLE_EQ(rec.zcrit(i), zc[i - 1]);  // ZCRIT, not VCRITVIS or ZCRITVIS
  }
  EXPECT_NEAR(rec.pc(1), 33.9 * 0.986923, 1e-9);
  EXPECT_DOUBLE_EQ(rec.omega(4), 0.45);
  EXPECT_DOUBLE_EQ(rec.vshift(1), -0.15);
  // BIC packed on one line is read as the lower triangle in order.
  EXPECT_DOUBLE_EQ(rec.bic(2, 1), 0.02);
  EXPECT_DOUBLE_EQ(rec.bic(3, 1), 0.04);
  EXPECT_DOUBLE_EQ(rec.bic(3, 2), 0.005);
  EXPECT_DOUBLE_EQ(rec.bic(4, 1), 0.1);
  EXPECT_DOUBLE_EQ(rec.bic(2, 4), 0.04);
  EXPECT_DOUBLE_EQ(rec.bic(4, 3), 0.01);
  EXPECT_DOUBLE_EQ(rec.z_oil(2), 0.6);
  EXPECT_DOUBLE_EQ(rec.z_gas(2), 0.9);
  EXPECT_DOUBLE_EQ(rec.z_gas(4), 0.0);
}

// Decks of one rule each; head holds the unit set and the count.
const std::string kHead = "METRIC\nNCOMPS\n 3 /\n";

TEST(E300Import, KeywordsAreFirstTokensNotPiecesOfWords) {
  // A title with LAB inside a word and after the first token.
  EXPECT_EQ(parse_ok("TITLE\n LABORATORY and LAB data\nFIELD\nCOMPS\n 2 /\n").units, e300_field);
  EXPECT_EQ(parse_ok("TITLE\nLAB sample\nFIELD\nCOMPS\n 2 /\n").units, e300_field);
  EXPECT_EQ(parse_ok("PVTM\nCOMPS\n 2 /\n").units, e300_pvt);
  EXPECT_EQ(parse_ok("PVT-M\nCOMPS\n 2 /\n").units, e300_pvt);
  EXPECT_EQ(parse_ok("LAB /\nCOMPS\n 2 /\n").units, e300_lab);
  // MWS and VCRITVIS are other keywords.
  e300_fluid a = parse_ok(kHead + "MWS\n 1 2 3 /\nMW\n 16 30 44 /\nVCRITVIS\n 1 1 1 /\n");
  EXPECT_DOUBLE_EQ(a.mw(2), 30.0);
  EXPECT_FALSE(a.has_zcrit);
  // SSH and SSHIFT both name the shifts.
  EXPECT_DOUBLE_EQ(parse_ok(kHead + "SSH\n 0.1 0.2 0.3 /\n").vshift(3), 0.3);
  // NCOMPS and COMPS that agree.
  EXPECT_EQ(parse_ok("FIELD\nCOMPS\n 2 /\nNCOMPS\n 2 /\n").ncomp, 2);
  // A line is read whole: a keyword beyond column 150 is a keyword.
  int status = -9;
  std::string reason;
  EXPECT_DOUBLE_EQ(parse_ok(kHead + std::string(150, ' ') + "TCRIT\n 1 2 3 /\n").tc(3), 3.0);
  // An indented comment is a comment; a comment after data is dropped.
  e300_fluid b = parse_ok(kHead + " -- TCRIT\nTCRIT -- K\n 100 200 -- two\n 300 /\n");
  EXPECT_DOUBLE_EQ(b.tc(1), 100.0);
  EXPECT_DOUBLE_EQ(b.tc(3), 300.0);
  EXPECT_EQ(b.notice.find("TCRIT"), std::string::npos) << b.notice;
  // A byte-order mark before the first keyword, in a text and in a file.
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(parse_ok(bom + "FIELD\nCOMPS\n 2 /\n").units, e300_field);
  const std::filesystem::path dir = test::unique_test_dir("varnok_e300_bom");
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "bom.data";
  std::ofstream(path, std::ios::binary)
      << bom << "LAB\r\nCOMPS\r\n 2 /\r\nTCRIT\r\n 190 304 /\r\nPCRIT\r\n 45 72 /\r\n"
      << "MW\r\n 16 44 /\r\n";
  e300_fluid from_file;
  status = -9;
  parse_e300_file(path, from_file, reason, status);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << reason;
  EXPECT_EQ(from_file.units, e300_lab);
}

TEST(E300Import, EquationOfStateRecord) {
  const struct {
    const char* deck;
    int eos;
  } cases[] = {
      {"PRCORR\nEOS\n  PR/\n", 3},  // PRCORR anywhere, also before EOS
      {"EOS\n  PR/\n", 2},          {"EOS\n  SRK/\n", 1},
      {"EOS\n  SRK/\nPRCORR\n", 1}, {"EOSS\n SRK /\n", 2},  // the surface model only
      {"EOS\n 'PR' /\n", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ok(kHead + c.deck).eos_code, c.eos) << c.deck;
  }
}

TEST(E300Import, UnitConversions) {
  e300_fluid f = parse_ok(
      "FIELD\nNCOMPS\n 1 /\nRTEMP\n 100 /\nTCRIT\n 671.67 /\nPCRIT\n 14.69595 /\nVCRIT\n 1.0 /\n");
  EXPECT_NEAR(f.t_res, 310.928, 5e-4);
  EXPECT_NEAR(f.tc(1), 373.15, 1e-9);
  EXPECT_NEAR(f.pc(1), 1.0, 1e-12);
  EXPECT_NEAR(f.zcrit(1), 62.4484351099851 * 1.0 / R / 373.15, 1e-12);
  e300_fluid m = parse_ok("METRIC\nNCOMPS\n 1 /\nRTEMP\n 100 /\nPCRIT\n 1 /\n");
  EXPECT_NEAR(m.t_res, 373.15, 1e-9);
  EXPECT_NEAR(m.pc(1), 0.986923, 1e-12);
  // VCRIT wins over ZCRIT also when ZCRIT comes first.
  e300_fluid l =
      parse_ok("LAB\nNCOMPS\n 1 /\nZCRIT\n 0.3 /\nTCRIT\n 300 /\nPCRIT\n 40 /\nVCRIT\n 150 /\n");
  EXPECT_NEAR(l.zcrit(1), 150.0 * 40.0 / R / 300.0, 1e-12);
}

TEST(E300Import, ValueListRules) {
  // Repeat counts, commas, quoted and bare names; a name list that ends
  // early leaves the default names, and says so.
  e300_fluid a = parse_ok(
      "LAB\nNCOMPS\n 4 /\nCNAMES\n 'C1' N2 /\nACF\n 2*0.1, 0.3 0.4 /\n"
      "MW\n 3*16 44 /\n");
  EXPECT_EQ(a.names(2), "N2");
  EXPECT_EQ(a.names(3), "C3");
  EXPECT_EQ(a.names(4), "C4");
  EXPECT_NE(a.notice.find("CNAMES gives 2 names for 4 components; the others are named C3, C4."),
            std::string::npos)
      << a.notice;
  EXPECT_DOUBLE_EQ(a.omega(2), 0.1);
  EXPECT_DOUBLE_EQ(a.omega(3), 0.3);
  EXPECT_DOUBLE_EQ(a.omega(4), 0.4);
  EXPECT_DOUBLE_EQ(a.mw(1), 16.0);
  EXPECT_DOUBLE_EQ(a.mw(4), 44.0);
  // A name is cut to 20 characters.
  EXPECT_EQ(parse_ok("LAB\nNCOMPS\n 1 /\nCNAMES\n ABCDEFGHIJKLMNOPQRSTUVWXYZ /\n").names(1),
            "ABCDEFGHIJKLMNOPQRST");
  // A value that is no number: the property is not given, the import goes on.
  e300_fluid b = parse_ok(kHead + "TCRIT\n 100 abc 300 /\nMW\n 1 2 3 /\n");
  EXPECT_FALSE(b.has_tc);
  EXPECT_DOUBLE_EQ(b.tc(1), 0.0);
  EXPECT_TRUE(b.has_mw);
}

TEST(E300Import, InteractionRows) {
  // A slash ends a row; the next row starts on the next line.
  e300_fluid a = parse_ok(kHead + "BIC\n 0.01 /\n 0.02, 0.03 /\n");
  EXPECT_DOUBLE_EQ(a.bic(1, 2), 0.01);
  EXPECT_DOUBLE_EQ(a.bic(3, 1), 0.02);
  EXPECT_DOUBLE_EQ(a.bic(2, 3), 0.03);
  // Rows that each close with a slash, and a row broken over two lines.
  e300_fluid b = parse_ok("LAB\nNCOMPS\n 4 /\nBIC\n 0.01 /\n 0.02 0.03 /\n 0.04 0.05\n 0.06 /\n");
  EXPECT_DOUBLE_EQ(b.bic(3, 2), 0.03);
  EXPECT_DOUBLE_EQ(b.bic(4, 1), 0.04);
  EXPECT_DOUBLE_EQ(b.bic(4, 3), 0.06);
  // Text after a row's closing slash is a note; the next row is on the next line.
  e300_fluid c =
      parse_ok("LAB\nNCOMPS\n 4 /\nBIC\n 0.01 / C2\n 0.02 0.03 / C3 row\n 0.04 0.05 0.06 / C4\n");
  EXPECT_DOUBLE_EQ(c.bic(2, 1), 0.01);
  EXPECT_DOUBLE_EQ(c.bic(3, 1), 0.02);
  EXPECT_DOUBLE_EQ(c.bic(3, 2), 0.03);
  EXPECT_DOUBLE_EQ(c.bic(4, 1), 0.04);
  EXPECT_DOUBLE_EQ(c.bic(4, 3), 0.06);
}

TEST(E300Import, CompositionForms) {
  // Grid form: the first cell of each component, zeros included.
  e300_fluid g = parse_ok("LAB\nDIMENS\n 1 1 1 /\nNCOMPS\n 3 /\nZMF\n 0.5 0.0\n 0.5 /\n");
  EXPECT_DOUBLE_EQ(g.z_oil(1), 0.5);
  EXPECT_DOUBLE_EQ(g.z_oil(2), 0.0);
  EXPECT_DOUBLE_EQ(g.z_oil(3), 0.5);
  e300_fluid g4 =
      parse_ok("LAB\nDIMENS\n 2 2 1 /\nNCOMPS\n 3 /\nZMF\n 4*0.7\n 2*0.1 2*0.2\n 4*0.2 /\n");
  EXPECT_DOUBLE_EQ(g4.z_oil(1), 0.7);
  EXPECT_DOUBLE_EQ(g4.z_oil(2), 0.1);
  EXPECT_DOUBLE_EQ(g4.z_oil(3), 0.2);
  // A large grid is walked by its repeat counts.
  e300_fluid big =
      parse_ok("LAB\nDIMENS\n 1000 1000 10 /\nNCOMPS\n 2 /\nZMF\n 10000000*0.25 10000000*0.75 /\n");
  EXPECT_DOUBLE_EQ(big.z_oil(2), 0.75);
  // Depth table: the depth alone on its line, the fractions four to a line.
  e300_fluid d = parse_ok(
      "LAB\nNCOMPS\n 5 /\nZMFVD\n100.0\n 0.1 0.2 0.3 0.2\n 0.2\n1000.0\n"
      " 0.9 0.0 0.0 0.0\n 0.1\n/\n");
  EXPECT_DOUBLE_EQ(d.z_oil(1), 0.1);
  EXPECT_DOUBLE_EQ(d.z_oil(5), 0.2);
  EXPECT_DOUBLE_EQ(parse_ok(kHead + "ZI\n 0.2 0.3 0.5 /\n").z_oil(3), 0.5);
  // COMPVD rows end with the phase flag and the saturation pressure.
  EXPECT_DOUBLE_EQ(parse_ok(kHead + "COMPVD\n 50 0.2 0.3 0.5 1 200 /\n").z_oil(3), 0.5);
}

TEST(E300Import, InjectionStream) {
  // The name alone on its line, the fractions on the following ones.
  e300_fluid a = parse_ok(kHead + "WELLSTRE\n 'GAS'\n 0.7 0.2\n 0.1 /\n/\n");
  EXPECT_DOUBLE_EQ(a.z_gas(3), 0.1);
  // The fractions go on over the next line whatever the first one sums to.
  e300_fluid b = parse_ok(kHead + "WELLSTRE\n GAS 0.9 0.0995\n 0.0005 /\n");
  EXPECT_DOUBLE_EQ(b.z_gas(2), 0.0995);
  EXPECT_DOUBLE_EQ(b.z_gas(3), 0.0005);
  // Missing: the pure first component.
  for (const std::string& deck : {kHead}) {
    e300_fluid c = parse_ok(deck);
    EXPECT_FALSE(c.has_z_gas);
    EXPECT_DOUBLE_EQ(c.z_gas(1), 1.0);
    EXPECT_DOUBLE_EQ(c.z_gas(2), 0.0);
  }
}

// The optional keywords a deck does not give are named in one notice.
TEST(E300Import, AbsentOptionalKeywordsAreNamedInTheNotice) {
  EXPECT_EQ(
      parse_ok(kHead + "TCRIT\n 1 2 3 /\nPCRIT\n 1 2 3 /\nMW\n 1 2 3 /\nACF\n 0 0 0 /\n").notice,
      "The file gives no RTEMP, CNAMES, VCRIT/ZCRIT, SSHIFT, BIC, ZMF, WELLSTRE; "
      "their defaults are used.|The file gives no EOS: the equation of state is Peng-Robinson "
      "(PR76), the format's default.");
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(fixture("metric.data"), rec, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_EQ(rec.notice.find("ACF"), std::string::npos) << rec.notice;
}

TEST(E300Import, DefaultsForWhatTheFileDoesNotGive) {
  e300_fluid f = parse_ok("FIELD\nCOMPS\n 3 /\nACF\n 0.1 0.2 0.3 /\n");
  EXPECT_EQ(f.eos_code, 2);  // the format's Peng-Robinson, not the current model
  EXPECT_DOUBLE_EQ(f.t_res, 375.0);
  EXPECT_EQ(f.cells, 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(f.names(i), std::string(1, 'C').append(std::to_string(i)));
    EXPECT_EQ(f.tc(i), 0.0);
    EXPECT_EQ(f.pc(i), 0.0);
    EXPECT_EQ(f.mw(i), 0.0);
    EXPECT_EQ(f.vshift(i), 0.0);
    EXPECT_NEAR(f.zcrit(i), 0.29056 - 0.08775 * f.omega(i), 1e-15);
    EXPECT_DOUBLE_EQ(f.z_oil(i), 1.0 / 3.0);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(f.bic(i, j), 0.0);
  }
  EXPECT_EQ(f.z_gas(1), 1.0);
  EXPECT_EQ(parse_ok("LAB\nCOMPS\n1/\n").eos_code, 2);
}

TEST(E300Import, FailuresNameTheirReason) {
  const struct {
    std::string deck;
    const char* reason_part;
  } cases[] = {
      {"", "unit set"},
      {"-- only\n-- comments\n", "unit set"},
      {"TITLE\n METRIC-like\n", "unit set"},
      {"METRIC\n", "component count"},
      {"METRIC\nNCOMPS\n three /\n", "component count"},
      {"METRIC\nNCOMPS\n", "component count"},
      {"METRIC\nNCOMPS\n 0 /\n", "outside 1 to 40"},
      {"METRIC\nNCOMPS\n 41 /\n", "outside 1 to 40"},
      {"METRIC\nNCOMPS\n -3 /\n", "outside 1 to 40"},
      {"METRIC\nNCOMPS\n 99999999999999999999 /\n", "component count"},
      {"METRIC\nDIMENS\n 0 1 1 /\nNCOMPS\n 3 /\n", "DIMENS"},
      {"METRIC\nDIMENS\n 100000 100000 100000 /\nNCOMPS\n 3 /\n", "DIMENS"},
      {kHead + "RTEMP\n Inf /\n", "RTEMP"},
      {kHead + "TCRIT\n 100 NaN 300 /\n", "TCRIT"},
      {kHead + "PCRIT\n 1e999 1 1 /\n", "PCRIT"},
      {kHead + "BIC\n 0.1\n 0.1 nan /\n", "BIC"},
      {kHead + "ZI\n 0.1 inf 0.2 /\n", "composition"},
      {kHead + "WELLSTRE\n G 0.1 -Infinity 0.2 /\n", "WELLSTRE"},
      {"LAB\nNCOMPS\n 1 /\nTCRIT\n 1e-300 /\nPCRIT\n 1e300 /\nVCRIT\n 1e300 /\n", "VCRIT"},
      // A keyword that is present but cannot be read is named; its default
      // never stands in for it.
      {kHead + "EOS PR /\nPROPS\nPRCORR\n", "The keyword EOS is present but cannot be read."},
      {kHead + "EOS\n RK /\n", "The keyword EOS is present but cannot be read."},
      {kHead + "ACF\n 0.1 0.\x01 0.3 /\n", "The keyword ACF is present but cannot be read."},
      {kHead + "BIC\n 0.01\nMW\n 1 2 3 /\n", "The keyword BIC is present but cannot be read."},
      {kHead + "BIC\n 0.01 /\n 0.02 O.03 /\n", "The keyword BIC is present but cannot be read."},
      {kHead + "ZMF\n 0.5 0.2 0.3 /\n",
       "The keyword ZMF is present but cannot be read."},  // no DIMENS
      {kHead + "ZI\n 0.5 0,2x 0.3 /\n", "The keyword ZI is present but cannot be read."},
      {kHead + "SSHIFT\n 0.1 - 0.3 /\n", "The keyword SSHIFT is present but cannot be read."},
      {kHead + "RTEMP\n 1OO /\n", "The keyword RTEMP is present but cannot be read."},
      {kHead + "CNAMES\n C1 C2 C3 /\nACF\n 0.1 0.2\n",
       "The keyword ACF is present but cannot be read."},
      {kHead + "WELLSTRE\n 'GAS' 0.1\n", "The keyword WELLSTRE is present but cannot be read."},
      // Repeat counts whose sum passes any count a record can hold.
      {[] {
         std::string deck = kHead + "ACF\n";
         for (int line = 0; line < 1000; ++line)
           deck += " 999999999999999*0.1 999999999999999*0.1\n";
         return deck + " /\n";
       }(),
       "The keyword ACF is present but cannot be read."},
  };
  for (const auto& c : cases) {
    int status = 0;
    std::string reason;
    parse_text(c.deck, status, &reason);
    EXPECT_EQ(status, -1) << c.deck;
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.deck << " -> " << reason;
  }
  e300_fluid rec;
  std::string reason;
  int status = 0;
  parse_e300_file(fixture("no_such_file.data"), rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(reason.empty());
}

// Decks that read but give a fluid that cannot be used are refused, the
// reason naming the keyword; the LAB fixture itself is usable.
TEST(E300Import, UnusableFluidsAreRefusedNamingTheKeyword) {
  std::ifstream in(fixture("lab.data"), std::ios::binary);
  const std::string lab((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto with = [&](const std::string& from, const std::string& to, std::string deck = {}) {
    if (deck.empty()) deck = lab;
    const std::size_t at = deck.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) deck.replace(at, from.size(), to);
    return deck;
  };
  const std::string without_vcrit =
      with("VCRIT\n   98.600000000 94.070000000 624.000000000  /\n", "");
  const struct {
    const char* name;
    std::string deck;
    const char* reason;
  } cases[] = {
      {"TCRIT missing", with("TCRIT", "TCRITX"), "The file gives no critical temperatures (TCRIT)"},
      {"PCRIT unreadable", with("45.390000", "45.39x"), "(PCRIT)"},
      {"MW missing", with("MW\n", "MWX\n"), "The file gives no molar masses (MW)"},
      {"Tc negative", with("190.560000", "-190.56"),
       "TCRIT gives component 1 a critical temperature below 1 K"},
      {"Pc zero", with("72.800000", "0.0"),
       "PCRIT gives component 2 a critical pressure below 0.1 atm"},
      {"Mw negative", with("142.285", "-142.285"),
       "MW gives component 3 a molar mass below 1 g/mol"},
      {"Zc from VCRIT above 1.5", with("624.000000000", "62400.0"),
       "VCRIT gives component 3 a critical compressibility factor outside 0 to 1.5"},
      {"Zc zero", with("0.1 0.1 0.1", "0.1 0.0 0.1", without_vcrit),
       "ZCRIT gives component 2 a critical compressibility factor outside 0 to 1.5"},
      {"Zc from a large acentric factor",
       with("0.4923", "3.5", with("ZCRIT", "ZCRITX", without_vcrit)),
       "ACF (Zc from the acentric factor) gives component 3"},
      {"negative oil fraction", with("1000.0  0.6 0.1 0.3", "1000.0  0.6 -0.1 0.3"),
       "ZMFVD gives component 2 a negative mole fraction"},
      {"oil sums to zero", with("1000.0  0.6 0.1 0.3", "1000.0  0 0 0"),
       "The mole fractions of ZMFVD sum to zero"},
      {"negative gas fraction", with("0.95 0.05 0.0", "0.95 0.05 -0.01"),
       "WELLSTRE gives component 3 a negative mole fraction"},
      {"reservoir below 0 K", with("100.0 /", "-300.0 /"),
       "RTEMP gives a reservoir temperature at or below 0 K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    parse_e300(e300_working_copy(c.deck), rec, reason, status);
    EXPECT_EQ(status, -1);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  // The import itself refuses through its own failure.
  const std::filesystem::path dir = test::unique_test_dir("varnok_e300_unusable");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "no_mw.data", std::ios::binary) << with("MW\n", "MWX\n");
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(dir / "no_mw.data", rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(reason.find("(MW)"), std::string::npos) << reason;
  status = -9;
  parse_e300_file(fixture("lab.data"), rec, reason, status);
  EXPECT_EQ(status, 0) << reason;
  EXPECT_TRUE(check_e300_fluid(parse_ok(without_vcrit), reason)) << reason;  // ZCRIT 0.1
  std::filesystem::remove_all(dir);
}

// The import as the command runs it on a text: read, then check.
int import_text(const std::string& text, std::string& reason, e300_fluid* out = nullptr) {
  e300_fluid rec;
  int status = -9;
  parse_e300(e300_working_copy(text), rec, reason, status);
  if (out) *out = rec;
  return status;
}

// A usable three-component deck in LAB units (K, atm), to which a case adds
// its composition records.
const std::string kLab3 =
    "LAB\nNCOMPS\n 3 /\nTCRIT\n 190.6 305.3 640.0 /\nPCRIT\n 45.4 48.2 22.0 /\n"
    "MW\n 16.04 30.07 180.0 /\n";

// Values that would reach the project changed, or below what a project can
// be saved with, are refused, the reason naming the keyword and the row.
TEST(E300Import, RowsAndValuesThatWouldChangeTheDataAreRefused) {
  const struct {
    const char* name;
    std::string deck;
    const char* reason;  // empty: the deck imports
  } cases[] = {
      // Composition rows one value short: the next depth would be a fraction.
      {"ZMFVD short first row, depth alone on its line",
       kLab3 + "ZMFVD\n100.0\n 0.3333 0.3611\n1000.0\n 0.3333 0.3611 0.3056\n/\n",
       "ZMFVD row 1 has too few values: a row holds a depth and 3 mole fractions."},
      {"ZMFVD short first row, one row a line",
       kLab3 + "ZMFVD\n 100 0.3333 0.3611\n 1000 0.3333 0.3611 0.3056 /\n",
       "ZMFVD row 1 has too few"},
      {"ZMFVD short second row", kLab3 + "ZMFVD\n 100 0.3 0.3 0.4\n 1000 0.3 0.3 /\n",
       "ZMFVD row 2 has too few"},
      {"ZMFVD without a row", kLab3 + "ZMFVD\n/\n", "ZMFVD row 1 has too few"},
      {"XMFVD short row", kLab3 + "XMFVD\n 100 0.5 0.5 /\n", "XMFVD row 1 has too few"},
      {"ZI short", kLab3 + "ZI\n 0.5 0.5 /\n", "ZI row 1 has too few values: a row holds 3"},
      {"ZI long", kLab3 + "ZI\n 0.5 0.3 0.1 0.1 /\n",
       "ZI gives 4 values where its one row holds 3"},
      {"COMPVD short row", kLab3 + "COMPVD\n 100 0.5 0.3 0.2 1 150\n 200 0.5 0.3 1 150 /\n",
       "COMPVD row 2 has too few values: a row holds a depth, 3 mole fractions, a phase flag"},
      {"COMPVD row without flag and pressure", kLab3 + "COMPVD\n 100 0.5 0.3 0.2 /\n",
       "COMPVD row 1 has too few"},
      {"COMPVD flag neither 0 nor 1", kLab3 + "COMPVD\n 100 0.5 0.3 0.2 2 150 /\n",
       "COMPVD row 1 gives the phase flag 2, not 1 (liquid) or 0 (vapour)."},
      {"ZMF ends before the last component", kLab3 + "DIMENS\n 2 1 1 /\nZMF\n 2*0.5 2*0.3 /\n",
       "ZMF ends before it gives component 3 (one value for each of the 2 grid cells)."},
      {"WELLSTRE with a fraction left to default", kLab3 + "WELLSTRE\n 'GAS' 0.9 0.1 1* /\n/\n",
       "WELLSTRE row 1 (stream GAS) leaves 1 value to default; mole fractions have no default."},
      {"WELLSTRE whole over two lines", kLab3 + "WELLSTRE\n 'GAS' 0.9\n 0.1 0.0 /\n/\n", ""},
      // Mole fractions outside 0 to 1.
      {"oil fraction above 1", kLab3 + "ZI\n 0.2 1.5 0.1 /\n",
       "ZI gives component 2 a mole fraction of 1.5, above 1."},
      {"depth taken as a fraction in a whole-looking row", kLab3 + "ZMFVD\n 100 0.5 0.5 1000 /\n",
       "ZMFVD gives component 3 a mole fraction of 1000"},
      {"gas fraction above 1", kLab3 + "WELLSTRE\n G 2.0 0 0 /\n/\n",
       "WELLSTRE gives component 1 a mole fraction of 2, above 1."},
      {"fractions at 0 and 1", kLab3 + "ZI\n 1 0 0 /\nWELLSTRE\n G 0 1 0 /\n/\n", ""},
      // The floors of a project file.
      {"Tc of 1e-5 K", "LAB\nNCOMPS\n 2 /\nTCRIT\n 190.6 1e-5 /\nPCRIT\n 45 48 /\nMW\n 16 30 /\n",
       "TCRIT gives component 2 a critical temperature below 1 K."},
      {"Tc at the floor", "LAB\nNCOMPS\n 1 /\nTCRIT\n 1.0 /\nPCRIT\n 45 /\nMW\n 16 /\n", ""},
      {"Tc in degR below 1 K", "FIELD\nNCOMPS\n 1 /\nTCRIT\n 1.7 /\nPCRIT\n 600 /\nMW\n 16 /\n",
       "TCRIT gives component 1 a critical temperature below 1 K."},
      {"Pc below 0.1 atm", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 0.0999 /\nMW\n 16 /\n",
       "PCRIT gives component 1 a critical pressure below 0.1 atm."},
      {"Pc of 0.1 bar is below 0.1 atm",
       "METRIC\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 0.1 /\nMW\n 16 /\n",
       "PCRIT gives component 1 a critical pressure below 0.1 atm."},
      {"Pc at the floor", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 0.1 /\nMW\n 16 /\n", ""},
      {"Mw below 1", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 0.99 /\n",
       "MW gives component 1 a molar mass below 1 g/mol."},
      {"Mw at the floor", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 1 /\n", ""},
      {"Mw above the bound", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 9.99e307 /\n",
       "MW gives component 1 a molar mass above 100000 g/mol."},
      {"Mw at the bound", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 1e5 /\n", ""},
      {"Zc of 1.5", "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 16 /\nZCRIT\n 1.5 /\n",
       "ZCRIT gives component 1 a critical compressibility factor outside 0 to 1.5."},
      {"Zc just below 1.5",
       "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 16 /\nZCRIT\n 1.49 /\n", ""},
      // What cannot be read is refused as before.
      {"ZMFVD unreadable", kLab3 + "ZMFVD\n 100 0.5 O.3 0.2 /\n",
       "The keyword ZMFVD is present but cannot be read."},
      {"WELLSTRE unreadable", kLab3 + "WELLSTRE\n 'GAS' 0.9 0.1x 0.0 /\n/\n",
       "The keyword WELLSTRE is present but cannot be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    const int status = import_text(c.deck, reason);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(status, 0) << reason;
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

TEST(E300Import, CompositionTablesTakeTheOilRowAndNameFurtherRegions) {
  // COMPVD: the gas cap's vapour row is passed over for the first liquid row.
  e300_fluid cap;
  std::string reason;
  int status = -9;
  parse_e300_file(fixture("compvd_gas_cap.data"), cap, reason, status);
  ASSERT_EQ(status, 0) << reason;
  const double liquid[] = {0.498, 0.03, 0.14, 0.332};
  for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(cap.z_oil(i), liquid[i - 1]) << i;
  EXPECT_NE(cap.notice.find("COMPVD: the oil is row 2, the first liquid row"), std::string::npos)
      << cap.notice;
  // Without a liquid row the first row stands, and the notice says so.
  e300_fluid gas;
  ASSERT_EQ(import_text(kLab3 + "COMPVD\n 100 0.9 0.08 0.02 0 200\n 200 0.8 0.1 0.1 0 210 /\n",
                        reason, &gas),
            0)
      << reason;
  EXPECT_DOUBLE_EQ(gas.z_oil(1), 0.9);
  EXPECT_NE(gas.notice.find("COMPVD gives no liquid row (phase flag 1)"), std::string::npos)
      << gas.notice;
  // A liquid first row needs no word.
  e300_fluid oil;
  ASSERT_EQ(import_text(kLab3 + "COMPVD\n 100 0.5 0.3 0.2 1 200 /\n", reason, &oil), 0) << reason;
  EXPECT_EQ(oil.notice.find("COMPVD"), std::string::npos) << oil.notice;
  // Two regions: the first region's first row, and a word of the second.
  e300_fluid two;
  parse_e300_file(fixture("zmfvd_two_regions.data"), two, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_DOUBLE_EQ(two.z_oil(1), 0.60);
  EXPECT_DOUBLE_EQ(two.z_oil(3), 0.30);
  EXPECT_DOUBLE_EQ(two.z_gas(1), 0.95);  // the keyword after the tables is read as ever
  EXPECT_NE(two.notice.find("ZMFVD gives 2 tables, one per equilibration region; the oil is taken "
                            "from the first region's."),
            std::string::npos)
      << two.notice;
  // One table: no word of regions.
  e300_fluid one;
  ASSERT_EQ(import_text(kLab3 + "ZMFVD\n 100 0.5 0.3 0.2\n 200 0.5 0.3 0.2 /\nWELLSTRE\n G 1 0 0 "
                                "/\n/\n",
                        reason, &one),
            0)
      << reason;
  EXPECT_EQ(one.notice.find("region"), std::string::npos) << one.notice;
}

TEST(E300Import, IncludedFilesAreReadFromTheDecksFolder) {
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(fixture("include_main.data"), rec, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_EQ(rec.units, e300_metric);
  EXPECT_EQ(rec.eos_code, 2);
  EXPECT_NEAR(rec.t_res, 363.15, 1e-9);
  EXPECT_EQ(rec.names(2), "C4");
  EXPECT_DOUBLE_EQ(rec.tc(3), 617.7);
  EXPECT_NEAR(rec.pc(1), 45.99 * 0.986923, 1e-9);
  EXPECT_DOUBLE_EQ(rec.bic(3, 1), 0.04);  // from a file the included file includes
  EXPECT_DOUBLE_EQ(rec.z_oil(3), 0.30);   // a name without quotes
  EXPECT_TRUE(rec.notice.find("TCRIT") == std::string::npos) << rec.notice;

  // Files that cannot be followed are refused, naming them.
  const std::filesystem::path dir = test::unique_test_dir("varnok_e300_include");
  std::filesystem::create_directories(dir / "sub");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  };
  const std::string head = "LAB\nNCOMPS\n 1 /\nTCRIT\n 190 /\nPCRIT\n 45 /\nMW\n 16 /\n";
  write("missing.data", head + "INCLUDE\n 'sub/none.inc' /\n");
  write("folder.data", head + "INCLUDE\n 'sub' /\n");
  write("noname.data", head + "INCLUDE\n");
  write("self.data", head + "INCLUDE\n 'self.data' /\n");
  write("loop.data", head + "INCLUDE\n 'sub/a.inc' /\n");
  write("sub/a.inc", "INCLUDE\n 'sub/b.inc' /\n");
  write("sub/b.inc", "INCLUDE\n 'sub/a.inc' /\n");
  write("deep.data", head + "INCLUDE\n 'sub/d1.inc' /\n");
  for (int k = 1; k <= 12; ++k)
    write("sub/d" + std::to_string(k) + ".inc",
          "INCLUDE\n 'sub/d" + std::to_string(k + 1) + ".inc' /\n");
  write("sub/d13.inc", "ACF\n 0.01 /\n");
  write("nested.data", head + "INCLUDE\n 'sub/d6.inc' /\n");  // 8 files deep: read
  const struct {
    const char* deck;
    const char* reason;
  } cases[] = {
      {"missing.data", "The file sub/none.inc that INCLUDE names cannot be opened."},
      {"folder.data", "The file sub that INCLUDE names cannot be opened."},
      {"noname.data", "An INCLUDE record names no file."},
      {"self.data", "The file self.data that INCLUDE names includes itself."},
      {"loop.data", "The file sub/a.inc that INCLUDE names includes itself."},
      {"deep.data", "The INCLUDE files nest more than 8 deep (at sub/d9.inc)."},
      {"nested.data", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    e300_fluid r;
    reason.clear();
    status = -9;
    parse_e300_file(dir / c.deck, r, reason, status);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(status, 0) << reason;
      EXPECT_DOUBLE_EQ(r.omega(1), 0.01);
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(reason, c.reason);
    }
  }
  // INCLUDE records that fan out (each file naming the next ten times, eight
  // deep) are refused at the bound of the whole work, not read 10^8 times.
  write("fan.data", head + "INCLUDE\n 'sub/f1.inc' /\n");
  for (int k = 1; k <= 8; ++k) {
    std::string text;
    for (int r = 0; r < 10; ++r)
      text += k < 8 ? "INCLUDE\n 'sub/f" + std::to_string(k + 1) + ".inc' /\n" : "ECHO\n";
    write("sub/f" + std::to_string(k) + ".inc", text);
  }
  reason.clear();
  status = -9;
  parse_e300_file(dir / "fan.data", rec, reason, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason,
            "The deck's INCLUDE records read more than 1000 files (at sub/f8.inc); the import "
            "stops there.");
  std::filesystem::remove_all(dir);
  // A text has no folder to read an included file from.
  EXPECT_EQ(import_text(head + "INCLUDE\n 'x.inc' /\n", reason), -1);
  EXPECT_NE(reason.find("INCLUDE"), std::string::npos) << reason;
}

// One rule writes and reads the names: whole where they fit, distinct always.
TEST(E300Import, ComponentNamesFitAndStayDistinct) {
  using Names = std::vector<std::string>;
  const struct {
    Names in, out;
  } cases[] = {
      {{"i-Pentane\\n-Pentane\\C6", "C1"}, {"i-Pentane\\..\\C6", "C1"}},
      {{"C7\\C8\\C9", "  N2  ", ""}, {"C7\\C8\\C9", "N2", ""}},
      {{"C7\\C8\\C9\\C10\\C11\\C12\\C13"}, {"C7\\C8\\C9\\C10\\..\\C13"}},
      {{"i-Pentane\\n-Pentane\\C6", "i-Pentane\\n-Hexane\\C6"},
       {"i-Pentane\\..\\C6", "i-Pentane\\..\\C6~2"}},
      {{"Methylcyclohexane\\Toluene"}, {"Methylcycloh\\Toluene"}},
      {{"C7", "C7", "C7"}, {"C7", "C7~2", "C7~3"}},
      // A whole name keeps it; the cut one that would take it gives way.
      {{"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRST"},
       {"ABCDEFGHIJKLMNOPQR~2", "ABCDEFGHIJKLMNOPQRST"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.front());
    const Names out = e300_component_names(c.in);
    EXPECT_EQ(out, c.out);
    for (const std::string& name : out) EXPECT_LE(name.size(), 20u) << name;
    EXPECT_EQ(e300_component_names(out), out);  // read back as written
  }
  // The reader applies the same rule to a file's names.
  e300_fluid rec = parse_ok("LAB\nNCOMPS\n 3 /\nCNAMES\n 'i-Pentane\\n-Pentane\\C6' C7 C7 /\n");
  EXPECT_EQ(rec.names(1), "i-Pentane\\..\\C6");
  EXPECT_EQ(rec.names(3), "C7~2");
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// A whole three-component deck of our own, in LAB units.
const std::string kDeck3 =
    "LAB\nNCOMPS\n 3 /\nRTEMP\n 100 /\nEOS\n PR /\nCNAMES\n C1 CO2 NC10 /\n"
    "TCRIT\n 190.56 304.12 617.7 /\nPCRIT\n 45.39 72.8 20.82 /\nACF\n 0.0110 0.2250 0.4923 /\n"
    "MW\n 16.043 44.01 142.285 /\nZCRIT\n 0.286 0.274 0.256 /\nSSHIFT\n -0.154 -0.082 0.085 /\n"
    "PARACHOR\n 77 78\n 433.5 /\nBIC\n 0.1\n 0.042 0.115 /\nZI\n 0.6 0.1 0.3 /\n"
    "WELLSTRE\n Gas1 0.9 0.1 0.0 /\n/\n";

std::string edited(const std::string& from, const std::string& to,
                   const std::string& deck = kDeck3) {
  std::string d = deck;
  const std::size_t at = d.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) d.replace(at, from.size(), to);
  return d;
}

// A table that holds more values than its keyword takes, or fewer where no
// default exists, is refused naming the keyword; a default that stands is
// named in the notice. Never a silent shift or zero.
TEST(E300Import, EveryTableHoldsTheCountItsKeywordTakes) {
  std::string reason;
  e300_fluid whole;
  ASSERT_EQ(import_text(kDeck3, reason, &whole), 0) << reason;
  EXPECT_EQ(whole.notice, "") << whole.notice;

  // One value too many in each per-component table.
  const struct {
    const char* keyword;
    const char* values;
  } tables[] = {{"TCRIT", " 190.56 304.12 617.7 /"}, {"PCRIT", " 45.39 72.8 20.82 /"},
                {"ACF", " 0.0110 0.2250 0.4923 /"},  {"MW", " 16.043 44.01 142.285 /"},
                {"ZCRIT", " 0.286 0.274 0.256 /"},   {"SSHIFT", " -0.154 -0.082 0.085 /"}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.keyword);
    std::string values = t.values;
    values.insert(1, "1.0 ");  // a value put in before the first
    EXPECT_EQ(import_text(edited(t.values, values), reason), -1);
    EXPECT_EQ(reason, std::string(t.keyword) + " holds 4 values for 3 components.");
  }

  const struct {
    const char* name;
    std::string deck;
    const char* refused;  // the reason, or empty when the deck imports
    const char* notice;   // a line of the notice of a deck that imports
  } cases[] = {
      // Values too many.
      {"a critical temperature doubled", edited("190.56 304.12", "190.56 190.56 304.12"),
       "TCRIT holds 4 values for 3 components.", ""},
      {"a repeat count past the components", edited(" 0.0110 0.2250 0.4923 /", " 4*0.1 /"),
       "ACF holds 4 values for 3 components.", ""},
      {"a number on the stream's name line", edited(" Gas1 0.9", " Gas1 1\n 0.9"), "",
       "WELLSTRE row 1 (stream Gas1) holds 4 mole fractions for 3 components; the value beyond "
       "them is 0, but its first 3 sum to 2, so the stream is not read and the injection gas is "
       "the first component."},
      {"a name too many", edited("C1 CO2 NC10", "C1 N2 CO2 NC10"),
       "CNAMES holds 4 names for 3 components.", ""},
      {"an interaction coefficient too many", edited(" 0.042 0.115 /", " 0.042 0.115 0.2 /"),
       "BIC holds 4 values for 3 components, whose lower triangle takes 3.", ""},
      {"a row of coefficients too long",
       edited(" 0.1\n 0.042 0.115 /", " 0.1 /\n 0.042 0.115 0.2 /"),
       "BIC row 3 holds 3 values where it takes 2.", ""},
      // Values too few: refused where the property has no default.
      {"an acentric factor lost between commas", edited("0.0110 0.2250 0.4923", "0.0110, , 0.4923"),
       "ACF gives 2 values for 3 components; acentric factors have no default.", ""},
      {"molar masses left to default", edited("16.043 44.01 142.285", "2* 142.285"),
       "MW gives 1 value for 3 components (2 left to default); molar masses have no default.", ""},
      // PARACHOR is not read: a short or damaged table refuses nothing.
      {"parachors short", edited(" 77 78\n 433.5 /", " 77 78 /"), "", ""},
      {"a parachor that is no number", edited(" 77 78\n 433.5 /", " 77 7B\n 433.5 /"), "", ""},
      {"a critical temperature short",
       edited("304.12  617.7", "304.12", edited("190.56 304.12 617.7", "190.56 304.12  617.7")),
       "TCRIT gives 2 values for 3 components; critical temperatures have no default.", ""},
      // ... and the default named where it exists.
      {"a volume shift short", edited(" -0.154 -0.082 0.085 /", " -0.154 -0.082 /"), "",
       "SSHIFT gives 2 values for 3 components; the others are 0."},
      {"an interaction coefficient short", edited(" 0.042 0.115 /", " 0.042 /"), "",
       "BIC gives 2 of the 3 interaction coefficients of 3 components; the others are 0."},
      {"a name left to default", edited("C1 CO2 NC10", "C1 1* NC10"), "",
       "CNAMES gives 2 names for 3 components (1 left to default); the others are named C2."},
      // Empty records.
      {"a WELLSTRE without a stream", edited(" Gas1 0.9 0.1 0.0 /\n", ""), "",
       "WELLSTRE gives no stream; the injection gas is the first component."},
      {"an empty RTEMP", edited(" 100 /", " /"), "",
       "RTEMP gives no value; the reservoir temperature is 375 K."},
      {"an empty TCRIT", edited(" 190.56 304.12 617.7 /", " /"),
       "TCRIT gives 0 values for 3 components; critical temperatures have no default.", ""},
      {"an empty EOS", edited(" PR /", " /"), "The keyword EOS is present but cannot be read.", ""},
      {"an empty NCOMPS", edited(" 3 /", " /"), "The component count (NCOMPS) cannot be read.", ""},
      // Component counts.
      {"COMPS with two values", "COMPS\n 1,2/\n" + kDeck3, "COMPS holds 2 values where it takes 1.",
       ""},
      {"COMPS against NCOMPS", "COMPS\n 1 /\n" + kDeck3,
       "NCOMPS gives 3 components and COMPS 1: the file's component counts disagree.", ""},
      {"COMPS and NCOMPS that agree", "COMPS\n 3 /\n" + kDeck3, "", ""},
      // A keyword given twice: the later record stands.
      {"TCRIT twice", "TCRIT\n 1 2 3 /\n" + kDeck3, "",
       "TCRIT is given twice; the last one is used."},
      // Further equation-of-state regions under TABDIMS.
      {"two regions, PCRIT and the later tables given once",
       "TABDIMS\n 8* 2 /\n" +
           edited(" PR /", " PR /\n SRK /", edited("617.7 /", "617.7 /\n 191 305 618 /")),
       "PCRIT gives 1 table for the 2 equation-of-state regions of TABDIMS (one each); which "
       "region it belongs to cannot be told.",
       ""},
      {"a second table without TABDIMS", edited("617.7 /", "617.7 /\n 191 305 618 /"),
       "Values follow the closing / of TCRIT: its record ends too early or holds too few values.",
       ""},
      // A temperature per cell is not the fluid's.
      {"TEMPI without RTEMP", edited("RTEMP\n 100 /", "TEMPI\n 80 2*81 /"), "",
       "The file's TEMPI (a temperature for each grid cell) is not read as the fluid's "
       "temperature."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e300_fluid rec;
    reason.clear();
    const int status = import_text(c.deck, reason, &rec);
    if (*c.refused != '\0') {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(reason, c.refused);
      continue;
    }
    ASSERT_EQ(status, 0) << reason;
    if (*c.notice != '\0') {
      EXPECT_NE(rec.notice.find(c.notice), std::string::npos) << rec.notice;
    }
    // What the file gives whole reaches the fluid unchanged.
    EXPECT_DOUBLE_EQ(rec.tc(1), 190.56);
    EXPECT_DOUBLE_EQ(rec.tc(3), 617.7);
    EXPECT_DOUBLE_EQ(rec.omega(3), 0.4923);
    EXPECT_DOUBLE_EQ(rec.z_gas(1), rec.has_z_gas ? 0.9 : 1.0);
  }
  // The defaults that stand are those named.
  e300_fluid rec;
  ASSERT_EQ(import_text(edited(" 100 /", " /", edited("LAB", "FIELD")), reason, &rec), 0) << reason;
  EXPECT_FALSE(rec.has_t_res);
  EXPECT_DOUBLE_EQ(rec.t_res, 375.0);  // not 0 degF
  ASSERT_EQ(import_text(edited(" 0.042 0.115 /", " 0.042 /"), reason, &rec), 0) << reason;
  EXPECT_DOUBLE_EQ(rec.bic(3, 1), 0.042);
  EXPECT_DOUBLE_EQ(rec.bic(2, 3), 0.0);
  ASSERT_EQ(import_text(edited(" -0.154 -0.082 0.085 /", " -0.154 -0.082 /"), reason, &rec), 0);
  EXPECT_DOUBLE_EQ(rec.vshift(2), -0.082);
  EXPECT_DOUBLE_EQ(rec.vshift(3), 0.0);
  // With RTEMP the deck's TEMPI needs no word.
  ASSERT_EQ(import_text(kDeck3 + "TEMPI\n 3*80 /\n", reason, &rec), 0) << reason;
  EXPECT_EQ(rec.notice.find("TEMPI"), std::string::npos) << rec.notice;
}

// A keyword stands only where a keyword can: a record of another keyword
// that reads like one is a record.
TEST(E300Import, RecordsThatLookLikeKeywordsAreRecords) {
  std::string reason;
  e300_fluid rec;
  // The surface equation's PRCORR record leaves the reservoir's PR76.
  ASSERT_EQ(import_text("EOSS\n PRCORR /\n" + kDeck3, reason, &rec), 0) << reason;
  EXPECT_EQ(rec.eos_code, 2);
  ASSERT_EQ(import_text("EOSS\n PR /\nPRCORR\n" + kDeck3, reason, &rec), 0) << reason;
  EXPECT_EQ(rec.eos_code, 3);
  // A name that is a keyword, in a list of names over lines.
  ASSERT_EQ(import_text(edited("C1 CO2 NC10 /", "'C1'\n 'MW'\n NC10 /"), reason, &rec), 0)
      << reason;
  EXPECT_EQ(rec.names(2), "MW");
  EXPECT_DOUBLE_EQ(rec.mw(2), 44.01);
  // A value list whose slash is lost stops at the next keyword, refused.
  EXPECT_EQ(import_text(edited(" 45.39 72.8 20.82 /", " 45.39 72.8 20.82"), reason), -1);
  EXPECT_EQ(reason,
            "The keyword PCRIT is present but cannot be read. Its record is not closed by a /.");
}

}  // namespace
}  // namespace varnok
