// Decks of other simulators, third set: what the import does with the
// per-component Omega constants, the LBC viscosity coefficients, an
// injection stream closed early, a deck without EOS and a TEMPI, which is not
// the fluid's temperature. Expected values come from the decks' own text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/e300_import.h"
#include "thermo/lbc_coefficients.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Omega_a and Omega_b of the cubics (textbook values, to 8 digits).
constexpr double kPrOmegaA = 0.45723553, kPrOmegaB = 0.07779607;
constexpr double kSrkOmegaA = 0.42748023;

// Three components in METRIC units; the EOS and what a case adds follow.
const std::string kHead =
    "RUNSPEC\nMETRIC\nCOMPS\n 3 /\nDIMENS\n 5 3 2 /\nPROPS\nCNAMES\n C1 C4 C7P /\n"
    "TCRIT\n 190.6 425.2 640.0 /\nPCRIT\n 46.0 38.0 22.0 /\nACF\n 0.008 0.193 0.49 /\n"
    "MW\n 16.04 58.12 180.0 /\nZCRIT\n 0.286 0.274 0.25 /\nZI\n 0.6 0.1 0.3 /\n";

int import_text(const std::string& text, e300_fluid& rec, std::string& reason) {
  int status = -9;
  parse_e300(e300_working_copy(text), rec, reason, status);
  return status;
}

// The same deck from disk, where only the keywords the import reads are kept.
int import_file(const std::string& text, e300_fluid& rec, std::string& reason) {
  // One file a test and process: CTest runs the tests side by side.
  const fs::path path =
      fs::temp_directory_path() /
      ("varnok_e300_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
       "_" + std::to_string(getpid()) + ".data");
  std::ofstream(path) << text;
  int status = -9;
  parse_e300_file(path, rec, reason, status);
  fs::remove(path);
  return status;
}

std::vector<std::string> notice_lines(const std::string& notice) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= notice.size();) {
    const std::size_t bar = std::min(notice.find('|', start), notice.size());
    if (bar > start) lines.push_back(notice.substr(start, bar - start));
    start = bar + 1;
  }
  return lines;
}

bool holds(const std::string& notice, const std::string& line) {
  return notice.find(line) != std::string::npos;
}

// The largest relative departure of a keyword's values from its constant.
double departure(const std::vector<double>& values, double constant) {
  double d = 0.0;
  for (double v : values) d = std::max(d, std::fabs(v - constant) / constant);
  return d;
}

std::string percent(double fraction) {
  // Two digits, whole percents from 10 on.
  char buf[32];
  std::snprintf(buf, sizeof buf, fraction >= 0.1 ? "%.0f %%" : "%.2g %%", 100.0 * fraction);
  return buf;
}

TEST(E300ImportThird, OmegaConstantsThatDepartAreNamedWithTheLargestDeparture) {
  // The benchmark's way: the lightest and the heaviest components with their own.
  const std::vector<double> a = {0.534, 0.45724, 0.637}, b = {0.0778, 0.0778, 0.0873};
  const std::string own = "OMEGAA\n 0.534 0.45724 0.637 /\nOMEGAB\n 0.0778 0.0778 0.0873 /\n";
  ASSERT_GT(departure(a, kPrOmegaA), departure(b, kPrOmegaB));
  const std::string pr_tail =
      "; the program's equation uses \u03a9a = 0.45724 and \u03a9b = 0.07780 for every component; "
      "phase behaviour will differ from the file's.";
  const struct {
    const char* what;
    std::string deck;
    std::string notice;  // empty: the notice says nothing of the Omegas
  } cases[] = {
      {"both depart, PR", kHead + "EOS\n PR /\n" + own,
       "OMEGAA and OMEGAB depart from the equation's constants by up to " +
           percent(departure(a, kPrOmegaA)) + " (OMEGAA of component 3, C7P: 0.637)" + pr_tail},
      {"repeats and nulls of the constants",
       kHead + "EOS\n PR /\nOMEGAA\n 3*0.4572355 /\nOMEGAB\n 0.0778 2* /\n", ""},
      {"OMEGAB alone departs",
       kHead + "EOS\n PR /\nOMEGAA\n 0.45724 0.457 4.5724E-01 /\nOMEGAB\n 0.0778 0.0873 0.0778 /\n",
       "OMEGAB departs from the equation's constants by up to " +
           percent(departure({0.0873}, kPrOmegaB)) + " (OMEGAB of component 2, C4: 0.0873)" +
           pr_tail},
      {"the constants to their written digits",
       kHead + "EOS\n PR /\nOMEGAA\n 0.45724 0.4572 " +
           "0.45723553 /\nOMEGAB\n 7.7796D-2 0.0778 .07780 /\n",
       ""},
      {"SRK's constants under PR", kHead + "EOS\n PR /\nOMEGAA\n 3*0.42748 /\n",
       "OMEGAA departs from the equation's constants by up to " +
           percent(departure({0.42748}, kPrOmegaA)) + " (OMEGAA of component 1, C1: 0.42748)" +
           pr_tail},
      {"SRK's constants under SRK",
       kHead + "EOS\n SRK /\nOMEGAA\n 3*0.42748 /\nOMEGAB\n 3*0.08664 /\n", ""},
      {"SRK with its own", kHead + "EOS\n SRK /\nOMEGAA\n 0.42748 0.5 0.42748 /\n",
       "OMEGAA departs from the equation's constants by up to " +
           percent(departure({0.5}, kSrkOmegaA)) +
           " (OMEGAA of component 2, C4: 0.5); the program's equation uses \u03a9a = 0.42748 and "
           "\u03a9b = 0.08664 for every component; phase behaviour will differ from the file's."},
      {"a deck without EOS is PR", kHead + own,
       "OMEGAA and OMEGAB depart from the equation's constants by up to " +
           percent(departure(a, kPrOmegaA)) + " (OMEGAA of component 3, C7P: 0.637)" + pr_tail},
      {"unreadable", kHead + "EOS\n PR /\nOMEGAA\n 0.534 x 0.637 /\n",
       "OMEGAA cannot be read; the program's equation uses \u03a9a = 0.45724 and \u03a9b = 0.07780 "
       "for every component."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool from_disk : {false, true}) {
      SCOPED_TRACE(from_disk ? "from disk" : "from text");
      e300_fluid rec;
      std::string reason;
      ASSERT_EQ(from_disk ? import_file(c.deck, rec, reason) : import_text(c.deck, rec, reason), 0)
          << reason;
      const std::vector<std::string> lines = notice_lines(rec.notice);
      if (c.notice.empty()) {
        EXPECT_FALSE(holds(rec.notice, "OMEGA")) << rec.notice;
      } else {
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.notice), lines.end()) << rec.notice;
      }
      // The fluid is the file's whatever its Omegas.
      EXPECT_DOUBLE_EQ(rec.tc(3), 640.0);
      EXPECT_DOUBLE_EQ(rec.omega(3), 0.49);
    }
  }
}

TEST(E300ImportThird, LbcCoefficientsAreTheFilesWhereItGivesThem) {
  const struct {
    const char* what;
    std::string record;  // LBCCOEF's record; empty: no LBCCOEF
    double lbc[5];       // expected where the import takes them
    const char* notice;
    const char* refused;  // empty: imports
  } cases[] = {
      {"all five",
       " 0.1 0.02 0.06 -0.04 0.01 /",
       {0.1, 0.02, 0.06, -0.04, 0.01},
       "The LBC viscosity coefficients a1 to a5 are LBCCOEF's: 0.1, 0.02, 0.06, -0.04, 0.01.",
       ""},
      {"two, the rest the correlation's",
       " 0.11 0.025 /",
       {0.11, 0.025, 0.058533, -0.040758, 0.0093324},
       "The LBC viscosity coefficients a1 to a5 are LBCCOEF's: 0.11, 0.025, 0.058533, -0.040758, "
       "0.0093324 (LBCCOEF gives 2 of the 5; the others are the correlation's own).",
       ""},
      {"a null in the middle",
       " 0.11 1* 0.05\n -0.03 0.008 /",
       {0.11, 0.023364, 0.05, -0.03, 0.008},
       "(LBCCOEF gives 4 of the 5; the others are the correlation's own).",
       ""},
      {"six",
       " 0.1 0.02 0.06 -0.04 0.01 0.5 /",
       {},
       "",
       "LBCCOEF holds 6 values where it takes 5."},
      {"not a number", " 0.1 abc /", {}, "", "The keyword LBCCOEF is present but cannot be read."},
      {"none", "", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string deck =
        kHead + "EOS\n PR /\n" + (c.record.empty() ? "" : "LBCCOEF\n" + c.record + "\n");
    for (bool from_disk : {false, true}) {
      SCOPED_TRACE(from_disk ? "from disk" : "from text");
      e300_fluid rec;
      std::string reason;
      const int status =
          from_disk ? import_file(deck, rec, reason) : import_text(deck, rec, reason);
      if (*c.refused != '\0') {
        EXPECT_EQ(status, -1);
        EXPECT_EQ(reason, c.refused);
        continue;
      }
      ASSERT_EQ(status, 0) << reason;
      EXPECT_EQ(rec.has_lbc, !c.record.empty());
      if (c.record.empty()) {
        EXPECT_FALSE(holds(rec.notice, "LBC")) << rec.notice;
        continue;
      }
      for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(rec.lbc(k), c.lbc[k - 1]) << k;
      EXPECT_TRUE(holds(rec.notice, c.notice)) << rec.notice;
    }
  }
}

TEST(E300ImportThird, AStreamClosedBeforeItsLastFractionsHasTheRestZero) {
  // Six components; the first stream gives five fractions, the second three.
  const std::string deck =
      "METRIC\nCOMPS\n 6 /\nEOS\n PR /\nRTEMP\n 70 /\nCNAMES\n C1 C3 C6 C10 C15 C20 /\n"
      "TCRIT\n 190.6 369.8 507.4 617.7 707.0 768.0 /\nPCRIT\n 46.0 42.5 30.1 21.1 15.2 11.1 /\n"
      "MW\n 16.04 44.1 86.2 142.3 206.0 282.6 /\nACF\n 0.008 0.152 0.3 0.49 0.68 0.9 /\n"
      "ZI\n 0.5 0.03 0.07 0.2 0.15 0.05 /\n"
      "SCHEDULE\nWELLSTRE\n 'Solvent' 0.77 0.20 0.03 0.0 0.0 /\n 'Drygas' 0.9 0.08 0.02 /\n/\n";
  const double given[] = {0.77, 0.20, 0.03, 0.0, 0.0, 0.0};
  for (bool from_disk : {false, true}) {
    SCOPED_TRACE(from_disk ? "from disk" : "from text");
    e300_fluid rec;
    std::string reason;
    ASSERT_EQ(from_disk ? import_file(deck, rec, reason) : import_text(deck, rec, reason), 0)
        << reason;
    ASSERT_TRUE(rec.has_z_gas);
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(rec.z_gas(k), given[k - 1]) << k;
    const std::vector<std::string> lines = notice_lines(rec.notice);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WELLSTRE row 1 (Solvent) gives 5 of 6 mole fractions; the rest are 0."),
              lines.end())
        << rec.notice;
    // The second stream is not read, and nothing is said of its length.
    EXPECT_TRUE(holds(rec.notice, "Drygas is not read.")) << rec.notice;
    EXPECT_FALSE(holds(rec.notice, "row 2")) << rec.notice;
  }
  // A whole stream needs no word.
  e300_fluid rec;
  std::string reason;
  ASSERT_EQ(
      import_text(kHead + "EOS\n PR /\nSCHEDULE\nWELLSTRE\n G 0.9 0.1 0.0 /\n/\n", rec, reason), 0)
      << reason;
  EXPECT_FALSE(holds(rec.notice, "WELLSTRE")) << rec.notice;
}

TEST(E300ImportThird, ADeckWithoutEosIsPengRobinsonWhateverTheCurrentEquation) {
  const std::string pr76 =
      "The file gives no EOS: the equation of state is Peng-Robinson (PR76), the format's default.";
  const struct {
    const char* what;
    std::string deck;
    int eos;
    std::string notice;  // empty: nothing said of the EOS
  } cases[] = {
      {"no EOS", kHead, 2, pr76},
      {"no EOS, PRCORR", kHead + "PRCORR\n", 3,
       "The file gives no EOS: the equation of state is Peng-Robinson, the format's default, with "
       "the PRCORR correction (PR78)."},
      {"only the surface equation", kHead + "EOSS\n SRK /\n", 2, pr76},
      {"SRK given", kHead + "EOS\n SRK /\n", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e300_fluid rec;
    std::string reason;
    ASSERT_EQ(import_text(c.deck, rec, reason), 0) << reason;
    EXPECT_EQ(rec.eos_code, c.eos);
    EXPECT_FALSE(holds(rec.notice, "no RTEMP, EOS")) << rec.notice;
    if (c.notice.empty()) {
      EXPECT_FALSE(holds(rec.notice, "EOS")) << rec.notice;
    } else {
      const std::vector<std::string> lines = notice_lines(rec.notice);
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.notice), lines.end()) << rec.notice;
    }
  }
}

// TEMPI, a temperature for each grid cell, is not the fluid's: without RTEMP
// the reservoir temperature is not given (the default stands), even where
// every cell holds the same value, and the notice says so.
TEST(E300ImportThird, TempiIsNotTheReservoirTemperature) {
  // kHead's grid is 5 x 3 x 2 = 30 cells, METRIC (degC).
  const std::string not_read =
      "The file's TEMPI (a temperature for each grid cell) is not read as the fluid's temperature.";
  const struct {
    const char* what;
    std::string deck;
    double t_res;        // K
    std::string notice;  // a line of the notice
  } cases[] = {
      {"30*150 degC", kHead + "SOLUTION\nTEMPI\n 30*150 /\n", kE300DefaultTres, not_read},
      {"one cell warmer", kHead + "SOLUTION\nTEMPI\n 29*150 151 /\n", kE300DefaultTres, not_read},
      {"RTEMP stands beside it", kHead + "RTEMP\n 90 /\nSOLUTION\nTEMPI\n 30*150 /\n", 363.15, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool from_disk : {false, true}) {
      SCOPED_TRACE(from_disk ? "from disk" : "from text");
      e300_fluid rec;
      std::string reason;
      ASSERT_EQ(from_disk ? import_file(c.deck, rec, reason) : import_text(c.deck, rec, reason), 0)
          << reason;
      EXPECT_NEAR(rec.t_res, c.t_res, 1e-9);
      if (c.notice.empty()) {
        EXPECT_FALSE(holds(rec.notice, "TEMPI")) << rec.notice;
        continue;
      }
      EXPECT_FALSE(rec.has_t_res);
      EXPECT_TRUE(holds(rec.notice, c.notice)) << rec.notice;
      EXPECT_TRUE(holds(rec.notice, "The file gives no RTEMP,")) << rec.notice;
    }
  }
}

}  // namespace
}  // namespace varnok
