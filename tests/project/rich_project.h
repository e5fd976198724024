// A project that fills every section of the file: the three-component
// golden file with experiments (a mixture and a swelling test without gas
// among them), PVT-simulation and viscosity input, reservoir conditions and
// results-log entries of every category (trailing blanks, end-like lines, a
// long line). Its stores, and the stores a load leaves when the sections
// are absent, for the damaged-file tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "experiments/exp_store.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "tasks/log_block.h"
#include "tasks/results_log.h"
#include "thermo/fluid_record.h"
#include "thermo/lbc_coefficients.h"
#include "viscosity/viscosity_task.h"

namespace varnok::test {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void bind_section_hooks() {
  use_memory_settings();
  script_set({});  // every box answers at once
  read_log_hook = &read_log, write_log_hook = &write_log;
  read_exp_data_hook = &read_exp_data, write_exp_data_hook = &write_exp_data;
  read_visc_data_hook = &read_visc_data, write_visc_data_hook = &write_visc_data;
  list_log_categories();
  // The unit codes a running program holds before its first load.
  app_settings_record& units = app_settings;
  units.bo_unit = units.bg_unit = units.rs_unit = units.v_unit = units.n_unit = units.m_unit = 1;
}

inline void unbind_section_hooks() {
  script_clear();
  read_log_hook = nullptr, write_log_hook = nullptr;
  read_exp_data_hook = nullptr, write_exp_data_hook = nullptr;
  read_visc_data_hook = nullptr, write_visc_data_hook = nullptr;
}

// The stores that a missing section leaves unchanged, set apart from the
// rich project's values, so that a fallback shows.
inline void set_unchanged_sentinels() {
  for (int i = 1; i <= MAXNC; ++i) {
    fluid.cid(i) = 39;
    feed_tables.aqueous_compositions(i, 1) = 0.123456;
  }
  pore_radius = 1.2345e-9;
  app_settings.v_unit = app_settings.n_unit = app_settings.m_unit = 3;
  clear_experiments();
}

inline std::string saved() {
  RecordWriter out;
  build_project_records(out);
  return out.text();
}

inline int load(const std::string& text) {
  TextRecords src(text);
  int status = -9;
  read_project_file(src, status);
  return status;
}

inline exp_record& add_experiment(int type, const std::string& name, int rows, int cols) {
  exp_record& r = exp_records(++exp_count);
  r = exp_record{};
  r.type = type;
  r.name = name;
  r.rows = rows;
  r.cols = cols;
  r.in_use = true;
  r.t = 350.0 + exp_count;
  const int codes[] = {1, 5, 3, 12, 2, 6, 16};
  for (int j = 1; j <= cols; ++j) {
    r.col_code(j) = codes[(j - 1) % 7];
    for (int i = 1; i <= rows; ++i) r.table(i, j) = 10.0 * i + j + 1.0 / 7.0;
  }
  return r;
}

// The rich project's text, written by the program itself.
inline std::string rich_project_text() {
  const std::string golden = file_text(std::string(VARNOK_FIXTURES) + "/project/golden3.vnk");
  EXPECT_EQ(load(golden), 0);
  // Experiments: one of each type, a mixture with a fraction that F12.6
  // would cut, a swelling test and a mixture with gas 0 (a project without
  // gases writes that).
  clear_experiments();
  for (int type = 1; type <= 7; ++type) add_experiment(type, "Exp " + std::to_string(type), 3, 4);
  exp_records(4).gas = 0;
  exp_records(5).gas = 1;
  exp_records(2).is_mixture = true;
  exp_records(2).mix_gas = 0;
  exp_records(2).mix_fraction = 1.2345678e-7;
  exp_records(3).in_regression = true;
  // PVT-simulation input: a CME of an oil and a separator.
  pvt_exp = pvt_exp_record{};
  pvt_exp.defined = true;
  pvt_exp.code = kPvtCmeOil;
  pvt_exp.list_p_unit = 1, pvt_exp.list_t_unit = 1;
  pvt_exp.pvt_counts(kPvtCmeOil) = 3;
  for (int i = 1; i <= 3; ++i) pvt_exp.cme_oil_p(i) = 300.0 - 50.0 * i;
  pvt_exp.pvt_counts(kPvtSeparator) = 2;
  pvt_exp.sep_p(1) = 20.0, pvt_exp.sep_t(1) = 320.0, pvt_exp.sep_p(2) = 1.0,
  pvt_exp.sep_t(2) = 288.15;
  pvt_exp.npts = 3;
  // Viscosity input in digits the round-trip form keeps.
  viscosity_input = viscosity_input_record{};
  viscosity_input.defined = true;
  viscosity_input.model = 2;
  viscosity_input.p_unit = 1;
  viscosity_input.ft_kc = 7.9483 + 1.0 / 3.0;
  viscosity_input.npts = 3;
  for (int i = 1; i <= 3; ++i) {
    viscosity_input.p(i) = 400.0 / 3.0 - 20.0 * i;
    viscosity_input.mu_exp(i) = 0.1 * i + 1.0 / 9.0;
  }
  res_specs.has_t_psat = res_specs.has_pres = true;
  res_specs.t_res = 373.15, res_specs.psat_exp = 245.5, res_specs.p_res = 310.25;
  // Results log: an entry in every category.
  const char* keys[kLogCategories] = {" Phase envelope",
                                      " PT-flash",
                                      " Multiphase",
                                      " Bubble",
                                      " Dew point",
                                      " Swelling",
                                      " MMP",
                                      " MME",
                                      " Dispersive distance",
                                      " Slimtube",
                                      " PVT-Simulation",
                                      " Viscosity"};
  for (int c = 1; c <= kLogCategories; ++c) {
    results_log.log_counts(c) = 1;
    results_log.log_titles(c, 1) = std::string(keys[c - 1]).substr(1) + " 1";
    results_log.log_texts(c, 1) = std::string(keys[c - 1]) + "   \n  Comp.   z      \n STOP\n" +
                                  " STOPLOG \n| STOP\n " + std::string(700, 'x') + "\n end";
  }
  return saved();
}

// What a load of the rich project holds, for comparison.
struct ProjectStores {
  int exp_count = 0;
  Vec<exp_record, EXP_CAPACITY> exps;
  pvt_exp_record pvt;
  viscosity_input_record visc;
  res_specs_record res;
  int characterized = 0;
  int log_total = 0;
  LbcCoefficients lbc;
  CompVec vshift, parachor, crit_visc;
  double t_std = 0.0, p_std = 0.0;
  bool hyd = false;
  double rpore = 0.0;
  CompVec wat;
  Vec<int, MAXNC> cid;
  int v_unit = 0;

  static ProjectStores held() {
    ProjectStores s;
    s.exp_count = varnok::exp_count;
    s.exps = exp_records;
    s.pvt = pvt_exp;
    s.visc = viscosity_input;
    s.res = res_specs;
    s.characterized = char_input.characterized;
    for (int c = 1; c <= kLogCategories; ++c) s.log_total += results_log.log_counts(c);
    s.lbc = lbc_coefficients;
    s.vshift = fluid.vshift, s.parachor = fluid.parachor, s.crit_visc = fluid.crit_visc;
    s.t_std = app_settings.t_std, s.p_std = app_settings.p_std;
    s.hyd = hydrate_option;
    s.rpore = pore_radius;
    for (int i = 1; i <= MAXNC; ++i) {
      s.wat(i) = feed_tables.aqueous_compositions(i, 1);
      s.cid(i) = fluid.cid(i);
    }
    s.v_unit = app_settings.v_unit;
    return s;
  }
};

// Names of the stores of `now` that hold what a missing section leaves
// (`fallback`) although the rich project (`whole`) holds something else:
// data replaced by a default. n: the components.
inline std::vector<std::string> silent_defaults(const ProjectStores& now,
                                                const ProjectStores& whole,
                                                const ProjectStores& fallback, int n) {
  std::vector<std::string> out;
  auto vec_is = [n](const CompVec& a, const CompVec& b) {
    for (int i = 1; i <= n; ++i)
      if (a(i) != b(i)) return false;
    return true;
  };
  auto check = [&](bool now_is_fallback, bool whole_is_fallback, const char* what) {
    if (now_is_fallback && !whole_is_fallback) out.push_back(what);
  };
  if (now.exp_count < whole.exp_count) out.push_back("experiments");
  if (now.log_total < whole.log_total) out.push_back("log entries");
  check(!now.pvt.defined, !whole.pvt.defined, "[pvt_exp]");
  check(!now.visc.defined || now.visc.npts < whole.visc.npts, !whole.visc.defined, "[visc_data]");
  check(!now.res.has_t_psat, !whole.res.has_t_psat, "[res_specs]");
  check(!now.res.has_pres, !whole.res.has_pres, "[pres]");
  check(now.characterized == 0, whole.characterized == 0, "characterization");
  check(now.lbc == fallback.lbc, whole.lbc == fallback.lbc, "[LBC]");
  check(vec_is(now.vshift, fallback.vshift), vec_is(whole.vshift, fallback.vshift), "[shift_data]");
  check(vec_is(now.parachor, fallback.parachor), vec_is(whole.parachor, fallback.parachor),
        "[parachor]");
  check(vec_is(now.crit_visc, fallback.crit_visc), vec_is(whole.crit_visc, fallback.crit_visc),
        "[crit_visc]");
  check(now.t_std == fallback.t_std && now.p_std == fallback.p_std,
        whole.t_std == fallback.t_std && whole.p_std == fallback.p_std, "[STD]");
  check(now.hyd == fallback.hyd, whole.hyd == fallback.hyd, "[HYD]");
  check(now.rpore == fallback.rpore, whole.rpore == fallback.rpore, "[rpore]");
  check(vec_is(now.wat, fallback.wat), vec_is(whole.wat, fallback.wat), "[WAT]");
  check(now.cid(1) == fallback.cid(1), whole.cid(1) == fallback.cid(1), "[CID]");
  check(now.v_unit == fallback.v_unit, whole.v_unit == fallback.v_unit, "[units]");
  return out;
}

// The rich project's text, its stores, and the stores of its main body and
// log block alone (every section after them missing).
struct RichProject {
  std::string text;
  ProjectStores whole, fallback;
  int ncomp = 0;

  static RichProject make() {
    RichProject p;
    p.text = rich_project_text();
    set_unchanged_sentinels();
    EXPECT_EQ(load(p.text), 0);
    EXPECT_TRUE(load_notices.empty()) << load_notices.front();
    p.whole = ProjectStores::held();
    p.ncomp = app_settings.ncomp;
    // The body and the log block, without the sections after them.
    const std::size_t sections = p.text.find("\nSTART CHARACTERIZATION\n");
    EXPECT_NE(sections, std::string::npos);
    set_unchanged_sentinels();
    EXPECT_EQ(load(p.text.substr(0, sections + 1)), 0);
    p.fallback = ProjectStores::held();
    return p;
  }
};

}  // namespace varnok::test
