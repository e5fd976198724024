#include "platform/resource_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/script.h"
#include "resources/dialog_templates.h"
#include "tests/script_items.h"

namespace varnok {
namespace {

using test::showing;

constexpr int kTestDialog = 9001;
constexpr int kEdit = 101, kRadioA = 201, kRadioB = 202, kRadioC = 203, kList = 301,
              kSlider = 401, kDefaults = 501, kLabel = 601, kCombo = 701;

void register_test_dialog() {
  DialogTemplate t;
  t.id = kTestDialog;
  t.title = "Test settings";
  t.width = 200;
  t.height = 150;
  auto control = [&](int id, ControlKind kind, std::string caption, int x, int y) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    c.x = x;
    c.y = y;
    c.width = 60;
    c.height = 12;
    t.controls.push_back(c);
    return &t.controls.back();
  };
  control(-1, ControlKind::label, "Pore radius (m)", 5, 5);
  control(kEdit, ControlKind::edit, "1.0", 70, 5);
  control(kRadioA, ControlKind::radio_button, "SRK", 5, 20)->group_start = true;
  control(kRadioB, ControlKind::radio_button, "PR76", 5, 32);
  control(kRadioC, ControlKind::radio_button, "PR78", 5, 44);
  DialogControl* list = control(kList, ControlKind::list_box, "", 70, 20);
  list->entries = {"K", "F", "C", "R"};
  list->group_start = true;
  control(kSlider, ControlKind::slider, "", 5, 60);
  control(kDefaults, ControlKind::push_button, "Defaults", 5, 80);
  control(kLabel, ControlKind::label, "", 70, 80);
  control(kCombo, ControlKind::combo_box, "", 70, 95)->entries = {"atm", "psi", "bar", "MPa"};
  control(1, ControlKind::default_button, "OK", 40, 130);
  control(2, ControlKind::push_button, "Cancel", 100, 130);
  register_dialog_template(t);
}

int presses = 0;
int slider_events = 0;

// Reads and sets controls while the dialog runs, as the program's routines do.
void defaults_cb(DialogRecord& dialog, int control, int event) {
  EXPECT_EQ(control, kDefaults);
  EXPECT_EQ(event, DIALOG_EVENT_CLICKED);
  ++presses;
  std::string typed;
  dialog_get_text(dialog, kEdit, typed);
  dialog_set_text(dialog, kLabel, "was " + typed);
  dialog_set_text(dialog, kEdit, "0.5");
}

void slider_cb(DialogRecord&, int, int event) {
  if (event == DIALOG_EVENT_CHANGED) ++slider_events;
}

DialogStep step(DialogStep::Kind kind, int control, int value = 0, std::string text = {}) {
  DialogStep s;
  s.kind = kind;
  s.control = control;
  s.value = value;
  s.text = std::move(text);
  return s;
}

class ResourceDialog : public testing::Test {
 protected:
  void SetUp() override {
    register_test_dialog();
    presses = slider_events = 0;
    ASSERT_TRUE(dialog_init(kTestDialog, dialog));
  }
  void TearDown() override {
    dialog_uninit(dialog);
    script_clear();
  }
  DialogRecord dialog;
};

TEST_F(ResourceDialog, ScriptedRunsCallbacksClosesAndKeepsValues) {
  dialog_set_int(dialog, kSlider, 0, DIALOG_RANGE_MIN);
  dialog_set_int(dialog, kSlider, 50, DIALOG_RANGE_MAX);
  dialog_set_int(dialog, kSlider, 10);
  dialog_set_logical(dialog, kRadioA, true);
  dialog_set_callback(dialog, kDefaults, &defaults_cb);
  dialog_set_callback(dialog, kSlider, &slider_cb);
  using K = DialogStep::Kind;
  script_set({showing(kTestDialog,
                      {step(K::set_text, kEdit, 0, "2.5e-8"), step(K::set_logical, kRadioC, 1),
                       step(K::set_int, kList, 3), step(K::set_int, kSlider, 42),
                       step(K::set_text, kCombo, 0, "bar"), step(K::press, kDefaults)},
                      1),
              showing(kTestDialog, {step(K::set_logical, kRadioB, 1)}, 2)});

  EXPECT_EQ(dialog_modal(dialog), 1);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(slider_events, 1);
  // Readable after the dialog closed.
  std::string text;
  dialog_get_text(dialog, kLabel, text);
  EXPECT_EQ(text, "was 2.5e-8");
  dialog_get_text(dialog, kEdit, text);
  EXPECT_EQ(text, "0.5");
  bool on = true;
  dialog_get_logical(dialog, kRadioA, on);
  EXPECT_FALSE(on);  // switched off by its group's PR78
  dialog_get_logical(dialog, kRadioC, on);
  EXPECT_TRUE(on);
  int n = 0;
  dialog_get_int(dialog, kList, n, 1);
  EXPECT_EQ(n, 3);
  dialog_get_int(dialog, kList, n, 2);
  EXPECT_EQ(n, 0);
  dialog_get_text(dialog, kList, text);
  EXPECT_EQ(text, "C");
  dialog_get_int(dialog, kSlider, n);
  EXPECT_EQ(n, 42);
  dialog_get_int(dialog, kCombo, n, DIALOG_STATE);
  EXPECT_EQ(n, 3);

  // Shown again: Cancel, the values of the first run still there.
  EXPECT_EQ(dialog_modal(dialog), 2);
  dialog_get_logical(dialog, kRadioB, on);
  EXPECT_TRUE(on);
  dialog_get_logical(dialog, kRadioC, on);
  EXPECT_FALSE(on);
  dialog_get_text(dialog, kEdit, text);
  EXPECT_EQ(text, "0.5");
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  std::vector<std::string> expected = {"dialog: Test settings | 9001",
                                       "dialog: Test settings | 9001"};
  EXPECT_EQ(transcript_lines(), expected);
}

TEST_F(ResourceDialog, WrongTemplateOrNoItemFailsTheScript) {
  script_set({showing(115, {}, 1)});
  EXPECT_EQ(dialog_modal(dialog), 2);
  EXPECT_TRUE(script_failed());
  EXPECT_NE(script_diagnostic().find("115"), std::string::npos);

  script_set({});
  EXPECT_EQ(dialog_modal(dialog), 2);
  EXPECT_TRUE(script_failed());

  DialogRecord missing;
  EXPECT_FALSE(dialog_init(424242, missing));
  EXPECT_EQ(dialog_modal(missing), -1);
}

TEST_F(ResourceDialog, SelectorsOfListsRangesAndStates) {
  std::string text;
  int n = 0;
  dialog_get_int(dialog, kList, n);
  EXPECT_EQ(n, 4);  // the entries stored with the template
  dialog_set_text(dialog, kList, "degR", 4);
  dialog_set_text(dialog, kList, "extra", DIALOG_ADD_ENTRY);
  dialog_get_int(dialog, kList, n, DIALOG_ENTRY_COUNT);
  EXPECT_EQ(n, 5);
  dialog_get_text(dialog, kList, text, 5);
  EXPECT_EQ(text, "extra");
  dialog_get_text(dialog, kList, text, 4);
  EXPECT_EQ(text, "degR");
  dialog_set_int(dialog, kList, 0, DIALOG_ENTRY_COUNT);
  dialog_get_int(dialog, kList, n);
  EXPECT_EQ(n, 0);

  dialog_set_text(dialog, kCombo, "psi");  // a drop-down list selects by text
  dialog_get_int(dialog, kCombo, n, DIALOG_STATE);
  EXPECT_EQ(n, 2);
  dialog_get_text(dialog, kCombo, text);
  EXPECT_EQ(text, "psi");
  EXPECT_FALSE(dialog_set_text(dialog, kCombo, "torr"));

  bool on = true;
  dialog_set_logical(dialog, kEdit, false);  // not a box: enabled
  dialog_get_logical(dialog, kEdit, on, DIALOG_ENABLED);
  EXPECT_FALSE(on);
  dialog_set_logical(dialog, kRadioB, true, DIALOG_STATE);
  dialog_get_logical(dialog, kRadioB, on, DIALOG_ENABLED);
  EXPECT_TRUE(on);

  dialog_set_int(dialog, kSlider, 3, DIALOG_SMALL_STEP);
  dialog_set_int(dialog, kSlider, 30, DIALOG_BIG_STEP);
  dialog_get_int(dialog, kSlider, n, DIALOG_BIG_STEP);
  EXPECT_EQ(n, 30);
  EXPECT_FALSE(dialog_set_int(dialog, 9999, 1));
  EXPECT_FALSE(dialog_get_text(dialog, 9999, text));
  EXPECT_EQ(text, "");
}

// A progress dialog on show: the script's presses reach it while the
// calculation sets its bars.
TEST_F(ResourceDialog, ModelessDialogTakesPressesWhileTheProgramRuns) {
  static bool terminate = false;
  terminate = false;
  dialog_set_callback(dialog, kDefaults, [](DialogRecord&, int, int) { terminate = true; });
  script_set({showing(kTestDialog, {step(DialogStep::Kind::press, kDefaults)}, 1)});
  EXPECT_EQ(dialog_modeless(dialog), 1);
  EXPECT_FALSE(terminate);
  dialog_set_int(dialog, kSlider, 5);
  EXPECT_TRUE(terminate);
  dialog_exit(dialog);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(script_exhausted());
  int n = 0;
  dialog_get_int(dialog, kSlider, n);
  EXPECT_EQ(n, 5);
}


// The visible dialog with this title, as the user sees it.
QDialog* shown_dialog(const std::string& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == title.c_str())
      return d;
  return nullptr;
}

QPushButton* button_with_text(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// "Regression completed" answers a mouse click on either button: the click
// goes to the window at the button's place, as a person's does.
TEST(ResourceDialogMouse, RegressionCompletedTakesClicksOnItsButtons) {
  script_clear();
  for (int wanted : {1, 2}) {
    SCOPED_TRACE(wanted);
    DialogRecord d;
    ASSERT_TRUE(dialog_init(241, d));
    dialog_set_text(d, 1, "Accept");
    dialog_set_text(d, 2, "Reject");
    bool clicked = false, had_to_close = false;
    QTimer::singleShot(0, [&] {
      QDialog* dialog = shown_dialog("Regression completed");
      if (!dialog) return;
      QPushButton* b = button_with_text(dialog, wanted == 1 ? "Accept" : "Reject");
      if (b && QTest::qWaitForWindowExposed(dialog)) {
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          b->mapTo(dialog, b->rect().center()));
        clicked = true;
      }
      QApplication::processEvents();
      // A click that did not reach the button leaves the dialog up.
      if (dialog->isVisible()) {
        had_to_close = true;
        dialog_exit(d, 3);
      }
    });
    const int result = dialog_modal(d);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(had_to_close);
    EXPECT_EQ(result, wanted);
    dialog_uninit(d);
  }
}

// A list with nothing chosen shows no entry as the current one, also once it
// has the focus; a chosen entry is the current one. A dialog shown again
// from the same record comes back where it was left.
TEST_F(ResourceDialog, ListShowsOnlyTheChosenEntryAndAShownAgainDialogKeepsItsPlace) {
  script_clear();
  struct Seen {
    int current = -2, selected = -1;
    QPoint at;
  };
  const auto run = [&](const std::function<void(QDialog*)>& inside) {
    Seen seen;
    QTimer::singleShot(0, [&] {
      QDialog* d = shown_dialog("Test settings");
      if (!d) return;
      if (auto* l = d->findChild<QListWidget*>(); l && QTest::qWaitForWindowExposed(d)) {
        l->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        seen.current = l->currentRow();
        seen.selected = int(l->selectedItems().size());
      }
      if (inside) inside(d);
      seen.at = d->pos();
      dialog_exit(dialog, 2);
    });
    dialog_modal(dialog);
    return seen;
  };
  const Seen first = run([](QDialog* d) { d->move(d->pos() + QPoint(37, 23)); });
  EXPECT_EQ(first.current, -1);
  EXPECT_EQ(first.selected, 0);
  dialog_set_int(dialog, kList, 3, DIALOG_STATE);
  const Seen again = run({});
  EXPECT_EQ(again.current, 2);
  EXPECT_EQ(again.selected, 1);
  EXPECT_EQ(again.at, first.at);
}

// In every dialog of the program the control under a button's centre is the
// button (no frame listed later covers it), and a closed drop-down is one
// line high, not as tall as its opened list.
// Shows every dialog of the program in turn and hands it to check; returns
// how many were shown.
int for_each_program_dialog(const std::function<void(const DialogTemplate&, QDialog*)>& check) {
  script_clear();
  int shown = 0;
  for (int id = 1; id <= 3000; ++id) {
    const DialogTemplate* t = find_dialog_template(id);
    if (!t || t->id == kTestDialog) continue;
    SCOPED_TRACE(t->title + " (" + std::to_string(id) + ")");
    DialogRecord d;
    EXPECT_TRUE(dialog_init(id, d));
    dialog_modeless(d);
    QDialog* dialog = shown_dialog(t->title);
    EXPECT_NE(dialog, nullptr);
    if (dialog) check(*t, dialog);
    dialog_exit(d);
    dialog_uninit(d);
    ++shown;
  }
  return shown;
}

TEST(ResourceDialogMouse, ButtonsAreOnTopAndDropDownsOneLineHigh) {
  const int checked = for_each_program_dialog([](const DialogTemplate&, QDialog* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (!b->isVisible()) continue;
      QWidget* hit = dialog->childAt(b->mapTo(dialog, b->rect().center()));
      EXPECT_TRUE(hit == b || b->isAncestorOf(hit)) << b->text().toStdString();
    }
    const int line = QFontMetrics(dialog->font()).height();
    for (QComboBox* c : dialog->findChildren<QComboBox*>())
      EXPECT_LT(c->height(), 2 * line + 8) << c->height();
  });
  EXPECT_GT(checked, 20);
}

// The one-line texts of a dialog: static texts that do not wrap, check boxes
// and radio buttons.
std::vector<QWidget*> one_line_texts(QDialog* dialog) {
  std::vector<QWidget*> texts;
  for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    auto* l = qobject_cast<QLabel*>(w);
    if ((l && !l->wordWrap()) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
      texts.push_back(w);
  }
  return texts;
}

// In every dialog of the program each one-line text is drawn as wide as it
// needs, inside the dialog, and no two controls overlap (a control that
// meets a group box lies inside it).
TEST(ResourceDialogLayout, TextsShowWholeAndControlsDoNotOverlap) {
  int widened = 0;
  const int checked = for_each_program_dialog([&](const DialogTemplate& t, QDialog* dialog) {
    for (QWidget* w : one_line_texts(dialog)) {
      const QString text = w->property("text").toString();
      EXPECT_LE(w->sizeHint().width(), w->width()) << text.toStdString();
      EXPECT_LE(w->geometry().right(), dialog->width()) << text.toStdString();
    }
    const auto controls = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* a : controls)
      for (QWidget* b : controls) {
        if (a >= b || !a->geometry().intersects(b->geometry())) continue;
        auto* ga = qobject_cast<QGroupBox*>(a);
        auto* gb = qobject_cast<QGroupBox*>(b);
        const std::string pair = a->property("text").toString().toStdString() + " / " +
                                 b->property("text").toString().toStdString();
        if (ga && gb) continue;  // frames may nest
        if (ga || gb) {
          QWidget* box = ga ? a : b;
          QWidget* inner = ga ? b : a;
          EXPECT_TRUE(box->geometry().contains(inner->geometry()))
              << pair << " crosses the frame " << (ga ? ga : gb)->title().toStdString();
        } else {
          ADD_FAILURE() << "overlap: " << pair << " at " << a->geometry().y() << "+" << a->height() << " and " << b->geometry().y() << "+" << b->height() << " x " << a->x() << "+" << a->width() << ", " << b->x() << "+" << b->width();
        }
      }
    widened += dialog->width() > int(std::lround(t.width * 1.5));
  });
  EXPECT_GT(checked, 20);
  EXPECT_GT(widened, 0);  // the slimtube settings, at least, need more room
}

// In every dialog of the program each paragraph (a static text that wraps)
// is tall enough for all its lines, and the dialog is wide enough for its
// title beside the title bar's icon and buttons. The regression strategy
// texts, once cut after two lines, are among them.
TEST(ResourceDialogLayout, ParagraphsAndTitlesShowWhole) {
  bool saw_strategy = false;
  const int checked = for_each_program_dialog([&](const DialogTemplate& t, QDialog* dialog) {
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    const QFontMetrics title_metrics(title_font);
    EXPECT_GE(dialog->width(), title_metrics.horizontalAdvance(dialog->windowTitle()) + 100)
        << t.title;
    int paragraphs = 0;
    for (QLabel* l : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (!l->wordWrap() || l->text().trimmed().isEmpty()) continue;
      ++paragraphs;
      const std::string text = l->text().toStdString();
      EXPECT_LE(l->heightForWidth(l->width()), l->height()) << text;
      EXPECT_LE(l->geometry().bottom(), dialog->height()) << text;
      EXPECT_LE(l->geometry().right(), dialog->width()) << text;
    }
    if (t.id == 194) {
      saw_strategy = true;
      EXPECT_EQ(paragraphs, 3);
      // Each radio button still stands beside the text that explains it.
      const auto radios = dialog->findChildren<QRadioButton*>();
      ASSERT_EQ(radios.size(), 2);
      for (QRadioButton* r : radios) {
        const QPoint beside(r->geometry().right() + 20, r->geometry().center().y());
        EXPECT_TRUE(qobject_cast<QLabel*>(dialog->childAt(beside)));
      }
    }
  });
  EXPECT_GT(checked, 20);
  EXPECT_TRUE(saw_strategy);
}

// A text that outgrows its room moves what lies to its right and widens the
// dialog; the edit box next to it keeps its width.
TEST(ResourceDialogLayout, ALongTextMovesItsRowAndWidensTheDialog) {
  script_clear();
  DialogTemplate t = make_dialog(9002, "Layout test", 100, 40);
  t.controls.push_back(make_control(-1, ControlKind::label, "A label far longer than its room",
                                    5, 5, 30, 8));
  t.controls.push_back(make_control(101, ControlKind::edit, "", 40, 4, 40, 12));
  t.controls.push_back(make_control(-1, ControlKind::label, "Short", 5, 20, 30, 8));
  t.controls.push_back(make_control(102, ControlKind::edit, "", 40, 19, 40, 12));
  register_dialog_template(t);
  DialogRecord d;
  ASSERT_TRUE(dialog_init(9002, d));
  dialog_modeless(d);
  QDialog* dialog = shown_dialog("Layout test");
  ASSERT_NE(dialog, nullptr);
  QLabel* label = nullptr;
  for (QLabel* l : dialog->findChildren<QLabel*>())
    if (l->text().startsWith("A label")) label = l;
  ASSERT_NE(label, nullptr);
  const auto edits = dialog->findChildren<QLineEdit*>();
  ASSERT_EQ(edits.size(), 2);
  const int moved = label->sizeHint().width() - 30 * 3 / 2;
  ASSERT_GT(moved, 0);
  for (QLineEdit* e : edits) {
    EXPECT_GT(e->x(), label->geometry().right());  // the column stays aligned
    EXPECT_EQ(e->width(), 60);
  }
  EXPECT_EQ(edits[0]->x(), edits[1]->x());
  EXPECT_GE(dialog->width(), edits[0]->geometry().right() + 1);
  EXPECT_GT(dialog->width(), 150);
  dialog_exit(d);
  dialog_uninit(d);
}

}  // namespace
}  // namespace varnok
