#include "equilibrium/multiphase_flash.h"

#include <cmath>

#include "equilibrium/multiphase_newton.h"
#include "equilibrium/multiphase_split.h"
#include "equilibrium/multiphase_stability.h"

namespace varnok {

namespace {

using mp_detail::PhaseEval;

PhaseEval drv_eval;
MpCompVec column;

// Stepwise passes of one call: each adds a phase or ends the call; a trial
// that keeps coming back with zero amount must not loop for ever.
constexpr int kMaxPasses = 25;

struct Outputs {
  MpPhaseVec& beta;
  int& vapour_index;
  double& vapour_amount;
  MpPhaseMat& x;
  MpPhaseVec& zfac;
  Vec<int, MP_MAXPH>& flags;
};

// Evaluates the phases from their mole numbers, renews the tangent plane d
// and writes the outputs.
void evaluate_and_output(Outputs& out) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  for (int i = 1; i <= nc; ++i) st.d(i) = 1000.0;
  for (int j = 1; j <= np; ++j) {
    const double b = st.beta(j);
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) {
      column(i) = st.n(i, j) / b;
      sum += column(i);
    }
    mp_detail::evaluate_phase(1, st.sel(j), column, drv_eval);
    st.zfac(j) = drv_eval.z;
    out.flags(j) = drv_eval.flag >= 1 ? 1 : -1;
    for (int i = 1; i <= nc; ++i) {
      st.lnphi(i, j) = drv_eval.lnphi(i);
      const double tij =
          column(i) == 0.0 ? 1000.0 : std::log(column(i)) - std::log(sum) + drv_eval.lnphi(i);
      if (tij < st.d(i)) st.d(i) = tij;
      out.x(i, j) = column(i);
    }
    out.zfac(j) = st.zfac(j);
    out.beta(j) = b;
  }
  out.vapour_index = 0;
  for (int j = 1; j <= np; ++j)
    if (out.flags(j) == -1) out.vapour_index = j;
  out.vapour_amount = out.vapour_index != 0 ? st.beta(out.vapour_index) : 0.0;
}

void split_and_refine(MpPhaseMat& x, int& status, DynVec<double>& work) {
  multiphase_state_record& st = multiphase_state;
  const double bound = st.np == 2 ? 0.5 : 0.2;
  double residual = 0.0;
  for (int k = 1; k <= 3; ++k) multiphase_split(st.nc, x, residual, 1e-14, st.np);
  if (!(residual < 1e-14)) multiphase_second_order(bound, work, status);
}

// Given phases: ln phi, mole numbers, relative ln phi and the Gibbs energy.
double evaluate_given(const MpPhaseMat& x) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  double g = 0.0;
  for (int j = 1; j <= np; ++j) {
    for (int i = 1; i <= nc; ++i) column(i) = x(i, j);
    mp_detail::evaluate_phase(1, st.sel(j), column, drv_eval);
    st.zfac(j) = drv_eval.z;
    double gj = 0.0;
    for (int i = 1; i <= nc; ++i) {
      st.lnphi(i, j) = drv_eval.lnphi(i);
      st.n(i, j) = st.beta(j) * x(i, j);
      if (x(i, j) > 1e-15) gj += x(i, j) * (std::log(x(i, j)) + drv_eval.lnphi(i));
    }
    g += st.beta(j) * gj;
  }
  for (int i = 1; i <= nc; ++i) {
    int r = 1;
    for (int j = 2; j <= np; ++j)
      if (x(i, j) > x(i, r)) r = j;
    for (int j = 1; j <= np; ++j) st.rel_lnphi(i, j) = st.lnphi(i, j) - st.lnphi(i, r);
  }
  return g;
}

// One phase: the feed itself, each fraction raised by 1e-20.
void feed_start(Outputs& out) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc;
  mp_detail::evaluate_phase(1, 0, st.z, drv_eval);
  st.zfac(1) = drv_eval.z;
  st.np = 1;
  st.sel(1) = 0;
  st.beta(1) = 1.0;
  out.beta(1) = 1.0;
  st.g_ref = 0.0;
  for (int i = 1; i <= nc; ++i) {
    const double zi = st.z(i) + 1e-20;
    out.x(i, 1) = zi;
    st.n(i, 1) = zi;
    st.d(i) = std::log(zi) + drv_eval.lnphi(i);
    st.g_ref += zi * st.d(i);
    st.z(i) = zi;
  }
}

}  // namespace

void multiphase_flash(const int& mode, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                      const double& t, const double& p, const Vec<double, MAXNC>& z, int& np,
                      Vec<double, MP_MAXPH>& beta, int& vapour_index, const int& max_phases,
                      double& vapour_amount, Mat<double, MAXNC, MP_MAXPH>& x,
                      Vec<double, MP_MAXPH>& zfac, Vec<int, MP_MAXPH>& phase_flags, int& status,
                      DynVec<double>& work) {
  multiphase_state_record& st = multiphase_state;
  Outputs out{beta, vapour_index, vapour_amount, x, zfac, phase_flags};
  st.free_threshold = 1e-8;
  status = 0;
  st.first_test = true;
  st.t = t;
  st.p = p;
  st.nc = nc;
  const int m = mode < 0 ? 0 : (mode > 2 ? 2 : mode);

  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += z(i);
  st.s = s;
  for (int i = 1; i <= MAXNC; ++i) st.z(i) = i <= nc ? z(i) / s : 0.0;

  bool from_feed = m == 0;
  bool written = false;
  if (m >= 1) {
    // Given phases; a count outside 1..5 cannot index the phase arrays.
    const int given = np > MP_MAXPH ? MP_MAXPH : np;
    double bsum = 0.0;
    for (int j = 1; j <= given; ++j) bsum += beta(j);
    if (given < 1 || !(bsum > 0.0) || !std::isfinite(bsum)) {
      from_feed = true;
    } else {
      st.np = given;
      for (int j = 1; j <= given; ++j) st.beta(j) = beta(j) / bsum;
    }
  }

  if (!from_feed && m == 2) {
    split_and_refine(x, status, work);
    evaluate_and_output(out);
  } else {
    if (!from_feed) {  // mode 1
      for (int j = 1; j <= st.np; ++j) st.sel(j) = phase_flags(j);
      evaluate_given(x);
      int amounts_flag = 0;
      solve_phase_amounts(nc, st.np, st.z, st.beta, st.rel_lnphi, x, 20, amounts_flag);
      for (int j = st.np; j >= 1; --j) {
        if (st.beta(j) != 0.0) continue;
        for (int k = j; k < st.np; ++k) mp_detail::copy_phase(k + 1, k, x);
        --st.np;
      }
      if (st.np >= 2) {
        const double g = evaluate_given(x);
        for (int j = 1; j <= st.np; ++j) st.sel(j) = 0;
        st.g_ref = g;
        split_and_refine(x, status, work);
        evaluate_and_output(out);
        written = true;
      } else {
        from_feed = true;
        for (int i = 1; i <= nc; ++i) st.z(i) = z(i) / s;
      }
    }
    if (from_feed) feed_start(out);

    for (int pass = 1;; ++pass) {
      multiphase_stability(st.first_test, nc, pure_trial, x, st.trial, st.tm);
      if (st.tm > -0.01 || pass > kMaxPasses) {
        if (!written) evaluate_and_output(out);
        if (pass > kMaxPasses) status = 1;
        break;
      }
      if (st.np + 1 > MP_MAXPH) {
        status = 2;
        break;
      }
      for (int j = st.np; j >= 1; --j) mp_detail::copy_phase(j, j + 1, x);
      for (int i = 1; i <= MAXNC; ++i) x(i, 1) = i <= nc ? st.trial(i) : 0.0;
      st.sel(1) = st.new_sel;
      st.beta(1) = 1e-16;
      ++st.np;
      split_and_refine(x, status, work);
      evaluate_and_output(out);
      written = true;
      if (st.np >= max_phases) break;
    }
  }

  for (int j = 1; j <= st.np; ++j) beta(j) *= s;
  np = st.np;
}

}  // namespace varnok
