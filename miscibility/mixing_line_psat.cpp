#include "miscibility/mixing_line_psat.h"

#include <cmath>

#include "thermo/fugacity.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

constexpr int kMaxIterations = 100;
constexpr double kTol = 1e-6;
constexpr double kDivergence = 100.0;
constexpr double kPMin = 0.01, kPMax = 3000.0;  // atm

}  // namespace

void mixing_psat_residual(int nc, double t, const CompVec& z, const CompVec& d, const mixing_vec& x,
                          CompVec& zmix, int mode, double s_spec, int idx, mixing_vec& f,
                          double& norm) {
  const double s = x(nc + 2);
  const double p = std::exp(x(nc + 1));
  CompVec w;
  double g = 0.0;
  for (int i = 1; i <= nc; ++i) {
    zmix(i) = z(i) + s * d(i);
    w(i) = std::exp(x(i)) * zmix(i);
    g += w(i) - zmix(i);
  }
  double sum = 0.0;
  normalize_comp(nc, zmix.head(nc), sum);
  normalize_comp(nc, w.head(nc), sum);

  // Mixture on the liquid root, incipient phase on the vapour root
  eos_output_block& mix = fluid.eos_out1;
  eos_output_block& inc = fluid.eos_out2;
  int flag = 0;
  double z_mix = 0.0, z_inc = 0.0;
  eos_fugacity(3, 1, flag, t, p, z_mix, zmix, mix.lnphi, mix.dlnphi_dt, mix.dlnphi_dp,
               mix.dlnphi_dn, mix.aux);
  eos_fugacity(3, -1, flag, t, p, z_inc, w, inc.lnphi, inc.dlnphi_dt, inc.dlnphi_dp, inc.dlnphi_dn,
               inc.aux);

  for (int i = 1; i <= nc; ++i) f(i) = x(i) + inc.lnphi(i) - mix.lnphi(i);
  f(nc + 1) = g;
  f(nc + 2) = (mode == 0) ? s - s_spec : x(idx) - s_spec;
  double sq = 0.0;
  for (int k = 1; k <= nc + 2; ++k) sq += f(k) * f(k);
  norm = std::sqrt(sq);
}

void mixing_psat_jacobian(int nc, const mixing_vec& x, const CompVec& zmix, int mode, int idx,
                          const CompVec& d, mixing_mat& jac) {
  const eos_output_block& mix = fluid.eos_out1;
  const eos_output_block& inc = fluid.eos_out2;
  const double p = std::exp(x(nc + 1));
  CompVec k;
  for (int j = 1; j <= nc; ++j) k(j) = std::exp(x(j));
  for (int i = 1; i <= nc; ++i) {
    double ds = 0.0;
    for (int j = 1; j <= nc; ++j) {
      jac(i, j) = k(j) * zmix(j) * inc.dlnphi_dn(i, j);
      ds += (k(j) * inc.dlnphi_dn(i, j) - mix.dlnphi_dn(i, j)) * d(j);
    }
    jac(i, i) += 1.0;
    jac(i, nc + 1) = p * (inc.dlnphi_dp(i) - mix.dlnphi_dp(i));
    jac(i, nc + 2) = ds;
  }
  double dg_ds = 0.0;
  for (int j = 1; j <= nc; ++j) {
    jac(nc + 1, j) = k(j) * zmix(j);
    dg_ds += (k(j) - 1.0) * d(j);
    jac(nc + 2, j) = 0.0;
  }
  jac(nc + 1, nc + 1) = 0.0;
  jac(nc + 1, nc + 2) = dg_ds;
  jac(nc + 2, nc + 1) = 0.0;
  jac(nc + 2, nc + 2) = (mode == 0) ? 1.0 : 0.0;
  if (mode != 0) jac(nc + 2, idx) = 1.0;
}

void mixing_psat_newton(int nc, double t, const CompVec& z, const CompVec& d, mixing_vec& x,
                        int mode, double s_spec, int idx, int& status) {
  status = 0;
  const int n = nc + 2;
  CompVec zmix;
  mixing_vec f;
  mixing_mat jac;
  Vec<int, kMixingDim> ipvt;
  for (int it = 1;; ++it) {
    double norm = 0.0;
    fluid.eos_error = 0;
    mixing_psat_residual(nc, t, z, d, x, zmix, mode, s_spec, idx, f, norm);
    // A failed evaluation counts as a residual that is not a number
    if (fluid.eos_error != 0) norm = NAN;
    mixing_psat_jacobian(nc, x, zmix, mode, idx, d, jac);
    int lu_status = 0;
    lu_factor(kMixingDim, n, ipvt.view(), jac.view(), lu_status);
    if (lu_status != 0) {
      // No step: at the trivial solution the pressure column vanishes, so a
      // singular Jacobian there reports the trivial solution
      double b0 = 0.0;
      for (int i = 1; i <= nc; ++i) b0 += x(i) * x(i);
      status = std::sqrt(b0) < kTol ? -1 : -2;
      return;
    }
    lu_solve(kMixingDim, n, ipvt.view(), jac.view(), f.view());

    double a = 0.0, b = 0.0;
    for (int k = 1; k <= n; ++k) {
      x(k) -= f(k);
      a += f(k) * f(k);
    }
    for (int i = 1; i <= nc; ++i) b += x(i) * x(i);
    const double step = std::sqrt(a);

    if (std::sqrt(b) < kTol) {
      status = -1;
      return;
    }
    if (!(norm <= kDivergence) || !(step <= kDivergence)) {
      status = -2;
      return;
    }
    const double p = std::exp(x(nc + 1));
    if (p > kPMax || p < kPMin) {
      status = -3;
      return;
    }
    if (norm <= kTol && step <= kTol) {
      status = (it == kMaxIterations) ? -4 : it;
      return;
    }
    if (it >= kMaxIterations) {
      status = -4;
      return;
    }
  }
}

}  // namespace varnok
