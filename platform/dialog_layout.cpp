// The layout of a resource dialog: controls placed from their template and
// moved or widened where a text would not show whole.

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/dialog_state.h"
#include "platform/gui_widgets.h"

namespace varnok::dialog_detail {
namespace {

// A control's place in pixels: left, top, right and bottom edges.
struct Place {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Templates give some one-line controls a box taller than their text (radio
// buttons on a pitch smaller than their height, a paragraph of one line) and
// some static texts one lower than the font: such a control is drawn as high
// as its text, centred on its box, so that neighbours do not overlap and no
// text is clipped.
int drawn_height(const ControlState& c, int width, int box_height) {
  const ControlKind k = c.def->kind;
  if (k == ControlKind::check_box || k == ControlKind::radio_button)
    return std::min(box_height, c.widget->sizeHint().height());
  if (auto* l = qobject_cast<QLabel*>(c.widget.data())) {
    if (l->wordWrap()) return std::clamp(l->heightForWidth(width), 1, box_height);
    // A line of text in a box lower than the font keeps its descenders.
    return std::max(box_height, l->sizeHint().height());
  }
  return box_height;
}

Place template_place(const ControlState& c) {
  const DialogControl& def = *c.def;
  Place p{to_px(def.x), to_px(def.y), to_px(def.x + def.width), to_px(def.y + def.height)};
  if (!c.widget) return p;
  // A closed drop-down is one line high (make_widget).
  if (def.kind == ControlKind::combo_box) {
    p.bottom = p.top + c.widget->height();
    return p;
  }
  const int box = p.bottom - p.top;
  const int height = drawn_height(c, p.right - p.left, box);
  p.top += (box - height) / 2;
  p.bottom = p.top + height;
  return p;
}

bool shares_rows(const Place& a, const Place& b) { return a.top < b.bottom && b.top < a.bottom; }

// The width a text needs on one line, or 0 when the layout leaves it as it
// is: a paragraph wraps, unless its text is short enough for one line in
// little more than its box (a box drawn taller than the line it holds).
int one_line_width(const ControlState& c) {
  const ControlKind k = c.def->kind;
  if (!c.widget || (k != ControlKind::label && k != ControlKind::check_box &&
                    k != ControlKind::radio_button))
    return 0;
  auto* l = qobject_cast<QLabel*>(c.widget.data());
  if (!l || !l->wordWrap()) return c.widget->sizeHint().width();
  if (l->text().contains('\n')) return 0;
  const int need = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() +
                   2 * l->frameWidth() + 2;
  return need * 4 <= to_px(c.def->width) * 5 ? need : 0;
}

// The room a text at place i may take on its right: up to the next control
// in its rows, inside a group box that holds it, within the dialog's margin.
int room_right(const DialogState& d, const std::vector<Place>& at, std::size_t i, int dialog_width,
               int margin) {
  const Place& text = at[i];
  int room = dialog_width - margin;
  for (std::size_t j = 0; j < at.size(); ++j) {
    const Place& o = at[j];
    if (j == i || !shares_rows(text, o)) continue;
    if (d.controls[j].def->kind == ControlKind::group_box) {
      if (o.left <= text.left && o.right >= text.right) room = std::min(room, o.right - 4);
    } else if (o.left >= text.right - 1) {
      room = std::min(room, o.left - 2);
    }
  }
  return room;
}

bool is_paragraph(const ControlState& c) {
  auto* l = qobject_cast<QLabel*>(c.widget.data());
  return l && l->wordWrap() && !l->text().trimmed().isEmpty();
}

// The room a title bar leaves beside its title: the window's icon and its
// buttons, drawn by the window manager.
constexpr int kTitleBarExtras = 130;

// The width a title needs on the window manager's title bar, taken in the
// bold face of the program's font that title bars commonly use.
int title_width(const std::string& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(gui::qs(title)) + kTitleBarExtras;
}

}  // namespace

// Static texts, check boxes and radio buttons grow to show their text whole
// (never below their template width). A text uses the free room on its right
// first; beyond that, every control from its right edge on moves right by
// what is missing, the group boxes across that edge widen with them and the
// dialog widens, so columns stay aligned and nothing comes to overlap.
// A paragraph too long for its box likewise takes the free room on its
// right, then grows downwards, moving what lies below it. A dialog too
// narrow for its title widens, its controls centred in it.
void fit_texts(DialogState& d) {
  const std::size_t n = d.controls.size();
  std::vector<Place> at;
  at.reserve(n);
  int template_right = 0;
  for (const ControlState& c : d.controls) {
    at.push_back(template_place(c));
    template_right = std::max(template_right, at.back().right);
  }
  const int template_width = to_px(d.tmpl->width);
  const int margin = std::max(3, template_width - template_right);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i)
    if (one_line_width(d.controls[i]) > 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return at[a].left < at[b].left; });

  int dialog_width = template_width;
  for (std::size_t i : order) {
    Place& text = at[i];
    const int need = one_line_width(d.controls[i]);
    if (text.left + need <= text.right) continue;
    const int room = room_right(d, at, i, dialog_width, margin);
    const int missing = text.left + need - std::max(room, text.right);
    if (missing > 0) {
      const int edge = text.right;
      for (std::size_t j = 0; j < n; ++j) {
        Place& o = at[j];
        if (j == i) continue;
        if (o.left >= edge - 1) {
          o.left += missing;
          o.right += missing;
        } else if (d.controls[j].def->kind == ControlKind::group_box && o.right >= edge - 1) {
          o.right += missing;
        }
      }
    }
    text.right = text.left + need;
    for (const Place& o : at) dialog_width = std::max(dialog_width, o.right + margin);
  }

  // The template's boxes, top and bottom; a closed drop-down is one line high.
  std::vector<std::pair<int, int>> box(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ControlState& c = d.controls[i];
    const int top = to_px(c.def->y);
    box[i] = {top, c.widget && c.def->kind == ControlKind::combo_box
                       ? top + c.widget->height()
                       : to_px(c.def->y + c.def->height)};
  }
  int dialog_height = to_px(d.tmpl->height);
  std::vector<std::size_t> paragraphs;
  for (std::size_t i = 0; i < n; ++i)
    if (is_paragraph(d.controls[i])) paragraphs.push_back(i);
  std::stable_sort(paragraphs.begin(), paragraphs.end(),
                   [&](std::size_t a, std::size_t b) { return box[a].first < box[b].first; });
  for (std::size_t i : paragraphs) {
    auto* l = static_cast<QLabel*>(d.controls[i].widget.data());
    const int box_height = box[i].second - box[i].first;
    int width = at[i].right - at[i].left;
    if (l->heightForWidth(width) <= box_height) continue;
    // Its rows as drawn in full, for the room beside it.
    at[i].top = box[i].first;
    at[i].bottom = box[i].second;
    const int room = room_right(d, at, i, dialog_width, margin) - at[i].left;
    while (width < room && l->heightForWidth(width) > box_height) width = std::min(room, width + 4);
    at[i].right = at[i].left + width;
    const int missing = l->heightForWidth(width) - box_height;
    if (missing <= 0) continue;
    const int edge = box[i].second;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      if (box[j].first >= edge - 1) {
        box[j].first += missing;
        box[j].second += missing;
      } else if (d.controls[j].def->kind == ControlKind::group_box && box[j].second >= edge - 1) {
        box[j].second += missing;
      }
    }
    box[i].second += missing;
    dialog_height += missing;
  }

  // Heights follow the widths found: a paragraph now wide enough for its
  // text is one line high.
  for (std::size_t i = 0; i < n; ++i) {
    const ControlState& c = d.controls[i];
    if (!c.widget) continue;
    const int box_height = box[i].second - box[i].first;
    const int height = c.def->kind == ControlKind::combo_box
                           ? box_height
                           : drawn_height(c, at[i].right - at[i].left, box_height);
    at[i].top = box[i].first + (box_height - height) / 2;
    at[i].bottom = at[i].top + height;
  }

  int shift = 0;
  if (const int need = title_width(d.tmpl->title); need > dialog_width) {
    shift = (need - dialog_width) / 2;
    dialog_width = need;
  }
  for (std::size_t i = 0; i < n; ++i) {
    QWidget* w = d.controls[i].widget;
    if (!w) continue;
    const QRect place(at[i].left + shift, at[i].top, at[i].right - at[i].left,
                      at[i].bottom - at[i].top);
    if (w->geometry() != place) w->setGeometry(place);
  }
  if (d.dialog && (d.dialog->width() != dialog_width || d.dialog->height() != dialog_height))
    d.dialog->setFixedSize(dialog_width, dialog_height);
}

}  // namespace varnok::dialog_detail
