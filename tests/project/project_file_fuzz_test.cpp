#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "tasks/results_log.h"
#include "tests/project/rich_project.h"
#include "tests/project/text_mutation.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

using test::load;
using test::saved;

// Bytes that matter to the free-format reader, and some that do not.
constexpr std::string_view kInteresting = "0123456789 ,/'\"*.+-eEdD\n\t[]xNaI\r|";

// Whole records that end or start parts of the file, the log block's among them.
const std::vector<std::string_view> kRecords = {
    " STOP\n",        " STOPLOG\n",  "[STD]\n", "START CHARACTERIZATION\n",
    "         999\n", " PT-flash\n", "\n",      "[Exp_data]\n",
    " 104\n"};

int log_total() {
  int total = 0;
  for (int c = 1; c <= kLogCategories; ++c) total += results_log.log_counts(c);
  return total;
}

struct FuzzFigures {
  int mutated = 0, refused = 0, with_notice = 0, whole = 0;
};

// Every mutated file is refused, or loads with a notice, or loads with all
// of its data: no store holds what a missing section leaves while the file
// held more. Whatever loads saves, reloads clean and saves the same text.
FuzzFigures run_fuzz(int runs, std::uint32_t seed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  std::mt19937 rng(seed);
  FuzzFigures f;
  for (int run = 0; run < runs; ++run) {
    const std::string text = test::mutate_text(rich.text, rng, kInteresting, kRecords);
    ++f.mutated;
    test::set_unchanged_sentinels();
    const int status = load(text);
    EXPECT_TRUE(status == 0 || status == -1) << "run " << run;
    if (status != 0) {
      ++f.refused;
      continue;
    }
    const auto& a = app_settings;
    EXPECT_TRUE(a.ncomp >= 1 && a.ncomp <= MAXNC) << "run " << run;
    EXPECT_TRUE(a.eos_code >= 1 && a.eos_code <= 5) << "run " << run;
    for (int i = 1; i <= a.ncomp; ++i) {
      EXPECT_TRUE(fluid.tc(i) > 0.0 && std::isfinite(fluid.tc(i))) << "run " << run;
      EXPECT_TRUE(fluid.pc(i) > 0.0 && std::isfinite(fluid.pc(i))) << "run " << run;
      EXPECT_TRUE(fluid.mw(i) > 0.0 && std::isfinite(fluid.mw(i))) << "run " << run;
      EXPECT_TRUE(fluid.cid(i) >= 0 && fluid.cid(i) <= 40) << "run " << run;
    }
    for (int k = 1; k <= exp_count; ++k) {
      const exp_record& r = exp_records(k);
      EXPECT_TRUE(r.t > 0.0 && r.p >= 0.0) << "run " << run;
      EXPECT_TRUE(!r.is_mixture || (r.mix_fraction >= 0.0 && r.mix_fraction <= 1.0));
    }
    if (load_notices.empty()) {
      ++f.whole;
      if (a.ncomp == rich.ncomp) {
        const auto lost =
            test::silent_defaults(test::ProjectStores::held(), rich.whole, rich.fallback, a.ncomp);
        EXPECT_TRUE(lost.empty()) << "run " << run << ": " << lost.front() << " lost silently\n"
                                  << text;
      }
    } else {
      ++f.with_notice;
    }
    const int entries = log_total(), experiments = exp_count, ncomp = a.ncomp;
    const std::string once = saved();
    EXPECT_EQ(load(once), 0) << "run " << run << "\n" << once;
    EXPECT_TRUE(load_notices.empty()) << "run " << run << "\n"
                                      << load_notices.front() << "\n"
                                      << once;
    EXPECT_EQ(app_settings.ncomp, ncomp) << "run " << run;
    EXPECT_EQ(log_total(), entries) << "run " << run;
    EXPECT_EQ(exp_count, experiments) << "run " << run;
    EXPECT_EQ(saved(), once) << "run " << run;
    if (::testing::Test::HasFailure()) break;
  }
  test::unbind_section_hooks();
  return f;
}

void report(const FuzzFigures& f) {
  std::cout << "mutated " << f.mutated << ", refused " << f.refused << ", loaded with notice "
            << f.with_notice << ", loaded whole " << f.whole << "\n";
}

TEST(ProjectFileFuzz, MutatedFilesAreRefusedNoticedOrLoadedWhole) {
  const FuzzFigures f = run_fuzz(3000, 20261215u);
  report(f);
  // The mutations leave a fair share of readable files.
  EXPECT_GT(f.with_notice + f.whole, f.mutated / 10);
}

// A longer study, run by hand.
TEST(ProjectFileFuzz, DISABLED_LargeCorpus) { report(run_fuzz(60000, 4711u)); }

// The sample fluids and a project with log entries of every category save,
// reload and save the same text, and their first save keeps every value.
TEST(ProjectFileFuzz, SaveReloadSaveGivesTheSameText) {
  test::bind_section_hooks();
  std::vector<std::pair<std::string, std::string>> files = {
      {"rich project", test::rich_project_text()}};
  for (int k = 1; k <= 13; ++k) {
    const std::string name = (k < 10 ? "fluid0" : "fluid") + std::to_string(k) + ".txt";
    files.emplace_back(name, test::file_text(std::string(VARNOK_FIXTURES) +
                                             "/../../resources/sample_fluids/" + name));
  }
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(text.empty());
    test::set_unchanged_sentinels();
    ASSERT_EQ(load(text), 0);
    EXPECT_TRUE(load_notices.empty()) << load_notices.front();
    const fluid_record first = fluid;
    const int entries = log_total();
    const std::string once = saved();
    test::set_unchanged_sentinels();
    ASSERT_EQ(load(once), 0);
    EXPECT_TRUE(load_notices.empty()) << load_notices.front();
    for (int i = 1; i <= app_settings.ncomp; ++i) {
      EXPECT_EQ(fluid.tc(i), first.tc(i)) << i;
      EXPECT_EQ(fluid.pc(i), first.pc(i)) << i;
      EXPECT_EQ(fluid.omega(i), first.omega(i)) << i;
      EXPECT_EQ(fluid.mw(i), first.mw(i)) << i;
      EXPECT_EQ(fluid.zcrit(i), first.zcrit(i)) << i;
    }
    EXPECT_EQ(log_total(), entries);
    EXPECT_EQ(saved(), once);
  }
  test::unbind_section_hooks();
}

}  // namespace
}  // namespace varnok
