// sCPA volume root: P/T = 1/(v - B) - A/(v (v + B)) - U h,
// U = (1/2)(1/v - g'/g), h = sum_k m_k (1 - X_k), in reduced units.
#include <algorithm>
#include <cmath>

#include "thermo/cpa_model.h"

namespace varnok {
namespace {

constexpr int kStepCap = 49;
constexpr double kAbandoned = 1e10;

int last_root_count = 0;  // roots of the last call with selector -1, 0 or 1 (0: none yet)

struct RootWork {
  SiteVec dx_dv, dx_dt, x1;
};
RootWork rw;

double site_sum(int ms, const SiteVec& m, const SiteVec& a) {
  double s = 0.0;
  for (int k = 1; k <= ms; ++k) s += m(k) * a(k);
  return s;
}

double site_h(int ms, const SiteVec& m, const SiteVec& x) {
  double h = 0.0;
  for (int k = 1; k <= ms; ++k) h += m(k) * (1.0 - x(k));
  return h;
}

}  // namespace

void cpa_volume_root(int nc, int sel, double t, double& v, const SiteVec& m, double p,
                     double& dp_dv, double& dp_dt, SiteVec& x_site, int& status) {
  (void)nc;
  const cpa_term_store& tt = cpa_terms;
  const int ms = cpa_tables.n_sites;
  const double b = tt.b_mix;
  const double a = tt.a_mix;
  // Roots to find and the start volume, by the root selector
  status = 0;
  int roots;
  if (sel == 1) {
    roots = 1;
    v = 1.05 * b;
  } else if (sel == -1) {
    roots = 1;
    v = t / p;
  } else if (sel == 0) {
    roots = 2;
    v = 1.05 * b;
  } else {
    // no earlier root count: nothing to compute with
    if (last_root_count == 0) {
      status = 3;
      return;
    }
    roots = last_root_count;
  }
  if (sel >= -1 && sel <= 1) last_root_count = roots;

  double g_root[3] = {kAbandoned, kAbandoned, kAbandoned};
  double v_root[3] = {0.0, 0.0, 0.0};
  double dpdv1 = 0.0, dpdt1 = 0.0;
  double duh_dv = 0.0;
  for (int r = 1; r <= roots; ++r) {
    // Bracket of the volume and the start within it
    double v_low = b;
    double v_high = t / p + b;
    if (r == 2) v = 0.99 * v_high + 0.01 * b;
    if (v > v_high || v < v_low) v = 0.5 * (v_low + v_high);
    bool abandoned = false;
    double dres = 0.0;
    // Newton on (v - B) res
    for (int n = 1;; ++n) {
      cpa_rdf_eval(v);
      const cpa_rdf_state& g = cpa_rdf;
      if (n == 1)
        for (int k = 1; k <= ms; ++k) x_site(k) = 1.0;
      int ss = 0;
      cpa_site_passes(m, x_site, ss);
      if (ss != 0) status = 2;
      cpa_dx_dv(m, x_site, rw.dx_dv);
      const double u = 0.5 * (1.0 / v - g.dg_dv / g.g);
      const double h = site_h(ms, m, x_site);
      const double res = 1.0 / (v - b) - a / (v * (v + b)) - u * h - p / t;
      if (res > 0.001) v_low = v;
      if (res < -0.001) v_high = v;
      const double gr = g.dg_dv / g.g;
      duh_dv =
          -u * site_sum(ms, m, rw.dx_dv) - 0.5 * h * (1.0 / (v * v) + g.d2g_dv2 / g.g - gr * gr);
      dres = -1.0 / ((v - b) * (v - b)) + a * (2.0 * v + b) / (v * v * (v + b) * (v + b)) - duh_dv;
      if (dres > 0.0 && roots == 2) {
        abandoned = true;
        break;
      }
      const double delta = (v - b) * res / ((v - b) * dres + res);
      double v_new = v - std::min(0.75 * (v - b), delta);
      if (!(v_new <= v_high && v_new >= v_low)) v_new = 0.5 * (v_low + v_high);
      const double change = std::fabs(v - v_new) / v;
      v = v_new;
      if (n == kStepCap) {
        status = 1;
        return;
      }
      if (change <= 1e-10) break;
    }
    if (abandoned) {
      if (status != 0) return;
      continue;
    }
    // A failure of the site solver ends the call
    if (status != 0) return;
    // Final site fractions at the converged volume
    cpa_rdf_eval(v);
    int ss = 0;
    cpa_site_passes(m, x_site, ss);
    // Site-fraction slopes and the pressure derivatives at the root
    cpa_dx_dv(m, x_site, rw.dx_dv);
    cpa_dx_dt(m, x_site, rw.dx_dt);
    const cpa_rdf_state& g = cpa_rdf;
    const double u = 0.5 * (1.0 / v - g.dg_dv / g.g);
    const double h = site_h(ms, m, x_site);
    {
      const double gr = g.dg_dv / g.g;
      duh_dv =
          -u * site_sum(ms, m, rw.dx_dv) - 0.5 * h * (1.0 / (v * v) + g.d2g_dv2 / g.g - gr * gr);
    }
    dres = -1.0 / ((v - b) * (v - b)) + a * (2.0 * v + b) / (v * v * (v + b) * (v + b)) - duh_dv;
    dp_dv = t * dres;
    const double duh_dt = -u * site_sum(ms, m, rw.dx_dt);
    dp_dt = p / t - t * (tt.a_mix_dt / (v * (v + b)) + duh_dt);
    // With two roots, the residual Gibbs energy of each for the choice
    if (roots == 2) {
      if (r == 1) {
        rw.x1 = x_site;
        dpdv1 = dp_dv;
        dpdt1 = dp_dt;
      }
      const double z = p * v / t;
      double ares = -std::log(1.0 - b / v) - (a / b) * std::log(1.0 + b / v);
      for (int k = 1; k <= ms; ++k) ares += m(k) * (std::log(x_site(k)) - 0.5 * x_site(k) + 0.5);
      const double gres = ares + z - 1.0 - std::log(z);
      g_root[r] = std::isfinite(gres) ? gres : kAbandoned;
      v_root[r] = v;
    }
  }
  if (roots == 2) {
    // Both abandoned leaves no root to return
    if (g_root[1] >= kAbandoned && g_root[2] >= kAbandoned) {
      status = 3;
      return;
    }
    if (g_root[1] - g_root[2] >= 1e-5) return;  // root 2 stands as computed
    v = v_root[1];
    x_site = rw.x1;
    dp_dv = dpdv1;
    dp_dt = dpdt1;
    // the fugacity routine refines at v from these fractions with fresh factors
    cpa_rdf_eval(v);
  }
}

}  // namespace varnok
