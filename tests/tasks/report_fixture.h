// Report bodies written from fixed result stores and compared with golden
// texts, in three sets of display units. VARNOK_UPDATE_GOLDEN=1 writes the
// fixtures anew (then read them against the report layouts before
// committing).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/task_stores.h"
#include "thermo/fluid_record.h"
#include "tasks/report_writer.h"
#include "ui/program_start.h"

namespace varnok::test {

struct unit_set {
  const char* name;
  int t, p, v, n, m;
  double task_t;  // 375 K in the set's temperature unit
};
inline const unit_set kUnits[] = {
    {"K_atm", 1, 1, 2, 2, 2, 375.0},
    {"F_psi", 2, 2, 3, 3, 3, 215.33},
    {"C_MPa", 3, 4, 1, 1, 1, 101.85},
};

inline std::filesystem::path report_fixture(const std::string& name) {
  return std::filesystem::path(VARNOK_FIXTURES) / "reports" / (name + ".txt");
}

class ReportTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    init_program();  // unit letters and names
    // No critical data: the flash's own phase names stand, whatever fluid
    // a test before this one left.
    fluid = fluid_record{};
    app_settings_record& s = app_settings;
    s.ncomp = 3;
    s.task_t = 375.0;
    const char* names[] = {"C1", "nC4", "nC10-with-a-long-name"};
    for (int i = 1; i <= 3; ++i) crit_grid_text(i, 1) = names[i - 1];
    capillary_switch = false;
    hydrate_option = false;
    hydrate_type = 2;
    pore_radius = 1e-8;
    envelope_quality_lines.n_quality_lines = 0;
  }
  void TearDown() override {
    close_scratch(kReportChannel);
    deallocate_task(1);
  }
  static void use_units(const unit_set& u) {
    app_settings_record& s = app_settings;
    s.t_unit = u.t;
    s.p_unit = u.p;
    s.v_unit = u.v;
    s.n_unit = u.n;
    s.m_unit = u.m;
    s.task_t = u.task_t;
  }
  // The records of a task's body, one per line.
  static std::string body(int task) {
    report_date = "Tue Dec 15 06:45:04 2026";
    open_scratch(kReportChannel);
    write_report_body(task);
    std::string text;
    for (const std::string& r : *scratch_records(kReportChannel)) text += r + "\n";
    close_scratch(kReportChannel);
    return text;
  }
  // The body as the text page shows it: each record cut to what the reader
  // keeps, "|" the line breaks.
  static std::string shown(int task) {
    report_date = "Tue Dec 15 06:45:04 2026";
    open_scratch(kReportChannel);
    write_report_body(task);
    text_buffer.assign(text_buffer.size(), ' ');
    int length = 0;
    load_scratch_text_raw(kReportChannel, length);
    close_scratch(kReportChannel);
    return text_buffer.substr(0, static_cast<std::size_t>(length));
  }
  static void expect_golden(const std::string& name, const std::string& text) {
    const std::filesystem::path path = report_fixture(name);
    if (std::getenv("VARNOK_UPDATE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << text;
      return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name;
  }
};

}  // namespace varnok::test
