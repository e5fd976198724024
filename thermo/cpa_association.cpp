// sCPA per-call terms: physical a(T) terms, association strengths by
// combining rule (cached by exact temperature) and the composition terms.
#include <cmath>

#include "thermo/cpa_model.h"
#include "thermo/eos_setup.h"

namespace varnok {

cpa_term_store cpa_terms;
cpa_rdf_state cpa_rdf;

namespace {

constexpr int kWaterCid = 36;

// k_ij of water with a component of code cid at T (K)
double water_kij(int cid, double t) {
  switch (cid) {
    case 1:
      return 1.0471 - 368.3 / t;
    case 2:
      return 7.2e-05 * t - 0.07;
    case 4:
      return 0.004 * t - 1.2376;
    case 5:
      return 0.000995 * t;
    case 6:
      return 0.00089 * t - 0.01;
    default:
      return 0.0;
  }
}

// d k_ij/dT of the same correlations, 1/K
double water_kij_dt(int cid, double t) {
  switch (cid) {
    case 1:
      return 368.3 / (t * t);
    case 2:
      return 7.2e-05;
    case 4:
      return 0.004;
    case 5:
      return 0.000995;
    case 6:
      return 0.00089;
    default:
      return 0.0;
  }
}

SiteVec elliott_d, elliott_dlnd_dt;
CompVec water_dk;  // d k_wj/dT of the water row, 1/K

void renew_temperature_terms(double t, int nc) {
  cpa_table_store& ct = cpa_tables;
  cpa_term_store& tt = cpa_terms;
  const double st = std::sqrt(t);
  // A_i and its slope
  for (int i = 1; i <= nc; ++i) {
    const double s0 = ct.comp_sqrt_a0(i);
    const double c1 = ct.comp_c1(i);
    tt.comp_sqrt_at(i) = s0 * (1.0 + c1 * (1.0 - std::sqrt(t / ct.comp_tc(i)))) / st;
    tt.comp_sqrt_at_dt(i) = -0.5 / (t * st) * s0 * (1.0 + c1);
  }
  // Temperature-dependent water pairs
  int water = 0;
  for (int i = 1; i <= nc; ++i)
    if (ct.comp_cid(i) == kWaterCid) water = i;
  if (water > 0) {
    for (int j = 1; j <= nc; ++j) {
      const int cid = ct.comp_cid(j);
      const double k = water_kij(cid, t);
      ct.cpa_kij(water, j) = k;
      ct.cpa_kij(j, water) = k;
      water_dk(j) = water_kij_dt(cid, t);
    }
  }
  // The water pairs' k_ij moves with T, and its slope belongs to dA_ij/dT
  // so that the derivatives are those of the ln phi actually computed.
  for (int j = 1; j <= nc; ++j) {
    for (int i = 1; i <= nc; ++i) {
      const double one_k = 1.0 - ct.cpa_kij(i, j);
      const double aa = tt.comp_sqrt_at(i) * tt.comp_sqrt_at(j);
      tt.a_mat(i, j) = aa * one_k;
      double dk = 0.0;
      if (water > 0 && i != j) {
        if (i == water)
          dk = water_dk(j);
        else if (j == water)
          dk = water_dk(i);
      }
      tt.a_mat_dt(i, j) = (tt.comp_sqrt_at_dt(i) * tt.comp_sqrt_at(j) +
                           tt.comp_sqrt_at(i) * tt.comp_sqrt_at_dt(j)) *
                              one_k -
                          aa * dk;
    }
  }
  // Strengths; the Elliott terms once per site type
  const int ms = ct.n_sites;
  for (int s = 1; s <= ms; ++s) {
    const double e = ct.site_eps(s);
    const double bb = ct.comp_b(ct.site_comp(s)) * ct.site_beta(s);
    const double ex = std::exp(e / t);
    const double d = (ex - 1.0) * bb;
    elliott_d(s) = d;
    elliott_dlnd_dt(s) = (d != 0.0) ? -ex * (e / (t * t)) * bb / d : 0.0;
  }
  for (int l = 1; l <= ms; ++l) {
    for (int k = 1; k <= l; ++k) {
      double d0 = 0.0, d0_dt = 0.0;
      const int rule = ct.pair_rule(k, l);
      if (rule == 1) {
        if (elliott_d(k) != 0.0 && elliott_d(l) != 0.0) {
          d0 = ct.pair_factor(k, l) * std::sqrt(elliott_d(k)) * std::sqrt(elliott_d(l));
          d0_dt = 0.5 * (elliott_dlnd_dt(k) + elliott_dlnd_dt(l)) * d0;
        }
      } else if (rule >= 2 && rule <= 4) {
        double e, beta;
        if (rule == 2) {
          e = 0.5 * (ct.site_eps(k) + ct.site_eps(l));
          beta = std::sqrt(ct.site_beta(k) * ct.site_beta(l));
        } else {
          e = ct.pair_eps(k, l);
          beta = ct.pair_beta(k, l);
        }
        const double b = 0.5 * (ct.comp_b(ct.site_comp(k)) + ct.comp_b(ct.site_comp(l)));
        const double ex = std::exp(e / t);
        d0 = (ex - 1.0) * b * beta;
        d0_dt = -ex * (e / (t * t)) * b * beta;
      }
      tt.delta0(k, l) = tt.delta0(l, k) = d0;
      tt.delta0_dt(k, l) = tt.delta0_dt(l, k) = d0_dt;
    }
  }
}

}  // namespace

void cpa_reset_cache() {
  cpa_terms.terms_t = 0.0;
  cpa_terms.t_changed = false;
}

void cpa_assoc_deriv(double t, int nc, const CompVec& x, SiteVec& m) {
  cpa_term_store& tt = cpa_terms;
  const cpa_table_store& ct = cpa_tables;
  // T = 0 clears the cache; otherwise note whether T is new
  if (t == 0.0) {
    cpa_reset_cache();
    return;
  }
  tt.t_changed = temperature_differs(t, tt.terms_t);
  tt.terms_t = t;
  // Site amounts from the composition
  const int ms = ct.n_sites;
  for (int k = 1; k <= ms; ++k) {
    m(k) = ct.site_mult(k) * x(ct.site_comp(k));
    tt.site_amount(k) = m(k);
  }
  // Temperature terms when T is new
  if (tt.t_changed) renew_temperature_terms(t, nc);
  // Composition terms
  double b = 0.0, a = 0.0, adt = 0.0;
  for (int i = 1; i <= nc; ++i) {
    b += x(i) * ct.comp_b(i);
    double s = 0.0, sdt = 0.0;
    for (int j = 1; j <= nc; ++j) {
      s += tt.a_mat(i, j) * x(j);
      sdt += tt.a_mat_dt(i, j) * x(j);
    }
    tt.a_sum(i) = 2.0 * s;
    tt.a_sum_dt(i) = 2.0 * sdt;
    a += x(i) * s;
    adt += x(i) * tt.a_sum_dt(i);
  }
  tt.b_mix = b;
  tt.a_mix = a;
  tt.a_mix_dt = 0.5 * adt;
  for (int l = 1; l <= ms; ++l)
    for (int k = 1; k <= ms; ++k) tt.d_mat(k, l) = m(k) * tt.delta0(k, l) * m(l);
}

void cpa_rdf_eval(double v) {
  cpa_rdf_state& r = cpa_rdf;
  const double c = 0.475 * cpa_terms.b_mix;
  const double vc = v - c;
  r.v = v;
  r.c = c;
  r.g = v / vc;
  r.dg_dv = -c / (vc * vc);
  r.d2g_dv2 = 2.0 * c / (vc * vc * vc);
}

}  // namespace varnok
