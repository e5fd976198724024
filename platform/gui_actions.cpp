// The event loop: GMACTION hands out the user actions that wait in the
// kit's queue, or, in scripted mode, takes the script's actions after making
// their changes.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <deque>
#include <map>

#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/vector_state.h"
#include "platform/script.h"

namespace varnok {
namespace gui {
namespace {

struct ActionQueue {
  std::deque<ActionState>& pending = pending_actions();
  ActionState current;
  std::map<int, int> key_codes;  // kit key code -> callback code
  int right_clicked = 0;
  QTimer* timer = nullptr;
  int timer_code = 0;
  bool filter_installed = false;
};

ActionQueue& queue() {
  static ActionQueue q;
  return q;
}

int kit_key(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Up: return 535;
    case Qt::Key_Down: return 536;
    default: return 0;
  }
}

// Right clicks and bound keys, wherever they happen in the program's windows.
class KeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    ActionQueue& q = queue();
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::RightButton) return false;
      // An ignored press travels up to the parents: one click, one action.
      if (e == last_press_ && e->timestamp() == last_time_) return false;
      last_press_ = e;
      last_time_ = e->timestamp();
      int h = handle_of(watched);
      if (h == 0) return false;
      q.right_clicked = h;
      auto it = q.key_codes.find(-3);
      if (it != q.key_codes.end())
        queue_action({.code = it->second,
                      .widget = h,
                      .pointer_x = int(e->position().x()),
                      .pointer_y = int(e->position().y())});
      return false;
    }
    if (event->type() == QEvent::KeyPress) {
      int key = kit_key(*static_cast<QKeyEvent*>(event));
      auto it = key != 0 ? q.key_codes.find(key) : q.key_codes.end();
      // In a grid the typed text reaches its cell before the key acts, and
      // Return never travels on to the window's default button.
      if (const int grid = key != 0 ? grid_holding(watched) : 0) {
        if (it != q.key_codes.end()) {
          commit_cell_edit(grid, watched);
          queue_action({.code = it->second, .widget = grid});
          return true;
        }
        if (key == 13) {
          grid_return(grid, watched);
          return true;
        }
        return false;
      }
      int h = handle_of(watched);
      // Keys in boxes and dialogs that are not the kit's keep their meaning.
      if (it == q.key_codes.end() || h == 0) return false;
      queue_action({.code = it->second, .widget = h});
      return true;
    }
    return false;
  }

 private:
  const QEvent* last_press_ = nullptr;
  quint64 last_time_ = 0;
};

}  // namespace

void install_key_filter() {
  ActionQueue& q = queue();
  if (q.filter_installed) return;
  qt_app()->installEventFilter(new KeyFilter(qt_app()));
  q.filter_installed = true;
}

namespace {

// Makes the change a person would have made before the action.
void apply_change(const WidgetChange& change) {
  Widget* w = find(change.widget);
  if (!w) {
    if (change.kind != WidgetChange::Kind::none)
      script_fail("script changes widget " + std::to_string(change.widget) +
                  ", which does not exist");
    return;
  }
  switch (change.kind) {
    case WidgetChange::Kind::none: break;
    case WidgetChange::Kind::choose_list_entry: user_choose_list_entry(*w, change.index); break;
    case WidgetChange::Kind::type_text: user_type_text(*w, change.text); break;
    case WidgetChange::Kind::click_toggle: user_click_toggle(*w); break;
    case WidgetChange::Kind::choose_tab: user_choose_page(*w, change.index); break;
    case WidgetChange::Kind::edit_cell:
      if (!user_edit_cell(*w, change.column, change.row, change.text))
        script_fail("script edits cell (" + std::to_string(change.column) + ", " +
                    std::to_string(change.row) + ") of grid " + std::to_string(change.widget) +
                    " with \"" + change.text + "\", which the grid refuses");
      break;
    case WidgetChange::Kind::right_click: queue().right_clicked = change.widget; break;
    case WidgetChange::Kind::click_tree_entry: user_click_tree_entry(*w); break;
    case WidgetChange::Kind::resize:
      if (w->w) {
        w->w->resize(change.width, change.height);
        QCoreApplication::sendPostedEvents();
      }
      break;
    case WidgetChange::Kind::close_window: break;  // the program answers the request
  }
}

ActionState state_of(const ScriptItem& item) {
  ActionState s;
  s.code = item.code;
  s.widget = item.widget != 0 ? item.widget : item.change.widget;
  s.column = item.column != 0 ? item.column : item.change.column;
  s.row = item.row != 0 ? item.row : item.change.row;
  s.last_column = s.column;
  s.last_row = s.row;
  s.pointer_x = item.pointer_x;
  s.pointer_y = item.pointer_y;
  if (item.change.kind == WidgetChange::Kind::resize) s.reason = 1;
  if (item.change.kind == WidgetChange::Kind::close_window) s.reason = 2;
  return s;
}

int scripted_action() {
  ActionQueue& q = queue();
  const ScriptItem* next = script_peek();
  if (next && next->kind == ScriptItem::Kind::crash) {
    int code = next->code != 0 ? next->code : 3;
    std::_Exit(code);  // an abrupt end: no exit sequence runs
  }
  const ScriptItem* item = script_take(ScriptItem::Kind::action, "GMACTION");
  if (!item) {
    q.current = ActionState{.code = -1};
    return -1;
  }
  apply_change(item->change);
  if (script_failed()) {
    q.current = ActionState{.code = -1};
    return -1;
  }
  q.current = state_of(*item);
  return q.current.code;
}

}  // namespace

void set_right_clicked(int handle) { queue().right_clicked = handle; }

}  // namespace gui

using namespace gui;

void GMDEFINECALLBACK(int widget, int code) {
  if (Widget* w = find(widget)) w->code = code;
}

void GMDEFINEKEYCALLBACK(int key, int code) {
  install_key_filter();
  if (code == 0)
    queue().key_codes.erase(key);
  else
    queue().key_codes[key] = code;
}

void GMDEFINETIMERCALLBACK(int period_ms, int code) {
  ActionQueue& q = queue();
  qt_app();
  if (!q.timer) {
    q.timer = new QTimer(qt_app());
    QObject::connect(q.timer, &QTimer::timeout, q.timer, [] {
      // One pending tick is enough.
      for (const ActionState& a : queue().pending)
        if (a.code == queue().timer_code) return;
      queue_action({.code = queue().timer_code});
    });
  }
  q.timer->stop();
  // A tick still queued from the timer stopped or moved to another code
  // would reach whatever waits next: a window opened later, on its first
  // page, takes it for its own.
  if (q.timer_code != 0 && (period_ms <= 0 || code != q.timer_code))
    std::erase_if(q.pending, [&q](const ActionState& a) {
      return a.code == q.timer_code && a.widget == 0 && a.reason == 0;
    });
  q.timer_code = code;
  if (period_ms > 0 && code != 0 && !script_active()) q.timer->start(period_ms);
}

int GMACTION() {
  VectorStateGuard clean_on_return;
  ActionQueue& q = queue();
  if (script_active()) return scripted_action();
  qt_app();
  while (q.pending.empty()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  q.current = q.pending.front();
  q.pending.pop_front();
  return q.current.code;
}

void GMENQACTIONSTATE(ActionState& state) { state = queue().current; }

bool GMCHECKCALLBACK(int code) {
  VectorStateGuard clean_on_return;
  ActionQueue& q = queue();
  if (script_active()) {
    const ScriptItem* next = script_peek();
    if (!next || next->kind != ScriptItem::Kind::check || next->code != code) return false;
    const ScriptItem* item = script_take(ScriptItem::Kind::check, "GMCHECKCALLBACK");
    apply_change(item->change);
    q.current = state_of(*item);
    return !script_failed();
  }
  qt_app();
  QApplication::processEvents();
  for (auto it = q.pending.begin(); it != q.pending.end(); ++it)
    if (it->code == code) {
      q.current = *it;
      q.pending.erase(it);
      return true;
    }
  return false;
}

void GMFLUSHCALLBACKQUEUE() {
  VectorStateGuard clean_on_return;
  if (!script_active()) QApplication::processEvents();
  queue().pending.clear();
}

void GMENQACTIVEWIDGET(int& widget) {
  ActionQueue& q = queue();
  widget = 0;
  if (find(q.right_clicked)) {
    widget = q.right_clicked;
    return;
  }
  if (QWidget* focus = QApplication::focusWidget()) widget = handle_of(focus);
}

}  // namespace varnok
