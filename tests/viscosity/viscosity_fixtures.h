// Fluids and store resets shared by the viscosity tests.
#pragma once

#include <initializer_list>

#include "core/app_settings.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/phase_properties.h"
#include "viscosity/lbc_viscosity.h"
#include "viscosity/viscosity_task.h"

namespace varnok::test {

inline constexpr int kMethane = 4;
inline constexpr int kDecane = 15;

// Standard components set up at t for eos_code, with clean viscosity stores.
inline void viscosity_fluid(std::initializer_list<int> codes, int eos_code, double t) {
  load_standard_fluid(codes, eos_code);
  eos_setup(fluid.nc, eos_code, t);
  reset_viscosity_input();
  lbc_coefficients = LbcCoefficients{};
  use_volume_translation = true;
  capillary_switch = false;
  app_settings.p_unit = 1;
}

inline CompVec composition(std::initializer_list<double> values) {
  CompVec z;
  int i = 0;
  for (double v : values) z(++i) = v;
  return z;
}

}  // namespace varnok::test
