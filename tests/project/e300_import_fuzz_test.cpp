#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "project/e300_import.h"
#include "project/project_file.h"
#include "tests/project/text_mutation.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(VARNOK_FIXTURES) + "/e300/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes that matter to the value lists, and some that do not.
constexpr std::string_view kInteresting = "0123456789 ,/'\"*.+-eEdD\n\t-xNaIf\r";

// Records the reader treats in a special way, inserted whole.
const char* const kRecords[] = {"DIMENS\n 100000 1000 1 /\n",
                                "DIMENS\n 1 1 /\n",
                                "NCOMPS\n 40 /\n",
                                "COMPS\n 2*7 /\n",
                                "ZMF\n 3*0.2 /\n",
                                "ZMFVD\n",
                                "BIC\n",
                                "WELLSTRE\n 'x\n",
                                "VCRIT\n 1e300 /\n",
                                "EOS\n",
                                "RTEMP\n",
                                "FIELD\n",
                                "COMPVD\n",
                                "ZI\n",
                                "INCLUDE\n 'props.inc' /\n",
                                "CNAMES\n 'LongComponentName\\C7\\C8' C7 C7 /\n",
                                "TCRIT\n 1e-5 /\n",
                                "PCRIT\n 0.05 /\n"};

std::string mutate(const std::string& text, std::mt19937& rng) {
  return test::mutate_text(text, rng, kInteresting,
                           std::vector<std::string_view>(std::begin(kRecords), std::end(kRecords)));
}

bool finite_list(const DynVec<double>& v, int n) {
  if (v.size() != n) return false;
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

TEST(E300ImportFuzz, MutatedFilesNeverBreakTheReader) {
  int imported = 0, runs = 0, usable = 0;
  for (const char* base : {"metric.data", "surface_eos.data", "export_15_field.data",
                           "compvd_gas_cap.data", "zmfvd_two_regions.data"}) {
    const std::string golden = fixture_text(base);
    ASSERT_FALSE(golden.empty()) << base;
    std::mt19937 rng(20261215u);
    for (int run = 0; run < 5000; ++run, ++runs) {
      const std::string text = mutate(golden, rng);
      e300_fluid rec;
      std::string reason;
      int status = -9;
      parse_e300(e300_working_copy(text), rec, reason, status);
      ASSERT_TRUE(status == 0 || status == -1) << base << " run " << run;
      // Read whole, and refused only by the final check: the record holds
      // what was read, and the check gives the same reason again.
      std::string again;
      const bool checked_out = status != 0 && !reason.empty() && !check_e300_fluid(rec, again) &&
                               again == reason;
      if (status != 0 && !checked_out) {
        ASSERT_FALSE(reason.empty()) << base << " run " << run;
        continue;
      }
      ++imported;
      const int n = rec.ncomp;
      ASSERT_TRUE(n >= 1 && n <= MAXNC) << base << " run " << run;
      ASSERT_TRUE(rec.units >= 1 && rec.units <= 4);
      ASSERT_TRUE(rec.eos_code >= 1 && rec.eos_code <= 5);
      ASSERT_GE(rec.cells, 0);
      ASSERT_TRUE(std::isfinite(rec.t_res));
      ASSERT_EQ(rec.names.size(), n);
      for (const std::string& name : rec.names) ASSERT_LE(name.size(), 20u);
      for (const DynVec<double>* v : {&rec.tc, &rec.pc, &rec.omega, &rec.mw, &rec.zcrit,
                                      &rec.vshift, &rec.z_oil, &rec.z_gas})
        ASSERT_TRUE(finite_list(*v, n)) << base << " run " << run;
      ASSERT_EQ(rec.bic.rows(), n);
      ASSERT_EQ(rec.bic.cols(), n);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(rec.bic(i, i), 0.0);
        for (int j = 1; j < i; ++j) {
          ASSERT_TRUE(std::isfinite(rec.bic(i, j)));
          ASSERT_EQ(rec.bic(i, j), rec.bic(j, i));
        }
      }
      // A fluid the import accepts is one the models can use and the
      // project can be saved with: within the project file's floors.
      if (!check_e300_fluid(rec, reason)) {
        ASSERT_FALSE(reason.empty());
        continue;
      }
      ++usable;
      double oil = 0.0, gas = 0.0;
      std::set<std::string> names;
      for (int i = 1; i <= n; ++i) {
        ASSERT_TRUE(rec.tc(i) >= kMinCompTc && rec.pc(i) >= kMinCompPc && rec.mw(i) >= kMinCompMw)
            << base << " " << run;
        ASSERT_TRUE(rec.zcrit(i) > 0.0 && rec.zcrit(i) < kMaxCompZc) << base << " run " << run;
        ASSERT_TRUE(rec.z_oil(i) >= 0.0 && rec.z_oil(i) <= 1.0) << base << " run " << run;
        ASSERT_TRUE(rec.z_gas(i) >= 0.0 && rec.z_gas(i) <= 1.0) << base << " run " << run;
        if (!rec.names(i).empty()) {
          ASSERT_TRUE(names.insert(rec.names(i)).second) << base << " run " << run;
        }
        oil += rec.z_oil(i);
        gas += rec.z_gas(i);
      }
      ASSERT_TRUE(oil > 0.0 && gas > 0.0 && rec.t_res > 0.0) << base << " run " << run;
    }
  }
  EXPECT_GT(usable, runs / 10);
  // The mutations leave a fair share of files that still import.
  EXPECT_GT(imported, runs / 4);
}

// The values of the fluid's tables in a deck: where each value stands in
// the text, and the keyword of its table.
struct TableValue {
  std::size_t at, size;
  std::string keyword;
};

std::vector<TableValue> table_values(const std::string& text) {
  static const std::set<std::string> kTables = {
      "NCOMPS", "COMPS",  "RTEMP",    "CNAMES", "TCRIT", "PCRIT", "ACF",    "MW",      "VCRIT",
      "ZCRIT",  "SSHIFT", "PARACHOR", "BIC",    "ZMFVD", "ZI",    "COMPVD", "WELLSTRE"};
  std::vector<TableValue> out;
  std::string keyword;  // the table being walked, empty between tables
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t end = std::min(text.find('\n', p), text.size());
    std::size_t q = p;
    while (q < end && (text[q] == ' ' || text[q] == '\t')) ++q;
    if (keyword.empty()) {
      std::size_t e = q;
      while (e < end && text[e] != ' ' && text[e] != '\t' && text[e] != '\r') ++e;
      const std::string word = text.substr(q, e - q);
      if (kTables.count(word) != 0) keyword = word;
      p = end + 1;
      continue;
    }
    // A value is a run of characters up to a separator, a slash or a comment.
    while (q < end) {
      const char c = text[q];
      if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
        ++q;
      } else if (c == '/') {
        keyword.clear();
        break;
      } else if (c == '-' && q + 1 < end && text[q + 1] == '-') {
        break;
      } else {
        std::size_t e = q;
        if (c == '\'') e = std::min(text.find('\'', q + 1), end) + 1;
        while (e < end && text[e] != ' ' && text[e] != '\t' && text[e] != ',' && text[e] != '/' &&
               text[e] != '\r')
          ++e;
        out.push_back({q, e - q, keyword});
        q = e;
      }
    }
    p = end + 1;
  }
  return out;
}

bool same_fluid(const e300_fluid& a, const e300_fluid& b) {
  if (a.ncomp != b.ncomp || a.units != b.units || a.eos_code != b.eos_code || a.t_res != b.t_res)
    return false;
  const int n = a.ncomp;
  for (int i = 1; i <= n; ++i) {
    if (a.names(i) != b.names(i) || a.tc(i) != b.tc(i) || a.pc(i) != b.pc(i) ||
        a.omega(i) != b.omega(i) || a.mw(i) != b.mw(i) || a.zcrit(i) != b.zcrit(i) ||
        a.vshift(i) != b.vshift(i) || a.z_oil(i) != b.z_oil(i) ||
        a.z_gas(i) != b.z_gas(i))
      return false;
    for (int j = 1; j <= n; ++j)
      if (a.bic(i, j) != b.bic(i, j)) return false;
  }
  return true;
}

// A value put in twice or lost inside a table never changes the fluid
// without a word: the mutant imports as the whole deck does, or its
// refusal or notice names the table's keyword.
TEST(E300ImportFuzz, AValueAddedOrRemovedInATableIsNeverTakenSilently) {
  int mutants = 0, refused = 0, noticed = 0;
  for (const char* base :
       {"metric.data", "surface_eos.data", "export_15_field.data", "export_16_pvtm.data",
        "compvd_gas_cap.data", "zmfvd_two_regions.data"}) {
    const std::string golden = fixture_text(base);
    ASSERT_FALSE(golden.empty()) << base;
    auto import = [](const std::string& text, e300_fluid& rec, std::string& reason) {
      int status = -9;
      parse_e300(e300_working_copy(text), rec, reason, status);
      return status;
    };
    e300_fluid whole;
    std::string reason;
    ASSERT_EQ(import(golden, whole, reason), 0) << base << ": " << reason;
    const std::vector<TableValue> values = table_values(golden);
    ASSERT_GT(values.size(), 20u) << base;
    for (const TableValue& v : values) {
      for (bool add : {true, false}) {
        std::string text = golden;
        if (add)
          text.insert(v.at + v.size, " " + golden.substr(v.at, v.size));
        else
          text.erase(v.at, v.size);
        ++mutants;
        e300_fluid rec;
        reason.clear();
        const std::string what = std::string(base) + ": " + v.keyword + " value " +
                                 golden.substr(v.at, v.size) + (add ? " added" : " removed");
        if (import(text, rec, reason) != 0) {
          ++refused;
          EXPECT_NE(reason.find(v.keyword), std::string::npos) << what << ": " << reason;
          continue;
        }
        if (same_fluid(rec, whole)) continue;
        ++noticed;
        EXPECT_NE(rec.notice.find(v.keyword), std::string::npos) << what << ": " << rec.notice;
      }
    }
  }
  // Most damage is refused outright (a lost interaction coefficient is the
  // common default that stands).
  EXPECT_GT(refused, mutants / 2);
  EXPECT_GT(noticed, 0);
}

}  // namespace
}  // namespace varnok
