#include "platform/gui_kit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/script.h"
#include "platform/system_dialogs.h"
#include "tests/platform/widget_driver.h"

namespace varnok {
namespace {

// A small master window as the main program builds one.
struct TestWindow {
  int master = 0, menubar = 0, file_menu = 0, open_entry = 0, exit_entry = 0;
  int panel = 0, tab = 0, page1 = 0, page2 = 0, page3 = 0;
  int grid = 0, text_grid = 0, tree = 0, root = 0, leaf = 0;
  int radio = 0, toggle_a = 0, toggle_b = 0, pause = 0, combo = 0, entry = 0, frame = 0;
  int status = 0;

  TestWindow() {
    GMINITIALIZEMENU();
    GMSETGUIGRIDMODE(0);
    master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
    menubar = GMCREATEMENUBAR(master);
    file_menu = GMCREATEPULLDOWNMENU(menubar, "File", 'F');
    open_entry = GMCREATEMENUENTRY(file_menu, "Open project", 'O', 100);
    GMCREATEMENUSEPARATOR(file_menu);
    exit_entry = GMCREATEMENUENTRY(file_menu, "Exit", 'x', -1);
    panel = GMCREATEPANEL(master, 0, 0, 1024, 700);
    tab = GMCREATETABDIALOGUEBOX(panel, 302, 25, 700, 600, 1234);
    page1 = GMCREATEPANEL(tab, 1, 1, 690, 560, "Critical prop.");
    page2 = GMCREATEPANEL(tab, 1, 1, 690, 560, "Interaction para.");
    page3 = GMCREATEPANEL(tab, 1, 1, 690, 560, "Graphics");
    GMDEFINEARRAYACTION(1, 0, 0);
    grid = GMCREATEVALUEARRAY(page2, 1, 1, 600, 400, 3, 4, 60, 30, "N2|CO2|C1|", "N2|CO2|C1|C2|",
                              998);
    text_grid = GMCREATETEXTARRAY(page1, 1, 1, 600, 400, 2, 3, 50, 30, "Name|Tc", "", 999);
    radio = GMCREATERADIOBOX(panel, 4, 150, 200, 200, "Task selection");
    toggle_a = GMCREATETOGGLEBUTTON(radio, 10, 20, 180, 24, "Phase envelope", 8001);
    toggle_b = GMCREATETOGGLEBUTTON(radio, 10, 50, 180, 24, "PT-flash", 8002);
    pause = GMCREATETOGGLEBUTTON(panel, 580, 1, 120, 24, "Pause", 123);
    combo = GMCREATECOMBOBOX(panel, 130, 30, 161, 100, 1950);
    for (const char* name : {"Soave-Redlich-Kwong", "Peng-Robinson 1976", "Peng-Robinson 1978"})
      GMSETLISTENTRY(combo, 0, 0, name);
    entry = GMCREATEVALUEENTRY(panel, 167, 89, 65, 26, 300.0, 10, 2, 0.0, 1e6, 2400);
    tree = GMCREATETREEVIEWBOX(page1, 2, 30, 300, 200, 2, 0, 0, 0, 2, 0);
    root = GMCREATETREEENTRY(tree, 1, "project");
    leaf = GMCREATETREEENTRY(root, -2, "PT-flash 1", 10001, 11001);
    frame = GMCREATEGRAPHICSFRAME(page3, 1, 1, 400, 300, 1, 400, 1, 300, 0, 0, 0, 5, 666);
    status = GMCREATESTATUSBAR(master, 3, {200, 824, -1});
    GMDEFINEKEYCALLBACK(-3, 7500);
    GMMANAGE();
  }
  ~TestWindow() {
    GMCLOSEMENU();
    script_clear();
  }
};

ScriptItem action(int code, WidgetChange change = {}) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::action;
  item.code = code;
  item.change = std::move(change);
  return item;
}

WidgetChange change(WidgetChange::Kind kind, int widget) {
  WidgetChange c;
  c.kind = kind;
  c.widget = widget;
  return c;
}

ScriptItem reply(int value) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = value;
  return item;
}

TEST(GuiKit, ScriptDrivesTheWindowWithItsChangesAndActionState) {
  TestWindow win;
  WidgetChange pick = change(WidgetChange::Kind::choose_list_entry, win.combo);
  pick.index = 3;
  WidgetChange tab = change(WidgetChange::Kind::choose_tab, win.tab);
  tab.index = 2;
  WidgetChange cell = change(WidgetChange::Kind::edit_cell, win.grid);
  cell.column = 2;
  cell.row = 3;
  cell.text = "0.125";
  WidgetChange typed = change(WidgetChange::Kind::type_text, win.entry);
  typed.text = "-5";  // below the entry's lower limit
  WidgetChange resize = change(WidgetChange::Kind::resize, win.master);
  resize.width = 900;
  resize.height = 700;
  script_set({action(100), action(8002, change(WidgetChange::Kind::click_toggle, win.toggle_b)),
              action(1950, pick), action(1234, tab), action(998, cell), action(2400, typed),
              action(10001, change(WidgetChange::Kind::click_tree_entry, win.leaf)),
              action(7500, change(WidgetChange::Kind::right_click, win.toggle_a)),
              action(1200, resize), action(-1, change(WidgetChange::Kind::close_window, win.master))});
  ActionState st;

  EXPECT_EQ(GMACTION(), 100);

  EXPECT_EQ(GMACTION(), 8002);
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.widget, win.toggle_b);
  int on_a = -1, on_b = -1;
  GMENQTOGGLESWITCH(win.toggle_a, on_a);
  GMENQTOGGLESWITCH(win.toggle_b, on_b);
  EXPECT_EQ(on_b, 1);
  EXPECT_EQ(on_a, 0);
  int state = 0;
  GMENQWIDGETSTATUS(win.toggle_b, state);
  EXPECT_EQ(state, 2);

  EXPECT_EQ(GMACTION(), 1950);
  std::string text;
  EXPECT_EQ(GMENQLISTENTRY(win.combo, 3, text), 2);
  EXPECT_EQ(text, "Peng-Robinson 1978");
  EXPECT_EQ(GMENQLISTENTRY(win.combo, 1, text), 1);
  EXPECT_EQ(GMENQLISTENTRY(win.combo, 4, text), -1);

  EXPECT_EQ(GMACTION(), 1234);
  WidgetInfo info;
  GMENQWIDGETINFO(win.page2, info);
  EXPECT_EQ(info.on_view, 1);
  GMENQWIDGETINFO(win.page1, info);
  EXPECT_EQ(info.on_view, 0);

  EXPECT_EQ(GMACTION(), 998);
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.widget, win.grid);
  EXPECT_EQ(st.column, 2);
  EXPECT_EQ(st.row, 3);
  double v = 0;
  GMENQCELLSETTING(win.grid, 2, 3, v, text);
  EXPECT_EQ(v, 0.125);

  EXPECT_EQ(GMACTION(), 2400);
  GMENQVALUESETTING(win.entry, v);
  EXPECT_EQ(v, 300.0);  // refused, not cut to the lower limit: the last value stands
  std::string bad_text;
  EXPECT_TRUE(GMENQBADENTRY(win.entry, bad_text));
  EXPECT_EQ(bad_text, "-5");
  EXPECT_EQ(entry_fault(win.entry), "\"-5\" is outside the range 0 to 1000000");

  EXPECT_EQ(GMACTION(), 10001);
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.widget, win.leaf);

  EXPECT_EQ(GMACTION(), 7500);
  int active = 0;
  GMENQACTIVEWIDGET(active);
  EXPECT_EQ(active, win.toggle_a);

  EXPECT_EQ(GMACTION(), 1200);
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.reason, 1);
  WidgetProp prop;
  GMENQWIDGETPROP(win.master, prop);
  EXPECT_EQ(prop.width, 900);

  EXPECT_EQ(GMACTION(), -1);
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.reason, 2);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(script_exhausted());

  std::vector<std::string> expected = {"page: Interaction para."};
  EXPECT_EQ(transcript_lines(), expected);
}

// What the program sets never queues an action; what a person does does.
TEST(GuiKit, ProgrammaticChangesQueueNothing) {
  TestWindow win;
  GMFLUSHCALLBACKQUEUE();
  GMSETLISTENTRY(win.combo, 2, 2);
  GMSETTOGGLESWITCH(win.toggle_b, 1);
  GMSETTOGGLESWITCH(win.pause, 1);
  GMSETWIDGETSTATUS(win.toggle_a, 2);
  GMSETVALUESETTING(win.entry, 12.5);
  GMSETCELLSETTING(win.grid, 1, 1, 0.5);
  GMSETCELLSETTING(win.text_grid, 2, 2, "617.7");
  CellAttribs locked;
  locked.code = 12;
  GMSETCELLATTRIBS(win.grid, 0, 1, locked);
  GMSETWIDGETSTATUS(win.page2, 1);  // brings the page to the front
  GMSELECTARRAYCELLS(win.grid, 1, 1, 2, 2);
  GMSETACTIVECELL(win.text_grid, 1, 1);
  GMTREEVIEWACTION(win.leaf, 0);
  GMERASEWIDGET(win.page1);  // the tab box moves to another page
  for (int code : {1950, 8001, 8002, 123, 2400, 998, 999, 1234, 10001})
    EXPECT_FALSE(GMCHECKCALLBACK(code)) << "code " << code;

  // A person's click on the real widget does queue its code.
  auto* button = qobject_cast<QAbstractButton*>(gui::find(win.pause)->w.data());
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_TRUE(GMCHECKCALLBACK(123));
  ActionState st;
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.widget, win.pause);
  EXPECT_FALSE(GMCHECKCALLBACK(123));  // taken
  int state = 0;
  GMENQWIDGETSTATUS(win.pause, state);
  EXPECT_EQ(state, 1);  // the click switched it off again

  // A typed cell reaches the queue with its cell, and a grey cell is refused.
  auto* table = qobject_cast<QTableWidget*>(gui::find(win.grid)->w.data());
  table->item(3, 2)->setText("2.5");
  EXPECT_TRUE(GMCHECKCALLBACK(998));
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.column, 3);
  EXPECT_EQ(st.row, 4);
  // Not a number: the cell keeps the text and its value 2.5, and says so
  // with its code, so that the program can name it.
  table->item(3, 2)->setText("abc");
  EXPECT_TRUE(GMCHECKCALLBACK(998));
  double v = 0;
  std::string text;
  GMENQCELLSETTING(win.grid, 3, 4, v, text);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(text, "abc");
}

// Without a script GMACTION runs Qt's event loop until an action comes.
TEST(GuiKit, ActionWaitsForTheEventLoop) {
  TestWindow win;
  GMFLUSHCALLBACKQUEUE();
  GMDEFINETIMERCALLBACK(5, 61);
  EXPECT_EQ(GMACTION(), 61);
  GMDEFINETIMERCALLBACK(0, 61);
  GMFLUSHCALLBACKQUEUE();
  auto* combo = qobject_cast<QComboBox*>(gui::find(win.combo)->w.data());
  combo->setCurrentIndex(1);  // as the program would: nothing
  emit combo->activated(1);   // as the user's choice
  EXPECT_EQ(GMACTION(), 1950);
  ActionState st;
  GMENQACTIONSTATE(st);
  EXPECT_EQ(st.widget, win.combo);
}

// A tick queued just before its timer stops (a window closed while it was
// due) is not handed to whatever waits next.
TEST(GuiKit, StoppedTimerLeavesNoTickQueued) {
  TestWindow win;
  GMFLUSHCALLBACKQUEUE();
  GMDEFINETIMERCALLBACK(5, 61);
  const auto tick_queued = [] {
    for (const ActionState& a : gui::pending_actions())
      if (a.code == 61) return true;
    return false;
  };
  for (int i = 0; i < 400 && !tick_queued(); ++i)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ASSERT_TRUE(tick_queued());
  GMDEFINETIMERCALLBACK(0, 61);
  auto* combo = qobject_cast<QComboBox*>(gui::find(win.combo)->w.data());
  emit combo->activated(1);
  EXPECT_EQ(GMACTION(), 1950);
  GMFLUSHCALLBACKQUEUE();
}

TEST(GuiKit, GridCellsReadBackExactlyWhatWasSet) {
  TestWindow win;
  const double values[12] = {0.1, 1.0 / 3.0, 1e-300, -2.5e17, 123456.789012345, 0.0,
                             0.0284, 5e-9, -0.0, 1.0 - 1e-16, 42.0, 0.13};
  GMSETVALUEARRAY(win.grid, 1, 1, 3, 4, values);
  double back[12] = {};
  GMENQVALUEARRAY(win.grid, 1, 1, 3, 4, back);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], values[i]) << "value " << i;
  // Column 2, row 3 is element (2 - 1) * 4 + (3 - 1) of the block by column.
  double v = 0;
  std::string text;
  GMENQCELLSETTING(win.grid, 2, 3, v, text);
  EXPECT_EQ(v, values[6]);

  const std::string texts[6] = {" N2", "Methane ", "", "126.2", "a|b", "  "};
  GMSETTEXTARRAY(win.text_grid, 1, 1, 2, 3, texts);
  std::string read[6];
  GMENQTEXTARRAY(win.text_grid, 1, 1, 2, 3, read);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read[i], texts[i]) << "text " << i;
  GMENQCELLSETTING(win.text_grid, 2, 1, v, text);
  EXPECT_EQ(text, "126.2");
  EXPECT_EQ(v, 126.2);

  // Outside the grid: blanks and zeros, and nothing is written.
  GMSETCELLSETTING(win.grid, 4, 1, 9.0);
  GMENQCELLSETTING(win.grid, 4, 1, v, text);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(text, "");

  CellAttribs a;
  a.width = 80;
  a.height = 25;
  a.highlight = 1;
  a.colour = 3;
  GMSETCELLATTRIBS(win.grid, 2, 0, a);
  CellAttribs got;
  GMENQCELLATTRIBS(win.grid, 2, 4, got);
  EXPECT_EQ(got.width, 80);
  EXPECT_EQ(got.highlight, 1);
  EXPECT_EQ(got.colour, 3);
  GMENQCELLATTRIBS(win.grid, 1, 4, got);
  EXPECT_EQ(got.highlight, 0);
}

// Texts padded to their fixed width show without the padding, and a grid
// column grows to show its widest value whole.
TEST(GuiKit, TitlesLoseTrailingBlanksAndColumnsFitTheirTexts) {
  TestWindow win;
  const std::string padded = "Log" + std::string(97, ' ');
  const int page = GMCREATEPANEL(win.tab, 1, 1, 690, 560, padded);
  auto* tab = qobject_cast<QTabWidget*>(gui::find(win.tab)->w.data());
  ASSERT_NE(tab, nullptr);
  const int index = tab->indexOf(gui::find(page)->w);
  EXPECT_EQ(tab->tabText(index).toStdString(), "Log");
  EXPECT_LT(tab->tabBar()->tabRect(index).width(), 150);
  WidgetProp prop;
  GMENQWIDGETPROP(page, prop);
  prop.title = "Text output" + std::string(20, ' ');
  GMSETWIDGETPROP(page, prop);
  EXPECT_EQ(tab->tabText(index).toStdString(), "Text output");

  const int entry = GMCREATEMENUENTRY(win.file_menu, "Previous files ", 0, 0);
  EXPECT_EQ(gui::find(entry)->action->text().toStdString(), "Previous files");
  GMSETTREEVIEWLABEL(win.leaf, "PT-flash 1" + std::string(40, ' '));
  EXPECT_EQ(gui::find(win.leaf)->item->text(0).toStdString(), "PT-flash 1");
  const int toggle = GMCREATETOGGLEBUTTON(win.radio, 10, 80, 180, 24, "Swelling test      ", 8006);
  EXPECT_EQ(qobject_cast<QAbstractButton*>(gui::find(toggle)->w.data())->text().toStdString(),
            "Swelling test");

  // A vapour fraction in a 60-pixel value column, and a long name in a text column.
  auto* grid = qobject_cast<QTableWidget*>(gui::find(win.grid)->w.data());
  CellAttribs narrow;
  narrow.width = 40;
  GMSETCELLATTRIBS(win.grid, 0, 0, narrow);
  const double fraction = 0.1234567891;
  GMSETVALUEARRAY(win.grid, 2, 1, 1, 1, &fraction);
  const QString shown = grid->item(0, 1)->text();
  EXPECT_EQ(shown.toStdString(), "0.1234567891");
  EXPECT_GT(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(shown));
  EXPECT_EQ(grid->columnWidth(0), 40);       // short texts keep the width asked for
  GMSETCELLATTRIBS(win.grid, 2, 1, narrow);  // asking again does not cut it
  EXPECT_GT(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(shown));
  auto* names = qobject_cast<QTableWidget*>(gui::find(win.text_grid)->w.data());
  GMSETCELLSETTING(win.text_grid, 1, 2, "2-Methylpentane-heavy-end");
  EXPECT_GT(names->columnWidth(0),
            names->fontMetrics().horizontalAdvance("2-Methylpentane-heavy-end"));
}

// A dialogue box's cut texts take the free room on their right when it is
// shown: as far as the frame's edge, or the next control in their row.
TEST(GuiKit, CutTextsOfADialogueBoxTakeTheRoomOnTheirRight) {
  TestWindow win;
  const int box = GMCREATECOMPLEXDIALOGUEBOX(win.master, 10, 10, 500, 300, "Texts");
  const int panel = GMCREATEPANEL(box, 0, 0, 500, 300);
  const int radios = GMCREATERADIOBOX(panel, 5, 5, 400, 100, "Experiments");
  const std::string long_text = "Differential Depletion Experiment (DDE) for an oil";
  const int free_toggle = GMCREATETOGGLEBUTTON(radios, 10, 20, 60, 24, long_text, 1);
  const int boxed_toggle = GMCREATETOGGLEBUTTON(radios, 10, 50, 60, 24, long_text, 2);
  const int neighbour = GMCREATEPUSHBUTTON(radios, 120, 50, 60, 24, "Next");
  const int label = GMCREATETEXTENTRY(panel, 5, 150, 40, 20, "Num. of pressures ");
  const int short_label = GMCREATETEXTENTRY(panel, 5, 180, 200, 20, "Short");
  // A frame of choices narrower than its texts, with free room beside it.
  const int narrow_box = GMCREATERADIOBOX(panel, 5, 210, 120, 60, "Narrow");
  const int framed = GMCREATETOGGLEBUTTON(narrow_box, 10, 20, 100, 24, long_text, 3);
  GMDRAWWINDOW(box);
  auto width_of = [](int h) {
    WidgetProp p;
    GMENQWIDGETPROP(h, p);
    return p.width;
  };
  auto need_of = [](int h) { return gui::find(h)->w->sizeHint().width(); };
  EXPECT_EQ(width_of(free_toggle), std::min(need_of(free_toggle), 400 - 10 - 4 - 2));
  EXPECT_GT(width_of(free_toggle), 60);
  WidgetProp next;
  GMENQWIDGETPROP(neighbour, next);
  EXPECT_LE(10 + width_of(boxed_toggle), next.x);  // stops before the button
  EXPECT_GT(width_of(boxed_toggle), 60);
  EXPECT_EQ(width_of(label), need_of(label));
  EXPECT_EQ(width_of(short_label), 200);  // never narrower
  EXPECT_GT(width_of(narrow_box), 120);
  EXPECT_EQ(width_of(framed), need_of(framed));

  // A grid of default column widths shows its column titles whole.
  const int grid = GMCREATEVALUEARRAY(panel, 5, 5, 300, 100, 2, 3, 0, 0,
                                      "Pressure [atm]| Temperature [K]", "1|2|3");
  auto* table = qobject_cast<QTableWidget*>(gui::find(grid)->w.data());
  EXPECT_GT(table->columnWidth(1),
            table->horizontalHeader()->fontMetrics().horizontalAdvance(" Temperature [K]"));
  GMERASEWIDGET(box);
}

TEST(GuiKit, ErasingNothingOrAStaleHandleIsHarmless) {
  TestWindow win;
  GMERASEWIDGET(0);
  GMERASEWIDGET(-5);
  GMERASEWIDGET(999999);
  GMERASEWIDGET(win.tree);  // with its entries
  GMERASEWIDGET(win.tree);
  GMERASEWIDGET(win.leaf);
  GMSETTREEVIEWLABEL(win.leaf, "gone");
  GMSETWIDGETSTATUS(win.leaf, 1);
  GMERASEWIDGET(win.page2);  // and the grid on it
  double v = 1;
  std::string text = "x";
  GMENQCELLSETTING(win.grid, 1, 1, v, text);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(text, "");
  int state = 5;
  GMENQWIDGETSTATUS(win.grid, state);
  EXPECT_EQ(state, 0);
  WidgetProp prop;
  GMENQWIDGETPROP(win.grid, prop);
  EXPECT_EQ(prop.width, 0);
  EXPECT_EQ(prop.title, "");
  GMENQVALUESETTING(0, v);
  EXPECT_EQ(v, 0.0);
  GMENQTEXTSETTING(0, text);
  EXPECT_EQ(text, "");
  // The rest still works, and new handles are new.
  int again = GMCREATEPUSHBUTTON(win.panel, 75, 625, 120, 25, "Process task", "Run selected task",
                                 7001);
  EXPECT_GT(again, win.status);
  GMENQWIDGETSTATUS(again, state);
  EXPECT_EQ(state, 1);
}

TEST(GuiKit, ExhaustedScriptFailsFastAndBoxesAnswerCancel) {
  TestWindow win;
  script_set({action(100), reply(6)});
  EXPECT_EQ(GMACTION(), 100);
  EXPECT_EQ(GMACTION(), -1);  // the next item is a reply, not an action
  EXPECT_TRUE(script_failed());
  EXPECT_NE(script_diagnostic().find("GMACTION"), std::string::npos);
  EXPECT_EQ(GMDISPLAYMESSAGEBOX("Exit", "Save changes?", 3, 4), 1);
  EXPECT_EQ(GMACTION(), -1);

  script_set({});
  EXPECT_EQ(GMACTION(), -1);
  EXPECT_TRUE(script_failed());
  EXPECT_NE(script_diagnostic().find("exhausted"), std::string::npos);
}

TEST(GuiKit, BoxesTakeRepliesAndAreRecorded) {
  TestWindow win;
  ScriptItem file;
  file.kind = ScriptItem::Kind::file_answer;
  file.path = "/tmp/projects/oil.vnk";
  ScriptItem cancelled;
  cancelled.kind = ScriptItem::Kind::file_answer;
  script_set({reply(6), reply(7), reply(4), file, cancelled, reply(4)});
  int answer = 0;
  EXPECT_EQ(GMDISPLAYMESSAGEBOX("Open project", "Save changes?", 3, 4), 6);
  GUIMSG("Screening", "Go on?", 3, 3, answer);
  EXPECT_EQ(answer, 7);
  GMDISPLAYINFOBOX("Error", "Invalid temperature");
  std::string name = "", folder = "/home";
  GMFILEBROWSER(name, folder, "*.vnk|VNK Files|*.*|All Files", 0, "Open Project");
  EXPECT_EQ(name, "oil.vnk");
  EXPECT_EQ(folder, "/tmp/projects");
  GMFILEBROWSER(name, folder, "*.vnk|VNK Files|*.*|All Files", 1, "Save Project As");
  EXPECT_EQ(name, "");
  EXPECT_EQ(plain_message_box("Some options will  be disabled",
                              "A minimum of 4 components is required for some calculations",
                              PLAIN_ICON_ERROR, PLAIN_BUTTONS_OK),
            4);
  WidgetProp prop;
  GMENQWIDGETPROP(win.master, prop);
  prop.title = "Varnok  -  /tmp/oil.vnk";
  GMSETWIDGETPROP(win.master, prop);
  GMSETSTATUSBARTEXT(win.status, 0, "Calculating");
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  std::vector<std::string> expected = {
      "message: Open project | Save changes?",
      "message: Screening | Go on?",
      "info: Error | Invalid temperature",
      "message: Some options will  be disabled | A minimum of 4 components is required for some "
      "calculations",
      "title: Varnok  -  /tmp/oil.vnk",
      "status: Calculating",
  };
  EXPECT_EQ(transcript_lines(), expected);
}

// The slimtube run's poll: a check item is taken only by the check that asks
// for its code, and only when it is next.
TEST(GuiKit, NonBlockingCheckTakesOnlyItsOwnItem) {
  TestWindow win;
  ScriptItem pause_on;
  pause_on.kind = ScriptItem::Kind::check;
  pause_on.code = 123;
  pause_on.change = change(WidgetChange::Kind::click_toggle, win.pause);
  script_set({pause_on, action(123, change(WidgetChange::Kind::click_toggle, win.pause))});
  EXPECT_FALSE(GMCHECKCALLBACK(666));
  EXPECT_TRUE(GMCHECKCALLBACK(123));
  int state = 0;
  GMENQWIDGETSTATUS(win.pause, state);
  EXPECT_EQ(state, 2);
  EXPECT_FALSE(GMCHECKCALLBACK(123));  // the next item is an action
  EXPECT_EQ(GMACTION(), 123);
  GMENQWIDGETSTATUS(win.pause, state);
  EXPECT_EQ(state, 1);
  EXPECT_FALSE(GMCHECKCALLBACK(124));
  EXPECT_FALSE(script_failed());
}

TEST(GuiKit, StatesAndProperties) {
  TestWindow win;
  int state = 0;
  for (int s : {-1, 0, 1}) {
    GMSETWIDGETSTATUS(win.combo, s);
    GMENQWIDGETSTATUS(win.combo, state);
    EXPECT_EQ(state, s);
  }
  GMSETWIDGETSTATUS(win.pause, 2);
  GMSETWIDGETSTATUS(win.pause, 0);  // greyed, still on
  int on = 0;
  GMENQTOGGLESWITCH(win.pause, on);
  EXPECT_EQ(on, 1);
  GMENQWIDGETSTATUS(win.pause, state);
  EXPECT_EQ(state, 0);
  GMSETWIDGETSTATUS(win.pause, 1);
  GMENQWIDGETSTATUS(win.pause, state);
  EXPECT_EQ(state, 2);

  WidgetProp prop;
  GMENQWIDGETPROP(win.page3, prop);
  EXPECT_EQ(prop.title, "Graphics");
  prop.title = "Phase envelope";
  GMSETWIDGETPROP(win.page3, prop);
  GMENQWIDGETPROP(win.page3, prop);
  EXPECT_EQ(prop.title, "Phase envelope");
  GMENQWIDGETPROP(win.master, prop);
  EXPECT_EQ(prop.width, 1024);

  WidgetInfo info;
  GMENQWIDGETINFO(win.frame, info);
  EXPECT_EQ(info.width, 400);
  EXPECT_EQ(info.height, 300);
  double x1, x2, y1, y2;
  GMENQGRAPHICSFRAMEBOUNDS(win.frame, x1, x2, y1, y2);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(x2, 400);
  GMSETGRAPHICSFRAMEBOUNDS(win.frame, x1 + 50, x2 - 50, y1 + 50, y2 - 50);
  GMENQGRAPHICSFRAMEBOUNDS(win.frame, x1, x2, y1, y2);
  EXPECT_EQ(x2, 350);
  GMCOPYGRAPHICSTOCLIPBOARD(win.frame);
  // The picture is cut to the bounds: 50 pixels off each side.
  QImage copied = QApplication::clipboard()->image();
  EXPECT_NEAR(copied.width(), 300, 2);
  EXPECT_NEAR(copied.height(), 200, 2);

  GMSETLISTENTRY(win.combo, -2);
  int entries = 9, selected = 9;
  GMENQLISTSTATUS(win.combo, entries, state, selected);
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(selected, 0);

  // Layout-grid units, and a dialogue box recorded when it is drawn.
  GMSETGUIGRIDMODE(1);
  int unit_w = 0, unit_h = 0;
  GMENQGUIGRID(unit_w, unit_h);
  int box = GMCREATECOMPLEXDIALOGUEBOX(win.master, 1, 1, 15, 26, "Viscosity calculation",
                                       "MSML1008", 9);
  int change = GMCREATEPUSHBUTTON(box, 8, 1, 3, 1, "Change", "", 11);
  GMSETGUIGRIDMODE(0);
  GMENQWIDGETPROP(change, prop);
  EXPECT_EQ(prop.x, 8 * unit_w);
  EXPECT_EQ(prop.width, 3 * unit_w);
  EXPECT_EQ(prop.height, unit_h);
  GMDRAWWINDOW(box);
  GMREMOVEWINDOW(box);
  GMERASEWIDGET(box);
  GMENQWIDGETPROP(change, prop);
  EXPECT_EQ(prop.width, 0);
  EXPECT_EQ(transcript_lines(), std::vector<std::string>{"dialog: Viscosity calculation"});

  int width = -1;
  GMENQTEXTLENGTH("   ", width);
  EXPECT_EQ(width, 0);
  GMENQTEXTLENGTH("Mw (g/mole)", width);
  EXPECT_GT(width, 0);
}

TEST(GuiKit, TextFieldSavesAndCopiesItsText) {
  TestWindow win;
  int field = GMCREATETEXTENTRY(win.page1, 10, 10, 500, 400, "", 32768, GTEXT_MULTILINE);
  GMSETTEXTSETTING(field, "Report|line 2||end");
  std::string text;
  GMENQTEXTSETTING(field, text);
  EXPECT_EQ(text, "Report\nline 2\n\nend");
  // Report lines are longer than the field is wide: they scroll, never wrap.
  auto* edit = qobject_cast<QTextEdit*>(gui::find(field)->w.data());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->lineWrapMode(), QTextEdit::NoWrap);
  FontAttribs font;
  GMENQFONTATTRIBS(field, font);
  font.name = "Courier New";
  font.size = 11;
  font.paragraph = 720;
  GMSETFONTATTRIBS(field, font);
  GMSETSELECTEDTEXTRANGE(field, 0, 0);
  FontAttribs got;
  GMENQFONTATTRIBS(field, got);
  EXPECT_EQ(got.size, 11);
  EXPECT_EQ(got.paragraph, 720);
  GMSETSELECTEDTEXTRANGE(field, 99999, 100000);  // past the end: harmless

  auto path = std::filesystem::temp_directory_path() / "varnok_gui_kit_text.txt";
  int status = -9;
  GMSAVETEXTTOFILE(field, path.string(), status);
  EXPECT_EQ(status, 0);
  std::ifstream in(path);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), "Report\nline 2\n\nend\n");
  std::filesystem::remove(path);

  GMSETCELLSETTING(win.text_grid, 1, 1, "N2");
  GMCOPYTEXTTOCLIPBOARD(win.text_grid);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Name\tTc\nN2\t"));
}

TEST(GuiKitDeathTest, CrashItemEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScriptItem crash;
        crash.kind = ScriptItem::Kind::crash;
        crash.code = 7;
        script_set({crash});
        GMACTION();
        std::fprintf(stderr, "still running\n");
        std::exit(0);
      },
      testing::ExitedWithCode(7), "");
}

// A box shows the icon its caller asks for, whatever its text says; the
// boxes are real ones, answered by a timer that presses their first button.
TEST(GuiKit, BoxesShowTheIconTheyAreAskedFor) {
  script_clear();
  qt_app();
  struct Case {
    const char* what;
    std::function<void()> show;
    QMessageBox::Icon want;
    int transcript_icon;
  };
  const std::vector<Case> cases = {
      {"error",
       [] { GMDISPLAYMESSAGEBOX("Input error", "Error in input data (Tc)", BOX_ICON_ERROR, 0); },
       QMessageBox::Critical, BOX_ICON_ERROR},
      {"information",
       [] {
         GMDISPLAYMESSAGEBOX("Export project", "The project was sucesfully exported",
                             BOX_ICON_INFORMATION, 0);
       },
       QMessageBox::Information, BOX_ICON_INFORMATION},
      {"question",
       [] { GMDISPLAYMESSAGEBOX("File exists", "Replace existing file ?", BOX_ICON_QUESTION, 3); },
       QMessageBox::Question, BOX_ICON_QUESTION},
      // No word of the text chooses for the caller.
      {"question with OK",
       [] { GMDISPLAYMESSAGEBOX("Error", "Invalid pressure", BOX_ICON_QUESTION, 0); },
       QMessageBox::Question, BOX_ICON_QUESTION},
      {"warning",
       [] { GMDISPLAYMESSAGEBOX("Warning", "Check phase envelope", BOX_ICON_WARNING, 0); },
       QMessageBox::Warning, BOX_ICON_WARNING},
      {"information box", [] { GMDISPLAYINFOBOX("Error", "Invalid temperature"); },
       QMessageBox::Information, BOX_ICON_INFORMATION},
      {"plain error",
       [] {
         plain_message_box("Some options", "A minimum of 4", PLAIN_ICON_ERROR, PLAIN_BUTTONS_OK);
       },
       QMessageBox::Critical, BOX_ICON_ERROR},
  };
  for (const Case& c : cases) {
    QMessageBox::Icon seen = QMessageBox::NoIcon;
    int tries = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        seen = box->icon();
        box->buttons().first()->click();
        return;
      }
      // Never hang: a box that cannot be found is closed as the test fails.
      if (++tries > 500)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<QMessageBox*>(w)) box->reject();
    });
    timer.start();
    c.show();
    timer.stop();
    EXPECT_EQ(seen, c.want) << c.what;
  }
  // Scripted, the transcript keeps the icon asked for.
  script_set({reply(4), reply(4), reply(6)});
  GMDISPLAYMESSAGEBOX("Input error", "Error in input data (Tc)", BOX_ICON_ERROR, 0);
  GMDISPLAYINFOBOX("Export project", "done");
  GMDISPLAYMESSAGEBOX("File exists", "Replace existing file ?", BOX_ICON_QUESTION, 3);
  ASSERT_EQ(transcript().size(), 3u);
  EXPECT_EQ(transcript()[0].icon, BOX_ICON_ERROR);
  EXPECT_EQ(transcript()[1].icon, BOX_ICON_INFORMATION);
  EXPECT_EQ(transcript()[2].icon, BOX_ICON_QUESTION);
  script_clear();
}

// The real file browser in save mode, given an existing file, asks nothing
// itself: the caller's own question is the only one (Save as asked twice).
TEST(GuiKit, SaveModeBrowserLeavesTheReplaceQuestionToItsCaller) {
  script_clear();
  qt_app();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varnok_browser_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "p.vnk") << "old\n";
  int questions = 0, tries = 0;
  bool accepted = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        ++questions;
        box->done(QMessageBox::Yes);
        return;
      }
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* browser = qobject_cast<QFileDialog*>(w); browser && browser->isVisible()) {
        if (!accepted) {
          accepted = true;
          browser->selectFile(QString::fromStdString((folder / "p.vnk").string()));
          // As the Save button does, once this tick has returned, so that
          // the timer goes on and answers a question the browser may ask.
          QMetaObject::invokeMethod(browser, "accept", Qt::QueuedConnection);
        } else if (++tries > 500) {
          browser->reject();  // never hang: the checks below then fail
        }
        return;
      }
    }
  });
  timer.start();
  std::string name, where = folder.string();
  GMFILEBROWSER(name, where, "*.vnk|VNK Files|*.*|All Files", 1, "Save Project As");
  timer.stop();
  EXPECT_EQ(name, "p.vnk");
  EXPECT_EQ(where, folder.string());
  EXPECT_EQ(questions, 0);
  std::filesystem::remove_all(folder);
}

// Return in a cell of a dialogue's grid, typed by a person: the cell takes
// the text (its edit code comes first) and the cursor moves one row down
// without pressing the dialogue's button; with Return bound, the bound code
// comes after the edit and the program moves the cursor.
// One rule for what a person types into a value cell, a value entry or a
// text cell read for its number: exactly one number, whatever the locale;
// anything else keeps its text, the last value and is bad until corrected.
TEST(GuiKit, TypedTextIsOneNumberOrKeptAsBad) {
  TestWindow win;
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // a comma-decimal user
  struct Case {
    const char* typed;
    bool number;
    double value;       // the value read (for a bad or blank text: the last one, 0.25)
    const char* fault;  // the message line that names it
  };
  const Case cases[] = {
      {"1,115", false, 0.25, "\"1,115\" has a decimal comma: numbers take a decimal point"},
      {"0,05", false, 0.25, "\"0,05\" has a decimal comma: numbers take a decimal point"},
      {"1.2 x", false, 0.25, "\"1.2 x\" is not one number"},
      {"abc", false, 0.25, "\"abc\" is not one number"},
      {"0.1\t0.2", false, 0.25, "\"0.1\t0.2\" is not one number"},  // pasted from a sheet
      {"", false, 0.25, "nothing was typed"},
      {"1234567890123.25", true, 1234567890123.25, ""},  // wider than the cell, read whole
      {" 1.5D3 ", true, 1500.0, ""},
      {"1.5-100", true, 1.5e-100, ""},  // a Fortran exponent of three digits
      {"1-2", false, 0.25, "\"1-2\" is not one number"},
      {"-5e-2", true, -0.05, ""},
  };
  auto* table = qobject_cast<QTableWidget*>(gui::find(win.grid)->w.data());
  const int entry = GMCREATEVALUEENTRY(win.panel, 10, 400, 80, 26, 0.0, 10, 2);
  auto* edit = qobject_cast<QLineEdit*>(gui::find(entry)->w.data());
  ASSERT_NE(table, nullptr);
  ASSERT_NE(edit, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    const bool blank = std::string(c.typed).empty();
    double v = -1;
    EXPECT_EQ(read_number(c.typed, v), c.number);
    EXPECT_EQ(number_fault(c.typed), c.fault);
    if (c.number) {
      EXPECT_EQ(v, c.value);
    }

    // A value cell, as typed into its editor.
    GMSETCELLSETTING(win.grid, 2, 3, 0.25);
    table->item(2, 1)->setText(QString::fromUtf8(c.typed));
    std::string text;
    GMENQCELLSETTING(win.grid, 2, 3, v, text);
    EXPECT_EQ(v, c.value);
    int column = 0, row = 0;
    std::string bad_text;
    const bool bad = GMENQBADCELL(win.grid, column, row, bad_text);
    EXPECT_EQ(bad, !c.number && !blank);
    if (bad) {
      EXPECT_EQ(text, c.typed);  // kept as typed
      EXPECT_EQ(bad_text, c.typed);
      EXPECT_EQ(column, 2);
      EXPECT_EQ(row, 3);
    }
    if (blank) {
      EXPECT_EQ(text, "0.25");  // a blank shows the last value again
    }

    // A value entry, typed and confirmed.
    GMSETVALUESETTING(entry, 0.25);
    edit->setText(QString::fromUtf8(c.typed));
    edit->setModified(true);
    emit edit->editingFinished();
    GMENQVALUESETTING(entry, v);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(GMENQBADENTRY(entry, bad_text), bad);
    if (bad) {
      EXPECT_EQ(edit->text().toStdString(), c.typed);
    }
    if (blank) {
      EXPECT_EQ(edit->text().toStdString(), "0.25");
    }

    // A text cell keeps any text; its value is read by the same rule.
    GMSETCELLSETTING(win.text_grid, 2, 1, std::string_view(c.typed));
    v = 0.25;
    GMENQCELLSETTING(win.text_grid, 2, 1, v, text);
    EXPECT_EQ(text, c.typed);
    EXPECT_EQ(v, c.number ? c.value : 0.0);
  }
  GMFLUSHCALLBACKQUEUE();
  // A number typed or set makes the cell and the entry good again.
  table->item(2, 1)->setText("abc");
  table->item(2, 1)->setText("0.5");
  int column = 0, row = 0;
  std::string text;
  EXPECT_FALSE(GMENQBADCELL(win.grid, column, row, text));
  table->item(2, 1)->setText("abc");
  GMSETCELLSETTING(win.grid, 2, 3, 0.75);
  EXPECT_FALSE(GMENQBADCELL(win.grid, column, row, text));
  EXPECT_EQ(bad_number_message("(Omega) for N2", "0,05"),
            "Error in input data (Omega) for N2|\"0,05\" has a decimal comma: numbers take a "
            "decimal point|Please correct and retry");
  QLocale::setDefault(before);
}

// A locked cell looks locked, takes no typing, and Return does not go into it.
TEST(GuiKit, LockedCellsLookLockedAndTakeNothing) {
  TestWindow win;
  CellAttribs locked;
  locked.code = 12;
  locked.editable = 0;
  CellAttribs lit;
  lit.highlight = 1;
  lit.colour = 3;
  GMSETCELLATTRIBS(win.grid, 1, 3, locked);
  GMSETCELLATTRIBS(win.grid, 1, 4, locked);
  GMSETCELLATTRIBS(win.grid, 2, 1, lit);
  auto* table = qobject_cast<QTableWidget*>(gui::find(win.grid)->w.data());
  const QColor normal = table->item(1, 0)->background().color();
  const QColor grey = table->item(2, 0)->background().color();
  EXPECT_EQ(table->item(1, 0)->background().style(), Qt::NoBrush);
  EXPECT_NE(table->item(2, 0)->background().style(), Qt::NoBrush);
  EXPECT_NE(grey, normal);
  EXPECT_EQ(table->item(3, 0)->background().color(), grey);
  EXPECT_FALSE(table->item(2, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_NE(table->item(0, 1)->background().color(), grey);  // a highlight stays itself
  // Unlocked again, the cell looks as the others.
  GMSETCELLATTRIBS(win.grid, 1, 4, CellAttribs{});
  EXPECT_EQ(table->item(3, 0)->background().style(), Qt::NoBrush);
  EXPECT_TRUE(table->item(3, 0)->flags() & Qt::ItemIsEditable);

  // A script types into a locked cell no more than a person can.
  WidgetChange into = change(WidgetChange::Kind::edit_cell, win.grid);
  into.column = 1;
  into.row = 3;
  into.text = "5";
  script_set({action(998, into)});
  EXPECT_EQ(GMACTION(), -1);
  EXPECT_TRUE(script_failed());
  script_clear();

  // Return in row 2 stays there: row 3 is locked.
  const int box = GMCREATECOMPLEXDIALOGUEBOX(win.master, 10, 10, 400, 300, "Locked box");
  const int panel = GMCREATEPANEL(box, 0, 0, 400, 300);
  const int grid = GMCREATEVALUEARRAY(panel, 5, 5, 300, 200, 1, 4, 80, 24, "P", "1|2|3|4", 998);
  GMSETCELLATTRIBS(grid, 1, 3, locked);
  GMCREATEPUSHBUTTON(panel, 320, 240, 60, 26, "OK", "", 11);
  GMDRAWWINDOW(box);
  auto* t = qobject_cast<QTableWidget*>(gui::find(grid)->w.data());
  QWidget* window = t->window();
  test::WidgetDriver d;
  int row_after = 0;
  d.add([&] {
    window->activateWindow();
    test::click_cell(t, 1, 2);
  });
  d.add([&] { test::type_text(window, "7"); });
  d.add([&] { test::press_key(window, Qt::Key_Return); });
  d.add([&] {
    row_after = t->currentRow() + 1;
    test::type_text(window, "9");
  });
  d.add([&] { test::press_key(window, Qt::Key_Return); });
  d.start([&] { test::click_button(window, "OK"); });
  for (int k = 0; k < 100 && GMACTION() != 11;) ++k;
  EXPECT_EQ(row_after, 2);
  double v = 0;
  std::string text;
  GMENQCELLSETTING(grid, 1, 3, v, text);
  EXPECT_EQ(text, "");
  GMENQCELLSETTING(grid, 1, 2, v, text);
  EXPECT_EQ(v, 9.0);  // typing went on in the last open row
  GMERASEWIDGET(box);
}

TEST(GuiKit, ReturnInAGridCellCommitsTheCell) {
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "Return bound" : "Return free");
    TestWindow win;
    GMDEFINEARRAYACTION(1, 0, 0);
    const int box = GMCREATECOMPLEXDIALOGUEBOX(win.master, 10, 10, 400, 300, "Grid box");
    const int panel = GMCREATEPANEL(box, 0, 0, 400, 300);
    const int grid = GMCREATEVALUEARRAY(panel, 5, 5, 300, 200, 2, 4, 80, 24, "P|T", "1|2|3|4", 998);
    GMCREATEPUSHBUTTON(panel, 320, 240, 60, 26, "OK", "", 11);
    GMDRAWWINDOW(box);
    if (bound) GMDEFINEKEYCALLBACK(13, 3000);
    GMFLUSHCALLBACKQUEUE();
    auto* table = qobject_cast<QTableWidget*>(gui::find(grid)->w.data());
    QWidget* window = table->window();
    test::WidgetDriver d;
    std::vector<int> current_rows;
    d.add([&] {
      window->activateWindow();
      test::click_cell(table, 1, 1);
    });
    for (const char* text : {"12.5", "7"}) {
      d.add([=] { test::type_text(window, text); });
      d.add([&] {
        test::press_key(window, Qt::Key_Return);
        current_rows.push_back(table->currentRow() + 1);
      });
      if (bound) d.add([&] { test::click_cell(table, 1, 2); });
    }
    d.add([&] { test::click_button(window, "OK"); });
    d.start([&] { test::click_button(window, "OK"); });
    std::vector<std::pair<int, int>> actions;  // code, row
    for (int k = 0; k < 100; ++k) {
      const int code = GMACTION();
      ActionState st;
      GMENQACTIONSTATE(st);
      actions.emplace_back(code, st.row);
      if (code == 11) break;
    }
    EXPECT_TRUE(d.all_ran());
    double v1 = 0, v2 = 0;
    std::string text;
    GMENQCELLSETTING(grid, 1, 1, v1, text);
    GMENQCELLSETTING(grid, 1, 2, v2, text);
    EXPECT_EQ(v1, 12.5);
    EXPECT_EQ(v2, 7.0);
    if (bound) {
      EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{
                             {998, 1}, {3000, 0}, {998, 2}, {3000, 0}, {11, 0}}));
      EXPECT_EQ(current_rows, (std::vector<int>{1, 2}));
    } else {
      EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{998, 1}, {998, 2}, {11, 0}}));
      EXPECT_EQ(current_rows, (std::vector<int>{2, 3}));
    }
    GMDEFINEKEYCALLBACK(13, 0);
    GMERASEWIDGET(box);
  }
}

// The program rewrites its grid when a cell was edited, while Tab has
// already opened the next cell's editor: that editor shows the new text
// selected, so that what is typed replaces it.
TEST(GuiKit, TabIntoACellTheProgramRewritesSelectsItsText) {
  TestWindow win;
  GMDEFINEARRAYACTION(1, 0, 0);
  const int box = GMCREATECOMPLEXDIALOGUEBOX(win.master, 10, 10, 400, 300, "Grid box");
  const int panel = GMCREATEPANEL(box, 0, 0, 400, 300);
  const int grid = GMCREATEVALUEARRAY(panel, 5, 5, 300, 200, 3, 2, 80, 24, "z|Mw|d", "1|2", 998);
  GMCREATEPUSHBUTTON(panel, 320, 240, 60, 26, "OK", "", 11);
  GMSETCELLSETTING(grid, 2, 1, 96.0);
  GMSETCELLSETTING(grid, 3, 1, 0.727);
  GMDRAWWINDOW(box);
  GMFLUSHCALLBACKQUEUE();
  auto* table = qobject_cast<QTableWidget*>(gui::find(grid)->w.data());
  QWidget* window = table->window();
  test::WidgetDriver d;
  d.add([&] {
    window->activateWindow();
    test::click_cell(table, 1, 1);
  });
  for (const char* text : {"0.375", "220"}) {
    d.add([=] { test::type_text(window, text); });
    d.add([&] { test::press_key(window, Qt::Key_Tab); });
  }
  d.add([=] { test::type_text(window, "0.85"); });
  d.add([&] { test::press_key(window, Qt::Key_Return); });
  d.add([&] { test::click_button(window, "OK"); });
  d.start([&] { test::click_button(window, "OK"); });
  for (int k = 0; k < 100; ++k) {
    const int code = GMACTION();
    if (code == 11) break;
    // Every edit redraws the row, attributes included.
    for (int c = 1; c <= 3; ++c) {
      double v = 0;
      std::string text;
      GMENQCELLSETTING(grid, c, 1, v, text);
      GMSETCELLSETTING(grid, c, 1, v);
      CellAttribs at;
      GMENQCELLATTRIBS(grid, c, 1, at);
      GMSETCELLATTRIBS(grid, c, 1, at);
    }
  }
  EXPECT_TRUE(d.all_ran());
  std::vector<double> values;
  for (int c = 1; c <= 3; ++c) {
    double v = 0;
    std::string text;
    GMENQCELLSETTING(grid, c, 1, v, text);
    values.push_back(v);
  }
  EXPECT_EQ(values, (std::vector<double>{0.375, 220.0, 0.85}));
  int column = 0, row = 0;
  std::string bad;
  EXPECT_FALSE(GMENQBADCELL(grid, column, row, bad)) << bad;
  GMERASEWIDGET(box);
}

}  // namespace
}  // namespace varnok
