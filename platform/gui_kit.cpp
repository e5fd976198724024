/*
 * Lets a program build and drive a Qt user interface through plain calls that name widgets by
 * integer handle. Creation calls make the Qt object, put it inside its parent and file a record in
 * one shared table; later calls find that record by handle and work on the Qt object it points to.
 * What a person does travels the other way: Qt signals and window events become queue_action
 * entries carrying the widget's code and handle. Changes made by the program are mostly done with
 * signals blocked, so that they don't come back as user actions. A parent must exist before its
 * children, since its handle is needed to create them.
 */
#include "platform/gui_kit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/display_list.h"
#include "platform/frame_bridge.h"
#include "platform/graphics_paint.h"
#include "platform/icon_art.h"
#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/vector_state.h"
#include "platform/script.h"
#include "platform/system_services.h"

namespace varnok {
namespace gui {
namespace {

// One layout-grid unit, pixels.
constexpr int kGridUnitWidth = 20;
constexpr int kGridUnitHeight = 25;

// The table owns the records, while Qt objects belong to their Qt parents. Handles start at 1,
// which leaves 0 free to mean "no parent" in a record and "nothing created" as a return value.
struct KitState {
  std::map<int, std::unique_ptr<Widget>> widgets;
  int next_handle = 1;
  int grid_mode = 0;
  // Settings for grids still to be made: create_grid copies both into the new record, so changing
  // them leaves existing grids as they were.
  int array_edit = 1, array_select = 0;
  // Counts the override cursors now in force. Qt keeps these as a stack, so each one pushed has to
  // be restored once.
  int busy = 0;
};

// The state is built on first use and shared by all the calls here; there is no locking, as Qt
// widgets belong to the GUI thread anyway.
KitState& kit() {
  static KitState s;
  return s;
}

struct Geometry {
  int x, y, width, height;
};

// Converts the caller's units with the mode in force at the time of the call. In grid mode x 3, y
// 2, width 10, height 1 becomes 60, 50, 200, 25 pixels; otherwise the numbers pass through as
// pixels.
Geometry to_pixels(int x, int y, int width, int height) {
  if (kit().grid_mode == 1)
    return {x * kGridUnitWidth, y * kGridUnitHeight, width * kGridUnitWidth,
            height * kGridUnitHeight};
  return {x, y, width, height};
}

class MasterWindow : public QMainWindow {
 public:
  int handle = 0;
  int resize_code = 0;
  // The size the program last asked for. It has to be set before setGeometry, because resizeEvent
  // compares against it to tell a person's resizing from the program's own.
  QSize program_size;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    // A resize to exactly program_size raises nothing, and a zero code turns the report off
    // altogether.
    if (resize_code != 0 && e->size() != program_size)
      queue_action({.code = resize_code, .widget = handle, .reason = 1});
  }
  void closeEvent(QCloseEvent* e) override {
    // The program decides: the close box asks to leave, as Exit does.
    e->ignore();
    // Code -1 stands for leaving and does not depend on resize_code, so the close box reports even
    // for a window created without a code.
    queue_action({.code = -1, .widget = handle, .reason = 2});
  }
};

// A dialogue that never closes itself. The close box and the Escape key both end in request_close,
// which only queues an action; the window stays up until the program removes or erases it.
class DialogueWindow : public QDialog {
 public:
  int handle = 0;
  int code = 0;

  // QDialog sends Escape here, and its own version would hide the dialogue. Leaving the base call
  // out keeps the window open.
  void reject() override { request_close(); }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    request_close();
  }

 private:
  // Reports the dialogue's own code, or -1 when it was created with 0, so a request to close is
  // never silent. Code 25 queues 25, code 0 queues -1, both with reason 2.
  void request_close() {
    queue_action({.code = code != 0 ? code : -1, .widget = handle, .reason = 2});
  }
};

// The drawing surface of a graphics frame. It holds no picture itself: painting replays the
// display list kept under its handle. The handle is 0 until GMCREATEGRAPHICSFRAME has added the
// record, and find(0) gives null, so an early mouse press does nothing.
class FrameWidget : public QWidget {
 public:
  int handle = 0;
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_display_list(painter, handle, width(), height());
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The first resize event of a widget carries an invalid old size. It is skipped because
    // graphics_frame_created is given the starting size; only real changes are passed on.
    if (e->oldSize().isValid()) graphics_frame_resized(handle, width(), height());
  }
  void mousePressEvent(QMouseEvent* e) override {
    Widget* rec = gui::find(handle);
    // The code is read from the record at the moment of the click. The position sent is in pixels
    // from the frame's top left corner, not in the frame's world coordinates.
    if (rec && rec->code != 0 && e->button() == Qt::LeftButton)
      queue_action({.code = rec->code,
                    .widget = handle,
                    .pointer_x = int(e->position().x()),
                    .pointer_y = int(e->position().y())});
  }
};

// Installed as the repaint hook by GMINITIALIZEMENU. update() only schedules a paint event, so
// several requests in a row can end in one redraw.
void repaint_frame(int frame) {
  if (Widget* rec = find_kind(frame, {Kind::graphics_frame}))
    if (rec->w) rec->w->update();
}

// Gives the Qt widget that children go into. A master window has a separate client area for this;
// other widgets hold their children directly. An unknown parent gives null, and the child is then
// created without a Qt parent.
QWidget* container_of(int parent) {
  Widget* p = find(parent);
  if (!p) return nullptr;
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
  // Negative sizes are raised to 0, so -5 by 30 becomes 0 by 30.
  w->setGeometry(g.x, g.y, std::max(g.width, 0), std::max(g.height, 0));
  // A widget without a parent would open as a window of its own when shown, so it stays hidden.
  if (w->parentWidget()) w->show();
  return rec;
}

// Builds a Qt menu text, in which "&" marks the next letter as the shortcut. The exact letter is
// looked for first, then either case: "File" with 'f' finds no small f and becomes "&File", while
// "Save As" with 'A' becomes "Save &As". A letter that does not occur leaves the text unmarked.
QString with_mnemonic(std::string_view text, char mnemonic) {
  QString t = title_text(text);
  // Ampersands of the text itself are doubled so that Qt shows them. This has to come before the
  // shortcut mark goes in, or the mark would be doubled too.
  t.replace("&", "&&");
  if (mnemonic == 0) return t;
  int at = t.indexOf(QChar(mnemonic));
  if (at < 0) at = t.indexOf(QChar(mnemonic), 0, Qt::CaseInsensitive);
  if (at >= 0) t.insert(at, '&');
  return t;
}

// Splits titles joined by "|", with or without a closing bar: "A|B" and "A|B|" both give two
// titles. Only one empty title is dropped at the end, and empty ones in the middle stay, so "A||C"
// keeps C in the third column.
QStringList split_titles(std::string_view titles) {
  QStringList list = qs(titles).split('|');
  if (!list.isEmpty() && list.last().isEmpty()) list.removeLast();
  for (QString& title : list) title = title_text(ss(title));
  return list;
}

QColor colour_of(int code) {
  static const QColor table[] = {
      QColor(255, 255, 255), QColor(0, 0, 0),       QColor(255, 200, 200),
      QColor(200, 255, 200), QColor(200, 200, 255), QColor(200, 255, 255),
      QColor(255, 200, 255), QColor(255, 255, 200), QColor(255, 225, 180),
      QColor(220, 220, 220), QColor(255, 255, 255),
  };
  // An unknown colour code falls back to the first entry, white, instead of reading outside the
  // table.
  if (code < 0 || code >= int(std::size(table))) return table[0];
  return table[code];
}

QTableWidget* table_of(const Widget& grid) { return qobject_cast<QTableWidget*>(grid.w.data()); }

// Columns and rows count from 1 here and from 0 in Qt. The check uses the size stored at creation,
// the same one that sizes the attribs vector, so a cell that passes has an entry there as well.
bool in_grid(const Widget& grid, int column, int row) {
  return column >= 1 && column <= grid.columns && row >= 1 && row <= grid.rows;
}

// Gives the cell's item, making one if the cell is empty; setItem hands a new item to the table,
// which then owns it. Null means the cell lies outside the grid, and callers use that as their
// range check. Mind the order: column first here, row first in Qt.
QTableWidgetItem* cell_item(Widget& grid, int column, int row) {
  QTableWidget* t = table_of(grid);
  if (!t || !in_grid(grid, column, row)) return nullptr;
  QTableWidgetItem* item = t->item(row - 1, column - 1);
  if (!item) {
    item = new QTableWidgetItem;
    t->setItem(row - 1, column - 1, item);
  }
  return item;
}

// Width a column needs to show a text whole, with the cell's margins.
int text_width(const QTableWidget& t, const QString& text) {
  return text.isEmpty() ? 0 : t.fontMetrics().horizontalAdvance(text) + 12;
}

// Widest text of a column and its title.
int content_width(const QTableWidget& t, int column) {
  int width = 0;
  // The title is measured in the header's own font, which can differ from that of the cells.
  if (const QTableWidgetItem* head = t.horizontalHeaderItem(column - 1))
    width = t.horizontalHeader()->fontMetrics().horizontalAdvance(head->text()) + 12;
  for (int r = 0; r < t.rowCount(); ++r)
    if (const QTableWidgetItem* item = t.item(r, column - 1))
      width = std::max(width, text_width(t, item->text()));
  return width;
}

// A column grows to show a new cell text whole; it never shrinks for one.
void fit_cell_text(Widget& grid, int column, const QString& text) {
  QTableWidget* t = table_of(grid);
  if (!t || column < 1 || column > t->columnCount()) return;
  const int need = text_width(*t, text);
  if (need > t->columnWidth(column - 1)) t->setColumnWidth(column - 1, need);
}

// Carries the stored attributes of one cell over to Qt. Callers keep the table's signals blocked,
// since changing an item's flags or background raises itemChanged just as an edit does.
void apply_cell_attribs(Widget& grid, int column, int row) {
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!item) return;
  // Attributes are stored column by column. With 5 rows, column 2 row 3 is entry (2-1)*5 + (3-1) =
  // 7. The null check above has already made sure that the cell lies in the grid.
  const CellAttribs& a = grid.attribs[(column - 1) * grid.rows + (row - 1)];
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Code 12 keeps a cell read-only even when its editable field is set. The flags are built up
  // afresh, so a cell that was editable before loses that unless it is asked for again.
  if (a.editable != 0 && a.code != 12) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  // An empty brush gives the cell its default background back when highlighting goes off.
  item->setBackground(a.highlight != 0 ? QBrush(colour_of(a.colour)) : QBrush());
  QTableWidget* t = table_of(grid);
  // The width asked for, or what the column's texts need when that is more.
  if (a.width > 0) t->setColumnWidth(column - 1, std::max(a.width, content_width(*t, column)));
  // Width and height come with a single cell but act on its whole column and row, so the last cell
  // applied decides. Zero leaves the present size.
  if (a.height > 0) t->setRowHeight(row - 1, a.height);
}

// Keeps the full number beside the text on show: 3.14159 with 2 decimals displays "3.14" but still
// reads back as 3.14159. Signals must be blocked by the caller, or setText would lead straight
// back into grid_cell_changed. A cell outside the grid is ignored.
void set_value_cell(Widget& grid, int column, int row, double value) {
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!item) return;
  item->setData(Qt::UserRole, value);
  item->setText(format_value(value, grid.chars, grid.decimals));
  fit_cell_text(grid, column, item->text());
}

// Reads a number and leaves value untouched on failure, which callers rely on to keep their
// default or earlier value. Blanks around the number are allowed, and "1.5D3" reads as 1500.
bool parse_double(const QString& text, double& value) {
  bool ok = false;
  QString t = text.trimmed();
  t.replace('D', 'E').replace('d', 'e');  // Fortran exponents
  double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Runs after a person has edited a cell. In a value array the typed text is checked, stored and
// shown again in the grid's format, so "2.50001" with 2 decimals becomes "2.50". A refused text
// returns early, so the program hears only of accepted edits.
void grid_cell_changed(int handle, QTableWidgetItem* item) {
  Widget* grid = find(handle);
  QTableWidget* t = grid ? table_of(*grid) : nullptr;
  if (!t) return;
  int column = item->column() + 1, row = item->row() + 1;
  // The texts set below would raise itemChanged again and call this function from within itself.
  QSignalBlocker block(t);
  if (grid->kind == Kind::value_array) {
    double v = 0;
    if (!parse_double(item->text(), v)) {
      // Not a number: the cell keeps its value.
      double old = item->data(Qt::UserRole).toDouble();
      // A cell that was never given a value has no stored number and goes back to empty rather
      // than to 0.
      item->setText(item->data(Qt::UserRole).isValid()
                        ? format_value(old, grid->chars, grid->decimals)
                        : QString());
      return;
    }
    set_value_cell(*grid, column, row, v);
  } else {
    fit_cell_text(*grid, column, item->text());
  }
  if (grid->code != 0 && grid->edit_action != 0)
    queue_action({.code = grid->code, .widget = handle, .column = column, .row = row});
}

// Reports a new selection. The select code comes first; without one the grid's main code is used,
// but only if select_action was on when the grid was created. With neither, nothing is queued.
void grid_selection_changed(int handle) {
  Widget* grid = find(handle);
  QTableWidget* t = grid ? table_of(*grid) : nullptr;
  if (!t) return;
  int code = grid->code2 != 0 ? grid->code2 : (grid->select_action != 0 ? grid->code : 0);
  QList<QTableWidgetSelectionRange> ranges = t->selectedRanges();
  if (code == 0 || ranges.isEmpty()) return;
  // Only the first block of a split selection is reported. Qt's zero-based edges are moved up by
  // one: columns 0 to 2 in row 1 go out as columns 1 to 3 in row 2.
  const QTableWidgetSelectionRange& r = ranges.first();
  queue_action({.code = code,
                .widget = handle,
                .column = r.leftColumn() + 1,
                .row = r.topRow() + 1,
                .last_column = r.rightColumn() + 1,
                .last_row = r.bottomRow() + 1});
}

// Shared body of the value and text array calls; the two kinds differ only in how their cells are
// later read and written. The signals are connected last, so filling the grid with empty items
// can't raise an edit.
int create_grid(Kind kind, int parent, int x, int y, int width, int height, int columns, int rows,
                int cell_width, int cell_height, std::string_view column_titles,
                std::string_view row_titles, int code, int select_code) {
  // Negative counts become 0. Below, they would turn into huge unsigned sizes for the attribute
  // vector.
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  auto* t = new QTableWidget(rows, columns, container_of(parent));
  t->setHorizontalHeaderLabels(split_titles(column_titles));
  // No row titles hides the row header, a text beginning with "*" keeps Qt's own row numbers, and
  // anything else is taken as a list of titles.
  if (row_titles.empty())
    t->verticalHeader()->hide();
  else if (row_titles.substr(0, 1) != "*")
    t->setVerticalHeaderLabels(split_titles(row_titles));
  if (cell_width > 0) t->horizontalHeader()->setDefaultSectionSize(cell_width);
  if (cell_height > 0) t->verticalHeader()->setDefaultSectionSize(cell_height);
  auto rec = placed(kind, parent, t, x, y, width, height);
  rec->columns = columns;
  rec->rows = rows;
  rec->code = code;
  rec->code2 = select_code;
  rec->edit_action = kit().array_edit;
  rec->select_action = kit().array_select;
  rec->attribs.assign(std::size_t(columns) * std::size_t(rows), CellAttribs{});
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) t->setItem(r, c, new QTableWidgetItem);
  int h = add(std::move(rec));
  // The handlers hold the handle, not the record's address. After an erase find() returns null and
  // they do nothing, where a kept pointer would dangle.
  QObject::connect(t, &QTableWidget::itemChanged, t,
                   [h](QTableWidgetItem* item) { grid_cell_changed(h, item); });
  QObject::connect(t, &QTableWidget::itemSelectionChanged, t,
                   [h] { grid_selection_changed(h); });
  return h;
}

// Removes a widget's record and those of everything it holds.
void forget(int handle) {
  KitState& s = kit();
  auto it = s.widgets.find(handle);
  if (it == s.widgets.end()) return;
  // Children go first, working from a copy of the list. Erasing them leaves the iterator valid,
  // because removing other entries of a std::map does not disturb it.
  std::vector<int> children = it->second->children;
  for (int child : children) forget(child);
  // The counterpart of graphics_frame_created. Only records go here; deleting the Qt objects is
  // left to GMERASEWIDGET.
  if (it->second->kind == Kind::graphics_frame) graphics_frame_erased(handle);
  s.widgets.erase(handle);
}

bool is_window(const Widget& w) { return w.kind == Kind::master || w.kind == Kind::dialogue; }

QTabWidget* tab_of_page(const Widget& page) {
  Widget* box = find_kind(page.parent, {Kind::tab_box});
  return box ? qobject_cast<QTabWidget*>(box->w.data()) : nullptr;
}

// Applies a state: -1 hides, 0 shows but disables, 1 enables, and 2 also switches on a menu entry
// or a checkable button. Menu and tree entries have no QWidget, so they are handled through their
// action or item and return before the widget part.
void apply_state(Widget& rec, int state) {
  rec.state = state;
  switch (rec.kind) {
    case Kind::menu_entry:
    case Kind::pulldown:
    case Kind::separator:
      if (rec.action) {
        rec.action->setVisible(state != -1);
        rec.action->setEnabled(state >= 1);
        if (state == 2 && rec.kind == Kind::menu_entry) {
          rec.action->setCheckable(true);
          rec.action->setChecked(true);
        }
      }
      return;
    case Kind::tree_entry:
      if (rec.item) {
        rec.item->setHidden(state == -1);
        rec.item->setDisabled(state == 0);
      }
      return;
    case Kind::page: {
      QTabWidget* tab = tab_of_page(rec);
      int index = page_index(rec);
      if (!tab || index < 0) return;
      // The currentChanged handler would queue an action for a change the program itself made.
      // With it silenced, the move to another page has to be recorded by hand below.
      QSignalBlocker block(tab);
      tab->setTabVisible(index, state != -1);
      tab->setTabEnabled(index, state >= 1);
      // Any state from 1 up brings the page to the front. A page already there is not recorded
      // again.
      if (state >= 1 && tab->currentIndex() != index) {
        tab->setCurrentIndex(index);
        if (Widget* box = find(rec.parent)) record_page(*box);
      }
      return;
    }
    default:
      break;
  }
  if (!rec.w) return;
  // State changes hide a window but don't open one; showing is left to GMMANAGE and GMDRAWWINDOW.
  if (is_window(rec)) {
    if (state == -1) rec.w->hide();
    rec.w->setEnabled(state >= 1);
    return;
  }
  rec.w->setVisible(state != -1);
  rec.w->setEnabled(state >= 1);
  if (state == 2)
    if (auto* b = qobject_cast<QAbstractButton*>(rec.w.data()); b && b->isCheckable()) {
      QSignalBlocker block(b);
      b->setChecked(true);
    }
}

}  // namespace

// --- Table ------------------------------------------------------------------

Widget* find(int handle) {
  // Null covers 0, negative numbers and erased handles alike. A record's address stays good until
  // it is erased, even while others are added, because the map holds pointers to the records.
  if (handle <= 0) return nullptr;
  auto it = kit().widgets.find(handle);
  return it == kit().widgets.end() ? nullptr : it->second.get();
}

// Like find, but also null when the widget is of another kind. A handle of the wrong kind
// therefore makes the calls built on this do nothing, or return their failure value.
Widget* find_kind(int handle, std::initializer_list<Kind> kinds) {
  Widget* w = find(handle);
  if (!w) return nullptr;
  for (Kind k : kinds)
    if (w->kind == k) return w;
  return nullptr;
}

// Takes over the record, numbers it and enters it with its parent, so that forget can reach it
// later. Numbers only go up, so an old handle does not come to mean a newer widget.
int add(std::unique_ptr<Widget> widget) {
  KitState& s = kit();
  int h = s.next_handle++;
  widget->handle = h;
  // Marks the Qt object with its handle, which lets handle_of get from Qt back to the record.
  if (widget->w) widget->w->setProperty("varnok_handle", h);
  if (Widget* p = find(widget->parent)) p->children.push_back(h);
  s.widgets[h] = std::move(widget);
  return h;
}

// Climbs from a Qt object to the nearest ancestor with a live record. Inner parts that Qt creates
// itself, such as the viewport of a table, thus lead to the widget that holds them; 0 means that
// no ancestor has one.
int handle_of(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    QVariant v = o->property("varnok_handle");
    if (v.isValid() && find(v.toInt())) return v.toInt();
  }
  return 0;
}

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Drops padding blanks and null characters at the end only; leading blanks are part of the title.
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

// With 0 decimals the value is rounded to a whole number, halves away from zero: 2.5 gives "3".
// The limit of 1e15 keeps it well inside long long. Larger values, and negative decimals, use the
// general form with chars - 2 significant digits held between 4 and 15, so chars 10 gives 8;
// without chars it is 10. The text is not cut to chars.
QString format_value(double value, int chars, int decimals) {
  QString t;
  if (decimals == 0 && std::fabs(value) < 1e15)
    t = QString::number(static_cast<long long>(std::llround(value)));
  else if (decimals > 0)
    t = QString::number(value, 'f', decimals);
  else
    t = QString::number(value, 'g', chars > 0 ? std::clamp(chars - 2, 4, 15) : 10);
  return t;
}

// Looks the position up anew each time, because it shifts when an earlier page is erased. The
// result is Qt's zero-based index, or -1 if the page is not in a tab box.
int page_index(const Widget& page) {
  QTabWidget* tab = tab_of_page(page);
  return tab && page.w ? tab->indexOf(page.w) : -1;
}

// Writes the title of the page now in front to the transcript; an empty tab box has none and
// writes nothing.
void record_page(Widget& tab_box) {
  if (auto* tab = qobject_cast<QTabWidget*>(tab_box.w.data()); tab && tab->currentIndex() >= 0)
    transcript_add("page", ss(tab->tabText(tab->currentIndex())));
}

// --- What a person does -------------------------------------------------------

void user_choose_list_entry(Widget& list, int index) {
  // This and the user_ functions below bring about what a person's input would do to the widget,
  // but with signals blocked. They queue no action themselves, so whoever calls them decides about
  // that. Entries count from 1, and an index out of range is ignored.
  if (auto* combo = qobject_cast<QComboBox*>(list.w.data())) {
    QSignalBlocker block(combo);
    if (index >= 1 && index <= combo->count()) combo->setCurrentIndex(index - 1);
  }
}

void user_type_text(Widget& entry, std::string_view text) {
  if (entry.kind == Kind::value_entry) {
    auto* edit = qobject_cast<QLineEdit*>(entry.w.data());
    double v = entry.value;
    // A number outside the limits is pulled to the nearer one: with limits 0 and 10, "12" stores
    // 10. Text that is no number keeps the old value. Either way the box is rewritten below from
    // the stored value, so the two agree.
    if (parse_double(qs(text), v)) entry.value = std::clamp(v, entry.lower, entry.upper);
    if (edit) {
      QSignalBlocker block(edit);
      edit->setText(format_value(entry.value, entry.chars, entry.decimals));
    }
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(entry.w.data())) {
    QSignalBlocker block(edit);
    edit->setText(qs(text));
  } else if (auto* field = qobject_cast<QTextEdit*>(entry.w.data())) {
    QSignalBlocker block(field);
    field->setPlainText(qs(text));
  }
}

void user_click_toggle(Widget& toggle) {
  if (auto* b = qobject_cast<QAbstractButton*>(toggle.w.data())) {
    QSignalBlocker block(b);
    // Clicking a radio button that is already on leaves it on, while a check box flips.
    if (qobject_cast<QRadioButton*>(b))
      b->setChecked(true);
    else
      b->setChecked(!b->isChecked());
  }
}

void user_choose_page(Widget& tab_box, int index) {
  auto* tab = qobject_cast<QTabWidget*>(tab_box.w.data());
  if (!tab || index < 1 || index > tab->count()) return;
  {
    // Without the blocker the currentChanged handler would record the page as well, giving two
    // transcript lines for one choice.
    QSignalBlocker block(tab);
    tab->setCurrentIndex(index - 1);
  }
  record_page(tab_box);
}

// Returns false and leaves the cell as it was when it lies outside the grid, or when a value array
// is given something that is not a number. As signals are blocked, neither the new text nor the
// move of the current cell queues an action.
bool user_edit_cell(Widget& grid, int column, int row, std::string_view text) {
  QTableWidget* t = table_of(grid);
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!t || !item) return false;
  QSignalBlocker block(t);
  if (grid.kind == Kind::value_array) {
    double v = 0;
    if (!parse_double(qs(text), v)) return false;
    set_value_cell(grid, column, row, v);
  } else {
    item->setText(qs(text));
    fit_cell_text(grid, column, item->text());
  }
  t->setCurrentCell(row - 1, column - 1);
  return true;
}

void user_click_tree_entry(Widget& entry) {
  if (!entry.item || !entry.item->treeWidget()) return;
  QTreeWidget* tree = entry.item->treeWidget();
  QSignalBlocker block(tree);
  tree->setCurrentItem(entry.item);
}

}  // namespace gui

using namespace gui;

// --- Start and end --------------------------------------------------------------

void GMINITIALIZEMENU() {
  // The application object has to exist before any widget is made. The hook then lets drawing code
  // ask for a redraw by frame handle without knowing Qt's widgets.
  qt_app();
  set_frame_repaint_hook(&repaint_frame);
}

// Takes down the whole interface. Erasing the records without a parent carries their children
// along. Handle numbering is not reset, so handles from before the close stay invalid if widgets
// are created again.
void GMCLOSEMENU() {
  KitState& s = kit();
  // The handles are gathered first because GMERASEWIDGET removes entries from the map, which must
  // not happen while it is being walked.
  std::vector<int> tops;
  for (auto& [h, w] : s.widgets)
    if (w->parent == 0) tops.push_back(h);
  for (int h : tops) GMERASEWIDGET(h);
  s.grid_mode = 0;
  // Puts back each busy cursor still in force, or the wait cursor would outlive the interface.
  while (s.busy > 0) {
    QApplication::restoreOverrideCursor();
    --s.busy;
  }
}

void GMDEFINEARRAYACTION(int edit, int select, int other) {
  (void)other;  // other cell events raise nothing
  kit().array_edit = edit;
  kit().array_select = select;
}

// Only 1 switches to grid units; any other value means pixels. Widgets already placed do not move.
void GMSETGUIGRIDMODE(int mode) { kit().grid_mode = mode == 1 ? 1 : 0; }

void GMENQGUIGRID(int& unit_width, int& unit_height) {
  unit_width = kGridUnitWidth;
  unit_height = kGridUnitHeight;
}

void GMMANAGE() {
  VectorStateGuard clean_on_return;
  // Master windows are created hidden and appear here, except those whose state is -1. Dialogues
  // wait for GMDRAWWINDOW.
  for (auto& [h, w] : kit().widgets)
    if (w->kind == Kind::master && w->w && w->state != -1) w->w->show();
  // While a script is active, pending events are left alone by this call.
  if (!script_active()) QApplication::processEvents();
}

// --- Creation -------------------------------------------------------------------

int GMCREATEMASTERWINDOW(int x, int y, int width, int height, std::string_view title,
                         std::string_view icon, int resize_code) {
  (void)icon;  // the program's icon resource has no counterpart
  qt_app();
  auto* w = new MasterWindow;
  Geometry g = to_pixels(x, y, width, height);
  // Set before setGeometry, so that the window's first size is not taken for a person's resizing.
  w->program_size = QSize(g.width, g.height);
  w->resize_code = resize_code;
  w->setWindowTitle(title_text(title));
  w->setGeometry(g.x, g.y, g.width, g.height);
  // Child widgets go into this central area, so their positions count from below the menu bar and
  // stay clear of the status bar.
  auto* client = new QWidget(w);
  w->setCentralWidget(client);
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::master;
  rec->w = w;
  rec->container = client;
  rec->code = resize_code;
  int h = add(std::move(rec));
  // The number exists only after add, and the window needs it for the actions it queues.
  w->handle = h;
  return h;
}

int GMCREATECOMPLEXDIALOGUEBOX(int parent, int x, int y, int width, int height,
                               std::string_view title, std::string_view icon, int code) {
  (void)icon;
  qt_app();
  Widget* p = find(parent);
  // The parent may be any widget; the dialogue belongs to the top-level window around it. With no
  // such parent it stands on its own.
  QWidget* owner = p && p->w ? p->w->window() : nullptr;
  auto* w = new DialogueWindow;
  if (owner) {
    // The Dialog flag keeps it a separate window above its owner. Without the flag, setParent
    // would embed it as an ordinary child.
    w->setParent(owner, Qt::Dialog);
  }
  w->setWindowTitle(title_text(title));
  Geometry g = to_pixels(x, y, width, height);
  w->setGeometry(g.x, g.y, g.width, g.height);
  w->code = code;
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::dialogue;
  rec->parent = parent;
  rec->w = w;
  rec->code = code;
  int h = add(std::move(rec));
  w->handle = h;
  return h;
}

// Makes one of three things: a page if the parent is a tab box, a titled group box, or a plain
// frame when the title is empty. A page ignores the position and size given, because the tab box
// lays it out.
int GMCREATEPANEL(int parent, int x, int y, int width, int height, std::string_view title) {
  Widget* p = find(parent);
  if (p && p->kind == Kind::tab_box) {
    auto* tab = qobject_cast<QTabWidget*>(p->w.data());
    auto* page = new QWidget;
    {
      // The first page added becomes the current one, which would otherwise be reported as if a
      // person had chosen it.
      QSignalBlocker block(tab);
      tab->addTab(page, title_text(title));
    }
    auto rec = std::make_unique<Widget>();
    rec->kind = Kind::page;
    rec->parent = parent;
    rec->w = page;
    return add(std::move(rec));
  }
  QWidget* w;
  if (!title.empty()) {
    w = new QGroupBox(title_text(title), container_of(parent));
  } else {
    auto* frame = new QFrame(container_of(parent));
    w = frame;
  }
  return add(placed(Kind::panel, parent, w, x, y, width, height));
}

int GMCREATETABDIALOGUEBOX(int parent, int x, int y, int width, int height, int code) {
  auto* tab = new QTabWidget(container_of(parent));
  auto rec = placed(Kind::tab_box, parent, tab, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  // Program changes are made with this signal blocked, so what arrives here is mainly a person's
  // choice of page. It goes into the transcript even if the box has no code to queue.
  QObject::connect(tab, &QTabWidget::currentChanged, tab, [h](int) {
    Widget* box = find(h);
    if (!box) return;
    record_page(*box);
    if (box->code != 0) queue_action({.code = box->code, .widget = h});
  });
  return h;
}

int GMCREATESTATUSBAR(int parent, int panes, const std::vector<int>& edges) {
  Widget* p = find_kind(parent, {Kind::master});
  auto* window = p ? qobject_cast<QMainWindow*>(p->w.data()) : nullptr;
  // A main window supplies and lays out its own status bar; under any other parent a separate one
  // is made.
  auto* bar = window ? window->statusBar() : new QStatusBar(container_of(parent));
  bar->setSizeGripEnabled(false);
  // Each pane is a label, and panes are later found again by the order of these labels. There is
  // at least one, even if none was asked for.
  for (int i = 0; i < std::max(panes, 1); ++i) bar->addWidget(new QLabel(bar), 0);
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::status_bar;
  rec->parent = parent;
  rec->w = bar;
  int h = add(std::move(rec));
  // Has to follow add, because it looks the bar up by handle.
  GMSETTEXTPANES(h, panes, edges);
  return h;
}

int GMCREATEPROGRESSBAR(int parent, int x, int y, int width, int height, int low, int high) {
  auto* bar = new QProgressBar(container_of(parent));
  // A high end below the low one is raised to it, so the range can't be turned round.
  bar->setRange(low, std::max(low, high));
  bar->setValue(low);
  bar->setTextVisible(false);
  auto rec = placed(Kind::progress_bar, parent, bar, x, y, width, height);
  rec->low = low;
  rec->high = high;
  return add(std::move(rec));
}

namespace {

// setChecked does not raise clicked, so switches set by the program stay silent. The code is read
// at click time and 0 means no report.
void connect_click(QAbstractButton* b, int h) {
  QObject::connect(b, &QAbstractButton::clicked, b, [h] {
    Widget* rec = find(h);
    if (rec && rec->code != 0) queue_action({.code = rec->code, .widget = h});
  });
}

}  // namespace

int GMCREATEPUSHBUTTON(int parent, int x, int y, int width, int height, std::string_view text,
                       std::string_view tooltip, int code) {
  auto* b = new QPushButton(title_text(text), container_of(parent));
  if (!tooltip.empty()) b->setToolTip(qs(tooltip));
  auto rec = placed(Kind::push_button, parent, b, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  connect_click(b, h);
  return h;
}

int GMCREATETOGGLEBUTTON(int parent, int x, int y, int width, int height, std::string_view text,
                         int code, int on) {
  Widget* p = find(parent);
  QAbstractButton* b;
  if (p && p->kind == Kind::radio_box) {
    b = new QRadioButton(title_text(text), container_of(parent));
    // Joining the group before setChecked matters: a button created switched on then turns off the
    // one that was on before.
    p->group->addButton(b);
  } else {
    b = new QCheckBox(title_text(text), container_of(parent));
  }
  b->setChecked(on != 0);
  auto rec = placed(Kind::toggle, parent, b, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  connect_click(b, h);
  return h;
}

int GMCREATERADIOBOX(int parent, int x, int y, int width, int height, std::string_view title) {
  auto* box = new QGroupBox(title_text(title), container_of(parent));
  auto rec = placed(Kind::radio_box, parent, box, x, y, width, height);
  // The box owns the group, so both go when the box is deleted.
  rec->group = new QButtonGroup(box);
  rec->group->setExclusive(true);
  return add(std::move(rec));
}

// The mode picks the Qt widget: a text field of several lines, an editable line, or for any other
// value a label. Later calls tell these apart by widget class, so one handle works the same way
// for all three.
int GMCREATETEXTENTRY(int parent, int x, int y, int width, int height, std::string_view text,
                      int max_chars, int mode, int code) {
  QWidget* w;
  if (mode == GTEXT_MULTILINE) {
    auto* field = new QTextEdit(container_of(parent));
    field->setAcceptRichText(false);
    // The reports are laid out line by line; wrapping would break their tables.
    field->setLineWrapMode(QTextEdit::NoWrap);
    field->setPlainText(with_breaks(text));
    w = field;
  } else if (mode == GTEXT_EDIT) {
    auto* edit = new QLineEdit(qs(text), container_of(parent));
    if (max_chars > 0) edit->setMaxLength(max_chars);
    w = edit;
  } else {
    w = new QLabel(qs(text), container_of(parent));
  }
  auto rec = placed(Kind::text_entry, parent, w, x, y, width, height);
  rec->text_mode = mode;
  rec->code = code;
  rec->chars = max_chars;
  int h = add(std::move(rec));
  if (auto* edit = qobject_cast<QLineEdit*>(w))
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [h, edit] {
      Widget* rec = find(h);
      // editingFinished comes on Enter and again when the focus leaves. The modified mark is set
      // only by typing, so clearing it gives one action for one edit, and none for merely passing
      // through the field.
      if (!rec || !edit->isModified()) return;
      edit->setModified(false);
      if (rec->code != 0) queue_action({.code = rec->code, .widget = h});
    });
  return h;
}

int GMCREATEVALUEENTRY(int parent, int x, int y, int width, int height, double value,
                       int chars, int decimals, double lower, double upper, int code) {
  auto* edit = new QLineEdit(container_of(parent));
  auto rec = placed(Kind::value_entry, parent, edit, x, y, width, height);
  rec->value = value;
  rec->chars = chars;
  rec->decimals = decimals;
  rec->lower = lower;
  // std::clamp in user_type_text needs an upper limit that is not below the lower. Limits 5 and 3
  // are therefore kept as 5 and 5.
  rec->upper = std::max(lower, upper);
  rec->code = code;
  edit->setText(format_value(value, chars, decimals));
  int h = add(std::move(rec));
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [h, edit] {
    Widget* rec = find(h);
    if (!rec || !edit->isModified()) return;
    edit->setModified(false);
    // Checks, limits and reformats the text before the action goes out, so the program finds the
    // finished value when it asks.
    user_type_text(*rec, ss(edit->text()));
    if (rec->code != 0) queue_action({.code = rec->code, .widget = h});
  });
  return h;
}

int GMCREATECOMBOBOX(int parent, int x, int y, int width, int height, int code) {
  auto* combo = new QComboBox(container_of(parent));
  // The height is that of the open list; the closed box keeps its own.
  Geometry g = to_pixels(x, y, width, height);
  auto rec = placed(Kind::combo, parent, combo, x, y, width, height);
  combo->setGeometry(g.x, g.y, g.width, std::min(std::max(g.height, 0), 26));
  // Counts 20 pixels for an entry of the open list: a height of 150 shows 7 entries before it
  // scrolls, and small heights still show 1.
  combo->setMaxVisibleItems(std::max(1, g.height / 20));
  rec->code = code;
  int h = add(std::move(rec));
  // activated comes only from a person's choice, even when the same entry is chosen again;
  // setCurrentIndex does not raise it.
  QObject::connect(combo, &QComboBox::activated, combo, [h](int) {
    Widget* rec = find(h);
    if (rec && rec->code != 0) queue_action({.code = rec->code, .widget = h});
  });
  return h;
}

int GMCREATEVALUEARRAY(int parent, int x, int y, int width, int height, int columns, int rows,
                       int cell_width, int cell_height, std::string_view column_titles,
                       std::string_view row_titles, int code, int select_code) {
  return create_grid(Kind::value_array, parent, x, y, width, height, columns, rows, cell_width,
                     cell_height, column_titles, row_titles, code, select_code);
}

int GMCREATETEXTARRAY(int parent, int x, int y, int width, int height, int columns, int rows,
                      int cell_width, int cell_height, std::string_view column_titles,
                      std::string_view row_titles, int code, int select_code) {
  return create_grid(Kind::text_array, parent, x, y, width, height, columns, rows, cell_width,
                     cell_height, column_titles, row_titles, code, select_code);
}

int GMCREATEICON(int parent, int x, int y, int width, int height, std::string_view icon,
                 std::string_view tooltip, int code) {
  auto* b = new QToolButton(container_of(parent));
  // The name stays readable as the icon's title; one without a picture shows as text.
  b->setObjectName(qs(icon));
  const QIcon picture = icon_picture(icon);
  if (picture.isNull())
    b->setText(qs(icon));
  else
    b->setIcon(picture);
  if (!tooltip.empty()) b->setToolTip(qs(tooltip));
  auto rec = placed(Kind::icon, parent, b, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  connect_click(b, h);
  return h;
}

int GMCREATEMENUBAR(int parent) {
  Widget* p = find_kind(parent, {Kind::master});
  auto* window = p ? qobject_cast<QMainWindow*>(p->w.data()) : nullptr;
  // The bar of a main window belongs to the window, which is why GMERASEWIDGET empties it and does
  // not delete it.
  QMenuBar* bar = window ? window->menuBar() : new QMenuBar(container_of(parent));
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::menu_bar;
  rec->parent = parent;
  rec->w = bar;
  return add(std::move(rec));
}

// Adds a menu to the bar or a submenu to another menu. Returns 0, which find treats as no widget,
// if the parent is of another kind or its Qt menu is gone.
int GMCREATEPULLDOWNMENU(int parent, std::string_view title, char mnemonic) {
  Widget* p = find_kind(parent, {Kind::menu_bar, Kind::pulldown});
  if (!p) return 0;
  QMenu* menu = nullptr;
  if (p->kind == Kind::menu_bar) {
    if (auto* bar = qobject_cast<QMenuBar*>(p->w.data()))
      menu = bar->addMenu(with_mnemonic(title, mnemonic));
  } else if (p->menu) {
    menu = p->menu->addMenu(with_mnemonic(title, mnemonic));
  }
  if (!menu) return 0;
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::pulldown;
  rec->parent = parent;
  rec->menu = menu;
  // The entry by which the menu hangs in its parent. apply_state shows, hides and disables the
  // whole menu through it.
  rec->action = menu->menuAction();
  return add(std::move(rec));
}

int GMCREATEMENUSEPARATOR(int parent) {
  Widget* p = find_kind(parent, {Kind::pulldown});
  if (!p || !p->menu) return 0;
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::separator;
  rec->parent = parent;
  rec->action = p->menu->addSeparator();
  return add(std::move(rec));
}

int GMCREATEMENUENTRY(int parent, std::string_view text, char mnemonic, int code) {
  Widget* p = find_kind(parent, {Kind::pulldown, Kind::menu_bar});
  if (!p) return 0;
  QAction* action = nullptr;
  // An entry may sit in a menu or directly on the bar, where it acts at once without opening
  // anything.
  if (p->kind == Kind::pulldown && p->menu)
    action = p->menu->addAction(with_mnemonic(text, mnemonic));
  else if (auto* bar = qobject_cast<QMenuBar*>(p->w.data()))
    action = bar->addAction(with_mnemonic(text, mnemonic));
  if (!action) return 0;
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::menu_entry;
  rec->parent = parent;
  rec->action = action;
  rec->code = code;
  int h = add(std::move(rec));
  QObject::connect(action, &QAction::triggered, action, [h] {
    Widget* rec = find(h);
    if (rec && rec->code != 0) queue_action({.code = rec->code, .widget = h});
  });
  return h;
}

int GMCREATETREEVIEWBOX(int parent, int x, int y, int width, int height, int, int, int, int, int,
                        int) {
  auto* tree = new QTreeWidget(container_of(parent));
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  int h = add(placed(Kind::tree_box, parent, tree, x, y, width, height));
  // Each tree item carries its handle as user data, set by GMCREATETREEENTRY. This leads from the
  // clicked item back to its record, or to null when there is none.
  auto entry_of = [](QTreeWidgetItem* item) {
    return item ? find_kind(item->data(0, Qt::UserRole).toInt(), {Kind::tree_entry}) : nullptr;
  };
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [entry_of](QTreeWidgetItem* item, int) {
    if (Widget* e = entry_of(item); e && e->code != 0)
      queue_action({.code = e->code, .widget = e->handle});
  });
  // Qt reports the first click of a double click as a click of its own, so an entry with both
  // codes queues code first and then code2.
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                   [entry_of](QTreeWidgetItem* item, int) {
                     if (Widget* e = entry_of(item); e && e->code2 != 0)
                       queue_action({.code = e->code2, .widget = e->handle});
                   });
  return h;
}

// Adds an entry under a tree or under another entry. An entry_code of 1 puts it at the top level
// even when the parent is an entry; the record still names the parent that was given.
int GMCREATETREEENTRY(int parent, int entry_code, std::string_view label, int code, int code2) {
  Widget* p = find_kind(parent, {Kind::tree_box, Kind::tree_entry});
  if (!p) return 0;
  auto* item = new QTreeWidgetItem(QStringList{title_text(label)});
  QTreeWidget* tree = nullptr;
  if (p->kind == Kind::tree_box || entry_code == 1) {
    // A root goes to the top of its tree.
    tree = p->kind == Kind::tree_box ? qobject_cast<QTreeWidget*>(p->w.data())
                                     : p->item->treeWidget();
    if (!tree) {
      // No tree has taken the item over yet, so it must be freed here.
      delete item;
      return 0;
    }
    QSignalBlocker block(tree);
    tree->addTopLevelItem(item);
  } else {
    if (!p->item) {
      delete item;
      return 0;
    }
    tree = p->item->treeWidget();
    p->item->addChild(item);
  }
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::tree_entry;
  rec->parent = parent;
  rec->item = item;
  rec->code = code;
  rec->code2 = code2;
  int h = add(std::move(rec));
  // The item can be linked to its record only now, since add gives out the handle.
  item->setData(0, Qt::UserRole, h);
  return h;
}

// Action 0 selects the entry and scrolls it into view without raising an event, 1 folds it and 2
// unfolds it; other values are ignored.
void GMTREEVIEWACTION(int entry, int action) {
  Widget* e = find_kind(entry, {Kind::tree_entry});
  if (!e || !e->item) return;
  QTreeWidget* tree = e->item->treeWidget();
  if (action == 0 && tree) {
    QSignalBlocker block(tree);
    tree->setCurrentItem(e->item);
    tree->scrollToItem(e->item);
  } else if (action == 1) {
    e->item->setExpanded(false);
  } else if (action == 2) {
    e->item->setExpanded(true);
  }
}

void GMSETTREEVIEWLABEL(int entry, std::string_view label) {
  if (Widget* e = find_kind(entry, {Kind::tree_entry}); e && e->item)
    e->item->setText(0, title_text(label));
}

int GMCREATEGRAPHICSFRAME(int parent, int x, int y, int width, int height, double x1, double x2,
                          double y1, double y2, int, int, int, int, int code) {
  auto* frame = new FrameWidget(container_of(parent));
  frame->setAutoFillBackground(false);
  auto rec = placed(Kind::graphics_frame, parent, frame, x, y, width, height);
  rec->code = code;
  double limits[4] = {x1, x2, y1, y2};
  std::copy(limits, limits + 4, rec->bounds);
  // Bounds and world start out equal. GMSETGRAPHICSFRAMEBOUNDS later changes only the bounds, so
  // world stays the reference by which GMCOPYGRAPHICSTOCLIPBOARD turns bounds into pixels.
  std::copy(limits, limits + 4, rec->world);
  int h = add(std::move(rec));
  frame->handle = h;
  Geometry g = to_pixels(x, y, width, height);
  // Needs the handle, and passes the size with the same limit at 0 as placed() used, so the
  // drawing side starts with the widget's real size.
  graphics_frame_created(h, std::max(g.width, 0), std::max(g.height, 0));
  graphics_set_frame_limits(h, x1, x2, y1, y2);
  return h;
}

void GMACTIVATEGRAPHICSFRAME(int frame) {
  if (find_kind(frame, {Kind::graphics_frame})) graphics_frame_activated(frame);
}

// A handle that is not a frame gives four zeros, so the outputs are set in any case.
void GMENQGRAPHICSFRAMEBOUNDS(int frame, double& x1, double& x2, double& y1, double& y2) {
  Widget* f = find_kind(frame, {Kind::graphics_frame});
  x1 = f ? f->bounds[0] : 0;
  x2 = f ? f->bounds[1] : 0;
  y1 = f ? f->bounds[2] : 0;
  y2 = f ? f->bounds[3] : 0;
}

void GMSETGRAPHICSFRAMEBOUNDS(int frame, double x1, double x2, double y1, double y2) {
  if (Widget* f = find_kind(frame, {Kind::graphics_frame})) {
    f->bounds[0] = x1;
    f->bounds[1] = x2;
    f->bounds[2] = y1;
    f->bounds[3] = y2;
  }
}

// --- State ----------------------------------------------------------------------

void GMSETWIDGETSTATUS(int widget, int state) {
  Widget* rec = find(widget);
  // States outside -1 to 2 are ignored and the old one stays.
  if (!rec || state < -1 || state > 2) return;
  apply_state(*rec, state);
}

void GMENQWIDGETSTATUS(int widget, int& state) {
  state = 0;
  Widget* rec = find(widget);
  if (!rec) return;
  state = rec->state;
  if (state == -1) return;
  // The stored state is only what the program last set, and a person may have clicked since. So 2
  // is worked out from the widget: a toggle set to 2 and then switched off by hand reports 1. For
  // a page, 2 means that it is the one in front.
  state = rec->state >= 1 ? 1 : 0;
  if (rec->kind == Kind::toggle && state == 1)
    if (auto* b = qobject_cast<QAbstractButton*>(rec->w.data()); b && b->isChecked()) state = 2;
  if (rec->kind == Kind::page && state == 1) {
    QTabWidget* tab = tab_of_page(*rec);
    if (tab && tab->currentWidget() == rec->w) state = 2;
  }
}

void GMDRAWWIDGET(int widget) {
  Widget* rec = find(widget);
  if (!rec) return;
  if (rec->w) rec->w->update();
}

void GMERASEWIDGET(int widget) {
  Widget* rec = find(widget);
  if (!rec) return;
  if (Widget* p = find(rec->parent)) std::erase(p->children, widget);
  // Copies of all that is needed below, because rec is gone once forget has run.
  QPointer<QWidget> w = rec->w;
  QPointer<QAction> action = rec->action;
  QTreeWidgetItem* item = rec->item;
  Kind kind = rec->kind;
  int parent = rec->parent;
  forget(widget);  // records first: Qt deletes the children with their parent
  // Losing a page moves the tab box to another one: not the user's doing.
  QTabWidget* tab = nullptr;
  if (kind == Kind::page)
    if (Widget* box = find_kind(parent, {Kind::tab_box})) tab = qobject_cast<QTabWidget*>(box->w.data());
  // Lasts until the function returns, so it covers the deletion of the page. A null tab is allowed
  // and blocks nothing.
  QSignalBlocker block(tab);
  if (kind == Kind::tree_entry) {
    // Deleting a tree item takes it out of its tree and deletes the items below it.
    delete item;
  } else if (kind == Kind::pulldown || kind == Kind::menu_entry || kind == Kind::separator) {
    delete action.data();
  } else if (kind == Kind::menu_bar) {
    if (auto* bar = qobject_cast<QMenuBar*>(w.data())) bar->clear();
  } else if (w) {
    delete w.data();
  }
}

void GMDRAWWINDOW(int window) {
  Widget* rec = find(window);
  if (!rec || !rec->w) return;
  // A dialogue is recorded only when it comes up. Calling again while it is visible just raises
  // it.
  if (rec->kind == Kind::dialogue && !rec->w->isVisible())
    transcript_add("dialog", ss(rec->w->windowTitle()));
  // Takes the record out of the hidden state; otherwise GMMANAGE would go on passing over a master
  // window that had -1.
  rec->state = std::max(rec->state, 1);
  rec->w->show();
  rec->w->raise();
}

void GMREMOVEWINDOW(int window) {
  Widget* rec = find(window);
  // Only hides. The records and children stay, so GMDRAWWINDOW can bring the window back with its
  // contents.
  if (rec && rec->w && is_window(*rec)) rec->w->hide();
}

// Reports position and size in pixels relative to the Qt parent, even in grid mode, plus a title
// whose source depends on the kind. An unknown handle gives a default-made prop.
void GMENQWIDGETPROP(int widget, WidgetProp& prop) {
  prop = WidgetProp{};
  Widget* rec = find(widget);
  if (!rec) return;
  if (rec->w) {
    QRect r = rec->w->geometry();
    prop.x = r.x();
    prop.y = r.y();
    prop.width = r.width();
    prop.height = r.height();
  }
  switch (rec->kind) {
    case Kind::master:
    case Kind::dialogue: prop.title = ss(rec->w->windowTitle()); break;
    case Kind::page:
      if (QTabWidget* tab = tab_of_page(*rec)) prop.title = ss(tab->tabText(page_index(*rec)));
      break;
    case Kind::panel:
    case Kind::radio_box:
      if (auto* g = qobject_cast<QGroupBox*>(rec->w.data())) prop.title = ss(g->title());
      break;
    case Kind::icon: prop.title = ss(rec->w->objectName()); break;
    case Kind::push_button:
    case Kind::toggle:
      if (auto* b = qobject_cast<QAbstractButton*>(rec->w.data())) prop.title = ss(b->text());
      break;
    case Kind::text_entry: GMENQTEXTSETTING(widget, prop.title); break;
    case Kind::value_array:
    case Kind::text_array: {
      QTableWidget* t = table_of(*rec);
      // Each title is followed by "|", giving "A|B|" for two columns. split_titles accepts that
      // closing bar, so the text can go back unchanged through GMSETWIDGETPROP.
      for (int c = 0; c < t->columnCount(); ++c)
        prop.title += (t->horizontalHeaderItem(c) ? ss(t->horizontalHeaderItem(c)->text())
                                                  : std::string()) +
                      "|";
      break;
    }
    case Kind::pulldown:
    case Kind::menu_entry:
      // Takes the shortcut marks out again, so "&File" is reported as "File".
      if (rec->action) prop.title = ss(rec->action->text().remove('&'));
      break;
    case Kind::tree_entry:
      if (rec->item) prop.title = ss(rec->item->text(0));
      break;
    default: break;
  }
}

// The counterpart of GMENQWIDGETPROP. Position and size are taken as pixels without to_pixels, so
// values read there can be changed and handed back in either grid mode.
void GMSETWIDGETPROP(int widget, const WidgetProp& prop) {
  Widget* rec = find(widget);
  if (!rec) return;
  QString title = title_text(prop.title);
  switch (rec->kind) {
    case Kind::master: {
      auto* w = static_cast<MasterWindow*>(rec->w.data());
      // Has to precede setGeometry, or the resize would be queued as a person's doing.
      w->program_size = QSize(prop.width, prop.height);
      w->setGeometry(prop.x, prop.y, prop.width, prop.height);
      if (w->windowTitle() != title) {
        w->setWindowTitle(title);
        transcript_add("title", ss(title));
      }
      return;
    }
    case Kind::dialogue:
      rec->w->setGeometry(prop.x, prop.y, prop.width, prop.height);
      rec->w->setWindowTitle(title);
      return;
    case Kind::page:
      if (QTabWidget* tab = tab_of_page(*rec)) tab->setTabText(page_index(*rec), title);
      return;
    case Kind::pulldown:
    case Kind::menu_entry:
      if (rec->action) rec->action->setText(title);
      return;
    case Kind::tree_entry:
      if (rec->item) rec->item->setText(0, title);
      return;
    case Kind::value_array:
    case Kind::text_array:
      // A grid's title is its column titles, joined by "|".
      table_of(*rec)->setHorizontalHeaderLabels(split_titles(prop.title));
      // Unlike the cases that return, a grid goes on to the common part below, which sets its
      // position and size.
      break;
    case Kind::menu_bar:
    case Kind::separator:
    case Kind::status_bar: return;
    default: break;
  }
  if (!rec->w) return;
  rec->w->setGeometry(prop.x, prop.y, std::max(prop.width, 0), std::max(prop.height, 0));
  if (auto* g = qobject_cast<QGroupBox*>(rec->w.data())) g->setTitle(title);
  // The title of an icon is its picture's name, which should not replace what the button shows.
  if (auto* b = qobject_cast<QAbstractButton*>(rec->w.data()); b && rec->kind != Kind::icon)
    b->setText(title);
}

void GMENQWIDGETINFO(int widget, WidgetInfo& info) {
  info = WidgetInfo{};
  Widget* rec = find(widget);
  if (!rec) return;
  GMENQWIDGETSTATUS(widget, info.state);
  info.chars = rec->chars;
  info.decimals = rec->decimals;
  // Menu and tree entries have no QWidget and so no geometry; only their state, chars and decimals
  // are reported.
  if (!rec->w) {
    info.on_view = rec->state != -1;
    return;
  }
  QRect r = rec->w->geometry();
  info.x = r.x();
  info.y = r.y();
  info.width = r.width();
  info.height = r.height();
  if (rec->kind == Kind::page) {
    QTabWidget* tab = tab_of_page(*rec);
    info.on_view = tab && tab->currentWidget() == rec->w ? 1 : 0;
    // Works out what the page would get: a tab box of 400 by 300 with tabs 24 high gives 396 by
    // 272.
    if (tab && (!tab->isVisible() || !info.on_view)) {
      // Pages get their size when the tab box is laid out with them on show;
      // a page behind another keeps the size it had when last shown.
      info.width = std::max(tab->width() - 4, 0);
      info.height = std::max(tab->height() - tab->tabBar()->sizeHint().height() - 4, 0);
    }
  } else {
    info.on_view = rec->state != -1 ? 1 : 0;
  }
}

void GMSETWIDGETINFO(int widget, const WidgetInfo& info) {
  Widget* rec = find(widget);
  if (!rec) return;
  if (rec->kind == Kind::value_entry || rec->kind == Kind::value_array) {
    rec->chars = info.chars;
    rec->decimals = info.decimals;
    // Sets the same value again to show it in the new format. Cells of a value array keep their
    // present text until they are next written.
    if (rec->kind == Kind::value_entry) GMSETVALUESETTING(widget, rec->value);
  }
  // Putting a page on view also enables it if it was hidden or disabled; the larger of the two
  // states keeps an existing 2.
  if (rec->kind == Kind::page && info.on_view == 1) apply_state(*rec, std::max(rec->state, 1));
}

// --- Values ---------------------------------------------------------------------

void GMSETLISTENTRY(int list, int mode, int n, std::string_view text) {
  Widget* rec = find_kind(list, {Kind::combo});
  auto* combo = rec ? qobject_cast<QComboBox*>(rec->w.data()) : nullptr;
  if (!combo) return;
  QSignalBlocker block(combo);
  if (mode == -2) {
    combo->clear();
  } else if (mode == 2) {
    if (n >= 1 && n <= combo->count()) combo->setCurrentIndex(n - 1);
  } else if (mode == 0) {
    if (n >= 1 && n <= combo->count()) {
      combo->setItemText(n - 1, qs(text));
    } else if (n == 0 || n == combo->count() + 1) {
      combo->addItem(qs(text));
    } else if (n > combo->count()) {
      while (combo->count() < n - 1) combo->addItem(QString());
      combo->addItem(qs(text));
    }
  }
}

// Returns 2 if entry n is the selected one, 1 if it merely exists and -1 if there is none. With n
// 0 it reads the current entry, whichever that is.
int GMENQLISTENTRY(int list, int n, std::string& text) {
  text.clear();
  Widget* rec = find_kind(list, {Kind::combo});
  auto* combo = rec ? qobject_cast<QComboBox*>(rec->w.data()) : nullptr;
  if (!combo) return -1;
  if (n == 0) {
    text = ss(combo->currentText());
    return combo->currentIndex() >= 0 ? 2 : -1;
  }
  if (n < 1 || n > combo->count()) return -1;
  text = ss(combo->itemText(n - 1));
  return combo->currentIndex() == n - 1 ? 2 : 1;
}

void GMENQLISTSTATUS(int list, int& entries, int& state, int& selected) {
  entries = state = selected = 0;
  Widget* rec = find_kind(list, {Kind::combo});
  auto* combo = rec ? qobject_cast<QComboBox*>(rec->w.data()) : nullptr;
  if (!combo) return;
  entries = combo->count();
  GMENQWIDGETSTATUS(list, state);
  // Qt gives -1 when nothing is selected, which becomes 0 here; entries count from 1.
  selected = combo->currentIndex() + 1;
}

void GMSETVALUESETTING(int entry, double value) {
  Widget* rec = find_kind(entry, {Kind::value_entry});
  if (!rec) return;
  // The program's value is stored as it is. The limits apply only to text that goes through
  // user_type_text.
  rec->value = value;
  if (auto* edit = qobject_cast<QLineEdit*>(rec->w.data())) {
    QSignalBlocker block(edit);
    edit->setText(format_value(value, rec->chars, rec->decimals));
    // Text set by the program must not count as typed, or the next enquiry would read the rounded
    // display back over the exact value.
    edit->setModified(false);
  }
}

void GMENQVALUESETTING(int entry, double& value) {
  Widget* rec = find_kind(entry, {Kind::value_entry});
  value = 0;
  if (!rec) return;
  // Text typed but not yet confirmed counts too.
  if (auto* edit = qobject_cast<QLineEdit*>(rec->w.data()); edit && edit->isModified()) {
    // With the mark cleared, the editingFinished handler regards this text as dealt with and
    // queues no action for it.
    edit->setModified(false);
    user_type_text(*rec, ss(edit->text()));
  }
  value = rec->value;
}

void GMENQVALUESETTING(int entry, int& value) {
  double v = 0;
  GMENQVALUESETTING(entry, v);
  // Rounds to the nearest whole number, so 2.6 gives 3. Values too large for an int give 0, since
  // converting them would be undefined.
  value = std::fabs(v) < 2e9 ? int(std::lround(v)) : 0;
}

void GMSETTEXTSETTING(int widget, std::string_view text) {
  Widget* rec = find(widget);
  if (!rec || !rec->w) return;
  QWidget* w = rec->w;
  // The widget's class decides, not the record's kind, so the call also serves buttons. Only a
  // field of several lines turns "|" into line breaks; the others show it as it stands.
  if (auto* field = qobject_cast<QTextEdit*>(w)) {
    QSignalBlocker block(field);
    field->setPlainText(with_breaks(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    QSignalBlocker block(edit);
    edit->setText(qs(text));
    edit->setModified(false);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(qs(text));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(title_text(text));
  }
}

void GMENQTEXTSETTING(int widget, std::string& text) {
  text.clear();
  Widget* rec = find(widget);
  if (!rec || !rec->w) return;
  QWidget* w = rec->w;
  // A field of several lines returns real line breaks, not the "|" it may have been filled with.
  // Widgets without a text leave the result empty.
  if (auto* field = qobject_cast<QTextEdit*>(w)) text = ss(field->toPlainText());
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) text = ss(edit->text());
  else if (auto* label = qobject_cast<QLabel*>(w)) text = ss(label->text());
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = ss(b->text());
}

void GMSETTOGGLESWITCH(int toggle, int on) {
  Widget* rec = find_kind(toggle, {Kind::toggle});
  auto* b = rec ? qobject_cast<QAbstractButton*>(rec->w.data()) : nullptr;
  if (!b) return;
  QSignalBlocker block(b);
  if (on == 0 && qobject_cast<QRadioButton*>(b)) {
    // An exclusive group refuses to switch its last button off.
    QButtonGroup* g = b->group();
    if (g) g->setExclusive(false);
    b->setChecked(false);
    if (g) g->setExclusive(true);
  } else {
    b->setChecked(on != 0);
  }
}

void GMENQTOGGLESWITCH(int toggle, int& on) {
  Widget* rec = find_kind(toggle, {Kind::toggle});
  auto* b = rec ? qobject_cast<QAbstractButton*>(rec->w.data()) : nullptr;
  on = b && b->isChecked() ? 1 : 0;
}

void GMSETPROGRESSVALUE(int bar, int value) {
  VectorStateGuard clean_on_return;
  Widget* rec = find_kind(bar, {Kind::progress_bar});
  // QProgressBar ignores a value outside its range. Limiting it first makes 120 in a range of 0 to
  // 100 show a full bar instead of leaving the old position.
  if (auto* p = rec ? qobject_cast<QProgressBar*>(rec->w.data()) : nullptr)
    p->setValue(std::clamp(value, p->minimum(), p->maximum()));
}

// --- Grids ----------------------------------------------------------------------

void GMSETVALUEARRAY(int grid, int first_column, int first_row, int columns, int rows,
                     const double* values) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || !values) return;
  QSignalBlocker block(g->w);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      // The block comes column by column and is indexed by its own row count, not the grid's: with
      // rows 4, column offset 2 and row offset 1 read element 9. Cells that fall outside the grid
      // are skipped.
      double v = values[std::size_t(c) * rows + r];
      if (g->kind == Kind::value_array)
        set_value_cell(*g, first_column + c, first_row + r, v);
      else if (QTableWidgetItem* item = cell_item(*g, first_column + c, first_row + r)) {
        item->setText(format_value(v, g->chars, g->decimals));
        fit_cell_text(*g, first_column + c, item->text());
      }
    }
}

// Reads a block in the same column by column order. Cells outside the grid come back as 0, so the
// whole block is filled.
void GMENQVALUEARRAY(int grid, int first_column, int first_row, int columns, int rows,
                     double* values) {
  if (!values) return;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      std::string text;
      GMENQCELLSETTING(grid, first_column + c, first_row + r,
                       values[std::size_t(c) * rows + r], text);
    }
}

// Goes through GMSETCELLSETTING cell by cell, so in a value array a text that is no number leaves
// its cell as it was.
void GMSETTEXTARRAY(int grid, int first_column, int first_row, int columns, int rows,
                    const std::string* texts) {
  if (!texts) return;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r)
      GMSETCELLSETTING(grid, first_column + c, first_row + r, texts[std::size_t(c) * rows + r]);
}

void GMENQTEXTARRAY(int grid, int first_column, int first_row, int columns, int rows,
                    std::string* texts) {
  if (!texts) return;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      double v = 0;
      GMENQCELLSETTING(grid, first_column + c, first_row + r, v,
                       texts[std::size_t(c) * rows + r]);
    }
}

void GMSETCELLSETTING(int grid, int column, int row, double value) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g) return;
  // Values written by the program must not reach grid_cell_changed, which would report them as
  // edits.
  QSignalBlocker block(g->w);
  if (g->kind == Kind::value_array)
    set_value_cell(*g, column, row, value);
  else if (QTableWidgetItem* item = cell_item(*g, column, row)) {
    item->setText(format_value(value, g->chars, g->decimals));
    fit_cell_text(*g, column, item->text());
  }
}

void GMSETCELLSETTING(int grid, int column, int row, std::string_view text) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g) return;
  QSignalBlocker block(g->w);
  if (g->kind == Kind::value_array) {
    double v = 0;
    // Failed text changes neither the stored number nor the display.
    if (parse_double(qs(text), v)) set_value_cell(*g, column, row, v);
  } else if (QTableWidgetItem* item = cell_item(*g, column, row)) {
    item->setText(qs(text));
    fit_cell_text(*g, column, item->text());
  }
}

void GMENQCELLSETTING(int grid, int column, int row, double& value, std::string& text) {
  value = 0;
  text.clear();
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || !in_grid(*g, column, row)) return;
  QTableWidgetItem* item = table_of(*g)->item(row - 1, column - 1);
  if (!item) return;
  text = ss(item->text());
  // A value array gives the stored number in full precision, whatever is on show, and 0 for a cell
  // never set. A text array has only its text, so the number is parsed from that and stays 0 if it
  // can't be read.
  if (g->kind == Kind::value_array)
    value = item->data(Qt::UserRole).toDouble();
  else
    parse_double(item->text(), value);
}

// A column or row of 0 means all of them: column 0 with row 3 sets the whole third row, and 0 with
// 0 the whole grid.
void GMSETCELLATTRIBS(int grid, int column, int row, const CellAttribs& attribs) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || column < 0 || row < 0 || column > g->columns || row > g->rows) return;
  QSignalBlocker block(g->w);
  int c1 = column == 0 ? 1 : column, c2 = column == 0 ? g->columns : column;
  int r1 = row == 0 ? 1 : row, r2 = row == 0 ? g->rows : row;
  for (int c = c1; c <= c2; ++c)
    for (int r = r1; r <= r2; ++r) {
      // Stored before it is applied, because apply_cell_attribs takes the attributes from the
      // record.
      g->attribs[std::size_t(c - 1) * g->rows + (r - 1)] = attribs;
      apply_cell_attribs(*g, c, r);
    }
}

void GMENQCELLATTRIBS(int grid, int column, int row, CellAttribs& attribs) {
  attribs = CellAttribs{};
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || !in_grid(*g, column, row)) {
    // Outside the grid the cell is reported with code 0 and as not editable, whatever the defaults
    // of CellAttribs are.
    attribs.code = 0;
    attribs.editable = 0;
    return;
  }
  attribs = g->attribs[std::size_t(column - 1) * g->rows + (row - 1)];
}

void GMSETACTIVECELL(int grid, int column, int row) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || !in_grid(*g, column, row)) return;
  QSignalBlocker block(g->w);
  table_of(*g)->setCurrentCell(row - 1, column - 1);
}

void GMSELECTARRAYCELLS(int grid, int first_column, int first_row, int last_column,
                        int last_row) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  // Both corners must lie in the grid; a block that is partly outside is refused whole and the old
  // selection stays.
  if (!g || !in_grid(*g, first_column, first_row) || !in_grid(*g, last_column, last_row)) return;
  QTableWidget* t = table_of(*g);
  QSignalBlocker block(t);
  // setRangeSelected adds to what is selected, so the old selection has to go first.
  t->clearSelection();
  t->setRangeSelected(
      QTableWidgetSelectionRange(first_row - 1, first_column - 1, last_row - 1, last_column - 1),
      true);
}

void GMENQTEXTLENGTH(std::string_view text, int& width) {
  qt_app();
  QString t = qs(text).trimmed();
  // Text of blanks alone counts as 0 wide, but blanks around other text are measured with it. The
  // application's default font is used, not that of a particular widget.
  width = t.isEmpty() ? 0 : QFontMetrics(QApplication::font()).horizontalAdvance(qs(text));
}

// --- Text fields, status bar, help, focus, cursor, clipboard ------------------------

namespace {

// Null for labels and single-line entries, so the font and selection calls built on this affect
// only fields of several lines.
QTextEdit* text_field(int widget) {
  Widget* rec = find_kind(widget, {Kind::text_entry});
  return rec ? qobject_cast<QTextEdit*>(rec->w.data()) : nullptr;
}

}  // namespace

void GMSETFONTATTRIBS(int widget, const FontAttribs& attribs) {
  QTextEdit* field = text_field(widget);
  if (!field) return;
  QTextCursor cursor = field->textCursor();
  // Formats the selection, or the whole text if there is none. The cursor is a copy, so widening
  // it does not alter the selection on screen.
  if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
  QTextCharFormat format;
  if (!attribs.name.empty()) {
    QString family = qs(attribs.name);
    // The Windows fonts fall back to the system's own.
    if (family == "Courier New") family = "Monospace";
    if (family == "MS Sans Serif") family = "Sans Serif";
    format.setFontFamilies({family});
    if (family == "Monospace") format.setFontFixedPitch(true);
  }
  if (attribs.size > 0) format.setFontPointSize(attribs.size);
  // Weight, italic and underline are set in any case, so 0 removes them. An empty name or a size
  // of 0 is left out of the format, and the merge then keeps what the text has.
  format.setFontWeight(attribs.bold != 0 ? QFont::Bold : QFont::Normal);
  format.setFontItalic(attribs.italic != 0);
  format.setFontUnderline(attribs.underline != 0);
  cursor.mergeCharFormat(format);
  QTextBlockFormat block;
  block.setLeftMargin(attribs.paragraph / 15.0);  // twips to pixels at 96 dpi
  cursor.mergeBlockFormat(block);
}

void GMENQFONTATTRIBS(int widget, FontAttribs& attribs) {
  attribs = FontAttribs{};
  QTextEdit* field = text_field(widget);
  if (!field) return;
  QTextCharFormat format = field->textCursor().charFormat();
  QStringList families = format.fontFamilies().toStringList();
  attribs.name = ss(families.isEmpty() ? field->font().family() : families.first());
  // Text that carries no size or family of its own takes the field's font, so the answer matches
  // what is on show.
  attribs.size = int(std::lround(format.fontPointSize() > 0 ? format.fontPointSize()
                                                             : field->font().pointSizeF()));
  attribs.bold = format.fontWeight() >= QFont::Bold ? 1 : 0;
  attribs.italic = format.fontItalic() ? 1 : 0;
  attribs.underline = format.fontUnderline() ? 1 : 0;
  // The reverse of the division by 15 in GMSETFONTATTRIBS: a margin of 20 pixels is reported as
  // 300.
  attribs.paragraph = int(std::lround(field->textCursor().blockFormat().leftMargin() * 15.0));
}

void GMSETSELECTEDTEXTRANGE(int widget, int first, int last) {
  QTextEdit* field = text_field(widget);
  if (!field) return;
  QTextCursor cursor(field->document());
  // Qt counts a closing paragraph mark that cannot be passed, so the last usable position is one
  // less than the count.
  int end = int(field->document()->characterCount()) - 1;
  cursor.setPosition(std::clamp(first, 0, end));
  // Positions lie between characters: 0 and 5 select the first five. Moving with KeepAnchor is
  // what makes the selection; a plain setPosition would only shift the cursor.
  cursor.setPosition(std::clamp(last, 0, end), QTextCursor::KeepAnchor);
  field->setTextCursor(cursor);
  field->ensureCursorVisible();
}

void GMSAVETEXTTOFILE(int widget, std::string_view path, int& status) {
  // Stays -1 on each early return, so an unknown widget and a file that can't be opened both
  // report failure.
  status = -1;
  if (!find(widget)) return;
  std::string text;
  GMENQTEXTSETTING(widget, text);
  std::ofstream out{std::string(path), std::ios::binary};
  if (!out) return;
  out << text;
  // The last line gets its line break if it lacks one; an empty text gives an empty file.
  if (!text.empty() && text.back() != '\n') out << '\n';
  status = out ? 0 : -1;
}

// Turns right edges into widths. Edges 100, 250 and -1 make panes 100 and 150 wide and a third
// without a fixed width. Panes beyond the given edges are treated like -1.
void GMSETTEXTPANES(int status_bar, int panes, const std::vector<int>& edges) {
  Widget* rec = find_kind(status_bar, {Kind::status_bar});
  auto* bar = rec ? qobject_cast<QStatusBar*>(rec->w.data()) : nullptr;
  if (!bar) return;
  QList<QLabel*> labels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  int left = 0;
  for (int i = 0; i < int(labels.size()); ++i) {
    int edge = i < int(edges.size()) && i < panes ? edges[std::size_t(i)] : -1;
    if (edge < 0) {
      labels[i]->setMinimumWidth(0);
      labels[i]->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      // An edge to the left of the previous one gives width 0 rather than a negative one.
      labels[i]->setFixedWidth(std::max(edge - left, 0));
      left = edge;
    }
  }
}

void GMSETSTATUSBARTEXT(int status_bar, int pane, std::string_view text) {
  Widget* rec = find_kind(status_bar, {Kind::status_bar});
  auto* bar = rec ? qobject_cast<QStatusBar*>(rec->w.data()) : nullptr;
  if (!bar) return;
  QList<QLabel*> labels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  // Panes count from 0, unlike columns, rows and list entries, which count from 1.
  if (pane < 0 || pane >= int(labels.size())) return;
  labels[pane]->setText(qs(text));
  transcript_add("status", text, pane == 0 ? std::string() : "pane " + std::to_string(pane));
}

void GMSETWIDGETHELP(int widget, std::string_view text) {
  Widget* rec = find(widget);
  if (!rec) return;
  // Uses whichever Qt object the record has: menu entries carry the help on their action, tree
  // entries on their item.
  if (rec->w) rec->w->setToolTip(qs(text));
  else if (rec->action) rec->action->setToolTip(qs(text));
  else if (rec->item) rec->item->setToolTip(0, qs(text));
}

void GMSETACTIVEWIDGET(int widget) {
  Widget* rec = find(widget);
  if (rec && rec->w) rec->w->setFocus(Qt::OtherFocusReason);
}

void GMSETGUICURSOR(int widget, int cursor, int) {
  (void)widget;  // the busy cursor covers all of the program's windows
  qt_app();
  KitState& s = kit();
  // -1 adds a busy cursor and any other value takes one away, so nested busy stretches need as
  // many ends as starts. The count keeps surplus ends from restoring cursors that were not set
  // here.
  if (cursor == -1) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++s.busy;
  } else if (s.busy > 0) {
    QApplication::restoreOverrideCursor();
    --s.busy;
  }
}

// Copies a grid as lines of tab-separated cells with the column titles on top, a layout that
// spreadsheets can paste. The cells go out as shown, so numbers are rounded to the display format.
// Other widgets give their plain text.
void GMCOPYTEXTTOCLIPBOARD(int widget) {
  Widget* rec = find(widget);
  if (!rec) return;
  QString text;
  if (rec->kind == Kind::value_array || rec->kind == Kind::text_array) {
    QTableWidget* t = table_of(*rec);
    QStringList lines;
    QStringList titles;
    for (int c = 0; c < t->columnCount(); ++c)
      titles << (t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString());
    lines << titles.join('\t');
    for (int r = 0; r < t->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < t->columnCount(); ++c)
        cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
      lines << cells.join('\t');
    }
    text = lines.join('\n');
  } else {
    std::string s;
    GMENQTEXTSETTING(widget, s);
    text = qs(s);
  }
  copy_text_to_clipboard(ss(text));
}

void GMCOPYGRAPHICSTOCLIPBOARD(int frame) {
  VectorStateGuard clean_on_return;
  Widget* f = find_kind(frame, {Kind::graphics_frame});
  if (!f || !f->w) return;
  QImage picture;
  if (!render_frame_image(frame, 0, 0, picture)) return;
  // The bounds cut the picture, in the frame's world coordinates (y upwards).
  double wx = f->world[1] - f->world[0], wy = f->world[3] - f->world[2];
  // A world range of zero width or height can't be scaled to pixels, so the picture is then copied
  // uncut.
  if (wx != 0 && wy != 0) {
    int w = picture.width(), h = picture.height();
    // With world x from 0 to 10, bounds from 2 to 5 and a picture 1000 wide, the cut runs from
    // pixel 200 to 500.
    int left = int(std::lround((f->bounds[0] - f->world[0]) / wx * w));
    int right = int(std::lround((f->bounds[1] - f->world[0]) / wx * w));
    // Pixels count downwards, so heights are measured from the top of the world: with y from 0 to
    // 10, an upper bound of 8 and 500 pixels, the top lies at pixel 100.
    int top = int(std::lround((f->world[3] - f->bounds[3]) / wy * h));
    int bottom = int(std::lround((f->world[3] - f->bounds[2]) / wy * h));
    // normalized() copes with bounds given in reverse, and the intersection keeps the cut inside
    // the picture. If nothing is left of it, the full picture is copied.
    QRect cut = QRect(QPoint(left, top), QPoint(right, bottom)).normalized() & picture.rect();
    if (!cut.isEmpty()) picture = picture.copy(cut);
  }
  QApplication::clipboard()->setImage(picture);
}

}  // namespace varnok
