// The E300 import's notices say what was done with what the file gives
// beyond the fluid taken: phase compositions, two sources of Zc, per-cell
// compositions, cut names, streams not read, the correlation's parachors;
// and a failure inside the import refuses it instead of ending the program.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "project/e300_export.h"
#include "project/e300_import.h"
#include "tests/test_dirs.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return std::string(VARNOK_FIXTURES) + "/e300/notices/" + name;
}

// Two components, METRIC, one grid cell unless the deck says otherwise.
const std::string kHead =
    "METRIC\nNCOMPS\n 2 /\nEOS\n PR /\nRTEMP\n 100 /\nTCRIT\n 190.6 617.7 /\n"
    "PCRIT\n 46.0 21.1 /\nACF\n 0.008 0.49 /\nMW\n 16.04 142.28 /\nZCRIT\n 0.286 0.25 /\n";

bool holds(const std::string& notice, const std::string& line) {
  return notice.find(line) != std::string::npos;
}

struct Case {
  const char* what;
  std::string deck;  // a deck's text, or the name of a fixture ending in .data
  double oil1, oil2;
  std::vector<std::string> names;
  std::vector<std::string> notices;  // lines the notice holds
  std::vector<std::string> absent;   // texts it must not hold
};

// Values read and the notice, over the decks of each pattern.
TEST(E300ImportNotices, SayWhatWasTakenAndWhatNot) {
  const Case cases[] = {
      {"XMF then YMF: the liquid is the oil, the vapour is not a second oil",
       "xmf_then_ymf.data",
       0.6,
       0.4,
       {"C1", "C10"},
       {"YMF (the vapour's composition) is not used: the oil is XMF (the liquid's)."},
       {"given twice"}},
      {"YMF before XMF: the same",
       kHead + "DIMENS\n 1 1 1 /\nYMF\n 0.95 0.05 /\nXMF\n 0.6 0.4 /\n",
       0.6,
       0.4,
       {"C1", "C2"},
       {"YMF (the vapour's composition) is not used: the oil is XMF (the liquid's)."},
       {"given twice"}},
      {"the vapour's depth table beside the liquid's",
       kHead + "XMFVD\n 1000 0.6 0.4 /\nYMFVD\n 1000 0.95 0.05 /\n",
       0.6,
       0.4,
       {"C1", "C2"},
       {"YMFVD (the vapour's composition) is not used: the oil is XMFVD (the liquid's)."},
       {"given twice"}},
      {"YMF alone is the reservoir fluid",
       kHead + "DIMENS\n 1 1 1 /\nYMF\n 0.95 0.05 /\n",
       0.95,
       0.05,
       {"C1", "C2"},
       {},
       {"vapour"}},
      {"ZMF that differs from cell to cell: cell 1, said",
       kHead + "DIMENS\n 3 1 1 /\nCNAMES\n C1 C10 /\nZMF\n 0.7 0.6 0.6 0.3 0.4 0.4 /\n",
       0.7,
       0.3,
       {"C1", "C10"},
       {"ZMF differs from grid cell to grid cell (C1, C10); the oil is the composition of grid "
        "cell 1."},
       {}},
      {"XMF that differs in one component only, written with repeats",
       kHead + "DIMENS\n 1 2 1 /\nCNAMES\n C1 C10 /\nXMF\n 2*0.7 0.3 0.25 /\n",
       0.7,
       0.3,
       {"C1", "C10"},
       {"XMF differs from grid cell to grid cell (C10); the oil is the composition of grid cell "
        "1."},
       {}},
      {"ZMF the same in every cell says nothing",
       kHead + "DIMENS\n 2 2 1 /\nZMF\n 4*0.7 4*0.3 /\n",
       0.7,
       0.3,
       {"C1", "C2"},
       {},
       {"grid cell"}},
      {"ZMFVD that changes with depth: the first row, said",
       kHead + "ZMFVD\n 1000 0.7 0.3\n 2000 0.6 0.4 /\n",
       0.7,
       0.3,
       {"C1", "C2"},
       {"ZMFVD changes with depth; the oil is the composition of its first row (depth 1000)."},
       {}},
      {"ZMFVD the same at every depth, as the export writes it, says nothing",
       kHead + "ZMFVD\n 100.0\n 0.7 0.3\n 1000.0\n 0.7 0.3\n/\n",
       0.7,
       0.3,
       {"C1", "C2"},
       {},
       {"depth"}},
      {"a name longer than 20 characters is cut, and said",
       kHead + "CNAMES\n 'Methane-and-nitrogen-lumped' C10 /\nZI\n 0.7 0.3 /\n",
       0.7,
       0.3,
       {"Methane-and-nitrogen", "C10"},
       {"The name of component 1, Methane-and-nitrogen-lumped, is longer than the 20 characters "
        "kept: it is shortened to Methane-and-nitrogen."},
       {}},
      {"a name given twice is told apart, and said",
       kHead + "CNAMES\n C10 C10 /\nZI\n 0.7 0.3 /\n",
       0.7,
       0.3,
       {"C10", "C10~2"},
       {"The name C10 is given more than once: component 2 is named C10~2."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    const std::string deck = c.deck;
    if (deck.size() > 5 && deck.substr(deck.size() - 5) == ".data") {
      parse_e300_file(fixture(deck), rec, reason, status);
    } else {
      parse_e300(e300_working_copy(deck), rec, reason, status);
    }
    ASSERT_EQ(status, 0) << reason;
    ASSERT_EQ(rec.ncomp, 2);
    EXPECT_DOUBLE_EQ(rec.z_oil(1), c.oil1);
    EXPECT_DOUBLE_EQ(rec.z_oil(2), c.oil2);
    EXPECT_EQ(rec.names(1), c.names[0]);
    EXPECT_EQ(rec.names(2), c.names[1]);
    for (const std::string& line : c.notices) EXPECT_TRUE(holds(rec.notice, line)) << rec.notice;
    for (const std::string& text : c.absent) EXPECT_FALSE(holds(rec.notice, text)) << rec.notice;
  }
}

// A stream moved above its WELLSTRE keyword is read by no keyword, and the
// gas then comes from the stream below it: the moved line is named, read
// from a text and from a file on disk alike. Lines above a WELLSTRE whose
// streams are whole say nothing.
TEST(E300ImportNotices, AStreamAboveItsWellstreKeywordIsNamed) {
  struct Case {
    const char* what;
    std::string tail;   // after kHead
    const char* moved;  // the moved line, "" for none
    const char* named;  // how the notice names it
    double gas1, gas2;
  };
  const Case cases[] = {
      {"a quoted stream above, another below",
       "SCHEDULE\n'Solvent' 0.8 0.2 /\nWELLSTRE\n"
       "'Lean' 0.9 0.1 /\n/\n",
       "'Solvent' 0.8 0.2 /", "The stream Solvent", 0.9, 0.1},
      {"a bare stream name, which reads as a keyword",
       "SCHEDULE\nSolvent 0.8 0.2 /\nWELLSTRE\n"
       "'Lean' 0.9 0.1 /\n/\n",
       "Solvent 0.8 0.2 /", "The stream Solvent", 0.9, 0.1},
      {"the name line of the export's layout above, its values below",
       "ZI\n 0.7 0.3 /\n Gas1\nWELLSTRE\n 0.8 0.2/\n Gas2\n 0.9 0.1/\n/\n", " Gas1",
       "The stream name Gas1", 0.2, 0.0},
      {"the export's own order",
       "ZI\n 0.7 0.3 /\nWELLSTRE\n Gas1\n 0.8 0.2/\n Gas2\n 0.9 0.1/\n/\n", "", "", 0.8, 0.2},
      {"a flag above a whole stream", "SCHEDULE\nMYFLAG\nWELLSTRE\n'Lean' 0.9 0.1 /\n/\n", "", "",
       0.9, 0.1},
  };
  const fs::path dir = test::unique_test_dir("varnok_wellstre_above");
  fs::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string deck = kHead + c.tail;
    const fs::path path = dir / "moved.data";
    std::ofstream(path, std::ios::binary) << deck;
    for (const bool from_file : {false, true}) {
      SCOPED_TRACE(from_file ? "file" : "text");
      e300_fluid rec;
      std::string reason;
      int status = -9;
      if (from_file)
        parse_e300_file(path, rec, reason, status);
      else
        parse_e300(e300_working_copy(deck), rec, reason, status);
      ASSERT_EQ(status, 0) << reason;
      EXPECT_DOUBLE_EQ(rec.z_gas(1), c.gas1);
      EXPECT_DOUBLE_EQ(rec.z_gas(2), c.gas2);
      if (*c.moved == '\0') {
        EXPECT_FALSE(holds(rec.notice, "stands above")) << rec.notice;
        continue;
      }
      const std::size_t at = deck.find(std::string("\n") + c.moved + "\n");
      ASSERT_NE(at, std::string::npos);
      const long line = std::count(deck.begin(), deck.begin() + long(at) + 1, '\n') + 1;
      EXPECT_TRUE(holds(rec.notice, std::string(c.named) + " at line " + std::to_string(line) +
                                        " stands above its keyword WELLSTRE and is not read."))
          << rec.notice;
    }
  }
  fs::remove_all(dir);
}

// VCRIT and ZCRIT both given: Zc is formed from VCRIT, and the notice says so
// with the largest difference, computed here from the deck's own values.
TEST(E300ImportNotices, VcritBesideZcritIsNamedWithTheDifference) {
  e300_fluid rec;
  std::string reason;
  int status = -9;
  parse_e300_file(fixture("vcrit_and_zcrit.data"), rec, reason, status);
  ASSERT_EQ(status, 0) << reason;
  // Zc = Vc Pc / (R Tc): m3/kmol to cm3/mol, bar to atm.
  const double R = 82.0575;
  const double zc1 = 0.099 * 1000 * 46.0 * 0.986923 / R / 190.6;
  const double zc2 = 0.603 * 1000 * 21.1 * 0.986923 / R / 617.7;
  EXPECT_NEAR(rec.zcrit(1), zc1, 1e-12);
  EXPECT_NEAR(rec.zcrit(2), zc2, 1e-12);
  EXPECT_EQ(rec.zcrit_keyword, "VCRIT");
  // C10 differs most: |0.247735 - 0.25| / 0.25 = 0.91 %.
  ASSERT_GT(std::fabs(zc2 - 0.25) / 0.25, std::fabs(zc1 - 0.286) / 0.286);
  EXPECT_NEAR(std::fabs(zc2 - 0.25) / 0.25, 0.0091, 5e-5);
  EXPECT_TRUE(holds(rec.notice,
                    "VCRIT and ZCRIT are both given and disagree by up to 0.91 % (component 2, "
                    "C10: 0.2477 from VCRIT, 0.25 in ZCRIT); the critical Z-factors are formed "
                    "from VCRIT."))
      << rec.notice;

  // Values that agree to their written digits say nothing.
  std::string agree = kHead + "VCRIT\n 0.0990 0.6030 /\n";
  const double z1 = 0.0990 * 1000 * 46.0 * 0.986923 / R / 190.6;
  const double z2 = 0.6030 * 1000 * 21.1 * 0.986923 / R / 617.7;
  agree.replace(
      agree.find(" 0.286 0.25 /"), 13,
      " " + std::to_string(z1).substr(0, 8) + " " + std::to_string(z2).substr(0, 8) + " /");
  e300_fluid same;
  parse_e300(e300_working_copy(agree), same, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_FALSE(holds(same.notice, "VCRIT")) << same.notice;

  // A ZCRIT that cannot be read beside VCRIT is not looked at, and said.
  std::string unread = kHead + "VCRIT\n 0.099 0.603 /\n";
  unread.replace(unread.find(" 0.286 0.25 /"), 13, " 0.286 abc /");
  e300_fluid vc;
  parse_e300(e300_working_copy(unread), vc, reason, status);
  ASSERT_EQ(status, 0) << reason;
  EXPECT_NEAR(vc.zcrit(2), zc2, 1e-12);
  EXPECT_TRUE(holds(vc.notice,
                    "VCRIT and ZCRIT are both given; the critical Z-factors are formed from VCRIT "
                    "(ZCRIT is not read)."))
      << vc.notice;
}

std::string joined(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + "\n";
  return text;
}

// Our own export of a fluid with two gases, the second pure CO2, and a
// parachor of its own on the C7-10 pseudo component.
std::vector<std::string> set_two_gas_fluid() {
  app_settings.ncomp = 4;
  app_settings.eos_code = 2;
  app_settings.t_unit = 1;
  app_settings.task_t = 373.15;
  fluid = fluid_record();
  const double tc[] = {190.56, 304.12, 580.0, 760.0}, pc[] = {45.39, 72.8, 26.5, 15.2},
               omega[] = {0.011, 0.225, 0.45, 0.9}, mw[] = {16.043, 44.01, 120.0, 280.0},
               zc[] = {0.286, 0.274, 0.255, 0.23}, own_parachor[] = {77.0, 78.0, 429.78, 720.0};
  for (int i = 1; i <= 4; ++i) {
    fluid.tc(i) = tc[i - 1];
    fluid.pc(i) = pc[i - 1];
    fluid.omega(i) = omega[i - 1];
    fluid.mw(i) = mw[i - 1];
    fluid.zcrit(i) = zc[i - 1];
    fluid.parachor(i) = own_parachor[i - 1];
  }
  feed_tables = feed_tables_record();
  feed_tables.n_gas = 2;
  const double oil[] = {0.4, 0.05, 0.35, 0.2}, gas1[] = {0.9, 0.05, 0.05, 0.0};
  for (int i = 1; i <= 4; ++i) {
    feed_tables.oil_compositions(i, 1) = oil[i - 1];
    feed_tables.gas_compositions(i, 1) = gas1[i - 1];
    feed_tables.gas_compositions(i, 2) = i == 2 ? 1.0 : 0.0;
  }
  return {"C1", "CO2", "C7-10", "C11+"};
}

// Re-importing the export: one stream read and the others named; the
// parachors the export writes are not read back.
TEST(E300ImportNotices, OwnExportNamesTheStreamsNotRead) {
  for (int unit_set = 1; unit_set <= 4; ++unit_set) {
    SCOPED_TRACE("unit set " + std::to_string(unit_set));
    const std::vector<std::string> names = set_two_gas_fluid();
    std::vector<std::string> records;
    int status = -9;
    build_e300_records(names, unit_set, records, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fluid.parachor(3), 429.78);  // the export keeps the fluid's own
    const fluid_record own = fluid;

    e300_fluid rec;
    std::string reason;
    parse_e300(e300_working_copy(joined(records)), rec, reason, status);
    ASSERT_EQ(status, 0) << reason;
    ASSERT_TRUE(check_e300_fluid(rec, reason)) << reason;
    // The first stream is the gas; Gas2 (pure CO2) is named as not read.
    for (int i = 1; i <= 4; ++i)
      EXPECT_NEAR(rec.z_gas(i), feed_tables.gas_compositions(i, 1), 5e-5);
    EXPECT_TRUE(holds(rec.notice,
                      "WELLSTRE gives 2 streams; the injection gas is the first, Gas1; Gas2 is "
                      "not read."))
        << rec.notice;
    // The file's parachors are not read, and not named.
    EXPECT_FALSE(holds(rec.notice, "PARACHOR")) << rec.notice;
    // The import itself leaves the fluid as it was.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(fluid.parachor(i), own.parachor(i));
    EXPECT_EQ(app_settings.ncomp, 4);

    // Three streams name the two not read.
    std::string text = joined(records);
    text.replace(text.find(" Gas2"), 5, " Gas2 0.0 1.0 0.0 0.0 /\n LeanGas");
    e300_fluid mine;
    parse_e300(e300_working_copy(text), mine, reason, status);
    ASSERT_EQ(status, 0) << reason;
    EXPECT_TRUE(holds(mine.notice,
                      "WELLSTRE gives 3 streams; the injection gas is the first, Gas1; Gas2 and "
                      "LeanGas are not read."))
        << mine.notice;
  }
}

// A deck whose kept values pass what memory allows is refused with a reason,
// and the program goes on: the import runs in a child under an address-space
// limit, and the child must return the refusal rather than end.
TEST(E300ImportNotices, AFailureInsideTheImportRefusesItInsteadOfEndingTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own reservations exceed any address-space limit";
#else
  const fs::path dir = test::unique_test_dir("e300_notices");
  fs::create_directories(dir);
  const fs::path deck = dir / "big.data";
  {
    std::ofstream out(deck);
    // A depth table of the oil, a keyword the import reads, far too long.
    out << kHead << "ZMFVD\n";
    std::string line;
    for (int k = 0; k < 8; ++k) line += "1000.0 0.70 0.30 ";
    for (int k = 0; k < 60000; ++k) out << line << "\n";
    out << "/\n";
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit: what the process holds now and 48 MB more; the deck's
    // 1.4 million values take several times that.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    struct rlimit limit {
      now + (48u << 20), now + (48u << 20)
    };
    ::setrlimit(RLIMIT_AS, &limit);
    e300_fluid rec;
    std::string reason;
    int status = -9;
    // An exception that leaves the import would end the program: here it
    // ends the child with its own code.
    try {
      parse_e300_file(deck, rec, reason, status);
    } catch (...) {
      ::_exit(5);
    }
    std::ofstream(dir / "reason.txt") << reason;
    ::_exit(status == -1 ? 0 : 3);
  }
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
  ASSERT_NE(WEXITSTATUS(wait_status), 5) << "an exception left the import";
  EXPECT_EQ(WEXITSTATUS(wait_status), 0);
  std::string reason;
  std::getline(std::ifstream(dir / "reason.txt"), reason);
  // Refused by the memory it would take, or by a bound of the deck reader.
  EXPECT_FALSE(reason.empty());
  if (reason.find("could not be read") != std::string::npos) {
    EXPECT_EQ(reason, "The file big.data could not be read: there is not enough memory for it.");
  }
  fs::remove_all(dir);
#endif
}

}  // namespace
}  // namespace varnok
