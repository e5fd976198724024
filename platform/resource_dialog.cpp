#include "platform/resource_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPoint>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog_state.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/vector_state.h"
#include "platform/script.h"
#include "resources/dialog_templates.h"

namespace varnok {
namespace {

using dialog_detail::ControlState;
using dialog_detail::DialogState;
using dialog_detail::fit_texts;
using dialog_detail::kDialogUnitPixels;

std::map<int, DialogState>& dialogs() {
  static std::map<int, DialogState> d;
  return d;
}
int next_slot = 1;

DialogState* state_of(const DialogRecord& r) {
  auto it = dialogs().find(r.slot);
  return it == dialogs().end() ? nullptr : &it->second;
}

ControlState* control_of(DialogState& d, int id) {
  for (ControlState& c : d.controls)
    if (c.def->id == id && id != -1) return &c;
  return nullptr;
}

bool is_list(const ControlState& c) {
  return c.def->kind == ControlKind::list_box || c.def->kind == ControlKind::combo_box;
}
bool is_ranged(const ControlState& c) {
  return c.def->kind == ControlKind::slider || c.def->kind == ControlKind::scroll_bar ||
         c.def->kind == ControlKind::progress_bar;
}
bool is_button(const ControlState& c) {
  return c.def->kind == ControlKind::push_button || c.def->kind == ControlKind::default_button;
}
bool is_checkable(const ControlState& c) {
  return c.def->kind == ControlKind::check_box || c.def->kind == ControlKind::radio_button;
}
bool single_select(const ControlState& c) {
  return c.def->kind == ControlKind::combo_box || !c.def->multi_select;
}

// Switching a radio button on clears the others of its group.
void check_radio(DialogState& d, ControlState& on) {
  auto it = std::find_if(d.controls.begin(), d.controls.end(),
                         [&](const ControlState& c) { return &c == &on; });
  auto first = it;
  while (first != d.controls.begin() && !first->def->group_start) --first;
  for (auto c = first; c != d.controls.end(); ++c) {
    if (c != first && c->def->group_start) break;
    if (c->def->kind == ControlKind::radio_button) c->checked = false;
  }
  on.checked = true;
}

// Shows the model's values in the widgets.
void sync(DialogState& d) {
  if (!d.dialog) return;
  ++d.syncing;
  for (ControlState& c : d.controls) {
    QWidget* w = c.widget;
    if (!w) continue;
    QSignalBlocker block(w);
    w->setEnabled(c.enabled);
    switch (c.def->kind) {
      case ControlKind::label:
      case ControlKind::group_box:
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(gui::qs(c.text));
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(gui::qs(c.text));
        break;
      case ControlKind::edit:
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->text() != gui::qs(c.text)) {
          e->setText(gui::qs(c.text));
          e->setCursorPosition(0);  // a text wider than its field shows its start
        }
        break;
      case ControlKind::push_button:
      case ControlKind::default_button:
        static_cast<QPushButton*>(w)->setText(gui::qs(c.text));
        break;
      case ControlKind::check_box:
      case ControlKind::radio_button: {
        auto* b = static_cast<QAbstractButton*>(w);
        b->setText(gui::qs(c.text));
        b->setChecked(c.checked);
        break;
      }
      case ControlKind::list_box: {
        auto* l = static_cast<QListWidget*>(w);
        l->clear();
        for (const std::string& e : c.entries) l->addItem(gui::qs(e));
        for (int s : c.selected)
          if (s >= 1 && s <= l->count()) l->item(s - 1)->setSelected(true);
        // The view's cursor marks the entry chosen, or none: left to itself
        // it would frame the first entry on focus, which reads as chosen.
        if (!c.selected.empty() && c.selected.front() <= l->count())
          l->selectionModel()->setCurrentIndex(l->model()->index(c.selected.front() - 1, 0),
                                               QItemSelectionModel::NoUpdate);
        else
          l->setCurrentIndex(QModelIndex());
        break;
      }
      case ControlKind::combo_box: {
        auto* b = static_cast<QComboBox*>(w);
        b->clear();
        for (const std::string& e : c.entries) b->addItem(gui::qs(e));
        b->setCurrentIndex(c.selected.empty() ? -1 : c.selected.front() - 1);
        break;
      }
      case ControlKind::slider:
      case ControlKind::scroll_bar: {
        auto* s = static_cast<QAbstractSlider*>(w);
        s->setRange(c.min, std::max(c.min, c.max));
        s->setSingleStep(c.small_step);
        s->setPageStep(c.big_step);
        s->setValue(c.position);
        break;
      }
      case ControlKind::progress_bar: {
        auto* p = static_cast<QProgressBar*>(w);
        p->setRange(c.min, std::max(c.min, c.max));
        // Beyond the range: a full (or empty) bar.
        p->setValue(std::clamp(c.position, p->minimum(), p->maximum()));
        break;
      }
    }
  }
  fit_texts(d);
  --d.syncing;
}

void run_callback(int slot, int control, int event) {
  DialogState* d = dialogs().count(slot) ? &dialogs()[slot] : nullptr;
  if (!d) return;
  ControlState* c = control_of(*d, control);
  if (!c || !c->callback) return;
  DialogRecord record{d->tmpl->id, slot};
  c->callback(record, control, event);
  if (DialogState* again = dialogs().count(slot) ? &dialogs()[slot] : nullptr) sync(*again);
}

void finish(int slot, int result) {
  auto it = dialogs().find(slot);
  if (it == dialogs().end()) return;
  DialogState& d = it->second;
  d.result = result;
  d.exited = true;
  d.running = false;
  if (d.dialog) {
    if (d.dialog->isVisible() && !d.modeless && !script_active())
      d.dialog->done(result);
    else
      d.dialog->hide();
  }
}

bool closes(const ControlState& c) { return is_button(c) && (c.def->id == 1 || c.def->id == 2); }

// A button pressed by the user or the script.
void press(int slot, int control) {
  run_callback(slot, control, DIALOG_EVENT_CLICKED);
  DialogState* d = dialogs().count(slot) ? &dialogs()[slot] : nullptr;
  if (!d || d->exited) return;
  if (ControlState* c = control_of(*d, control); c && closes(*c)) finish(slot, control);
}

class ModuleDialog : public QDialog {
 public:
  int slot = 0;
  void reject() override { finish(slot, 2); }
};

QWidget* make_widget(ControlState& c, QWidget* parent, int slot) {
  const DialogControl& def = *c.def;
  int id = def.id;
  QWidget* w = nullptr;
  auto changed = [slot, id]() -> ControlState* {
    DialogState* d = dialogs().count(slot) ? &dialogs()[slot] : nullptr;
    if (!d || d->syncing) return nullptr;
    return control_of(*d, id);
  };
  switch (def.kind) {
    case ControlKind::label: {
      auto* l = new QLabel(parent);
      // A label the template makes more than a line high holds a paragraph.
      l->setWordWrap(def.height > 12);
      w = l;
      break;
    }
    case ControlKind::group_box: w = new QGroupBox(parent); break;
    case ControlKind::edit: {
      auto* e = new QLineEdit(parent);
      e->setReadOnly(def.read_only);
      QObject::connect(e, &QLineEdit::textEdited, e, [changed, e, slot, id](const QString& t) {
        if (ControlState* c = changed()) {
          c->text = gui::ss(t);
          run_callback(slot, id, DIALOG_EVENT_CHANGED);
        }
      });
      w = e;
      break;
    }
    case ControlKind::push_button:
    case ControlKind::default_button: {
      auto* b = new QPushButton(parent);
      b->setDefault(def.kind == ControlKind::default_button);
      b->setAutoDefault(def.kind == ControlKind::default_button);
      QObject::connect(b, &QPushButton::clicked, b, [slot, id] { press(slot, id); });
      w = b;
      break;
    }
    case ControlKind::check_box:
    case ControlKind::radio_button: {
      QAbstractButton* b = def.kind == ControlKind::check_box
                               ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                               : new QRadioButton(parent);
      b->setAutoExclusive(false);
      QObject::connect(b, &QAbstractButton::clicked, b, [changed, slot, id](bool on) {
        ControlState* c = changed();
        if (!c) return;
        DialogState& d = dialogs()[slot];
        if (c->def->kind == ControlKind::radio_button)
          check_radio(d, *c);
        else
          c->checked = on;
        sync(d);
        run_callback(slot, id, DIALOG_EVENT_CHANGED);
      });
      w = b;
      break;
    }
    case ControlKind::list_box: {
      auto* l = new QListWidget(parent);
      l->setSelectionMode(def.multi_select ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
      QObject::connect(l, &QListWidget::itemSelectionChanged, l, [changed, l, slot, id] {
        ControlState* c = changed();
        if (!c) return;
        c->selected.clear();
        for (int i = 0; i < l->count(); ++i)
          if (l->item(i)->isSelected()) c->selected.push_back(i + 1);
        run_callback(slot, id, DIALOG_EVENT_CHANGED);
      });
      w = l;
      break;
    }
    case ControlKind::combo_box: {
      auto* b = new QComboBox(parent);
      QObject::connect(b, &QComboBox::activated, b, [changed, slot, id](int index) {
        if (ControlState* c = changed()) {
          c->selected = {index + 1};
          run_callback(slot, id, DIALOG_EVENT_CHANGED);
        }
      });
      w = b;
      break;
    }
    case ControlKind::slider:
    case ControlKind::scroll_bar: {
      QAbstractSlider* s = def.kind == ControlKind::slider
                               ? static_cast<QAbstractSlider*>(new QSlider(Qt::Horizontal, parent))
                               : new QScrollBar(Qt::Horizontal, parent);
      QObject::connect(s, &QAbstractSlider::valueChanged, s, [changed, slot, id](int v) {
        if (ControlState* c = changed()) {
          c->position = v;
          run_callback(slot, id, DIALOG_EVENT_CHANGED);
        }
      });
      w = s;
      break;
    }
    case ControlKind::progress_bar: w = new QProgressBar(parent); break;
  }
  auto px = [](int units) { return int(std::lround(units * kDialogUnitPixels)); };
  int height = px(def.height);
  // A drop-down's template height includes its opened list; closed it is
  // one line high.
  if (def.kind == ControlKind::combo_box) height = std::min(height, w->sizeHint().height());
  w->setGeometry(px(def.x), px(def.y), px(def.width), height);
  return w;
}

// The cursor into the control asked for, its text selected to be typed over.
void place_focus(DialogState& d) {
  ControlState* c = d.focus != 0 ? control_of(d, d.focus) : nullptr;
  if (!c || !c->widget) return;
  c->widget->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(c->widget.data())) edit->selectAll();
}

// The control that holds the cursor, for the transcript: 0 when none does.
int focused_control(const DialogState& d) {
  const QWidget* w = d.dialog ? d.dialog->focusWidget() : nullptr;
  for (const ControlState& c : d.controls)
    if (w && c.widget == w) return c.def->id;
  return 0;
}

// Builds the Qt dialog from the template and the record's values.
void build(int slot) {
  DialogState& d = dialogs()[slot];
  qt_app();
  if (d.dialog) {
    if (d.placed) d.place = d.dialog->pos();
    delete d.dialog.data();
  }
  auto* dialog = new ModuleDialog;
  dialog->slot = slot;
  dialog->setWindowTitle(gui::qs(d.tmpl->title));
  dialog->setFixedSize(int(std::lround(d.tmpl->width * kDialogUnitPixels)),
                       int(std::lround(d.tmpl->height * kDialogUnitPixels)));
  if (QWidget* owner = QApplication::activeWindow()) dialog->setParent(owner, Qt::Dialog);
  d.dialog = dialog;
  d.exited = false;
  d.result = 2;
  for (ControlState& c : d.controls) c.widget = make_widget(c, dialog, slot);
  // A group box only frames: whatever its place in the template, it lies
  // under the controls, or a box listed after its buttons takes their clicks.
  for (ControlState& c : d.controls)
    if (c.widget && c.def->kind == ControlKind::group_box) c.widget->lower();
  sync(d);
  // A dialog shown again (after a refused OK) comes back where the user
  // left it, not centred anew.
  if (d.placed) dialog->move(d.place);
  d.placed = true;
  place_focus(d);
}

// A person's change to a control, from a script step: as the program's set,
// then the bound routine runs.
bool scripted_step(int slot, const DialogStep& step) {
  DialogRecord record{dialogs()[slot].tmpl->id, slot};
  bool ok = true;
  switch (step.kind) {
    case DialogStep::Kind::set_text: ok = dialog_set_text(record, step.control, step.text); break;
    case DialogStep::Kind::set_int:
      // On a list a person chooses an entry.
      ok = dialog_set_int(record, step.control, step.value,
                          is_list(*control_of(dialogs()[slot], step.control)) ? DIALOG_STATE : 0);
      break;
    case DialogStep::Kind::set_logical:
      ok = dialog_set_logical(record, step.control, step.value != 0,
                              is_checkable(*control_of(dialogs()[slot], step.control))
                                  ? DIALOG_STATE
                                  : 0);
      break;
    case DialogStep::Kind::press: press(slot, step.control); return true;
  }
  if (ok) run_callback(slot, step.control, DIALOG_EVENT_CHANGED);
  return ok;
}

bool apply_steps(int slot, const ScriptItem& item) {
  for (const DialogStep& step : item.steps) {
    DialogState* d = dialogs().count(slot) ? &dialogs()[slot] : nullptr;
    if (!d || d->exited) return true;
    if (!control_of(*d, step.control)) {
      script_fail("dialog " + std::to_string(d->tmpl->id) + " has no control " +
                  std::to_string(step.control));
      return false;
    }
    if (!scripted_step(slot, step)) {
      script_fail("dialog " + std::to_string(d->tmpl->id) + ": control " +
                  std::to_string(step.control) + " refuses the script's change");
      return false;
    }
  }
  return true;
}

std::string modal_asker(int id) { return "dialog_modal(" + std::to_string(id) + ")"; }

int scripted_modal(int slot) {
  DialogState& d = dialogs()[slot];
  int id = d.tmpl->id;
  const ScriptItem* item = script_take(ScriptItem::Kind::dialog, modal_asker(id));
  if (!item) return 2;
  if (item->template_id != 0 && item->template_id != id) {
    script_fail("script expected dialog " + std::to_string(item->template_id) + ", dialog " +
                std::to_string(id) + " was shown");
    return 2;
  }
  build(slot);
  dialogs()[slot].running = true;
  dialogs()[slot].dialog->show();
  if (dialogs()[slot].focus != 0)
    transcript_add("focus", d.tmpl->title, std::to_string(focused_control(dialogs()[slot])));
  if (!apply_steps(slot, *item)) {
    finish(slot, 2);
    return 2;
  }
  DialogState& after = dialogs()[slot];
  if (!after.exited) {
    ControlState* closer = control_of(after, item->close_id);
    if (closer && is_button(*closer))
      press(slot, item->close_id);
    if (!after.exited) finish(slot, item->close_id);
  }
  return after.result;
}

// Drops the user's input to every window but one while a modeless dialog
// is pumped from inside a calculation: its own buttons work, nothing else
// can start.
class InputFence : public QObject {
 public:
  explicit InputFence(QWidget* keep) : keep_(keep) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    if (!keep_) return true;
    if (auto* window = qobject_cast<QWindow*>(obj)) return window != keep_->windowHandle();
    auto* widget = qobject_cast<QWidget*>(obj);
    if (!widget) return false;
    return widget != keep_ && !keep_->isAncestorOf(widget);
  }

 private:
  QPointer<QWidget> keep_;
};

// A modeless dialog on show: let the user's presses on it through.
void pump(int slot) {
  DialogState* d = dialogs().count(slot) ? &dialogs()[slot] : nullptr;
  if (!d || !d->modeless || !d->running || d->syncing) return;
  if (!script_active()) {
    VectorStateGuard clean_on_return;
    InputFence fence(d->dialog.data());
    qApp->installEventFilter(&fence);
    QApplication::processEvents();
    qApp->removeEventFilter(&fence);
    return;
  }
  const ScriptItem* next = script_peek();
  if (!next || next->kind != ScriptItem::Kind::dialog || next->template_id != d->tmpl->id) return;
  const ScriptItem* item = script_take(ScriptItem::Kind::dialog, "modeless dialog");
  ++d->syncing;  // no pumping from inside the steps
  apply_steps(slot, *item);
  if (DialogState* again = dialogs().count(slot) ? &dialogs()[slot] : nullptr) --again->syncing;
}

void after_set(int slot) {
  DialogState* d = dialogs().count(slot) ? &dialogs()[slot] : nullptr;
  if (!d) return;
  sync(*d);
  pump(slot);
}

}  // namespace

bool dialog_init(int template_id, DialogRecord& dialog) {
  if (dialog.slot != 0) dialog_uninit(dialog);
  const DialogTemplate* t = find_dialog_template(template_id);
  dialog.template_id = template_id;
  if (!t) return false;
  int slot = next_slot++;
  DialogState& d = dialogs()[slot];
  d.tmpl = std::make_unique<DialogTemplate>(*t);
  for (const DialogControl& def : d.tmpl->controls) {
    ControlState c;
    c.def = &def;
    c.entries = def.entries;
    if (!is_list(c)) c.text = def.caption;
    d.controls.push_back(std::move(c));
  }
  dialog.slot = slot;
  return true;
}

void dialog_uninit(DialogRecord& dialog) {
  auto it = dialogs().find(dialog.slot);
  if (it != dialogs().end()) {
    if (it->second.dialog) delete it->second.dialog.data();
    dialogs().erase(it);
  }
  dialog.slot = 0;
}

int dialog_modal(DialogRecord& dialog) {
  DialogState* d = state_of(dialog);
  if (!d) return -1;
  int slot = dialog.slot;
  d->modeless = false;
  transcript_add("dialog", d->tmpl->title, std::to_string(d->tmpl->id));
  if (script_active()) return scripted_modal(slot);
  build(slot);
  dialogs()[slot].running = true;
  QPointer<QDialog> q = dialogs()[slot].dialog;
  VectorStateGuard clean_on_return;
  int result = q->exec();
  DialogState* after = state_of(dialog);
  if (!after) return result;
  after->running = false;
  if (!after->exited) after->result = result == QDialog::Accepted ? 1 : 2;
  if (after->dialog) after->dialog->hide();
  return after->result;
}

int dialog_modeless(DialogRecord& dialog) {
  DialogState* d = state_of(dialog);
  if (!d) return -1;
  int slot = dialog.slot;
  transcript_add("dialog", d->tmpl->title, std::to_string(d->tmpl->id));
  build(slot);
  DialogState& shown = dialogs()[slot];
  shown.modeless = true;
  shown.running = true;
  shown.dialog->show();
  VectorStateGuard clean_on_return;
  if (!script_active()) QApplication::processEvents();
  return 1;
}

void dialog_exit(DialogRecord& dialog, int result) {
  if (state_of(dialog)) finish(dialog.slot, result);
}

bool dialog_set_focus(DialogRecord& dialog, int control) {
  DialogState* d = state_of(dialog);
  if (!d || (control != 0 && !control_of(*d, control))) return false;
  d->focus = control;
  if (d->dialog) place_focus(*d);
  return true;
}

bool dialog_set_text(DialogRecord& dialog, int control, std::string_view text, int selector) {
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  if (is_list(*c)) {
    if (selector == DIALOG_ADD_ENTRY) {
      c->entries.emplace_back(text);
    } else if (selector >= 1) {
      if (int(c->entries.size()) < selector) c->entries.resize(std::size_t(selector));
      c->entries[std::size_t(selector - 1)] = std::string(text);
    } else if (selector == 0) {
      // Selects the entry with that text.
      auto it = std::find(c->entries.begin(), c->entries.end(), text);
      if (it == c->entries.end()) return false;
      c->selected = {int(it - c->entries.begin()) + 1};
    } else {
      return false;
    }
  } else if (selector == 0) {
    c->text = std::string(text);
  } else {
    return false;
  }
  after_set(dialog.slot);
  return true;
}

bool dialog_set_int(DialogRecord& dialog, int control, int value, int selector) {
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  if (is_ranged(*c)) {
    switch (selector) {
      case 0:
      case DIALOG_POSITION: c->position = value; break;
      case DIALOG_RANGE_MIN: c->min = value; break;
      case DIALOG_RANGE_MAX: c->max = value; break;
      case DIALOG_SMALL_STEP: c->small_step = value; break;
      case DIALOG_BIG_STEP: c->big_step = value; break;
      default: return false;
    }
  } else if (is_list(*c)) {
    int count = int(c->entries.size());
    if (selector == 0 || selector == DIALOG_ENTRY_COUNT) {
      c->entries.resize(std::size_t(std::max(value, 0)));
      std::erase_if(c->selected, [&](int s) { return s > std::max(value, 0); });
    } else if (selector == DIALOG_STATE || selector >= 1) {
      int n = selector == DIALOG_STATE ? 1 : selector;
      if (int(c->selected.size()) > n - 1) c->selected.resize(std::size_t(n - 1));
      if (value >= 1 && value <= count &&
          std::find(c->selected.begin(), c->selected.end(), value) == c->selected.end()) {
        if (single_select(*c)) c->selected.clear();
        c->selected.push_back(value);
      }
    } else {
      return false;
    }
  } else {
    return false;
  }
  after_set(dialog.slot);
  return true;
}

bool dialog_set_logical(DialogRecord& dialog, int control, bool value, int selector) {
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  bool state = selector == DIALOG_STATE || (selector == 0 && is_checkable(*c));
  if (state) {
    if (!is_checkable(*c)) return false;
    if (c->def->kind == ControlKind::radio_button && value)
      check_radio(*d, *c);
    else
      c->checked = value;
  } else if (selector == 0 || selector == DIALOG_ENABLED) {
    c->enabled = value;
  } else {
    return false;
  }
  after_set(dialog.slot);
  return true;
}

bool dialog_get_text(const DialogRecord& dialog, int control, std::string& text, int selector) {
  text.clear();
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  pump(dialog.slot);
  if (is_list(*c)) {
    int n = selector >= 1 ? selector : (c->selected.empty() ? 0 : c->selected.front());
    if (selector < 0) return false;
    if (n >= 1 && n <= int(c->entries.size())) text = c->entries[std::size_t(n - 1)];
    return true;
  }
  if (selector != 0) return false;
  text = c->text;
  return true;
}

bool dialog_get_int(const DialogRecord& dialog, int control, int& value, int selector) {
  value = 0;
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  pump(dialog.slot);
  if (is_ranged(*c)) {
    switch (selector) {
      case 0:
      case DIALOG_POSITION: value = c->position; return true;
      case DIALOG_RANGE_MIN: value = c->min; return true;
      case DIALOG_RANGE_MAX: value = c->max; return true;
      case DIALOG_SMALL_STEP: value = c->small_step; return true;
      case DIALOG_BIG_STEP: value = c->big_step; return true;
      default: return false;
    }
  }
  if (is_list(*c)) {
    if (selector == 0 || selector == DIALOG_ENTRY_COUNT) {
      value = int(c->entries.size());
    } else if (selector == DIALOG_STATE || selector >= 1) {
      int n = selector == DIALOG_STATE ? 1 : selector;
      value = n <= int(c->selected.size()) ? c->selected[std::size_t(n - 1)] : 0;
    } else {
      return false;
    }
    return true;
  }
  return false;
}

bool dialog_get_logical(const DialogRecord& dialog, int control, bool& value, int selector) {
  value = false;
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  pump(dialog.slot);
  bool state = selector == DIALOG_STATE || (selector == 0 && is_checkable(*c));
  if (state) {
    if (!is_checkable(*c)) return false;
    value = c->checked;
    return true;
  }
  if (selector == 0 || selector == DIALOG_ENABLED) {
    value = c->enabled;
    return true;
  }
  return false;
}

bool dialog_set_callback(DialogRecord& dialog, int control, DialogCallback routine) {
  DialogState* d = state_of(dialog);
  ControlState* c = d ? control_of(*d, control) : nullptr;
  if (!c) return false;
  c->callback = routine;
  return true;
}

namespace {

// Names a text that is not the number a field takes, and brings the cursor
// to that field.
void refuse_number(DialogRecord& dialog, int control, const std::string& message) {
  GMDISPLAYMESSAGEBOX("Input error", message, BOX_ICON_ERROR, 0);
  dialog_set_focus(dialog, control);
}

}  // namespace

dialog_number dialog_get_number(DialogRecord& dialog, int control, std::string_view where,
                                double& value) {
  std::string text;
  dialog_get_text(dialog, control, text);
  if (text.find_first_not_of(" \t") == std::string::npos) return dialog_number::blank;
  if (read_number(text, value)) return dialog_number::ok;
  refuse_number(dialog, control, bad_number_message(where, text));
  return dialog_number::bad;
}

dialog_number dialog_get_count(DialogRecord& dialog, int control, std::string_view where,
                               int& value) {
  double v = 0.0;
  const dialog_number got = dialog_get_number(dialog, control, where, v);
  if (got != dialog_number::ok) return got;
  if (v != std::floor(v) || std::fabs(v) > 2e9) {
    std::string text;
    dialog_get_text(dialog, control, text);
    const std::size_t first = text.find_first_not_of(" \t");
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    refuse_number(dialog, control,
                  "Error in input data " + std::string(where) + "|\"" + text +
                      "\" is not a whole number|Please correct and retry");
    return dialog_number::bad;
  }
  value = int(v);
  return dialog_number::ok;
}

}  // namespace varnok
