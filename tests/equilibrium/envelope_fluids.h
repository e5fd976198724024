// Reservoir fluids for the envelope tests and benchmark: standard components
// from the library table, plus one pseudo-component each (our own data).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace varnok::envelope_test {

// A pseudo-component; its interaction with methane is kij_c1, with N2, CO2
// and H2S kij_inert, with the other hydrocarbons zero.
struct pseudo_component {
  std::string name;
  double tc;  // K
  double pc;  // atm
  double omega;
  double mw;  // g/mol
  double kij_c1;
  double kij_inert;
};

struct reservoir_fluid {
  std::string name;
  std::vector<int> codes;  // library codes; 0 for the pseudo-component
  std::vector<double> z;   // mole fractions
  pseudo_component pseudo;
  int nc() const { return static_cast<int>(codes.size()); }
};

// Black oil with a heavy C20+ fraction (about 450 g/mol).
inline reservoir_fluid oil15() {
  return {"oil15",
          {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 19, 0},
          {0.005, 0.015, 0.36, 0.08, 0.06, 0.012, 0.03, 0.012, 0.016, 0.025, 0.06, 0.06, 0.07, 0.08,
           0.115},
          {"C20+", 890.0, 9.5, 1.25, 450.0, 0.05, 0.10}};
}

// Lean gas condensate with a C9+ fraction (about 145 g/mol).
inline reservoir_fluid lean_condensate() {
  return {"lean condensate",
          {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0},
          {0.005, 0.025, 0.78, 0.09, 0.045, 0.01, 0.012, 0.005, 0.005, 0.006, 0.006, 0.004, 0.007},
          {"C9+", 610.0, 23.0, 0.48, 145.0, 0.0, 0.10}};
}

// Lean natural gas of four standard components.
inline reservoir_fluid gas4() {
  return {"gas4", {4, 5, 6, 8}, {0.8, 0.1, 0.05, 0.05}, {"", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}};
}

// Loads the fluid into `fluid` (code 1 SRK, 2 PR76, 3 PR78) and sets it up at t (K).
inline CompVec load(const reservoir_fluid& rf, int code, double t = 300.0) {
  fluid = fluid_record{};
  const int n = rf.nc();
  const CompMat& table = (code == 1) ? standard_kij_srk : standard_kij_pr;
  CompVec z;
  for (int i = 1; i <= n; ++i) {
    const int ci = rf.codes[static_cast<std::size_t>(i - 1)];
    z(i) = rf.z[static_cast<std::size_t>(i - 1)];
    if (ci > 0) {
      const standard_component& s = standard_component_table[static_cast<std::size_t>(ci - 1)];
      fluid.cid(i) = ci;
      fluid.comp_names[static_cast<std::size_t>(i - 1)] = std::string(s.name);
      fluid.tc(i) = s.tc;
      fluid.pc(i) = s.pc;
      fluid.omega(i) = s.omega;
      fluid.mw(i) = s.mw;
      fluid.zcrit(i) = s.zcrit;
    } else {
      fluid.comp_names[static_cast<std::size_t>(i - 1)] = rf.pseudo.name;
      fluid.tc(i) = rf.pseudo.tc;
      fluid.pc(i) = rf.pseudo.pc;
      fluid.omega(i) = rf.pseudo.omega;
      fluid.mw(i) = rf.pseudo.mw;
      fluid.zcrit(i) = 0.25;
    }
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const int a = rf.codes[static_cast<std::size_t>(i - 1)];
      const int b = rf.codes[static_cast<std::size_t>(j - 1)];
      double k = 0.0;
      if (i == j) {
        k = 0.0;
      } else if (a > 0 && b > 0) {
        k = table(std::max(a, b), std::min(a, b));
      } else {
        const int other = std::max(a, b);
        k = (other == 4) ? rf.pseudo.kij_c1 : (other <= 3 ? rf.pseudo.kij_inert : 0.0);
      }
      fluid.kij(i, j) = k;
    }
  }
  fluid.nc = n;
  eos_setup(n, code, t);
  return z;
}

}  // namespace varnok::envelope_test
