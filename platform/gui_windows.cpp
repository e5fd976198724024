// Windows and menus: the master window, dialogue boxes, panels, tab boxes,
// status and progress bars, menus; the start and end of the kit; and the
// state, property and geometry enquiries that hold for every kind of widget.

#include "platform/gui_kit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProxyStyle>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/frame_bridge.h"
#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/script.h"
#include "platform/system_services.h"
#include "platform/vector_state.h"

namespace varnok {
namespace gui {
namespace {

// Builds windows, menus and bars from Qt objects and lets the program steer them by handle. A
// create call makes the Qt object, fills a record with kind, parent and action code, and passes it
// to add; later calls look the handle up and do nothing if it is gone. What the user does to
// windows, tabs and menus reaches the program as entries in the action queue. Page changes and
// resizes made by the program are kept out of that queue by signal blockers and a remembered size.
// Erasing removes the records first, then the Qt objects.
class MasterWindow : public QMainWindow {
 public:
  int handle = 0;
  int resize_code = 0;
  // The size the program has just given the window, until its resize event
  // arrives: that one is the program's own and raises no action. Any later
  // event, to whatever size, is the user's.
  QSize program_size;

  void set_program_geometry(const QRect& g) {
    // The size is remembered only when a resize event will follow: the size differs, or an event
    // still waits because the window was not shown yet. Otherwise the mark would linger and
    // swallow a later resize by the user to that same size.
    if (g.size() != size() || testAttribute(Qt::WA_PendingResizeEvent)) program_size = g.size();
    setGeometry(g);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    const bool own = program_size.isValid() && e->size() == program_size;
    // The mark serves one event. After the program asks for 800 x 600, the event with that size is
    // silent, and the next one, at 700 x 500, queues the code.
    program_size = QSize();
    if (resize_code != 0 && !own)
      queue_action({.code = resize_code, .widget = handle, .reason = 1});
  }
  void closeEvent(QCloseEvent* e) override {
    // The program decides: the close box asks to leave, as Exit does.
    e->ignore();
    queue_action({.code = -1, .widget = handle, .reason = 2});
  }
};

// A scroll bar of another thickness than the style's.
class BarExtentStyle : public QProxyStyle {
 public:
  explicit BarExtentStyle(int extent) : extent(extent) {}
  int extent;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Only the thickness is answered here; every other measure comes from the underlying style.
    if (metric == PM_ScrollBarExtent) return extent;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};
// The thinnest scroll bar, in pixels, that create_scroll_panel will make; with less room the
// style's own thickness stays.
constexpr int kLeastBarExtent = 10;

class DialogueWindow : public QDialog {
 public:
  int handle = 0;
  int code = 0;
  QScrollArea* scroll = nullptr;  // only for a box larger than the screen

  // Escape reaches a QDialog as reject, which would hide the box without the program knowing. It
  // takes the same way as the close box instead.
  void reject() override { request_close(); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    // The scroll area is in no layout, so it has to follow the window's size by hand.
    if (scroll) scroll->setGeometry(rect());
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    request_close();
  }

 private:
  void request_close() {
    // A box without a code asks with -1, as the master window's close box does. The box stays open
    // until the program removes it.
    queue_action({.code = code != 0 ? code : -1, .widget = handle, .reason = 2});
  }
};

QString with_mnemonic(std::string_view text, char mnemonic) {
  QString t = title_text(text);
  // Ampersands of the text are doubled so that Qt shows them, and this must come before the marker
  // goes in, or the marker would be doubled too. "Save & Exit" with 'E' becomes "Save && &Exit".
  t.replace("&", "&&");
  if (mnemonic == 0) return t;
  int at = t.indexOf(QChar(mnemonic));
  // The letter in its own case wins; failing that, either case will do, so 'F' marks the f of
  // "Open file". A letter not in the text leaves the title unmarked.
  if (at < 0) at = t.indexOf(QChar(mnemonic), 0, Qt::CaseInsensitive);
  if (at >= 0) t.insert(at, '&');
  return t;
}

// Removes a widget's record and those of everything it holds.
void forget(int handle) {
  KitState& s = kit();
  auto it = s.widgets.find(handle);
  if (it == s.widgets.end()) return;
  std::vector<int> children = it->second->children;
  for (int child : children) forget(child);
  // The graphics side hears of the loss while the frame's record is still in the table. The Qt
  // objects are not touched here; GMERASEWIDGET deletes them afterwards.
  if (it->second->kind == Kind::graphics_frame) graphics_frame_erased(handle);
  s.widgets.erase(handle);
}

bool is_window(const Widget& w) { return w.kind == Kind::master || w.kind == Kind::dialogue; }

// State -1 hides, 0 shows but disables, 1 enables, and 2 also ticks a menu entry or a checkable
// button. The state is recorded even when there is no Qt object to apply it to.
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
          // An entry becomes checkable when it is first ticked, so entries that never get state 2
          // show no check mark column of their own.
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
      // Hiding or disabling a tab can move the tab box to another page. Unblocked, the
      // currentChanged handler would queue the box's code as if the user had chosen the page.
      QSignalBlocker block(tab);
      tab->setTabVisible(index, state != -1);
      tab->setTabEnabled(index, state >= 1);
      // Any state from 1 up brings the page to the front. The blocked handler cannot record the
      // change, so it is recorded by hand, and only if the page was not already in front.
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
  if (is_window(rec)) {
    // A window is hidden here but not shown: a state of 0 or more leaves that to GMMANAGE or
    // GMDRAWWINDOW.
    if (state == -1) rec.w->hide();
    rec.w->setEnabled(state >= 1);
    return;
  }
  rec.w->setVisible(state != -1);
  rec.w->setEnabled(state >= 1);
  if (state == 2)
    if (auto* b = qobject_cast<QAbstractButton*>(rec.w.data()); b && b->isCheckable()) {
      // Ticking by the program must not send the signals that a click sends.
      QSignalBlocker block(b);
      b->setChecked(true);
    }
}

}  // namespace

// The index counts from 1, Qt's from 0; one outside the pages is ignored.
void user_choose_page(Widget& tab_box, int index) {
  auto* tab = qobject_cast<QTabWidget*>(tab_box.w.data());
  if (!tab || index < 1 || index > tab->count()) return;
  {
    // The currentChanged handler records the page as well, so without the block the transcript
    // would get it twice.
    QSignalBlocker block(tab);
    tab->setCurrentIndex(index - 1);
  }
  record_page(tab_box);
}

}  // namespace gui

using namespace gui;

void GMINITIALIZEMENU() {
  qt_app();
  set_frame_repaint_hook(&repaint_frame);
}

void GMCLOSEMENU() {
  KitState& s = kit();
  // The handles are gathered first because GMERASEWIDGET takes records out of the very map being
  // walked. Erasing the top widgets takes their descendants along.
  std::vector<int> tops;
  for (auto& [h, w] : s.widgets)
    if (w->parent == 0) tops.push_back(h);
  for (int h : tops) GMERASEWIDGET(h);
  s.grid_mode = 0;
  // Qt stacks override cursors, so each one still set must be taken off singly.
  while (s.busy > 0) {
    QApplication::restoreOverrideCursor();
    --s.busy;
  }
}

// Any mode but 1 counts as pixels. The mode acts through to_pixels when widgets are made;
// GMSETWIDGETPROP takes its numbers as pixels in either mode.
void GMSETGUIGRIDMODE(int mode) { kit().grid_mode = mode == 1 ? 1 : 0; }

void GMENQGUIGRID(int& unit_width, int& unit_height) {
  unit_width = kGridUnitWidth;
  unit_height = kGridUnitHeight;
}

void GMMANAGE() {
  VectorStateGuard clean_on_return;
  // Only master windows come up here. Dialogue boxes wait for GMDRAWWINDOW, and a master window in
  // state -1 stays hidden.
  for (auto& [h, w] : kit().widgets)
    if (w->kind == Kind::master && w->w && w->state != -1) w->w->show();
  if (!script_active()) QApplication::processEvents();
}

int GMCREATEMASTERWINDOW(int x, int y, int width, int height, std::string_view title,
                         std::string_view icon, int resize_code) {
  (void)icon;  // the program's icon resource has no counterpart
  qt_app();
  auto* w = new MasterWindow;
  Geometry g = to_pixels(x, y, width, height);
  w->resize_code = resize_code;
  w->setWindowTitle(title_text(title));
  w->set_program_geometry(QRect(g.x, g.y, g.width, g.height));
  auto* client = new QWidget(w);
  // Children go into the central widget, beside the menu and status bars, so the room for them can
  // be smaller than the window.
  w->setCentralWidget(client);
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::master;
  rec->w = w;
  rec->container = client;
  rec->code = resize_code;
  int h = add(std::move(rec));
  // The handle exists only after add, and the window needs it to name itself in the actions it
  // queues.
  w->handle = h;
  return h;
}

int GMCREATECOMPLEXDIALOGUEBOX(int parent, int x, int y, int width, int height,
                               std::string_view title, std::string_view icon, int code) {
  (void)icon;
  qt_app();
  Widget* p = find(parent);
  // The parent may be any widget; the window it stands in becomes the owner. With no such parent
  // the box is a window without owner.
  QWidget* owner = p && p->w ? p->w->window() : nullptr;
  auto* w = new DialogueWindow;
  if (owner) {
    // The dialogue flag keeps the box a window of its own although it is now a child of the owner,
    // which deletes it when it goes.
    w->setParent(owner, Qt::Dialog);
  }
  w->setWindowTitle(title_text(title));
  Geometry g = to_pixels(x, y, width, height);
  auto rec = std::make_unique<Widget>();
  // A box larger than the screen keeps its layout and scrolls, so that every
  // row stays reachable even where no window manager lets it be resized.
  const QRect screen = QApplication::primaryScreen()
                           ? QApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, g.width, g.height);
  // A box of 1000 x 1400 on a screen with 1280 x 1000 free becomes a window of 1000 x 1000, while
  // its content keeps the full 1400 and scrolls.
  if (g.width > screen.width() || g.height > screen.height()) {
    auto* scroll = new QScrollArea(w);
    auto* content = new QWidget;
    content->resize(std::max(g.width, 0), std::max(g.height, 0));
    scroll->setWidget(content);
    scroll->setFrameShape(QFrame::NoFrame);
    g.width = std::min(g.width, screen.width());
    g.height = std::min(g.height, screen.height());
    scroll->setGeometry(0, 0, g.width, g.height);
    w->scroll = scroll;
    // Children must go into the scrolled content; placed on the window itself they would not
    // scroll.
    rec->container = content;
  }
  w->setGeometry(g.x, g.y, g.width, g.height);
  w->code = code;
  rec->kind = Kind::dialogue;
  rec->parent = parent;
  rec->w = w;
  rec->code = code;
  int h = add(std::move(rec));
  w->handle = h;
  return h;
}

int GMCREATEPANEL(int parent, int x, int y, int width, int height, std::string_view title) {
  Widget* p = find(parent);
  // On a tab box the panel becomes a page: position and size are ignored, since the tab box lays
  // its pages out itself.
  if (p && p->kind == Kind::tab_box) {
    auto* tab = qobject_cast<QTabWidget*>(p->w.data());
    auto* page = new QWidget;
    {
      // The first page added becomes the current one, and the signal for that would queue the
      // box's code before the user did anything.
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
  // The title decides the Qt class for good: a panel made without one is a plain frame, and
  // GMSETWIDGETPROP cannot give it a title later.
  if (!title.empty()) {
    w = new QGroupBox(title_text(title), container_of(parent));
  } else {
    auto* frame = new QFrame(container_of(parent));
    w = frame;
  }
  return add(placed(Kind::panel, parent, w, x, y, width, height));
}

int create_scroll_panel(int parent, int x, int y, int width, int height, int content_width,
                        int content_height) {
  auto* scroll = new QScrollArea(container_of(parent));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The up-and-down bar takes the room the panel has beside its content, as
  // far as that is wide enough to use, so that a content about as wide as
  // the panel needs no second bar.
  const int beside = width - content_width;
  auto* style = new BarExtentStyle(scroll->verticalScrollBar()->style()->pixelMetric(
      QStyle::PM_ScrollBarExtent, nullptr, scroll->verticalScrollBar()));
  // setStyle does not take ownership, so the scroll area owns the style and deletes it, used or
  // not.
  style->setParent(scroll);
  // A panel 200 wide with content of 186 leaves 14, so a 16 pixel bar is thinned to 14. With 5
  // left, below the least thickness, the style's bar stays.
  if (beside >= kLeastBarExtent && beside < style->extent) {
    style->extent = beside;
    scroll->verticalScrollBar()->setStyle(style);
  }
  auto* content = new QWidget;
  content->resize(std::max(content_width, 0), std::max(content_height, 0));
  scroll->setWidget(content);
  auto rec = placed(Kind::panel, parent, scroll, x, y, width, height);
  rec->container = content;
  return add(std::move(rec));
}

void window_client_size(int window, int& width, int& height) {
  // Both sizes stay 0 when the handle is no window.
  width = height = 0;
  Widget* rec = find_kind(window, {Kind::master, Kind::dialogue});
  if (!rec || !rec->w) return;
  QWidget* client = rec->container ? rec->container.data() : rec->w.data();
  // The menu and status bars take their room when the window's layout
  // runs, which may not have happened since they were made or resized.
  if (QLayout* layout = rec->w->layout()) layout->activate();
  width = client->width();
  height = client->height();
}

void set_tab_chain(std::initializer_list<int> widgets) {
  QWidget* before = nullptr;
  for (int handle : widgets) {
    Widget* rec = find(handle);
    // Gone or widgetless handles are skipped and the chain closes over them: with the middle of
    // three missing, the first leads straight to the third.
    if (!rec || !rec->w) continue;
    if (before) QWidget::setTabOrder(before, rec->w);
    before = rec->w;
  }
}

void leave_tab_chain(int widget) {
  // Only the Tab bit is cleared; a widget that took the focus by a click still does.
  if (Widget* rec = find(widget); rec && rec->w)
    rec->w->setFocusPolicy(Qt::FocusPolicy(rec->w->focusPolicy() & ~Qt::TabFocus));
}

int GMCREATETABDIALOGUEBOX(int parent, int x, int y, int width, int height, int code) {
  auto* tab = new QTabWidget(container_of(parent));
  auto rec = placed(Kind::tab_box, parent, tab, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  // The handler keeps the handle, not the record, because erasing drops the record before Qt
  // deletes the tab box. Signals sent on the way down then find nothing and stop.
  QObject::connect(tab, &QTabWidget::currentChanged, tab, [h](int) {
    Widget* box = find(h);
    if (!box) return;
    record_page(*box);
    if (box->code != 0) queue_action({.code = box->code, .widget = h});
  });
  return h;
}

void show_page_tab(int page) {
  Widget* rec = find_kind(page, {Kind::page});
  QTabWidget* tab = rec ? tab_of_page(*rec) : nullptr;
  const int index = rec ? page_index(*rec) : -1;
  if (!tab || index < 0) return;
  QTabBar* bar = tab->tabBar();
  // These are the object names Qt gives the tab bar's own scroll buttons. A button that is not
  // found is null and is passed over below.
  auto* left = bar->findChild<QToolButton*>("ScrollLeftButton", Qt::FindDirectChildrenOnly);
  auto* right = bar->findChild<QToolButton*>("ScrollRightButton", Qt::FindDirectChildrenOnly);
  // The bar's own scroll buttons move it one tab a click, as the user's
  // clicks do; the room for tabs is what the shown buttons leave.
  for (int clicks = 0; clicks <= tab->count(); ++clicks) {
    int room_left = 0, room_right = bar->width() - 1;
    for (QToolButton* b : {left, right}) {
      if (!b || b->isHidden()) continue;
      const QRect r = b->geometry();
      // Styles may put both buttons at one end or one at each, so a button's centre tells which
      // side it takes room from. In a bar 300 wide, a button starting at 260 leaves tabs up to
      // 259.
      if (r.center().x() > bar->width() / 2)
        room_right = std::min(room_right, r.left() - 1);
      else
        room_left = std::max(room_left, r.right() + 1);
    }
    const QRect at = bar->tabRect(index);
    QToolButton* toward = at.right() > room_right ? right : at.left() < room_left ? left : nullptr;
    // Done when the tab is in full view, or when the button needed can go no further.
    if (!toward || toward->isHidden() || !toward->isEnabled()) return;
    toward->click();
  }
}

int GMCREATESTATUSBAR(int parent, int panes, const std::vector<int>& edges) {
  Widget* p = find_kind(parent, {Kind::master});
  auto* window = p ? qobject_cast<QMainWindow*>(p->w.data()) : nullptr;
  // A master window has one status bar of its own, made when first asked for; under any other
  // parent a separate bar is made.
  auto* bar = window ? window->statusBar() : new QStatusBar(container_of(parent));
  bar->setSizeGripEnabled(false);
  // There is at least one pane, even when none is asked for. The number is settled here, as
  // GMSETTEXTPANES changes widths but adds no labels.
  for (int i = 0; i < std::max(panes, 1); ++i) bar->addWidget(new QLabel(bar), 0);
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::status_bar;
  rec->parent = parent;
  rec->w = bar;
  int h = add(std::move(rec));
  // This must follow add, because the panes are set through the handle.
  GMSETTEXTPANES(h, panes, edges);
  return h;
}

int GMCREATEPROGRESSBAR(int parent, int x, int y, int width, int height, int low, int high) {
  auto* bar = new QProgressBar(container_of(parent));
  // A high end below the low one would be no range, so the low end is then used for both. The
  // record keeps the values as given.
  bar->setRange(low, std::max(low, high));
  bar->setValue(low);
  bar->setTextVisible(false);
  auto rec = placed(Kind::progress_bar, parent, bar, x, y, width, height);
  rec->low = low;
  rec->high = high;
  return add(std::move(rec));
}

int GMCREATEMENUBAR(int parent) {
  Widget* p = find_kind(parent, {Kind::master});
  auto* window = p ? qobject_cast<QMainWindow*>(p->w.data()) : nullptr;
  // Qt makes the window's menu bar at the first request and returns the same one afterwards.
  QMenuBar* bar = window ? window->menuBar() : new QMenuBar(container_of(parent));
  auto rec = std::make_unique<Widget>();
  rec->kind = Kind::menu_bar;
  rec->parent = parent;
  rec->w = bar;
  return add(std::move(rec));
}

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
  // The menu's action is its title in the bar or parent menu; hiding, disabling and renaming the
  // menu all go through it.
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
  // The code is looked up at the moment of the click, and an entry with code 0 queues nothing.
  QObject::connect(action, &QAction::triggered, action, [h] {
    Widget* rec = find(h);
    if (rec && rec->code != 0) queue_action({.code = rec->code, .widget = h});
  });
  return h;
}

void GMSETWIDGETSTATUS(int widget, int state) {
  Widget* rec = find(widget);
  if (!rec || state < -1 || state > 2) return;
  apply_state(*rec, state);
}

// The answer is worked out anew: 2 is read from the button or the tab box, not from the state last
// set. A page set to 2 therefore reports 1 once another page is in front, and a ticked menu entry
// reports 1.
void GMENQWIDGETSTATUS(int widget, int& state) {
  state = 0;
  Widget* rec = find(widget);
  if (!rec) return;
  state = rec->state;
  if (state == -1) return;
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
  // The parent must stop listing the handle before the record goes, or it would keep a child that
  // no longer exists.
  if (Widget* p = find(rec->parent)) std::erase(p->children, widget);
  // All that the deletion needs is copied out now, because forget destroys the record. The
  // QPointers turn null by themselves if Qt deletes the object first.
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
  // A null tab box is allowed and blocks nothing, so the other kinds pass through unchanged.
  QSignalBlocker block(tab);
  if (kind == Kind::tree_entry) {
    delete item;
  } else if (kind == Kind::pulldown || kind == Kind::menu_entry || kind == Kind::separator) {
    delete action.data();
  } else if (kind == Kind::menu_bar) {
    // The bar may be the master window's own, so it is emptied and left in place.
    if (auto* bar = qobject_cast<QMenuBar*>(w.data())) bar->clear();
  } else if (w) {
    delete w.data();
  }
}

namespace {

// A check box, radio button or one-line text of a dialogue box that is
// narrower than its text takes the free room on its right for it, as far as
// the next control in its rows and its frame's edge allow, and a frame of
// such texts widens into the free room beside it; nothing moves.
// The free room on the right of w within its parent: up to the next control
// in its rows, or the parent's edge.
int room_right_of(QWidget* w) {
  QWidget* parent = w->parentWidget();
  const QRect at = w->geometry();
  // Inside a titled frame 4 pixels are kept free of the border; elsewhere the parent's inner edge
  // is the limit.
  int room = parent->contentsRect().right() - (qobject_cast<QGroupBox*>(parent) ? 4 : 0);
  for (QObject* o : parent->children()) {
    auto* other = qobject_cast<QWidget*>(o);
    if (!other || other == w || other->isHidden() || other->isWindow()) continue;
    const QRect r = other->geometry();
    const bool same_rows = r.top() <= at.bottom() && at.top() <= r.bottom();
    // A neighbour counts if it shares any row and begins no more than a pixel before this widget's
    // right edge. One starting at 120 limits the room to 117, leaving a small gap.
    if (same_rows && r.left() >= at.right() - 1) room = std::min(room, r.left() - 3);
  }
  return room;
}

bool cut_text(QWidget* w) {
  auto* label = qobject_cast<QLabel*>(w);
  const bool toggle = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
  // Labels that wrap or show a picture do not count as cut, since their size hint is not the width
  // of one line of text.
  if (!toggle && !(label && !label->wordWrap() && label->pixmap().isNull())) return false;
  // isHidden is asked rather than isVisible, because this runs before the window is on view, when
  // nothing in it is visible yet.
  return w->parentWidget() && !w->isHidden() && w->sizeHint().width() > w->width();
}

void widen_cut_texts(QWidget* window) {
  // A frame of choices first, so that its buttons have the room it takes.
  for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
    if (!box->parentWidget() || box->isHidden()) continue;
    // The widest shortfall in the frame counts. With the inner edge at 100 and a text starting at
    // 10, there are 96 - 10 + 1 = 87 pixels; a text needing 100 is 13 short.
    int missing = 0;
    for (QObject* o : box->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && cut_text(w))
        missing = std::max(missing, w->sizeHint().width() - (box->contentsRect().right() - 4 -
                                                              w->geometry().left() + 1));
    if (missing <= 0) continue;
    const int grown = std::min(box->width() + missing, room_right_of(box) - box->x() + 1);
    // The frame grows as far as its own neighbours allow and never shrinks.
    if (grown > box->width()) box->resize(grown, box->height());
  }
  // The second pass measures against the frames' new edges, which is why it has to follow the
  // first.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!cut_text(w)) continue;
    const QRect at = w->geometry();
    const int width = std::min(w->sizeHint().width(), room_right_of(w) - at.left() + 1);
    if (width > at.width()) w->resize(width, at.height());
  }
}

}  // namespace

void GMDRAWWINDOW(int window) {
  Widget* rec = find(window);
  if (!rec || !rec->w) return;
  // Only a box coming on view is recorded and fitted; drawing one already shown just raises it. By
  // now the program has put the controls in, so their texts can be measured.
  if (rec->kind == Kind::dialogue && !rec->w->isVisible()) {
    transcript_add("dialog", ss(rec->w->windowTitle()));
    widen_cut_texts(rec->w);
  }
  // A state of -1 would make GMMANAGE pass over the window, so drawing it lifts the state to at
  // least 1.
  rec->state = std::max(rec->state, 1);
  rec->w->show();
  rec->w->raise();
}

void GMREMOVEWINDOW(int window) {
  Widget* rec = find(window);
  // The window is only hidden: record, contents and state stay, and GMDRAWWINDOW brings it back.
  if (rec && rec->w && is_window(*rec)) rec->w->hide();
}

void GMENQWIDGETPROP(int widget, WidgetProp& prop) {
  // An unknown handle, or a kind without a title, leaves the default values standing.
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
    // An icon's title is its Qt object name, not a text on the button.
    case Kind::icon: prop.title = ss(rec->w->objectName()); break;
    case Kind::push_button:
    case Kind::toggle:
      if (auto* b = qobject_cast<QAbstractButton*>(rec->w.data())) prop.title = ss(b->text());
      break;
    case Kind::text_entry: GMENQTEXTSETTING(widget, prop.title); break;
    case Kind::value_array:
    case Kind::text_array: {
      QTableWidget* t = table_of(*rec);
      // Each column title is followed by "|", so X and Y give "X|Y|". split_titles drops the empty
      // piece at the end, and the result can be handed back to GMSETWIDGETPROP unchanged.
      for (int c = 0; c < t->columnCount(); ++c)
        prop.title += (t->horizontalHeaderItem(c) ? ss(t->horizontalHeaderItem(c)->text())
                                                  : std::string()) +
                      "|";
      break;
    }
    case Kind::pulldown:
    case Kind::menu_entry:
      if (rec->action) prop.title = ss(rec->action->text().remove('&'));
      break;
    case Kind::tree_entry:
      if (rec->item) prop.title = ss(rec->item->text(0));
      break;
    default: break;
  }
}

void GMSETWIDGETPROP(int widget, const WidgetProp& prop) {
  Widget* rec = find(widget);
  if (!rec) return;
  QString title = title_text(prop.title);
  switch (rec->kind) {
    case Kind::master: {
      auto* w = static_cast<MasterWindow*>(rec->w.data());
      // Going through the window's own method marks the resize as the program's, so it raises no
      // action.
      w->set_program_geometry(QRect(prop.x, prop.y, prop.width, prop.height));
      // Setting the same title again leaves no second entry in the transcript.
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
      break;
    case Kind::menu_bar:
    case Kind::separator:
    // The position, size and title given for these kinds are ignored.
    case Kind::status_bar: return;
    default: break;
  }
  if (!rec->w) return;
  rec->w->setGeometry(prop.x, prop.y, std::max(prop.width, 0), std::max(prop.height, 0));
  // A frame on a hidden page hears of its size only when shown; its picture
  // (copied, saved) takes the new size at once.
  if (rec->kind == Kind::graphics_frame)
    graphics_frame_resized(widget, rec->w->width(), rec->w->height());
  if (auto* g = qobject_cast<QGroupBox*>(rec->w.data())) g->setTitle(title);
  // Icons are left out, or the title would appear as text on the button.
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
  if (!rec->w) {
    // Menu items and tree entries have no Qt widget and so no geometry; their state alone tells
    // whether they are on view.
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
    // For a page not on show the size is worked out from the tab box: 400 x 300 with a tab bar 24
    // high gives 396 x 272.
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
    // The new format is stored first and the value then set once more, so that it is set under
    // that format.
    if (rec->kind == Kind::value_entry) GMSETVALUESETTING(widget, rec->value);
  }
  // Asking for view brings the page to the front through apply_state, lifting a hidden or disabled
  // page to state 1. An on_view of 0 changes nothing.
  if (rec->kind == Kind::page && info.on_view == 1) apply_state(*rec, std::max(rec->state, 1));
}

void GMSETPROGRESSVALUE(int bar, int value) {
  VectorStateGuard clean_on_return;
  Widget* rec = find_kind(bar, {Kind::progress_bar});
  if (auto* p = rec ? qobject_cast<QProgressBar*>(rec->w.data()) : nullptr)
    p->setValue(std::clamp(value, p->minimum(), p->maximum()));
}

// The edges are right-hand ends measured from the left of the bar, not widths: {100, 250} makes
// panes of 100 and 150.
void GMSETTEXTPANES(int status_bar, int panes, const std::vector<int>& edges) {
  Widget* rec = find_kind(status_bar, {Kind::status_bar});
  auto* bar = rec ? qobject_cast<QStatusBar*>(rec->w.data()) : nullptr;
  if (!bar) return;
  QList<QLabel*> labels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  int left = 0;
  for (int i = 0; i < int(labels.size()); ++i) {
    // A pane without an edge, or with a negative one, may take any width, and the next fixed pane
    // is still measured from the last edge given.
    int edge = i < int(edges.size()) && i < panes ? edges[std::size_t(i)] : -1;
    if (edge < 0) {
      labels[i]->setMinimumWidth(0);
      labels[i]->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      // An edge to the left of the one before would give a negative width; the pane shrinks to 0
      // instead.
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
  if (pane < 0 || pane >= int(labels.size())) return;
  labels[pane]->setText(qs(text));
  // Panes count from 0. The first is recorded without a name, the others as "pane 1" and so on.
  transcript_add("status", text, pane == 0 ? std::string() : "pane " + std::to_string(pane));
}

void GMSETWIDGETHELP(int widget, std::string_view text) {
  Widget* rec = find(widget);
  if (!rec) return;
  // The help goes to the first object the record has: widget, then menu action, then tree entry.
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
  // Each -1 adds a busy cursor and any other value takes one off, so two calls with -1 need two
  // others before the normal cursor is back. The count keeps surplus calls from removing cursors
  // not set here.
  if (cursor == -1) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++s.busy;
  } else if (s.busy > 0) {
    QApplication::restoreOverrideCursor();
    --s.busy;
  }
}

void GMCOPYTEXTTOCLIPBOARD(int widget) {
  Widget* rec = find(widget);
  if (!rec) return;
  QString text;
  // A grid is copied as lines of tab-separated cells with the column titles first. Missing titles
  // and cells become empty texts, so that the columns stay in line.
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
    // Everything that is no grid is asked for its text setting; s starts empty.
    GMENQTEXTSETTING(widget, s);
    text = qs(s);
  }
  copy_text_to_clipboard(ss(text));
}

}  // namespace varnok
