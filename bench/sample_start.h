// A sample fluid from the built-in database as "Create a new project" > the
// fluid database gives it, after the program's own start-up, which binds the
// readers of the experiment and viscosity sections into the project reader.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "core/app_settings.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "sampledb/sample_db.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "ui/program_start.h"

namespace varnok::bench {

// Loads database entry `entry` (1..13); false when it could not be read.
inline bool load_sample(int entry) {
  static const bool started = [] {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / "varnok_bench_config";
    std::filesystem::create_directories(config);
    setenv("VARNOK_CONFIG_DIR", config.c_str(), 1);
    GMINITIALIZEMENU();
    main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
    init_program();
    return true;
  }();
  (void)started;
  init_project_data();
  sample_selector = entry;
  sample_unit = 11;
  int status = 0;
  open_sample_project();
  read_project_file(sample_unit, status);
  close_sample_unit();
  if (status != 0) return false;
  if (fluid.parachor(1) < 1e-6) estimate_parachors();
  app_settings.project_open = 1;
  return true;
}

// z divided by its sum.
inline CompVec normalised(int nc, CompVec z) {
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  for (int i = 1; i <= nc; ++i) z(i) /= s;
  return z;
}

// The oil with a fraction f of gas column `gas`, or (gas 0) of the gas of
// its first swelling experiment, whose temperature (K) goes to *t_swelling
// when asked for; false where that experiment is wanted and missing.
inline bool oil_with_gas(int nc, double f, CompVec& z, int gas = 0,
                         double* t_swelling = nullptr) {
  for (int a = 1; a <= exp_count && gas == 0; ++a)
    if (exp_records(a).type == 4 && !exp_records(a).is_mixture) {
      gas = exp_records(a).gas;
      if (t_swelling != nullptr) *t_swelling = exp_records(a).t;
    }
  if (gas == 0 && (f > 0.0 || t_swelling != nullptr)) return false;
  CompVec zo, zg;
  for (int i = 1; i <= nc; ++i) {
    zo(i) = feed_tables.oil_compositions(i, 1);
    zg(i) = gas > 0 ? feed_tables.gas_compositions(i, gas) : 0.0;
  }
  zo = normalised(nc, zo);
  if (gas > 0) zg = normalised(nc, zg);
  for (int i = 1; i <= nc; ++i) z(i) = (1.0 - f) * zo(i) + f * zg(i);
  return true;
}

}  // namespace varnok::bench
