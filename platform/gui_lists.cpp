// Trees and lists: the drop-down lists and their entries, the tree views
// and their entries.

#include "platform/gui_kit.h"

#include <QComboBox>
#include <QTreeWidget>

#include <algorithm>
#include <string>

#include "platform/gui_widgets.h"

namespace varnok {
namespace gui {

// Drop-down lists and tree entries are reached through integer handles: a call looks up its record
// and works on the Qt widget or item behind it. A user's choice or click travels the other way,
// from a Qt signal to the record and, when its code is not 0, to queue_action. Entry numbers count
// from 1 here and from 0 in Qt, so indexes shift by one at each crossing. The two user_ functions
// only move the current entry and queue nothing themselves.
void user_choose_list_entry(Widget& list, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(list.w.data())) {
    QSignalBlocker block(combo);
    if (index >= 1 && index <= combo->count()) combo->setCurrentIndex(index - 1);
  }
}

void user_click_tree_entry(Widget& entry) {
  // An item that sits in no tree has a null treeWidget(), and there is nothing to select in.
  if (!entry.item || !entry.item->treeWidget()) return;
  QTreeWidget* tree = entry.item->treeWidget();
  QSignalBlocker block(tree);
  tree->setCurrentItem(entry.item);
}

}  // namespace gui

using namespace gui;

int GMCREATECOMBOBOX(int parent, int x, int y, int width, int height, int code) {
  auto* combo = new QComboBox(container_of(parent));
  // The height is that of the open list; the closed box keeps its own.
  Geometry g = to_pixels(x, y, width, height);
  auto rec = placed(Kind::combo, parent, combo, x, y, width, height);
  // Overrides the full height given to placed: a height of 200 pixels makes a closed box of 26 and
  // an open list of 10 rows.
  combo->setGeometry(g.x, g.y, g.width, std::min(std::max(g.height, 0), 26));
  combo->setMaxVisibleItems(std::max(1, g.height / 20));
  rec->code = code;
  int h = add(std::move(rec));
  // Captures the handle and not the record, so a choice made once the record is gone finds
  // nothing, and the code used is the one held at that moment. Qt sends activated for user choices
  // only, also when the same entry is chosen again.
  QObject::connect(combo, &QComboBox::activated, combo, [h](int) {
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
  // Gets from a Qt item back to its record through the handle kept in the item's UserRole data; an
  // item without one reads as 0.
  auto entry_of = [](QTreeWidgetItem* item) {
    return item ? find_kind(item->data(0, Qt::UserRole).toInt(), {Kind::tree_entry}) : nullptr;
  };
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [entry_of](QTreeWidgetItem* item, int) {
    if (Widget* e = entry_of(item); e && e->code != 0)
      queue_action({.code = e->code, .widget = e->handle});
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                   [entry_of](QTreeWidgetItem* item, int) {
                     if (Widget* e = entry_of(item); e && e->code2 != 0)
                       queue_action({.code = e->code2, .widget = e->handle});
                   });
  return h;
}

int GMCREATETREEENTRY(int parent, int entry_code, std::string_view label, int code, int code2) {
  Widget* p = find_kind(parent, {Kind::tree_box, Kind::tree_entry});
  if (!p) return 0;
  auto* item = new QTreeWidgetItem(QStringList{title_text(label)});
  QTreeWidget* tree = nullptr;
  // A tree box as parent gives a root whatever entry_code is; with an entry as parent, code 1 adds
  // a root to that entry's tree and other codes add a child.
  if (p->kind == Kind::tree_box || entry_code == 1) {
    // A root goes to the top of its tree.
    tree = p->kind == Kind::tree_box ? qobject_cast<QTreeWidget*>(p->w.data())
                                     : p->item->treeWidget();
    if (!tree) {
      // Not yet in a tree, the item has no owner and must be deleted here; once added, it belongs
      // to the tree.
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
  // The handle exists only after add, and the click handlers need it to find this record.
  item->setData(0, Qt::UserRole, h);
  return h;
}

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

void GMSETLISTENTRY(int list, int mode, int n, std::string_view text) {
  Widget* rec = find_kind(list, {Kind::combo});
  auto* combo = rec ? qobject_cast<QComboBox*>(rec->w.data()) : nullptr;
  if (!combo) return;
  QSignalBlocker block(combo);
  if (mode == -2) {
    combo->clear();
  } else if (mode == 2) {
    // n 0: no entry chosen, the list shows nothing.
    if (n >= 0 && n <= combo->count()) combo->setCurrentIndex(n - 1);
  } else if (mode == 0) {
    if (n >= 1 && n <= combo->count()) {
      combo->setItemText(n - 1, qs(text));
    } else if (n == 0 || n == combo->count() + 1) {
      // Qt makes the first entry put into an empty list current, so a list that should show no
      // choice needs mode 2 with n 0 after filling.
      combo->addItem(qs(text));
    } else if (n > combo->count()) {
      while (combo->count() < n - 1) combo->addItem(QString());
      combo->addItem(qs(text));
    }
  }
}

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
  // Qt's index is -1 when nothing is chosen, which gives 0.
  selected = combo->currentIndex() + 1;
}

}  // namespace varnok
