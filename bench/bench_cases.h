// Cases more than one benchmark program runs, set up once here.
#pragma once

#include <vector>

#include "core/app_settings.h"
#include "miscibility/slimtube_relperm.h"
#include "miscibility/slimtube_run.h"
#include "stores/main_widgets.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "viscosity/viscosity_task.h"

namespace varnok::bench_cases {

// A 15-component oil: N2, CO2, C1, C2, C3, iC4, nC4, nC5, nC6, nC7, nC8, nC10,
// nC12, nC16, nC20, under PR78.
inline const std::vector<int> kOil15Codes = {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 17, 21, 25};
inline const std::vector<double> kOil15 = {0.005, 0.01, 0.35, 0.07, 0.06, 0.02, 0.04, 0.04,
                                           0.05,  0.07, 0.07, 0.07, 0.05, 0.06, 0.045};
inline constexpr int kOil15Nc = 15;

// The 15-component oil (kOil15) displaced by a rich hydrocarbon gas in 100 cells, at
// t (K) and p (atm).
inline void setup_slimtube(double t, double p) {
  test::load_standard_fluid(kOil15Codes, 3);
  eos_setup(kOil15Nc, 3, t);
  app_settings.t_std = 288.71;
  app_settings.p_std = 1.0;
  slimtube_p_range = slimtube_p_range_record{};
  slimtube_p_range.p_sweep = 1;  // no chart redraw memory
  slimtube_oil.fill(0.0);
  slimtube_gas.fill(0.0);
  CompVec gas;
  gas(3) = 0.65, gas(4) = 0.15, gas(5) = 0.12, gas(7) = 0.08;
  for (int i = 1; i <= kOil15Nc; ++i) {
    slimtube_oil(i) = kOil15[std::size_t(i - 1)] + 1e-15;
    slimtube_gas(i) = gas(i) + 1e-15;
  }
  slimtube_ncells = 100;
  slimtube_run_t = t;
  slimtube_run_p = p;
  slimtube_cfl = 0.9;
  slimtube_vmax = 3.0;
  relperm_params = relperm_params_record{0.2, 1.0, 1.0, 2, 2};
}

// Settings of the PVT experiments on the 15-component test oil.
inline void setup_pvt_settings(int viscosity_model) {
  app_settings.eos_code = 1;
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  app_settings.t_std = 288.15;
  app_settings.p_std = 1.0;
  capillary_switch = false;
  viscosity_input.model = viscosity_model;
}

}  // namespace varnok::bench_cases
