#include "miscibility/tieline_system.h"

#include <algorithm>
#include <cmath>

#include "miscibility/mmp_work.h"
#include "thermo/fugacity.h"

namespace varnok {

namespace {

constexpr double kHeldOnTieline = 1e-10;  // mole fraction below which a tie-line lacks a component

constexpr double kMaxLnPhiSq = 2500.0;  // |ln phi| above 50 is taken as a failed evaluation

// The balance rows of block t and their Jacobian entries.
void balance_rows(mmp_work_record& w, int nc, int t, const CompVec& z_oil, VecView<double> r,
                  MatView<double> jac) {
  const int nb = w.mmp_nb;
  VecView<double> u = w.block(w.tl_unknowns_work, t);
  const double s = u(nb);
  if (t == 1) {
    for (int m = 1; m <= nc - 1; ++m) {
      const double x = u(m), y = u(nc + m);
      r(m) = s * y + (1.0 - s) * x - z_oil(m);
      jac(m, m) = 1.0 - s;
      jac(m, nc + m) = s;
      jac(m, nb) = y - x;
    }
    return;
  }
  VecView<double> prev = w.block(w.tl_unknowns_work, t - 1);
  const double a = w.tl_alpha_work(t - 1);
  for (int m = 1; m <= nc - 1; ++m) {
    const double x = u(m), y = u(nc + m), xp = prev(m), yp = prev(nc + m);
    r(m) = s * yp + (1.0 - s) * x - (1.0 - a) * xp - a * y;
    jac(m, m) = 1.0 - s;
    jac(m, nc + m) = -a;
    jac(m, nb) = yp - x;
    w.tl_dfdalpha(m, t) = xp - y;
  }
  w.tl_coupling(t - 1, 1) = -(1.0 - a);
  w.tl_coupling(t - 1, 2) = s;
}

}  // namespace

void mmp_tieline_system(int nc, double p, double t, const CompVec& z_oil, const CompVec& z_gas,
                        MatView<double> resid, int& status) {
  status = -1;
  mmp_work_record& w = mmp_work;
  if (!w.allocated || w.alloc_failed) return;
  const int nb = w.mmp_nb;
  for (int j = 1; j <= nc; ++j) {
    for (int r = 1; r <= nb; ++r) {
      w.tl_dfdp(r, j) = 0.0;
      w.tl_dfdalpha(r, j) = 0.0;
    }
  }
  // Of each diagonal block only the entries below stay zero; the fugacity
  // rows of the x and y columns are all written by the loop further down.
  for (int j = 1; j <= nc - 1; ++j) {
    MatView<double> jac = w.tl_block_jac.slice(j);
    for (int k = 1; k <= 2 * nc; ++k)
      for (int r = 1; r <= nc + 1; ++r) jac(r, k) = 0.0;
    for (int r = 1; r <= nb; ++r) jac(r, nb) = 0.0;
  }

  eos_output_block& liq = fluid.eos_out1;
  eos_output_block& vap = fluid.eos_out2;
  CompVec x, y;
  for (int tl = 1; tl <= nc - 1; ++tl) {
    MatView<double> jac = w.tl_block_jac.slice(tl);
    VecView<double> r = resid.col(tl);
    VecView<double> u = w.block(w.tl_unknowns_work, tl);
    balance_rows(w, nc, tl, z_oil, r, jac);

    double nx = 0.0, ny = 0.0;
    for (int i = 1; i <= nc; ++i) {
      x(i) = u(i);
      y(i) = u(nc + i);
      nx += x(i);
      ny += y(i);
    }
    r(nc) = nx - 1.0;
    r(nc + 1) = ny - 1.0;
    for (int j = 1; j <= nc; ++j) {
      jac(nc, j) = 1.0;
      jac(nc + 1, nc + j) = 1.0;
    }

    // Fugacities of the two ends; the composition matrix is n dln phi/dn
    // of the normalised phase, divided by the phase's sum for d/dx_j.
    fluid.eos_error = 0;
    int flag = 0;
    double z_l = 0.0, z_v = 0.0;
    eos_fugacity(3, 0, flag, t, p, z_l, x, liq.lnphi, liq.dlnphi_dt, liq.dlnphi_dp, liq.dlnphi_dn,
                 liq.aux);
    eos_fugacity(3, 0, flag, t, p, z_v, y, vap.lnphi, vap.dlnphi_dt, vap.dlnphi_dp, vap.dlnphi_dn,
                 vap.aux);
    if (fluid.eos_error == 1) return;

    for (int i = 1; i <= nc; ++i) {
      const double lx = liq.lnphi(i), ly = vap.lnphi(i);
      // A non-finite ln phi fails here too.
      if (!(lx * lx <= kMaxLnPhiSq) || !(ly * ly <= kMaxLnPhiSq)) return;
      const double phi_l = std::exp(lx), phi_v = std::exp(ly);
      const int row = nc + 1 + i;
      r(row) = x(i) * phi_l - y(i) * phi_v;
      const double fl = x(i) * phi_l / nx, fv = y(i) * phi_v / ny;
      for (int j = 1; j <= nc; ++j) {
        jac(row, j) = fl * liq.dlnphi_dn(i, j);
        jac(row, nc + j) = -fv * vap.dlnphi_dn(i, j);
      }
      jac(row, i) += phi_l;
      jac(row, nc + i) -= phi_v;
      w.tl_dfdp(row, tl) = x(i) * phi_l * liq.dlnphi_dp(i) - y(i) * phi_v * vap.dlnphi_dp(i);
    }
  }

  // Gas balance: the gas on the last tie-line at alpha_{nc-1}
  if (nc >= 2) {
    VecView<double> last = w.block(w.tl_unknowns_work, nc - 1);
    const double a = w.tl_alpha_work(nc - 1);
    for (int m = 1; m <= nc - 1; ++m) {
      const double xl = last(m), yl = last(nc + m);
      resid(m, nc) = (1.0 - a) * xl + a * yl - z_gas(m);
      w.tl_dfdalpha(m, nc) = yl - xl;
    }
    w.tl_coupling(nc - 1, 1) = 1.0 - a;
    w.tl_coupling(nc - 1, 2) = a;
  }
  status = 0;
}

void mmp_tieline_extremum(int nc, double /*t*/, double /*p*/, VecView<double> lengths, int& k,
                          double& length, int& i, double& lnk) {
  mmp_work_record& w = mmp_work;
  if (!w.allocated || w.alloc_failed) return;
  k = 1;
  for (int t = 1; t <= nc - 1; ++t) {
    VecView<double> u = w.block(w.tl_unknowns, t);
    double s = 0.0;
    for (int j = 1; j <= nc; ++j) {
      const double d = u(j) - u(nc + j);
      s += d * d;
    }
    lengths(t) = std::sqrt(s);
    if (t == 1 || lengths(t) < lengths(k)) k = t;
  }
  length = nc >= 2 ? lengths(k) : 0.0;

  i = 1;
  if (nc < 2) {
    lnk = 0.0;
    return;
  }
  VecView<double> u = w.block(w.tl_unknowns, k);
  bool found = false;
  double k_min = 0.0;
  for (int j = 1; j <= nc; ++j) {
    // A component the tie-line holds in neither phase (it lies on a face of
    // the composition space) has a K of rounding noise.
    if (!(u(nc + j) > 1e-15) || !(std::max(u(j), u(nc + j)) >= kHeldOnTieline)) continue;
    const double kj = u(nc + j) / u(j);
    if (!found || kj < k_min) {
      k_min = kj;
      i = j;
      found = true;
    }
  }
  lnk = std::log(u(nc + i) / u(i));
}

bool mmp_tieline_lacks(int k, int j) {
  const mmp_work_record& w = mmp_work;
  const int n = (w.mmp_nb - 1) / 2;
  const std::ptrdiff_t base = std::ptrdiff_t(k - 1) * w.mmp_nb;
  return std::max(w.tl_unknowns(base + j), w.tl_unknowns(base + n + j)) < kOnFace;
}

bool mmp_tieline_on_face(int k) {
  const int n = (mmp_work.mmp_nb - 1) / 2;
  for (int j = 1; j <= n; ++j)
    if (mmp_tieline_lacks(k, j)) return true;
  return false;
}

}  // namespace varnok
