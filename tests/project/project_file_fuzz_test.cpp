/*
 * Feeds damaged copies of one rich project text to the project loader and fails when data
 * disappear or change without a notice. Two drivers do this: run_fuzz works on texts from
 * test::mutate_text, run_line_fuzz on whole lines moved by mutate_lines, and both count their
 * outcomes in FuzzFigures for the tests to print and judge. The results are read from the
 * program's global stores and load_notices, so section hooks must be bound first, sentinels set
 * before a mutant is loaded, and stores copied before the next load overwrites them. A last test
 * applies save, reload, save to undamaged files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "tasks/results_log.h"
#include "tests/project/rich_project.h"
#include "tests/project/text_mutation.h"
#include "thermo/fluid_record.h"
#include "viscosity/viscosity_task.h"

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

// Adds the entry counts of the log categories, which are numbered from 1. run_fuzz and the
// round-trip test take it before and after a reload to see that no entry went missing.
int log_total() {
  int total = 0;
  for (int c = 1; c <= kLogCategories; ++c) total += results_log.log_counts(c);
  return total;
}

// Each mutant adds one to mutated and one to exactly one of the other three, so refused +
// with_notice + whole equals mutated even when a run stops early.
struct FuzzFigures {
  int mutated = 0, refused = 0, with_notice = 0, whole = 0;
};

// Every mutated file is refused, or loads with a notice, or loads with all
// of its data: no store holds what a missing section leaves while the file
// held more. Whatever loads saves, reloads clean and saves the same text.
FuzzFigures run_fuzz(int runs, std::uint32_t seed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  // One generator serves all runs, so mutant 57 depends on the 56 draws before it. To repeat a
  // reported run, start from the same seed and go through the earlier runs.
  std::mt19937 rng(seed);
  FuzzFigures f;
  for (int run = 0; run < runs; ++run) {
    const std::string text = test::mutate_text(rich.text, rng, kInteresting, kRecords);
    ++f.mutated;
    // The stores outlive a load and would still hold the previous mutant's values, so the
    // sentinels are set again for each run.
    test::set_unchanged_sentinels();
    const int status = load(text);
    EXPECT_TRUE(status == 0 || status == -1) << "run " << run;
    if (status != 0) {
      ++f.refused;
      continue;
    }
    const auto& a = app_settings;
    // The loops below index the tables from 1 to ncomp, so this range is checked before any
    // component is read.
    EXPECT_TRUE(a.ncomp >= 1 && a.ncomp <= MAXNC) << "run " << run;
    EXPECT_TRUE(a.eos_code >= 1 && a.eos_code <= 5) << "run " << run;
    for (int i = 1; i <= a.ncomp; ++i) {
      // Both halves are needed: infinity passes the comparison with zero, and only isfinite stops
      // it.
      EXPECT_TRUE(fluid.tc(i) > 0.0 && std::isfinite(fluid.tc(i))) << "run " << run;
      EXPECT_TRUE(fluid.pc(i) > 0.0 && std::isfinite(fluid.pc(i))) << "run " << run;
      EXPECT_TRUE(fluid.mw(i) > 0.0 && std::isfinite(fluid.mw(i))) << "run " << run;
      EXPECT_TRUE(fluid.cid(i) >= 0 && fluid.cid(i) <= 40) << "run " << run;
    }
    for (int k = 1; k <= exp_count; ++k) {
      const exp_record& r = exp_records(k);
      EXPECT_TRUE(r.t > 0.0 && r.p >= 0.0) << "run " << run;
      // The fraction counts only for a mixture; for other experiments its value is left unchecked.
      EXPECT_TRUE(!r.is_mixture || (r.mix_fraction >= 0.0 && r.mix_fraction <= 1.0));
    }
    if (load_notices.empty()) {
      ++f.whole;
      // rich.whole and rich.fallback belong to the undamaged component count. A mutant that loads
      // with another ncomp cannot be compared with them entry by entry, so it gets only the range
      // and round-trip checks.
      if (a.ncomp == rich.ncomp) {
        const auto lost =
            test::silent_defaults(test::ProjectStores::held(), rich.whole, rich.fallback, a.ncomp);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list. The same holds for load_notices.front() further down.
        EXPECT_TRUE(lost.empty()) << "run " << run << ": " << lost.front() << " lost silently\n"
                                  << text;
      }
    } else {
      ++f.with_notice;
    }
    // Plain copies, because the reload below overwrites the globals and a is a reference to one of
    // them.
    const int entries = log_total(), experiments = exp_count, ncomp = a.ncomp;
    // The second save is compared with this one and not with the mutant, whose damaged spelling
    // need not survive a save.
    const std::string once = saved();
    EXPECT_EQ(load(once), 0) << "run " << run << "\n" << once;
    EXPECT_TRUE(load_notices.empty()) << "run " << run << "\n"
                                      << load_notices.front() << "\n"
                                      << once;
    EXPECT_EQ(app_settings.ncomp, ncomp) << "run " << run;
    EXPECT_EQ(log_total(), entries) << "run " << run;
    EXPECT_EQ(exp_count, experiments) << "run " << run;
    EXPECT_EQ(saved(), once) << "run " << run;
    // Stops at the first failing run so that the output holds one mutant. The loop is left by
    // break, not return, so the hooks are still unbound below.
    if (::testing::Test::HasFailure()) break;
  }
  test::unbind_section_hooks();
  return f;
}

// Everything a load fills, to compare store by store.
struct Loaded {
  test::ProjectStores sections;
  std::string name;
  app_settings_record settings;
  fluid_record fl;
  feed_tables_record feeds;
  char_input_record chr;

  // Copies the globals one by one. run_line_fuzz takes the undamaged state once this way and
  // compares it with the stores after up to thousands of later loads.
  static Loaded held() {
    Loaded l;
    l.sections = test::ProjectStores::held();
    l.name = project_name;
    l.settings = app_settings;
    l.fl = fluid;
    l.feeds = feed_tables;
    l.chr = char_input;
    return l;
  }
};

// The first store in which a load differs from the undamaged one, or empty.
std::string first_difference(const Loaded& a, const Loaded& b) {
  const auto &sa = a.settings, &sb = b.settings;
  if (a.name != b.name) return "project name";
  // Compared before the tables, since n bounds the loops below for both sides.
  if (sa.ncomp != sb.ncomp) return "ncomp";
  const int n = sa.ncomp;
  if (sa.task_t != sb.task_t || sa.task_p != sb.task_p || sa.eos_code != sb.eos_code ||
      sa.t_unit != sb.t_unit || sa.p_unit != sb.p_unit)
    return "body header";
  if (sa.bo_unit != sb.bo_unit || sa.bg_unit != sb.bg_unit || sa.rs_unit != sb.rs_unit ||
      sa.v_unit != sb.v_unit || sa.n_unit != sb.n_unit || sa.m_unit != sb.m_unit)
    return "[units]";
  const slimtube_config &ta = sa.slimtube_cfg, &tb = sb.slimtube_cfg;
  if (ta.cells != tb.cells || ta.pvi != tb.pvi || ta.vmax != tb.vmax || ta.sor != tb.sor ||
      ta.krge != tb.krge || ta.kroe != tb.kroe)
    return "slimtube";
  for (int i = 1; i <= n; ++i) {
    // Values are compared exactly, without a tolerance: both sides come from the same digits
    // through the same reader, so any difference means that another line was read.
    if (a.fl.comp_names[i - 1] != b.fl.comp_names[i - 1] || a.fl.tc(i) != b.fl.tc(i) ||
        a.fl.pc(i) != b.fl.pc(i) || a.fl.omega(i) != b.fl.omega(i) || a.fl.mw(i) != b.fl.mw(i) ||
        a.fl.zcrit(i) != b.fl.zcrit(i))
      return "component " + std::to_string(i);
    for (int j = 1; j <= n; ++j) {
      if (a.fl.kij(i, j) != b.fl.kij(i, j)) return "kij";
    }
    if (a.feeds.oil_compositions(i, 1) != b.feeds.oil_compositions(i, 1)) return "oil";
    for (int g = 1; g <= a.feeds.n_gas; ++g) {
      if (a.feeds.gas_compositions(i, g) != b.feeds.gas_compositions(i, g)) return "gases";
    }
    if (a.sections.vshift(i) != b.sections.vshift(i)) return "[shift_data]";
    if (a.sections.parachor(i) != b.sections.parachor(i)) return "[parachor]";
    if (a.sections.crit_visc(i) != b.sections.crit_visc(i)) return "[crit_visc]";
    if (a.sections.wat(i) != b.sections.wat(i)) return "[WAT]";
    if (a.sections.cid(i) != b.sections.cid(i)) return "[CID]";
  }
  // The loop above covers the gas columns up to a's own count. A count that differs while those
  // columns agree is caught here.
  if (a.feeds.n_gas != b.feeds.n_gas) return "n_gas";
  const test::ProjectStores &pa = a.sections, &pb = b.sections;
  if (pa.log_total != pb.log_total) return "log entries";
  if (pa.characterized != pb.characterized) return "characterized";
  // At this point both flags are equal. Without a characterization the input record is not part of
  // the loaded project, so its contents are not compared.
  if (pa.characterized == 1) {
    const char_input_record &ca = a.chr, &cb = b.chr;
    if (ca.n_total != cb.n_total || ca.n_user_groups != cb.n_user_groups ||
        ca.n_grouped != cb.n_grouped || ca.char_eos != cb.char_eos ||
        ca.use_chrom != cb.use_chrom || ca.est_density != cb.est_density ||
        ca.use_kij != cb.use_kij || ca.nplus != cb.nplus || ca.nchrom != cb.nchrom ||
        ca.char_method != cb.char_method || ca.split_equal_mass != cb.split_equal_mass)
      return "characterization counts";
    for (int k = 1; k <= ca.n_grouped; ++k) {
      if (ca.group_of(k) != cb.group_of(k)) return "characterization groups";
    }
    // The used length depends on the counts. With nplus 7 and nchrom 7, cz is compared for 1 to 13
    // and cmw for 12 alone; with 10 and 20, cz for 1 to 26 and cmw for 12 to 15.
    for (int k = 1; k <= std::max(ca.nplus + 5, ca.nchrom + 6); ++k) {
      if (ca.cz(k) != cb.cz(k) || (k >= 12 && k <= ca.nplus + 5 && ca.cmw(k) != cb.cmw(k)))
        return "characterization entries";
    }
  }
  if (pa.exp_count != pb.exp_count) return "experiment count";
  for (int k = 1; k <= pa.exp_count; ++k) {
    const exp_record &ea = pa.exps(k), &eb = pb.exps(k);
    if (ea.name != eb.name || ea.in_regression != eb.in_regression ||
        ea.is_mixture != eb.is_mixture || ea.t != eb.t || ea.p != eb.p || ea.type != eb.type ||
        ea.gas != eb.gas || ea.rows != eb.rows || ea.cols != eb.cols || ea.mix_gas != eb.mix_gas ||
        ea.mix_fraction != eb.mix_fraction || ea.col_code != eb.col_code || ea.table != eb.table)
      return "experiment " + std::to_string(k);
  }
  const pvt_exp_record &va = pa.pvt, &vb = pb.pvt;
  if (va.defined != vb.defined || va.code != vb.code || va.pvt_counts != vb.pvt_counts ||
      va.sep_p != vb.sep_p || va.sep_t != vb.sep_t || va.cme_oil_p != vb.cme_oil_p ||
      va.dde_p != vb.dde_p || va.cvd_p != vb.cvd_p || va.cme_gas_p != vb.cme_gas_p)
    return "[pvt_exp]";
  const viscosity_input_record &ma = pa.visc, &mb = pb.visc;
  if (ma.defined != mb.defined || ma.model != mb.model || ma.p_unit != mb.p_unit ||
      ma.ft_kc != mb.ft_kc || ma.npts != mb.npts)
    return "[visc_data]";
  for (int k = 1; k <= ma.npts; ++k) {
    if (ma.p(k) != mb.p(k) || ma.mu_exp(k) != mb.mu_exp(k)) return "[visc_data] points";
  }
  if (pa.res.has_t_psat != pb.res.has_t_psat || pa.res.has_pres != pb.res.has_pres ||
      pa.res.t_res != pb.res.t_res || pa.res.psat_exp != pb.res.psat_exp ||
      pa.res.p_res != pb.res.p_res)
    return "[res_specs]";
  if (!(pa.lbc == pb.lbc)) return "[LBC]";
  if (pa.t_std != pb.t_std || pa.p_std != pb.p_std) return "[STD]";
  if (pa.hyd != pb.hyd) return "[HYD]";
  if (pa.rpore != pb.rpore) return "[rpore]";
  return {};
}

using Lines = std::vector<std::string>;

// A whole line put in (a copy of another line, or a record of its own),
// taken out, or a run of lines doubled: the damage of a file edited by
// hand or joined badly.
std::string mutate_lines(const std::string& text, std::mt19937& rng) {
  Lines lines;
  TextRecords src(text);
  for (std::string r; src.next_record(r) == 0;) lines.push_back(r);
  // A uniform index from 0 to n - 1. For n of 0 the subtraction would wrap to the largest size_t,
  // hence the separate answer.
  auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  auto at = [](std::size_t k) { return static_cast<std::ptrdiff_t>(k); };
  // One change: a line taken out and another put in its place would be a
  // value edited.
  if (!lines.empty()) {
    const std::size_t k = pick(lines.size());
    switch (pick(4)) {
      case 0:  // a copy of another line put in
        // The inserted value may be an element of the same vector; insert of a single value must
        // cope with that by the standard.
        lines.insert(lines.begin() + at(k), lines[pick(lines.size())]);
        break;
      case 1:  // a line taken out (a run could be a whole section that may be absent)
        lines.erase(lines.begin() + at(k));
        break;
      case 2: {  // a run of lines doubled
        // The run has one to six lines and is cut at the end of the file: for k = 98 of 100 lines
        // and a draw of 4, to is min(100, 103) = 100 and two lines are doubled.
        const std::size_t to = std::min(lines.size(), k + 1 + pick(6));
        // A copy is needed, as a vector may not insert a range of its own iterators.
        const Lines run(lines.begin() + at(k), lines.begin() + at(to));
        lines.insert(lines.begin() + at(to), run.begin(), run.end());
        break;
      }
      default: {  // a record of its own put in
        std::string r(kRecords[pick(kRecords.size())]);
        // The entries of kRecords end in a newline, and the join below adds one to each line, so
        // one is taken off here.
        r.pop_back();
        lines.insert(lines.begin() + at(k), r);
        break;
      }
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Lines put in, taken out or doubled never change a value without a word:
// every mutant is refused, or loads with a notice, or loads the very stores
// of the undamaged file.
FuzzFigures run_line_fuzz(int runs, std::uint32_t seed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  test::set_unchanged_sentinels();
  EXPECT_EQ(load(rich.text), 0);
  // The reference goes through the same sentinels and the same load as the mutants, so a
  // difference can only come from the damage.
  const Loaded whole = Loaded::held();
  std::mt19937 rng(seed);
  FuzzFigures f;
  for (int run = 0; run < runs; ++run) {
    const std::string text = mutate_lines(rich.text, rng);
    ++f.mutated;
    test::set_unchanged_sentinels();
    const int status = load(text);
    EXPECT_TRUE(status == 0 || status == -1) << "run " << run;
    if (status != 0) {
      ++f.refused;
      continue;
    }
    // A notice is enough here: the stores of such a mutant are not compared.
    if (!load_notices.empty()) {
      ++f.with_notice;
      continue;
    }
    ++f.whole;
    const std::string diff = first_difference(Loaded::held(), whole);
    EXPECT_TRUE(diff.empty()) << "run " << run << ": " << diff << " changed silently\n" << text;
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

TEST(ProjectFileFuzz, LinesMovedAreRefusedNoticedOrLoadedTheSame) {
  const FuzzFigures f = run_line_fuzz(2000, 20261216u);
  report(f);
  EXPECT_GT(f.with_notice + f.whole, f.mutated / 10);
}

// A longer study, run by hand.
TEST(ProjectFileFuzz, DISABLED_LargeCorpus) {
  report(run_fuzz(60000, 4711u));
  // HasFailure looks at the whole test, so after a failure in run_fuzz this second study ends at
  // its first mutant that loads whole.
  report(run_line_fuzz(30000, 4712u));
}

// The sample fluids and a project with log entries of every category save,
// reload and save the same text, and their first save keeps every value.
TEST(ProjectFileFuzz, SaveReloadSaveGivesTheSameText) {
  test::bind_section_hooks();
  std::vector<std::pair<std::string, std::string>> files = {
      {"rich project", test::rich_project_text()}};
  for (int k = 1; k <= 13; ++k) {
    // Gives fluid01.txt to fluid09.txt, then fluid10.txt to fluid13.txt.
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
    // Taken before the second load so that the values of the original text can be compared with
    // those of its first save.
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
