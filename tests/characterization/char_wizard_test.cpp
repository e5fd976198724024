/*
 * Tests the characterization wizard at two levels. The first fixture writes the fields of the
 * global char_wizard as the controls would, passes an action code to char_wizard_action and checks
 * char_wizard, char_input and the boxes shown. Answers to boxes and file dialogs are queued with
 * script_set before the action that needs them. The second fixture drops the script and runs the
 * real window, with a WidgetDriver clicking and typing step by step. Both share the global
 * records, so SetUp must reset them before opening the wizard, and loops call it again to start
 * each case afresh.
 */
#include "characterization/char_wizard.h"

#include <gtest/gtest.h>

#include <QTabBar>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "characterization/char_data_files.h"
#include "characterization/char_input.h"
#include "characterization/characterize.h"
#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/script.h"
#include "project/characterization_section.h"
#include "tests/platform/widget_driver.h"
#include "tests/script_items.h"
#include "tests/test_dirs.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

namespace cc = char_code;

// Queues the answer to one message box. The tests use 4 for OK and 1 for Cancel.
ScriptItem reply_item(int reply) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = reply;
  return item;
}
ScriptItem ok() { return reply_item(4); }
// Answers a file dialog, for saving as well as for opening; an empty path stands for a cancelled
// dialog.
ScriptItem file(const std::string& path) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::file_answer;
  item.path = path;
  return item;
}

// The boxes shown, as "title | text".
std::vector<std::string> boxes() {
  // Other kinds of transcript entry are left out. The exact comparisons in the tests count on
  // script_set starting a fresh transcript, so a result lists only the boxes since the last
  // script.
  std::vector<std::string> out;
  for (const TranscriptEntry& e : transcript())
    if (e.kind == "message" || e.kind == "info") out.push_back(e.title + " | " + e.text);
  return out;
}

const std::string kPlusLow =
    "Error in data | The carbon number of the plus fraction|must be greater than or equal to 7";
const std::string kChromLow =
    "Error in data | Max. carbon number in chromatigraphic data must be greater|than or equal to "
    "the carbon number of the plus fraction";
// Begins with the separator of boxes(), so a title followed by this text is one complete entry.
const std::string kRetry =
    " | Please correct your input data and retry|If the problem persists, please contact vendor";

// Opens the wizard on a fresh project for each test and gives it a scratch directory of its own.
// The helpers are static because they work on the global wizard records, not on the fixture.
class CharWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    script_set({});
    app_settings = app_settings_record{};
    // The settings must be in place before char_wizard_open, which takes the equation of state
    // from them: the opening test expects this 3 in char_input.char_eos.
    app_settings.eos_code = 3;
    app_settings.t_unit = 1;
    app_settings.p_unit = 1;
    app_settings.task_t = 350.0;
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    feed_tables = feed_tables_record{};
    fluid = fluid_record{};
    char_input = char_input_record{};
    char_wizard_open(0);
    dir_ = test::unique_test_dir("varnok_charwiz");
    // Leftovers of an interrupted run would otherwise bring up the overwrite question in the
    // export tests.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    folder_buffer = dir_.string();
    char_export_path.clear();
    char_import_path.clear();
  }
  void TearDown() override {
    // A failed script fails the test here with its diagnostic, even when the test's own
    // expectations held.
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    script_clear();
    std::filesystem::remove_all(dir_);
  }
  // Hands on the wizard's result: the tests expect true from Cancel, close and a successful
  // Finish, and false from a refused Finish.
  static bool act(int code) { return char_wizard_action(code); }
  // Types nplus (and nchrom with the cut toggle on), as the entries raise them.
  static void set_counts(int nplus, int nchrom) {
    char_wizard.nplus_entry = nplus;
    act(cc::nplus);
    // An nchrom below nplus means no cuts: set_counts(20, 19) enters only the 20, while
    // set_counts(12, 20) also turns the toggle on and enters 20. The plus number goes in first
    // because the cut number is checked against it.
    if (nchrom >= nplus) {
      char_wizard.chrom_on = true;
      act(cc::chrom);
      char_wizard.nchrom_entry = nchrom;
      act(cc::nchrom);
    }
  }
  // A C20+ oil in the grid.
  static void fill_c20_oil() {
    set_counts(20, 19);
    // Step 1's Next lays the grid out for the new counts, so the cells can be filled only after
    // it: rows 1 to 13 on the right are C7 to C19 and row 14 is C20+.
    char_wizard_action(cc::next1);
    const double light[11] = {0.005, 0.02, 0.0, 0.40, 0.06, 0.05, 0.01, 0.02, 0.01, 0.012, 0.02};
    double sum = 0.0;
    for (int r = 1; r <= 11; ++r) sum += (char_wizard.cell(2, r) = light[r - 1]);
    for (int r = 1; r <= 13; ++r) sum += (char_wizard.cell(4, r) = 0.03 - 0.0015 * (r - 1));
    // The plus fraction takes the rest, so the feed sums to one: the light rows give 0.607, the
    // thirteen cuts 0.273, which leaves 0.12. Molecular weight and gravity are typed for this row
    // only; the rows above keep what the grid gave them.
    char_wizard.cell(4, 14) = 1.0 - sum;
    char_wizard.cell(5, 14) = 450.0;
    char_wizard.cell(6, 14) = 0.92;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Reads records until next_record returns a nonzero status. The result counts from zero, so
  // record 12 of a data file is lines[11].
  static std::vector<std::string> lines_of(const std::string& p) {
    TextRecords r;
    FileRecords f(p);
    std::vector<std::string> out;
    std::string line;
    while (f.next_record(line) == 0) out.push_back(line);
    return out;
  }
  // Made in SetUp and removed with its contents in TearDown.
  std::filesystem::path dir_;
};

TEST_F(CharWizard, OpeningOnANewProject) {
  const char_wizard_state& w = char_wizard;
  EXPECT_EQ(char_input.char_eos, 3);
  EXPECT_EQ(w.eos_selected, 3);
  EXPECT_TRUE(w.no_chrom);
  EXPECT_FALSE(w.nchrom_active);
  EXPECT_EQ(w.method_on, cc::pedersen_1989);
  EXPECT_TRUE(w.equal_mass_on);
  EXPECT_FALSE(w.quadrature_active);
  EXPECT_EQ(w.page, 1);
  ASSERT_TRUE(w.grid_exists);
  EXPECT_EQ(w.left_names[0], " N2");
  EXPECT_EQ(w.left_names[10], " Hexane");
  EXPECT_EQ(w.right_rows, 1);
  EXPECT_EQ(w.right_names[0], " C7+");
  EXPECT_EQ(w.cell(5, 1), 96.0);
  EXPECT_EQ(w.cell(6, 1), 0.727);
  // With C7+ as the only row on the right, row 2 lies outside the editable cells.
  EXPECT_FALSE(w.editable(4, 2));
  char_grouping_step();
  // The list holds the eleven light components and C7. By default the eleven are grouped rows, and
  // a total of 15 leaves 15 - 11 = 4 pseudo-components to the program.
  EXPECT_EQ(w.last_list_entries, 12);  // N2 .. C7
  EXPECT_EQ(w.last_grouped_sel, 11);
  EXPECT_EQ(w.total_sel, 15);
  EXPECT_EQ(w.shown_prog_pseudo, 4);
  EXPECT_TRUE(w.row_active(11));
  EXPECT_FALSE(w.row_active(12));
}

TEST_F(CharWizard, CountsOutsideTheGridAreRefused) {
  struct counts_case {
    int nplus, nchrom;
    bool cuts;
    std::string box;
  };
  // One case beyond each limit: nplus runs from 7 to 46, and with cuts nchrom runs from nplus to
  // 45. Each case is then tried by three routes: Next, the entry itself and the tab.
  const counts_case cases[] = {
      {6, 5, false, kPlusLow},
      {47, 46, false,
       "Error in data | The carbon number of the plus fraction|must be less than or equal to 46"},
      {12, 10, true, kChromLow},
      {12, 46, true,
       "Error in data | Max. carbon number in chromatigraphic data must be less|than or equal to "
       "45"},
  };
  for (const counts_case& c : cases) {
    SCOPED_TRACE(c.nplus * 100 + c.nchrom);
    SetUp();
    // At "Next": the grid stays as it was and step 1 is shown.
    script_set({ok()});
    char_wizard.nplus_entry = c.nplus;
    char_wizard.nchrom_entry = c.nchrom;
    char_wizard.no_chrom = !c.cuts;
    // Starting from page 2 shows that the refusal itself brings step 1 back; from page 1 an action
    // that did nothing would pass as well.
    char_wizard.page = 2;
    act(cc::next1);
    EXPECT_EQ(char_wizard.page, 1);
    EXPECT_EQ(char_wizard.right_rows, 1);
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    // The wizard's own two limits without an icon; the upper ones, ours, with the error icon.
    const bool own = c.box == kPlusLow || c.box == kChromLow;
    EXPECT_EQ(test::box_icons("Error in data"), std::vector<int>{own ? 0 : 4});
    // At the entries: the record keeps its counts.
    SetUp();
    script_set({ok()});
    if (c.cuts) {
      // Valid counts go in first, so that the refused nchrom has a value other than the default to
      // fall back to. The record and the entry must both return to 20.
      set_counts(12, 20);
      char_wizard.nchrom_entry = c.nchrom;
      act(cc::nchrom);
      EXPECT_EQ(char_input.nchrom, 20);
      EXPECT_EQ(char_wizard.nchrom_entry, 20);
    } else {
      char_wizard.nplus_entry = c.nplus;
      act(cc::nplus);
      EXPECT_EQ(char_input.nplus, 7);
      EXPECT_EQ(char_wizard.nplus_entry, 7);
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    // On a tab change to step 2.
    SetUp();
    script_set({ok()});
    char_wizard.nplus_entry = c.nplus;
    char_wizard.nchrom_entry = c.nchrom;
    char_wizard.no_chrom = !c.cuts;
    // The record's flag is set along with the control, so that both agree on whether there are
    // cuts when the page changes.
    char_input.chrom_available = c.cuts;
    char_wizard.page = 2;
    act(cc::page);
    EXPECT_EQ(char_wizard.page, 1);
    // The refused entries have not reached the record, which still holds the opening counts 7 and
    // 6.
    EXPECT_EQ(char_input.nplus, 7);
    EXPECT_EQ(char_input.nchrom, 6);
    script_clear();
  }
}

TEST_F(CharWizard, PlusFractionTwelveWithCutsToTwenty) {
  set_counts(12, 20);
  EXPECT_EQ(char_input.nplus, 12);
  EXPECT_EQ(char_input.nchrom, 20);
  act(cc::next1);
  const char_wizard_state& w = char_wizard;
  EXPECT_EQ(w.page, 2);
  // Five rows C7 to C11, the C12+ row, then nine cut rows C12 to C20 make 15.
  ASSERT_EQ(w.right_rows, 15);
  EXPECT_EQ(w.right_names[0], " C7");
  EXPECT_EQ(w.right_names[5], " C12+");
  EXPECT_EQ(w.right_names[6], " C12");
  EXPECT_EQ(w.right_names[14], " C20");
  // Row 6 is the plus fraction and takes a molecular weight. The cut rows 7 to 15 take a mole
  // fraction in column 4 but nothing in columns 5 and 6, and row 16 does not exist.
  EXPECT_TRUE(w.editable(5, 6));
  EXPECT_TRUE(w.editable(4, 15));
  EXPECT_FALSE(w.editable(5, 7));
  EXPECT_FALSE(w.editable(6, 15));
  EXPECT_FALSE(w.editable(4, 16));
  // Switching the cuts off again takes nchrom back to nplus - 1.
  char_wizard.chrom_on = false;
  act(cc::chrom);
  EXPECT_EQ(char_input.nchrom, 11);
  EXPECT_FALSE(char_input.chrom_available);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CharWizard, NormalizeScalesTheCutsToThePlusFraction) {
  // The right side becomes C7, C8+ and the cuts C8, C9 and C10, in rows 1 to 5.
  set_counts(8, 10);
  act(cc::next1);
  char_wizard_state& w = char_wizard;
  for (int r = 1; r <= 11; ++r) w.cell(2, r) = 0.1;
  w.cell(4, 1) = 0.3;  // C7
  w.cell(4, 2) = 0.5;  // C8+
  w.cell(4, 3) = 2.0;  // C8 .. C10 cuts, in proportion 2 : 1 : 1
  w.cell(4, 4) = 1.0;
  w.cell(4, 5) = 1.0;
  act(cc::normalize);
  // The cuts are left out of the total because they only divide up C8+, which is already counted:
  // eleven light rows of 0.1, then 0.3 and 0.5, make 1.9.
  const double total = 1.1 + 0.8;
  for (int r = 1; r <= 11; ++r) EXPECT_DOUBLE_EQ(w.cell(2, r), 0.1 / total);
  EXPECT_DOUBLE_EQ(w.cell(4, 1), 0.3 / total);
  EXPECT_DOUBLE_EQ(w.cell(4, 2), 0.5 / total);
  // The cuts are scaled to C8+ as it was read, before its own division by the total. The first cut
  // has 2 of 4 parts, so it becomes 0.25 while C8+ itself drops to about 0.263.
  EXPECT_DOUBLE_EQ(w.cell(4, 3), (0.5 + 1e-25) * 0.5);
  EXPECT_DOUBLE_EQ(w.cell(4, 4) + w.cell(4, 5) + w.cell(4, 3), 0.5 + 1e-25);
  // By now the feed sums to one, so a second pass leaves C8+ as it is and brings the sum of the
  // cuts onto it.
  act(cc::normalize);
  EXPECT_NEAR(w.cell(4, 3) + w.cell(4, 4) + w.cell(4, 5), w.cell(4, 2), 1e-15);
  // Nothing to scale by.
  for (int r = 1; r <= 11; ++r) w.cell(2, r) = 0.0;
  // With a zero total no division is possible, and the cuts must stay as they are although they
  // are not zero themselves.
  w.cell(4, 1) = w.cell(4, 2) = 0.0;
  const double cut = w.cell(4, 3);
  act(cc::normalize);
  EXPECT_EQ(w.cell(4, 3), cut);
}

TEST_F(CharWizard, GridReadBackAndInputCheck) {
  char_wizard_state& w = char_wizard;
  // A starting value the call is not expected to return, so the 0 below must come from
  // get_char_grid.
  int status = -9;
  get_char_grid(status);
  EXPECT_EQ(status, 0);
  // Reading the grid adds 1e-25 to each value checked here, so an empty cell arrives as 1e-25
  // instead of zero. Index 12 is the first row on the right, after the eleven light components.
  EXPECT_EQ(char_input.cz(1), 1e-25);
  EXPECT_EQ(char_input.cmw(12), 96.0 + 1e-25);
  // All zero: no mole fractions.
  script_set({ok()});
  act(cc::next2);
  EXPECT_EQ(w.page, 1);
  // Two fractions that sum to one get past the mole fraction check, so the next refusals come from
  // the column under test alone.
  w.cell(2, 4) = 0.6;
  w.cell(4, 1) = 0.4;
  struct bad {
    int col;
    double value;
    std::string title;
  };
  for (const bad& b : {bad{5, 4.0, "Input Error (Molecular weights)"},
                       bad{6, 5.5, "Input Error (Specific gravity)"}}) {
    // The good value is put back at the end of the pass; otherwise the molecular weight would
    // still be refused when the gravity is tried.
    const double kept = w.cell(b.col, 1);
    w.cell(b.col, 1) = b.value;
    script_set({ok()});
    act(cc::next2);
    EXPECT_NE(w.page, 3);
    EXPECT_EQ(boxes(), std::vector<std::string>{b.title + kRetry});
    EXPECT_EQ(test::box_icons(b.title), std::vector<int>{0});
    w.cell(b.col, 1) = kept;
  }
  // Group numbers 1, 1, 3, 3 on four rows: two groups, renumbered.
  char_input.n_grouped = 4;
  char_input.n_user_groups = 2;
  const int given[4] = {1, 1, 3, 3};
  for (int k = 1; k <= 4; ++k) char_input.group_of(k) = given[k - 1];
  script_set({});
  act(cc::next2);
  EXPECT_EQ(w.page, 3);
  EXPECT_EQ(w.timer_period, 100);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(char_input.group_of(k), k <= 2 ? 1 : 2) << k;
  // Numbers that cannot be closed up.
  char_input.n_user_groups = 3;
  script_set({ok()});
  check_char_input(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Input Error (group numbering)" + kRetry});
}

TEST_F(CharWizard, GroupEntriesAreRecounted) {
  char_wizard_state& w = char_wizard;
  // Fills the group entries that are changed below; without this step there would be no eleven
  // grouped rows to recount.
  char_grouping_step();
  script_set({ok(), ok()});
  w.group_entry(2) = 0;
  w.group_entry(5) = 14;  // above the eleven grouped rows
  w.group_entry(6) = 1;
  act(cc::recount_first);
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Input Error | Zero is not a valid group number",
                         "Input Error | A group number can not be larger than|the number of user "
                         "defined groups"}));
  EXPECT_EQ(test::box_icons("Input Error"), (std::vector<int>{0, 0}));
  // Each bad entry is replaced after its box: zero by the lowest group number, 14 by the highest
  // one allowed, which is the number of grouped rows.
  EXPECT_EQ(w.group_entry(2), 1);
  EXPECT_EQ(w.group_entry(5), 11);
  // {1, 1, 3, 4, 11, 1, 7, .., 11}: 1, 3, 4, 7, 8, 9, 10, 11.
  EXPECT_EQ(char_input.n_user_groups, 8);
  // The total of 15 stands, so the program's share is 15 - 8 = 7.
  EXPECT_EQ(w.shown_prog_pseudo, 7);

  // The total cannot leave the program without a component.
  script_set({ok()});
  // A total of 8 would be used up by the eight user groups. It is raised to 9, the smallest that
  // leaves the program one component.
  w.total_sel = 8;
  act(cc::total);
  EXPECT_EQ(boxes(), std::vector<std::string>{
                         "Input Error | At least one component must be defined by the program"});
  EXPECT_EQ(test::box_icons("Input Error"), std::vector<int>{0});
  EXPECT_EQ(char_input.n_total, 9);
  EXPECT_EQ(w.total_sel, 9);
  EXPECT_EQ(w.shown_prog_pseudo, 1);

  // Fewer grouped rows: the total is raised past the user's groups silently.
  script_set({});
  w.last_grouped_sel = 4;
  // Four rows in four groups need a total of at least 5. The 3 chosen below is corrected without a
  // box, which the empty script would not answer.
  for (int k = 1; k <= 4; ++k) w.group_entry(k) = k;
  w.total_sel = 3;
  act(cc::last_grouped);
  EXPECT_EQ(char_input.n_grouped, 4);
  EXPECT_EQ(char_input.n_user_groups, 4);
  EXPECT_EQ(char_input.n_total, 5);
  EXPECT_EQ(w.total_sel, 5);
  EXPECT_FALSE(w.row_active(5));

  // Method 4 groups the light rows only.
  char_wizard.method_on = cc::whitson;
  act(cc::whitson);
  EXPECT_TRUE(w.quadrature_active);
  char_grouping_step();
  // The choice of four rows made above does not survive the change of method: all eleven light
  // rows are grouped and the list is locked.
  EXPECT_EQ(char_input.n_grouped, 11);
  EXPECT_FALSE(w.last_list_active);
}

TEST_F(CharWizard, EnterAndThePreviousKeyMoveBetweenTheColumns) {
  char_wizard_state& w = char_wizard;
  // Arguments are column and row of the two corners. A selection of two cells is refused, and so
  // is column 3, which takes no input; only a single editable cell binds the keys.
  EXPECT_FALSE(char_grid_selected(2, 10, 2, 11));
  EXPECT_FALSE(char_grid_selected(3, 1, 3, 1));
  ASSERT_TRUE(char_grid_selected(2, 11, 2, 11));
  EXPECT_TRUE(w.keys_bound);
  // Row 11 is the last light component, so Enter goes on at the top of column 4. The previous key
  // takes the same way back to the bottom of column 2.
  act(cc::next_cell);
  EXPECT_EQ(w.cur_col, 4);
  EXPECT_EQ(w.cur_row, 1);
  act(cc::next_cell);  // no editable cell below C7+
  EXPECT_EQ(w.cur_row, 1);
  act(cc::previous_cell);
  EXPECT_EQ(w.cur_col, 2);
  EXPECT_EQ(w.cur_row, 11);
  act(cc::previous_cell);
  EXPECT_EQ(w.cur_row, 10);
  char_grid_selected(5, 1, 5, 1);
  // From the top of column 5 there is no step back to column 4, so the cell stays where it is.
  act(cc::previous_cell);
  EXPECT_EQ(w.cur_col, 5);
  EXPECT_EQ(w.cur_row, 1);
}

// Cancel and the window's close give back the input as the wizard found it:
// the stored one of a characterized project, the fresh one of a fresh start.
TEST_F(CharWizard, CancelGivesBackTheInput) {
  for (int close : {cc::cancel, cc::close}) {
    SCOPED_TRACE(close);
    char_input = char_input_record{};
    char_wizard_open(0);
    // Copied after opening, because opening fills in the defaults that Cancel has to restore.
    const char_input_record fresh = char_input;
    char_wizard.nplus_entry = 12;
    act(cc::nplus);
    char_wizard.method_on = cc::whitson;
    act(cc::whitson);
    act(cc::quadrature);
    // Cleared by hand, so that the check after closing shows the flag being set again and not
    // merely left alone.
    char_page_flags(2) = false;
    EXPECT_EQ(char_input.nplus, 12);
    EXPECT_TRUE(act(close));
    EXPECT_FALSE(char_wizard.open);
    EXPECT_TRUE(char_page_flags(2));
    EXPECT_EQ(char_input.nplus, fresh.nplus);
    EXPECT_EQ(char_input.char_method, fresh.char_method);
    EXPECT_EQ(char_input.split_equal_mass, fresh.split_equal_mass);
    // A characterized project's input, edited and cancelled, shows again.
    char_input.characterized = 1;
    char_input.nplus = 15;
    char_input.nchrom = 14;
    char_input.char_method = 4;
    char_input.split_equal_mass = false;
    char_wizard_open(1);
    char_wizard.nplus_entry = 20;
    act(cc::nplus);
    act(cc::equal_mass);
    EXPECT_TRUE(act(close));
    // Opening once more shows that the controls, too, are filled from the restored record and not
    // from the cancelled edits.
    char_wizard_open(1);
    EXPECT_EQ(char_wizard.nplus_entry, 15);
    EXPECT_EQ(char_wizard.method_on, cc::whitson);
    EXPECT_FALSE(char_wizard.equal_mass_on);
    EXPECT_EQ(char_input.nchrom, 14);
    act(cc::cancel);
  }
}

TEST_F(CharWizard, FinishInstallsTheFluidWithOrWithoutASaturationPoint) {
  for (double task_t : {350.0, 1500.0}) {
    SCOPED_TRACE(task_t);
    SetUp();
    // Must follow SetUp, which sets the task temperature back to 350.
    app_settings.task_t = task_t;
    fill_c20_oil();
    act(cc::next2);
    ASSERT_EQ(char_wizard.page, 3);
    app_settings.eos_code = 1;  // the project's model until the fluid is installed
    const bool no_saturation = task_t > 1000.0;
    // Only the hot case, 1500, is expected to show a box. The other runs on an empty script and
    // must finish silently.
    if (no_saturation) script_set({ok()});
    EXPECT_TRUE(act(cc::finish));
    EXPECT_EQ(char_input.characterized, 1);
    // The 3 was taken from the settings when the wizard opened. Finish writes it back over the 1,
    // together with the default total of 15 components.
    EXPECT_EQ(app_settings.eos_code, 3);
    EXPECT_EQ(app_settings.ncomp, 15);
    EXPECT_FALSE(char_wizard.open);
    if (no_saturation)
      EXPECT_EQ(boxes(), std::vector<std::string>{
                             "Characterization | The fluid is characterized, but no saturation "
                             "point|was found at the task temperature"});
    else
      EXPECT_TRUE(boxes().empty());
    script_clear();
  }
}

TEST_F(CharWizard, FinishRefusesWhatTheRunCannotSplit) {
  fill_c20_oil();
  act(cc::next2);
  // Every component the user's: no pseudo-component left to the program.
  char_input.n_total = 11;
  script_set({ok()});
  EXPECT_FALSE(act(cc::finish));
  EXPECT_EQ(boxes(), std::vector<std::string>{
                         "Input Error | At least one component must be defined by the program"});
  // Method 4 chosen after step 3 with 30 pseudo-components.
  char_input.n_total = 40;
  char_input.group_of(11) = 10;  // C6 with n-pentane: ten groups, thirty pseudo-components
  char_input.n_user_groups = 10;
  char_input.char_method = 4;
  script_set({ok()});
  EXPECT_FALSE(act(cc::finish));
  ASSERT_EQ(boxes().size(), 1u);
  // A position of zero from rfind with start 0 means that the box begins with this text; the rest
  // of the wording is left open.
  EXPECT_EQ(boxes()[0].rfind("Input Error | The method of Whitson and Brule", 0), 0u);
  EXPECT_EQ(char_input.characterized, 0);
  EXPECT_TRUE(char_wizard.open);
}

// --- Data files -------------------------------------------------------------

TEST_F(CharWizard, ExportOfANewProject) {
  script_set({file(path("new.txt"))});
  export_char_data();
  const std::vector<std::string> lines = lines_of(path("new.txt"));
  // Eleven records come before the data, the counts in the eighth and the other ten blank. Eleven
  // light fractions and the C7+ record follow, which makes 23.
  ASSERT_EQ(lines.size(), 23u);
  for (int r : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(lines[std::size_t(r)], "") << r;
  int nplus = 0, nchrom = 0;
  ASSERT_EQ(read_list_text(lines[7], {nplus, nchrom}), 0);
  EXPECT_EQ(nplus, 7);
  EXPECT_EQ(nchrom, 6);
  double z = -1.0, mw = 0.0, dens = 0.0;
  ASSERT_EQ(read_list_text(lines[11], {z}), 0);
  EXPECT_EQ(z, 1e-25);
  ASSERT_EQ(read_list_text(lines[22], {z, mw, dens}), 0);
  EXPECT_EQ(z, 1e-25);
  EXPECT_EQ(mw, 96.0 + 1e-25);
  EXPECT_EQ(dens, 0.727 + 1e-25);
  EXPECT_EQ(char_export_path, path("new.txt"));
}

TEST_F(CharWizard, ExportAndImportRoundTrip) {
  set_counts(12, 20);
  act(cc::next1);
  char_wizard_state& w = char_wizard;
  // Thirds and sevenths of a thousandth have no short decimal form, so the exact comparisons below
  // fail if the file drops digits.
  for (int r = 1; r <= 11; ++r) w.cell(2, r) = 0.01 * r + 1.0 / 3.0e3;
  for (int r = 1; r <= 15; ++r) w.cell(4, r) = 0.002 * r + 1.0 / 7.0e3;
  // Only C7 to C11 and C12+ carry a molecular weight and a density; the nine cut rows have a mole
  // fraction alone.
  for (int r = 1; r <= 6; ++r) {
    w.cell(5, r) = 90.0 + 13.1 * r;
    w.cell(6, r) = 0.7 + 0.011 * r;
  }
  script_set({file(path("c12.txt"))});
  export_char_data();
  // Eleven leading records, eleven light fractions and fifteen rows on the right make 37.
  EXPECT_EQ(lines_of(path("c12.txt")).size(), 37u);
  // Taken after the export, which reads the grid into char_input first; before it the record would
  // lack the typed values.
  const char_input_record written = char_input;

  // Into a freshly opened wizard with the cut toggle off.
  char_input = char_input_record{};
  char_wizard_open(0);
  script_set({file(path("c12.txt"))});
  act(cc::load);
  EXPECT_EQ(w.nplus_entry, 12);
  EXPECT_EQ(w.nchrom_entry, 20);
  EXPECT_TRUE(w.chrom_on);
  EXPECT_TRUE(w.nchrom_active);
  EXPECT_FALSE(w.no_chrom);
  EXPECT_TRUE(char_input.chrom_available);
  EXPECT_EQ(w.page, 2);
  ASSERT_EQ(w.right_rows, 15);
  EXPECT_EQ(w.right_names[14], " C20");
  // All 26 fractions must come back bit for bit: eleven light ones and the fifteen on the right.
  // Indexes 12 to 17 below are the six rows with a weight and a density.
  for (int k = 1; k <= 26; ++k) EXPECT_EQ(char_input.cz(k), written.cz(k)) << k;
  for (int k = 12; k <= 17; ++k) {
    EXPECT_EQ(char_input.cmw(k), written.cmw(k)) << k;
    EXPECT_EQ(char_input.cdens(k), written.cdens(k)) << k;
  }
  for (int r = 1; r <= 11; ++r) EXPECT_NEAR(w.cell(2, r), 0.01 * r + 1.0 / 3.0e3, 1e-24);

  // A file without cuts switches the toggle off again.
  char_input = char_input_record{};
  char_fresh_start();
  script_set({file(path("plain.txt"))});
  export_char_data();
  // The record with cuts is put back before loading, so the counts and the toggle checked below
  // must come from the file.
  char_input = written;
  script_set({file(path("plain.txt"))});
  act(cc::load);
  EXPECT_FALSE(w.chrom_on);
  EXPECT_FALSE(w.nchrom_active);
  EXPECT_TRUE(w.no_chrom);
  EXPECT_EQ(char_input.nplus, 7);
  EXPECT_EQ(w.right_rows, 1);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CharWizard, InvalidFilesKeepWhatWasReadBeforeAndTheControls) {
  script_set({file(path("new.txt"))});
  export_char_data();
  std::vector<std::string> lines = lines_of(path("new.txt"));
  // Writes a damaged copy of the exported file. The commit is asserted, because a copy that was
  // never written would be refused as missing and hide the fault under test.
  const auto write = [&](const std::string& name, const std::vector<std::string>& recs) {
    RecordWriter out;
    out.add(recs);
    ASSERT_EQ(out.commit(path(name)), 0);
  };
  // Ends inside the C7+ record after two light fractions were read.
  std::vector<std::string> cut(lines.begin(), lines.begin() + 14);
  cut[11] = "0.25";
  cut[12] = "0.5";
  // Stands where the third light fraction is read. Reading stops there, and the two values before
  // it are already in the record.
  cut[13] = "oops";
  write("cut.txt", cut);
  // Counts the grid has no room for.
  std::vector<std::string> big = lines;
  big[7] = "50 49";
  write("big.txt", big);
  const std::string invalid =
      "Requested file does not valid | The requested file name is not valid or does not exist!";
  // Differs from the record's 7, so the checks show that a refused file touches neither the entry
  // nor the record.
  char_wizard.nplus_entry = 9;
  for (const std::string name : {"cut.txt", "big.txt", "missing.txt"}) {
    SCOPED_TRACE(name);
    script_set({file(path(name)), ok()});
    bool no_chrom = true;
    int status = 0;
    // A marker for the first fraction. The first file overwrites it with 0.25; the other two are
    // refused before any fraction is read, so it stays.
    char_input.cz(1) = 0.75;
    import_char_data(no_chrom, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(boxes(), std::vector<std::string>{invalid});
    EXPECT_EQ(test::box_icons("Requested file does not valid"), std::vector<int>{3});
    EXPECT_EQ(char_wizard.nplus_entry, 9);
    EXPECT_EQ(char_input.nplus, 7);
    if (std::string(name) == "cut.txt") {
      EXPECT_EQ(char_input.cz(1), 0.25);
      EXPECT_EQ(char_input.cz(2), 0.5);
    } else {
      EXPECT_EQ(char_input.cz(1), 0.75);
    }
  }
  // A cancelled dialog changes nothing.
  script_set({file("")});
  bool no_chrom = true;
  // Neither 0 nor -1, so an unchanged 5 shows that a cancelled dialog does not set the status at
  // all.
  int status = 5;
  import_char_data(no_chrom, status);
  EXPECT_EQ(status, 5);
}

TEST_F(CharWizard, OverwriteQuestionAndWriteError) {
  script_set({file(path("a.txt"))});
  export_char_data();
  const auto before = std::filesystem::last_write_time(path("a.txt"));
  // Cancel to the question shows the save dialog again; cancelling that writes nothing.
  char_wizard.cell(2, 1) = 0.5;
  script_set({file(path("a.txt")), reply_item(1), file("")});
  export_char_data();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Warning: File exist | Overwrite current file?"});
  EXPECT_EQ(std::filesystem::last_write_time(path("a.txt")), before);
  double z = 0.0;
  ASSERT_EQ(read_list_text(lines_of(path("a.txt"))[11], {z}), 0);
  EXPECT_EQ(z, 1e-25);
  // OK overwrites.
  script_set({file(path("a.txt")), ok()});
  export_char_data();
  ASSERT_EQ(read_list_text(lines_of(path("a.txt"))[11], {z}), 0);
  EXPECT_EQ(z, 0.5 + 1e-25);
  // A file that cannot be written.
  script_set({file(path("b.txt")), ok()});
  // The fault belongs to the writer as a whole, so it is switched off right after the export; left
  // on, it would break the writes of later tests.
  set_safe_write_fault(1);
  export_char_data();
  set_safe_write_fault(0);
  EXPECT_EQ(boxes(),
            std::vector<std::string>{"Write error | Check if disk is full or write protected"});
  EXPECT_EQ(test::box_icons("Write error"), std::vector<int>{3});
}

// --- The wizard's real widgets ---------------------------------------------

constexpr char kWizardTitle[] = "Characterization of a Reservoir Fluid";

// The wizard as a person meets it: no script, the real event loop, clicks
// and keys on its widgets.
class CharWizardWidgets : public CharWizard {
 protected:
  void SetUp() override {
    CharWizard::SetUp();
    // With a script in place boxes and dialogs would be answered from it. Without one the real
    // boxes open, and boxes() still finds them in the transcript.
    script_clear();
    qt_app();
  }
  // Looked up by its title at each use, because the window comes and goes during a run; null while
  // it is not shown.
  static QWidget* wizard() { return test::shown_window(kWizardTitle); }
  static QTableWidget* grid() {
    QWidget* w = wizard();
    if (!w) return nullptr;
    // A hidden table is passed over, so a caller gets null until the grid is really on the screen.
    for (QTableWidget* t : w->findChildren<QTableWidget*>())
      if (t->isVisible()) return t;
    return nullptr;
  }
  static std::string cell_text(int column, int row) {
    QTableWidget* t = grid();
    QTableWidgetItem* item = t ? t->item(row - 1, column - 1) : nullptr;
    // Rows and columns count from 1 here and from 0 in the table. A missing cell gives "?", which
    // no test can mistake for an empty one.
    return item ? item->text().trimmed().toStdString() : std::string("?");
  }
  // Runs the wizard while the driver works its widgets; Cancel after the
  // last step, the window's close if that does not end it.
  void run(test::WidgetDriver& driver, bool steps_close = false) {
    int ticks = 0;
    driver.start([&ticks] {
      QWidget* w = wizard();
      if (!w) return;
      ++ticks;
      // An open box has to be answered before the wizard's own buttons can be used, so this tick
      // does nothing else.
      if (!test::answer_message_box().empty()) return;
      if (ticks < 50)
        test::click_button(w, "Cancel");
      else
        w->close();
    });
    int status = -9;
    // Returns only when the window has closed; until then the driver's ticks carry out the steps.
    characterization_wizard(status, 0);
    EXPECT_EQ(status, 0);
    if (steps_close) {
      // The steps must have closed the window themselves, so the closing routine above may not
      // have run even once.
      EXPECT_EQ(ticks, 0) << "the steps left the wizard open";
    } else {
      EXPECT_TRUE(driver.all_ran());
    }
  }
  // Step 1's Next, then one click on a cell of the grid to give it the focus.
  static void to_step2(test::WidgetDriver& d) {
    d.add([] {
      QWidget* w = wizard();
      ASSERT_NE(w, nullptr);
      // Typed keys go to the active window, so it is activated before the first step that types.
      w->activateWindow();
      test::click_button(w, "Next");
    });
  }
  // Click on the cell, type the text, Return: one step each, as a person.
  static void click_type_return(test::WidgetDriver& d, int column, int row,
                                const std::string& text) {
    // Waits for the grid to be visible, since the page may still be changing when this step comes
    // up.
    d.add_when([] { return grid() != nullptr; },
               [=] {
                 QTableWidget* t = grid();
                 ASSERT_NE(t, nullptr) << "no grid shown for row " << row;
                 test::click_cell(t, column, row);
               });
    type_return(d, text);
  }
  static void type_return(test::WidgetDriver& d, const std::string& text) {
    // Types wherever the focus is. Used without a click, it depends on the last Return having
    // moved on to the next cell.
    d.add([=] { test::type_text(wizard(), text); });
    d.add([] { test::press_key(wizard(), Qt::Key_Return); });
  }
};

// Eight values typed by click, type, Return (or typed on after Return, by
// the keys alone) are all kept, in the grid and in the input that Next reads
// from it.
TEST_F(CharWizardWidgets, TypedValuesAreAllKept) {
  for (const bool by_clicks : {true, false}) {
    SCOPED_TRACE(by_clicks ? "click, type, Return" : "type, Return");
    SetUp();
    test::WidgetDriver d;
    to_step2(d);
    for (int r = 1; r <= 8; ++r) {
      // The first row needs its click in both cases to get into the grid; after it the second case
      // goes on by keys alone.
      if (by_clicks || r == 1)
        click_type_return(d, 2, r, std::to_string(r));
      else
        type_return(d, std::to_string(r));
    }
    std::vector<std::string> shown;
    d.add([&] {
      // Row 9 is read as well: the Return after the eighth value moves there and must leave it at
      // zero.
      for (int r = 1; r <= 9; ++r) shown.push_back(cell_text(2, r));
    });
    d.add([] { test::click_button(wizard(), "Next"); });
    // What Next read, before the Cancel that ends the run gives the input back.
    std::vector<double> read;
    d.add([&] {
      for (int r = 1; r <= 8; ++r) read.push_back(char_input.cz(r));
    });
    run(d);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"1.00000", "2.00000", "3.00000", "4.00000", "5.00000",
                                        "6.00000", "7.00000", "8.00000", "0.00000"}));
    ASSERT_EQ(read.size(), 8u);
    for (int r = 1; r <= 8; ++r) EXPECT_NEAR(read[std::size_t(r - 1)], r, 1e-12) << "row " << r;
    EXPECT_TRUE(boxes().empty());
    script_clear();
  }
}

// Step 3 recounts the groups on a timer. A tick that comes due as Cancel is
// clicked stays with that wizard: the next one opens on step 1 without a box.
TEST_F(CharWizardWidgets, TickDueAtCancelIsNotTakenByTheNextWizard) {
  {
    test::WidgetDriver d;
    to_step2(d);
    for (int r = 1; r <= 8; ++r) click_type_return(d, 2, r, std::to_string(r));
    d.add([] { test::click_button(wizard(), "Next"); });
    bool tick_after_cancel = false;
    // All in one step: the click on Cancel comes first, then events are pumped until the timer's
    // recount is waiting in the queue behind it.
    d.add([&] {
      ASSERT_EQ(char_wizard.page, 3);
      test::click_button(wizard(), "Cancel");
      const auto tick_queued = [] {
        for (const ActionState& a : gui::pending_actions())
          if (a.code == cc::recount_first) return true;
        return false;
      };
      // Step 3's timer has a period of 100, so a tick comes soon; the limit of 400 rounds keeps
      // the test from hanging if none does.
      for (int i = 0; i < 400 && !tick_queued(); ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      tick_after_cancel = tick_queued();
    });
    run(d);
    // Without a waiting tick the second run below would prove nothing.
    ASSERT_TRUE(tick_after_cancel);
    EXPECT_TRUE(boxes().empty());
  }  // the first driver stops ticking
  test::WidgetDriver again;
  int page = 0;
  // Read in the first step of the new wizard: a recount taken over from the old one would already
  // have shown up as a box or another page.
  again.add([&] { page = char_wizard.page; });
  run(again);
  EXPECT_EQ(page, 1);
  EXPECT_TRUE(boxes().empty());
}

// A value wider than the cell shows whole; a text that is no number stays as
// typed, is named once, blocks Next until corrected, and never Cancel.
TEST_F(CharWizardWidgets, BadCellIsKeptNamedAndCorrected) {
  test::WidgetDriver d;
  to_step2(d);
  click_type_return(d, 2, 1, "1234567890123");
  click_type_return(d, 2, 2, "1.5.5");
  std::vector<std::string> answered;
  // Adds a step that answers the open box and notes its text. With no box open the text is empty
  // and the comparison at the end fails.
  const auto answer = [&] { d.add([&] { answered.push_back(test::answer_message_box()); }); };
  answer();
  std::vector<std::string> shown;
  const auto look = [&] { d.add([&] { shown = {cell_text(2, 1), cell_text(2, 2)}; }); };
  look();
  d.add([] { test::click_cell(grid(), 2, 2); });  // the bad cell itself: no box
  // Leaving the bad cell brings no second box, since it was named when the text was typed; the
  // next one comes from Next.
  d.add([] { test::click_cell(grid(), 2, 5); });
  d.add([] { test::click_button(wizard(), "Next"); });
  answer();
  std::vector<std::string> after_next;
  int page_after_next = 0;
  d.add([&] {
    after_next = {cell_text(2, 1), cell_text(2, 2)};
    page_after_next = char_wizard.page;
  });
  // The tab to step 3 reads the grid too.
  d.add([] {
    QTabBar* tabs = wizard()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // Tabs count from zero, so 2 is step 3.
    test::click_at(tabs, tabs->tabRect(2).center());
  });
  answer();
  int page_after_tab = 0;
  d.add([&] { page_after_tab = char_wizard.page; });
  // Typing over the bad cell is enough to clear it, and the same Next now goes through.
  click_type_return(d, 2, 2, "0.5");
  d.add([] { test::click_button(wizard(), "Next"); });
  int page_after_correction = 0;
  // What Next read, before the Cancel that ends the run gives the input back.
  double cz1 = 0.0, cz2 = 0.0;
  d.add([&] {
    page_after_correction = char_wizard.page;
    cz1 = char_input.cz(1);
    cz2 = char_input.cz(2);
  });
  run(d);
  const std::string named = "Error in input data (z) for CO2\nPlease correct and retry";
  // Three times the same text: after typing, at Next and at the tab. A further box from the two
  // clicks would show in the count of boxes below.
  EXPECT_EQ(answered, (std::vector<std::string>{named, named, named}));
  EXPECT_EQ(page_after_tab, 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"1234567890123", "1.5.5"}));
  EXPECT_EQ(after_next, shown);
  EXPECT_EQ(page_after_next, 2);
  EXPECT_EQ(page_after_correction, 3);
  // Beside a number of this size 1e-25 is lost in rounding, so the comparison is exact.
  EXPECT_EQ(cz1, 1234567890123.0 + 1e-25);
  EXPECT_EQ(cz2, 0.5 + 1e-25);
  EXPECT_EQ(boxes().size(), 3u);
}

// Tab moves on to the next cell with its text selected, as in the main
// grids: what is typed there replaces the old value, also while the wizard
// rewrites its grid after the cell left.
TEST_F(CharWizardWidgets, TabSelectsTheNextCellsText) {
  test::WidgetDriver d;
  to_step2(d);
  d.add_when([] { return grid() != nullptr; }, [] {
    QTableWidget* t = grid();
    // Row 1, column 4 in the wizard's count: the mole fraction of C7+. The double click is sent to
    // the window, so the centre of the cell is mapped to its coordinates.
    const QModelIndex index = t->model()->index(0, 3);
    t->scrollTo(index);
    QWidget* top = t->window();
    const QPoint at = t->viewport()->mapTo(top, t->visualRect(index).center());
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at);
  });
  // Each Tab must land in the next column with the old text selected. If it were not, "220" would
  // be added to the 96 already there instead of replacing it.
  for (const char* text : {"0.375", "220"}) {
    d.add([=] { test::type_text(wizard(), text); });
    d.add([] { test::press_key(wizard(), Qt::Key_Tab); });
  }
  type_return(d, "0.85");
  std::vector<std::string> shown;
  std::vector<double> read;
  d.add([&] {
    shown = {cell_text(4, 1), cell_text(5, 1), cell_text(6, 1)};
    read = {char_wizard.cell(4, 1), char_wizard.cell(5, 1), char_wizard.cell(6, 1)};
  });
  run(d);
  EXPECT_EQ(shown, (std::vector<std::string>{"0.37500", "220.000", "0.85000"}));
  // The values behind the cells are compared too, since the shown text is rounded to the decimals
  // of its column.
  EXPECT_EQ(read, (std::vector<double>{0.375, 220.0, 0.85}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CharWizardWidgets, CancelLeavesWithABadCell) {
  test::WidgetDriver d;
  to_step2(d);
  click_type_return(d, 2, 1, "1234567890123");
  click_type_return(d, 2, 2, "1.5.5");
  d.add([] { test::answer_message_box(); });
  d.add([] { test::click_button(wizard(), "Cancel"); });
  // Here the last step is itself the Cancel, so the run must end without its closing routine.
  run(d, true);
  EXPECT_EQ(boxes().size(), 1u);  // the one when the text was typed
}

}  // namespace
}  // namespace varnok
