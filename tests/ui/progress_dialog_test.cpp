#include "ui/progress_dialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/script.h"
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
