// sCPA set-up: library data by cid into the association tables.
#include <algorithm>
#include <cmath>
#include <string>

#include "thermo/component_library.h"
#include "thermo/cpa_model.h"

namespace varnok {

cpa_table_store cpa_tables;

namespace {

constexpr int kUserLibEntry = 10;  // user components are looked up as n-pentane ("NA")

struct SetupWork {
  CompVec tc, pc, omega, a0, b, c1;
  CompMat kij;
  CompIntVec lib;
  SiteIntVec kind, comp, mult;
  SiteVec beta, eps;
  SiteMat factor, cross_eps, cross_beta;
  SiteIntMat rule;
};
SetupWork sw;

// Appends the site types of a scheme; false when the 80 rows are full.
void append_sites(const std::string& scheme, int comp, double eps, double beta, int& m) {
  int kinds[2] = {0, 0};
  int mults[2] = {0, 0};
  int n = 0;
  if (scheme == "1A") {
    kinds[0] = 2, mults[0] = 1, n = 1;
  } else if (scheme == "2B") {
    kinds[0] = 1, mults[0] = 1, kinds[1] = -1, mults[1] = 1, n = 2;
  } else if (scheme == "3B") {
    kinds[0] = 1, mults[0] = 1, kinds[1] = -1, mults[1] = 2, n = 2;
  } else if (scheme == "4C") {
    kinds[0] = 1, mults[0] = 2, kinds[1] = -1, mults[1] = 2, n = 2;
  } else if (scheme == "SV") {
    kinds[0] = -2, mults[0] = 1, n = 1;
  }
  for (int s = 0; s < n && m < MAXSITES; ++s) {
    ++m;
    sw.kind(m) = kinds[s];
    sw.comp(m) = comp;
    sw.mult(m) = mults[s];
    const bool solvating = kinds[s] == -2;
    sw.eps(m) = solvating ? 0.0 : eps;
    sw.beta(m) = solvating ? 0.0 : beta;
  }
}

bool kinds_are(int a, int b, int p, int q) { return (a == p && b == q) || (a == q && b == p); }

bool associates_by_default(int a, int b) {
  return kinds_are(a, b, 1, -1) || kinds_are(a, b, 1, 2) || kinds_are(a, b, -1, 2) ||
         kinds_are(a, b, 2, 2);
}

bool rule_may_apply(int a, int b) { return associates_by_default(a, b) || kinds_are(a, b, 1, -2); }

bool same_pair(int i, int j, int li, int lj) {
  return (i == li && j == lj) || (i == lj && j == li);
}

}  // namespace

void cpa_eos_setup(int nc) {
  const fluid_record& f = fluid;
  const component_library& lib = complib;
  // Library entry and physical parameters per component. Every
  // component is set up, user components from their own data, so the tables
  // never belong to an earlier fluid.
  for (int i = 1; i <= nc; ++i) {
    const int cid = f.cid(i);
    const bool from_lib = cid >= 1 && cid <= kLibEntries;
    const int l = from_lib ? cid : kUserLibEntry;
    sw.lib(i) = l;
    if (from_lib) {
      sw.tc(i) = lib.lib_tc(l);
      sw.pc(i) = lib.lib_pc(l);
      sw.omega(i) = lib.lib_omega(l);
    } else {
      sw.tc(i) = f.tc(i);
      sw.pc(i) = 1.01325 * f.pc(i);
      sw.omega(i) = f.omega(i);
    }
    if (from_lib && lib.lib_assoc(l) != 0) {
      sw.a0(i) = lib.lib_cpa_a0(l);
      sw.b(i) = lib.lib_cpa_b(l);
      sw.c1(i) = lib.lib_cpa_c1(l);
    } else {
      const double rt = kCpaR * sw.tc(i);
      sw.a0(i) = 0.42748 * rt * rt / sw.pc(i);
      sw.b(i) = 0.0072032496 * sw.tc(i) / sw.pc(i);
      const double w = sw.omega(i);
      sw.c1(i) = 0.48 + 1.574 * w - 0.176 * w * w;
    }
  }
  // Interaction matrix, library pairs replace the fluid's values
  const int nkij = std::min(std::max(lib.lib_nkij, 0), kLibSize);
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nc; ++i) sw.kij(i, j) = f.kij(i, j);
  for (int i = 1; i <= nc; ++i) {
    for (int j = 1; j <= i; ++j) {
      for (int k = 1; k <= nkij; ++k) {
        if (same_pair(lib.lib_kij_i(k), lib.lib_kij_j(k), sw.lib(i), sw.lib(j))) {
          sw.kij(i, j) = sw.kij(j, i) = lib.lib_kij_val(k);
          break;
        }
      }
    }
  }
  // Site types
  int m = 0;
  for (int i = 1; i <= nc; ++i) {
    const int l = sw.lib(i);
    append_sites(lib.lib_scheme(l), i, lib.lib_cpa_eps(l), lib.lib_cpa_beta(l), m);
  }
  // Pair rules, defaults then the first matching override
  const int nrule = std::min(std::max(lib_nrule, 0), kLibSize);
  for (int l = 1; l <= m; ++l) {
    for (int k = 1; k <= l; ++k) {
      const int ka = sw.kind(k), kb = sw.kind(l);
      int code = associates_by_default(ka, kb) ? 1 : 0;
      double fac = code == 1 ? 1.0 : 0.0;
      double ce = 0.0, cb = 0.0;
      if (rule_may_apply(ka, kb)) {
        const int li = sw.lib(sw.comp(k)), lj = sw.lib(sw.comp(l));
        for (int r = 1; r <= nrule; ++r) {
          if (!same_pair(lib.lib_rule_i(r), lib.lib_rule_j(r), li, lj)) continue;
          code = lib.lib_rule_code(r);
          if (code < 0 || code > 4)
            code = 0;  // unknown code from the override file: no association
          if (code == 1) fac = lib.lib_rule_p1(r);
          if (code == 3 || code == 4) {
            ce = lib.lib_rule_p1(r);
            cb = lib.lib_rule_p2(r);
          }
          break;
        }
      }
      sw.rule(k, l) = sw.rule(l, k) = code;
      sw.factor(k, l) = sw.factor(l, k) = fac;
      sw.cross_eps(k, l) = sw.cross_eps(l, k) = ce;
      sw.cross_beta(k, l) = sw.cross_beta(l, k) = cb;
    }
  }
  // The tables the association terms read
  cpa_assoc_setup(nc, m, sw.tc, sw.pc, sw.omega, sw.a0, sw.b, sw.c1, sw.kij, sw.comp, sw.mult,
                  sw.beta, sw.eps, sw.factor, sw.rule, sw.cross_eps, sw.cross_beta);
}

void cpa_assoc_setup(int nc, int m, const CompVec& tc, const CompVec& pc, const CompVec& omega,
                     const CompVec& a0, const CompVec& b, const CompVec& c1, const CompMat& kij,
                     const SiteIntVec& site_comp, const SiteIntVec& site_mult, const SiteVec& beta,
                     const SiteVec& eps, const SiteMat& factor, const SiteIntMat& rule,
                     const SiteMat& cross_eps, const SiteMat& cross_beta) {
  cpa_table_store& ct = cpa_tables;
  const fluid_record& f = fluid;
  ct.n_comp = nc;
  // Component parameters and the interaction matrix
  for (int i = 1; i <= nc; ++i) {
    ct.comp_cid(i) = f.cid(i);
    ct.comp_tc(i) = tc(i);
    ct.comp_sqrt_a0(i) = std::sqrt(a0(i)) / kCpaR;
    ct.comp_b(i) = b(i) / kCpaR;
    ct.comp_c1(i) = c1(i);
  }
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nc; ++i) ct.cpa_kij(i, j) = kij(i, j);
  // Site offsets, site types numbered component by component
  CompIntVec count;
  for (int k = 1; k <= m; ++k) ++count(site_comp(k));
  ct.site_offset(1) = 0;
  for (int i = 1; i <= nc; ++i) ct.site_offset(i + 1) = ct.site_offset(i) + count(i);
  // Components without sites take SRK values from their critical data
  for (int i = 1; i <= nc; ++i) {
    if (count(i) > 0) continue;
    ct.comp_sqrt_a0(i) = tc(i) * std::sqrt(0.42748 / pc(i));
    ct.comp_b(i) = 0.08664 * tc(i) / pc(i);
    ct.comp_c1(i) = 0.48 + 1.574 * omega(i) - 0.176 * omega(i) * omega(i);
  }
  // Site data and the pair rules
  for (int k = 1; k <= m; ++k) {
    ct.site_comp(k) = site_comp(k);
    ct.site_mult(k) = site_mult(k);
    ct.site_beta(k) = beta(k);
    ct.site_eps(k) = eps(k) / kCpaR;
  }
  for (int l = 1; l <= m; ++l) {
    for (int k = 1; k <= m; ++k) {
      ct.pair_rule(k, l) = rule(k, l);
      ct.pair_factor(k, l) = factor(k, l);
      ct.pair_eps(k, l) = cross_eps(k, l) / kCpaR;
      ct.pair_beta(k, l) = cross_beta(k, l);
    }
  }
  // Site count, and no cached terms of an earlier fluid
  ct.n_sites = m;
  cpa_reset_cache();
}

}  // namespace varnok
