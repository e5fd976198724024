// What Save writes is what Open gives back: names as typed, values the user
// never touched with all their digits, the gases of every project named by
// position; and the grids show numbers as the reports print them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "sampledb/sample_chooser.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
#include "tests/ui/project_session.h"
#include "thermo/fluid_record.h"
#include "ui/component_select.h"
#include "ui/gas_commands.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::count_prefix;
using testing::file_answer;
using testing::joined;
using testing::reply;

constexpr int kNo = 7;
constexpr int kSaveCode = kCmdSaveProject, kOpenCode = kCmdOpenProject, kAddGasCode = kCmdAddGas,
              kImportCode = kCmdImportE300;
constexpr int kNameEdited = kCmdCompNameCell;

using test::cell_edit;

WidgetChange list_choice(int list, int index) {
  WidgetChange c;
  c.kind = WidgetChange::Kind::choose_list_entry;
  c.widget = list;
  c.index = index;
  return c;
}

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

std::vector<std::string> list_texts(int list) {
  std::vector<std::string> out;
  std::string text;
  for (int n = 1; GMENQLISTENTRY(list, n, text) != -1; ++n) out.push_back(text);
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The user's actions, each run by the command table as the main loop runs
// it, until the script ends.
void run_script(std::vector<ScriptItem> items) {
  script_set(std::move(items));
  while (script_peek() && script_peek()->kind == ScriptItem::Kind::action) {
    const int code = GMACTION();
    GMENQACTIONSTATE(action_state);
    run_command(code);
  }
}

class NamesAndValues : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_component_warning();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // File > New, "Load reservoir fluid from database", fluid k.
  void new_sample(int k) {
    script_set({testing::new_project_choice(1051),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, k)}, 1)});
    run_command(50);
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
  }
  // File > Save as a new file of this name, then File > Open of that file
  // (the project is as on disk: no save question); false when a box was
  // shown or the script was not followed.
  bool save_and_open(const std::string& file) {
    fs::remove(path(file));
    file_path = path(file);
    run_script({action(kSaveCode)});
    if (script_failed() || count_prefix(transcript_lines(), "message:") != 0) return false;
    run_script({action(kOpenCode), file_answer(path(file))});
    return !script_failed() && count_prefix(transcript_lines(), "message:") == 0 &&
           app_settings.project_open == 1;
  }
  static std::string grid_name(int k) {
    return std::string(trim_right(cell_text(main_widgets.tabs.crit_grid, 1, k)));
  }
};

// A name that reads as a number is a name: it is saved so that Open reads it
// back, and shown, kept and saved as typed.
TEST_F(NamesAndValues, NumberLikeNamesSaveAndOpenAsTyped) {
  for (const std::string name :
       {"7", "1.5", "1e5", "-5", "12345678901234567890", "X", "1D3", "+.5"}) {
    SCOPED_TRACE(name);
    new_sample(7);
    const int grid = main_widgets.tabs.crit_grid;
    run_script({action(kNameEdited, cell_edit(grid, 1, 2, name))});
    EXPECT_EQ(count_prefix(transcript_lines(), "message:"), 0) << joined(transcript_lines());
    EXPECT_TRUE(save_and_open("number_name.vnk")) << joined(transcript_lines());
    ASSERT_EQ(app_settings.project_open, 1);
    EXPECT_EQ(fluid.comp_names[1], name);
    EXPECT_EQ(grid_name(2), name);
    run_script({action(250), reply(kNo)});  // File > Close
    script_clear();
  }
}

// An imported deck's names, one character long or reading as numbers, are
// shown and saved as the deck gives them: no generic name takes their place.
TEST_F(NamesAndValues, ImportedNamesAreShownAndSavedAsGiven) {
  std::string deck = read_file(std::string(VARNOK_FIXTURES) + "/e300/metric.data");
  const std::string names = "'C1' 'CO2'\n   'NC10' /";
  ASSERT_NE(deck.find(names), std::string::npos);
  deck.replace(deck.find(names), names.size(), "'77' 'X'\n   'C1' /");
  std::ofstream(path("numbers.data")) << deck;
  script_set({file_answer(path("numbers.data")), test::ok_reply(), test::ok_reply()});
  run_command(kImportCode);
  ASSERT_EQ(app_settings.project_open, 1) << joined(transcript_lines());
  script_clear();
  const std::vector<std::string> expected = {"77", "X", "C1"};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(grid_name(k), expected[k - 1]) << k;
  EXPECT_TRUE(save_and_open("imported.vnk")) << joined(transcript_lines());
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(fluid.comp_names[k - 1], expected[k - 1]) << k;
    EXPECT_EQ(grid_name(k), expected[k - 1]) << k;
  }
}

// A name that would not read back is refused at Save with the rule that
// refuses it, and nothing is written.
TEST_F(NamesAndValues, RefusedNameSaysWhichRuleRefusesIt) {
  struct Case {
    const char* name;
    const char* rule;
  };
  const Case cases[] = {
      {"n C7", "Blanks, comma, and / are not allowed"},
      {"'q", "A name may not begin with an apostrophe or a quotation mark"},
      {"\"q\"", "A name may not begin with an apostrophe or a quotation mark"},
      {"2*C7", "A name may not begin with digits followed by *"},
  };
  new_sample(7);
  const int grid = main_widgets.tabs.crit_grid;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("refused.vnk"));
    file_path = path("refused.vnk");
    run_script({action(kNameEdited, cell_edit(grid, 1, 3, c.name)), reply(4), action(kSaveCode),
                reply(4)});
    const std::string box = std::string("message: Input error | Invalid component name:|") + c.rule;
    EXPECT_EQ(count_prefix(transcript_lines(), box), 2) << joined(transcript_lines());
    EXPECT_FALSE(fs::exists(path("refused.vnk")));
    script_clear();
  }
}

// Save and Open of an untouched project give back every value the stores
// held, to the last digit: the grids' read-back takes only edited cells.
// In other units the conversion there and back may move the last bit.
TEST_F(NamesAndValues, UntouchedValuesSurviveSaveAndOpenWhole) {
  new_sample(7);
  const int n = app_settings.ncomp;
  // A value with more digits than the grid shows, typed into a cell: read
  // as typed, then untouched from there on.
  run_script({action(kNameEdited, cell_edit(main_widgets.tabs.crit_grid, 8, 2, "43.846962814632")),
              action(kNameEdited, cell_edit(main_widgets.tabs.crit_grid, 2, 3, "305.3219876543"))});
  WidgetChange to_kij;  // the "Interaction para." page
  to_kij.kind = WidgetChange::Kind::choose_tab;
  to_kij.widget = main_widgets.tabs.tab_box;
  to_kij.index = 2;
  run_script({action(1234, to_kij)});
  EXPECT_EQ(fluid.parachor(2), 43.846962814632);
  EXPECT_EQ(fluid.tc(3), 305.3219876543);
  // Open normalises a feed that does not sum to 1 (the sample's oil): the
  // stores as the first Open leaves them are the reference.
  ASSERT_TRUE(save_and_open("first.vnk")) << joined(transcript_lines());
  const fluid_record before = fluid;
  const feed_tables_record feeds = feed_tables;
  EXPECT_EQ(before.parachor(2), 43.846962814632);
  EXPECT_EQ(before.tc(3), 305.3219876543);
  // Each check after a save and an open, in the units given.
  auto same = [&](double tolerance) {
    for (int i = 1; i <= n; ++i) {
      SCOPED_TRACE("component " + std::to_string(i));
      auto near = [&](double a, double b) {
        return tolerance == 0.0 ? a == b : std::fabs(a - b) <= tolerance * std::fabs(b);
      };
      EXPECT_PRED2(near, fluid.tc(i), before.tc(i));
      EXPECT_PRED2(near, fluid.pc(i), before.pc(i));
      EXPECT_PRED2(near, fluid.omega(i), before.omega(i));
      EXPECT_PRED2(near, fluid.mw(i), before.mw(i));
      EXPECT_PRED2(near, fluid.zcrit(i), before.zcrit(i));
      EXPECT_PRED2(near, fluid.parachor(i), before.parachor(i));
      for (int j = 1; j <= n; ++j) EXPECT_EQ(fluid.kij(i, j), before.kij(i, j)) << j;
      EXPECT_EQ(feed_tables.oil_compositions(i, 1), feeds.oil_compositions(i, 1));
      for (int g = 1; g <= feeds.n_gas; ++g)
        EXPECT_EQ(feed_tables.gas_compositions(i, g), feeds.gas_compositions(i, g)) << g;
    }
  };
  ASSERT_TRUE(save_and_open("untouched.vnk")) << joined(transcript_lines());
  same(0.0);
  ASSERT_TRUE(save_and_open("untouched2.vnk")) << joined(transcript_lines());
  same(0.0);
  // Temperature in F and pressure in bar: the unit change reads the grid
  // back too.
  run_script({action(2500, list_choice(main_widgets.t_unit_list, 2)),
              action(2600, list_choice(main_widgets.p_unit_list, 3))});
  ASSERT_EQ(app_settings.t_unit, 2);
  ASSERT_EQ(app_settings.p_unit, 3);
  ASSERT_TRUE(save_and_open("other_units.vnk")) << joined(transcript_lines());
  same(4e-16);
}

// Gases are named by position in every project, whatever a gas command did
// in the one before.
TEST_F(NamesAndValues, GasListsNameEveryLoadedProjectsGasesByPosition) {
  new_sample(7);
  ASSERT_EQ(feed_tables.n_gas, 2);
  file_path = path("two_gases.vnk");
  run_script({action(kSaveCode)});
  // Tools > Add new injection gas, "New (user defined)".
  run_script({action(kAddGasCode), test::showing(kAddGasDialogId, {}, 1)});
  ASSERT_EQ(feed_tables.n_gas, 3);
  const std::vector<std::string> three = {"Gas 1", "Gas 2", "Gas 3"};
  EXPECT_EQ(list_texts(main_widgets.gas_a_list), three);
  run_script({action(kOpenCode), reply(kNo), file_answer(path("two_gases.vnk"))});
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(feed_tables.n_gas, 2);
  const std::vector<std::string> two = {"Gas 1", "Gas 2"};
  EXPECT_EQ(list_texts(main_widgets.gas_a_list), two);
  EXPECT_EQ(list_texts(main_widgets.gas_b_list), two);
  // And a project made anew.
  run_script({action(kAddGasCode), test::showing(kAddGasDialogId, {}, 1)});
  run_script({action(250), reply(kNo)});
  new_sample(7);
  EXPECT_EQ(list_texts(main_widgets.gas_a_list), two);
  EXPECT_EQ(list_texts(main_widgets.gas_b_list), two);
}

// The composition and interaction grids show what the reports print, four
// significant digits, and keep each value whole behind its text.
TEST_F(NamesAndValues, ValueGridsShowReportDigitsAndKeepTheValue) {
  new_sample(7);
  const int n = app_settings.ncomp;
  struct Grid {
    const char* name;
    int grid, columns;
    std::function<double(int, int)> stored;
  };
  const Grid grids[] = {
      {"oil", main_widgets.tabs.oil_grid, 1,
       [](int i, int) { return feed_tables.oil_compositions(i, 1); }},
      {"gas", main_widgets.tabs.gas_grid, feed_tables.n_gas,
       [](int i, int g) { return feed_tables.gas_compositions(i, g); }},
      {"kij", main_widgets.tabs.kij_grid, n, [](int i, int j) { return fluid.kij(i, j); }},
  };
  int long_values = 0;  // stored values of more than four digits
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.name);
    ASSERT_NE(g.grid, 0);
    for (int c = 1; c <= g.columns; ++c)
      for (int i = 1; i <= n; ++i) {
        const double v = g.stored(i, c);
        char four[32];
        std::snprintf(four, sizeof four, "%.4g", v);
        char all[32];
        std::snprintf(all, sizeof all, "%.10g", v);
        long_values += std::string(four) != all;
        EXPECT_EQ(cell_text(g.grid, c, i), four) << "row " << i << ", column " << c;
        EXPECT_EQ(cell_value(g.grid, c, i), v) << "row " << i << ", column " << c;
      }
  }
  EXPECT_GT(long_values, 0);
}

}  // namespace
}  // namespace varnok
