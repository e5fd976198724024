/*
 * Drives the master window through scripted widget events and checks what a user would see: menus,
 * icon bar, greyed widgets, page titles, units, layout and the text page. A test opens the window,
 * sets shared globals such as app_settings or pore_radius, and then calls a function directly or
 * hands a command code to run_command. Where an event is scripted, GMACTION plays it and returns
 * its code, so script_set has to come before GMACTION and run_command after it. Results are read
 * back from the widgets through the handles in main_widgets, which open_window has to fill first.
 */
#include "ui/master_window.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>

#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/window_snapshot.h"
#include "project/registry_settings.h"
#include "stores/text_page.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::count_prefix;
using testing::joined;

// The start value -9 differs from the states the tests compare with (-1, 0, 1 and 2), so a query
// that leaves it untouched fails the check instead of matching by chance.
int state_of(int widget) {
  int s = -9;
  GMENQWIDGETSTATUS(widget, s);
  return s;
}

// A handle whose widget has been erased gives an empty title here; the clear-graphics test relies
// on that to see that a panel is gone.
std::string title_of(int widget) {
  WidgetProp prop;
  GMENQWIDGETPROP(widget, prop);
  return prop.title;
}

// A menu as "text|mnemonic|code" lines, "-" for a separator.
std::vector<std::string> menu_lines(int menu) {
  // A handle without a widget, or a widget without a menu, gives an empty list, so the caller's
  // comparison fails with a readable difference and no null pointer is followed.
  std::vector<std::string> lines;
  gui::Widget* rec = gui::find(menu);
  if (!rec || !rec->menu) return lines;
  for (QAction* a : rec->menu->actions()) {
    if (a->isSeparator()) {
      lines.push_back("-");
      continue;
    }
    // Mnemonics compare without case: the kit marks the letter where the text has it.
    const QString text = a->text();
    // The letter after the first ampersand is the mnemonic: "&Copy" gives "c". Without an
    // ampersand indexOf returns -1 and the mnemonic stays empty, as for "Previous files||none".
    const int amp = text.indexOf('&');
    const std::string mnemonic = amp >= 0 ? gui::ss(text.mid(amp + 1, 1).toLower()) : "";
    // The question mark stays when no known handle owns the action, so an entry missing from the
    // window's records shows up in the comparison.
    std::string code = "?";
    // The records lead from code to handle, so the code of an action is found by walking them all
    // and comparing the action pointers.
    for (const auto& [c, handle] : main_widgets.menu_entries)
      if (gui::Widget* entry = gui::find(handle); entry && entry->action == a) code = std::to_string(c);
    // The previous-files entry has a handle of its own outside menu_entries and is looked up
    // separately; "none" marks it as having no command code.
    if (gui::Widget* entry = gui::find(main_widgets.previous_files_entry); entry && entry->action == a)
      code = "none";
    // The ampersand is taken out so that the label compares as the user reads it; "&Copy" with
    // code 200 becomes "Copy|c|200".
    lines.push_back(gui::ss(QString(text).remove('&')) + "|" + mnemonic + "|" + code);
  }
  return lines;
}

class MasterWindow : public testing::UiTest {};

// Menu texts show without their trailing blanks ("Previous files ").
TEST_F(MasterWindow, MenusHoldTheirEntriesMnemonicsAndCodes) {
  open_window();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"File",
       {"New project|n|50", "Open project|o|100", "-", "Save project|s|150",
        "Save project as|a|155", "Save text to file|t|175", "-", "Close project|c|250",
        "Print|p|300", "-", "Exit|x|-1", "-", "Previous files||none"}},
      {"Edit", {"Copy|c|200"}},
      {"Tools",
       {"Normalize feed|n|277", "-", "Add new injection gas|a|276", "Remove gas|r|278", "-",
        "Characterize fluid|f|51", "-", "Export (E300 format)|e|288",
        "Import (E300 format)|i|287", "-", "Lump fluid|l|301"}},
      {"Settings",
       {"Config slimtube|c|275", "Config phase env.|p|279", "-", "PVT experiments|e|281",
        "Viscosity calculations|v|283", "Set viscosity model|s|289", "-",
        "Volume translation||282"  /* no "x" in the text */, "Select units|u|284", "STD conditions|t|302", "-",
        "View CPA parameters|v|290", "Select CPA combining rule|r|291", "-",
        "Select hydrate type|h|292", "-", "Set pore radius|p|294"}},
      {"Run", {"Process task|p|7001", "-", "Simulate experiment(s)|s|7002"}},
      {"Exp. data",
       {"Set Tres, Pres and Psat|s|286", "-", "Add experiment|a|20001",
        "Edit experiment|e|20002", "Delete experiment|d|20003", "-", "Clear graphics|c|20004"}},
      {"Regression",
       {"Select strategy|y|24500", "Select parameters|s|24000", "Select weights|w|24600", "-",
        "Match Psat|m|25000", "Regress selected data|r|26000"}},
      {"Log file",
       {"View log|v|12001", "Rename log|r|12002", "Del log entry|d|12003", "-",
        "Clear log|l|274"}},
      {"Help",
       {"About Varnok|a|1", "Documentation (EN)|e|280", "Documentation (CH)|c|293", "-",
        "Visit Brenvik|v|285"}},
  };
  // One letter for each menu, in the order of the expected table: the fifth, "u", belongs to "Run"
  // and the sixth, "x", to "Exp. data". Both sides are lowered before they are compared, so case
  // does not matter.
  const std::string mnemonics = "FETSuxRLH";
  // Menus count from 1 while the table and the letters count from 0, hence m - 1. A new menu needs
  // a row and a letter here, or the index runs past their ends.
  for (int m = 1; m <= kMenuCount; ++m) {
    const int menu = main_widgets.menus(m);
    EXPECT_EQ(title_of(menu), expected[m - 1].first);
    gui::Widget* rec = gui::find(menu);
    ASSERT_TRUE(rec && rec->action);
    const QString text = rec->action->text();
    EXPECT_EQ(text.mid(text.indexOf('&') + 1, 1).toLower().toStdString(),
              QString::fromStdString(mnemonics.substr(m - 1, 1)).toLower().toStdString())
        << expected[m - 1].first;
    EXPECT_EQ(menu_lines(menu), expected[m - 1].second) << expected[m - 1].first;
  }
}

TEST_F(MasterWindow, IconBarHoldsItsIconsInOrder) {
  open_window();
  // One expected icon: its left edge, name, tooltip and the command code by which it is looked up.
  struct IconCase {
    int x;
    const char* name;  // the icon's name, read back as its title
    const char* tooltip;
    int code;
  };
  const IconCase icons[] = {
      {2, "Mstd1001", "Create new project ", 50}, {26, "Mstd1002", "Open project", 100},
      {50, "MSTD1003", "Save project", 150},     {74, "MSTD1005", " Copy  ", 200},
      {98, "Mstd1008", "Documentation", 280},            {122, "Mstd1007", "Print", 300},
      {146, "process", "Process task ", 7001},   {166, "normz", "Normalize feed", 277},
      {187, "scfg", "Slimtube configuration", 275}, {208, "saveTasF", "Save text as file", 175},
      {229, "pc", "Config envelope calculation", 279},
      {250, "addgas", "Add new injection gas", 276},
      {271, "char", "Characterize a reservoir fluid", 51},
      {292, "pvt", "Edit PVT experiment", 281},  {313, "visc", "Edit viscosity calculation", 283},
  };
  // The loop below only finds icons that are missing or wrong; the count also catches an icon that
  // the table does not list.
  EXPECT_EQ(main_widgets.icons.size(), std::size(icons));
  for (const IconCase& c : icons) {
    // Icons are found by command code, not by position, so a swapped pair shows as wrong x values.
    // A handle of 0 means there is no icon for the code, and the assertion ends the test before
    // the handle is used.
    const int h = icon_bar_icon(c.code);
    ASSERT_NE(h, 0) << c.tooltip;
    WidgetProp prop;
    GMENQWIDGETPROP(h, prop);
    EXPECT_EQ(prop.x, c.x) << c.tooltip;
    EXPECT_EQ(prop.y, 2) << c.tooltip;
    EXPECT_EQ(prop.width, 20) << c.tooltip;
    EXPECT_EQ(prop.height, 19) << c.tooltip;
    gui::Widget* rec = gui::find(h);
    EXPECT_EQ(rec->code, c.code) << c.tooltip;
    // Tooltips are compared to the last character, including the blanks around "  Copy  " in the
    // table's own spelling.
    EXPECT_EQ(gui::ss(rec->w->toolTip()), c.tooltip);
    EXPECT_EQ(prop.title, c.name) << c.tooltip;
    // The cast gives null for a widget that is not a button, so it is asserted before the icon is
    // read from it.
    auto* button = qobject_cast<QAbstractButton*>(rec->w.data());
    ASSERT_NE(button, nullptr) << c.tooltip;
    EXPECT_FALSE(button->icon().isNull()) << c.tooltip << " has a picture";
  }
}

TEST_F(MasterWindow, StartUpLayoutAndStates) {
  open_window();
  const main_widgets_record& mw = main_widgets;
  EXPECT_EQ(title_of(mw.master), " Varnok v3.0");
  WidgetProp win;
  GMENQWIDGETPROP(mw.master, win);
  EXPECT_EQ(win.width, 1024);
  EXPECT_EQ(win.height, 768);
  const std::vector<std::string> pages = {"Critical prop.", "Interaction para.", "Oils", "Gases",
                                          "Water", "Exp. data", "Log", "Text output",
                                          "Graphics", "Graphics"};
  const gui_tab_handles_record& t = mw.tabs;
  // Handles and titles are paired by position, so both lists must keep the same order. The two
  // graphics pages share one title at start-up and differ only by handle.
  const int handles[] = {t.crit_page, t.kij_page, t.oil_page, t.gas_page, t.water_page,
                         t.exp_page, t.log_page, t.text_page, t.graphics_page_1, t.graphics_page_2};
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(title_of(handles[i]), pages[i]);
  EXPECT_EQ(state_of(t.crit_page), 2);  // the page on show
  EXPECT_EQ(state_of(t.water_page), 0);
  EXPECT_EQ(state_of(mw.progress_bar), -1);
  EXPECT_EQ(state_of(mw.panel.pause), -1);
  EXPECT_EQ(state_of(mw.panel.abort), -1);
  EXPECT_EQ(state_of(mw.ncomp_list), 0);
  // Task 1 is the one switched on at start-up; state 2 marks a toggle that is on, as well as the
  // page on show.
  EXPECT_EQ(state_of(mw.task_toggles(1)), 2);
  // Every task toggle lies inside its box, and the tab box inside the window.
  WidgetProp box, last, tab_box;
  GMENQWIDGETPROP(mw.task_box, box);
  // Only the last toggle is measured, and its lower edge is y plus height within the box, so the
  // check depends on the toggles running downwards in order.
  GMENQWIDGETPROP(mw.task_toggles(kTaskCount), last);
  EXPECT_LE(last.y + last.height, box.height);
  GMENQWIDGETPROP(t.tab_box, tab_box);
  EXPECT_LE(tab_box.x + tab_box.width, win.width);
  for (int i = 1; i <= kTaskCount; ++i)
    EXPECT_EQ(title_of(mw.task_toggles(i)), task_names[i - 1]);
  EXPECT_EQ(gui::ss(gui::find(mw.task_toggles(10))->w->toolTip()),
            "Select and right-click to config.  ");
  EXPECT_EQ(gui::ss(gui::find(mw.task_toggles(2))->w->toolTip()), "");
  std::string text;
  // The return value is the state of the entry, where 2 marks the chosen one, and the label comes
  // back through the last argument.
  EXPECT_EQ(GMENQLISTENTRY(mw.eos_list, 1, text), 2);
  EXPECT_EQ(text, "Soave-Redlich-Kwong");
  // The component list is greyed at this point, yet it still has a chosen entry, number 15.
  EXPECT_EQ(GMENQLISTENTRY(mw.ncomp_list, 15, text), 2);
  EXPECT_EQ(text, "15");
  double v = 0;
  GMENQVALUESETTING(mw.t_entry, v);
  EXPECT_DOUBLE_EQ(v, 375.0);
  GMENQVALUESETTING(mw.pore_entry, v);
  EXPECT_DOUBLE_EQ(v, 1.0);
}

// A radius typed into the icon bar reaches the main loop's check: a refused
// one leaves the radius in use (here 0.02 m, with capillary pressure) and
// the field shows it again.
TEST_F(MasterWindow, RefusedPoreRadiusKeepsTheOneBefore) {
  open_window();
  const std::string box =
      "info: Error | rpore must be greater than 5nm (Software not tested below 5nm)";
  // The limit itself is allowed: "5e-9" is stored, while "4.9e-9" just below it is refused, as are
  // zero and negative values. A refused case expects the 0.02 that was in use before.
  const struct {
    const char* typed;
    double stored;
    bool refused;
  } cases[] = {{"-0.5", 0.02, true},   {"1e-9", 0.02, true},  {"0", 0.02, true},
               {"4.9e-9", 0.02, true}, {"5e-9", 5e-9, false}, {"2.5e-6", 2.5e-6, false},
               {"1", 1.0, false}};
  for (const auto& c : cases) {
    // Both the variable and the field go back to 0.02 for each case; otherwise a radius accepted
    // in one case would be the one kept in the next.
    pore_radius = 0.02;
    GMSETVALUESETTING(main_widgets.pore_entry, pore_radius);
    WidgetChange typed;
    typed.kind = WidgetChange::Kind::type_text;
    typed.widget = main_widgets.pore_entry;
    typed.text = c.typed;
    std::vector<ScriptItem> items = {testing::action(2350, typed)};
    // Only a refused radius opens a box, so only then is a reply queued to close it.
    if (c.refused) items.push_back(testing::reply(4));
    script_set(items);
    // GMACTION plays the typing into the field and returns code 2350, and run_command then does
    // the check, as one turn of the main loop would.
    run_command(GMACTION());
    EXPECT_FALSE(script_failed()) << c.typed << ": " << script_diagnostic();
    EXPECT_EQ(testing::count_lines(transcript_lines(), box), c.refused ? 1 : 0)
        << c.typed << "\n"
        << testing::joined(transcript_lines());
    // The stored radius and the field are checked apart, because a refusal must also bring the old
    // number back on screen.
    EXPECT_DOUBLE_EQ(pore_radius, c.stored) << c.typed;
    double shown = 0;
    GMENQVALUESETTING(main_widgets.pore_entry, shown);
    EXPECT_DOUBLE_EQ(shown, c.stored) << c.typed;
    script_clear();
  }
}

TEST_F(MasterWindow, ActivateZeroLeavesOnlyNewOpenAndDocumentation) {
  open_window();
  // Without a project, activate(0) greys the commands that need one; the File and Help menus stay
  // usable.
  activate(0);
  for (int code : {50, 100, 280}) GMSETWIDGETSTATUS(icon_bar_icon(code), 1);  // as start-up does
  const main_widgets_record& mw = main_widgets;
  for (const auto& [code, icon] : mw.icons) {
    // The three icons enabled by hand above are the exceptions; the loop covers all the others, so
    // a newly added icon is expected to be grey too.
    const bool usable = code == 50 || code == 100 || code == 280;
    EXPECT_EQ(state_of(icon), usable ? 1 : 0) << "icon " << code;
  }
  // Menus 2 to 8 run from "Edit" to "Log file"; 1 and 9 are "File" and "Help", checked below.
  for (int m = 2; m <= 8; ++m) EXPECT_EQ(state_of(mw.menus(m)), 0) << title_of(mw.menus(m));
  EXPECT_EQ(state_of(mw.menus(1)), 1);
  EXPECT_EQ(state_of(mw.menus(9)), 1);
  for (int code : {150, 155, 175, 250, 300}) EXPECT_EQ(state_of(menu_entry(code)), 0) << code;
  // Code -1 is "Exit" and 1 is "About Varnok"; with the new, open and help entries they must work
  // while no project is open.
  for (int code : {50, 100, -1, 1, 280, 293, 285}) EXPECT_EQ(state_of(menu_entry(code)), 1) << code;
  for (int toggle : mw.task_toggles) EXPECT_EQ(state_of(toggle), 0);
  for (int w : {mw.process_button, mw.eos_list, mw.ncomp_list, mw.t_entry, mw.p_entry,
                mw.t_unit_list, mw.p_unit_list, mw.oil_toggle, mw.gas_toggle, mw.gas_a_list,
                mw.gas_b_list, mw.oil_list})
    EXPECT_EQ(state_of(w), 0) << w;
}

TEST_F(MasterWindow, ActivateOneGreysTheEnrichmentGasUnlessMme) {
  open_window();
  // Task 8 is the one whose page is titled "MME simulation"; it is the case here that leaves the
  // second gas list usable.
  app_settings.task_index = 8;
  activate(1);
  EXPECT_EQ(state_of(main_widgets.gas_b_list), 1);
  app_settings.task_index = 1;
  activate(1);
  EXPECT_EQ(state_of(main_widgets.gas_b_list), 0);
  EXPECT_EQ(state_of(menu_entry(7002)), 1);
  // Equation of state 4 is sCPA. With it the same activate(1) must grey the experiment, regression
  // and viscosity commands, among them 7002, which was usable a moment ago.
  app_settings.eos_code = 4;
  activate(1);
  for (int code : {7002, 20001, 25000, 26000, 51, 275, 281, 283, 289})
    EXPECT_EQ(state_of(menu_entry(code)), 0) << code;
}

TEST_F(MasterWindow, FewComponentsWarnOncePerRunAndGreyTheMiscibilityTasks) {
  open_window();
  // Three components are one short of the minimum of 4 named in the message.
  app_settings.ncomp = 3;
  // One reply serves two calls to activate, so a second warning would find no reply waiting.
  script_set({testing::reply(4)});
  activate(1);
  activate(1);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "message: Some options will  be disabled | A minimum of 4"), 1)
      << joined(lines);
  // Tasks 7 to 10 are grey, task 1 stays on and the rest are usable: task 6 expects 1 and task 7
  // expects 0.
  for (int t = 1; t <= kTaskCount; ++t)
    EXPECT_EQ(state_of(main_widgets.task_toggles(t)), t >= 7 && t <= 10 ? 0 : (t == 1 ? 2 : 1))
        << "task " << t;
  // A hydrate project is not warned and shows its "Water" page.
  hydrate_option = true;
  // The warning is given once per run, so its memory has to be cleared first; otherwise its
  // absence would say nothing about the hydrate option.
  reset_component_warning();
  script_set({});
  activate(1);
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Some options"), 0);
  // Either usable (1) or on show (2) will do; only a grey or hidden page fails.
  EXPECT_GE(state_of(main_widgets.tabs.water_page), 1);
}

TEST_F(MasterWindow, ScpaLeavesOnlyTheFlashTasks) {
  open_window();
  activate(1);
  // Entry 4 is chosen directly and the handler called by hand, so this test needs no scripted
  // event. The unit and model list test takes the same change through the event path.
  GMSETLISTENTRY(main_widgets.eos_list, 2, 4);
  on_eos_changed();
  // Task 1 was on but is not allowed with sCPA, so the choice has to move to task 2; task 3 stays
  // usable and all others turn grey.
  for (int t = 1; t <= kTaskCount; ++t)
    EXPECT_EQ(state_of(main_widgets.task_toggles(t)), t == 2 ? 2 : (t == 3 ? 1 : 0)) << t;
}

TEST_F(MasterWindow, TaskTogglesSetThePageTitles) {
  open_window();
  app_settings.project_open = 1;
  activate(1);
  // What one task should give: the titles of the two graphics pages and the states of the
  // temperature and pressure fields. The sweep value is put into the slimtube settings before the
  // task is chosen.
  struct TitleCase {
    int task;
    int sweep;
    const char* first;
    const char* second;
    int t_state, p_state;
  };
  // Task 10 appears twice because its titles depend on the sweep: 0 gives "ln(K) - plot" and
  // "Saturation", 1 gives "Recovery vs. P" and "Graphics".
  const TitleCase cases[] = {
      {1, 0, "Envelope plot", "Graphics", 0, 0},  {2, 0, "Graphics", "Graphics", 1, 1},
      {3, 0, "Graphics", "Graphics", 1, 1},       {4, 0, "Graphics", "Graphics", 1, 0},
      {5, 0, "Graphics", "Graphics", 1, 0},       {6, 0, "Swelling test", "Graphics", 1, 0},
      {7, 0, "Graphics", "Graphics", 1, 0},       {8, 0, "MME simulation", "Graphics", 1, 0},
      {9, 0, "Graphics", "Graphics", 1, 0},       {10, 0, "ln(K) - plot", "Saturation", 1, 1},
      {10, 1, "Recovery vs. P", "Graphics", 1, 1}, {11, 0, "Graphics", "Graphics", 1, 0},
      {12, 0, "Graphics", "Graphics", 1, 0},
  };
  const main_widgets_record& mw = main_widgets;
  for (const TitleCase& c : cases) {
    slimtube_p_range.p_sweep = c.sweep;
    // Each task toggle has the command code 8000 plus its number, so task 10 runs as 8010.
    run_command(8000 + c.task);
    EXPECT_EQ(title_of(mw.tabs.graphics_page_1), c.first) << "task " << c.task;
    EXPECT_EQ(title_of(mw.tabs.graphics_page_2), c.second) << "task " << c.task;
    EXPECT_EQ(state_of(mw.t_entry), c.t_state) << "task " << c.task;
    EXPECT_EQ(state_of(mw.p_entry), c.p_state) << "task " << c.task;
    EXPECT_EQ(state_of(mw.tabs.oil_page), 2) << "task " << c.task;
    // For tasks 1 to 4 and 12 the oil toggle is on; for tasks 5 to 11 it is grey.
    const bool feed_free = c.task <= 4 || c.task == 12;
    EXPECT_EQ(state_of(mw.oil_toggle), feed_free ? 2 : 0) << "task " << c.task;
  }
  // The sweep is a global, so it is put back to 0 for whatever runs next.
  slimtube_p_range.p_sweep = 0;
}

TEST_F(MasterWindow, ResizingTwiceToTheSameWidthActsOnce) {
  open_window();
  const main_widgets_record& mw = main_widgets;
  // Plays a resize of the window and runs its command. The assertion inside the lambda leaves only
  // the lambda, not the test; the height is the same in every call, so only the width varies.
  auto resize_to = [&](int width) {
    WidgetChange change;
    change.kind = WidgetChange::Kind::resize;
    change.widget = mw.master;
    change.width = width;
    change.height = 700;
    script_set({testing::action(1200, change)});
    ASSERT_EQ(GMACTION(), 1200);
    run_command(1200);
  };
  auto width_of = [](int widget) {
    WidgetProp prop;
    GMENQWIDGETPROP(widget, prop);
    return prop.width;
  };
  // The handler compares the new width with last_width; 0 makes sure that the first resize to 900
  // counts as a change.
  last_width = 0;
  resize_to(900);
  // The tab box gets the window width less 312: 588 at a width of 900 and 688 at 1000.
  EXPECT_EQ(width_of(mw.tabs.tab_box), 900 - 312);
  // The progress bar takes the room right of the pore-radius field that
  // its toggles leave, within the window.
  WidgetProp bar;
  GMENQWIDGETPROP(mw.progress_bar, bar);
  EXPECT_GT(bar.x, 590);
  EXPECT_LE(bar.x + bar.width, 900);
  EXPECT_EQ(width_of(mw.icon_panel), 900);
  EXPECT_EQ(last_width, 900);
  // Moved by hand: a second event with the same width leaves it.
  WidgetProp prop;
  GMENQWIDGETPROP(mw.tabs.tab_box, prop);
  // 400 is neither of the computed widths, so a layout that ran again would be seen at once.
  prop.width = 400;
  GMSETWIDGETPROP(mw.tabs.tab_box, prop);
  resize_to(900);
  EXPECT_EQ(width_of(mw.tabs.tab_box), 400);
  // A new width must still act after the ignored event, which replaces the 400 set by hand with
  // 688.
  resize_to(1000);
  EXPECT_EQ(width_of(mw.tabs.tab_box), 1000 - 312);
}

TEST_F(MasterWindow, ClearGraphicsErasesTheResultCharts) {
  open_window();
  // A panel is put into result slot 3 by hand, so the command has something to erase without a
  // calculation being run.
  main_widgets.result_widgets(3) =
      GMCREATEPANEL(main_widgets.tabs.tab_box, 1, 1, 300, 300, "Envelope 1");
  // The handle is copied because the command sets the slot to 0, and the old handle is needed
  // afterwards to see that the widget itself is gone.
  const int page = main_widgets.result_widgets(3);
  GMSETWIDGETSTATUS(page, 1);
  run_command(20004);
  EXPECT_EQ(main_widgets.result_widgets(3), 0);
  EXPECT_EQ(title_of(page), "");  // gone
  EXPECT_EQ(state_of(main_widgets.tabs.crit_page), 2);
}

TEST_F(MasterWindow, UnitAndModelListsReexpressThePanelAndStoreTheUnits) {
  open_window();
  const main_widgets_record& mw = main_widgets;
  // Plays the choice of a list entry and runs the command that belongs to the list; entries count
  // from 1.
  auto choose = [](int list, int index, int code) {
    WidgetChange change;
    change.kind = WidgetChange::Kind::choose_list_entry;
    change.widget = list;
    change.index = index;
    script_set({testing::action(code, change)});
    ASSERT_EQ(GMACTION(), code);
    run_command(code);
  };
  // The panel starts at 100 atm in unit 1, and 100 * 14.69595 gives the 1469.595 psi expected
  // below.
  choose(mw.p_unit_list, 2, 2600);  // psi
  EXPECT_EQ(app_settings.p_unit, 2);
  EXPECT_EQ(app_settings.prev_unit, 1);
  EXPECT_NEAR(app_settings.task_p, 1469.595, 1e-9);
  WidgetInfo info;
  GMENQWIDGETINFO(mw.p_entry, info);
  EXPECT_EQ(info.decimals, 2);
  choose(mw.p_unit_list, 4, 2600);  // MPa
  // 100 atm divided by 0.986923 is about 101.325 bar, and a tenth of that is about 10.1325 MPa.
  // The value went through psi on the way, so this also shows that no error is picked up by
  // converting in steps.
  EXPECT_NEAR(app_settings.task_p, 100.0 / 0.986923 * 0.1, 1e-9);
  GMENQWIDGETINFO(mw.p_entry, info);
  EXPECT_EQ(info.decimals, 8);
  // The same unit again changes nothing but is still stored.
  choose(mw.p_unit_list, 4, 2600);
  // The last real change was from 2 to 4, so the previous unit stays 2; had the repeat counted as
  // a change it would now be 4.
  EXPECT_EQ(app_settings.prev_unit, 2);
  // The unit in memory is overwritten on purpose, so the 4 read back can only come from the stored
  // settings.
  app_settings.p_unit = 1;
  int status = 0;
  read_units_reg(status);
  EXPECT_EQ(app_settings.p_unit, 4);

  // The task toggles are made usable first, so the grey state of task 5 below is the effect of
  // choosing sCPA.
  activate(1);
  choose(mw.eos_list, 4, 1950);  // sCPA
  EXPECT_EQ(app_settings.eos_code, 4);
  EXPECT_EQ(state_of(mw.task_toggles(2)), 2);
  EXPECT_EQ(state_of(mw.task_toggles(5)), 0);
}

TEST_F(MasterWindow, TabChangeOffersSaveTextAndPrintOnTheTextPageOnly) {
  open_window();
  app_settings.project_open = 1;
  activate(1);
  // Plays the choice of a page by its number, counted from 1 in the order of the titles in the
  // start-up test, and runs the tab box's command.
  auto choose_page = [](int index) {
    WidgetChange change;
    change.kind = WidgetChange::Kind::choose_tab;
    change.widget = main_widgets.tabs.tab_box;
    change.index = index;
    script_set({testing::action(1234, change)});
    ASSERT_EQ(GMACTION(), 1234);
    run_command(1234);
  };
  // Save text (175) and print (300) must be usable in both the menu and the icon bar; going on to
  // another page has to grey all four again.
  choose_page(8);  // "Text output"
  for (int code : {175, 300}) {
    EXPECT_EQ(state_of(menu_entry(code)), 1) << code;
    EXPECT_EQ(state_of(icon_bar_icon(code)), 1) << code;
  }
  choose_page(3);  // "Oils"
  for (int code : {175, 300}) {
    EXPECT_EQ(state_of(menu_entry(code)), 0) << code;
    EXPECT_EQ(state_of(icon_bar_icon(code)), 0) << code;
  }
}

// --- The text page ---------------------------------------------------------------

QTextEdit* text_field() {
  // Gives null before the field has been created or when the widget is not a text edit, so callers
  // assert the result before using it.
  gui::Widget* rec = gui::find(main_widgets.tabs.text_field);
  return rec ? qobject_cast<QTextEdit*>(rec->w.data()) : nullptr;
}

// Reads the text through the kit. A "|" passed to set_text_window comes back as a line break,
// which is why the expected texts contain "\n".
std::string field_text() {
  std::string text;
  GMENQTEXTSETTING(main_widgets.tabs.text_field, text);
  return text;
}

TEST_F(MasterWindow, TextWindowModes) {
  open_window();
  // The field does not exist after start-up; the first call that sets a text makes it.
  EXPECT_EQ(main_widgets.tabs.text_field, 0);
  std::string report;
  for (int i = 1; i <= 200; ++i) report += " line " + std::to_string(i) + "|";

  set_text_window(report, -1, static_cast<int>(report.size()));  // creates the field
  ASSERT_NE(main_widgets.tabs.text_field, 0);
  QTextEdit* field = text_field();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field_text().substr(0, 15), " line 1\n line 2");
  // Qt counts the closing paragraph mark as a character, so the last cursor position is one less
  // than the count.
  const int end = int(field->document()->characterCount()) - 1;
  EXPECT_EQ(field->textCursor().position(), end);  // scrolled to the end

  // Mode -2 sets the same text but leaves the view at the top, where mode -1 went to the end.
  set_text_window(report, -2, static_cast<int>(report.size()));
  // At the top with nothing selected: no key can replace a character.
  EXPECT_EQ(field->textCursor().anchor(), 0);
  EXPECT_EQ(field->textCursor().position(), 0);
  EXPECT_FALSE(field->textCursor().hasSelection());
  EXPECT_EQ(field->verticalScrollBar()->value(), 0);

  // The page is read-only to the user: a key press, a paste or a deletion
  // leaves the text that is saved and printed; selecting and copying stay.
  const std::string before = field_text();
  field->setFocus();
  // X would insert a character, Delete would remove the one after the cursor and Backspace the one
  // before it. The events go straight to the field, so no real keyboard is involved.
  for (int key : {int(Qt::Key_X), int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_X ? "x" : "");
    QApplication::sendEvent(field, &press);
  }
  // With five characters selected, a typed letter would replace them in an editable field, which
  // is a harder case than a bare cursor.
  GMSETSELECTEDTEXTRANGE(main_widgets.tabs.text_field, 0, 5);
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
  QApplication::sendEvent(field, &typed);
  EXPECT_EQ(field_text(), before);
  EXPECT_TRUE(field->isReadOnly());
  EXPECT_TRUE(field->textInteractionFlags() & Qt::TextSelectableByMouse);

  // Mode 1 replaces the old text with the given length: 8 characters for the first line with its
  // break, then 4 of the second.
  set_text_window(report, 1, 12);  // the first 12 characters
  EXPECT_EQ(field_text(), " line 1\n lin");

  FontAttribs font;
  GMSETSELECTEDTEXTRANGE(main_widgets.tabs.text_field, 2, 2);
  GMENQFONTATTRIBS(main_widgets.tabs.text_field, font);
  EXPECT_EQ(font.size, 11);
  EXPECT_EQ(font.bold, 0);
  EXPECT_EQ(font.paragraph, 720);

  // Mode 0 empties the field, even though the full report and its length are passed.
  set_text_window(report, 0, static_cast<int>(report.size()));
  EXPECT_EQ(field_text(), "");
}

TEST_F(MasterWindow, TextWindowHoldsAtMost32768Characters) {
  open_window();
  const std::string big(40000, 'x');
  set_text_window(big, -2, static_cast<int>(big.size()));
  // The 40000 characters are cut to the cap instead of being refused.
  EXPECT_EQ(field_text().size(), kTextFieldCap);
  // A length beyond the text takes the text.
  set_text_window("short", 1, 1000);
  EXPECT_EQ(field_text(), "short");
  // A negative length is taken as no text, so the field is emptied and "short" does not stay from
  // the call before.
  set_text_window("short", 1, -5);
  EXPECT_EQ(field_text(), "");
}

TEST_F(MasterWindow, TextWindowIsCreatedAfresh) {
  open_window();
  create_text_window();
  const int first = main_widgets.tabs.text_field;
  GMERASEWIDGET(first);  // as closing a project does
  // Erasing the widget leaves the old number in the record. It is set to 0 because that is the
  // state in which set_text_window makes a new field.
  main_widgets.tabs.text_field = 0;
  set_text_window("again", 1, 5);
  EXPECT_NE(main_widgets.tabs.text_field, 0);
  EXPECT_EQ(field_text(), "again");
}

// A picture of the master window as it stands after start-up, for the notes.
TEST_F(MasterWindow, SnapshotOfTheMasterWindow) {
  open_window();
  activate(0);
  for (int code : {50, 100, 280}) GMSETWIDGETSTATUS(icon_bar_icon(code), 1);
  const std::string path = std::string(VARNOK_SNAPSHOT_DIR) + "/master_window.png";
  ASSERT_TRUE(save_window_snapshot(main_widgets.master, path));
  // The picture is the window at its size, with an icon in its place.
  const QWidget* window = gui::find(main_widgets.master)->w;
  // Both pictures are brought to the same pixel format, so the comparison below is about their
  // colours and not about how they are stored.
  const QImage shot = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), window->size());
  QWidget* icon = gui::find(icon_bar_icon(50))->w;
  const QImage own = icon->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The icon's corner is mapped from its own coordinates into the window's, which gives the
  // rectangle to cut out of the saved picture.
  const QRect place(icon->mapTo(window, QPoint(0, 0)), icon->size());
  // Copying a rectangle that reaches beyond an image fills the outside with blank pixels, so a
  // misplaced icon is reported here and not as a puzzling picture difference.
  ASSERT_TRUE(shot.rect().contains(place));
  EXPECT_EQ(shot.copy(place), own);
  // Handle 0 names no window, so the call has to report failure.
  EXPECT_FALSE(save_window_snapshot(0, path));
}

}  // namespace
}  // namespace varnok
