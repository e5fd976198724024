/*
 * Checks the grids for critical properties, kij and compositions against the fluid and feed_tables
 * data behind them: what a grid shows, what a read-back stores, and what a refused read-back
 * leaves as it was. A test typically fills the global data with open_fluid, shows them with
 * build_grids, edits cells directly or through scripted actions, and compares both sides.
 * run_script passes each scripted action to run_command, whose message boxes take the scripted
 * replies. The last test sends real mouse and key events instead, while it runs a similar action
 * loop.
 */
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "project/units.h"
#include "tests/platform/widget_driver.h"
#include "tests/script_items.h"
#include "thermo/fluid_record.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::action;
using testing::joined;
using testing::reply;

struct component {
  const char* name;
  double tc, pc, omega, mw, zc;  // K, atm, -, g/mol, -
};
// open_fluid takes the first n rows, so a test can ask for at most four components.
const component kComponents[] = {
    {"C1", 190.56, 45.39, 0.011, 16.043, 0.286},
    {"C2", 305.32, 48.08, 0.099, 30.070, 0.279},
    {"C3", 369.83, 41.92, 0.152, 44.097, 0.276},
    {"nC4", 425.12, 37.46, 0.200, 58.123, 0.274},
};

// Null when the id is not known or its widget is no table. A rebuild gives a grid a new id, so
// look the table up again after one instead of keeping the pointer.
QTableWidget* table(int grid) {
  gui::Widget* rec = gui::find(grid);
  return rec ? qobject_cast<QTableWidget*>(rec->w.data()) : nullptr;
}

// The result counts from 0, so the title of grid column 2 is at index 1. A column without a header
// item gives a blank title, and a missing table gives an empty vector.
std::vector<std::string> column_titles(int grid) {
  std::vector<std::string> titles;
  QTableWidget* t = table(grid);
  for (int c = 0; t && c < t->columnCount(); ++c)
    titles.push_back(t->horizontalHeaderItem(c) ? gui::ss(t->horizontalHeaderItem(c)->text()) : "");
  return titles;
}

// Column comes before row and both count from 1, the reverse of Qt's item(row, column) from 0. The
// text is what the cell shows, even when it is not a number.
std::string cell_text(int grid, int column, int row) {
  double v = 0.0;
  std::string text;
  GMENQCELLSETTING(grid, column, row, v, text);
  return text;
}

double cell_value(int grid, int column, int row) {
  double v = 0.0;
  std::string text;
  GMENQCELLSETTING(grid, column, row, v, text);
  return v;
}

// Status 2 marks the page at the front.
bool on_front(int page) {
  int state = 0;
  GMENQWIDGETSTATUS(page, state);
  return state == 2;
}

using test::cell_edit;

// The index counts from 1: in the tab box 2 is the kij page and 4 the gas page.
WidgetChange choice(WidgetChange::Kind kind, int widget, int index) {
  WidgetChange c;
  c.kind = kind;
  c.widget = widget;
  c.index = index;
  return c;
}

// The last message box shown (blank when none was).
TranscriptEntry last_message() {
  // The transcript holds entries of other kinds as well, so the last entry need not be a message.
  TranscriptEntry last;
  for (const TranscriptEntry& e : transcript())
    if (e.kind == "message") last = e;
  return last;
}

// Drives the command table with the scripted actions until the script ends.
void run_script(std::vector<ScriptItem> items) {
  script_set(std::move(items));
  // The script is peeked at before GMACTION, so the loop asks for an action only when one is next.
  // Replies are used up by the boxes opened inside run_command; one that no box asked for stops
  // the loop, because it is no action.
  while (script_peek() && script_peek()->kind == ScriptItem::Kind::action) {
    const int code = GMACTION();
    // The state of this action must be in the shared action_state before its command runs.
    GMENQACTIONSTATE(action_state);
    run_command(code);
  }
}

// Opening the data and building the grids are separate steps, so that a test can change names, kij
// or feeds in between and see them in the first build.
class GridsTest : public testing::UiTest {
 protected:
  // An open project of n components on the master window, in the given units.
  void open_fluid(int n, int t_unit = 1, int p_unit = 1) {
    open_window();
    app_settings.ncomp = n;
    app_settings.t_unit = t_unit;
    app_settings.p_unit = p_unit;
    app_settings.project_open = 1;
    // A fresh record clears the kij and names that an earlier round in the same test may have
    // left.
    fluid = fluid_record{};
    for (int i = 1; i <= n; ++i) {
      const component& c = kComponents[i - 1];
      fluid.comp_names[i - 1] = c.name;
      fluid.tc(i) = c.tc;
      fluid.pc(i) = c.pc;
      fluid.omega(i) = c.omega;
      fluid.mw(i) = c.mw;
      fluid.zcrit(i) = c.zc;
      // Not zero on purpose, since building the grid estimates a zero parachor. C1 gets 70 + 2.3 *
      // 16.043 = 106.8989.
      fluid.parachor(i) = 70.0 + 2.3 * c.mw;
      crit_grid_text(i, 1) = c.name;
    }
    // The saved copy starts equal, so a later difference comes from the command under test.
    fluid_saved = fluid;
  }
  // The critical grid goes first, because the kij grid takes its column titles from the names
  // shown there.
  void build_grids() {
    int mode = 2;
    disp_crit_prop(mode);
    disp_kij(mode);
    disp_fluid_grids(mode);
  }
};

// Units 2 and 2 are F and psi: the 190.56 K of C1 is shown as about -116.66 F, while fluid keeps
// 190.56.
TEST_F(GridsTest, CriticalGridShowsDisplayUnitsWhileFluidKeepsKelvinAndAtm) {
  open_fluid(3, 2, 2);
  build_grids();
  const int grid = main_widgets.tabs.crit_grid;
  ASSERT_NE(grid, 0);
  EXPECT_EQ(column_titles(grid),
            (std::vector<std::string>{"Name", "Tc [F]", "Pc [psi]", "Acentric [ - ]", "Mw [g/mole]",
                                      "Zcrit [ - ]", "Vol. Shift [ - ]", "Parachor"}));
  for (int k = 1; k <= 3; ++k) {
    double tc_f = 0.0, pc_psi = 0.0;
    temp_to_disp(2, kComponents[k - 1].tc, tc_f);
    p_to_disp(2, kComponents[k - 1].pc, pc_psi);
    EXPECT_EQ(cell_text(grid, 2, k), fmt_f(tc_f, 12, 5)) << "row " << k;
    EXPECT_EQ(cell_text(grid, 3, k), fmt_f(pc_psi, 12, 5)) << "row " << k;
    // fluid_shown holds the values in display units, apart from fluid itself.
    EXPECT_DOUBLE_EQ(fluid_shown.tc(k), tc_f);
    EXPECT_DOUBLE_EQ(fluid.tc(k), kComponents[k - 1].tc);
    EXPECT_DOUBLE_EQ(fluid.pc(k), kComponents[k - 1].pc);
  }
  EXPECT_EQ(cell_text(grid, 8, 1), fmt_f(fluid.parachor(1), 12, 2));
  // The read-back takes the printed values back to K and atm.
  int status = 9;
  get_crit_grid(status);
  EXPECT_EQ(status, 0);
  // The cells hold five decimals, so the round trip is exact only to the printed digits: half a
  // unit in the last place, 5e-6 F, is under 3e-6 K and within the 1e-5 allowed.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(fluid.tc(k), kComponents[k - 1].tc, 1e-5) << "row " << k;
    EXPECT_NEAR(fluid.pc(k), kComponents[k - 1].pc, 1e-5) << "row " << k;
  }
  EXPECT_EQ(fluid.nc, 3);
}

// A one-character name is a name; only a blank one is given its row's,
// and never the name another component has.
TEST_F(GridsTest, BlankNamesBecomeTheirRowNumberAndZeroParachorsAreEstimated) {
  open_fluid(3);
  // Component 1 takes the very name a blank third row would get, so that row has to become C3_2.
  fluid.comp_names[0] = "C3";
  fluid.comp_names[1] = "X";
  fluid.comp_names[2] = "";
  // Zeroed so that the build has to estimate them.
  for (int k = 1; k <= 3; ++k) fluid.parachor(k) = 0.0;
  build_grids();
  const int grid = main_widgets.tabs.crit_grid;
  EXPECT_EQ(cell_text(grid, 1, 2), "X");
  EXPECT_EQ(cell_text(grid, 1, 3), "C3_2");
  for (int k = 1; k <= 3; ++k) EXPECT_GT(fluid.parachor(k), 1.0) << "row " << k;
  int status = 9;
  get_crit_grid(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fluid.comp_names[1], "X");
  EXPECT_EQ(fluid.comp_names[2], "C3_2");
}

TEST_F(GridsTest, BadPcTextOnTabChangeCommitsNothingAndKeepsTheText) {
  open_fluid(3);
  build_grids();
  const int grid = main_widgets.tabs.crit_grid;
  // Kept to show later that the mirror of the cell texts is not updated by a refused read-back.
  const std::string tc_text_before = crit_grid_text(1, 2);
  const WidgetChange tc_edit = cell_edit(grid, 2, 1, "999.0");
  const WidgetChange pc_edit = cell_edit(grid, 3, 2, "abc");
  const WidgetChange to_kij = choice(WidgetChange::Kind::choose_tab, main_widgets.tabs.tab_box, 2);
  // The two edits raise no box; the read-back on the tab change does, and the reply answers it.
  // The Tc edit is valid and stands in an earlier row, so a read-back that stored row by row would
  // be caught.
  run_script({action(999, tc_edit), action(999, pc_edit), action(1234, to_kij), reply(4)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::string seen = joined(transcript_lines());
  EXPECT_NE(seen.find("Input error | Error in input data (Pc) for C2|\"abc\" is not one "
                      "number|Please correct and retry"),
            std::string::npos)
      << seen;
  EXPECT_EQ(cell_text(grid, 3, 2), "abc");
  EXPECT_EQ(main_widgets.tabs.crit_grid, grid);  // not rebuilt: the user corrects the cell
  EXPECT_TRUE(on_front(main_widgets.tabs.crit_page));
  // Row 1 read well, but nothing of it is committed either.
  EXPECT_DOUBLE_EQ(fluid.tc(1), kComponents[0].tc);
  for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(fluid.pc(k), kComponents[k - 1].pc);
  EXPECT_EQ(crit_grid_text(1, 2), tc_text_before);
  // A refused read-back also shows in mission_status.
  EXPECT_EQ(mission_status, -1);
}

// Spoils one property column per round, always in row 2, which is why each message names C2.
// Columns 2 to 8 go with labels 0 to 6, as column 1 is the name. The last column is emptied, the
// others get a text.
TEST_F(GridsTest, EveryPropertyColumnNamesItsLabelAndAnEmptyCellFails) {
  const char* labels[] = {"(Tc)", "(Pc)", "(Omega)", "(Mw)", "(Zc)", "(Si)", "(Para)"};
  for (int c = 2; c <= 8; ++c) {
    open_fluid(2);
    build_grids();
    GMSETCELLSETTING(main_widgets.tabs.crit_grid, c, 2, c == 8 ? "" : "x1");
    script_set({reply(4)});
    int status = 0;
    get_crit_grid(status);
    EXPECT_EQ(status, -1) << "column " << c;
    EXPECT_EQ(last_message().text, std::string("Error in input data ") + labels[c - 2] +
                                       " for C2|" +
                                       (c == 8 ? "nothing was typed" : "\"x1\" is not one number") +
                                       "|Please correct and retry");
    // Each round needs a new window and an empty script, or the bad cell and the old messages
    // would carry over.
    close_master_window();
    script_clear();
  }
}

// The refused names are ones that a Fortran list-directed read would not give back as written:
// blanks, commas and slashes end an item, quotes delimit it, and 2*C7 is a repeat count. 2C7*
// passes because its star does not directly follow the leading digits, and trailing blanks do no
// harm.
TEST_F(GridsTest, ComponentNamesReadBackAsThemselves) {
  struct name_case {
    std::string name;
    bool valid;
  };
  const std::vector<name_case> cases = {
      {"C 7", false},
      {"nC7,a", false},
      {"n/C7", false},
      {"'C7'", false},
      {"\"C7\"", false},
      {"2*C7", false},
      {"", false},
      {" C7", false},
      {"C7\tx", false},
      {"nC7-heavy", true},
      {"C7+", true},
      {"2C7*", true},
      {"C7   ", true},
      // The whole name counts, not its first 30 characters.
      {std::string(34, 'A') + " " + std::string(5, 'B'), false},
      {std::string(40, 'A'), true},
  };
  for (const name_case& c : cases)
    EXPECT_EQ(valid_comp_name(c.name), c.valid) << "'" << c.name << "'";
}

TEST_F(GridsTest, EditedNameIsCheckedAtOnce) {
  open_fluid(2);
  build_grids();
  const int grid = main_widgets.tabs.crit_grid;
  GMSETWIDGETSTATUS(main_widgets.tabs.kij_page, 1);
  const WidgetChange edit = cell_edit(grid, 1, 2, "n C7");
  // There is no tab change in this script: the edit action alone raises the box.
  run_script({action(999, edit), reply(4)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(last_message().title, "Input error");
  EXPECT_EQ(last_message().text, "Invalid component name:|Blanks, comma, and / are not allowed");
  EXPECT_EQ(mission_status, -1);
  EXPECT_TRUE(on_front(main_widgets.tabs.crit_page));
  EXPECT_EQ(fluid.comp_names[1], "C2");  // nothing stored
}

TEST_F(GridsTest, KijEditReachesFluidSavedCopyMirrorAndMovesDown) {
  open_fluid(4);
  build_grids();
  const int grid = main_widgets.tabs.kij_grid;
  ASSERT_NE(grid, 0);
  EXPECT_EQ(column_titles(grid), (std::vector<std::string>{"C1", "C2", "C3", "nC4"}));
  CellAttribs cell;
  // The diagonal and the triangle above it share code 12; below the diagonal the cells have code
  // 10 and can be edited.
  GMENQCELLATTRIBS(grid, 1, 1, cell);
  EXPECT_EQ(cell.code, 12);
  GMENQCELLATTRIBS(grid, 3, 1, cell);
  EXPECT_EQ(cell.code, 12);
  GMENQCELLATTRIBS(grid, 1, 3, cell);
  EXPECT_EQ(cell.code, 10);
  EXPECT_EQ(cell.editable, 1);

  // Column 1, row 3 is kij(3, 1). One edit must reach both halves of fluid and of fluid_saved, and
  // also the mirrored cell at column 3, row 1.
  const WidgetChange edit = cell_edit(grid, 1, 3, "0.05");
  run_script({action(998, edit)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_DOUBLE_EQ(fluid.kij(3, 1), 0.05);
  EXPECT_DOUBLE_EQ(fluid.kij(1, 3), 0.05);
  EXPECT_DOUBLE_EQ(fluid_saved.kij(3, 1), 0.05);
  EXPECT_DOUBLE_EQ(fluid_saved.kij(1, 3), 0.05);
  EXPECT_DOUBLE_EQ(cell_value(grid, 3, 1), 0.05);
  QTableWidget* t = table(grid);
  ASSERT_NE(t, nullptr);
  // Qt counts from 0, hence the + 1. After an edit in row 3 the cursor stands in row 4 of the same
  // column.
  EXPECT_EQ(t->currentRow() + 1, 4);
  EXPECT_EQ(t->currentColumn() + 1, 1);

  // In the last row the cursor stays on the edited cell.
  const WidgetChange last = cell_edit(grid, 3, 4, "0.01");
  run_script({action(998, last)});
  EXPECT_EQ(t->currentRow() + 1, 4);
  EXPECT_EQ(t->currentColumn() + 1, 3);
}

TEST_F(GridsTest, KijReadBackMakesTheMatrixSymmetricFromBelow) {
  open_fluid(3);
  // The two halves disagree on purpose: 0.1 below the diagonal must win over 0.3 above it, and
  // 0.02 must replace the zero at (2, 3).
  fluid.kij(2, 1) = 0.1;
  fluid.kij(1, 2) = 0.3;
  fluid.kij(3, 2) = 0.02;
  build_grids();
  int status = 9;
  get_kij_grid(status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(fluid.kij(1, 2), 0.1);
  EXPECT_DOUBLE_EQ(fluid.kij(2, 1), 0.1);
  EXPECT_DOUBLE_EQ(fluid.kij(2, 3), 0.02);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(fluid.kij(i, j), fluid.kij(j, i));
}

TEST_F(GridsTest, BlankNamesTitleOtherGridsByNumber) {
  open_fluid(2);
  int mode = 2;
  disp_crit_prop(mode);
  // Only the cell is blanked; the stored name is still C2. The title therefore shows that disp_kij
  // follows the cell, and it gives the number in a width of two.
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 1, 2, "");
  disp_kij(mode);
  EXPECT_EQ(column_titles(main_widgets.tabs.kij_grid), (std::vector<std::string>{"C1", " 2"}));
}

TEST_F(GridsTest, CompositionTitlesAndHighlighting) {
  open_fluid(3);
  feed_tables.n_gas = 10;
  // One tiny and one ordinary fraction in the same gas: 5e-7 is highlighted in colour 3, while 0.3
  // stays plain in colour 7.
  feed_tables.gas_compositions(2, 1) = 5e-7;
  feed_tables.gas_compositions(3, 1) = 0.3;
  build_grids();
  std::vector<std::string> gases;
  for (int g = 1; g <= 10; ++g) gases.push_back("Gas" + std::to_string(g));
  EXPECT_EQ(column_titles(main_widgets.tabs.gas_grid), gases);
  EXPECT_EQ(column_titles(main_widgets.tabs.oil_grid), (std::vector<std::string>{"Oil 1"}));
  EXPECT_EQ(column_titles(main_widgets.tabs.water_grid), (std::vector<std::string>{"Wat 1"}));
  CellAttribs cell;
  GMENQCELLATTRIBS(main_widgets.tabs.gas_grid, 1, 2, cell);
  EXPECT_EQ(cell.highlight, 1);
  EXPECT_EQ(cell.colour, 3);
  GMENQCELLATTRIBS(main_widgets.tabs.gas_grid, 1, 3, cell);
  EXPECT_EQ(cell.highlight, 0);
  EXPECT_EQ(cell.colour, 7);

  // An oil edit is recoloured at once; the table waits for the read-back.
  const int oil = main_widgets.tabs.oil_grid;
  const WidgetChange tiny = cell_edit(oil, 1, 2, "0.0000005");
  run_script({action(1000, tiny)});
  GMENQCELLATTRIBS(oil, 1, 2, cell);
  EXPECT_EQ(cell.highlight, 1);
  // The table still has its 1.0 although the cell reads 5e-7; get_fluid_grids below is what stores
  // the edit.
  EXPECT_EQ(feed_tables.oil_compositions(2, 1), 1.0);
  const WidgetChange back = cell_edit(oil, 1, 2, "0.2");
  run_script({action(1000, back)});
  GMENQCELLATTRIBS(oil, 1, 2, cell);
  EXPECT_EQ(cell.highlight, 0);
  EXPECT_EQ(cell.colour, 7);
  int status = 9;
  get_fluid_grids(status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(feed_tables.oil_compositions(2, 1), 0.2);
}

// The command reads the grids back, scales each column to a sum of 1 and writes the result to both
// table and grid. Here 2 + 1 + 1 = 4 gives 0.5, 0.25 and 0.25. A column that sums to 0 is left at
// 0, as there is nothing to divide by.
TEST_F(GridsTest, NormalizeFeed) {
  open_fluid(3);
  feed_tables.gas_compositions(1, 1) = 0.0;  // an empty gas stays empty
  build_grids();
  const int oil = main_widgets.tabs.oil_grid;
  GMSETCELLSETTING(oil, 1, 1, 2.0);
  GMSETCELLSETTING(oil, 1, 2, 1.0);
  GMSETCELLSETTING(oil, 1, 3, 1.0);
  run_command(277);
  EXPECT_DOUBLE_EQ(cell_value(oil, 1, 1), 0.5);
  EXPECT_DOUBLE_EQ(cell_value(oil, 1, 2), 0.25);
  EXPECT_DOUBLE_EQ(cell_value(oil, 1, 3), 0.25);
  EXPECT_DOUBLE_EQ(feed_tables.oil_compositions(1, 1), 0.5);
  EXPECT_EQ(feed_tables.gas_compositions(1, 1), 0.0);
  EXPECT_EQ(cell_value(main_widgets.tabs.gas_grid, 1, 1), 0.0);

  // Without an open project nothing happens.
  app_settings.project_open = 0;
  // The edit stays 2.0 in the cell and the table keeps 0.5, so neither the read-back nor the
  // scaling ran.
  GMSETCELLSETTING(oil, 1, 1, 2.0);
  run_command(277);
  EXPECT_DOUBLE_EQ(cell_value(oil, 1, 1), 2.0);
  EXPECT_DOUBLE_EQ(feed_tables.oil_compositions(1, 1), 0.5);

  // A column that already sums to 1 within 1e-12 keeps its digits.
  app_settings.project_open = 1;
  // The sum is about 1 + 1e-13, inside the tolerance. The comparison below is exact, so even a
  // division by that sum would show.
  const double near_one[] = {0.3, 0.3, 0.4 + 1e-13};
  for (int i = 1; i <= 3; ++i) GMSETCELLSETTING(oil, 1, i, near_one[i - 1]);
  run_command(277);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(feed_tables.oil_compositions(i, 1), near_one[i - 1]) << i;
}

TEST_F(GridsTest, TabChangeReadsBackAndRebuildsTheShownGrid) {
  open_fluid(3);
  build_grids();
  // Written into the cell only, so the table can get 0.4 from nothing but the read-back. That has
  // to come before the rebuild, which would otherwise draw the old value over the edit.
  GMSETCELLSETTING(main_widgets.tabs.gas_grid, 1, 2, 0.4);
  const int old_gas = main_widgets.tabs.gas_grid;
  const WidgetChange to_gases =
      choice(WidgetChange::Kind::choose_tab, main_widgets.tabs.tab_box, 4);
  run_script({action(1234, to_gases)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(2, 1), 0.4);
  // The id changes with the rebuild, so the new grid is reached through main_widgets, not through
  // old_gas.
  EXPECT_NE(main_widgets.tabs.gas_grid, old_gas);
  EXPECT_DOUBLE_EQ(cell_value(main_widgets.tabs.gas_grid, 1, 2), 0.4);
}

TEST_F(GridsTest, ComponentCountChange) {
  open_fluid(3);
  build_grids();
  // Changing the count reads the critical grid back first, so this empty Omega cell is enough to
  // refuse it.
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 4, 2, "");
  const WidgetChange to_two =
      choice(WidgetChange::Kind::choose_list_entry, main_widgets.ncomp_list, 2);
  run_script({action(2000, to_two), reply(4)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(last_message().text,
            "Error in input data (Omega) for C2|nothing was typed|Please correct and retry");
  EXPECT_EQ(last_message().icon, 3);
  EXPECT_EQ(app_settings.ncomp, 3);
  std::string shown;
  // Entry 0 asks for the entry chosen at the moment. The user picked 2, so a 3 here means the
  // refusal put the list back.
  GMENQLISTENTRY(main_widgets.ncomp_list, 0, shown);
  EXPECT_EQ(shown, "3");

  // Corrected, the count changes and every grid is rebuilt with two rows.
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 4, 2, "0.1");
  // No reply this time: the change must go through without a box.
  run_script({action(2000, to_two)});
  EXPECT_EQ(app_settings.ncomp, 2);
  // The corrected value was read back before the rebuild; otherwise the new grid would have
  // started from the old omega.
  EXPECT_DOUBLE_EQ(fluid.omega(2), 0.1);
  EXPECT_EQ(table(main_widgets.tabs.crit_grid)->rowCount(), 2);
  EXPECT_EQ(table(main_widgets.tabs.kij_grid)->columnCount(), 2);
  EXPECT_EQ(table(main_widgets.tabs.oil_grid)->rowCount(), 2);
}

TEST_F(GridsTest, UnitChangeWithBadCellEndsAndKeepsTheUnit) {
  open_fluid(2);
  build_grids();
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "hot");
  const WidgetChange to_f =
      choice(WidgetChange::Kind::choose_list_entry, main_widgets.t_unit_list, 2);
  // The refusal must leave three things as they were: the unit in the settings, the text in the
  // cell and the entry shown in the unit list.
  run_script({action(2500, to_f), reply(4)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_EQ(cell_text(main_widgets.tabs.crit_grid, 2, 1), "hot");
  std::string shown;
  GMENQLISTENTRY(main_widgets.t_unit_list, 0, shown);
  EXPECT_EQ(shown, "K");

  // Corrected, the change goes through: the grid is shown again in F.
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "190.56");
  run_script({action(2500, to_f)});
  EXPECT_EQ(app_settings.t_unit, 2);
  EXPECT_EQ(column_titles(main_widgets.tabs.crit_grid)[1], "Tc [F]");
  // The cell is read in the old unit before the new one takes effect. With the order reversed,
  // 190.56 would be taken as F and stored as about 361 K.
  EXPECT_NEAR(fluid.tc(1), 190.56, 1e-12);
  double tc_f = 0.0;
  temp_to_disp(2, 190.56, tc_f);
  EXPECT_EQ(cell_text(main_widgets.tabs.crit_grid, 2, 1), fmt_f(tc_f, 12, 5));
}

// The grids of the master window as a person meets them: a text that is not
// one number stays in its cell, is named (at once where the grid acts on an
// edit, and again on leaving the page), and the page cannot be left until it
// is corrected; corrected, the value is stored.
TEST_F(GridsTest, ATypedTextThatIsNotOneNumberKeepsThePageUntilCorrected) {
  // One grid per case. The tab numbers count from 0, as in QTabBar, while column and row count
  // from 1. The critical grid expects a single box, since it does not check a property on the
  // edit; the other two expect the same box twice. The stored value is a function because it is
  // read both before and after the correction.
  struct Case {
    const char* grid;
    int tab;    // its page
    int leave;  // the page the user goes to
    int column, row;
    const char* typed;
    const char* fixed;
    std::vector<std::string> boxes;  // named on the edit, then on leaving
    std::function<double()> stored;
    double before;
  };
  const std::string retry = "|Please correct and retry";
  const std::vector<Case> cases = {
      {"Critical prop.", 0, 1, 4, 1, "0,05", "0.05",
       {"Error in input data (Omega) for C1|\"0,05\" has a decimal comma: numbers take a "
        "decimal point" + retry},
       [] { return fluid.omega(1); }, kComponents[0].omega},
      {"Interaction para.", 1, 0, 1, 2, "0,5", "0.5",
       std::vector<std::string>(2, "Error in input data (kij) for C2 and C1|\"0,5\" has a "
                                   "decimal comma: numbers take a decimal point" + retry),
       [] { return fluid.kij(1, 2); }, 0.0},
      {"Oils", 2, 1, 1, 3, "1.2 x", "0.25",
       std::vector<std::string>(2, "Error in input data (Oil 1) for C3|\"1.2 x\" is not one "
                                   "number" + retry),
       [] { return feed_tables.oil_compositions(3, 1); }, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    open_fluid(3);
    // Gives 0.2, 0.4 and 0.6; the last is the value the oil case expects to find unchanged.
    for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = 0.2 * i;
    build_grids();
    // Pointers to the ids, not the ids: a page change may rebuild a grid, and the steps below must
    // find the one that exists when they run.
    const int* grids[] = {&main_widgets.tabs.crit_grid, &main_widgets.tabs.kij_grid,
                          &main_widgets.tabs.oil_grid};
    const int* grid = grids[c.tab];
    const int* pages[] = {&main_widgets.tabs.crit_page, &main_widgets.tabs.kij_page,
                          &main_widgets.tabs.oil_page};
    QWidget* window = table(*grid)->window();
    QTabBar* tabs = window->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    test::WidgetDriver d;
    std::vector<std::string> answered;
    // Notes the text of a box if one is open. No box gives an empty text, which is skipped, so the
    // same step also serves where none is expected.
    const auto answer = [&] {
      d.add([&] {
        if (std::string text = test::answer_message_box(); !text.empty()) answered.push_back(text);
      });
    };
    // The steps are only queued here and run later, so the tab number is captured by value: the
    // parameter is gone by then.
    const auto go_to = [&](int tab) {
      d.add([=] { test::click_at(tabs, tabs->tabRect(tab).center()); });
    };
    // One entry is three steps, click, typing and Return, followed by an answer in case the grid
    // objects at once.
    const auto enter = [&](const char* text) {
      d.add([=] { test::click_cell(table(*grid), c.column, c.row); });
      d.add([=] { test::type_text(window, text); });
      d.add([=] { test::press_key(window, Qt::Key_Return); });
      answer();
    };
    d.add([=] { window->activateWindow(); });
    go_to(c.tab);
    enter(c.typed);
    go_to(c.leave);
    answer();
    std::string kept;
    bool stayed = false;
    double value_then = -1;
    // Taken between the refused page change and the correction, the only moment when the bad text,
    // the page and the old value can be seen together. The locals captured by reference outlive
    // the loop that runs the steps.
    d.add([&] {
      kept = cell_text(*grid, c.column, c.row);
      stayed = on_front(*pages[c.tab]);
      value_then = c.stored();
    });
    enter(c.fixed);
    go_to(c.leave);
    answer();
    bool left = false;
    bool done = false;
    d.add([&] {
      left = !on_front(*pages[c.tab]);
      done = true;
      // Queued so that GMACTION returns once more and the loop can see that done is set.
      gui::queue_action({.code = 0});
    });
    d.start([] { test::answer_message_box(); });
    // The limit on rounds ends the test with failed checks if the last step is never reached.
    for (int k = 0; k < 1000 && !done; ++k) {
      const int code = GMACTION();
      GMENQACTIONSTATE(action_state);
      // done may have been set inside GMACTION; the action that woke it is then not a command to
      // run.
      if (!done) run_command(code);
    }
    GMFLUSHCALLBACKQUEUE();
    EXPECT_TRUE(d.all_ran());
    std::vector<std::string> named;
    // The kit writes a line break as a bar, but the box on the screen has real ones. Each text is
    // copied because the case itself is const.
    for (std::string text : c.boxes) {
      std::replace(text.begin(), text.end(), '|', '\n');
      named.push_back(text);
    }
    // Compares number and order as well, so a box too many or one missing fails.
    EXPECT_EQ(answered, named);
    EXPECT_EQ(kept, c.typed);
    EXPECT_TRUE(stayed);
    EXPECT_DOUBLE_EQ(value_then, c.before);
    EXPECT_TRUE(left);
    EXPECT_DOUBLE_EQ(c.stored(), std::stod(c.fixed));
    // The next case opens its own window on fresh data.
    close_master_window();
  }
}

}  // namespace
}  // namespace varnok
