#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "tasks/log_block.h"
#include "tasks/results_log.h"
#include "tests/project/text_mutation.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

std::string golden_text() {
  std::ifstream in(std::string(VARNOK_FIXTURES) + "/project/golden3.vnk", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes that matter to the free-format reader, and some that do not.
constexpr std::string_view kInteresting = "0123456789 ,/'\"*.+-eEdD\n\t[]xNaI\r";

// Whole records that end or start parts of the file, the log block's among them.
const std::vector<std::string_view> kRecords = {" STOP\n", " STOPLOG\n", "[STD]\n",
                                                "START CHARACTERIZATION\n", "         999\n",
                                                " PT-flash\n", "\n"};

std::string mutate(const std::string& text, std::mt19937& rng) {
  return test::mutate_text(text, rng, kInteresting, kRecords);
}

int log_total() {
  int total = 0;
  for (int c = 1; c <= kLogCategories; ++c) total += results_log.log_counts(c);
  return total;
}

constexpr int kRuns = 12000;

TEST(ProjectFileFuzz, MutatedFilesNeverBreakTheReader) {
  use_memory_settings();
  script_set({});  // every box answers at once
  read_log_hook = &read_log, write_log_hook = &write_log;
  list_log_categories();
  const std::string golden = golden_text();
  ASSERT_FALSE(golden.empty());
  // The unit codes a running program holds before its first load.
  app_settings_record& units = app_settings;
  units.bo_unit = units.bg_unit = units.rs_unit = units.v_unit = units.n_unit = units.m_unit = 1;
  std::mt19937 rng(20261215u);
  int loaded = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::string text = mutate(golden, rng);
    TextRecords src(text);
    int status = -9;
    read_project_file(src, status);
    ASSERT_TRUE(status == 0 || status == -1) << "run " << run;
    if (status != 0) continue;
    ++loaded;
    const auto& a = app_settings;
    ASSERT_TRUE(a.ncomp >= 1 && a.ncomp <= MAXNC) << "run " << run;
    ASSERT_TRUE(feed_tables.n_gas >= 0 && feed_tables.n_gas <= kMaxGas) << "run " << run;
    ASSERT_TRUE(a.eos_code >= 1 && a.eos_code <= 5) << "run " << run;
    ASSERT_TRUE(a.t_unit >= 1 && a.t_unit <= 4 && a.p_unit >= 1 && a.p_unit <= 4);
    for (int i = 1; i <= a.ncomp; ++i) ASSERT_TRUE(fluid.cid(i) >= 0 && fluid.cid(i) <= 40);
    ASSERT_LE(char_input.n_grouped, kCharGroups);
    ASSERT_TRUE(pore_radius > 0.0 && std::isfinite(pore_radius));
    for (int c = 1; c <= kLogCategories; ++c) {
      ASSERT_TRUE(results_log.log_counts(c) >= 0 && results_log.log_counts(c) <= 100);
      for (int e = 1; e <= results_log.log_counts(c); ++e) {
        ASSERT_LE(results_log.log_titles(c, e).size(), 50u);
        ASSERT_LE(results_log.log_texts(c, e).size(), 20000u);
      }
    }
    ASSERT_LE(log_total(), 999);
    const int entries = log_total();
    const int ncomp = a.ncomp;

    // Every value read is a possible one.
    double oil = 0.0;
    for (int i = 1; i <= a.ncomp; ++i) {
      ASSERT_TRUE(fluid.tc(i) > 0.0 && std::isfinite(fluid.tc(i))) << "run " << run;
      ASSERT_TRUE(fluid.pc(i) > 0.0 && std::isfinite(fluid.pc(i))) << "run " << run;
      ASSERT_TRUE(fluid.mw(i) > 0.0 && std::isfinite(fluid.mw(i))) << "run " << run;
      ASSERT_GE(feed_tables.oil_compositions(i, 1), 0.0) << "run " << run;
      oil += feed_tables.oil_compositions(i, 1);
    }
    ASSERT_GT(oil, 0.0) << "run " << run;
    ASSERT_TRUE(a.t_std > 0.0 && a.p_std > 0.0) << "run " << run;
    ASSERT_TRUE(a.slimtube_cfg.cells >= 1 && a.slimtube_cfg.cells <= 10000) << "run " << run;

    // What was loaded saves to a file that reads back clean and saves again
    // to the same text.
    RecordWriter out;
    build_project_records(out);
    const std::string again = out.text();
    TextRecords back(again);
    read_project_file(back, status);
    ASSERT_EQ(status, 0) << "run " << run << "\n" << again;
    ASSERT_EQ(app_settings.ncomp, ncomp);
    ASSERT_EQ(log_total(), entries) << "run " << run << "\n" << again;
    ASSERT_TRUE(load_notices.empty()) << "run " << run << "\n" << load_notices.front();
    RecordWriter out2;
    build_project_records(out2);
    ASSERT_EQ(out2.text(), again) << "run " << run;
  }
  script_clear();
  read_log_hook = nullptr, write_log_hook = nullptr;
  // The mutations leave a fair share of readable files.
  EXPECT_GT(loaded, kRuns / 10);
}

}  // namespace
}  // namespace varnok
