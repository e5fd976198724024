// Fluids and result checks shared by the multiphase flash tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "equilibrium/multiphase_flash.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/standard_components.h"

namespace varnok::mptest {

struct Component {
  double tc;  // K
  double pc;  // atm
  double omega;
};

// Fluid from critical data and interaction coefficients; not set up.
inline void load_fluid(const std::vector<Component>& comps, const CompMat& kij) {
  static const fluid_record blank;
  fluid = blank;
  const int nc = static_cast<int>(comps.size());
  for (int i = 1; i <= nc; ++i) {
    const Component& c = comps[static_cast<std::size_t>(i - 1)];
    fluid.tc(i) = c.tc;
    fluid.pc(i) = c.pc;
    fluid.omega(i) = c.omega;
    fluid.mw(i) = 100.0;
    fluid.zcrit(i) = 0.28;
  }
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j <= nc; ++j) fluid.kij(i, j) = i == j ? 0.0 : kij(i, j);
  fluid.nc = nc;
}

// SRK water / methane / n-decane: kij 0.5 between water and the
// hydrocarbons, 0.04 methane-decane.
inline void load_water_methane_decane() {
  CompMat kij;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) kij(i, j) = (i == 1 || j == 1) ? 0.5 : 0.04;
  load_fluid({{647.13, 220.55, 0.3449}, {190.56, 45.99, 0.0115}, {617.7, 21.1, 0.4923}}, kij);
}

// Fluid from standard components by code; water (36) gets kij 0.5 against
// everything else, hydrocarbon pairs the table's SRK values.
inline void load_standard(const std::vector<int>& codes) {
  std::vector<Component> comps;
  for (int code : codes) {
    const standard_component& s = standard_component_table[static_cast<std::size_t>(code - 1)];
    comps.push_back({s.tc, s.pc, s.omega});
  }
  CompMat kij;
  const int nc = static_cast<int>(codes.size());
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j <= nc; ++j) {
      const int a = codes[static_cast<std::size_t>(i - 1)],
                b = codes[static_cast<std::size_t>(j - 1)];
      kij(i, j) = (a == 36 || b == 36) ? 0.5 : standard_kij_srk(a > b ? a : b, a > b ? b : a);
    }
  load_fluid(comps, kij);
}

struct FlashResult {
  int np = 0;
  Vec<double, MP_MAXPH> beta;
  int vapour_index = 0;
  double vapour_amount = 0.0;
  Mat<double, MAXNC, MP_MAXPH> x;
  Vec<double, MP_MAXPH> zfac;
  Vec<int, MP_MAXPH> flags;
  int status = -1;
};

inline Vec<bool, MAXNC> all_trials(int nc) {
  Vec<bool, MAXNC> v;
  for (int i = 1; i <= nc; ++i) v(i) = true;
  return v;
}

inline CompVec feed(std::initializer_list<double> values) {
  CompVec z;
  int i = 0;
  for (double v : values) z(++i) = v;
  return z;
}

inline FlashResult run_flash(int mode, int nc, const Vec<bool, MAXNC>& trials, double t, double p,
                             const CompVec& z, int max_phases = 5, FlashResult start = {},
                             const multiphase_options& options = {}) {
  static DynVec<double> work(40000);
  FlashResult r = start;
  multiphase_flash(mode, nc, trials, t, p, z, r.np, r.beta, r.vapour_index, max_phases,
                   r.vapour_amount, r.x, r.zfac, r.flags, r.status, work, options);
  return r;
}

// The flash as the multiphase flash task calls it.
inline FlashResult run_task_flash(int nc, double t, double p, const CompVec& z) {
  multiphase_options options;
  options.two_phase_start = true;
  return run_flash(0, nc, all_trials(nc), t, p, z, 5, {}, options);
}

// Largest |ln f_i(phase j) - ln f_i(phase 1)| over the components present in
// both, with ln f = ln x + ln phi (root of lowest Gibbs energy).
inline double max_fugacity_gap(int nc, double t, double p, const FlashResult& r) {
  CompVec lnf1, lnphi, dt, dp, aux;
  CompMat dn;
  double gap = 0.0;
  for (int j = 1; j <= r.np; ++j) {
    CompVec x;
    for (int i = 1; i <= nc; ++i) x(i) = r.x(i, j);
    int flag = 0;
    double z = 0.0;
    fugacity_dispatch(nc, 1, 0, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
    for (int i = 1; i <= nc; ++i) {
      if (!(x(i) > 0.0)) continue;
      const double lnf = std::log(x(i)) + lnphi(i);
      if (j == 1)
        lnf1(i) = lnf;
      else if (r.x(i, 1) > 0.0)
        gap = std::fmax(gap, std::fabs(lnf - lnf1(i)));
    }
  }
  return gap;
}

// sum over phases j > 1 and components of (z_i (ln f_i(j) - ln f_i(1)))^2
// with z normalised: the engine's own convergence measure.
inline double weighted_fugacity_residual(int nc, double t, double p, const CompVec& z,
                                         const FlashResult& r) {
  CompVec lnf1, lnphi, dt, dp, aux;
  CompMat dn;
  double s = 0.0, res = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  for (int j = 1; j <= r.np; ++j) {
    CompVec x;
    for (int i = 1; i <= nc; ++i) x(i) = r.x(i, j);
    int flag = 0;
    double zf = 0.0;
    fugacity_dispatch(nc, 1, 0, flag, t, p, zf, x, lnphi, dt, dp, dn, aux);
    for (int i = 1; i <= nc; ++i) {
      if (!(x(i) > 0.0)) continue;
      const double lnf = std::log(x(i)) + lnphi(i);
      if (j == 1) {
        lnf1(i) = lnf;
      } else if (r.x(i, 1) > 0.0) {
        const double t_i = z(i) / s * (lnf - lnf1(i));
        res += t_i * t_i;
      }
    }
  }
  return res;
}

// Largest |sum_j beta_j x_ij - z_i|.
inline double max_balance_error(int nc, const CompVec& z, const FlashResult& r) {
  double err = 0.0;
  for (int i = 1; i <= nc; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= r.np; ++j) sum += r.beta(j) * r.x(i, j);
    err = std::fmax(err, std::fabs(sum - z(i)));
  }
  return err;
}

inline bool all_finite(int nc, const FlashResult& r) {
  if (!std::isfinite(r.vapour_amount)) return false;
  for (int j = 1; j <= r.np; ++j) {
    if (!std::isfinite(r.beta(j)) || !std::isfinite(r.zfac(j))) return false;
    for (int i = 1; i <= nc; ++i)
      if (!std::isfinite(r.x(i, j))) return false;
  }
  return true;
}

inline std::string describe(int nc, const FlashResult& r) {
  std::ostringstream os;
  os << "np=" << r.np << " status=" << r.status;
  for (int j = 1; j <= r.np; ++j) {
    os << "\n  phase " << j << " beta=" << r.beta(j) << " Z=" << r.zfac(j) << " flag=" << r.flags(j)
       << " x=";
    for (int i = 1; i <= nc; ++i) os << r.x(i, j) << ' ';
  }
  return os.str();
}

}  // namespace varnok::mptest
