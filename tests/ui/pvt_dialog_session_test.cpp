// "PVT- Simulation" opened from the menu on a sample project and driven by
// real clicks and keys: Cancel leaves the stored input as it was, and the
// project still saves.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/pvt_input_dialog.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "project/pvt_sim_input.h"
#include "sampledb/sample_db.h"
#include "tests/platform/widget_driver.h"
#include "tests/project/rich_project.h"
#include "thermo/phase_properties.h"
#include "ui/mission.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok::testing {
namespace {

using test::answer_message_box;
using test::click_at;
using test::click_button;
using test::press_key;
using test::shown_window;
using test::type_text;

QWidget* pvt_window() { return shown_window("PVT- Simulation"); }

QLineEdit* line_edit(int handle) {
  gui::Widget* w = gui::find(handle);
  return w ? qobject_cast<QLineEdit*>(w->w.data()) : nullptr;
}

QTableWidget* pvt_table() {
  QWidget* d = pvt_window();
  return d ? d->findChild<QTableWidget*>() : nullptr;
}

// Every field that the dialog may touch, compared whole.
void expect_same_input(const pvt_exp_record& a, const pvt_exp_record& b) {
  EXPECT_EQ(a.defined, b.defined);
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.list_p_unit, b.list_p_unit);
  EXPECT_EQ(a.list_t_unit, b.list_t_unit);
  EXPECT_EQ(a.npts, b.npts);
  EXPECT_EQ(a.feed_t, b.feed_t);
  for (int i = 1; i <= kPvtListLen; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.pvt_counts(i), b.pvt_counts(i));
    EXPECT_EQ(a.work_p(i), b.work_p(i));
    EXPECT_EQ(a.sep_p(i), b.sep_p(i));
    EXPECT_EQ(a.sep_t(i), b.sep_t(i));
    EXPECT_EQ(a.ibc_t(i), b.ibc_t(i));
    EXPECT_EQ(a.cme_oil_p(i), b.cme_oil_p(i));
    EXPECT_EQ(a.dde_p(i), b.dde_p(i));
    EXPECT_EQ(a.cvd_p(i), b.cvd_p(i));
    EXPECT_EQ(a.cme_gas_p(i), b.cme_gas_p(i));
  }
}

// Steps of a person at the dialogue, one per timer tick, each taken only
// once the dialogue stands whole (its Psat text, made last, is there): the
// saturation pressure is computed while the window already shows.
class DialogSteps {
 public:
  void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void start(std::function<void()> finally) {
    finally_ = std::move(finally);
    timer_.setInterval(40);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (next_ >= steps_.size()) {
        finally_();
      } else if (pvt_dialog.psat_text != 0 && pvt_window()) {
        steps_[next_++]();
      }
    });
    timer_.start();
  }
  bool all_ran() const { return next_ == steps_.size(); }
  void stop() { timer_.stop(); }
  ~DialogSteps() { timer_.stop(); }

 private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  std::function<void()> finally_;
  QTimer timer_;
};

class PvtDialogSession : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    int status = 0;
    load_project_text(sample_text(7), status);
    ASSERT_EQ(status, 0);
    int mode = 0;
    disp_new_proj(mode);
    file_path = (dir_ / "fluid7.vnk").string();
    ASSERT_TRUE(pvt_exp.defined);
    ASSERT_EQ(pvt_exp.code, kPvtCmeOil);
    ASSERT_EQ(pvt_exp.pvt_counts(kPvtCmeOil), 10);
  }
  void TearDown() override {
    close_project();
    UiTest::TearDown();
  }
  // Settings > PVT experiments with the steps given, then whatever is left
  // on show answered or cancelled so that the test never hangs; the boxes
  // the steps met are kept.
  void run_dialog(DialogSteps& d) {
    d.start([this] {
      ++fallbacks_;
      if (!answer_message_box().empty()) return;
      if (QWidget* w = pvt_window()) click_button(w, "Cancel");
    });
    script_clear();
    run_command(281);
    d.stop();
  }
  // Click in an entry, its text replaced by what is typed.
  static void type_into(DialogSteps& d, int* handle, std::string text) {
    d.add([handle] {
      QLineEdit* e = line_edit(*handle);
      ASSERT_NE(e, nullptr);
      click_at(e, e->rect().center());
      e->selectAll();
    });
    d.add([text] { type_text(pvt_window(), text); });
  }
  int fallbacks_ = 0;
};

// Fluid 7's CME for the oil holds 10 pressures. 10 -> 12, Tab (rows 11
// and 12 appear), Cancel: the input is what it was, the project saves and
// the dialog shows 10 again.
TEST_F(PvtDialogSession, CancelAfterACountChangeKeepsTheInputAndTheProjectSaves) {
  const pvt_exp_record before = pvt_exp;
  const bool translation_before = use_volume_translation;
  int rows_after_tab = 0;
  DialogSteps d;
  type_into(d, &pvt_dialog.pressure_count, "12");
  d.add([] { press_key(pvt_window(), Qt::Key_Tab); });
  d.add([&] { rows_after_tab = pvt_table() ? pvt_table()->rowCount() : -1; });
  // The volume-translation toggle too is given back by Cancel.
  d.add([] {
    gui::Widget* w = gui::find(pvt_dialog.volume_shift);
    ASSERT_NE(w, nullptr);
    click_at(w->w.data(), QPoint(6, w->w->height() / 2));
  });
  d.add([] { click_button(pvt_window(), "Cancel"); });
  run_dialog(d);
  EXPECT_TRUE(d.all_ran());
  EXPECT_EQ(fallbacks_, 0);
  EXPECT_EQ(rows_after_tab, 12);
  expect_same_input(pvt_exp, before);
  EXPECT_EQ(use_volume_translation, translation_before);

  script_set({});
  int status = 0;
  save_project(status);
  EXPECT_EQ(status, 0) << joined(transcript_lines());
  const std::string saved = test::file_text(file_path);
  EXPECT_NE(saved.find("[pvt_exp]"), std::string::npos);

  expect_same_input(pvt_exp, before);
  // Shown again: 10 pressures.
  double shown = 0.0;
  DialogSteps again;
  again.add([&] {
    ASSERT_NE(pvt_window(), nullptr);
    GMENQVALUESETTING(pvt_dialog.pressure_count, shown);
  });
  again.add([] { click_button(pvt_window(), "Cancel"); });
  run_dialog(again);
  EXPECT_TRUE(again.all_ran()) << joined(transcript_lines());
  EXPECT_EQ(shown, 10.0);
}

// Return in "Num. of pressures" acts as OK: with the count raised to 12
// the box names the two rows that have no pressure (not the order of the
// pressures, nor temperatures that a CME has none of), and the dialogue
// stays until Cancel gives back the input.
TEST_F(PvtDialogSession, ReturnInTheCountNamesTheRowsWithoutPressure) {
  const pvt_exp_record before = pvt_exp;
  std::string box;
  bool open_after_box = false;
  DialogSteps d;
  type_into(d, &pvt_dialog.pressure_count, "12");
  d.add([] { press_key(pvt_window(), Qt::Key_Return); });
  d.add([&] { box = answer_message_box(); });
  d.add([&] { open_after_box = pvt_window() != nullptr; });
  d.add([] { click_button(pvt_window(), "Cancel"); });
  run_dialog(d);
  EXPECT_TRUE(d.all_ran());
  EXPECT_EQ(fallbacks_, 0);
  EXPECT_EQ(box, "Please check your input:\nRows 11, 12 have no pressure");
  EXPECT_TRUE(open_after_box);
  expect_same_input(pvt_exp, before);
}

}  // namespace
}  // namespace varnok::testing
