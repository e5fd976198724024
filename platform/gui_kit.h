// The widget kit: windows, controls, grids, trees, graphics frames, boxes and
// the action wait, under the names the kit publishes them.
//
// Widgets are small integer handles (0 = none). Positions are pixels within
// the parent (or layout-grid units while the grid mode is 1). Erasing handle
// 0 or a stale handle does nothing; enquiries on a missing widget give blanks
// or zeros. Widget states: -1 hidden, 0 greyed, 1 active, 2 active and on.
// Only user input queues actions: what the program sets never does.
// "|" breaks lines in box texts and multi-line text widgets.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// --- Start and end ---------------------------------------------------------
void GMINITIALIZEMENU();
void GMCLOSEMENU();  // destroys every widget; the kit can be started again
void GMSETGUIGRIDMODE(int mode);  // 0 pixels, 1 layout-grid units
void GMENQGUIGRID(int& unit_width, int& unit_height);  // one grid unit, pixels
void GMMANAGE();                                       // shows the master window

// --- Creation --------------------------------------------------------------
int GMCREATEMASTERWINDOW(int x, int y, int width, int height, std::string_view title,
                         std::string_view icon = {}, int resize_code = 0);
// A window of its own over parent; code is raised on its close request
// (action reason 2).
int GMCREATECOMPLEXDIALOGUEBOX(int parent, int x, int y, int width, int height,
                               std::string_view title, std::string_view icon = {},
                               int code = 0);
// A panel created in a tab box is a new page of it, titled by title.
int GMCREATEPANEL(int parent, int x, int y, int width, int height, std::string_view title = {});
int GMCREATETABDIALOGUEBOX(int parent, int x, int y, int width, int height, int code = 0);
// Scrolls the tab bar of the page's tab box until the page's tab shows whole
// (as far as the bar is wide), without choosing the page.
void show_page_tab(int page);
// A panel whose children lie on a content of content_width x content_height
// pixels: where the panel is smaller, it scrolls, so that every child stays
// reachable; its up-and-down bar narrows to the room beside the content
// (not below 10 pixels). Positions of its children are within the content.
int create_scroll_panel(int parent, int x, int y, int width, int height, int content_width,
                        int content_height);
// The room a master window leaves for its panels between its menu bar and
// its status bar, pixels.
void window_client_size(int window, int& width, int& height);
// Tab moves from each widget to the next in this order (widgets of the
// same window). A widget left out of the chain still takes the focus when
// clicked.
void set_tab_chain(std::initializer_list<int> widgets);
void leave_tab_chain(int widget);
// Pane edges in pixels from the left; -1 runs to the right edge.
int GMCREATESTATUSBAR(int parent, int panes, const std::vector<int>& edges);
int GMCREATEPROGRESSBAR(int parent, int x, int y, int width, int height, int low = 0,
                        int high = 100);
int GMCREATEPUSHBUTTON(int parent, int x, int y, int width, int height, std::string_view text,
                       std::string_view tooltip = {}, int code = 0);
// Inside a radio box a toggle is one of its exclusive buttons.
int GMCREATETOGGLEBUTTON(int parent, int x, int y, int width, int height, std::string_view text,
                         int code = 0, int on = 0);
int GMCREATERADIOBOX(int parent, int x, int y, int width, int height, std::string_view title = {});

// Text entry modes.
constexpr int GTEXT_DISPLAY = 0;    // a label
constexpr int GTEXT_EDIT = 1;       // one editable line
constexpr int GTEXT_MULTILINE = 2;  // a multi-line text field
int GMCREATETEXTENTRY(int parent, int x, int y, int width, int height, std::string_view text,
                      int max_chars = 0, int mode = GTEXT_DISPLAY, int code = 0);
// Value format: chars wide, decimals after the point (0: an integer entry,
// -1: general format). Typed values are held within lower and upper.
int GMCREATEVALUEENTRY(int parent, int x, int y, int width, int height, double value,
                       int chars, int decimals, double lower = -1e300, double upper = 1e300,
                       int code = 0);
// A drop-down list; code is raised when the user chooses an entry.
int GMCREATECOMBOBOX(int parent, int x, int y, int width, int height, int code = 0);
// Grids: titles joined by "|" ("*digits": automatic row numbers, empty: none);
// code is raised on a cell edit, select_code (when not 0) on a cell selection.
int GMCREATEVALUEARRAY(int parent, int x, int y, int width, int height, int columns, int rows,
                       int cell_width, int cell_height, std::string_view column_titles,
                       std::string_view row_titles, int code = 0, int select_code = 0);
int GMCREATETEXTARRAY(int parent, int x, int y, int width, int height, int columns, int rows,
                      int cell_width, int cell_height, std::string_view column_titles,
                      std::string_view row_titles, int code = 0, int select_code = 0);
int GMCREATEICON(int parent, int x, int y, int width, int height, std::string_view icon,
                 std::string_view tooltip = {}, int code = 0);

// Menus.
int GMCREATEMENUBAR(int parent);
int GMCREATEPULLDOWNMENU(int parent, std::string_view title, char mnemonic = 0);
int GMCREATEMENUSEPARATOR(int parent);
int GMCREATEMENUENTRY(int parent, std::string_view text, char mnemonic = 0, int code = 0);

// Trees. Entry code 1 makes a root, -2 a child of parent (an entry or the box).
// code is raised on a click, code2 on a double click.
int GMCREATETREEVIEWBOX(int parent, int x, int y, int width, int height, int s1 = 0, int s2 = 0,
                        int s3 = 0, int s4 = 0, int s5 = 0, int s6 = 0);
int GMCREATETREEENTRY(int parent, int entry_code, std::string_view label, int code = 0,
                      int code2 = 0);
// Actions on a tree entry: 0 select it, 1 collapse, 2 expand.
void GMTREEVIEWACTION(int entry, int action);
void GMSETTREEVIEWLABEL(int entry, std::string_view label);

// Graphics frames: world limits x1..x2, y1..y2; s1..s4 are the kit's further
// settings; code is raised by a click in the frame.
int GMCREATEGRAPHICSFRAME(int parent, int x, int y, int width, int height, double x1, double x2,
                          double y1, double y2, int s1 = 0, int s2 = 0, int s3 = 0, int s4 = 5,
                          int code = 0);
void GMACTIVATEGRAPHICSFRAME(int frame);  // the graphics kit draws into it from now on
void GMENQGRAPHICSFRAMEBOUNDS(int frame, double& x1, double& x2, double& y1, double& y2);
void GMSETGRAPHICSFRAMEBOUNDS(int frame, double x1, double x2, double y1, double y2);

// --- Actions ---------------------------------------------------------------
struct ActionState {
  int code = 0;
  int widget = 0;
  int column = 0, row = 0;            // a cell edit, or the first cell of a selection
  int last_column = 0, last_row = 0;  // the last cell of a selection
  int pointer_x = 0, pointer_y = 0;   // pixels within the widget
  int reason = 0;                     // window actions: 1 resized, 2 close request
};

void GMDEFINECALLBACK(int widget, int code);
// Key code -3 is the right mouse button; 13 Enter, 535 cursor up, 536 cursor
// down. Code 0 removes the binding.
void GMDEFINEKEYCALLBACK(int key, int code);
// Raises code every period milliseconds; period 0 stops it. Timers do not run
// in scripted mode.
void GMDEFINETIMERCALLBACK(int period_ms, int code);
// Which grid events raise a code for grids made afterwards (flags 1 on).
void GMDEFINEARRAYACTION(int edit, int select, int other);
// Waits for the next user action and returns its code (-1 once a script has
// failed or run out).
int GMACTION();
void GMENQACTIONSTATE(ActionState& state);
// Without waiting: whether an action with this code is pending; a pending one
// is taken (and becomes the action state).
bool GMCHECKCALLBACK(int code);
void GMFLUSHCALLBACKQUEUE();

// --- State -----------------------------------------------------------------
void GMSETWIDGETSTATUS(int widget, int state);
void GMENQWIDGETSTATUS(int widget, int& state);
void GMDRAWWIDGET(int widget);
void GMERASEWIDGET(int widget);  // destroys the widget and all it holds
void GMDRAWWINDOW(int window);
void GMREMOVEWINDOW(int window);  // hides it; GMERASEWIDGET destroys it

struct WidgetProp {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, within the parent
  // Window title, page tab text, caption or label; a grid's column titles,
  // each followed by "|".
  std::string title;
};
void GMENQWIDGETPROP(int widget, WidgetProp& prop);
void GMSETWIDGETPROP(int widget, const WidgetProp& prop);

struct WidgetInfo {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, within the parent
  int on_view = 0;     // 1 when shown (a tab page: the page on show)
  int state = 0;       // as GMENQWIDGETSTATUS
  int chars = 0;       // value format of a value entry or value grid
  int decimals = -1;
};
void GMENQWIDGETINFO(int widget, WidgetInfo& info);
// Sets the value format and, with on_view 1, brings a tab page to the front.
void GMSETWIDGETINFO(int widget, const WidgetInfo& info);

// --- Values ----------------------------------------------------------------
// Modes: 0 sets entry n's text (n 0: adds it last), 2 selects entry n (n 0:
// none), -2 empties.
void GMSETLISTENTRY(int list, int mode, int n = 0, std::string_view text = {});
// 2 when entry n is selected, 1 when it exists, -1 when there is none;
// n 0: the shown text of a drop-down list.
int GMENQLISTENTRY(int list, int n, std::string& text);
void GMENQLISTSTATUS(int list, int& entries, int& state, int& selected);
void GMSETVALUESETTING(int entry, double value);
void GMENQVALUESETTING(int entry, double& value);
void GMENQVALUESETTING(int entry, int& value);
void GMSETTEXTSETTING(int widget, std::string_view text);
void GMENQTEXTSETTING(int widget, std::string& text);
void GMSETTOGGLESWITCH(int toggle, int on);
void GMENQTOGGLESWITCH(int toggle, int& on);
void GMSETPROGRESSVALUE(int bar, int value);

// Whether a value entry holds a typed text that is not one number, or a
// number outside the entry's limits (and that text); the entry keeps it,
// and its last value, until corrected.
bool GMENQBADENTRY(int entry, std::string& text);
// What is wrong with a value entry's bad text ("" when it holds none):
// number_fault's line, or "\"40\" is outside the range 0 to 30".
std::string entry_fault(int entry);
// A value entry that sends its action code also when the text typed is no
// number (by default it sends none then), so that the program can refuse
// the text at once.
void set_entry_acts_on_bad(int entry, bool on);
// True, after naming it in the box "Input error" (as bad_number_message
// builds it, where naming the entry, with entry_fault's line) with the
// cursor put into the entry, when the value entry holds a bad text.
bool refuse_bad_entry(int entry, std::string_view where);

// --- Typed numbers -----------------------------------------------------------
// Every value entry and value grid reads what the user typed this way, and a
// text grid's numbers should be read so too: exactly one finite number, with
// blanks around it and a Fortran exponent ("1.5D3") allowed, whatever the
// locale. A comma never ends a number nor stands for a point.
bool read_number(std::string_view text, double& value);
// The line of a message that says what is wrong with a typed text, or ""
// when it is one number: a decimal comma is named as such.
std::string number_fault(std::string_view text);
// "Error in input data " + where + "|" + the fault + "|Please correct and
// retry": where names the cell ("(Omega) for N2").
std::string bad_number_message(std::string_view where, std::string_view text);
// The same box text for a fault the caller names ("\"50\" is outside the
// range 1 to 20").
std::string input_fault_message(std::string_view where, std::string_view fault);
// A value as a message quotes it: up to ten significant digits, no
// trailing zeros ("12000", "0.25").
std::string message_number(double v);
// "Row 2 has no pressure" or "Rows 11, 12 have no pressure" (what: "no
// pressure"); empty when there are no rows.
std::string rows_phrase(const std::vector<int>& rows, std::string_view what);

// Grids, cells as (grid, column, row), 1-based; arrays hold the block by
// column (columns x rows values).
void GMSETVALUEARRAY(int grid, int first_column, int first_row, int columns, int rows,
                     const double* values);
void GMENQVALUEARRAY(int grid, int first_column, int first_row, int columns, int rows,
                     double* values);
void GMSETTEXTARRAY(int grid, int first_column, int first_row, int columns, int rows,
                    const std::string* texts);
void GMENQTEXTARRAY(int grid, int first_column, int first_row, int columns, int rows,
                    std::string* texts);
void GMSETCELLSETTING(int grid, int column, int row, double value);
void GMSETCELLSETTING(int grid, int column, int row, std::string_view text);
// A value grid gives the value exactly as set (and its shown text); a text
// grid gives the text as typed (and its value when it reads as one number).
void GMENQCELLSETTING(int grid, int column, int row, double& value, std::string& text);
// The first cell of a value grid, by columns, whose typed text is not one
// number; false when there is none. Such a cell keeps what was typed and its
// last value until a number is typed or set into it.
bool GMENQBADCELL(int grid, int& column, int& row, std::string& text);

struct CellAttribs {
  int width = 0, height = 0;  // pixels; 0 leaves the size
  int code = 10;              // 10 normal, 12 locked
  int editable = 1;           // code 12 is never editable; a locked cell shows greyed
  int highlight = 0;          // 1: background in the highlight colour
  int colour = 0;             // highlight colour code
};
// Column or row 0: every column or row.
void GMSETCELLATTRIBS(int grid, int column, int row, const CellAttribs& attribs);
void GMENQCELLATTRIBS(int grid, int column, int row, CellAttribs& attribs);
void GMSETACTIVECELL(int grid, int column, int row);
void GMSELECTARRAYCELLS(int grid, int first_column, int first_row, int last_column,
                        int last_row);
// Display width in pixels of a text in the kit's font; 0 when it is blank.
void GMENQTEXTLENGTH(std::string_view text, int& width);

// --- Boxes -----------------------------------------------------------------
// Buttons 0 OK, 1 OK and Cancel, 3 Yes and No, 4 Yes, No and Cancel.
// Replies 4 OK, 6 Yes, 1 Cancel, 7 No. The icon is shown as asked.
constexpr int BOX_ICON_NONE = 0;
constexpr int BOX_ICON_INFORMATION = 1;
constexpr int BOX_ICON_WARNING = 2;
constexpr int BOX_ICON_QUESTION = 3;
constexpr int BOX_ICON_ERROR = 4;
int GMDISPLAYMESSAGEBOX(std::string_view title, std::string_view text, int icon, int buttons);
void GUIMSG(std::string_view title, std::string_view text, int icon, int buttons, int& reply);
void GMDISPLAYINFOBOX(std::string_view title, std::string_view text);
// name and folder in and out; filter: pattern and description pairs joined by
// "|"; mode 0 open, 1 save. A blank name on return: cancelled. In save mode
// an existing file is not questioned here: the caller asks.
void GMFILEBROWSER(std::string& name, std::string& folder, std::string_view filter, int mode,
                   std::string_view title);

// --- Text, status bar, help, focus, cursor, clipboard ------------------------
struct FontAttribs {
  std::string name;  // "" leaves the family
  int size = 0;      // points; 0 leaves the size
  int bold = 0, italic = 0, underline = 0;
  int paragraph = 0;  // left indent, twips
};
// Applies to the selected text of a multi-line field (all of it when nothing
// is selected).
void GMSETFONTATTRIBS(int widget, const FontAttribs& attribs);
void GMENQFONTATTRIBS(int widget, FontAttribs& attribs);
// Character positions from 0; a range past the end selects up to the end.
void GMSETSELECTEDTEXTRANGE(int widget, int first, int last);
void GMSAVETEXTTOFILE(int widget, std::string_view path, int& status);
void GMSETTEXTPANES(int status_bar, int panes, const std::vector<int>& edges);
void GMSETSTATUSBARTEXT(int status_bar, int pane, std::string_view text);  // pane from 0
void GMSETWIDGETHELP(int widget, std::string_view text);
void GMSETACTIVEWIDGET(int widget);
// The widget under the last right click, else the one with the input focus.
void GMENQACTIVEWIDGET(int& widget);
// widget -1: all windows; cursor -1 busy, 0 normal.
void GMSETGUICURSOR(int widget, int cursor, int option = 0);
void GMCOPYTEXTTOCLIPBOARD(int widget);  // a grid as tab-separated rows
void GMCOPYGRAPHICSTOCLIPBOARD(int frame);

}  // namespace varnok
