#include "equilibrium/multiphase_stability.h"

#include <cmath>

namespace varnok {

namespace {

using mp_detail::PhaseEval;

PhaseEval stab_eval;
MpCompVec w_amounts;

constexpr double ln_1_25 = 0.22314355131420976;

double clamp_exponent(double v) { return v < -60.0 ? -60.0 : (v > 10.0 ? 10.0 : v); }

// Near an existing phase tpd is close to q/2, so r close to 1 marks a trial
// that is collapsing onto that phase.
double trial_ratio(double tpd, double q) {
  double r = q <= 0.0 ? tpd + 1.0 : 2.0 * tpd / q;
  if (tpd < 0.0) r = tpd;
  return r;
}

}  // namespace

void multiphase_stability(bool& first_test, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                          const MpPhaseMat& x, MpCompVec& trial, double& tm) {
  multiphase_state_record& st = multiphase_state;
  const int np = st.np;
  // A component without feed takes no part in any trial.
  Vec<bool, MAXNC> present;
  for (int i = 1; i <= nc; ++i) present(i) = st.z(i) != 0.0;

  tm = 1.0;
  st.new_sel = 0;
  const int nt = np == 1 ? nc + 1 : nc + 2;
  for (int k = 1; k <= nc + 1; ++k)
    if (first_test || st.trial_state(k) != 0) st.trial_state(k) = 1;
  if (np > 1) {
    int v = 1;
    double zmax = 0.0;
    for (int j = 1; j <= np; ++j)
      if (st.zfac(j) > zmax) {
        zmax = st.zfac(j);
        v = j;
      }
    for (int i = 1; i <= nc; ++i)
      st.lnw(nc + 1, i) = present(i) ? std::log((2.0 * x(i, v) + 3.0 * st.z(i)) / 5.0) : 0.0;
    st.trial_state(nc + 1) = 1;
    st.trial_state(nc + 2) = 1;
  } else {
    st.trial_state(nc + 1) = 1;
  }

  int k_best = 0;
  if (first_test) {
    double best = 0.0;
    for (int k = 1; k <= nc; ++k) {
      if (!pure_trial(k) || !present(k)) continue;
      for (int i = 1; i <= nc; ++i) w_amounts(i) = i == k ? 1.0 : 0.0;
      mp_detail::evaluate_phase(1, 1, w_amounts, stab_eval);
      if (stab_eval.flag < 1) {
        // No liquid-like root at P: start from the compressed pure component.
        mp_detail::evaluate_phase_at(1, 1, 1.25 * st.p, w_amounts, stab_eval);
        for (int i = 1; i <= nc; ++i) st.lnw(k, i) = st.d(i) - ln_1_25 - stab_eval.lnphi(i);
      } else {
        for (int i = 1; i <= nc; ++i) st.lnw(k, i) = st.d(i) - stab_eval.lnphi(i);
        if (st.lnw(k, k) > best) {
          best = st.lnw(k, k);
          k_best = k;
        }
      }
    }
    first_test = false;
  }
  for (int k = 1; k <= nc; ++k)
    if (!pure_trial(k) || !present(k)) st.trial_state(k) = 0;
  for (int i = 1; i <= nc; ++i) st.lnw(nt, i) = st.d(i);
  if (k_best > 0) {
    // The pure phase has a lower chemical potential of k than the current state.
    for (int i = 1; i <= nc; ++i) trial(i) = present(i) ? 1e-10 : 0.0;
    trial(k_best) = 1.0;
    tm = -1.0;
    return;
  }

  double best = 1e20;
  int best_state = 0, best_near = 1;
  int last_sel = 1;
  MpCompVec y;
  for (int sweep = 1; sweep <= 3; ++sweep) {
    best = 1e20;
    for (int k = 1; k <= nt; ++k) {
      if (st.trial_state(k) != 1 && st.trial_state(k) != 2) continue;
      const int sel = k == nt ? -1 : 1;
      last_sel = sel;
      double s = 0.0;
      for (int i = 1; i <= nc; ++i) {
        w_amounts(i) = present(i) ? std::exp(clamp_exponent(st.lnw(k, i))) : 0.0;
        s += w_amounts(i);
      }
      if (!(s >= 0.1) || !std::isfinite(s)) continue;
      mp_detail::evaluate_phase(1, sel, w_amounts, stab_eval);
      for (int i = 1; i <= nc; ++i) y(i) = w_amounts(i) / s;

      int near = 1;
      double d_min = nc;
      for (int j = 1; j <= np; ++j) {
        double dj = 0.0;
        for (int i = 1; i <= nc; ++i) {
          const double diff = y(i) - x(i, j);
          if (std::fabs(diff) >= 1e-30) dj += diff * diff;
        }
        if (dj < d_min) {
          d_min = dj;
          near = j;
        }
      }
      const double ln_s = std::log(s);
      double tpd = 0.0, q = 0.0;
      for (int i = 1; i <= nc; ++i) {
        if (!present(i)) continue;
        const double lnw_new = st.d(i) - stab_eval.lnphi(i);
        const double g = (st.lnw(k, i) - ln_s) - lnw_new;
        st.lnw(k, i) = lnw_new;
        tpd += y(i) * g;
        q += (y(i) - x(i, near)) * g;
      }
      const double r = trial_ratio(tpd, q);
      if (d_min < 0.002 && r > 0.8) st.trial_state(k) = 0;  // collapsing onto a phase
      if (sweep >= 2 && r >= 0.0) {
        if (st.trial_state(k) == 0) continue;
        if (r >= st.trial_r(k)) st.trial_state(k) += r > 1.0 ? 2 : 1;
      }
      st.trial_r(k) = r;
      if (st.trial_state(k) < 3 && r < best) {
        best = r;
        best_state = st.trial_state(k);
        best_near = near;
        trial = y;
      }
    }
    if (best == 1e20) {
      tm = 1.0;
      return;
    }
    if (best < 0.0) break;
  }
  tm = best < 0.0 ? best : 0.0;
  if (best < 0.0) return;

  // Mirror trial on the far side of the nearest phase.
  for (int i = 1; i <= nc; ++i) {
    if (!present(i)) {
      w_amounts(i) = 0.0;
      continue;
    }
    const double xi = x(i, best_near);
    double ratio = trial(i) > 0.0 ? xi / trial(i) : 2.0;
    ratio = ratio < 0.5 ? 0.5 : (ratio > 2.0 ? 2.0 : ratio);
    w_amounts(i) = xi * ratio;
  }
  for (int e = 1; e <= 3; ++e) {
    double s = 0.0;
    for (int i = 1; i <= nc; ++i) s += w_amounts(i);
    if (!std::isfinite(s) || !(s > 0.0)) return;
    mp_detail::evaluate_phase(1, last_sel, w_amounts, stab_eval);
    if (e == 3) break;
    for (int i = 1; i <= nc; ++i) {
      if (!present(i)) continue;
      const double arg = st.d(i) - stab_eval.lnphi(i);
      w_amounts(i) = std::exp(arg < -60.0 ? -60.0 : arg);
    }
  }
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += w_amounts(i);
  const double ln_s = std::log(s);
  double tpd = 0.0, q = 0.0;
  for (int i = 1; i <= nc; ++i) {
    y(i) = w_amounts(i) / s;
    if (!(w_amounts(i) > 0.0)) continue;
    const double g = std::log(w_amounts(i)) - ln_s - (st.d(i) - stab_eval.lnphi(i));
    tpd += y(i) * g;
    q += (y(i) - x(i, best_near)) * g;
  }
  const double r = trial_ratio(tpd, q);
  if (tpd > 0.0 && best_state != 0 && best_state != 3 && (best_state + 1) * 0.5 * best < r) return;
  if (tpd < 0.0) {
    tm = tpd;
    trial = y;
  }
}

}  // namespace varnok
