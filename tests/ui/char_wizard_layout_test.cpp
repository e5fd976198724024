// The wizard's texts as drawn: every one-line text and every frame title
// shows whole in the kit's font, and no text runs under the field after it.
#include "characterization/char_wizard.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "tests/ui/settings_fixture.h"

namespace varnok::testing {
namespace {

namespace cc = char_code;

struct drawn_text {
  std::string text;
  int need = 0, width = 0;
  bool runs_under_a_field = false;
};

// Reads the wizard's texts when its window is first shown (a scripted run
// has no other moment at which the window is there).
class WizardTexts : public QObject {
 public:
  std::vector<drawn_text> texts;
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (seen || event->type() != QEvent::Show || !w || !w->isWindow() ||
        w->windowTitle() != "Characterization of a Reservoir Fluid")
      return false;
    seen = true;
    for (QLabel* l : w->findChildren<QLabel*>()) {
      if (l->wordWrap() || l->text().trimmed().isEmpty()) continue;
      drawn_text t{l->text().toStdString(), l->sizeHint().width(), l->width()};
      const QRect line = l->geometry();
      for (QLineEdit* e : l->parentWidget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        t.runs_under_a_field |= e->isVisibleTo(w) && e->geometry().intersects(line) &&
                                 e->x() < l->x() + t.need;
      texts.push_back(t);
    }
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) {
      if (g->title().isEmpty()) continue;
      texts.push_back({g->title().toStdString(),
                       g->fontMetrics().horizontalAdvance(g->title()) + 16, g->width(), false});
    }
    return false;
  }
};

class CharWizardLayout : public SettingsDialogTest {};

TEST_F(CharWizardLayout, EveryTextShowsWholeBeforeItsField) {
  app_settings.eos_code = 3;
  WizardTexts watcher;
  qApp->installEventFilter(&watcher);
  script_set({action(cc::cancel)});
  int status = -9;
  characterization_wizard(status, 0);
  qApp->removeEventFilter(&watcher);
  ASSERT_TRUE(watcher.seen);
  int step3 = 0;
  for (const drawn_text& t : watcher.texts) {
    SCOPED_TRACE(t.text);
    EXPECT_LE(t.need, t.width);
    EXPECT_FALSE(t.runs_under_a_field);
    step3 += t.text.starts_with("Number of") || t.text.starts_with("Select total");
  }
  EXPECT_EQ(step3, 3);
}

}  // namespace
}  // namespace varnok::testing
