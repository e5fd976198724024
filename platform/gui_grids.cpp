// Grids: the value and text arrays, their cells, cell attributes and
// selections.

#include "platform/gui_kit.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <string>

#include "platform/gui_widgets.h"
#include "platform/system_services.h"

namespace varnok {
namespace gui {
namespace {

QColor colour_of(int code) {
  static const QColor table[] = {
      QColor(255, 255, 255), QColor(0, 0, 0),       QColor(255, 200, 200),
      QColor(200, 255, 200), QColor(200, 200, 255), QColor(200, 255, 255),
      QColor(255, 200, 255), QColor(255, 255, 200), QColor(255, 225, 180),
      QColor(220, 220, 220), QColor(255, 255, 255),
  };
  if (code < 0 || code >= int(std::size(table))) return table[0];
  return table[code];
}

// A value cell whose typed text is no number carries this flag beside its
// last value (Qt::UserRole).
constexpr int kBadRole = Qt::UserRole + 1;

// Locked cells look locked in every grid.
const QColor kLockedBackground(224, 224, 224);
const QColor kLockedText(96, 96, 96);

bool in_grid(const Widget& grid, int column, int row) {
  return column >= 1 && column <= grid.columns && row >= 1 && row <= grid.rows;
}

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

void apply_cell_attribs(Widget& grid, int column, int row) {
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!item) return;
  const CellAttribs& a = grid.attribs[(column - 1) * grid.rows + (row - 1)];
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const bool locked = a.editable == 0 || a.code == 12;
  if (!locked) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  // A highlight the program asks for wins over the locked grey.
  item->setBackground(a.highlight != 0 ? QBrush(colour_of(a.colour))
                      : locked         ? QBrush(kLockedBackground)
                                       : QBrush());
  item->setForeground(locked ? QBrush(kLockedText) : QBrush());
  QTableWidget* t = table_of(grid);
  // The width asked for, or what the column's texts need when that is more.
  if (a.width > 0) t->setColumnWidth(column - 1, std::max(a.width, content_width(*t, column)));
  if (a.height > 0) t->setRowHeight(row - 1, a.height);
}

void set_value_cell(Widget& grid, int column, int row, double value) {
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!item) return;
  item->setData(Qt::UserRole, value);
  item->setData(kBadRole, QVariant());
  item->setText(format_value(value, grid.chars, grid.decimals));
  fit_cell_text(grid, column, item->text());
}

// What a person typed into a value cell: a number becomes its value; a blank
// gives the cell its last value back; anything else stays as typed, and the
// cell keeps its last value and is bad until corrected.
void type_value_cell(Widget& grid, int column, int row, const QString& text) {
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!item) return;
  double v = 0;
  if (parse_double(text, v)) {
    set_value_cell(grid, column, row, v);
  } else if (text.trimmed().isEmpty()) {
    const QVariant old = item->data(Qt::UserRole);
    item->setData(kBadRole, QVariant());
    item->setText(old.isValid() ? format_value(old.toDouble(), grid.chars, grid.decimals)
                                : QString());
  } else {
    item->setData(kBadRole, true);
    item->setText(text);
    fit_cell_text(grid, column, text);
  }
}

void grid_cell_changed(int handle, QTableWidgetItem* item) {
  Widget* grid = find(handle);
  QTableWidget* t = grid ? table_of(*grid) : nullptr;
  if (!t) return;
  int column = item->column() + 1, row = item->row() + 1;
  QSignalBlocker block(t);
  if (grid->kind == Kind::value_array) {
    // A blank gives the last value back, nothing to act on; a bad text is
    // reported like a number, so that the program can name it.
    const bool blank = item->text().trimmed().isEmpty();
    type_value_cell(*grid, column, row, item->text());
    if (blank) return;
  } else {
    fit_cell_text(*grid, column, item->text());
  }
  if (grid->code != 0 && grid->edit_action != 0)
    queue_action({.code = grid->code, .widget = handle, .column = column, .row = row});
}

void grid_selection_changed(int handle) {
  Widget* grid = find(handle);
  QTableWidget* t = grid ? table_of(*grid) : nullptr;
  if (!t) return;
  int code = grid->code2 != 0 ? grid->code2 : (grid->select_action != 0 ? grid->code : 0);
  QList<QTableWidgetSelectionRange> ranges = t->selectedRanges();
  if (code == 0 || ranges.isEmpty()) return;
  const QTableWidgetSelectionRange& r = ranges.first();
  queue_action({.code = code,
                .widget = handle,
                .column = r.leftColumn() + 1,
                .row = r.topRow() + 1,
                .last_column = r.rightColumn() + 1,
                .last_row = r.bottomRow() + 1});
}

// The selected cells as text, a line per row and a tab between cells, over
// the rows and columns the selection spans (a cell not selected inside them
// is empty); the current cell when nothing is selected.
QString selected_cells_text(const QTableWidget& t) {
  const QModelIndexList picked = t.selectionModel()->selectedIndexes();
  if (picked.isEmpty()) {
    const QTableWidgetItem* item = t.currentItem();
    return item ? item->text() : QString();
  }
  int top = picked.first().row(), bottom = top, left = picked.first().column(), right = left;
  for (const QModelIndex& at : picked) {
    top = std::min(top, at.row());
    bottom = std::max(bottom, at.row());
    left = std::min(left, at.column());
    right = std::max(right, at.column());
  }
  QStringList lines;
  for (int r = top; r <= bottom; ++r) {
    QStringList cells;
    for (int c = left; c <= right; ++c) {
      const QTableWidgetItem* item = t.item(r, c);
      cells << (item && t.selectionModel()->isSelected(t.model()->index(r, c)) ? item->text()
                                                                               : QString());
    }
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

// The copy key in a grid copies its selection, as a person expects from a
// table; the table's own copies the current cell only. A cell being edited
// keeps the key for its text.
class GridCopyKey : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
      return false;
    const auto* t = qobject_cast<const QTableWidget*>(watched);
    if (!t) return false;
    copy_text_to_clipboard(ss(selected_cells_text(*t)));
    return true;
  }
};

// The cell editor of every grid. A cell is rewritten by the program while
// its editor is open (a grid redrawn after the cell before it was left by
// Tab): what the user has typed there stays, and an editor not yet typed in
// takes the new text selected, as it opened, so that typing replaces it.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) {
      QStyledItemDelegate::setEditorData(editor, index);
      return;
    }
    if (edit->isModified()) return;
    const QString text = index.data(Qt::EditRole).toString();
    if (edit->text() != text) edit->setText(text);
    edit->selectAll();
  }
};

int create_grid(Kind kind, int parent, int x, int y, int width, int height, int columns, int rows,
                int cell_width, int cell_height, std::string_view column_titles,
                std::string_view row_titles, int code, int select_code) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  auto* t = new QTableWidget(rows, columns, container_of(parent));
  t->setItemDelegate(new CellDelegate(t));
  t->installEventFilter(new GridCopyKey(t));
  t->setHorizontalHeaderLabels(split_titles(column_titles));
  if (row_titles.empty())
    t->verticalHeader()->hide();
  else if (row_titles.substr(0, 1) != "*")
    t->setVerticalHeaderLabels(split_titles(row_titles));
  if (cell_width > 0) {
    t->horizontalHeader()->setDefaultSectionSize(cell_width);
  } else {
    // Columns of the default width show their titles whole.
    for (int c = 1; c <= columns; ++c)
      t->setColumnWidth(c - 1, std::max(t->columnWidth(c - 1), content_width(*t, c)));
  }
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
  install_key_filter();  // Return in a cell commits it
  QObject::connect(t, &QTableWidget::itemChanged, t,
                   [h](QTableWidgetItem* item) { grid_cell_changed(h, item); });
  QObject::connect(t, &QTableWidget::itemSelectionChanged, t,
                   [h] { grid_selection_changed(h); });
  return h;
}

// The cell editor open in the table that holds from (or the focus), or
// nullptr: editors are the children of the table's viewport.
QWidget* open_editor(QTableWidget& t, const QObject* from) {
  for (const QObject* start : {from, static_cast<const QObject*>(QApplication::focusWidget())})
    for (const QObject* o = start; o; o = o->parent())
      if (o->parent() == t.viewport() && o->isWidgetType()) {
        auto* editor = static_cast<QWidget*>(const_cast<QObject*>(o));
        if (editor->isVisible()) return editor;
      }
  return nullptr;
}

}  // namespace

QTableWidget* table_of(const Widget& grid) { return qobject_cast<QTableWidget*>(grid.w.data()); }

int grid_holding(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    const auto* t = qobject_cast<const QTableWidget*>(o);
    if (!t) continue;
    const int h = handle_of(t);
    const Widget* g = find(h);
    const bool grid = g && (g->kind == Kind::value_array || g->kind == Kind::text_array);
    return grid && table_of(*g) == t ? h : 0;
  }
  return 0;
}

void commit_cell_edit(int grid, const QObject* from) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  QTableWidget* t = g ? table_of(*g) : nullptr;
  QWidget* editor = t ? open_editor(*t, from) : nullptr;
  if (!editor) return;
  QAbstractItemDelegate* delegate = t->itemDelegateForIndex(t->currentIndex());
  if (!delegate) return;
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void grid_return(int grid, const QObject* from) {
  commit_cell_edit(grid, from);
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  QTableWidget* t = g ? table_of(*g) : nullptr;
  if (!t) return;
  const QModelIndex at = t->currentIndex();
  // Return goes no further than the cells that take input.
  if (!at.isValid() || at.row() + 1 >= t->rowCount()) return;
  const QTableWidgetItem* below = t->item(at.row() + 1, at.column());
  if (below && (below->flags() & Qt::ItemIsEditable)) t->setCurrentCell(at.row() + 1, at.column());
}

bool user_edit_cell(Widget& grid, int column, int row, std::string_view text) {
  QTableWidget* t = table_of(grid);
  QTableWidgetItem* item = cell_item(grid, column, row);
  if (!t || !item) return false;
  // A locked cell takes nothing.
  if (!(item->flags() & Qt::ItemIsEditable)) return false;
  QSignalBlocker block(t);
  if (grid.kind == Kind::value_array) {
    type_value_cell(grid, column, row, qs(text));
  } else {
    item->setText(qs(text));
    fit_cell_text(grid, column, item->text());
  }
  t->setCurrentCell(row - 1, column - 1);
  return true;
}

}  // namespace gui

using namespace gui;

void GMDEFINEARRAYACTION(int edit, int select, int other) {
  (void)other;  // other cell events raise nothing
  kit().array_edit = edit;
  kit().array_select = select;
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

void GMSETVALUEARRAY(int grid, int first_column, int first_row, int columns, int rows,
                     const double* values) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || !values) return;
  QSignalBlocker block(g->w);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      double v = values[std::size_t(c) * rows + r];
      if (g->kind == Kind::value_array)
        set_value_cell(*g, first_column + c, first_row + r, v);
      else if (QTableWidgetItem* item = cell_item(*g, first_column + c, first_row + r)) {
        item->setText(format_value(v, g->chars, g->decimals));
        fit_cell_text(*g, first_column + c, item->text());
      }
    }
}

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
    if (parse_double(qs(text), v)) {
      set_value_cell(*g, column, row, v);
    } else if (qs(text).trimmed().isEmpty()) {
      // A blank text empties the cell: rows not in use show nothing.
      if (QTableWidgetItem* item = cell_item(*g, column, row)) {
        item->setData(kBadRole, QVariant());
        item->setText(QString());
      }
    }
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
  if (g->kind == Kind::value_array)
    value = item->data(Qt::UserRole).toDouble();
  else
    parse_double(item->text(), value);
}

bool GMENQBADCELL(int grid, int& column, int& row, std::string& text) {
  Widget* g = find_kind(grid, {Kind::value_array});
  QTableWidget* t = g ? table_of(*g) : nullptr;
  if (!t) return false;
  for (int c = 1; c <= g->columns; ++c)
    for (int r = 1; r <= g->rows; ++r) {
      const QTableWidgetItem* item = t->item(r - 1, c - 1);
      if (!item || !item->data(kBadRole).toBool()) continue;
      column = c;
      row = r;
      text = ss(item->text());
      return true;
    }
  return false;
}

void GMSETCELLATTRIBS(int grid, int column, int row, const CellAttribs& attribs) {
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || column < 0 || row < 0 || column > g->columns || row > g->rows) return;
  QSignalBlocker block(g->w);
  int c1 = column == 0 ? 1 : column, c2 = column == 0 ? g->columns : column;
  int r1 = row == 0 ? 1 : row, r2 = row == 0 ? g->rows : row;
  for (int c = c1; c <= c2; ++c)
    for (int r = r1; r <= r2; ++r) {
      g->attribs[std::size_t(c - 1) * g->rows + (r - 1)] = attribs;
      apply_cell_attribs(*g, c, r);
    }
}

void GMENQCELLATTRIBS(int grid, int column, int row, CellAttribs& attribs) {
  attribs = CellAttribs{};
  Widget* g = find_kind(grid, {Kind::value_array, Kind::text_array});
  if (!g || !in_grid(*g, column, row)) {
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
  if (!g || !in_grid(*g, first_column, first_row) || !in_grid(*g, last_column, last_row)) return;
  QTableWidget* t = table_of(*g);
  QSignalBlocker block(t);
  t->clearSelection();
  t->setRangeSelected(
      QTableWidgetSelectionRange(first_row - 1, first_column - 1, last_row - 1, last_column - 1),
      true);
}

}  // namespace varnok
