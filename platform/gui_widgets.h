// The widget kit's handle table and action queue. Internal to platform/.
#pragma once

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui_kit.h"

class QWidget;
class QAction;
class QMenu;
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
  int chars = 0, decimals = -1;                      // value format
  int columns = 0, rows = 0;                         // grids
  std::vector<CellAttribs> attribs;                  // grids, by column
  double bounds[4] = {0, 0, 0, 0};                   // graphics frames: x1, x2, y1, y2
  double world[4] = {0, 0, 0, 0};                    // graphics frames: limits at creation
  int low = 0, high = 100;                           // progress bars
  int edit_action = 1, select_action = 0;            // grids: which events raise a code
  bool shown_once = false;                           // dialogue boxes
};

Widget* find(int handle);
Widget* find_kind(int handle, std::initializer_list<Kind> kinds);
// Adds a widget to the table under its parent and returns its handle.
int add(std::unique_ptr<Widget> widget);

// Queues a user action.
void queue_action(const ActionState& state);

QString qs(std::string_view text);
// A title, caption, menu text or tree label as shown: without trailing blanks,
// as the graphics texts are drawn.
QString title_text(std::string_view text);
std::string ss(const QString& text);
// "|" as line breaks.
QString with_breaks(std::string_view text);
// A value in a value format.
QString format_value(double value, int chars, int decimals);

// Effects a person causes, shared by Qt's signals and the script: they change
// the widget and record what is seen, and never queue anything themselves.
void user_choose_list_entry(Widget& list, int index);
void user_type_text(Widget& entry, std::string_view text);
void user_click_toggle(Widget& toggle);
void user_choose_page(Widget& tab_box, int index);
bool user_edit_cell(Widget& grid, int column, int row, std::string_view text);
void user_click_tree_entry(Widget& entry);
void set_right_clicked(int handle);

// The tab box's page index of a page widget, -1 if none.
int page_index(const Widget& page);
void record_page(Widget& tab_box);

// Handle of the widget the Qt object belongs to (0 if none).
int handle_of(const QObject* object);

}  // namespace varnok::gui
