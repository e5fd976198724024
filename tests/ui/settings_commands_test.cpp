// The settings and tool rows of the command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "tests/ui/settings_fixture.h"
#include "ui/cpa_dialogs.h"
#include "ui/envelope_settings.h"
#include "ui/gas_commands.h"
#include "ui/mission.h"
#include "ui/model_settings.h"
#include "ui/slimtube_config.h"

namespace varnok::testing {
namespace {

using test::showing;

using SettingsCommands = SettingsDialogTest;

TEST_F(SettingsCommands, EachRowOpensItsDialog) {
  const std::vector<std::pair<int, int>> rows = {
      {275, kSlimtubeDialogId},   {279, kEnvelopeDialogId}, {282, kVolumeTranslationDialogId},
      {289, kViscModelDialogId},  {291, kCpaRulesDialogId}, {292, kHydrateTypeDialogId},
      {294, kPoreRadiusDialogId}, {276, kAddGasDialogId}};
  for (auto [code, dialog] : rows) {
    script_clear();
    script_set({showing(dialog, {}, 2)});
    run_command(code);
    EXPECT_EQ(showings(dialog), 1) << code;
    EXPECT_TRUE(script_exhausted()) << code;
  }
}

TEST_F(SettingsCommands, RightClickOnASwitchedOnTaskOpensItsSettings) {
  main_widgets_record& mw = main_widgets;
  auto right_click = [](int widget) {
    WidgetChange c;
    c.kind = WidgetChange::Kind::right_click;
    c.widget = widget;
    return action(7500, c);
  };
  for (int t = 1; t <= kTaskCount; ++t) GMSETWIDGETSTATUS(mw.task_toggles(t), t == 1 ? 2 : 1);
  // On task 1: the envelope settings. On task 10, which is off: nothing.
  script_set({right_click(mw.task_toggles(1)), showing(kEnvelopeDialogId, {}, 2),
              right_click(mw.task_toggles(10))});
  run_command(GMACTION());
  run_command(GMACTION());
  EXPECT_EQ(showings(kEnvelopeDialogId), 1);
  EXPECT_EQ(showings(kSlimtubeDialogId), 0);

  GMSETWIDGETSTATUS(mw.task_toggles(1), 1);
  GMSETWIDGETSTATUS(mw.task_toggles(10), 2);
  script_clear();
  script_set({right_click(mw.task_toggles(10)), showing(kSlimtubeDialogId, {}, 2),
              right_click(mw.main_panel)});
  run_command(GMACTION());
  run_command(GMACTION());
  EXPECT_EQ(showings(kSlimtubeDialogId), 1);
  EXPECT_EQ(showings(kEnvelopeDialogId), 0);
}

}  // namespace
}  // namespace varnok::testing
