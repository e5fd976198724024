// A project of our own for the comparison tests: the C1/nC4/nC10 oil under
// PR78 as oil 1, a C1-rich gas as gas 1, and helpers that add experiment
// records to the store.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/comparison/compare_experiments.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "stores/main_widgets.h"
#include "tests/experiments/experiment_fixtures.h"
#include "thermo/eos_setup.h"
#include "viscosity/viscosity_task.h"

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
    // The master window with the tab box and the pages the comparison shows.
    GMINITIALIZEMENU();
    main_widgets = main_widgets_record{};
    main_widgets_record& mw = main_widgets;
    mw.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
    mw.main_panel = GMCREATEPANEL(mw.master, 1, 1, 1020, 740);
    gui_tab_handles_record& tabs = mw.tabs;
    tabs.tab_box = GMCREATETABDIALOGUEBOX(mw.main_panel, 302, 25, 700, 660, 1234);
    tabs.exp_page = GMCREATEPANEL(tabs.tab_box, 1, 1, 700, 599, "Exp. data");
    tabs.text_page = GMCREATEPANEL(tabs.tab_box, 1, 1, 700, 599, "Text output");
    chart_count = 0;
    text_buffer.clear();
    message_buffer.clear();
  }
  void TearDown() override {
    clear_experiments();
    main_widgets = main_widgets_record{};
    GMCLOSEMENU();
    viscosity_input = viscosity_input_record{};
    res_specs = res_specs_record{};
    ExperimentTest::TearDown();
  }
  // The charts made: the pages in the result slots.
  static int pages_made() {
    int n = 0;
    for (int k = 1; k <= kResultSlots; ++k) n += main_widgets.result_widgets(k) != 0;
    return n;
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
      for (int j = 1; j <= static_cast<int>(rows[i - 1].size()); ++j)
        r.table(i, j) = rows[i - 1][j - 1];
    }
    return exp_count;
  }
};

}  // namespace varnok::test
