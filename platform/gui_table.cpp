// The widget kit's table of widgets, its text conversions, the placing of a
// child in its parent and the queue that user actions wait in. Every other
// part of the kit builds on these; they call no other part.

#include "platform/gui_kit.h"

#include <QObject>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "platform/gui_widgets.h"
#include "platform/script.h"

namespace varnok {
namespace gui {

// Keeps widgets as records under whole-number handles in one table that lasts for the whole run,
// and turns the program's coordinates and texts into Qt's. placed makes a record and sets the Qt
// widget in position; add then gives it a handle, lists it with its parent and stamps the handle
// on the Qt object, so that handle_of can lead from an event back to the record. Lookups go
// through find, which gives null for a handle no longer in the table. User actions wait in a queue
// of their own, which stays empty of them while a script runs.
KitState& kit() {
  static KitState s;
  return s;
}

// The mode is read at each call, so a switch leaves widgets already placed where they are. In mode
// 1, (2, 3, 10, 4) becomes 40, 75, 200, 100 pixels.
Geometry to_pixels(int x, int y, int width, int height) {
  if (kit().grid_mode == 1)
    return {x * kGridUnitWidth, y * kGridUnitHeight, width * kGridUnitWidth,
            height * kGridUnitHeight};
  return {x, y, width, height};
}

QWidget* container_of(int parent) {
  Widget* p = find(parent);
  if (!p) return nullptr;
  // Windows and scrolling panels hold their children in an inner widget; elsewhere the widget
  // itself is the holder. A null result makes the new Qt widget parentless.
  return p->container ? p->container.data() : p->w.data();
}

// Places a child at its position within the parent and shows it.
std::unique_ptr<Widget> placed(Kind kind, int parent, QWidget* w, int x, int y, int width,
                               int height) {
  auto rec = std::make_unique<Widget>();
  rec->kind = kind;
  rec->parent = parent;
  rec->w = w;
  Geometry g = to_pixels(x, y, width, height);
  w->setGeometry(g.x, g.y, std::max(g.width, 0), std::max(g.height, 0));
  // Without a parent, show would open the child as a window of its own.
  if (w->parentWidget()) w->show();
  return rec;
}

QStringList split_titles(std::string_view titles) {
  QStringList list = qs(titles).split('|');
  // A closing bar ends the last title and opens no empty one: "A|B|" gives two titles, "A||B"
  // three. An empty text gives none.
  if (!list.isEmpty() && list.last().isEmpty()) list.removeLast();
  for (QString& title : list) title = title_text(ss(title));
  return list;
}

bool parse_double(const QString& text, double& value) {
  bool ok = false;
  QString t = text.trimmed();
  t.replace('D', 'E').replace('d', 'e');  // Fortran exponents
  // QString reads in the C locale whatever the user's is: a comma is no point.
  double v = t.toDouble(&ok);
  if (!ok) {
    // A Fortran E format drops the letter of a three-digit exponent:
    // "1.5-100". Nothing shorter reads so ("1-2" is no number).
    static const QRegularExpression no_letter(R"(^([+-]?(\d+\.\d*|\.\d+))([+-]\d{3})$)");
    const QRegularExpressionMatch m = no_letter.match(t);
    // "1.5-100" is taken apart into 1.5 and -100 and read again as 1.5E-100; this second reading
    // sets ok.
    if (m.hasMatch()) v = (m.captured(1) + 'E' + m.captured(3)).toDouble(&ok);
  }
  // Qt also reads "inf" and "nan" as numbers, so success alone is not enough. The caller's value
  // is still untouched here.
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

QTabWidget* tab_of_page(const Widget& page) {
  Widget* box = find_kind(page.parent, {Kind::tab_box});
  return box ? qobject_cast<QTabWidget*>(box->w.data()) : nullptr;
}

Widget* find(int handle) {
  // Handles start at 1; 0 stands for no widget, as in the parent field of a top window.
  if (handle <= 0) return nullptr;
  auto it = kit().widgets.find(handle);
  return it == kit().widgets.end() ? nullptr : it->second.get();
}

Widget* find_kind(int handle, std::initializer_list<Kind> kinds) {
  Widget* w = find(handle);
  if (!w) return nullptr;
  for (Kind k : kinds)
    if (w->kind == k) return w;
  return nullptr;
}

int add(std::unique_ptr<Widget> widget) {
  KitState& s = kit();
  // The count goes up and no freed number is taken again here, so an old handle finds nothing
  // instead of a stranger.
  int h = s.next_handle++;
  widget->handle = h;
  if (widget->w) widget->w->setProperty("varnok_handle", h);
  if (Widget* p = find(widget->parent)) p->children.push_back(h);
  s.widgets[h] = std::move(widget);
  return h;
}

int handle_of(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    QVariant v = o->property("varnok_handle");
    // A stamp can outlive its record while Qt still holds the object; the walk then goes on to the
    // next ancestor.
    if (v.isValid() && find(v.toInt())) return v.toInt();
  }
  return 0;
}

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString title_text(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return qs(text);
}

std::string ss(const QString& text) { return text.toStdString(); }

QString with_breaks(std::string_view text) {
  QString t = qs(text);
  t.replace('|', '\n');
  return t;
}

// Decimals of 0 round to a whole number, halves away from zero: 2.5 gives "3". Negative decimals
// give significant digits, chars less 2 held between 4 and 15, so 10 chars give 8 digits; without
// chars it is 10.
QString format_value(double value, int chars, int decimals) {
  QString t;
  // The bound keeps llround within its range; larger values and NaN fall through to the 'g' form.
  if (decimals == 0 && std::fabs(value) < 1e15)
    t = QString::number(static_cast<long long>(std::llround(value)));
  else if (decimals > 0)
    t = QString::number(value, 'f', decimals);
  else
    t = QString::number(value, 'g', chars > 0 ? std::clamp(chars - 2, 4, 15) : 10);
  return t;
}

int page_index(const Widget& page) {
  QTabWidget* tab = tab_of_page(page);
  return tab && page.w ? tab->indexOf(page.w) : -1;
}

void record_page(Widget& tab_box) {
  // A tab box without pages has current index -1, and nothing is recorded.
  if (auto* tab = qobject_cast<QTabWidget*>(tab_box.w.data()); tab && tab->currentIndex() >= 0)
    transcript_add("page", ss(tab->tabText(tab->currentIndex())));
}

void queue_action(const ActionState& state) {
  // In scripted mode the script alone says what the user does.
  if (script_active()) return;
  pending_actions().push_back(state);
}

std::deque<ActionState>& pending_actions() {
  static std::deque<ActionState> pending;
  return pending;
}

}  // namespace gui

bool read_number(std::string_view text, double& value) {
  return gui::parse_double(gui::qs(text), value);
}

// An empty answer means the text is a number. A comma is tried as a point only after the plain
// reading failed: "0,05" reads as 0.05 and is named a decimal comma, while "1,2,3" stays no
// number.
std::string number_fault(std::string_view text) {
  const QString typed = gui::qs(text).trimmed();
  double v = 0;
  if (gui::parse_double(typed, v)) return {};
  if (typed.isEmpty()) return "nothing was typed";
  const std::string quoted = "\"" + gui::ss(typed) + "\"";
  // "0,05" would otherwise be read as 0 and 5, or as 0 alone.
  if (QString point = typed; gui::parse_double(point.replace(',', '.'), v))
    return quoted + " has a decimal comma: numbers take a decimal point";
  return quoted + " is not one number";
}

std::string bad_number_message(std::string_view where, std::string_view text) {
  return input_fault_message(where, number_fault(text));
}

std::string input_fault_message(std::string_view where, std::string_view fault) {
  return "Error in input data " + std::string(where) + "|" + std::string(fault) +
         "|Please correct and retry";
}

std::string message_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string rows_phrase(const std::vector<int>& rows, std::string_view what) {
  if (rows.empty()) return {};
  std::string list;
  // Rows 3 and 7 give "Rows 3, 7 have ...", a single row "Row 3 has ...".
  for (int r : rows) list += (list.empty() ? "" : ", ") + std::to_string(r);
  return rows.size() == 1 ? "Row " + list + " has " + std::string(what)
                          : "Rows " + list + " have " + std::string(what);
}

}  // namespace varnok
