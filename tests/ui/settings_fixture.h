// The settings dialogs' tests: the master window as start-up leaves it, a
// project open, and a script that must be used up without a failure.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/app_settings.h"
#include "platform/script.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"

namespace varnok::testing {

class SettingsDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    app_settings.project_open = 1;
  }
  void TearDown() override {
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    UiTest::TearDown();
  }
  // The boxes shown, as "title | text".
  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const TranscriptEntry& e : transcript())
      if (e.kind == "info" || e.kind == "message") out.push_back(e.title + " | " + e.text);
    return out;
  }
  static int showings(int template_id) {
    int n = 0;
    for (const TranscriptEntry& e : transcript())
      n += e.kind == "dialog" && e.text == std::to_string(template_id);
    return n;
  }
};

}  // namespace varnok::testing
