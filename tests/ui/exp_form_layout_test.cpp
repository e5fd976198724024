// The experiment entry form as drawn: every label, entry and drop-down list
// shows its whole text in the kit's font, and no two controls overlap.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWidget>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/exp_entry_grid.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/text_room.h"
#include "thermo/fluid_record.h"

namespace varnok::testing {
namespace {

// Plants an event filter on the application, opens the form with a scripted Cancel, and measures
// its controls at the moment the window's Show event passes. The filter gathers a needed and an
// available width for each text and the class names of overlapping siblings; the test then
// compares them for several display units, for a stored record and for a new one. Settings and the
// experiment store are global, so the fixture empties the store before and after each test.
struct drawn_text {
  std::string text;
  // Widths in pixels: what the text takes in its widget's font, and what the widget has for it.
  int need = 0, room = 0;
};

// The search starts at the parent, so the grid itself does not count as inside, but its cell
// editors do.
bool inside_grid(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p)) return true;
  return false;
}

// Reads the form's texts when its window is first shown (a scripted run has
// no other moment at which the window is there).
class FormTexts : public QObject {
 public:
  std::vector<drawn_text> texts;
  std::vector<std::string> overlaps;
  // Limits the reading to one showing, and tells the test that a reading took place at all.
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (seen || event->type() != QEvent::Show || !w || !w->isWindow() ||
        w->windowTitle() != "Experimental data form")
      return false;
    seen = true;
    std::vector<QWidget*> shown;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      // isVisibleTo ignores whether the window itself is on screen yet and asks just whether the
      // child was hidden within it.
      if (!c->isVisibleTo(w) || inside_grid(c)) continue;
      if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().trimmed().isEmpty()) {
        texts.push_back({l->text().toStdString(), l->sizeHint().width(), l->width()});
        shown.push_back(c);
      } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
        texts.push_back({e->text().toStdString(), e->fontMetrics().horizontalAdvance(e->text()),
                         entry_room(*e)});
        shown.push_back(c);
      } else if (auto* b = qobject_cast<QComboBox*>(c)) {
        // Each entry of the list is measured, not just the current one, since any of them can be
        // chosen.
        for (int i = 0; i < b->count(); ++i)
          texts.push_back({b->itemText(i).toStdString(),
                           b->fontMetrics().horizontalAdvance(b->itemText(i)), list_room(*b)});
        shown.push_back(c);
      }
    }
    // Comparing the pointers takes each pair once and no control with itself. Geometry is relative
    // to the parent, so only siblings can be compared.
    for (QWidget* a : shown)
      for (QWidget* b : shown)
        if (a < b && a->parentWidget() == b->parentWidget() &&
            a->geometry().intersects(b->geometry()))
          overlaps.push_back(std::string(a->metaObject()->className()) + "/" +
                             b->metaObject()->className());
    // False lets the event go on to the window as usual.
    return false;
  }
};

class ExpFormLayout : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    feed_tables.n_gas = 10;
    clear_experiments();
    build_exp_tree();
  }
  void TearDown() override {
    clear_experiments();
    UiTest::TearDown();
  }
  // Opens experiment k (0: a new one) and cancels; the texts as first shown.
  static void shown_texts(int k, FormTexts& watcher) {
    // The filter must be in place before the call, which comes back after the form has closed.
    qApp->installEventFilter(&watcher);
    script_set({action(kExpFormCancel)});
    exp_entry_grid(main_widgets.master, k);
    qApp->removeEventFilter(&watcher);
    script_clear();
  }
};

// A separator test of a mixed fluid shows every control the form has: the
// pressure entry, both gas lists and the fraction.
TEST_F(ExpFormLayout, EveryTextAndValueShowsWhole) {
  exp_record& r = exp_records(++exp_count);
  r = exp_record{};
  r.type = 6;
  r.name = "Separator of the mixed oil";
  r.t = 387.35;
  r.p = 312.5;
  r.gas = 10;
  r.is_mixture = true;
  r.mix_gas = 10;
  r.mix_fraction = 0.1234;
  r.rows = 5;
  r.cols = 4;
  for (int j = 1; j <= 4; ++j) r.col_code(j) = std::array{16, 1, 8, 9}[std::size_t(j - 1)];
  r.in_use = true;
  build_exp_tree();
  const struct {
    int t_unit, p_unit, k;
  } cases[] = {{1, 1, 1}, {2, 2, 1}, {4, 4, 1}, {1, 1, 0}, {3, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "units " << c.t_unit << "/" << c.p_unit << " k " << c.k);
    app_settings.t_unit = c.t_unit;
    app_settings.p_unit = c.p_unit;
    // A new form has no record to take a temperature from, so the task's is set to the same 387.35
    // K.
    app_settings.task_t = 387.35;
    FormTexts f;
    shown_texts(c.k, f);
    // Without a showing the list of texts would be empty and the width checks would pass unmade.
    ASSERT_TRUE(f.seen);
    bool saw_temperature = false, saw_fraction = false, saw_mixture = false;
    for (const drawn_text& t : f.texts) {
      SCOPED_TRACE(t.text);
      EXPECT_LE(t.need, t.room);
      // One temperature in four units: 387.35 K is 114.20 °C, 237.56 °F and 697.23 °R.
      saw_temperature |= t.text.find("387.35") != std::string::npos ||
                         t.text.find("237.56") != std::string::npos ||
                         t.text.find("697.23") != std::string::npos ||
                         t.text.find("114.20") != std::string::npos;
      saw_fraction |= t.text == "0.1234";
      saw_mixture |= t.text.starts_with("Mixture of res. oil and inj. gas");
    }
    EXPECT_TRUE(saw_temperature);
    EXPECT_TRUE(saw_mixture);
    EXPECT_EQ(saw_fraction, c.k == 1);
    EXPECT_TRUE(f.overlaps.empty()) << f.overlaps.size();
  }
}

}  // namespace
}  // namespace varnok::testing
