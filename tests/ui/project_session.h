// Script pieces of the project sessions: the new-project dialog, the
// standard component dialog and the file browser.
#pragma once

#include <string>
#include <vector>

#include "platform/script.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/standard_components.h"
#include "ui/component_select.h"
#include "ui/new_project.h"

namespace varnok::testing {

// Dialog 143 with one choice (1048 .. 1053) and OK.
inline ScriptItem new_project_choice(int choice) {
  return test::showing(kNewProjectDialog, {test::toggled(choice, true)}, 1);
}

// Dialog 116: each code highlighted and moved with ">", then the model's
// radio button (0: as proposed) and OK.
inline ScriptItem standard_components(const std::vector<int>& codes, int radio = 0) {
  std::vector<DialogStep> steps;
  for (int code : codes) {
    steps.push_back(test::chosen(1010, code));
    steps.push_back(test::pressed(1013));
  }
  if (radio != 0) steps.push_back(test::toggled(radio, true));
  return test::showing(kStandardComponentsDialog, steps, 1);
}

inline constexpr int kSrk = 1043, kPr76 = 1044, kPr78 = 1135, kScpa = 1052;

}  // namespace varnok::testing
