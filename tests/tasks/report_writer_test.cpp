/*
 * Writes task reports into a live window and checks the text page, the results log and the state
 * of menu entries, icons and tabs afterwards. write_task_report picks the report from task_index
 * and reads the global result stores, which the fixture and the tests fill by hand. Tests of the
 * raw path open the scratch channel, clear text_buffer, add records with report_line and finish
 * with show_and_log_report. The fixture empties the log before each test, so entry counts start
 * from zero.
 */
#include "tasks/report_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "project/pvt_sim_input.h"
#include "tasks/log_block.h"
#include "tasks/results_log.h"
#include "stores/scratch_text.h"
#include "tests/ui/ui_fixture.h"

namespace varnok {
namespace {

using testing::reply;

class ReportWriterTest : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_log();
    list_log_categories();
    app_settings_record& s = app_settings;
    s.ncomp = 2;
    s.eos_code = 1;
    s.t_unit = s.p_unit = 1;
    s.v_unit = s.n_unit = 2;
    s.m_unit = 2;
    s.task_t = 300.0;
    s.feed_type = 1;
    crit_grid_text(1, 1) = "C1";
    crit_grid_text(2, 1) = "nC10";
    feed_tables_record& f = feed_tables;
    f.oil_compositions(1, 1) = 0.4;
    f.oil_compositions(2, 1) = 0.6;
    // The gas feed stands in column 2 with 0.9 where the oil feed in column 1 has 0.4, so the
    // number in a log entry tells which feed was written. flash_feed below repeats the oil values
    // and cannot be the source of a 0.9000.
    f.gas_compositions(1, 2) = 0.9;
    f.gas_compositions(2, 2) = 0.1;
    f.sel_oil = 1;
    f.sel_gas = 2;
    capillary_switch = false;
    flash_result = flash_result_record{};
    flash_result.flash_p = 10.0;
    flash_result.flash_feed(1) = 0.4;
    flash_result.flash_feed(2) = 0.6;
  }
  int questions() {
    int n = 0;
    for (const TranscriptEntry& e : transcript()) n += e.title == "Transfer gas composition";
    return n;
  }
};

TEST_F(ReportWriterTest, FailureShowsTheMessageAndMakesNoEntry) {
  // Both widgets start at 0, so the 1 found afterwards was set by the failure report.
  for (int code : {175, 300}) {
    GMSETWIDGETSTATUS(menu_entry(code), 0);
    GMSETWIDGETSTATUS(icon_bar_icon(code), 0);
  }
  set_message(" No dew point found|| Please check phase envelope");
  app_settings.task_index = 5;
  write_task_report(1);
  EXPECT_EQ(page(), " No dew point found\n\n Please check phase envelope");
  for (int code : {175, 300}) {
    EXPECT_EQ(state(menu_entry(code)), 1) << code;
    EXPECT_EQ(state(icon_bar_icon(code)), 1) << code;
  }
  EXPECT_EQ(log_entry_total(), 0);
}

TEST_F(ReportWriterTest, OnePhaseFlashReportsAndLogsWithoutAQuestion) {
  script_set({});
  app_settings.task_index = 2;
  flash_result.flash_phase_flag = 0;
  write_task_report(0);
  EXPECT_EQ(questions(), 0);
  const std::string shown = page();
  EXPECT_EQ(shown.rfind(" PT-flash Calculation\n\n ", 0), 0u);
  EXPECT_NE(shown.find(" Stable mixture \n"), std::string::npos);
  ASSERT_EQ(results_log.log_counts(2), 1);
  EXPECT_EQ(results_log.log_titles(2, 1), "PT-flash 1");
  const std::string& entry = results_log.log_texts(2, 1);
  EXPECT_EQ(entry.rfind(shown, 0), 0u);
  // The oil feed of the run in the Zfeed column.
  EXPECT_NE(entry.find("      0.4000\n"), std::string::npos);
}

// The cooling cycles report only their title; under the water and salt
// model (no model line) that title still files the entry as a PVT one
// through a save and load.
TEST_F(ReportWriterTest, CoolingCyclesEntryReadsBackUnderEveryModel) {
  script_set({});
  app_settings.task_index = 11;
  pvt_exp.code = kPvtCooling;
  for (int eos : {1, 5}) {
    SCOPED_TRACE(eos);
    reset_log();
    list_log_categories();
    app_settings.eos_code = eos;
    write_task_report(0);
    ASSERT_EQ(results_log.log_counts(11), 1);
    RecordWriter out;
    write_log(out);
    // Emptied again, so the single entry counted below can only have come from the saved text.
    reset_log();
    list_log_categories();
    TextRecords src(out.text());
    // Starts at a value other than 0, so the 0 below shows that read_log set it.
    int status = -9;
    read_log(src, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(results_log.log_counts(11), 1);
    EXPECT_EQ(results_log.log_texts(11, 1).rfind(" PVT-Simulation: Iso-baric cooling cycles", 0),
              0u);
  }
  pvt_exp.code = 0;
}

TEST_F(ReportWriterTest, TwoPhaseFlashAsksOnceAndAGasFeedIsLogged) {
  script_set({reply(7)});
  app_settings.task_index = 2;
  app_settings.feed_type = 2;
  flash_result.flash_phase_flag = 1;
  write_task_report(0);
  EXPECT_EQ(questions(), 1);
  EXPECT_NE(page().find(" Mole fraction of vapor"), std::string::npos);
  EXPECT_NE(results_log.log_texts(2, 1).find("      0.9000\n"), std::string::npos);
}

TEST_F(ReportWriterTest, ReportPastTheLimitShowsTheStandInAndLogsTheText) {
  app_settings.task_index = 3;
  open_scratch(kReportChannel);
  text_buffer.clear();
  // 420 records of 79 letters and a break make 420 * 80 = 33600 characters, past the 32768 that
  // the page takes. The letter changes with each record: the first is all a, the second begins
  // with b.
  for (int i = 0; i < 420; ++i) report_line(std::string(79, 'a' + i % 26) + "|");
  show_and_log_report();
  EXPECT_EQ(page(), "Output to large");
  const std::string& entry = results_log.log_texts(3, 1);
  // The log has a limit of its own: it keeps the first 20000 characters, which is 250 of these
  // records.
  EXPECT_EQ(entry.size(), 20000u);
  EXPECT_EQ(entry.substr(0, 81), std::string(79, 'a') + "\n" + "b");
  // Exactly 32768 characters are shown as they are.
  open_scratch(kReportChannel);
  text_buffer.clear();
  // 409 * 80 + 48 = 32768, with no breaks in the records.
  for (int i = 0; i < 409; ++i) report_line(std::string(80, 'x'));
  report_line(std::string(48, 'y'));
  show_and_log_report();
  EXPECT_EQ(page().size(), 32768u);
}

TEST_F(ReportWriterTest, RecordsAreCutAt80Characters) {
  app_settings.task_index = 3;
  open_scratch(kReportChannel);
  text_buffer.clear();
  // Without a break within its 80 characters a record runs straight into the next one.
  report_line(std::string(80, 'a'));
  report_line(std::string(85, 'b') + "|");  // the break beyond column 80 is lost
  report_line("c|");
  show_and_log_report();
  EXPECT_EQ(page(), std::string(80, 'a') + std::string(80, 'b') + "c\n");
}

TEST_F(ReportWriterTest, DateTextHasTheFixedForm) {
  // The form is that of "Tue Dec 15 06:45:04 2026". The separators stand at fixed places, so a
  // one-digit day must still fill two characters.
  const std::string d = report_date_now();
  ASSERT_EQ(d.size(), 24u);
  EXPECT_EQ(d[3], ' ');
  EXPECT_EQ(d[7], ' ');
  EXPECT_EQ(d[10], ' ');
  EXPECT_EQ(d[13], ':');
  EXPECT_EQ(d[16], ':');
  EXPECT_EQ(d[19], ' ');
}

// Exactly two MME levels end on the text page; one level, none or three
// end on the chart page with "Print" greyed. The swelling test ends on the
// chart page too.
TEST_F(ReportWriterTest, MmeAndSwellingEndings) {
  allocate_task(8);
  for (int levels : {2, 0, 1, 3}) {
    SCOPED_TRACE(levels);
    // Cleared in each round, since the round with two levels leaves both codes at 1.
    for (int code : {175, 300}) GMSETWIDGETSTATUS(menu_entry(code), 0);
    GMSETWIDGETSTATUS(main_widgets.tabs.graphics_page_1, 0);
    mme_result.mme_n = levels;
    for (int j = 1; j <= levels; ++j) mme_result.mme_mmp(j) = 100.0 * j;
    app_settings.task_index = 8;
    write_task_report(0);
    EXPECT_NE(page().find(" MME calculation"), std::string::npos);
    const bool chart = levels != 2;
    EXPECT_EQ(state(menu_entry(300)), chart ? 0 : 1);
    EXPECT_EQ(state(menu_entry(175)), chart ? 0 : 1);  // kept as it was for the chart
    EXPECT_EQ(state(main_widgets.tabs.graphics_page_1) >= 1, chart);
  }
  deallocate_task(8);
  allocate_task(6);
  swelling_result.swell_n = 1;
  swelling_result.swell_vsat(1) = 100.0;
  app_settings.task_index = 6;
  write_task_report(0);
  EXPECT_NE(page().find(" Swelling test"), std::string::npos);
  // The last round above, with three levels, left code 175 at 0, so it was enabled after that
  // round. The swelling ending differs here from the MME chart ending, which leaves it alone.
  EXPECT_EQ(state(menu_entry(175)), 1);
  EXPECT_EQ(state(menu_entry(300)), 0);
  EXPECT_GE(state(main_widgets.tabs.graphics_page_1), 1);
  EXPECT_EQ(results_log.log_counts(6), 1);
  deallocate_task(6);
}

}  // namespace
}  // namespace varnok
