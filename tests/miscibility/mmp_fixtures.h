// Fluids and the driver's start of the key tie-line system for the tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <algorithm>
#include <string>
#include <vector>

#include "miscibility/initial_tielines.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_system.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"

namespace varnok::mmp_test {

// Standard component codes
inline constexpr int kN2 = 1, kCO2 = 2, kC1 = 4, kC2 = 5, kC3 = 6, kNC4 = 8, kNC5 = 10,
                     kNC6 = 11, kNC7 = 12, kNC8 = 13, kNC10 = 15, kNC12 = 17, kNC16 = 21;

// Standard components under eos_code (1 SRK, 2 PR76, 3 PR78), set up at t (K).
inline CompVec load(std::initializer_list<int> codes, std::initializer_list<double> z, int eos_code,
                    double t) {
  test::load_standard_fluid(codes, eos_code);
  eos_setup(fluid.nc, eos_code, t);
  CompVec v;
  int i = 0;
  for (double a : z) v(++i) = a;
  return v;
}

// The calculation state as the driver forms it for an oil and a gas.
inline void set_state(int nc, double t, const CompVec& oil, const CompVec& gas) {
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += oil(i) + 1e-5;
  mmp_oil_z.fill(0.0);
  for (int i = 1; i <= nc; ++i) mmp_oil_z(i) = (oil(i) + 1e-5) / s;
  s = 0.0;
  mmp_gas_z.fill(0.0);
  for (int i = 1; i <= nc; ++i) {
    mmp_gas_z(i) = gas(i) < 0.001 ? 1e-20 : gas(i);
    s += mmp_gas_z(i);
  }
  for (int i = 1; i <= nc; ++i) mmp_gas_z(i) /= s;
  // Light component: methane if there is one, else the largest Wilson K at 50 atm
  int light = 0;
  double k_max = 0.0;
  for (int i = 1; i <= nc; ++i)
    if (std::fabs(fluid.tc(i) - 190.0) < 2.0) light = i;
  if (light == 0) {
    for (int i = 1; i <= nc; ++i) {
      const double k = (fluid.pc(i) / 50.0) *
                       std::exp(5.371 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t));
      if (k > k_max) {
        k_max = k;
        light = i;
      }
    }
  }
  mmp_light_comp = light;
  mmp_light_gas.fill(0.0);
  for (int i = 1; i <= nc; ++i) mmp_light_gas(i) = 1e-20;
  mmp_light_gas(light) = 1.0;
}

// Starting tie-lines at p and the driver's starting unknowns in tl_unknowns
// and tl_alpha. Returns the status of the starting tie-lines.
inline int start_tielines(int nc, double t, double& p) {
  mmp_work_record& w = mmp_work;
  int st = 0;
  mmp_initial_tielines(nc, t, p, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                       w.tl_start_y.view(), w.tl_start_beta, st);
  if (st != 0) return st;
  mmp_load_start_tielines(nc);
  return 0;
}

}  // namespace varnok::mmp_test

namespace varnok::mmp_test {

// A state of the key tie-line system with phase sums of 1: liquid-like x^t
// and vapour-like y^t spread between the oil and the light component.
inline void synthetic_state(int nc) {
  mmp_work_record& w = mmp_work;
  for (int tl = 1; tl <= nc - 1; ++tl) {
    VecView<double> u = w.block(w.tl_unknowns_work, tl);
    double sx = 0.0, sy = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const double light = (i == mmp_light_comp) ? 1.0 : 0.0;
      const double f = double(tl) / nc;
      u(i) = (1.0 - 0.4 * f) * mmp_oil_z(i) + 0.4 * f * light + 0.01 * i;
      u(nc + i) = 0.3 * mmp_oil_z(i) / i + (0.6 + 0.3 * f) * light + 0.002;
      sx += u(i);
      sy += u(nc + i);
    }
    for (int i = 1; i <= nc; ++i) {
      u(i) /= sx;
      u(nc + i) /= sy;
    }
    u(w.mmp_nb) = 0.3 + 0.05 * tl;
    w.tl_alpha_work(tl) = 0.45 + 0.03 * tl;
  }
}

// Residuals of the working state as one vector: blocks, then the gas balance.
inline DynVec<double> residual_vector(int nc, double p, double t, int& status) {
  mmp_work_record& w = mmp_work;
  DynMat<double> resid(w.mmp_ld, MAXNC);
  mmp_tieline_system(nc, p, t, mmp_oil_z, mmp_light_gas, resid.view(), status);
  DynVec<double> f(w.mmp_ntot);
  for (int tl = 1; tl <= nc - 1; ++tl)
    for (int r = 1; r <= w.mmp_nb; ++r) f((tl - 1) * w.mmp_nb + r) = resid(r, tl);
  for (int m = 1; m <= nc - 1; ++m) f(w.mmp_nunk + m) = resid(m, nc);
  return f;
}

// Unknown j of the full ordering: block values, then the alphas.
inline double& unknown(int j) {
  mmp_work_record& w = mmp_work;
  return j <= w.mmp_nunk ? w.tl_unknowns_work(j) : w.tl_alpha_work(j - w.mmp_nunk);
}

// The full Jacobian of order 2nc^2-2 assembled from the pieces that
// mmp_tieline_system left (before any factorisation).
inline DynMat<double> assemble_jacobian(int nc) {
  mmp_work_record& w = mmp_work;
  const int nb = w.mmp_nb, nunk = w.mmp_nunk;
  DynMat<double> j(w.mmp_ntot, w.mmp_ntot);
  for (int tl = 1; tl <= nc - 1; ++tl) {
    const int o = (tl - 1) * nb;
    MatView<double> d = w.tl_block_jac.slice(tl);
    for (int c = 1; c <= nb; ++c)
      for (int r = 1; r <= nb; ++r) j(o + r, o + c) = d(r, c);
    if (tl >= 2) {
      for (int m = 1; m <= nc - 1; ++m) {
        j(o + m, o - nb + m) = w.tl_coupling(tl - 1, 1);
        j(o + m, o - nb + nc + m) = w.tl_coupling(tl - 1, 2);
      }
      for (int r = 1; r <= nb; ++r) j(o + r, nunk + tl - 1) = w.tl_dfdalpha(r, tl);
    }
  }
  const int o = (nc - 2) * nb;
  for (int m = 1; m <= nc - 1; ++m) {
    j(nunk + m, o + m) = w.tl_coupling(nc - 1, 1);
    j(nunk + m, o + nc + m) = w.tl_coupling(nc - 1, 2);
    j(nunk + m, nunk + nc - 1) = w.tl_dfdalpha(m, nc);
  }
  return j;
}

struct fluid_case {
  const char* name;
  std::vector<int> codes;
  std::vector<double> oil;
  double t, p;  // K, atm
};

inline std::vector<fluid_case> fluids() {
  return {
      {"C1-C4 binary", {kC1, kNC4}, {0.3, 0.7}, 344.26, 60.0},
      {"C1-nC4-nC10", {kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 344.26, 80.0},
      {"five", {kC1, kC3, kNC4, kNC7, kNC10}, {0.3, 0.1, 0.2, 0.2, 0.2}, 350.0, 100.0},
      {"eight", {kN2, kCO2, kC1, kC2, kC3, kNC5, kNC8, kNC16}, {0.01, 0.02, 0.3, 0.08, 0.07, 0.12, 0.2, 0.2},
       360.0, 120.0},
  };
}

// Loads the case under PR78, forms the calculation state, allocates and
// fills the working unknowns with a synthetic state.
inline void load_case(const fluid_case& c) {
  fluid = fluid_record{};
  CompVec oil;
  for (std::size_t i = 0; i < c.codes.size(); ++i) oil(int(i) + 1) = c.oil[i];
  const int nc = int(c.codes.size());
  for (int i = 1; i <= nc; ++i) {
    const standard_component& s = standard_component_table[std::size_t(c.codes[i - 1] - 1)];
    fluid.cid(i) = s.code;
    fluid.tc(i) = s.tc;
    fluid.pc(i) = s.pc;
    fluid.omega(i) = s.omega;
    fluid.mw(i) = s.mw;
    fluid.zcrit(i) = s.zcrit;
    for (int j = 1; j <= nc; ++j) {
      const int a = c.codes[i - 1], b = c.codes[j - 1];
      fluid.kij(i, j) = standard_kij_pr(std::max(a, b), std::min(a, b));
    }
  }
  fluid.nc = nc;
  eos_setup(nc, 3, c.t);
  CompVec gas;
  set_state(nc, c.t, oil, gas);
  allocate_mmp(nc);
  synthetic_state(nc);
}

}  // namespace varnok::mmp_test
