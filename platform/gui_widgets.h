// The widget kit's handle table and action queue, and what each part of the
// kit offers the others. Internal to platform/.
//
// The parts, from the bottom up: the table (gui_table.cpp); grids
// (gui_grids.cpp), entry widgets (gui_entries.cpp) and graphics frames
// (gui_frames.cpp), which use the table only; windows and menus
// (gui_windows.cpp), whose enquiries cover every kind of widget; trees and
// lists (gui_lists.cpp); the event loop (gui_actions.cpp) on top.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui_kit.h"

class QWidget;
class QAction;
class QMenu;
class QTableWidget;
class QTabWidget;
class QTreeWidgetItem;
class QButtonGroup;

namespace varnok::gui {

enum class Kind {
  master, dialogue, panel, page, tab_box, status_bar, progress_bar, push_button, toggle,
  radio_box, text_entry, value_entry, combo, value_array, text_array, icon, menu_bar, pulldown,
  separator, menu_entry, tree_box, tree_entry, graphics_frame,
};

struct Widget {
  Kind kind = Kind::panel;
  int handle = 0;
  int parent = 0;
  std::vector<int> children;
  QPointer<QWidget> w;          // null for menu items and tree entries
  QPointer<QWidget> container;  // where children go (a window's client area)
  QPointer<QAction> action;     // menu entries and pull-down menus
  QPointer<QMenu> menu;         // pull-down menus
  QButtonGroup* group = nullptr;   // radio boxes, owned by the box widget
  QTreeWidgetItem* item = nullptr;  // tree entries, owned by the tree
  int code = 0, code2 = 0;
  int state = 1;
  int text_mode = 0;
  double value = 0, lower = -1e300, upper = 1e300;  // value entries
  bool bad = false;  // a value entry's typed text is no number (value: the last one)
  bool acts_on_bad = false;  // a value entry sends its code for a bad text too
  int chars = 0, decimals = -1;                      // value format
  int columns = 0, rows = 0;                         // grids
  std::vector<CellAttribs> attribs;                  // grids, by column
  double bounds[4] = {0, 0, 0, 0};                   // graphics frames: x1, x2, y1, y2
  double world[4] = {0, 0, 0, 0};                    // graphics frames: limits at creation
  int low = 0, high = 100;                           // progress bars
  int edit_action = 1, select_action = 0;            // grids: which events raise a code
  bool shown_once = false;                           // dialogue boxes
};

// --- The table (gui_table.cpp) ----------------------------------------------

// One layout-grid unit, pixels.
inline constexpr int kGridUnitWidth = 20;
inline constexpr int kGridUnitHeight = 25;

struct KitState {
  std::map<int, std::unique_ptr<Widget>> widgets;
  int next_handle = 1;
  int grid_mode = 0;
  int array_edit = 1, array_select = 0;
  int busy = 0;
};
KitState& kit();

Widget* find(int handle);
Widget* find_kind(int handle, std::initializer_list<Kind> kinds);
// Adds a widget to the table under its parent and returns its handle.
int add(std::unique_ptr<Widget> widget);
// Handle of the widget the Qt object belongs to (0 if none).
int handle_of(const QObject* object);

struct Geometry {
  int x, y, width, height;
};
// Layout-grid units or pixels, as GMSETGUIGRIDMODE says, to pixels.
Geometry to_pixels(int x, int y, int width, int height);
// Where the children of a widget go.
QWidget* container_of(int parent);
// Places a child at its position within the parent and shows it.
std::unique_ptr<Widget> placed(Kind kind, int parent, QWidget* w, int x, int y, int width,
                               int height);

QString qs(std::string_view text);
// A title, caption, menu text or tree label as shown: without trailing blanks,
// as the graphics texts are drawn.
QString title_text(std::string_view text);
std::string ss(const QString& text);
// "|" as line breaks.
QString with_breaks(std::string_view text);
// "|"-separated titles, each as shown.
QStringList split_titles(std::string_view titles);
// A value in a value format.
QString format_value(double value, int chars, int decimals);
// A finite number, Fortran exponents ("1.5D3") accepted; false leaves value.
bool parse_double(const QString& text, double& value);

// The tab box of a page; the tab box's page index of a page widget, -1 if
// none; the page on view recorded in the transcript.
QTabWidget* tab_of_page(const Widget& page);
int page_index(const Widget& page);
void record_page(Widget& tab_box);

// Queues a user action; the event loop hands the queue out.
void queue_action(const ActionState& state);
std::deque<ActionState>& pending_actions();

// Effects a person causes, shared by Qt's signals and the script: they change
// the widget and record what is seen, and never queue anything themselves.
// Each lives with its kind of widget.

// --- Windows and menus (gui_windows.cpp) -------------------------------------

void user_choose_page(Widget& tab_box, int index);

// --- Entry widgets (gui_entries.cpp) -----------------------------------------

void user_type_text(Widget& entry, std::string_view text);
void user_click_toggle(Widget& toggle);

// --- Grids (gui_grids.cpp) ---------------------------------------------------

QTableWidget* table_of(const Widget& grid);
bool user_edit_cell(Widget& grid, int column, int row, std::string_view text);
// The grid whose table, or cell editor, an object is (0 none).
int grid_holding(const QObject* object);
// What an open cell editor of the grid holds goes into its cell, as leaving
// the cell would do, so that the grid's code comes before anything after.
void commit_cell_edit(int grid, const QObject* from);
// Return in a grid that binds no key: the cell is committed and the cursor
// goes one row down (it stays in the last row).
void grid_return(int grid, const QObject* from);

// --- Trees and lists (gui_lists.cpp) -----------------------------------------

void user_choose_list_entry(Widget& list, int index);
void user_click_tree_entry(Widget& entry);

// --- Graphics frames (gui_frames.cpp) ----------------------------------------

// Repaints a frame whose display list changed.
void repaint_frame(int frame);

// --- The event loop (gui_actions.cpp) ----------------------------------------

void set_right_clicked(int handle);
// The filter that turns bound keys and right clicks into actions.
void install_key_filter();

}  // namespace varnok::gui
