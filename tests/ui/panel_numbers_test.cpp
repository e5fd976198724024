// The task panel's T and P and the toolbar's pore-radius field hold a text
// that is not one number: a unit change or a save names it and changes
// nothing; the pore-radius field refuses it as it refuses a radius too small.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "project/registry_settings.h"
#include "project/unit_dialogs.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
#include "tests/ui/project_session.h"
#include "tests/ui/ui_fixture.h"
#include "ui/envelope_settings.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

class PanelNumbers : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    int status = 0;
    create_registry_defaults(status);
    script_set({new_project_choice(1048), standard_components({4, 5, 6, 12}, kPr78)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
    script_clear();
  }
  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const TranscriptEntry& e : transcript())
      if (e.kind == "info" || e.kind == "message") out.push_back(e.title + " | " + e.text);
    return out;
  }
  static std::string shown(int widget) {
    std::string text;
    GMENQTEXTSETTING(widget, text);
    return text;
  }
  static std::string shown_entry(int list) {
    std::string text;
    GMENQLISTENTRY(list, 0, text);
    return text;
  }
  // Runs the scripted actions through the command table.
  static void run(std::vector<ScriptItem> items) {
    script_set(std::move(items));
    while (script_peek() && script_peek()->kind == ScriptItem::Kind::action) {
      const int code = GMACTION();
      GMENQACTIONSTATE(action_state);
      run_command(code);
    }
  }
  static WidgetChange typing(int entry, const std::string& text) {
    WidgetChange c;
    c.kind = WidgetChange::Kind::type_text;
    c.widget = entry;
    c.text = text;
    return c;
  }
  static WidgetChange choosing(int list, int entry) {
    WidgetChange c;
    c.kind = WidgetChange::Kind::choose_list_entry;
    c.widget = list;
    c.index = entry;
    return c;
  }
};

// 150,5 degC then K, 5000,5 psi then bar, from the panel's list and from
// "Select units": the entry is named, the unit stays, the text is kept.
TEST_F(PanelNumbers, AUnitChangeWithABadEntryNamesItAndChangesNothing) {
  const main_widgets_record& mw = main_widgets;
  struct unit_case {
    bool temperature;
    int start_unit, new_unit;
    const char* start_name;
    const char* new_name;
    const char* typed;
    bool from_dialog;
  };
  const unit_case cases[] = {
      {true, 3, 1, "C", "K", "150,5", false}, {false, 2, 3, "psi", "bar", "5000,5", false},
      {true, 3, 1, "C", "K", "150,5", true},  {false, 2, 3, "psi", "bar", "5000,5", true},
      {true, 3, 1, "C", "K", "150 x", false},
  };
  for (const unit_case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.from_dialog ? " from Select units" : " from the panel"));
    const int entry = c.temperature ? mw.t_entry : mw.p_entry;
    const int list = c.temperature ? mw.t_unit_list : mw.p_unit_list;
    int& unit = c.temperature ? app_settings.t_unit : app_settings.p_unit;
    double& value = c.temperature ? app_settings.task_t : app_settings.task_p;
    unit = c.start_unit;
    GMSETLISTENTRY(list, 2, c.start_unit);
    value = 120.0;
    GMSETVALUESETTING(entry, value);
    script_clear();
    if (c.from_dialog) {
      run({action(c.temperature ? 2400 : 2550, typing(entry, c.typed))});
      script_set(
          {test::showing(
               kUnitsDialogId,
               {test::typed(c.temperature ? kTempUnitList : kPressureUnitList, c.new_name)}, 1),
           test::ok_reply()});
      units_dialog();
    } else {
      run({action(c.temperature ? 2400 : 2550, typing(entry, c.typed)),
           action(c.temperature ? 2500 : 2600, choosing(list, c.new_unit)), reply(4)});
    }
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Input error | " +
                                       bad_number_message(c.temperature ? "(T)" : "(P)", c.typed)});
    EXPECT_EQ(unit, c.start_unit);
    EXPECT_EQ(shown_entry(list), c.start_name);
    EXPECT_EQ(shown(entry), c.typed);
    EXPECT_DOUBLE_EQ(value, 120.0);
  }
  // A number converts as before.
  script_clear();
  GMSETVALUESETTING(mw.t_entry, 100.0);
  run({action(2500, choosing(mw.t_unit_list, 1))});
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_NEAR(app_settings.task_t, 373.15, 1e-9);
}

// Save and Save as with 400,5 in T: named, nothing written; corrected, the
// typed value is what the file holds.
TEST_F(PanelNumbers, ASaveWithABadEntryNamesItAndWritesNothing) {
  const main_widgets_record& mw = main_widgets;
  const std::string target = (dir_ / "panel.vnk").string();
  app_settings.t_unit = 1;
  app_settings.task_t = 393.15;
  GMSETVALUESETTING(mw.t_entry, app_settings.task_t);
  run({action(2400, typing(mw.t_entry, "400,5")), action(155), file_answer(target), reply(4)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(boxes(),
            std::vector<std::string>{"Input error | " + bad_number_message("(T)", "400,5")});
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(shown(mw.t_entry), "400,5");
  EXPECT_DOUBLE_EQ(app_settings.task_t, 393.15);

  script_clear();
  file_path = target;
  int status = 0;
  script_set({reply(4)});
  save_project(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_FALSE(fs::exists(target));

  // Corrected but not confirmed, the value typed is saved.
  script_clear();
  GMSETTEXTSETTING(mw.t_entry, "400.5");
  if (auto* edit = qobject_cast<QLineEdit*>(gui::find(mw.t_entry)->w.data()))
    edit->setModified(true);
  script_set({});
  save_project(status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_DOUBLE_EQ(app_settings.task_t, 400.5);
  EXPECT_TRUE(fs::exists(target));
}

// The pore-radius field: a text that is not one number is refused as a
// radius below the limit is, typed as a person types it.
TEST_F(PanelNumbers, ThePoreRadiusFieldRefusesATextThatIsNotOneNumber) {
  const int entry = main_widgets.pore_entry;
  auto* edit = qobject_cast<QLineEdit*>(gui::find(entry)->w.data());
  ASSERT_NE(edit, nullptr);
  const std::string in_use = shown(entry);
  for (const char* typed : {"abc", "1,5", "0.25 x"}) {
    SCOPED_TRACE(typed);
    script_clear();
    GMFLUSHCALLBACKQUEUE();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    // The field's own action arrives, with the text still there.
    ASSERT_TRUE(GMCHECKCALLBACK(2350));
    GMENQACTIONSTATE(action_state);
    EXPECT_EQ(shown(entry), typed);
    script_set({reply(4)});
    run_command(2350);
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Error | " + bad_number_message("(Pore radius (m))", typed)});
    EXPECT_DOUBLE_EQ(pore_radius, 1.0);
    EXPECT_EQ(shown(entry), in_use);
  }
  // A radius below the limit, and a good one, as before.
  script_clear();
  run({action(2350, typing(entry, "-0.5")), reply(4)});
  EXPECT_EQ(boxes(),
            std::vector<std::string>{"Error | " + std::string(kPoreRadiusBelowLimit)});
  script_clear();
  run({action(2350, typing(entry, "2e-6"))});
  EXPECT_TRUE(boxes().empty());
  EXPECT_DOUBLE_EQ(pore_radius, 2e-6);
  pore_radius = 1.0;
}

}  // namespace
}  // namespace varnok::testing
