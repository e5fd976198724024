// A sample fluid opened as a new project, as a user opens one, and read back
// from its grids as every simulation takes it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "experiments/exp_store.h"
#include "platform/script.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "ui/envelope_settings.h"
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

// The gas and temperature (K) of the project's first swelling experiment;
// gas 0 when it has none.
inline void first_swelling_gas(int& gas, double& t) {
  gas = 0;
  t = 0.0;
  for (int e = 1; e <= exp_count && gas == 0; ++e) {
    if (exp_records(e).type != 4) continue;
    gas = exp_records(e).gas;
    t = exp_records(e).t;
  }
}

// Sample `entry` opened as a user opens it, with the gas and temperature
// of its first swelling experiment (which it must have) and its parachors
// estimated for the capillary pressure. As open_sample_project: call it
// inside ASSERT_NO_FATAL_FAILURE.
inline void open_sample_with_swelling_gas(int entry, int& gas, double& t) {
  ASSERT_NO_FATAL_FAILURE(open_sample_project(entry));
  first_swelling_gas(gas, t);
  ASSERT_GT(gas, 0);
  estimate_parachors();
}

// z over the project's components, scaled to sum 1.
inline CompVec normalised(CompVec z) {
  const int nc = app_settings.ncomp;
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  for (int i = 1; i <= nc; ++i) z(i) /= s;
  return z;
}

// Oil column 1, normalised.
inline CompVec normalised_oil() {
  CompVec z;
  for (int i = 1; i <= app_settings.ncomp; ++i) z(i) = feed_tables.oil_compositions(i, 1);
  return normalised(z);
}

// (1 - f) of oil column 1 and f of gas column g, each normalised first.
inline CompVec normalised_mixture(int g, double f) {
  const int nc = app_settings.ncomp;
  CompVec zg, z;
  for (int i = 1; i <= nc; ++i) zg(i) = feed_tables.gas_compositions(i, g);
  const CompVec zo = normalised_oil();
  zg = normalised(zg);
  for (int i = 1; i <= nc; ++i) z(i) = (1.0 - f) * zo(i) + f * zg(i);
  return z;
}

// The same feed as a user would type it: each component's share of oil 1
// and of gas g divided by its column's sum in one expression (near a
// critical state a line is sensitive to the last bit of the feed).
inline CompVec typed_mixture(int g, double f) {
  const int nc = app_settings.ncomp;
  double so = 0.0, sg = 0.0;
  for (int i = 1; i <= nc; ++i) {
    so += feed_tables.oil_compositions(i, 1);
    sg += feed_tables.gas_compositions(i, g);
  }
  CompVec z;
  for (int i = 1; i <= nc; ++i)
    z(i) = (1.0 - f) * feed_tables.oil_compositions(i, 1) / so +
           f * feed_tables.gas_compositions(i, g) / sg;
  return z;
}

// The pore radius typed into its dialog (m), as a user sets it.
inline void type_pore_radius(const std::string& text) {
  script_set({test::showing(kPoreRadiusDialogId, {test::typed(kPoreRadiusEdit, text)}, 1)});
  pore_radius_dialog();
}

}  // namespace varnok::testing
