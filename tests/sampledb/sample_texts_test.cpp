/*
 * Tests the fluid texts that sample_text returns: their record layout, their equality with the
 * files under VARNOK_SAMPLE_DIR, and the plausibility of the numbers that replace the "?" fields
 * of the src files. records_of cuts a text into records, tokens and value read fields from a
 * record, and the tests then go by position: fixed indices near the top, a search for a marker
 * record further down. Experiments vary in length, so one is reached only by stepping over those
 * before it. Positions in the table count from 1 but vector indices from 0, so record n is r[n -
 * 1]. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sampledb/sample_db.h"

namespace varnok {
namespace {

// Fluids whose texts are in the tree.
constexpr int kFluids = 13;

// Cuts at line feeds only. A final line feed adds no record, but blank lines count: "a\n\nb\n"
// gives "a", "" and "b". An empty text gives no records.
std::vector<std::string> records_of(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Binary mode keeps the line ends as stored, so a comparison is byte for byte. A file that cannot
// be opened reads as an empty string and shows up as a mismatch, not as an error here.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fluid 4 gives "/fluid04.txt" below the sample directory, or "/src/fluid04.txt" for the raw text
// that still holds "?" fields.
std::string file_name(int fluid, bool raw) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/fluid%02d.txt", raw ? "/src" : "", fluid);
  return std::string(VARNOK_SAMPLE_DIR) + name;
}

std::vector<std::string> tokens(const std::string& record) {
  std::vector<std::string> out;
  std::istringstream in(record);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// Field k counts from 0. A missing field or one that is no number, such as "?", throws, so callers
// pass records of completed texts.
double value(const std::string& record, std::size_t k = 0) { return std::stod(tokens(record).at(k)); }

// Section positions are record numbers counted from 1; pvt 0 means the text has no such section. A
// row that leaves out the last field takes the default codes, so only fluid 11 spells them out.
struct TextCase {
  int fluid;
  int records;
  const char* name_line;
  const char* record3;  // task temperature as written
  const char* record4;  // task pressure as written
  int stored_task;
  const char* last_component;  // name of component 15
  // Records of "START CHARACTERIZATION" and the tags, in the order of the text.
  int start_char, pvt, shift, crit, res, exp, units;
  const char* psat;  // the "[res_specs]" saturation pressure record
  const char* codes = "113";  // EoS, temperature and pressure unit codes
};

const TextCase kTexts[] = {
    {1, 275, "Tevrand fluid 1 (TV1).vnk", "374.850000000000", "102.670000000000", 5, "C59-80",
     122, 169, 205, 221, 237, 240, 266, "      95.633"},
    {2, 260, "Tevrand fluid 2 (TV2).vnk", "372.050000000000", "117.700000000000", 10, "C50-80",
     122, 169, 188, 204, 220, 223, 251, "     116.161"},
    {3, 404, "Tevrand fluid 3 (TV3).vnk", "387.350000000000", "258.990000000000", 10, "C40-80",
     122, 169, 211, 227, 243, 246, 395, "     252.258"},
    {4, 422, "Tevrand fluid 4 (TV4).vnk", "388.150000000000", "320.200000000000", 10, "C31-80",
     122, 169, 206, 222, 238, 241, 413, "     316.013"},
    {5, 643, "Tevrand fluid 5 (TV5).vnk", "394.250000000000", "324.440000000000", 10, "C40-80",
     137, 184, 238, 254, 270, 273, 634, "     143.893"},
    {6, 387, "Tevrand fluid 6 (TV6).vnk", "383.150000000000", "172.900000000000", 5, "C36-80",
     122, 169, 188, 204, 220, 223, 378, "     170.639"},
    {7, 276, "Tevrand fluid 7 (TV7).vnk", "393.150000000000", "300.000000000000", 9, "C34-80",
     122, 169, 203, 219, 235, 238, 267, "     151.887"},
    {8, 231, "Tevrand fluid 8 (TV8).vnk", "393.150000000000", "153.000000000000", 10, "C35-80",
     122, 0, 169, 185, 201, 204, 222, "     150.999"},
    {9, 389, "Tevrand fluid 9 (TV9).vnk", "394.250000000000", "155.030000000000", 10, "C33-80",
     122, 169, 211, 227, 243, 246, 380, "     269.035"},
    {10, 304, "Tevrand fluid 10 (TV10).vnk", "394.250000000000", "250.000000000000", 9, "C40-80",
     122, 169, 226, 242, 258, 261, 295, "     242.487"},
    {11, 296, "Tevrand fluid 11 (TV11).vnk", "373.750000000000", "101.325000000000", 10, "C37-80",
     122, 169, 208, 224, 240, 243, 287, "     245.700", "111"},
    {12, 480, "Tevrand fluid 12 (TV12).vnk", "376.450000000000", "290.000000000000", 12, "C39-80",
     122, 169, 223, 239, 255, 258, 471, "     266.469"},
    {13, 457, "Tevrand fluid 13 (TV13).vnk", "377.550000000000", "171.000000000000", 5, "C68-80",
     122, 169, 217, 233, 249, 252, 448, "     168.764"},
};

TEST(SampleTexts, RecordsStandWhereTheLayoutPutsThem) {
  int total = 0;
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.fluid);
    const std::vector<std::string> r = records_of(sample_text(c.fluid));
    total += int(r.size());
    // Must end the test on a wrong count: the indices below are fixed and could run past the end
    // of a shorter text.
    ASSERT_EQ(int(r.size()), c.records);
    EXPECT_EQ(r[0], c.name_line);
    EXPECT_EQ(tokens(r[1]), std::vector<std::string>{"15"});
    EXPECT_EQ(tokens(r[2]).at(0), c.record3);
    EXPECT_EQ(tokens(r[3]).at(0), c.record4);
    EXPECT_EQ(value(r[4]), c.stored_task);
    // Joins the first fields of three records, so "1", "1" and "3" compare as "113".
    EXPECT_EQ(tokens(r[5]).at(0) + tokens(r[6]).at(0) + tokens(r[7]).at(0), c.codes);
    EXPECT_EQ(r[8], "");
    EXPECT_EQ(tokens(r[9]).at(0), "N2");
    EXPECT_EQ(tokens(r[37]).at(0), c.last_component);
    EXPECT_EQ(r[39], "");
    EXPECT_EQ(r[80], "");
    // With start_char 122 the log ends at record 121: " STOPLOG" is r[120] and the blank record is
    // r[117].
    const int log_end = c.start_char - 1;
    EXPECT_EQ(r[log_end - 1], " STOPLOG");
    EXPECT_EQ(r[log_end - 4], "");
    EXPECT_EQ(r[c.start_char - 1], "START CHARACTERIZATION");
    EXPECT_EQ(r[c.start_char + 44], "1 0");
    // The block spans 47 records. Starting at 122 it stops at 168, so the next section opens at
    // 169: "[pvt_exp]", or "[shift_data]" in fluid 8, which has no pvt section.
    EXPECT_EQ(r[c.start_char + 45], "STOP CHARACTERIZATION");
    if (c.pvt) {
      EXPECT_EQ(r[c.pvt - 1], "[pvt_exp]");
    }
    EXPECT_EQ(std::count(r.begin(), r.end(), "[pvt_exp]"), c.pvt ? 1 : 0);
    EXPECT_EQ(r[c.shift - 1], "[shift_data]");
    EXPECT_EQ(r[c.crit - 1], "[crit_visc]");
    EXPECT_EQ(r[c.res - 1], "[res_specs]");
    EXPECT_EQ(r[c.res + 1], c.psat);
    EXPECT_EQ(r[c.exp - 1], "[Exp_data]");
    EXPECT_EQ(r[c.units - 1], "[units]");
    // The units section closes the text and takes ten records, as in fluid 1: 266 to 275.
    EXPECT_EQ(c.units + 9, c.records);
    for (const std::string& rec : r) {
      EXPECT_LE(rec.size(), 72u);
      EXPECT_EQ(rec.find('\r'), std::string::npos);
    }
  }
  EXPECT_EQ(total, 4824);
  EXPECT_TRUE(sample_text(0).empty());
  EXPECT_TRUE(sample_text(14).empty());
}

TEST(SampleTexts, TabsAndBackslashesSurviveTheEmbedding) {
  for (int f : {8, 9, 10, 12}) {
    const std::vector<std::string> r = records_of(sample_text(f));
    // Component names stand in every second record from r[9], so r[11] names component 2. The name
    // holds a single backslash; the second one here is the C++ escape.
    EXPECT_EQ(tokens(r[11]).at(0), "CO2\\H2S") << f;
  }
  const std::vector<std::string> r = records_of(sample_text(2));
  EXPECT_EQ(r[29], std::string(" C7-C12\t") + std::string(10, ' ') + "633.49858\t" +
                       std::string(11, ' ') + "28.17160\t" + std::string(5, ' '));
  int tab_records = 0;
  for (int f = 1; f <= kFluids; ++f)
    for (const std::string& rec : records_of(sample_text(f))) tab_records += rec.find('\t') != std::string::npos;
  // The one record with a tab is the fluid 2 record compared above, so a tab appearing anywhere
  // else fails too.
  EXPECT_EQ(tab_records, 1);
}

// The embedded texts are the files in the tree, and the completed files keep
// every value of the transcribed ones.
TEST(SampleTexts, CompletedTextsKeepEveryTranscribedValue) {
  for (int f = 1; f <= kFluids; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(file_text(file_name(f, false)), std::string(sample_text(f)));
    const std::vector<std::string> raw = records_of(file_text(file_name(f, true)));
    const std::vector<std::string> done = records_of(sample_text(f));
    ASSERT_EQ(raw.size(), done.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Untouched records must match to the byte. A record with a "?" is compared field by field
      // instead, since filling it in may shift the spacing.
      if (raw[i].find('?') == std::string::npos) {
        EXPECT_EQ(raw[i], done[i]) << "record " << i + 1;
        continue;
      }
      const auto a = tokens(raw[i]), b = tokens(done[i]);
      ASSERT_EQ(a.size(), b.size()) << "record " << i + 1;
      for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_NE(b[k], "?");
        if (a[k] != "?") {
          EXPECT_EQ(a[k], b[k]) << "record " << i + 1;
        }
      }
    }
  }
}

// The characterization's amounts: positive, summing to the section total,
// and each pseudo-component up to C19 made of its rows.
TEST(SampleTexts, CarbonNumberRowsMeetTheSumsOfTheirFluid) {
  // Indexed by fluid number less one. Fluid 5 lists its amounts on a scale of 100, and two others
  // miss 1 slightly, so these sums are matched as written.
  const double totals[] = {1, 1, 1, 1, 100, 1.00001, 1, 1, 1, 1, 1, 1, 1.000010000000011};
  for (int f = 1; f <= kFluids; ++f) {
    SCOPED_TRACE(f);
    const std::vector<std::string> r = records_of(sample_text(f));
    std::size_t s = 0;
    while (r[s] != "START CHARACTERIZATION") ++s;
    double sum = 0.0;
    // Amounts fill 25 records in a row: eleven here, thirteen for C7 to C19 from s + 31, and a
    // last one at s + 44.
    for (std::size_t i = s + 20; i < s + 31; ++i) sum += value(r[i]);
    std::vector<double> a(20, 0.0), mw(20, 0.0), dens(20, 0.0);
    for (int c = 7; c <= 19; ++c) {
      const std::string& rec = r[s + 31 + std::size_t(c - 7)];
      a[c] = value(rec), mw[c] = value(rec, 1), dens[c] = value(rec, 2);
      EXPECT_GT(a[c], 0.0) << "C" << c;
      sum += a[c];
      if (c > 7) {
        EXPECT_GT(mw[c], mw[c - 1]) << "C" << c;
        EXPECT_GT(dens[c], dens[c - 1]) << "C" << c;
      }
    }
    sum += value(r[s + 44]);
    EXPECT_NEAR(sum, totals[f - 1], 1e-12);
    const std::regex range("^C(\\d+)-C?(\\d+)$");
    for (int i = 11; i <= 15; ++i) {
      const std::string name = tokens(r[9 + 2 * (i - 1)]).at(0);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(name, m, range)) << name;
      const int c0 = std::stoi(m[1]), c1 = std::stoi(m[2]);
      // Single carbon rows end at C19, so a range such as C50-80 cannot be rebuilt from them,
      // while C7-C12 is the sum of a[7] to a[12].
      if (c1 > 19) continue;
      double rows = 0.0;
      for (int c = c0; c <= c1; ++c) rows += a[c];
      // The component's own fraction is relative to 1, so it is scaled to the section total: in
      // fluid 5 a fraction of 0.02 needs rows adding up to 2.
      EXPECT_NEAR(rows, value(r[81 + (i - 1)]) * totals[f - 1], 1e-12) << name;
    }
  }
}

// Completed rows of every CME: pressure falling and relative volume rising
// from row to row wherever the listed rows around them do so.
TEST(SampleTexts, CompletedExperimentRowsKeepTheOrderOfTheListedOnes) {
  for (int f = 1; f <= kFluids; ++f) {
    const std::vector<std::string> raw = records_of(file_text(file_name(f, true)));
    const std::vector<std::string> r = records_of(sample_text(f));
    std::size_t k = 0;
    while (r[k] != "[Exp_data]") ++k;
    const int count = int(value(r[k + 1]));
    k += 2;
    for (int e = 1; e <= count; ++e) {
      SCOPED_TRACE(testing::Message() << "fluid " << f << ", experiment " << e);
      const int kind = int(value(r[k]));
      // Kinds above 100 carry one more record, for the gas. With kind 101 at k and 10 rows, the
      // row count is at k + 4, the codes at k + 5, the rows from k + 6 to k + 15, and the next
      // experiment at k + 18.
      k += kind > 100 ? 2 : 1;
      k += 2;
      const int rows = int(value(r[k]));
      const std::vector<std::string> codes = tokens(r[k + 1]);
      k += 2;
      const bool cme = (kind % 100 == 1 || kind % 100 == 2) && codes.at(0) == "1";
      for (int i = 1; i < rows && cme; ++i) {
        // The raw text is read at indices found in the completed one, which relies on both having
        // the same number of records. A pair is checked when either of its rows was filled in.
        const bool completed = raw[k + std::size_t(i)].find('?') != std::string::npos ||
                               raw[k + std::size_t(i - 1)].find('?') != std::string::npos;
        if (!completed) continue;
        EXPECT_LT(value(r[k + std::size_t(i)]), value(r[k + std::size_t(i - 1)])) << "row " << i + 1;
        if (kind % 100 == 1 && codes.at(1) == "5") {
          // Equal neighbours pass here, unlike for pressure, because rounded relative volumes can
          // repeat.
          EXPECT_GE(value(r[k + std::size_t(i)], 1), value(r[k + std::size_t(i - 1)], 1))
              << "row " << i + 1;
        }
      }
      k += std::size_t(rows) + 2;
    }
  }
}

// Every CME of fluid 4's oil mixed with gas 1 passes relative volume 1 at a
// row of its own, at the saturation pressure of its swelling-test mixture:
// exactly where the laboratory tables give that row (x = 0.0991 and
// 0.1653), within 1 % where the row is the program's own; above that row the
// mixture is compressed (below 1), under it expanded (above 1).
TEST(SampleTexts, MixtureCmesOfFluid4PassTheirSwellingSaturationPressures) {
  const std::vector<std::string> r = records_of(sample_text(4));
  std::size_t k = 0;
  while (r[k] != "[Exp_data]") ++k;
  const int count = int(value(r[k + 1]));
  k += 2;
  std::vector<std::pair<double, double>> swelling;  // gas fraction, Psat (atm)
  int mixtures = 0;
  for (int e = 1; e <= count; ++e) {
    const int kind = int(value(r[k]));
    const double x = kind > 100 ? value(r[k + 1], 1) : 0.0;
    k += kind > 100 ? 2 : 1;
    k += 2;
    const int rows = int(value(r[k]));
    k += 2;
    // Collected while stepping through, so the swelling test has to come before the mixture
    // experiments that look up their pressure in it.
    if (kind == 4)
      for (int i = 0; i < rows; ++i)
        swelling.emplace_back(value(r[k + std::size_t(i)]), value(r[k + std::size_t(i)], 1));
    if (kind == 101) {
      SCOPED_TRACE(testing::Message() << "x = " << x);
      ++mixtures;
      double p_swelling = 0.0;
      for (const auto& [fraction, p] : swelling)
        if (std::fabs(fraction - x) < 1e-9) p_swelling = p;
      ASSERT_GT(p_swelling, 0.0) << "the swelling test lists the mixture";
      int at = -1;
      for (int i = 0; i < rows; ++i)
        if (value(r[k + std::size_t(i)], 1) == 1.0) at = i;
      ASSERT_GE(at, 0) << "a row of relative volume 1";
      const double p_row = value(r[k + std::size_t(at)]);
      const bool listed = std::fabs(x - 0.0991) < 1e-9 || std::fabs(x - 0.1653) < 1e-9;
      if (listed) {
        // Exact equality works because both numbers are read from decimal text, and equal decimals
        // give equal doubles.
        EXPECT_EQ(p_row, p_swelling);
      } else {
        EXPECT_NEAR(p_row / p_swelling, 1.0, 0.01);
      }
      for (int i = 0; i < rows; ++i) {
        const double rv = value(r[k + std::size_t(i)], 1);
        // Rows run from high to low pressure, so those before the saturation row are the
        // compressed ones.
        if (i < at) {
          EXPECT_LT(rv, 1.0) << "row " << i + 1;
        }
        if (i > at) {
          EXPECT_GT(rv, 1.0) << "row " << i + 1;
        }
      }
    }
    k += std::size_t(rows) + 2;
  }
  // Without this count the test would pass even if no experiment of kind 101 were found.
  EXPECT_EQ(mixtures, 6);
}

}  // namespace
}  // namespace varnok
