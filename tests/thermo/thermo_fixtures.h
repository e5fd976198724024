// Fluids for the thermo tests, built in memory from the standard table.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>

#include "core/app_settings.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace varnok::test {

inline const char* eos_label(int code) {
  switch (code) {
    case 1: return "SRK";
    case 2: return "PR76";
    case 3: return "PR78";
    default: return "?";
  }
}

// Fluid of standard components by code, with the table's interaction
// coefficients for the family of eos_code; not yet set up.
inline void load_standard_fluid(std::span<const int> codes, int eos_code) {
  fluid = fluid_record{};
  int k = 0;
  for (int code : codes) {
    ++k;
    const standard_component& s = standard_component_table[static_cast<std::size_t>(code - 1)];
    fluid.cid(k) = code;
    fluid.comp_names[static_cast<std::size_t>(k - 1)] = std::string(s.name);
    fluid.tc(k) = s.tc;
    fluid.pc(k) = s.pc;
    fluid.omega(k) = s.omega;
    fluid.mw(k) = s.mw;
    fluid.zcrit(k) = s.zcrit;
    fluid.crit_visc(k) = s.crit_visc;
    fluid.vshift(k) = (eos_code == 1) ? s.vshift_srk : s.vshift_pr;
  }
  const CompMat& m = (eos_code == 1 || eos_code == 4) ? standard_kij_srk : standard_kij_pr;
  int a = 0;
  for (int ca : codes) {
    ++a;
    int b = 0;
    for (int cb : codes) {
      ++b;
      fluid.kij(a, b) = m(std::max(ca, cb), std::min(ca, cb));
    }
  }
  fluid.nc = k;
  app_settings.ncomp = k;
  app_settings.eos_code = eos_code;
}
inline void load_standard_fluid(std::initializer_list<int> codes, int eos_code) {
  load_standard_fluid(std::span<const int>(codes.begin(), codes.size()), eos_code);
}

// The three-component mixture of the SRK worked example (Pc taken as atm).
inline void load_worked_example() {
  fluid = fluid_record{};
  const double tc[3] = {190.56, 425.12, 617.7};
  const double pc[3] = {45.99, 37.96, 21.1};
  const double om[3] = {0.0115, 0.2002, 0.4923};
  for (int i = 1; i <= 3; ++i) {
    fluid.tc(i) = tc[i - 1];
    fluid.pc(i) = pc[i - 1];
    fluid.omega(i) = om[i - 1];
  }
  fluid.kij(1, 2) = fluid.kij(2, 1) = 0.02;
  fluid.kij(1, 3) = fluid.kij(3, 1) = 0.04;
  fluid.kij(2, 3) = fluid.kij(3, 2) = 0.01;
  fluid.nc = 3;
  app_settings.ncomp = 3;
  app_settings.eos_code = 1;
}

// All 40 standard components.
inline void load_forty(int eos_code) {
  load_standard_fluid({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                       15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                       29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
                      eos_code);
}

// A light-heavy oil-like composition over n components, summing to 1.
inline CompVec decaying_composition(int n) {
  CompVec x;
  double s = 0.0;
  for (int i = 1; i <= n; ++i) {
    x(i) = 1.0 / (1.0 + 0.15 * i);
    s += x(i);
  }
  for (int i = 1; i <= n; ++i) x(i) /= s;
  return x;
}

}  // namespace varnok::test
