/*
 * Puts check_run_input to work on a three-component project held in real widgets, and checks the
 * status it gives back, the boxes it shows and the page or entry it leaves in front. The tests
 * start from the sound input that open_project lays down, change it and then run the check, so a
 * refusal comes from the change. Data go from the global stores into the grids, are altered there
 * or in the entries, and are read back by the check.
 */
#include "ui/input_check.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "thermo/fluid_record.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::reply;

bool on_front(int page) {
  int state = 0;
  GMENQWIDGETSTATUS(page, state);
  // Only status 2 counts as in front, and state starts at 0, so a page that is merely enabled
  // reads as false.
  return state == 2;
}

// The message and information boxes shown so far.
std::vector<TranscriptEntry> boxes() {
  std::vector<TranscriptEntry> shown;
  // Entries of other kinds are passed over, so a size of 1 means exactly one box, whatever else
  // the transcript holds.
  for (const TranscriptEntry& e : transcript())
    if (e.kind == "message" || e.kind == "info") shown.push_back(e);
  return shown;
}

// A test may call open_project more than once, as the table test does, if it closes the window in
// between.
class InputCheckTest : public testing::UiTest {
 protected:
  // Three sound components and the grids built, in temperature unit t_unit;
  // the "Interaction para." page is on show.
  void open_project(int t_unit = 1) {
    open_window();
    app_settings_record& s = app_settings;
    s.ncomp = 3;
    s.t_unit = t_unit;
    s.p_unit = 1;
    s.project_open = 1;
    // The list gets the same unit as the store, so the two agree.
    GMSETLISTENTRY(main_widgets.t_unit_list, 2, t_unit);
    const char* names[] = {"C1", "C3", "nC10"};
    // Kelvin here, whatever t_unit is; the grid cells are in the chosen unit, so the Celsius case
    // types -200 for 73 K.
    const double tc[] = {190.56, 369.83, 617.7};
    const double pc[] = {45.39, 41.92, 20.8};
    const double omega[] = {0.011, 0.152, 0.49};
    const double mw[] = {16.043, 44.097, 142.29};
    // A fresh record drops what an earlier case left, since the check writes grid values into this
    // store.
    fluid = fluid_record{};
    for (int i = 1; i <= 3; ++i) {
      fluid.comp_names[i - 1] = names[i - 1];
      fluid.tc(i) = tc[i - 1];
      fluid.pc(i) = pc[i - 1];
      fluid.omega(i) = omega[i - 1];
      fluid.mw(i) = mw[i - 1];
      fluid.zcrit(i) = 0.28;
    }
    feed_tables.n_gas = 3;
    for (int g = 1; g <= 3; ++g)
      for (int i = 1; i <= 3; ++i) feed_tables.gas_compositions(i, g) = 1.0 / 3.0;
    // The stores are filled before the grids are built from them; a cell is spoilt only after
    // this, in the grid itself.
    int mode = 2;
    disp_crit_prop(mode);
    disp_kij(mode);
    disp_fluid_grids(mode);
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, 1);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, 0);
    // The number is in the case's unit: 300 K, 300 F (422 K) or 300 C (573 K), all of them
    // acceptable.
    GMSETVALUESETTING(main_widgets.t_entry, 300.0);
    GMSETVALUESETTING(main_widgets.p_entry, 100.0);
    // This is a page that no case expects, so a critical or oil page found in front was brought
    // there by the check.
    GMSETWIDGETSTATUS(main_widgets.tabs.kij_page, 1);
  }
};

TEST_F(InputCheckTest, SoundInputIsTakenIntoTheStores) {
  open_project();
  GMSETTOGGLESWITCH(main_widgets.task_toggles(3), 1);
  GMSETLISTENTRY(main_widgets.eos_list, 2, 2);
  GMSETVALUESETTING(main_widgets.t_entry, 350.0);
  // Column 5 is Mw and row 1 is C1. The store holds 16.043, so finding 16.5 there proves that the
  // grid was read back.
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 5, 1, "16.5");
  script_set({});
  // 9 is neither 0 nor -1, so a check that never sets the status fails the test.
  int status = 9;
  check_run_input(status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(boxes().empty()) << testing::joined(transcript_lines());
  EXPECT_EQ(app_settings.task_index, 3);
  EXPECT_EQ(app_settings.eos_code, 2);
  EXPECT_EQ(app_settings.feed_type, 1);
  EXPECT_DOUBLE_EQ(app_settings.task_t, 350.0);
  EXPECT_DOUBLE_EQ(app_settings.task_p, 100.0);
  EXPECT_DOUBLE_EQ(fluid.mw(1), 16.5);
  EXPECT_EQ(app_settings.t_unit, 1);
}

// For t_entry and p_entry the keyboard focus is tested, and both pages must stay behind; none also
// requires both pages to stay behind.
enum class where { none, crit_page, oil_page, t_entry, p_entry };

// spoil runs after open_project and captures nothing: it looks up the widget handles when called,
// so it reaches the window of its own case.
struct check_case {
  const char* name;
  int t_unit;
  std::function<void()> spoil;
  int status;
  std::string kind, text;  // the box shown ("" none)
  where goes;
};

TEST_F(InputCheckTest, RefusedInputNamesItsItemAndShowsIt) {
  // The text is compared in full, so the padding counts: a plain item name fills seven characters,
  // as in "(Omega)" and "(T)    ".
  const std::string head = "Error in input data ";
  const std::string tail = "|Please correct and retry";
  const std::vector<check_case> cases = {
      {"no feed", 1,
       [] {
         // Two inputs are wrong here, but only the feed message is expected, which fixes the order
         // of the checks.
         GMSETTOGGLESWITCH(main_widgets.oil_toggle, 0);
         GMSETTOGGLESWITCH(main_widgets.gas_toggle, 0);
         GMSETCELLSETTING(main_widgets.tabs.crit_grid, 5, 2, "12");  // not looked at
       },
       -1, "info", "Please select feed composition", where::none},
      {"gas feed", 1,
       [] {
         GMSETTOGGLESWITCH(main_widgets.oil_toggle, 0);
         GMSETTOGGLESWITCH(main_widgets.gas_toggle, 1);
       },
       0, "", "", where::none},
      {"Mw 12", 1, [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 5, 2, "12"); }, -1, "message",
       head + "(Mw)   " + tail, where::crit_page},
      {"Tc 40 K", 1, [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "40"); }, -1,
       "message", head + "(Tc)   " + tail, where::crit_page},
      {"Tc -200 C (73 K)", 3, [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "-200"); },
       -1, "message", head + "(Tc)   " + tail, where::crit_page},
      {"unreadable Pc", 1, [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 3, 1, "x"); }, -1,
       "message", head + "(Pc) for C1|\"x\" is not one number" + tail, where::crit_page},
      {"Pc 0.1", 1, [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 3, 3, "0.1"); }, -1,
       "message", head + "(Pc)   " + tail, where::crit_page},
      {"omega 0", 1, [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 4, 1, "0"); }, -1,
       "message", head + "(Omega)" + tail, where::crit_page},
      {"-10 C", 3, [] { GMSETVALUESETTING(main_widgets.t_entry, -10.0); }, 0, "", "", where::none},
      {"-10 F", 2, [] { GMSETVALUESETTING(main_widgets.t_entry, -10.0); }, 0, "", "", where::none},
      {"-500 F (below absolute zero)", 2,
       [] { GMSETVALUESETTING(main_widgets.t_entry, -500.0); }, -1, "message",
       head + "(T)    " + tail, where::t_entry},
      {"-300 C (below absolute zero)", 3,
       [] { GMSETVALUESETTING(main_widgets.t_entry, -300.0); }, -1, "message",
       head + "(T)    " + tail, where::t_entry},
      {"-10 K", 1, [] { GMSETVALUESETTING(main_widgets.t_entry, -10.0); }, -1, "message",
       head + "(T)    " + tail, where::t_entry},
      {"P 0", 1, [] { GMSETVALUESETTING(main_widgets.p_entry, 0.0); }, -1, "message",
       head + "(P)    " + tail, where::p_entry},
      // A typed text that is not one number is named, never run with the old value.
      {"T 375,5", 1, [] { gui::user_type_text(*gui::find(main_widgets.t_entry), "375,5"); }, -1,
       "message", head + "(T)|\"375,5\" has a decimal comma: numbers take a decimal point" + tail,
       where::t_entry},
      {"P 1oo", 1, [] { gui::user_type_text(*gui::find(main_widgets.p_entry), "1oo"); }, -1,
       "message", head + "(P)|\"1oo\" is not one number" + tail, where::p_entry},
      {"negative third gas", 1, [] { GMSETCELLSETTING(main_widgets.tabs.gas_grid, 3, 2, -0.1); },
       -1, "message", head + "Gas 3  " + tail, where::oil_page},
      {"negative oil", 1, [] { GMSETCELLSETTING(main_widgets.tabs.oil_grid, 1, 3, -1e-3); }, -1,
       "message", head + "Oil 1  " + tail, where::oil_page},
      // An oil or gas column of zeros for a task that works on it
      {"oil of zeros, MMP", 1,
       [] {
         // Task 7 is refused for a selected oil column of zeros, although no single value in it is
         // negative.
         GMSETTOGGLESWITCH(main_widgets.task_toggles(7), 1);
         feed_tables.n_oil = feed_tables.sel_oil = feed_tables.sel_gas = 1;
         for (int i = 1; i <= 3; ++i) GMSETCELLSETTING(main_widgets.tabs.oil_grid, 1, i, 0.0);
       },
       -1, "message", head + "Oil 1  " + tail, where::oil_page},
      {"gas of zeros, slimtube", 1,
       [] {
         GMSETTOGGLESWITCH(main_widgets.task_toggles(10), 1);
         feed_tables.n_oil = feed_tables.sel_oil = feed_tables.sel_gas = 1;
         for (int i = 1; i <= 3; ++i) GMSETCELLSETTING(main_widgets.tabs.gas_grid, 1, i, 0.0);
       },
       -1, "message", head + "Gas 1  " + tail, where::oil_page},
      {"gas of zeros, oil flash", 1,
       [] {
         // The zero gas column is the same as in the slimtube case, but task 2 on an oil feed does
         // not use it, so the status is 0.
         GMSETTOGGLESWITCH(main_widgets.task_toggles(2), 1);
         feed_tables.n_oil = feed_tables.sel_oil = feed_tables.sel_gas = 1;
         for (int i = 1; i <= 3; ++i) GMSETCELLSETTING(main_widgets.tabs.gas_grid, 1, i, 0.0);
       },
       0, "", "", where::none},
  };
  for (const check_case& c : cases) {
    open_project(c.t_unit);
    c.spoil();
    // One reply is scripted for every case, also for those that show no box and leave it unused.
    script_set({reply(4)});
    int status = 9;
    check_run_input(status);
    EXPECT_EQ(status, c.status) << c.name;
    const std::vector<TranscriptEntry> seen = boxes();
    if (c.kind.empty()) {
      EXPECT_TRUE(seen.empty()) << c.name << ": " << testing::joined(transcript_lines());
    } else if (seen.size() != 1) {
      // Any count but one is reported here, so seen[0] below is read only when it exists.
      ADD_FAILURE() << c.name << ": " << testing::joined(transcript_lines());
    } else {
      EXPECT_EQ(seen[0].kind, c.kind) << c.name;
      EXPECT_EQ(seen[0].title, c.kind == "info" ? "" : "Input error") << c.name;
      EXPECT_EQ(seen[0].text, c.text) << c.name;
      if (c.kind == "message") {
        EXPECT_EQ(seen[0].icon, 3) << c.name;
      }
    }
    // Comparing for equality also catches a page brought up when it should have stayed behind.
    EXPECT_EQ(on_front(main_widgets.tabs.crit_page), c.goes == where::crit_page) << c.name;
    EXPECT_EQ(on_front(main_widgets.tabs.oil_page), c.goes == where::oil_page) << c.name;
    if (c.goes == where::t_entry || c.goes == where::p_entry) {
      const int entry = c.goes == where::t_entry ? main_widgets.t_entry : main_widgets.p_entry;
      gui::Widget* rec = gui::find(entry);
      ASSERT_TRUE(rec && rec->w) << c.name;
      // Qt remembers the last setFocus within a widget, so this needs no active window.
      QWidget* focus = rec->w->focusWidget();
      // The focus may be on the entry itself, on a part inside it, or on a widget that has the
      // entry as its focus proxy.
      EXPECT_TRUE(focus == rec->w || rec->w->isAncestorOf(focus) ||
                  (focus && focus->focusProxy() == rec->w))
          << c.name;
    }
    close_master_window();
    script_clear();
  }
}

// With no components the check must return 0 without looking at values it would otherwise refuse,
// and without needing the grids.
TEST_F(InputCheckTest, NoComponentsChecksNothing) {
  open_project();
  app_settings.ncomp = 0;
  fluid.mw(1) = 1.0;
  feed_tables.gas_compositions(1, 1) = -1.0;
  GMERASEWIDGET(main_widgets.tabs.crit_grid);
  // The handle is zeroed because the widget it named has just been erased.
  main_widgets.tabs.crit_grid = 0;
  GMERASEWIDGET(main_widgets.tabs.oil_grid);
  main_widgets.tabs.oil_grid = 0;
  script_set({});
  int status = 9;
  check_run_input(status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(boxes().empty()) << testing::joined(transcript_lines());
}

}  // namespace
}  // namespace varnok
