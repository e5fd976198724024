// Site fractions of the association term: Newton passes on
// r_k/X_k = r_k + sum_l D_kl X_l (r_k = m_k v/g), the robust minimiser of
// F(X) = sum_k (r_k X_k - r_k ln X_k) + 1/2 sum_kl D_kl X_k X_l, and the
// derivative solves that reuse the factors of the last pass.
#include <cmath>

#include "thermo/cpa_model.h"

namespace varnok {

cpa_solver_counters cpa_counters;

namespace {

constexpr int kRobustIterCap = 25;
// Passes 1 to 10 are plain Newton; from pass 11 on, the robust minimiser runs before each pass.
constexpr int kFallbackPass = 11;
constexpr int kPassCap = 60;        // generous; converging cases need far fewer
constexpr int kLineSearchCap = 60;  // halvings of one line search

// Shared by the routines below, so calls must not overlap. w must keep the factors of the last
// cpa_site_pass for the derivative solves, which is why the robust solver factors its matrix in h
// instead.
struct SiteWork {
  SiteMat w;  // Newton matrix, then its factors
  SiteVec rhs, s, r;
  SiteMat h;  // robust solver's matrix
  SiteVec x_old, d;
};
SiteWork sv;

double site_objective(int ms, const SiteVec& r, const SiteVec& x) {
  const SiteMat& d = cpa_terms.d_mat;
  double f = 0.0;
  for (int k = 1; k <= ms; ++k) {
    double s = 0.0;
    for (int l = 1; l <= ms; ++l) s += d(k, l) * x(l);
    f += r(k) * x(k) - r(k) * std::log(x(k)) + 0.5 * x(k) * s;
  }
  return f;
}

}  // namespace

// Mode 0 factors a in place and solves, mode 1 only factors, and other values only solve with
// factors already in a. A zero or non-finite pivot gives status 1 and leaves a partly overwritten.
void cpa_linsolve(int n, SiteMat& a, SiteVec& rhs, int mode, int& status) {
  status = 0;
  if (mode == 0 || mode == 1) {
    // Doolittle without pivoting: unit L below, U on and above the diagonal
    for (int k = 1; k <= n; ++k) {
      const double piv = a(k, k);
      if (piv == 0.0 || !std::isfinite(piv)) {
        status = 1;
        return;
      }
      for (int i = k + 1; i <= n; ++i) a(i, k) /= piv;
      for (int j = k + 1; j <= n; ++j) {
        const double akj = a(k, j);
        if (akj == 0.0) continue;
        for (int i = k + 1; i <= n; ++i) a(i, j) -= a(i, k) * akj;
      }
    }
    if (mode == 1) return;
  }
  for (int i = 2; i <= n; ++i) {
    double s = rhs(i);
    for (int k = 1; k < i; ++k) s -= a(i, k) * rhs(k);
    rhs(i) = s;
  }
  for (int i = n; i >= 1; --i) {
    double s = rhs(i);
    for (int k = i + 1; k <= n; ++k) s -= a(i, k) * rhs(k);
    rhs(i) = s / a(i, i);
  }
}

// Ignores the fractions passed in and builds its own start. status is the iteration count on
// success and stays -1 on every other exit.
void cpa_site_fractions(int m_sites, const SiteVec& m, double scale, SiteVec& x_site, int& status) {
  const int ms = m_sites;
  const SiteMat& d = cpa_terms.d_mat;
  ++cpa_counters.robust_calls;
  status = -1;
  SiteVec& r = sv.r;
  SiteVec& s = sv.s;
  // Start
  for (int k = 1; k <= ms; ++k) {
    r(k) = m(k) * scale;
    double sum = 0.0;
    for (int l = 1; l <= ms; ++l) sum += d(k, l);
    // One substitution step with all X_l taken as 1/3: r = 1 and a row sum of 3 give X = 1/(1 + 1)
    // = 0.5.
    x_site(k) = r(k) / (r(k) + sum / 3.0);
  }
  // Damped substitution
  for (int pass = 0; pass < 4; ++pass) {
    for (int k = 1; k <= ms; ++k) {
      double sk = 0.0;
      for (int l = 1; l <= ms; ++l) sk += d(k, l) * x_site(l);
      s(k) = r(k) / (r(k) + sk);
    }
    for (int k = 1; k <= ms; ++k) x_site(k) = (x_site(k) + 2.0 * s(k)) / 3.0;
  }
  // Safeguarded Newton
  double f_old = 1e8;
  for (int k = 1; k <= ms; ++k) sv.x_old(k) = x_site(k);
  for (int n = 1; n <= kRobustIterCap; ++n) {
    double f = site_objective(ms, r, x_site);
    // The negated test also catches NaN, so a bad point is halved back towards the last accepted
    // one; 1e-12 leaves room for rounding.
    for (int ls = 0; !(f <= f_old + 1e-12) && ls < kLineSearchCap; ++ls) {
      for (int k = 1; k <= ms; ++k) x_site(k) = 0.5 * (x_site(k) + sv.x_old(k));
      f = site_objective(ms, r, x_site);
    }
    if (!std::isfinite(f)) return;
    sv.x_old = x_site;
    f_old = f;
    for (int k = 1; k <= ms; ++k) {
      double sk = 0.0;
      for (int l = 1; l <= ms; ++l) {
        sk += d(k, l) * x_site(l);
        sv.h(k, l) = d(k, l);
      }
      // (sk + r)/X stands in for the exact second derivative r/X^2. The two agree at the solution,
      // where r/X = r + sk.
      sv.h(k, k) = d(k, k) + (sk + r(k)) / x_site(k);
      sv.d(k) = sk + r(k) - r(k) / x_site(k);  // gradient G
    }
    int st = 0;
    cpa_linsolve(ms, sv.h, sv.d, 0, st);
    if (st != 0) return;
    double alpha = 1.0;
    double sum_d2 = 0.0;
    for (int k = 1; k <= ms; ++k) {
      const double xk = sv.x_old(k) - alpha * sv.d(k);
      // A fraction may not fall below a tenth of its old value, since F needs ln X. With x_old =
      // 0.5 and d = 1, the full step gives -0.5; alpha becomes 0.445 and X = 0.055, which passes.
      // The restart applies the shorter alpha to all sites.
      if (xk < 0.1 * sv.x_old(k)) {
        // shorten to 0.89 of the distance to zero and restart the step
        alpha = 0.89 * std::fabs(sv.x_old(k) / sv.d(k));
        x_site = sv.x_old;
        sum_d2 = 0.0;
        k = 0;
        continue;
      }
      x_site(k) = xk;
      // Sums the full Newton step, not the alpha-scaled one, so a shortened step can't pass for
      // convergence.
      sum_d2 += sv.d(k) * sv.d(k);
    }
    if (!std::isfinite(sum_d2)) return;
    if (sum_d2 < 1e-15) {
      status = n;
      return;
    }
  }
}

// One Newton pass at the v and g held in cpa_rdf. It leaves its factors in sv.w, taken at the
// fractions before the update.
void cpa_site_pass(const SiteVec& m, SiteVec& x_site, bool& converged, int& status) {
  const int ms = cpa_tables.n_sites;
  const SiteMat& d = cpa_terms.d_mat;
  const double scale = cpa_rdf.v / cpa_rdf.g;
  ++cpa_counters.newton_passes;
  converged = false;
  // Newton matrix and right-hand side of the site balances
  for (int k = 1; k <= ms; ++k) {
    double sk = 0.0;
    for (int l = 1; l <= ms; ++l) {
      sk += d(k, l) * x_site(l);
      sv.w(k, l) = d(k, l);
    }
    const double rk = m(k) * scale;
    const double xk = x_site(k);
    // Averages r/X^2 and (sk + r)/X, equal at the solution. For r = 1, sk = 1, X = 0.5 the added
    // term is 0.5 * 4 / 0.5 = 4 = r/X^2.
    double wkk = d(k, k) + 0.5 * (sk + rk + rk / xk) / xk;
    // A site type with zero amount and an empty D row would otherwise give a zero pivot and fail
    // the solve; its right-hand side is zero, so its fraction stays put.
    if (wkk == 0.0) wkk = 1e-20;
    sv.w(k, k) = wkk;
    sv.rhs(k) = -(sk + rk - rk / xk);
  }
  // Newton step
  cpa_linsolve(ms, sv.w, sv.rhs, 0, status);
  if (status != 0) return;
  // Update, each fraction kept above half its value, and the step's size
  double sum = 0.0;
  for (int k = 1; k <= ms; ++k) {
    const double dx = sv.rhs(k);
    x_site(k) = std::fmax(0.5 * x_site(k), x_site(k) + dx);
    sum += dx * dx;
  }
  if (!std::isfinite(sum)) {
    status = 1;
    return;
  }
  // The step tested has already been added, so the error left is normally far smaller than the
  // 0.01 step norm allowed here.
  converged = sum <= 1e-4;
}

// Starts from the fractions in x_site. status is 1 when a solve or the robust minimiser fails, or
// when the pass cap is reached.
void cpa_site_passes(const SiteVec& m, SiteVec& x_site, int& status) {
  const int ms = cpa_tables.n_sites;
  status = 0;
  for (int pass = 1; pass <= kPassCap; ++pass) {
    bool robust_failed = false;
    if (pass >= kFallbackPass) {
      int rs = 0;
      cpa_site_fractions(ms, m, cpa_rdf.v / cpa_rdf.g, x_site, rs);
      robust_failed = rs < 0;
    }
    bool converged = false;
    int ps = 0;
    // Runs even after the robust minimiser, because only this pass refreshes the factors in sv.w.
    cpa_site_pass(m, x_site, converged, ps);
    if (ps != 0 || robust_failed) {
      status = 1;
      return;
    }
    if (converged) return;
  }
  status = 1;
}

// A positive start discards the given fractions and begins with no site bonded (X = 1).
void cpa_refine_sites(const SiteVec& m, double /*v*/, SiteVec& x_site, int start, int& status) {
  if (start > 0)
    for (int k = 1; k <= cpa_tables.n_sites; ++k) x_site(k) = 1.0;
  cpa_site_passes(m, x_site, status);
}

// Differentiates the site balances at fixed D: v enters only through r, and f is d ln(v/g)/dv.
// Needs the factors of a pass at this same state.
void cpa_dx_dv(const SiteVec& m, const SiteVec& x_site, SiteVec& dx_dv) {
  const int ms = cpa_tables.n_sites;
  const cpa_rdf_state& g = cpa_rdf;
  const double scale = g.v / g.g;
  const double f = 1.0 / g.v - g.dg_dv / g.g;
  for (int k = 1; k <= ms; ++k) {
    const double rk = m(k) * scale;
    dx_dv(k) = (rk / x_site(k)) * f * (1.0 - x_site(k));
  }
  int st = 0;
  cpa_linsolve(ms, sv.w, dx_dv, 2, st);
}

// Temperature acts only through D, so the right-hand side is minus sum_l dD_kl/dT X_l, with
// dD_kl/dT = m_k d0t_kl m_l.
void cpa_dx_dt(const SiteVec& m, const SiteVec& x_site, SiteVec& dx_dt) {
  const int ms = cpa_tables.n_sites;
  const SiteMat& d0t = cpa_terms.delta0_dt;
  for (int k = 1; k <= ms; ++k) {
    double s = 0.0;
    for (int l = 1; l <= ms; ++l) s += d0t(k, l) * m(l) * x_site(l);
    dx_dt(k) = -m(k) * s;
  }
  int st = 0;
  cpa_linsolve(ms, sv.w, dx_dt, 2, st);
}

void cpa_dx_dn(int nc, const SiteVec& m, const SiteVec& x_site, SiteCompMat& dx_dn) {
  const cpa_table_store& ct = cpa_tables;
  const int ms = ct.n_sites;
  const cpa_rdf_state& g = cpa_rdf;
  const double scale = g.v / g.g;
  const double vc = g.v - g.c;
  const SiteMat& d0 = cpa_terms.delta0;
  // dX/dg, shared by the components without sites
  SiteVec y;
  bool have_y = false;
  for (int j = 1; j <= nc; ++j) {
    const double dg_dn = 0.475 * ct.comp_b(j) * g.v / (vc * vc);
    // Offsets 0, 2, 2 give component 1 sites 1 to 2, and component 2 the empty range 3 to 2.
    const int first = ct.site_offset(j) + 1, last = ct.site_offset(j + 1);
    int st = 0;
    // Without sites of its own, a component changes X only through g, so one solve for dX/dg
    // serves them all, scaled by dg/dn_j.
    if (last < first) {
      if (!have_y) {
        for (int k = 1; k <= ms; ++k) {
          const double rk = m(k) * scale;
          y(k) = (rk / x_site(k)) * (x_site(k) - 1.0) / g.g;
        }
        cpa_linsolve(ms, sv.w, y, 2, st);
        have_y = true;
      }
      for (int k = 1; k <= ms; ++k) dx_dn(k, j) = dg_dn * y(k);
      continue;
    }
    SiteVec q;
    for (int k = 1; k <= ms; ++k) {
      const double rk = m(k) * scale;
      double s = 0.0;
      for (int l = first; l <= last; ++l) s += ct.site_mult(l) * d0(k, l) * x_site(l);
      // The change of m_k itself drops out: r_k and D_kl both carry m_k, so at the solution its
      // terms cancel. What remains is the effect of g and of component j's own sites as partners.
      q(k) = -(rk / x_site(k)) * (dg_dn / g.g) * (1.0 - x_site(k)) - m(k) * s;
    }
    cpa_linsolve(ms, sv.w, q, 2, st);
    for (int k = 1; k <= ms; ++k) dx_dn(k, j) = q(k);
  }
}

// Differentiates sum_k mult_k ln X_k - 0.5 hh dlng_i with respect to n_j at constant T and v.
// dx_dn must come from cpa_dx_dn at the same state.
void cpa_assoc_hessian(int nc, const CompVec& /*x*/, const SiteVec& x_site,
                       const SiteCompMat& dx_dn, CompMat& h) {
  const cpa_table_store& ct = cpa_tables;
  const int ms = ct.n_sites;
  const SiteVec& m = cpa_terms.site_amount;
  const cpa_rdf_state& g = cpa_rdf;
  const double vc = g.v - g.c;
  // h and dh/dn_j; ln g derivatives: d ln g/dn_i = 0.475 b'_i/(v - c)
  double hh = 0.0;
  for (int k = 1; k <= ms; ++k) hh += m(k) * (1.0 - x_site(k));
  CompVec dh_dn, dlng;
  for (int j = 1; j <= nc; ++j) {
    double s = 0.0;
    for (int k = ct.site_offset(j) + 1; k <= ct.site_offset(j + 1); ++k)
      s += ct.site_mult(k) * (1.0 - x_site(k));
    // Product rule: the loop above adds component j's new sites, this one the shift in bonding of
    // those present.
    for (int k = 1; k <= ms; ++k) s -= m(k) * dx_dn(k, j);
    dh_dn(j) = s;
    dlng(j) = 0.475 * ct.comp_b(j) / vc;
  }
  // Hessian of the association term, lower triangle mirrored
  for (int j = 1; j <= nc; ++j) {
    for (int i = 1; i <= j; ++i) {
      double s = 0.0;
      for (int k = ct.site_offset(i) + 1; k <= ct.site_offset(i + 1); ++k)
        s += (ct.site_mult(k) / x_site(k)) * dx_dn(k, j);
      // g = v/(v - c) makes the second derivative of ln g the plain product of the two first ones.
      const double d2lng = dlng(i) * dlng(j);  // (g_ij - g_i g_j/g)/g
      s -= 0.5 * (hh * d2lng + dh_dn(j) * dlng(i));
      h(i, j) = s;
      h(j, i) = s;
    }
  }
}

}  // namespace varnok
