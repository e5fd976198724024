// sCPA fugacity of one phase from the reduced residual Helmholtz function
// F = -n ln(1 - B/V) - (D/B) ln(1 + B/V) + sum_k m_k (ln X_k - X_k/2 + 1/2),
// B = sum n_i b'_i, D = sum n_i n_j A_ij, evaluated at n = 1, V = v.
#include <algorithm>
#include <cmath>

#include "thermo/cpa_model.h"

namespace varnok {
namespace {

double last_volume = 0.0;  // volume the last call ended with, K/bar

struct FugacityWork {
  CompVec x;
  SiteVec m, x_site, dx_dv, dx_dt;
  SiteCompMat dx_dn;
  CompMat hess;
  CompVec f_i, f_iv, f_it, p_i;
};
FugacityWork fw;

}  // namespace

void cpa_fugacity(int nc, int /*level*/, int sel, int& flag, double t, double p, double& z,
                  const CompVec& x_in, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                  CompMat& dlnphi_dn, CompVec& aux) {
  const cpa_table_store& ct = cpa_tables;
  const cpa_term_store& tt = cpa_terms;
  const int ms = ct.n_sites;
  // Normalised composition, kept off zero
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += x_in(i);
  for (int i = 1; i <= nc; ++i) fw.x(i) = std::max(x_in(i) / sum, 1e-18);
  const CompVec& x = fw.x;
  // Association terms and the volume root
  cpa_assoc_deriv(t, nc, x, fw.m);
  double v = last_volume;
  double dp_dv = 0.0, dp_dt = 0.0;
  int status = 0;
  cpa_volume_root(nc, sel, t, v, fw.m, p, dp_dv, dp_dt, fw.x_site, status);
  last_volume = v;
  if (status != 0 || !std::isfinite(v) || !std::isfinite(dp_dv) || !std::isfinite(dp_dt)) {
    z = -1.0;
    return;
  }
  // Z and the mixture terms at the root's volume
  z = p * v / t;
  const double b = tt.b_mix;
  const double a = tt.a_mix;
  cpa_rdf_eval(v);
  const double vc = v - cpa_rdf.c;
  // Site fractions at the root and their derivatives in v, n and T
  int rs = 0;
  cpa_refine_sites(fw.m, v, fw.x_site, 0, rs);
  cpa_dx_dv(fw.m, fw.x_site, fw.dx_dv);
  cpa_dx_dn(nc, fw.m, fw.x_site, fw.dx_dn);
  cpa_dx_dt(fw.m, fw.x_site, fw.dx_dt);
  cpa_assoc_hessian(nc, x, fw.x_site, fw.dx_dn, fw.hess);

  // First and second derivatives of F
  const SiteVec& xs = fw.x_site;
  const SiteVec& m = fw.m;
  double h = 0.0, dh_dv = 0.0, dh_dt = 0.0;
  for (int k = 1; k <= ms; ++k) {
    h += m(k) * (1.0 - xs(k));
    dh_dv -= m(k) * fw.dx_dv(k);
    dh_dt -= m(k) * fw.dx_dt(k);
  }
  const double lnv = std::log(1.0 + b / v);  // ln(1 + B/V)
  const double f = lnv / b;                  // f = ln(1 + B/V)/B
  const double f_b = -f / b + 1.0 / (b * (v + b));
  const double f_bb =
      2.0 * lnv / (b * b * b) - 2.0 / (b * b * (v + b)) - 1.0 / (b * (v + b) * (v + b));
  const double vb = v - b;
  for (int i = 1; i <= nc; ++i) {
    const double bi = ct.comp_b(i);
    const double ai = tt.a_sum(i);
    const double dlng_dn = 0.475 * bi / vc;
    const double d2lng_dvdn = -0.475 * bi / (vc * vc);
    double sx = 0.0, sxv = 0.0, sxt = 0.0;
    for (int k = ct.site_offset(i) + 1; k <= ct.site_offset(i + 1); ++k) {
      sx += ct.site_mult(k) * std::log(xs(k));
      sxv += ct.site_mult(k) * fw.dx_dv(k) / xs(k);
      sxt += ct.site_mult(k) * fw.dx_dt(k) / xs(k);
    }
    fw.f_i(i) = -std::log(1.0 - b / v) + bi / vb - ai * f - a * bi * f_b + sx - 0.5 * h * dlng_dn;
    fw.f_iv(i) = -b / (v * vb) - bi / (vb * vb) + ai / (v * (v + b)) -
                 a * bi / (v * (v + b) * (v + b)) + sxv - 0.5 * dh_dv * dlng_dn -
                 0.5 * h * d2lng_dvdn;
    fw.f_it(i) = -tt.a_sum_dt(i) * f - tt.a_mix_dt * bi * f_b + sxt - 0.5 * dh_dt * dlng_dn;
    // dP/dn_i over RT, from F_iv
    fw.p_i(i) = 1.0 / v - fw.f_iv(i);
  }
  // ln phi and its T and P derivatives, with the residual enthalpy and entropy sums
  double hr = 0.0, sr = 0.0;
  for (int i = 1; i <= nc; ++i) {
    lnphi(i) = fw.f_i(i) - std::log(z);
    dlnphi_dp(i) = -fw.p_i(i) / dp_dv - 1.0 / p;
    dlnphi_dt(i) = fw.f_it(i) + 1.0 / t + fw.p_i(i) * dp_dt / dp_dv;
    hr += x(i) * dlnphi_dt(i);
    sr += x(i) * lnphi(i);
  }
  for (int j = 1; j <= nc; ++j) {
    const double bj = ct.comp_b(j);
    const double aj = tt.a_sum(j);
    for (int i = 1; i <= j; ++i) {
      const double bi = ct.comp_b(i);
      const double ai = tt.a_sum(i);
      const double fij = bi / vb + bj / vb + bi * bj / (vb * vb) - 2.0 * tt.a_mat(i, j) * f -
                         (ai * bj + aj * bi) * f_b - a * bi * bj * f_bb + fw.hess(i, j);
      const double d = fij + 1.0 + t * fw.p_i(i) * fw.p_i(j) / dp_dv;
      dlnphi_dn(i, j) = d;
      dlnphi_dn(j, i) = d;
    }
  }
  aux(1) = -t * t * hr;
  aux(2) = -(sr + t * hr);
  // a non-finite result is a failed evaluation, never data
  bool finite = std::isfinite(z) && std::isfinite(aux(1)) && std::isfinite(aux(2));
  for (int j = 1; j <= nc && finite; ++j) {
    finite = std::isfinite(lnphi(j)) && std::isfinite(dlnphi_dt(j)) && std::isfinite(dlnphi_dp(j));
    for (int i = 1; i <= nc && finite; ++i) finite = std::isfinite(dlnphi_dn(i, j));
  }
  if (!finite) {
    for (int j = 1; j <= nc; ++j) {
      lnphi(j) = dlnphi_dt(j) = dlnphi_dp(j) = 0.0;
      for (int i = 1; i <= nc; ++i) dlnphi_dn(i, j) = 0.0;
    }
    aux(1) = aux(2) = 0.0;
    z = -1.0;
    return;
  }
  // Phase flag, liquid-like at v <= 4 b
  const bool liquid_like = v <= 4.0 * b;
  if (sel == 1 || sel == -1)
    flag = liquid_like ? sel : -sel;
  else
    flag = liquid_like ? 2 : -2;
}

}  // namespace varnok
