// A project of our own for the comparison tests: the C1/nC4/nC10 oil under
// PR78 as oil 1, a C1-rich gas as gas 1, and helpers that add experiment
// records to the store.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "tests/experiments/experiment_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/viscosity/viscosity_task.h"

namespace varnok::test {

class ComparisonTest : public ExperimentTest {
 protected:
  void SetUp() override {
    ExperimentTest::SetUp();
    load_standard_fluid(kOil.codes, kOil.eos_code);
    app_settings.ncomp = fluid.nc;
    app_settings.eos_code = kOil.eos_code;
    eos_setup(fluid.nc, kOil.eos_code, kOil.t);
    app_settings.t_unit = 1;
    app_settings.p_unit = 1;
    app_settings.bo_unit = 1;
    app_settings.bg_unit = 1;
    app_settings.rs_unit = 1;
    feed_tables = feed_tables_record{};
    feed_tables.n_oil = 1;
    feed_tables.sel_oil = 1;
    feed_tables.n_gas = 1;
    int k = 0;
    for (double v : kOil.z) feed_tables.oil_compositions(++k, 1) = v;
    feed_tables.gas_compositions(1, 1) = 0.90;
    feed_tables.gas_compositions(2, 1) = 0.10;
    clear_experiments();
    res_specs = res_specs_record{};
    viscosity_input = viscosity_input_record{};
    viscosity_input.model = 0;
  }
  void TearDown() override {
    clear_experiments();
    ExperimentTest::TearDown();
  }
  // Adds a record of type with the column codes and rows (each row a list
  // of values by column); returns its number.
  static int add_record(int type, double t, std::initializer_list<int> codes,
                        const std::vector<std::vector<double>>& rows) {
    exp_record& r = exp_records(++exp_count);
    r = exp_record{};
    r.in_use = true;
    r.name = "test";
    r.type = type;
    r.t = t;
    r.gas = 1;
    r.mix_gas = 1;
    int c = 0;
    for (int code : codes) r.col_code(++c) = code;
    r.cols = c;
    r.rows = static_cast<int>(rows.size());
    for (int i = 1; i <= r.rows; ++i) {
      for (int j = 1; j <= static_cast<int>(rows[i - 1].size()); ++j) r.table(i, j) = rows[i - 1][j - 1];
    }
    return exp_count;
  }
};

}  // namespace varnok::test
