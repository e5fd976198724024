#include "ui/progress_dialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "miscibility/mme_calculation.h"
#include "platform/script.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

class ProgressDialog : public testing::UiTest {
 protected:
  void TearDown() override {
    close_progress();
    UiTest::TearDown();
  }
  int current_position() {
    int position = -99;
    EXPECT_TRUE(dialog_get_int(progress_dialog, kProgressCurrentBar, position, DIALOG_POSITION));
    return position;
  }
};

ScriptItem press_terminate() {
  ScriptItem item = testing::dialog(kProgressDialogId, 0);
  DialogStep press;
  press.kind = DialogStep::Kind::press;
  press.control = kProgressTerminate;
  item.steps.push_back(press);
  return item;
}

TEST_F(ProgressDialog, OpensWithBothBarsAtZeroAndTheirRanges) {
  script_set({});
  open_mmp_progress(1);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(testing::count_lines(lines, "dialog: MME simulation in progress | 240"), 1)
      << testing::joined(lines);
  int value = -1;
  ASSERT_TRUE(dialog_get_int(progress_dialog, kProgressCurrentBar, value, DIALOG_RANGE_MAX));
  EXPECT_EQ(value, 400);
  ASSERT_TRUE(dialog_get_int(progress_dialog, kProgressOverallBar, value, DIALOG_RANGE_MAX));
  EXPECT_EQ(value, 11);
  ASSERT_TRUE(dialog_get_int(progress_dialog, kProgressOverallBar, value, DIALOG_POSITION));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(current_position(), 0);
  std::string caption;
  ASSERT_TRUE(dialog_get_text(progress_dialog, kProgressTerminate, caption));
  EXPECT_EQ(caption, "Terminate simultion");
}

TEST_F(ProgressDialog, MmpCalculationShowsItsOwnDialog) {
  script_set({});
  open_mmp_progress(0);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(testing::count_lines(lines, "dialog: MMP calculation in progress | 239"), 1)
      << testing::joined(lines);
  int value = -1;
  ASSERT_TRUE(dialog_get_int(progress_dialog, kProgressCurrentBar, value, DIALOG_RANGE_MAX));
  EXPECT_EQ(value, 400);
  EXPECT_EQ(current_position(), 0);
  EXPECT_FALSE(dialog_get_int(progress_dialog, kProgressOverallBar, value, DIALOG_POSITION));
  std::string caption;
  ASSERT_TRUE(dialog_get_text(progress_dialog, kProgressTerminate, caption));
  EXPECT_EQ(caption, "Terminate calculation");
}

// The MME series through this dialog: a press of Terminate while the first
// level runs ends the series after that level.
TEST_F(ProgressDialog, TerminateEndsTheMmeSeriesAfterTheCurrentLevel) {
  const mme_progress_calls saved = mme_progress_hooks;
  bind_progress_dialog();
  test::load_standard_fluid({4, 6, 15}, 3);
  const double t0 = 380.0;
  eos_setup(3, 3, t0);
  CompVec oil, gas_a, gas_b;
  oil(1) = 0.3, oil(2) = 0.1, oil(3) = 0.6;
  gas_a(1) = 1.0;
  gas_b(2) = 1.0;
  DynVec<double> enrichment(2000), mmp(2000), mass(2000);
  script_set({press_terminate()});
  double t = t0;
  int count = -1, status = 0;
  mme_calculation(3, t, oil, gas_a, gas_b, enrichment, mmp, mass, count, status);
  mme_progress_hooks = saved;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 1);
  EXPECT_GT(mmp(1), 0.0);
  EXPECT_EQ(mmp(2), 0.0);
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(testing::count_lines(transcript_lines(), "dialog: MME simulation in progress | 240"),
            1);
}

TEST_F(ProgressDialog, PositionIsThousandTimesExpOfVClampedAndStatusKept) {
  open_mmp_progress(1);
  struct Case {
    double v;
    int position;
  };
  const Case cases[] = {
      {0.0, 1000},
      {-2.0, 135},
      {std::log(0.4), 400},
      {-1e6, 0},
      {800.0, INT_MAX},
      {1e300, INT_MAX},
      {std::numeric_limits<double>::infinity(), INT_MAX},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    int status = 7;
    set_progress(c.v, status);
    EXPECT_EQ(status, 7) << "v = " << c.v;
    EXPECT_EQ(current_position(), c.position) << "v = " << c.v;
  }
}

TEST_F(ProgressDialog, TerminateMakesEveryLaterCallStopUntilReopened) {
  script_set({press_terminate()});
  open_mmp_progress(1);
  int status = 0;
  set_progress(-3.0, status);  // the press gets through while the bar moves
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(terminate_requested);
  const int position = current_position();
  for (double v : {-2.0, -1.0, 0.0}) {
    status = 0;
    set_progress(v, status);
    EXPECT_EQ(status, -2) << "v = " << v;
    EXPECT_EQ(current_position(), position) << "v = " << v;
  }
  EXPECT_FALSE(script_failed()) << script_diagnostic();

  close_progress();
  open_mmp_progress(1);
  EXPECT_FALSE(terminate_requested);
  status = 0;
  set_progress(-2.0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(current_position(), 135);
}

}  // namespace
}  // namespace varnok
