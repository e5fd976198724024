// Script steps of the "PVT- Simulation" dialogue, shared by the sessions
// that drive it.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "experiments/pvt_input_dialog.h"
#include "platform/gui_kit.h"
#include "platform/script.h"

namespace varnok::test {

// The items through GMACTION and the dialogue; true when the last closed it.
inline bool pvt_dialog_steps(std::vector<ScriptItem> items) {
  const std::size_t actions = items.size();
  script_set(std::move(items));
  bool closed = false;
  for (std::size_t k = 0; k < actions && !closed; ++k) closed = pvt_dialog_act(GMACTION());
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  return closed;
}

}  // namespace varnok::test
