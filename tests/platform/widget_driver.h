// Drives the real widgets of a window the program waits in, as a person
// would: mouse clicks at places in the window and key presses to whatever
// has the focus. Each step runs from its own timer tick, so the program
// takes every action a step raised before the next step comes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace varnok::test {

// The visible top-level window with this title, or nullptr.
inline QWidget* shown_window(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

// A left click at p of widget w, delivered to its window as the window
// system would (the widget under the point gets it).
inline void click_at(QWidget* w, QPoint p) {
  QWidget* top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, p));
}

inline void click_button(QWidget* window, const QString& text) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->text().remove('&') == text) {
      click_at(b, b->rect().center());
      return;
    }
}

// Cell (column, row), 1-based, scrolled into view first.
inline void click_cell(QTableWidget* t, int column, int row) {
  const QModelIndex index = t->model()->index(row - 1, column - 1);
  t->scrollTo(index);
  click_at(t->viewport(), t->visualRect(index).center());
}

// Keys go to the window's focus widget, as typing does.
inline void type_text(QWidget* window, const std::string& text) {
  for (char ch : text) QTest::keyClick(window->windowHandle(), ch);
}

inline void press_key(QWidget* window, Qt::Key key) {
  QTest::keyClick(window->windowHandle(), key);
}

// The text of a modal message box on show, and OK on it; empty when none.
inline std::string answer_message_box() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return {};
  const std::string text = box->text().toStdString();
  if (QAbstractButton* b = box->buttons().value(0)) click_at(b, b->rect().center());
  return text;
}

class WidgetDriver {
 public:
  void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // A step that waits, tick by tick, until ready() holds (a widget the
  // program has yet to show); after 250 ticks it runs all the same.
  void add_when(std::function<bool()> ready, std::function<void()> step) {
    steps_.push_back([this, ready = std::move(ready), step = std::move(step)] {
      if (!ready() && waited_++ < 250) {
        --next_;
        return;
      }
      waited_ = 0;
      step();
    });
  }
  // Ticks while the program waits; after the last step, finally() runs on
  // every tick until the program stops waiting, so a test never hangs.
  void start(std::function<void()> finally, int period_ms = 40) {
    finally_ = std::move(finally);
    timer_.setInterval(period_ms);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (next_ < steps_.size())
        steps_[next_++]();
      else if (finally_)
        finally_();
    });
    timer_.start();
  }
  bool all_ran() const { return next_ == steps_.size(); }
  ~WidgetDriver() { timer_.stop(); }

 private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  int waited_ = 0;
  std::function<void()> finally_;
  QTimer timer_;
};

}  // namespace varnok::test
