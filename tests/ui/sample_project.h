// A sample fluid opened as a new project, as a user opens one, and read back
// from its grids as every simulation takes it.
#pragma once

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "platform/script.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "ui/new_project.h"

namespace varnok::testing {

// The master window must be open. Fatal failures return from here only:
// call it inside ASSERT_NO_FATAL_FAILURE.
inline void open_sample_project(int entry) {
  script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
  newproject();
  ASSERT_EQ(app_settings.project_open, 1);
  int status = 0;
  read_fluid_grids(false, status);
  ASSERT_EQ(status, 0);
}

}  // namespace varnok::testing
