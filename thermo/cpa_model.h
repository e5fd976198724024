// Simplified CPA (sCPA): SRK physical term plus a Wertheim association term
// with the simplified radial distribution function g = 1/(1 - 1.9 eta).
//
// Inside the model: K, bar, L/mol, R = 0.08314 L bar/(mol K), folded out as
// reduced quantities (v = V/R in K/bar, b' = b/R in K/bar, A_i^2 = a_i/(R^2 T)).
// fugacity_dispatch converts atm to bar at the boundary.
//
// Site kinds of the set-up: 1 and -1 complementary, 2 bipolar, -2 solvating.
// Rule codes: 0 none, 1 Elliott with factor f, 2 CR-1, 3 and 4 given cross
// energy and volume. Any other code is treated as 0.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int MAXSITES = 80;       // site types, at most two per component
inline constexpr double kCpaR = 0.08314;  // L bar/(mol K)

using SiteVec = Vec<double, MAXSITES>;
using SiteIntVec = Vec<int, MAXSITES>;
using SiteMat = Mat<double, MAXSITES, MAXSITES>;
using SiteIntMat = Mat<int, MAXSITES, MAXSITES>;
using SiteCompMat = Mat<double, MAXSITES, MAXNC>;

// Association tables of the current fluid, written only by the set-up.
struct cpa_table_store {
  int n_comp = 0;        // components of the set-up
  int n_sites = 0;       // site types M
  CompIntVec comp_cid;   // cid as the fluid holds it (0 user component)
  CompVec comp_tc;       // critical temperature, K
  CompVec comp_sqrt_a0;  // sqrt(a0)/R, K bar^-1/2
  CompVec comp_b;        // b/R, K/bar
  CompVec comp_c1;       // c1 of a(T) = a0 (1 + c1 (1 - sqrt(T/Tc)))^2
  CompMat cpa_kij;       // kij of the physical term (water pairs renewed per temperature)
  Vec<int, MAXNC + 1> site_offset;  // site types of i: site_offset(i)+1 .. site_offset(i+1)
  SiteIntVec site_comp;             // component carrying the site type
  SiteIntVec site_mult;             // multiplicity
  SiteVec site_beta;                // association volume
  SiteVec site_eps;                 // association energy / R, K
  SiteIntMat pair_rule;             // rule code, symmetric
  SiteMat pair_factor;              // Elliott factor, symmetric
  SiteMat pair_eps;                 // given cross energy / R, K
  SiteMat pair_beta;                // given cross volume
};

// Per-call terms; the temperature part is cached by exact temperature.
struct cpa_term_store {
  double terms_t = 0.0;     // temperature of the cache, K (0 empty)
  bool t_changed = false;   // the last call found a new temperature
  CompVec comp_sqrt_at;     // A_i, K^1/2 bar^-1/2 ... (reduced)
  CompVec comp_sqrt_at_dt;  // dA_i/dT
  CompMat a_mat;            // A_ij
  CompMat a_mat_dt;         // dA_ij/dT
  SiteMat delta0;           // association strength without g, K/bar
  SiteMat delta0_dt;        // d delta0/dT
  SiteVec site_amount;      // m_k
  double b_mix = 0.0;       // B, K/bar
  double a_mix = 0.0;       // A
  double a_mix_dt = 0.0;    // dA/dT
  CompVec a_sum;            // 2 sum_j A_ij x_j
  CompVec a_sum_dt;         // 2 sum_j dA_ij/dT x_j
  SiteMat d_mat;            // D_kl = m_k delta0_kl m_l
};

// Radial distribution function at the last volume evaluated (c = 0.475 B).
struct cpa_rdf_state {
  double v = 0.0, c = 0.0;
  double g = 1.0, dg_dv = 0.0, d2g_dv2 = 0.0;
};

// Counters of the site solvers, for diagnosis and tests.
struct cpa_solver_counters {
  long newton_passes = 0;
  long robust_calls = 0;
};

extern cpa_table_store cpa_tables;
extern cpa_term_store cpa_terms;
extern cpa_rdf_state cpa_rdf;
extern cpa_solver_counters cpa_counters;

// --- set-up -------------------------------------------------------------

// The sCPA branch of eos_setup for the first nc components of `fluid`.
// A fluid of user components only is set up as well (all non-associating).
void cpa_eos_setup(int nc);

// Replaces cpa_tables (Tc K, Pc bar, a0 bar L2/mol2, b L/mol, energies bar
// L/mol) and clears the temperature cache.
void cpa_assoc_setup(int nc, int m, const CompVec& tc, const CompVec& pc, const CompVec& omega,
                     const CompVec& a0, const CompVec& b, const CompVec& c1, const CompMat& kij,
                     const SiteIntVec& site_comp, const SiteIntVec& site_mult, const SiteVec& beta,
                     const SiteVec& eps, const SiteMat& factor, const SiteIntMat& rule,
                     const SiteMat& cross_eps, const SiteMat& cross_beta);

void cpa_reset_cache();

// --- association term ---------------------------------------------------

// Fills cpa_terms for T (K) and the normalised x; m receives the site amounts.
// T = 0 only empties the temperature cache.
void cpa_assoc_deriv(double t, int nc, const CompVec& x, SiteVec& m);

// g and its volume derivatives at v for the current b_mix, into cpa_rdf.
void cpa_rdf_eval(double v);

// --- site solvers -------------------------------------------------------

// Robust minimisation of the site function with r_k = m_k scale. status:
// Newton iterations used (1..25), or -1 without convergence.
void cpa_site_fractions(int m_sites, const SiteVec& m, double scale, SiteVec& x_site, int& status);

// One site Newton pass at cpa_rdf (factors kept for the derivative solves).
// status: 0, or 1 on a singular or non-finite system. converged: sum dX^2 <= 1e-4.
void cpa_site_pass(const SiteVec& m, SiteVec& x_site, bool& converged, int& status);

// Passes with the robust fallback from the 11th on until one converges.
// status: 0, or 1 when the robust solver (or the linear solve) failed.
void cpa_site_passes(const SiteVec& m, SiteVec& x_site, int& status);

// Passes at v with the last g; start flag > 0 starts from X = 1.
void cpa_refine_sites(const SiteVec& m, double v, SiteVec& x_site, int start, int& status);

// LU without pivoting: mode 0 factor and solve, 1 factor, 2 solve with the
// stored factors. status: 0, or 1 on a zero or non-finite pivot.
void cpa_linsolve(int n, SiteMat& a, SiteVec& rhs, int mode, int& status);

// Derivative solves with the factors of the last pass.
void cpa_dx_dv(const SiteVec& m, const SiteVec& x_site, SiteVec& dx_dv);
void cpa_dx_dt(const SiteVec& m, const SiteVec& x_site, SiteVec& dx_dt);
// dX/dn_j for every component j (g derivatives from cpa_rdf and cpa_terms).
void cpa_dx_dn(int nc, const SiteVec& m, const SiteVec& x_site, SiteCompMat& dx_dn);

// Association part of the composition Hessian of n A_res/RT.
void cpa_assoc_hessian(int nc, const CompVec& x, const SiteVec& x_site, const SiteCompMat& dx_dn,
                       CompMat& h);

// --- volume root and fugacity -------------------------------------------

// status: 0 done; 1 no convergence in 49 steps; 2 robust site solver failed;
// 3 no root (unknown root count for selector values other than -1, 0, 1,
// or both roots abandoned).
void cpa_volume_root(int nc, int sel, double t, double& v, const SiteVec& m, double p,
                     double& dp_dv, double& dp_dt, SiteVec& x_site, int& status);

// One phase at T (K), P (bar); Z = -1.0 when the volume root failed (other
// outputs untouched). dlnphi_dp in 1/bar. aux 1 H^R/R (K), 2 S^R/R.
void cpa_fugacity(int nc, int level, int sel, int& flag, double t, double p, double& z,
                  const CompVec& x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                  CompMat& dlnphi_dn, CompVec& aux);

}  // namespace varnok
