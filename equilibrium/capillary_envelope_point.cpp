// Point equations of the capillary envelope and their Newton corrector.
#include <cmath>

#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

constexpr int kMaxVar = MAXNC + 3;

struct phase_eval {
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
  double z = 0.0;
  int flag = 0;
};
phase_eval eval_x, eval_y;

using VarVec = Vec<double, kMaxVar>;
Mat<double, kMaxVar, kMaxVar> jac;
Vec<int, kMaxVar> pivots;
VarVec work_w, work_wp, work_f0, work_fp, work_fm, work_d, work_g;

// Where a line has become a boundary between two liquids, the phase in
// the vapour's role is liquid-like; when its cubic gains a vapour root, the
// jump to that root would take the phase off the boundary the line
// follows. So a phase in the vapour's role that stood on a liquid-like root
// at the line's last point, its Z there (z_last) nearer its liquid root
// than its vapour root, stays on the liquid root (held), and whether that
// root is its root of lowest Gibbs energy is judged (stable). Else it takes
// its vapour root, or its only root.
[[gnu::noinline]] void evaluate_held(int nc, double z_last, double t, double p, const CompVec& w,
                                     phase_eval& e, bool& held, bool& stable) {
  int kind = 0;
  fugacity_dispatch(nc, 0, 0, kind, t, p, e.z, w, e.lnphi, e.dt, e.dp, e.dn, e.aux);
  const double z_other = e.aux(1), dg = e.aux(2);
  if (!(z_other > 0.0)) {  // a single root
    e.flag = kind == 2 ? -1 : 1;
    return;
  }
  const double z_liq = std::min(e.z, z_other), z_vap = std::max(e.z, z_other);
  held = std::fabs(z_last - z_liq) < std::fabs(z_last - z_vap);
  const double z_want = held ? z_liq : z_vap;
  if (held) stable = e.z == z_liq || !(dg > kGibbsTie);
  if (e.z != z_want)
    fugacity_dispatch(nc, 0, held ? 1 : 2, kind, t, p, e.z, w, e.lnphi, e.dt, e.dp, e.dn, e.aux);
  e.flag = held ? -1 : 1;
}

// Z and ln phi of phase w at (t, p) on root selector sel (1 the liquid
// root, else the vapour root), a phase in the vapour's role held as above.
// flag as the dispatcher's for the selector asked: -1 where the root taken
// is liquid-like.
inline void evaluate_phase(int nc, int sel, bool vapour_role, double z_last, double t, double p,
                           const CompVec& w, phase_eval& e, bool& held, bool& stable) {
  held = false;
  stable = true;
  // Only the cubics give the other root and the Gibbs-energy difference.
  if (sel > 0 || !vapour_role || !(z_last > 0.0) || fluid.eos_model >= 4) {
    fugacity_dispatch(nc, 0, sel > 0 ? 1 : 2, e.flag, t, p, e.z, w, e.lnphi, e.dt, e.dp, e.dn,
                      e.aux);
    return;
  }
  evaluate_held(nc, z_last, t, p, w, e, held, stable);
}

}  // namespace

void capillary_initial_point(int nc, VecView<const double> z, double beta, double& t, double p,
                             VecView<double> k) {
  wilson_line_temperature(nc, z, beta, p, kWilsonEnvelope, t, k);
}

void capillary_envelope_residual(int nc, int q, VecView<const double> u, double r, int s,
                                 double spec, VecView<const double> z, double beta,
                                 VecView<double> f, int& status) {
  capillary_roots roots = capillary_roots_of(q);
  capillary_envelope_residual(nc, q, roots, u, r, s, spec, z, beta, f, status);
}

void capillary_envelope_residual(int nc, int q, capillary_roots& roots, VecView<const double> u,
                                 double r, int s, double spec, VecView<const double> z, double beta,
                                 VecView<double> f, int& status) {
  const double t = std::exp(u(nc + 1));
  const double p_x = std::exp(u(nc + 2));
  const double p_y = std::exp(u(nc + 3));
  if (p_x > 2000.0 || p_y > 2000.0 || t > 1000.0 || !(r > 0.0) || !std::isfinite(r)) {
    status = -1;
    return;
  }
  CompVec x, y;
  for (int i = 1; i <= nc; ++i) {
    const double k = std::exp(u(i));
    x(i) = z(i) / (1.0 - beta + beta * k);
    y(i) = k * x(i);
  }
  evaluate_phase(nc, roots.sel_x, q != 0, roots.z_last_x, t, p_x, x, eval_x, roots.held_x,
                 roots.stable_x);
  evaluate_phase(nc, roots.sel_y, q == 0, roots.z_last_y, t, p_y, y, eval_y, roots.held_y,
                 roots.stable_y);
  roots.flag_x = eval_x.flag;
  roots.flag_y = eval_y.flag;
  // A flag of -1 on a liquid selector, or of 1 on a vapour one, is a
  // vapour-like root.
  const bool liquid_like_x = (roots.sel_x > 0) == (eval_x.flag > 0);
  const bool liquid_like_y = (roots.sel_y > 0) == (eval_y.flag > 0);
  roots.z_liquid_x = q != 0 && liquid_like_x ? eval_x.z : 0.0;
  roots.z_liquid_y = q == 0 && liquid_like_y ? eval_y.z : 0.0;
  const double rho_x = molar_density(nc, x, eval_x.z, t, p_x);
  const double rho_y = molar_density(nc, y, eval_y.z, t, p_y);
  double sigma = 0.0;
  ift_macleod_sugden(nc, x.view(), rho_x, y.view(), rho_y, sigma);
  double pcap = capillary_pressure_atm(std::abs(sigma), r);
  if (q == 1) pcap = -pcap;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    f(i) = u(i) + u(nc + 3) - u(nc + 2) + eval_y.lnphi(i) - eval_x.lnphi(i);
    sum += x(i) - y(i);
  }
  f(nc + 1) = sum;
  f(nc + 2) = pcap - (p_y - p_x);
  f(nc + 3) = u(s) - spec;
}

void capillary_envelope_newton(int nc, int q, VecView<const double> u_in, double r, int s,
                               double spec, VecView<const double> z, double beta, VecView<double> u,
                               VecView<double> t, double& err, int& status, int check) {
  capillary_roots roots = capillary_roots_of(q);
  capillary_envelope_newton(nc, q, roots, u_in, r, s, spec, z, beta, u, t, err, status, check);
}

void capillary_envelope_newton(int nc, int q, capillary_roots& roots, VecView<const double> u_in,
                               double r, int s, double spec, VecView<const double> z, double beta,
                               VecView<double> u, VecView<double> t, double& err, int& status,
                               int check) {
  const int nv = nc + 3, nr = nc + 2;
  VarVec& w = work_w;
  for (int j = 1; j <= nv; ++j) w(j) = u_in(j);
  w(s) = spec;
  err = 1.0;
  status = 0;
  int iterations = 0;
  double err_prev = 1.0;
  capillary_envelope_residual(nc, q, roots, w.view(), r, s, spec, z, beta, work_f0.view(), status);
  if (status < 0) return;
  while (err > 1e-12 && iterations < 7) {
    ++iterations;
    double resq = 0.0;
    for (int j = 1; j <= nv; ++j) {
      work_wp = w;
      work_wp(j) = w(j) + 1e-6;
      capillary_envelope_residual(nc, q, roots, work_wp.view(), r, s, spec, z, beta, work_fp.view(),
                                  status);
      if (status < 0) return;
      work_wp(j) = w(j) - 1e-6;
      capillary_envelope_residual(nc, q, roots, work_wp.view(), r, s, spec, z, beta, work_fm.view(),
                                  status);
      if (status < 0) return;
      for (int i = 1; i <= nv; ++i) {
        const double d = (work_fp(i) - work_fm(i)) * 500000.0;
        jac(i, j) = std::abs(d) < 1e-6 ? 0.0 : d;
      }
      resq += work_f0(j) * work_f0(j);
    }
    // Reduce to the first nc + 2 rows; position s now stands for u_nc+3.
    for (int i = 1; i <= nr; ++i) work_g(i) = -jac(i, s);
    if (s != nv)
      for (int i = 1; i <= nr; ++i) jac(i, s) = jac(i, nv);
    lu_factor_env(kMaxVar, nr, pivots.view(), jac.view());
    for (int i = 1; i <= nr; ++i) work_d(i) = work_f0(i);
    work_d(nv) = 0.0;
    lu_solve_env(kMaxVar, nr, pivots.view(), jac.view(), work_d.view());
    work_d(nv) = work_d(s);
    work_d(s) = 0.0;
    double stsq = 0.0;
    for (int j = 1; j <= nv; ++j) {
      w(j) -= work_d(j);
      if (std::abs(work_d(j)) >= 1e-20) stsq += work_d(j) * work_d(j);
    }
    err = std::sqrt(stsq * resq);
    if (check == 1 && (err > 0.01 || err > err_prev)) {
      status = -2;
      return;
    }
    err_prev = err;
    capillary_envelope_residual(nc, q, roots, w.view(), r, s, spec, z, beta, work_f0.view(),
                                status);
    if (status < 0) return;
  }
  if (err > 1e-12) {
    status = -3;
    return;
  }
  if (std::isnan(err)) {
    status = -4;
    return;
  }
  for (int j = 1; j <= nv; ++j) u(j) = w(j);
  lu_solve_env(kMaxVar, nr, pivots.view(), jac.view(), work_g.view());
  for (int i = 1; i <= nr; ++i)
    if (i != s) t(i) = work_g(i);
  if (s <= nr) t(nv) = work_g(s);
  t(s) = 1.0;
  for (int j = nc + 1; j <= nv; ++j)
    if (std::abs(t(j)) > 1000.0) t(j) = 0.0;
  status = iterations;
}

}  // namespace varnok
