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
      parse_e300(e300_working_copy(text), 2, rec, reason, status);
      ASSERT_TRUE(status == 0 || status == -1) << base << " run " << run;
      if (status != 0) {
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
                                      &rec.vshift, &rec.parachor, &rec.z_oil, &rec.z_gas})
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

}  // namespace
}  // namespace varnok
