// The experiment entry form, the experiment tree and the two choice dialogs,
// driven as a person would through the script.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/exp_entry_grid.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "platform/gui_widgets.h"
#include "project/project_file.h"
#include "tests/platform/widget_driver.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"

namespace varnok::testing {
namespace {

// Runs the real forms against the global experiment store by queueing script items, opening a
// form, and checking the records, the tree and the boxes shown. Items that touch a widget need its
// handle before the form exists, so a test first calls learn() for the kind of opening it wants,
// then next() right before queueing items for each further showing. The script is set before the
// form is opened, since the call comes back once the form has closed. The last test works without
// a script and sends clicks and keys to the live widgets instead.
WidgetChange change(WidgetChange::Kind kind, int widget) {
  WidgetChange c;
  c.kind = kind;
  c.widget = widget;
  return c;
}

class ExpForms : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    app_settings_record& s = app_settings;
    // With these units typed numbers are expected back unchanged in the store; tests that need a
    // conversion change one unit after this.
    s.t_unit = s.p_unit = s.bo_unit = s.bg_unit = s.rs_unit = 1;
    s.task_t = 350.0;
    feed_tables.n_gas = 2;
    clear_experiments();
    build_exp_tree();
  }
  void TearDown() override {
    clear_experiments();
    UiTest::TearDown();
  }
  // Makes and erases a button to see where the kit's handle numbering stands. Only the difference
  // between two probes is used.
  static int probe() {
    const int h = GMCREATEPUSHBUTTON(main_widgets.master, 0, 0, 1, 1, "probe");
    GMERASEWIDGET(h);
    return h;
  }
  // The form's widgets are made in one fixed order for one kind of opening,
  // so a cancelled first showing gives the handles of the next one.
  void learn(int k) {
    // Taken before the form opens, so that the form's handles lie at fixed distances from it.
    const int before = probe();
    script_set({action(kExpFormCancel)});
    // The form takes its experiment number by reference and may write to it; the copy keeps that
    // inside.
    int kk = k;
    exp_entry_grid(main_widgets.master, kk);
    // The form's global record still holds the handles after Cancel.
    first_ = exp_form;
    first_probe_ = before;
    script_clear();
  }
  // Handles of the showing that starts now.
  exp_form_record next() {
    // If the learned probe was 40 and the grid 50, a probe of 65 now gives a shift of 25 and a
    // grid handle of 75.
    const int shift = probe() - first_probe_;
    exp_form_record f = first_;
    for (int* h : {&f.box, &f.type_list, &f.name_entry, &f.cols_list, &f.rows_list, &f.t_entry,
                   &f.regression_toggle, &f.gas_list, &f.mixture_toggle, &f.mix_gas_list,
                   &f.mix_fraction, &f.grid, &f.p_entry})
      if (*h != 0) *h += shift;
    // The column lists are taken to be there in each kind of opening, so they have no test for 0.
    for (int& h : f.column_lists) h += shift;
    return f;
  }
  // Sets the list and sends the form the list's command in one item, as the form has to react to
  // the choice.
  static ScriptItem choose(int code, int list, int entry) {
    WidgetChange c = change(WidgetChange::Kind::choose_list_entry, list);
    c.index = entry;
    return action(code, c);
  }
  // Code 0 goes with changes that carry no command: the form finds the new text when it next reads
  // the widget.
  static ScriptItem type(int widget, std::string text) {
    WidgetChange c = change(WidgetChange::Kind::type_text, widget);
    c.text = std::move(text);
    return action(0, c);
  }
  // Column comes before row here and in the grid calls, while a record's table takes row before
  // column.
  static ScriptItem cell(int grid, int column, int row, std::string text) {
    WidgetChange c = change(WidgetChange::Kind::edit_cell, grid);
    c.column = column;
    c.row = row;
    c.text = std::move(text);
    return action(0, c);
  }
  static ScriptItem click(int toggle) { return action(0, change(WidgetChange::Kind::click_toggle, toggle)); }
  // Cells of a new CME: 3 columns by rows of numbers.
  static std::vector<ScriptItem> fill(const exp_form_record& f, int cols, int rows) {
    std::vector<ScriptItem> items;
    // Each cell gets its own number, 100 times the column plus the row: column 2, row 7 holds 207,
    // so a swapped or shifted cell shows up in the store.
    for (int j = 1; j <= cols; ++j)
      for (int i = 1; i <= rows; ++i) items.push_back(cell(f.grid, j, i, std::to_string(100 * j + i)));
    return items;
  }
  // The texts of the error boxes shown.
  static std::vector<std::string> errors() {
    std::vector<std::string> out;
    // Filtering by title leaves out other boxes, such as the refusal of a full store, which
    // carries the form's own title.
    for (const TranscriptEntry& e : transcript())
      if (e.title == "Error in data set") out.push_back(e.text);
    return out;
  }
  // Adds the closing OK to its own copy of the items and opens a new form. Returns the number the
  // form gave the stored record.
  int add_new(std::vector<ScriptItem> items) {
    items.push_back(action(kExpFormOk));
    script_set(items);
    int k = 0;
    exp_entry_grid(main_widgets.master, k);
    return k;
  }
  static int cell_state(int grid, int column, int row) {
    CellAttribs a;
    GMENQCELLATTRIBS(grid, column, row, a);
    return a.code;
  }

  // Handles of the learned showing and the probe taken before it; they belong together and mean
  // nothing until learn() has run.
  exp_form_record first_;
  int first_probe_ = 0;
};

// Each refused OK is followed by a reply that closes its box, then by the mending of that one
// fault, so the next OK reaches the next check. The limits themselves are accepted: 173.15 K
// passes where 173.1 does not, and a fraction of 1.0 where 1.01 does not.
TEST_F(ExpForms, NewExperimentChecksInOrderAndStores) {
  learn(0);
  exp_form_record f = next();
  // Four columns with no code for the fourth, a temperature below 173.15 K,
  // empty cells: the checks speak one at a time, in order.
  std::vector<ScriptItem> items = {choose(kExpFormColsList, f.cols_list, 4), action(kExpFormOk),
                                   reply(4), choose(kExpFormColsList, f.cols_list, 3),
                                   type(f.t_entry, "173.1"), action(kExpFormOk), reply(4),
                                   type(f.t_entry, "173.15"), action(kExpFormOk), reply(4)};
  for (const ScriptItem& c : fill(f, 3, 10)) items.push_back(c);
  // The click carries no command, so the toggle's command follows as an item of its own before the
  // fraction is typed.
  items.push_back(click(f.mixture_toggle));
  items.push_back(action(kExpFormMixture));
  items.push_back(type(f.mix_fraction, "1.01"));
  items.push_back(action(kExpFormOk));
  items.push_back(reply(4));
  items.push_back(type(f.mix_fraction, "1.0"));
  const int k = add_new(items);
  // Four boxes for four refused OKs; the fifth, added by add_new, must bring none.
  EXPECT_EQ(errors(), (std::vector<std::string>{"Select properties for each column",
                                                 "Select relevant temperature",
                                                 "Please input data in all rows and columns",
                                                 "mole fraction of gas > 1 or < 0"}));
  ASSERT_EQ(k, 1);
  ASSERT_EQ(exp_count, 1);
  const exp_record& r = exp_records(1);
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.name, "Name");
  EXPECT_EQ(r.t, 173.15);
  EXPECT_EQ(r.rows, 10);
  EXPECT_EQ(r.cols, 3);
  // No property was chosen for these columns: the codes are the ones a new form starts with.
  EXPECT_EQ(r.col_code(1), 1);
  EXPECT_EQ(r.col_code(2), 4);
  EXPECT_EQ(r.col_code(3), 5);
  EXPECT_EQ(r.table(7, 2), 207.0);
  EXPECT_TRUE(r.is_mixture);
  EXPECT_EQ(r.mix_fraction, 1.0);
  EXPECT_EQ(r.mix_gas, 1);
  EXPECT_TRUE(r.in_use);
  // Its tree entry and the menu entry.
  EXPECT_EQ(exp_tree.code1(1), 13001);
  EXPECT_EQ(exp_tree.code2(1), 14001);
  WidgetProp prop;
  GMENQWIDGETPROP(exp_tree.entry(1), prop);
  EXPECT_EQ(prop.title, "Exp # 1 - Name - Not included in regression");
  EXPECT_EQ(state(menu_entry(kSimulateExpCode)), 1);
}

TEST_F(ExpForms, UnitsNameAndPresets) {
  app_settings.rs_unit = 2;  // Scf/Stb
  learn(0);
  exp_form_record f = next();
  // The column lists have consecutive command codes, so the third column's is the first plus 2.
  std::vector<ScriptItem> items = {choose(kExpFormFirstColumnList + 2, f.column_lists(3), 9),
                                   type(f.name_entry, "   ")};
  for (const ScriptItem& c : fill(f, 3, 10)) items.push_back(c);
  // Comes after the fill, so it replaces the 301 put there. Stored, 561.4326 Scf/Stb must become
  // 100, a factor of 5.614326.
  items.push_back(cell(f.grid, 3, 1, "561.4326"));
  add_new(items);
  ASSERT_EQ(exp_count, 1);
  EXPECT_NEAR(exp_records(1).table(1, 3), 100.0, 1e-4);
  EXPECT_EQ(exp_records(1).name, "No name");

  // "MMP": one column and one row, the gas list active; the typed cell stays.
  f = next();
  script_set({cell(f.grid, 1, 1, "312.5"), choose(kExpFormTypeList, f.type_list, 5),
              action(kExpFormOk)});
  int k = 0;
  exp_entry_grid(main_widgets.master, k);
  ASSERT_EQ(exp_count, 2);
  const exp_record& mmp = exp_records(2);
  EXPECT_EQ(mmp.type, 5);
  EXPECT_EQ(mmp.cols, 1);
  EXPECT_EQ(mmp.rows, 1);
  EXPECT_EQ(mmp.col_code(1), 6);
  EXPECT_EQ(mmp.table(1, 1), 312.5);
  EXPECT_EQ(mmp.gas, 1);

  // "Separator test": four columns, five rows; Cancel stores nothing.
  f = next();
  script_set({choose(kExpFormTypeList, f.type_list, 6), action(kExpFormCancel)});
  exp_entry_grid(main_widgets.master, k);
  // The form's global record outlives the window, so the layout set by the type choice can still
  // be read after Cancel.
  EXPECT_EQ(exp_form.cols, 4);
  EXPECT_EQ(exp_form.rows, 5);
  EXPECT_EQ(exp_form.codes(3), 8);
  EXPECT_EQ(exp_form.codes(4), 9);
  EXPECT_EQ(exp_count, 2);

  // A temperature typed before the choice of "Separator test" stays.
  f = next();
  std::vector<ScriptItem> sep = {type(f.t_entry, "390.5"),
                                 choose(kExpFormTypeList, f.type_list, 6)};
  for (int i = 1; i <= 5; ++i) {
    sep.push_back(cell(f.grid, 1, i, "300"));
    // The second column falls from 50 in row 1 to 10 in row 5.
    sep.push_back(cell(f.grid, 2, i, std::to_string(60 - 10 * i)));
  }
  // Bo and Rs in the last row only: the rows above are locked.
  sep.push_back(cell(f.grid, 3, 5, "1.25"));
  sep.push_back(cell(f.grid, 4, 5, "90"));
  // The locked cells of columns 3 and 4 are left empty, so storing also shows that they do not
  // count as missing data.
  k = add_new(sep);
  ASSERT_EQ(exp_count, 3) << ::testing::PrintToString(errors());
  EXPECT_EQ(exp_records(3).type, 6);
  EXPECT_EQ(exp_records(3).t, 390.5);
}

// A typed value outside what the form takes is refused with its range
// named, never cut to it: the form stays with the value kept (a second OK
// meets the same box) and stores nothing until it is mended. A reservoir
// pressure above 10000 psi is a real one and is stored as typed.
TEST_F(ExpForms, TypedValuesOutsideTheFormsRangeAreRefusedNotCut) {
  learn(0);
  exp_form_record f = next();
  // The transcript writes a box's line breaks as bars.
  const std::string hot =
      "Error in input data (Temperature)|\"5000\" is above 1000 K, the highest temperature the "
      "form takes|Please correct and retry";
  std::vector<ScriptItem> items = fill(f, 3, 10);
  for (ScriptItem i :
       {type(f.t_entry, "5000"), action(kExpFormOk), reply(4), action(kExpFormOk), reply(4)})
    items.push_back(i);
  // Since the value is still refused, Cancel is what closes the form.
  items.push_back(action(kExpFormCancel));
  script_set(items);
  int k = 0;
  exp_entry_grid(main_widgets.master, k);
  // Had either OK been accepted, the form would have closed with items left over.
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(errors(), (std::vector<std::string>{hot, hot}));
  EXPECT_EQ(exp_count, 0);
  // Mended, it is stored.
  f = next();
  items = fill(f, 3, 10);
  for (ScriptItem i :
       {type(f.t_entry, "5000"), action(kExpFormOk), reply(4), type(f.t_entry, "450")})
    items.push_back(i);
  ASSERT_EQ(add_new(items), 1);
  EXPECT_EQ(exp_records(1).t, 450.0);

  // The separator test's reservoir pressure, in psi.
  app_settings.p_unit = 2;
  exp_record& r = exp_records(++exp_count);
  r = exp_record{};
  r.type = 6;
  r.name = "Sep";
  r.t = 390.0;
  r.p = 300.0;
  r.rows = 1;
  r.cols = 4;
  for (int j = 1; j <= 4; ++j) {
    r.col_code(j) = std::vector<int>{16, 1, 8, 9}[std::size_t(j - 1)];
    r.table(1, j) = 10.0 * j;
  }
  r.in_use = true;
  build_exp_tree();
  // A stored separator test has a pressure entry, which the handles learned from a new form do not
  // cover, so the form is learned again.
  learn(2);
  f = next();
  ASSERT_NE(f.p_entry, 0);
  script_set({type(f.p_entry, "12000"), action(kExpFormOk)});
  k = 2;
  exp_entry_grid(main_widgets.master, k);
  // The boxes of the earlier showings are expected to be gone: errors() speaks for the latest
  // script.
  EXPECT_TRUE(errors().empty()) << ::testing::PrintToString(errors());
  // Pressures are stored in atm: 12000 psi is about 816.55.
  EXPECT_NEAR(exp_records(2).p, 12000.0 / 14.69595, 1e-9);
  f = next();
  script_set({type(f.p_entry, "-5"), action(kExpFormOk), reply(4), action(kExpFormCancel)});
  exp_entry_grid(main_widgets.master, k);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Error in input data (Pressure)|\"-5\" is below 0: a reservoir "
                          "pressure is 0 or more|Please correct and retry"}));
  // The refused -5 and the Cancel leave the pressure stored before.
  EXPECT_NEAR(exp_records(2).p, 12000.0 / 14.69595, 1e-9);
}

TEST_F(ExpForms, SeparatorTestTakesBoAndRsInItsLastRowOnly) {
  // No form is opened here: set_exp_cell_formats works on the global record, so the test fills in
  // just the grid and the type.
  exp_form = exp_form_record{};
  exp_form.grid = GMCREATETEXTARRAY(main_widgets.master, 0, 0, 300, 300, kExpFormColumns,
                                    kExpFormRows, 0, 0, "A|B|C|D|E|F|", "*digits");
  exp_form.type = 6;
  set_exp_cell_formats(4, 5);
  for (int j = 1; j <= kExpFormColumns; ++j)
    for (int i = 1; i <= kExpFormRows; ++i) {
      // Open cells have state 10 and locked ones 12. With 4 columns and 5 rows, column 3 is locked
      // in row 4 and open in row 5, and column 5 is locked throughout.
      const bool open = j <= 4 && i <= 5 && (j <= 2 || i == 5);
      EXPECT_EQ(cell_state(exp_form.grid, j, i), open ? 10 : 12) << j << " " << i;
    }
  // The same size with another type opens column 3 from its first row, so the lock comes from the
  // type.
  exp_form.type = 1;
  set_exp_cell_formats(4, 5);
  EXPECT_EQ(cell_state(exp_form.grid, 3, 1), 10);
  EXPECT_EQ(cell_state(exp_form.grid, 5, 1), 12);
  GMERASEWIDGET(exp_form.grid);
  // Leaves no handle of the erased grid behind in the global record.
  exp_form = exp_form_record{};
}

TEST_F(ExpForms, EditKeepsTheCountAndTheFullStoreIsRefused) {
  for (int i = 0; i < 3; ++i) {
    exp_record& r = exp_records(++exp_count);
    r = exp_record{};
    r.type = 1;
    r.name = "E" + std::to_string(i + 1);
    r.rows = 2;
    r.cols = 1;
    r.col_code(1) = 1;
    r.table(1, 1) = 300.0;
    r.table(2, 1) = 200.0;
    r.in_use = true;
  }
  build_exp_tree();
  // Learned from an existing record, as this is the kind of opening the test uses next.
  learn(3);
  exp_form_record f = next();
  script_set({type(f.name_entry, "Third"), click(f.regression_toggle), action(kExpFormOk)});
  int k = 3;
  exp_entry_grid(main_widgets.master, k);
  EXPECT_EQ(exp_count, 3);
  EXPECT_EQ(exp_records(3).name, "Third");
  // The table was not touched in the form and must come through the edit unchanged.
  EXPECT_EQ(exp_records(3).table(2, 1), 200.0);
  WidgetProp prop;
  GMENQWIDGETPROP(exp_tree.entry(3), prop);
  EXPECT_EQ(prop.title, "Exp # 3 - Third - Included in regression");

  // A full store refuses a new experiment with a box.
  exp_count = EXP_CAPACITY;
  script_set({reply(4)});
  k = 0;
  exp_entry_grid(main_widgets.master, k);
  EXPECT_EQ(exp_count, EXP_CAPACITY);
  // A number still at 0 tells the caller that nothing was stored.
  EXPECT_EQ(k, 0);
  ASSERT_FALSE(transcript().empty());
  EXPECT_EQ(transcript().front().title, "Experimental data form");
}

// Overwrites records 1 to n and sets the count, so it replaces the store rather than adding to it.
// The types run from 1 to 7 and start again, so record 8 has type 1. The tree is not rebuilt;
// tests that look at it call build_exp_tree themselves.
void store_records(int n) {
  for (int i = 1; i <= n; ++i) {
    exp_record& r = exp_records(i);
    r = exp_record{};
    r.type = 1 + (i - 1) % 7;
    r.name = "E" + std::to_string(i);
    r.rows = 1;
    r.cols = 1;
    r.col_code(1) = 1;
    r.table(1, 1) = 100.0 + i;
    r.in_use = true;
  }
  exp_count = n;
}

TEST_F(ExpForms, TreeLabelsAndDeletion) {
  store_records(12);
  exp_records(1).name = "CME (377.55K)";
  exp_records(1).in_regression = true;
  exp_records(12).name = "DDE";
  // The number is padded to two places in tree labels and to three in the choice list, so entries
  // line up.
  EXPECT_EQ(exp_tree_label(1), "Exp # 1 - CME (377.55K) - Included in regression");
  EXPECT_EQ(exp_tree_label(12), "Exp #12 - DDE - Not included in regression");
  EXPECT_EQ(exp_list_entry(3), "Exp #  3");

  store_records(3);
  build_exp_tree();
  EXPECT_EQ(state(menu_entry(kSimulateExpCode)), 1);
  // The last argument is the button that closes the dialog: 1 for OK, 2 for Cancel.
  script_set({test::showing(kDeleteExpDialogId, {test::chosen(kExpChoiceList, 2)}, 1)});
  delete_exp_dialog();
  ASSERT_EQ(exp_count, 2);
  // Records after the deleted one move down by one, and the tree's codes are numbered anew: the
  // old third answers to 14002, and 14003 now finds no record, which is 0.
  EXPECT_EQ(exp_records(2).name, "E3");
  EXPECT_EQ(exp_tree.code1(2), 13002);
  EXPECT_EQ(exp_tree.code2(2), 14002);
  EXPECT_EQ(exp_record_of_code(14002), 2);
  EXPECT_EQ(exp_record_of_code(14003), 0);
  WidgetProp prop;
  GMENQWIDGETPROP(exp_tree.entry(2), prop);
  EXPECT_EQ(prop.title.substr(0, 8), "Exp # 2 ");

  // OK with nothing chosen deletes nothing; Cancel neither.
  script_set({test::showing(kDeleteExpDialogId, {}, 1)});
  delete_exp_dialog();
  script_set({test::showing(kDeleteExpDialogId, {test::chosen(kExpChoiceList, 1)}, 2)});
  delete_exp_dialog();
  EXPECT_EQ(exp_count, 2);

  // The last one goes: the menu entry greys, the root stays alone.
  store_records(1);
  build_exp_tree();
  script_set({test::showing(kDeleteExpDialogId, {test::chosen(kExpChoiceList, 1)}, 1)});
  delete_exp_dialog();
  EXPECT_EQ(exp_count, 0);
  EXPECT_EQ(state(menu_entry(kSimulateExpCode)), 0);
  EXPECT_NE(exp_tree.root, 0);
  EXPECT_EQ(exp_tree.entry(1), 0);
}

TEST_F(ExpForms, EditChoiceAndReadOnlyRecord) {
  store_records(2);
  build_exp_tree();
  // Edit with OK and no choice opens the form for a new experiment.
  learn(0);
  exp_form_record f = next();
  // The first item answers the choice dialog; the rest go to the form that opens after it.
  std::vector<ScriptItem> items = {test::showing(kEditExpDialogId, {}, 1)};
  for (const ScriptItem& c : fill(f, 3, 10)) items.push_back(c);
  items.push_back(action(kExpFormOk));
  script_set(items);
  int k = 0;
  edit_exp_dialog(k);
  EXPECT_EQ(exp_count, 3);
  EXPECT_EQ(k, 3);

  // A record of 30 rows opens read-only: OK stores nothing.
  exp_records(2).rows = 30;
  for (int i = 1; i <= 30; ++i) exp_records(2).table(i, 1) = i;
  const exp_record before = exp_records(2);
  // The record's number is passed in, so the script has nothing for the choice dialog, just the
  // reply to the notice and the form's OK.
  script_set({reply(4), action(kExpFormOk)});
  k = 2;
  edit_exp_dialog(k);
  EXPECT_EQ(exp_records(2).rows, 30);
  EXPECT_EQ(exp_records(2).table(30, 1), before.table(30, 1));
  bool told = false;
  for (const TranscriptEntry& e : transcript()) told |= e.title == "Experimental data form";
  EXPECT_TRUE(told);
}

TEST_F(ExpForms, StoreTravelsWithTheProjectFile) {
  script_set({});  // any box answers at once
  FileRecords golden(std::string(VARNOK_FIXTURES) + "/project/golden3.vnk");
  // A start value other than 0 makes the check fail if the reader does not set it.
  int loaded = -9;
  read_project_file(golden, loaded);
  ASSERT_EQ(loaded, 0);
  store_records(3);
  exp_records(2).type = 6;
  exp_records(2).p = 250.0;
  RecordWriter out;
  build_project_records(out);
  const std::string text = out.text();
  ASSERT_NE(text.find("[Exp_data]\n           3\n"), std::string::npos);
  // Empties the store, so that what is found after reading can come from the text alone.
  clear_experiments();
  script_set({});
  TextRecords src(text);
  int status = -9;
  read_project_file(src, status);
  // Nothing but the loading box is shown.
  for (const std::string& line : transcript_lines())
    if (line != "dialog: Loading Project | 236") ADD_FAILURE() << line;
  ASSERT_EQ(status, 0);
  ASSERT_EQ(exp_count, 3);
  EXPECT_EQ(exp_records(2).p, 250.0);
  // store_records gave record 3 the value 100 + 3.
  EXPECT_EQ(exp_records(3).table(1, 1), 103.0);
}

// The form as a person meets it. A cell or the temperature holding a text
// that is not one number stays as typed and is named on OK, which stores
// nothing until it is corrected. Unchosen column lists show no property, and
// rows past the count take no typing.
TEST_F(ExpForms, TypedTextThatIsNotOneNumberIsNamedAndRefusedOnOk) {
  exp_record& r = exp_records(++exp_count);
  r = exp_record{};
  r.type = 1;
  r.name = "CME";
  r.t = 387.35;
  r.rows = 2;
  r.cols = 3;
  r.col_code(1) = 1;
  r.col_code(2) = 5;
  r.col_code(3) = 4;
  r.table(1, 1) = 300.0;
  r.table(2, 1) = 250.0;
  r.table(1, 2) = 0.98;
  r.table(2, 2) = 1.0;
  r.table(1, 3) = 640.0;
  r.table(2, 3) = 630.0;
  r.in_use = true;
  build_exp_tree();
  // A copy, since r refers to the record that the form is about to change.
  const exp_record before = r;
  script_clear();
  // The window is looked up at each use because it exists only while exp_entry_grid runs.
  const auto form = [] { return test::shown_window("Experimental data form"); };
  const auto grid = [&] { return form() ? form()->findChild<QTableWidget*>() : nullptr; };
  const auto text_at = [&](int column, int row) {
    QTableWidgetItem* item = grid() ? grid()->item(row - 1, column - 1) : nullptr;
    // The question mark tells a missing cell from an empty one.
    return item ? item->text().toStdString() : std::string("?");
  };
  // Steps are only queued here and run during the exp_entry_grid call below, so values they fill
  // in or share are captured by reference.
  test::WidgetDriver d;
  std::vector<std::string> answered;
  const auto answer = [&] {
    d.add([&] {
      if (std::string text = test::answer_message_box(); !text.empty()) answered.push_back(text);
    });
  };
  // Click, text and Return are separate steps, so the form can handle each before the next.
  const auto enter = [&](int column, int row, const char* text) {
    d.add([=] { test::click_cell(grid(), column, row); });
    d.add([=] { test::type_text(form(), text); });
    d.add([=] { test::press_key(form(), Qt::Key_Return); });
  };
  const auto ok = [&] {
    d.add([=] { test::click_button(form(), "OK"); });
    answer();
  };
  d.add([=] { form()->activateWindow(); });
  enter(2, 2, "1,115");
  // Row 3 is past the count: Return stays in row 2, and typing in row 3
  // changes nothing.
  int row_after_return = 0;
  d.add([&] { row_after_return = grid()->currentRow() + 1; });
  enter(1, 3, "9");
  ok();
  std::vector<std::string> seen;
  // Read after the refusal and before the correction, to show that the refused text is still in
  // its cell.
  d.add([&] { seen = {text_at(2, 2), text_at(1, 3)}; });
  enter(2, 2, "1.115");
  QLineEdit* t_entry = nullptr;
  d.add([&] {
    t_entry = qobject_cast<QLineEdit*>(gui::find(exp_form.t_entry)->w.data());
    t_entry->setFocus();
    // Selecting the old text makes the typing replace it instead of adding to it.
    t_entry->selectAll();
  });
  d.add([=] { test::type_text(form(), "387,35"); });
  ok();
  std::string t_seen;
  std::vector<std::string> unchosen;
  d.add([&] {
    t_seen = t_entry->text().toStdString();
    for (int j = 4; j <= kExpFormColumns; ++j)
      unchosen.push_back(qobject_cast<QComboBox*>(gui::find(exp_form.column_lists(j))->w.data())
                             ->currentText()
                             .toStdString());
    t_entry->setFocus();
    t_entry->selectAll();
  });
  d.add([=] { test::type_text(form(), "387.35"); });
  // No answer step follows, as this OK should bring no box.
  d.add([=] { test::click_button(form(), "OK"); });  // stores and closes
  int fallback = 0;
  // A way out if the form is still open after the steps: it answers a waiting box or cancels the
  // form, so the test can end, and the count makes it fail.
  d.start([&] {
    ++fallback;
    if (!test::answer_message_box().empty() || !form()) return;
    test::click_button(form(), "Cancel");
  });
  int k = 1;
  exp_entry_grid(main_widgets.master, k);
  EXPECT_TRUE(d.all_ran());
  EXPECT_EQ(fallback, 0) << "the steps did not close the form";
  const std::string fault = "has a decimal comma: numbers take a decimal point";
  std::vector<std::string> named = {
      "Error in input data (Rel. vol.) in row 2|\"1,115\" " + fault + "|Please correct and retry",
      "Error in input data (Temperature)|\"387,35\" " + fault + "|Please correct and retry"};
  // A live box shows real line breaks where the scripted transcript has bars.
  for (std::string& text : named) std::replace(text.begin(), text.end(), '|', '\n');
  EXPECT_EQ(answered, named);
  EXPECT_EQ(row_after_return, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"1,115", ""}));
  EXPECT_EQ(t_seen, "387,35");
  EXPECT_EQ(unchosen, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(exp_count, 1);
  // The corrected cell is stored as a number, while its neighbour and the row count stay as they
  // were.
  EXPECT_EQ(exp_records(1).table(2, 2), 1.115);
  EXPECT_EQ(exp_records(1).table(1, 2), before.table(1, 2));
  EXPECT_EQ(exp_records(1).rows, 2);
  EXPECT_EQ(exp_records(1).t, 387.35);
}

}  // namespace
}  // namespace varnok::testing
