// Pore flash: successive substitution with the capillary pressure brought in
// step by step, a damped Newton solution, and a stability-test fallback.
#include "equilibrium/pore_flash.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "equilibrium/capillary_saturation.h"
#include "equilibrium/multiphase_flash.h"
#include "equilibrium/multiphase_state.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/present_components.h"
#include "equilibrium/pt_flash.h"
#include "equilibrium/stability_test.h"
#include "equilibrium/stability_trials.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

constexpr int kLowestG = 0;
constexpr int kLiquidRoot = 1;
constexpr int kVapourRoot = 2;  // the dispatcher takes any value but 0 and 1 as the vapour root
constexpr int kNewtonIterations = 20;
// The damping is raised by 1.25 a time, and after so many raises by 4: a
// step that needs it raised by more than 1.25^8 ~ 6 within one iteration
// lies where the damped steps stall (each raise costs a factorisation).
// Beyond 1.25^60 ~ 6e5 no useful step exists.
constexpr int kSlowRaises = 8;
constexpr double kFastRaise = 4.0;
// Raises of the damping after which a step whose large-damping limit is
// uphill is given up: so far a step can still turn downhill before that limit
// (found after five raises), past it the raises only approach the limit.
constexpr int kUphillRaises = 6;
// A damped step found after more factorizations than this (the damping
// raised five times, by 1.25^5 ~ 3, or four times after a failed undamped
// try) is a hard one.
constexpr int kHardStepFactorizations = 5;
const double kDampingSpan = std::pow(1.25, 60);
constexpr int kThirdStagePasses = 2000;
// Refinement of an accepted Newton split: residuals of 1e-12 (ln f and
// atm) or steps of 1e-11 in ln(beta y) and ln P are rounding level.
constexpr double kRefinedNorm = 1e-24;
constexpr double kRefinedStep = 1e-11;
constexpr int kRefineIterations = 30;
constexpr double kStalledNorm = 1e-20;
constexpr double kRefineDifference = 1e-8;
// A vapour that falls below this share of itself in each of so many steps in
// a row, to below this amount, is vanishing from the split.
constexpr double kVanishingRatio = 0.8;
constexpr int kVanishingSteps = 3;
constexpr double kVanishingAmount = 1e-2;
// Residual norm below which a full step is tried (kept only where it lowers
// the norm): with a small vapour amount moved linearly the full step holds
// from residuals of about 0.3 in ln f.
constexpr double kFullStepNorm = 1e-1;
constexpr int kStalledSteps = 3;         // refinement steps in a row that do not halve the norm
constexpr int kNoNewLowSteps = 8;        // damped steps without a new lowest norm
constexpr double kCreepingShare = 1e-2;  // a searched step lowering the norm by less creeps
// Below this share of itself the linear model of the vapour amount is no
// longer trusted: the step in ln beta stands.
constexpr double kLinearAmountFloor = 1e-4;
constexpr double kLinearAmountFrom = 1e-2;  // |d ln beta| from which beta moves linearly
// Stop of the last substitution: ln f residuals of 1e-10 and a solved phase
// pressure that moves by less than 1e-10 of itself per pass.
constexpr double kSubstitutionResidual = 1e-20;
constexpr double kSubstitutionPressure = 1e-10;
// Newton inside the last substitution: tried once, after this many passes
// with residuals this small; its split is taken only within these shifts of
// beta and of the squared composition change per squared phase difference.
constexpr int kNewtonAfterPasses = 50;
constexpr double kNewtonResidual = 1e-6;
constexpr double kNewtonBetaShift = 1e-2;
constexpr double kNewtonSplitShift = 1e-2;
// A substitution still creeping at its last pass goes on, this many passes
// at a time and up to this many in all, while it closes in (next to a
// critical point it can need millions, at under a microsecond each). Where
// it has still not converged, beta sampled every stride tells where it
// goes: a Newton split from its last split is taken where it lies along the
// creep, within this share of the shift the last three samples extrapolate
// to (and this much beta besides, rounding level).
constexpr int kCreepCheck = 1000;
constexpr int kCreepPasses = 400000;
constexpr int kCreepStride = 100;
constexpr double kCreepShare = 0.5;
constexpr double kCreepBeta = 1e-6;
// The Wilson constants of the substitution and of the stability test.
constexpr double kFlashWilson = 5.371;
constexpr double kStabilityWilson = 5.37;
constexpr double kLowestTrialPressure = 0.01;  // atm, of the liquid-like trial
constexpr double kHeldPressure = 1e-10;        // relative: the rounding of exp(ln P)

struct eos_eval {
  CompVec lnphi, dlnphi_dt, dlnphi_dp, aux;
  CompMat dlnphi_dn;
  double z = 0.0;
  int phase = 0;
  // slopes: with d ln phi/dP, n d ln phi_i/dn_j and dP/dv' (aux 8) as well.
  void run(int nc, int sel, double t, double p, const CompVec& x, bool slopes = false) {
    if (slopes)
      fugacity_dispatch_dp(nc, sel, phase, t, p, z, x.view(), true, lnphi, dlnphi_dt, dlnphi_dp,
                           dlnphi_dn, aux);
    else
      fugacity_dispatch(nc, 1, sel, phase, t, p, z, x, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
  }
};

eos_eval eval_x, eval_y, eval_feed;

// The cubic models give dP/dv' beside the ln phi derivatives, which the
// analytic Jacobian needs for the densities of the capillary term.
bool analytic_jacobian_model() { return fluid.eos_model != 4 && fluid.eos_model < 5; }

double sum_sq_diff(int nc, const CompVec& a, const CompVec& b) {
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += (a(i) - b(i)) * (a(i) - b(i));
  return s;
}

void raise_ramp(double& ramp) {
  if (ramp < 0.99) ramp += 0.1;
}

bool usable_radius(double r) { return std::isfinite(r) && r > 0.0; }

void one_phase(int nc, const CompVec& z, double p, CompVec& x, CompVec& y, double& p_x, double& p_y,
               double& beta, int& flag) {
  for (int i = 1; i <= nc; ++i) x(i) = y(i) = z(i);
  beta = 0.0;
  p_x = p_y = p;
  flag = 0;
}

}  // namespace

namespace {

double capillary_from_densities(int nc, double r, const CompVec& x, double rho_x, const CompVec& y,
                                double rho_y) {
  double sigma = 0.0;
  ift_macleod_sugden(nc, x.view(), rho_x, y.view(), rho_y, sigma);
  return capillary_pressure_atm(sigma, r);
}

}  // namespace

double pore_capillary_pressure(int nc, double t, double r, const CompVec& x, double z_x, double p_x,
                               const CompVec& y, double z_y, double p_y) {
  const double rho_x = molar_density(nc, x, z_x, t, p_x);
  const double rho_y = molar_density(nc, y, z_y, t, p_y);
  return capillary_from_densities(nc, r, x, rho_x, y, rho_y);
}

namespace {

// The derivatives of one phase's parachor-weighted molar density
// rho sum_i P_i c_i (the phase's share of the Macleod-Sugden sum) by its
// mole numbers, n in all at composition c, and by ln P. V = sum n_k
// (vbar_k - c_k) with the partial molar volumes vbar_k = R T (d ln phi_k/dP +
// 1/P) and the shifts c_k; dv/dP = R / (dP/dv') at fixed composition.
void parachor_density_slopes(int nc, double t, double p, const CompVec& c, double n, double rho,
                             const eos_eval& e, CompVec& d_dn, double& d_dlnp) {
  d_dlnp = 0.0;
  for (int j = 1; j <= nc; ++j) d_dn(j) = 0.0;
  // A failed density enters the tension as 0, whatever the state.
  if (!(rho > 0.0) || e.aux(8) == 0.0) return;
  double a = 0.0;
  for (int i = 1; i <= nc; ++i) a += fluid.parachor(i) * c(i);
  const double rt = kGasConstant * t, inv_p = 1.0 / p, ra = rho * a;
  for (int j = 1; j <= nc; ++j) {
    const double vbar = rt * (e.dlnphi_dp(j) + inv_p) - volume_shift(j, 1.0);
    d_dn(j) = rho / n * (fluid.parachor(j) - ra * vbar);
  }
  d_dlnp = -p * ra * rho * kGasConstant / e.aux(8);
}

// dF/du at the point split_step has just evaluated: v the mole numbers
// exp(u) by component, n_x and n_y the phases' amounts, rho their shifted
// molar densities; rows and columns over the held components.
void split_jacobian(int nc, const present_components& held, int mode, bool liquid_vars, double t,
                    double r, const CompVec& v, const CompVec& x, const CompVec& y, double n_x,
                    double n_y, double p_x, double p_y, double rho_x, double rho_y,
                    DynMat<double>& jac) {
  CompVec sx, sy;
  double sx_p = 0.0, sy_p = 0.0;
  parachor_density_slopes(nc, t, p_x, x, n_x, rho_x, eval_x, sx, sx_p);
  parachor_density_slopes(nc, t, p_y, y, n_y, rho_y, eval_y, sy, sy_p);
  // sigma = s^4 with s = sum P_i (rho_x x_i - rho_y y_i); Pcap is linear in sigma.
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += fluid.parachor(i) * (rho_x * x(i) - rho_y * y(i));
  const double dpcap_ds = capillary_pressure_atm(4.0 * s * s * s, r);
  const int np = held.count, n1 = np + 1;
  // u_l moves the phase it counts by m and the other phase by -m.
  const double sign = liquid_vars ? -1.0 : 1.0;
  const double inv_nx = 1.0 / n_x, inv_ny = 1.0 / n_y;
  for (int l = 1; l <= np; ++l) {
    const int j = held.index(l);
    const double m = sign * v(j);  // d n_y,j / d u_l
    const double mx = m * inv_nx, my = m * inv_ny;
    // d(ln c_i + ln phi_i)/d n_j = (delta_ij / c_i - 1 + n d ln phi_i/d n_j) / n
    for (int k = 1; k <= np; ++k) {
      const int i = held.index(k);
      jac(k, l) = -(mx * (eval_x.dlnphi_dn(i, j) - 1.0) + my * (eval_y.dlnphi_dn(i, j) - 1.0));
    }
    jac(l, l) -= mx / x(j) + my / y(j);
    jac(n1, l) = -m * dpcap_ds * (sx(j) + sy(j));
  }
  // The solved pressure: Py in mode 1, Px in mode 0.
  if (mode == 1) {
    for (int k = 1; k <= np; ++k) jac(k, n1) = -(1.0 + p_y * eval_y.dlnphi_dp(held.index(k)));
    jac(n1, n1) = -p_y - dpcap_ds * sy_p;
  } else {
    for (int k = 1; k <= np; ++k) jac(k, n1) = 1.0 + p_x * eval_x.dlnphi_dp(held.index(k));
    jac(n1, n1) = p_x + dpcap_ds * sx_p;
  }
}

// The residuals at u, whose first entries are the logarithms of the
// vapour mole numbers of the held components or, with liquid_vars, of their
// liquid mole numbers; the components the feed lacks stay at 0 in both
// phases and have no equation. With jac, under a model that gives the
// slopes, also dF/du. False, with report set, where the phases are identical.
bool split_step(int nc, const present_components& held, int mode, bool liquid_vars, double t,
                double r, const CompVec& z, VecView<const double> u, CompVec& x, CompVec& y,
                double& beta, VecView<double> f, double& norm, pore_point& point, int& report,
                DynMat<double>* jac = nullptr) {
  const int np = held.count;
  const double p_x = std::exp(mode == 1 ? u(np + 2) : u(np + 1));
  const double p_y = std::exp(mode == 1 ? u(np + 1) : u(np + 2));
  CompVec v;
  double s = 0.0;
  for (int k = 1; k <= np; ++k) {
    const int i = held.index(k);
    v(i) = std::exp(u(k));
    s += v(i);
  }
  if (liquid_vars) {
    beta = 1.0 - s;
    for (int i = 1; i <= nc; ++i) {
      x(i) = v(i) / s;
      y(i) = (z(i) - v(i)) / beta;
    }
  } else {
    beta = s;
    for (int i = 1; i <= nc; ++i) {
      y(i) = v(i) / beta;
      x(i) = (z(i) - v(i)) / (1.0 - beta);
    }
  }
  if (sum_sq_diff(nc, x, y) < 1e-7) {
    report = -1;
    return false;
  }
  const bool slopes = jac != nullptr && analytic_jacobian_model();
  eval_x.run(nc, kLiquidRoot, t, p_x, x, slopes);
  eval_y.run(nc, kVapourRoot, t, p_y, y, slopes);
  point = {p_x, p_y, eval_x.z, eval_y.z};
  const double rho_x = molar_density(nc, x, eval_x.z, t, p_x);
  const double rho_y = molar_density(nc, y, eval_y.z, t, p_y);
  const double pcap = capillary_from_densities(nc, r, x, rho_x, y, rho_y);
  const double ln_px = std::log(p_x), ln_py = std::log(p_y);
  norm = 0.0;
  for (int k = 1; k <= np; ++k) {
    const int i = held.index(k);
    f(k) = (std::log(x(i)) + ln_px + eval_x.lnphi(i)) - (std::log(y(i)) + ln_py + eval_y.lnphi(i));
    norm += f(k) * f(k);
  }
  f(np + 1) = p_x + pcap - p_y;
  norm += f(np + 1) * f(np + 1);
  if (slopes)
    split_jacobian(nc, held, mode, liquid_vars, t, r, v, x, y, liquid_vars ? s : 1.0 - beta, beta,
                   p_x, p_y, rho_x, rho_y, *jac);
  return true;
}

// A step cut below 2^-10 of the Newton step only creeps along a valley of
// the norm (below 1 % a step): the search ends there.
constexpr int kLineSearchHalvings = 10;

// u -= alpha d, with the vapour amount beta moved linearly where the
// unknowns are the vapour mole numbers and beta < 0.5: near a vanishing
// vapour the residuals are close to linear in beta and exponential in
// ln beta, so that steps in ln beta would shrink it by about e each time
// towards a small root. d ln beta = sum y_i du_i; where the linear model puts
// beta at or below 0 the logarithmic step stands. (The liquid unknowns, taken
// with beta near 1 next to a critical point, keep their logarithmic steps:
// there the linear one overshoots.)
void newton_move(const present_components& held, bool liquid_vars, const CompVec& y, double beta,
                 DynVec<double>& u, const DynVec<double>& d, double alpha) {
  const int np = held.count;
  for (int k = 1; k <= np + 1; ++k) u(k) -= alpha * d(k);
  if (liquid_vars || !(beta < 0.5)) return;
  double dln = 0.0;
  for (int k = 1; k <= np; ++k) dln -= alpha * y(held.index(k)) * d(k);
  // Small moves are the same either way to second order: they keep the
  // logarithmic step, so that a split refined from close by ends where it did.
  if (std::abs(dln) < kLinearAmountFrom || !(1.0 + dln > kLinearAmountFloor)) return;
  const double shift = std::log1p(dln) - dln;
  for (int k = 1; k <= np; ++k) u(k) += shift;
}

// u -= alpha d along the undamped Newton direction J d = F, alpha halved
// from 1 until the residual norm falls below the current one. On success
// u, f, norm, x, y, beta, point hold the new point, jac its analytic
// Jacobian where the model gives one, and step the largest entry of the full
// Newton step (a short step is no sign of convergence); on failure nothing
// is changed.
bool newton_line_search(int nc, const present_components& held, int mode, bool liquid_vars,
                        double t, double r, const CompVec& z, DynMat<double>& jac,
                        DynVec<double>& f, DynVec<double>& u, CompVec& x, CompVec& y, double& beta,
                        double& norm, pore_point& point, double& step) {
  const int n = held.count + 1;
  DynMat<double> m = jac, jt(n, n);
  DynVec<int> ipvt(n);
  int lu_status = 0;
  lu_factor(n, n, ipvt.view(), m.view(), lu_status);
  if (lu_status != 0) return false;
  DynVec<double> d = f, ut(n + 1), ft(n);
  lu_solve(n, n, ipvt.view(), m.view(), d.view());
  double big = 0.0;
  for (int i = 1; i <= n; ++i) big = std::max(big, std::abs(d(i)));
  double alpha = 1.0;
  for (int h = 0; h <= kLineSearchHalvings; ++h, alpha *= 0.5) {
    ut = u;
    newton_move(held, liquid_vars, y, beta, ut, d, alpha);
    CompVec xt, yt;
    double bt = 0.0, nt = 0.0;
    pore_point pt;
    int rep = 0;
    ft = f;
    // The slopes only at the point taken.
    split_step(nc, held, mode, liquid_vars, t, r, z, ut.view(), xt, yt, bt, ft.view(), nt, pt, rep);
    if (rep != 0 || !std::isfinite(nt) || !(bt > 0.0 && bt < 1.0)) continue;
    if (nt < norm) {
      if (analytic_jacobian_model())
        split_step(nc, held, mode, liquid_vars, t, r, z, ut.view(), xt, yt, bt, ft.view(), nt, pt,
                   rep, &jt);
      u = ut;
      f = ft;
      x = xt;
      y = yt;
      beta = bt;
      norm = nt;
      point = pt;
      if (analytic_jacobian_model()) jac = jt;
      step = big;
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// The public residual routines take u, F and the Jacobian by component;
// the solve packs them over the held components. A component the feed
// lacks has F_i = 0 and no slope.
void step_by_component(int nc, int mode, bool liquid_vars, double t, double r, const CompVec& z,
                       VecView<const double> u, CompVec& x, CompVec& y, double& beta,
                       VecView<double> f, double& norm, pore_point& point, int& report,
                       DynMat<double>* jac) {
  const present_components held = present_in(nc, z);
  if (held.all(nc)) {
    split_step(nc, held, mode, liquid_vars, t, r, z, u, x, y, beta, f, norm, point, report, jac);
    return;
  }
  const int np = held.count;
  DynVec<double> up(np + 2), fp(np + 1);
  DynMat<double> jp(np + 1, np + 1);
  const auto full = [&](int k) { return k <= np ? held.index(k) : nc + (k - np); };
  for (int k = 1; k <= np + 2; ++k) up(k) = u(full(k));
  if (!split_step(nc, held, mode, liquid_vars, t, r, z, up.view(), x, y, beta, fp.view(), norm,
                  point, report, jac != nullptr ? &jp : nullptr))
    return;
  for (int i = 1; i <= nc; ++i) f(i) = 0.0;
  for (int k = 1; k <= np + 1; ++k) f(full(k)) = fp(k);
  if (jac == nullptr || !analytic_jacobian_model()) return;
  for (int j = 1; j <= nc + 1; ++j)
    for (int i = 1; i <= nc + 1; ++i) (*jac)(i, j) = 0.0;
  for (int l = 1; l <= np + 1; ++l)
    for (int k = 1; k <= np + 1; ++k) (*jac)(full(k), full(l)) = jp(k, l);
}

}  // namespace

void pore_flash_step(int nc, int mode, double t, double r, const CompVec& z,
                     VecView<const double> u, CompVec& x, CompVec& y, double& beta,
                     VecView<double> f, double& norm, pore_point& point, int& report) {
  step_by_component(nc, mode, false, t, r, z, u, x, y, beta, f, norm, point, report, nullptr);
}

bool pore_flash_step_jacobian(int nc, int mode, bool liquid_vars, double t, double r,
                              const CompVec& z, VecView<const double> u, CompVec& x, CompVec& y,
                              double& beta, VecView<double> f, DynMat<double>& jac, double& norm,
                              pore_point& point, int& report) {
  step_by_component(nc, mode, liquid_vars, t, r, z, u, x, y, beta, f, norm, point, report, &jac);
  return analytic_jacobian_model();
}

namespace {

// newton_attempt's status where the vapour vanished from the split.
constexpr int kVanished = 2;

// True where F^T J diag(J)^-1 F <= 0: the damped step's direction for a
// large damping does not lower the linear model's norm |F - J d|^2.
bool limit_uphill(int n, const DynMat<double>& jac, const DynVec<double>& f) {
  // sum_j (F_j / J_jj) (F^T J)_j, by the columns of J.
  double g = 0.0;
  for (int j = 1; j <= n; ++j) {
    // A zero on the diagonal is left undamped: no such limit.
    if (jac(j, j) == 0.0) return false;
    double column = 0.0;
    for (int i = 1; i <= n; ++i) column += f(i) * jac(i, j);
    g += column * f(j) / jac(j, j);
  }
  return std::isfinite(g) && g <= 0.0;
}

// One Newton attempt. Damped: the Levenberg-Marquardt style damping on the
// diagonal, in the vapour mole numbers. Searched: the undamped Newton
// direction with a line search on the norm (it always descends), in the
// mole numbers of the smaller phase.
void newton_attempt(int nc, double t, const CompVec& z, double r, CompVec& x, CompVec& y,
                    double& z_x, double& z_y, double& p_x, double& p_y, double& beta, int mode,
                    bool searched, int& flag, int& status) {
  status = 0;
  flag = 0;
  const present_components held = present_in(nc, z);
  const int np = held.count, n = np + 1;
  DynVec<double> u(np + 2), up(np + 2), f(n), fp(n), fm(n), d(n);
  DynMat<double> jac(n, n), m(n, n);
  DynVec<int> ipvt(n);
  for (int k = 1; k <= np; ++k) u(k) = std::log(beta * y(held.index(k)));
  u(np + 1) = std::log(mode == 1 ? p_y : p_x);
  u(np + 2) = std::log(mode == 1 ? p_x : p_y);
  int report = 0;
  double norm = 0.0, b = beta;
  CompVec xs, ys;
  // With beta near 1 the liquid is a small difference z - beta y whose
  // derivatives the vapour unknowns resolve poorly.
  const bool liquid_vars = searched && beta > 0.5 && beta < 1.0;
  if (liquid_vars)
    for (int k = 1; k <= np; ++k) {
      const int i = held.index(k);
      u(k) = std::log(z(i) - beta * y(i));
    }
  // The point of u: its pressures and Z factors. Under the cubic models
  // each evaluation of u gives jac as well.
  pore_point point;
  const bool analytic = analytic_jacobian_model();
  const auto evaluate = [&](const DynVec<double>& at, CompVec& xe, CompVec& ye, double& be,
                            DynVec<double>& fe, double& ne, pore_point& pe, int& rep,
                            bool with_jac) {
    split_step(nc, held, mode, liquid_vars, t, r, z, at.view(), xe, ye, be, fe.view(), ne, pe, rep,
               with_jac ? &jac : nullptr);
  };
  evaluate(u, xs, ys, b, f, norm, point, report, true);
  if (report != 0) {
    status = 1;
    return;
  }
  double lambda = 0.25;
  // Past the acceptance norm of 1e-8 the split is refined until the residuals
  // or the steps reach rounding: that norm still leaves ln f and Pcap errors
  // of 1e-4, enough to hold a small beta at a boundary and to accept a split
  // creeping onto the trivial solution near a critical point. A refinement
  // that ends on identical phases or runs out of steps is no converged split.
  bool accepted = norm <= 1e-8;
  int refine = 0;
  // Without the analytic slopes (sCPA, the water-and-salt model) the
  // Jacobian is differenced. The refinement differences more finely: with
  // beta near 1 a change of 1e-6 in ln(beta y) moves x by 1e-3 and the steps
  // converge slowly. Liquid unknowns near beta = 1 leave the residuals nearly
  // independent of the total liquid amount (x depends only on the ratios):
  // that derivative is a small sum of large column entries, which central
  // differences of 1e-6 resolve and forward or finer ones lose to truncation
  // or rounding.
  const auto jacobian = [&] {
    if (analytic) return;
    const double du = (accepted && !liquid_vars) ? kRefineDifference : 1e-6;
    for (int j = 1; j <= n; ++j) {
      up = u;
      up(j) += du;
      CompVec xt, yt;
      double bt = 0.0, nt = norm;
      pore_point pt;
      int rep = 0;
      fp = f;
      evaluate(up, xt, yt, bt, fp, nt, pt, rep, false);
      if (liquid_vars) {
        up(j) = u(j) - du;
        fm = f;
        evaluate(up, xt, yt, bt, fm, nt, pt, rep, false);
        for (int i = 1; i <= n; ++i) jac(i, j) = (fp(i) - fm(i)) / (2.0 * du);
      } else {
        for (int i = 1; i <= n; ++i) jac(i, j) = (fp(i) - f(i)) / du;
      }
    }
  };
  double refine_norm = norm, b_prev = b, ratio_prev = 1.0, best_norm = norm;
  int best_at = 0;
  bool hard_before = false;  // the last damped step needed many factorizations
  int stalled = 0, shrinking = 0, creeping = 0, circling = 0, liquid_gone = 0;
  bool full_steps = true;
  // The point before a full step on trial.
  struct {
    DynVec<double> u, f;
    DynMat<double> jac;
    CompVec x, y;
    double b = 0.0, norm = 0.0;
    pore_point point;
  } kept;
  if (!(accepted && norm <= kRefinedNorm)) {
    int k = 0;
    while (true) {
      if (accepted)
        ++refine;
      else
        ++k;
      jacobian();
      const double n0 = norm;
      double predicted = 0.0;
      bool found = false;
      // An accepted split lies where the analytic Jacobian's full step
      // converges quadratically: the refinement tries it undamped first (the
      // damping would make it converge only linearly, at a rate of lambda).
      // So does a step from residuals already small, kept only where it
      // lowers them: the damped steps creep through the same region.
      const bool near_root = !accepted && analytic && full_steps && norm <= kFullStepNorm;
      bool undamped = analytic && (accepted || near_root);
      double raised = 1.0;  // lambda's growth in this iteration
      // Further raises lead towards the limit of the damped step,
      // d -> diag(J)^-1 F / lambda, along which the predicted norm changes
      // by -2 F^T J diag(J)^-1 F / lambda: where that is not negative the
      // limit is uphill and the raises find no step.
      int factorizations = 0;
      for (int raise = 0; !searched && raised <= kDampingSpan; ++raise) {
        if (raise == kUphillRaises && !accepted && limit_uphill(n, jac, f)) break;
        m = jac;
        if (!undamped)
          for (int i = 1; i <= n; ++i) m(i, i) *= (1.0 + lambda);
        int lu_status = 0;
        ++factorizations;
        lu_factor(n, n, ipvt.view(), m.view(), lu_status);
        if (lu_status != 0 && undamped) {
          undamped = false;
          --raise;
          continue;
        }
        if (lu_status != 0) break;
        d = f;
        lu_solve(n, n, ipvt.view(), m.view(), d.view());
        predicted = 0.0;
        for (int i = 1; i <= n; ++i) {
          double ri = f(i);
          for (int j = 1; j <= n; ++j) ri -= jac(i, j) * d(j);
          predicted += ri * ri;
        }
        if (predicted <= n0) {
          found = true;
          break;
        }
        if (undamped) {
          undamped = false;
          --raise;
          continue;
        }
        const double factor = raise < kSlowRaises ? 1.25 : kFastRaise;
        lambda *= factor;
        raised *= factor;
      }
      // A step found only after the damping was raised several times comes
      // from a linear model that predicts poorly; two such steps in a row
      // lie where the damped steps stall off any split.
      const bool hard_step =
          !searched && !accepted && found && factorizations > kHardStepFactorizations;
      if (hard_step && hard_before) {
        status = 1;
        return;
      }
      double step = 0.0;
      if (!found) {
        // Raising lambda on the diagonal need not lead downhill: the damped
        // matrix is no positive multiple of the identity.
        if (!searched) {
          // Converged only when the residuals already stand near rounding.
          if (accepted && norm <= kStalledNorm) break;
          status = 1;
          return;
        }
        if (!newton_line_search(nc, held, mode, liquid_vars, t, r, z, jac, f, u, xs, ys, b, norm,
                                point, step)) {
          if (accepted && norm <= kStalledNorm) break;
          status = 1;
          return;
        }
        // Searched steps that barely lower the norm follow a valley of it
        // off any split: the few steps left could not close it.
        creeping = !accepted && norm > (1.0 - kCreepingShare) * n0 ? creeping + 1 : 0;
        if (creeping >= kStalledSteps) {
          status = 1;
          return;
        }
      } else {
        const bool trial_step = near_root && undamped;
        if (trial_step) {
          kept.u = u, kept.f = f, kept.jac = jac, kept.x = xs, kept.y = ys, kept.b = b;
          kept.norm = norm, kept.point = point;
        }
        newton_move(held, liquid_vars, ys, b, u, d, 1.0);
        for (int i = 1; i <= n; ++i) step = std::max(step, std::abs(d(i)));
        report = 0;
        evaluate(u, xs, ys, b, f, norm, point, report, true);
        if (trial_step && (report != 0 || !(norm < n0))) {
          // The full step did not help: back to the damped ones, from here.
          u = kept.u, f = kept.f, jac = kept.jac, xs = kept.x, ys = kept.y, b = kept.b;
          norm = kept.norm, point = kept.point;
          report = 0;
          full_steps = false;
          --k;
          continue;
        }
        hard_before = hard_step;
        if (accepted && report != 0) {
          status = 1;
          return;
        }
        // A damped step onto identical phases has left every split behind:
        // from there it only circles about the trivial solution.
        if (!searched && !accepted && report != 0) {
          status = 1;
          break;
        }
        // No step is found from residuals that are not finite.
        if (!searched && !accepted && !std::isfinite(norm)) {
          status = 1;
          return;
        }
        if (predicted / norm > 0.5) lambda *= 0.5;
      }
      // With the vapour mole numbers' logs as unknowns, a root at beta <= 0
      // lies where they cannot go: beta then falls by a constant factor
      // each step, without end.
      if (!liquid_vars) {
        // A full step moves beta linearly onto a small root beta* > 0; where
        // the linear model puts beta* at or below 0 the step in ln(beta y)
        // multiplies beta by about exp(beta*/beta - 1): a ratio that rises
        // towards 1 for beta* > 0 and falls for beta* < 0. A step whose ratio
        // does not fall is no sign of vanishing. Damped steps tell nothing by
        // their ratio.
        const double b_before = b_prev;
        const double ratio = b / b_prev;
        const bool settling = searched && ratio >= ratio_prev;
        shrinking = ratio < kVanishingRatio && !settling ? shrinking + 1 : 0;
        ratio_prev = ratio;
        b_prev = b;
        // The liquid's amount 1 - beta below 0 and falling step after step:
        // the damped steps run off towards beta -> infinity, where the
        // phases become identical.
        liquid_gone = !searched && !accepted && b > 1.0 && b > b_before ? liquid_gone + 1 : 0;
        if (liquid_gone >= kVanishingSteps) {
          status = 1;
          break;
        }
        if (shrinking >= kVanishingSteps && b < kVanishingAmount) {
          status = kVanished;
          return;
        }
      }
      if (accepted) {
        if (norm <= kRefinedNorm || step <= kRefinedStep) break;
        // Refinement of a split converges quadratically: steps that stop
        // reducing the residuals well above rounding wander in a flat valley
        // off any split (a feed just outside its boundary).
        stalled = norm > kStalledNorm && norm > 0.5 * refine_norm ? stalled + 1 : 0;
        refine_norm = norm;
        if (refine >= kRefineIterations || !std::isfinite(norm) || stalled >= kStalledSteps) {
          status = 1;
          return;
        }
        continue;
      }
      // Damped steps follow the predicted norm, not the norm: where the norm
      // has found no new low in so many steps they circle off any split.
      if (!searched) {
        // Steps that move the norm by less than a share of it and stay
        // within that share of its lowest value circle about a minimum of it
        // that is no split.
        const bool flat = std::abs(norm - n0) <= kCreepingShare * n0;
        circling = flat && norm > (1.0 - kCreepingShare) * best_norm ? circling + 1 : 0;
        if (norm < best_norm) {
          best_norm = norm;
          best_at = k;
        }
        if (circling >= kStalledSteps) {
          status = 1;
          break;
        }
        if (k - best_at >= kNoNewLowSteps) {
          status = 1;
          break;
        }
      }
      if (norm <= 1e-8 || k >= kNewtonIterations) {
        if (k >= kNewtonIterations) {
          status = 1;
          break;
        }
        accepted = true;
        if (norm <= kRefinedNorm || step <= kRefinedStep) break;
      }
    }
  }
  flag = (b * (1.0 - b) > 0.0) ? 1 : 0;
  x = xs;
  y = ys;
  beta = b;
  p_x = point.p_x;
  p_y = point.p_y;
  z_x = point.z_x;
  z_y = point.z_y;
}

// pore_flash_newton's two attempts. go_on is asked, once the damped attempt
// has failed, whether the searched one is to be made; its argument tells
// that the damped attempt's vapour vanished with the vapour unknowns the
// searched attempt takes as well (beta at most 0.5 at the start).
template <class GoOn>
void damped_then_searched(int nc, double t, const CompVec& z, double r, CompVec& x, CompVec& y,
                          double& z_x, double& z_y, double& p_x, double& p_y, double& beta,
                          int mode, int& flag, int& status, GoOn&& go_on) {
  CompVec x0 = x, y0 = y;
  const double beta0 = beta, px0 = p_x, py0 = p_y;
  newton_attempt(nc, t, z, r, x, y, z_x, z_y, p_x, p_y, beta, mode, false, flag, status);
  if (status == 0) return;
  const bool vanished = status == kVanished && !(beta0 > 0.5 && beta0 < 1.0);
  status = 1;
  if (!go_on(vanished)) return;
  // The damped attempt failed: near a boundary with beta near 1 its damping
  // finds no downhill step, or so poor ones that 20 iterations do not reach
  // a split that exists. Start again from the same point with searched steps.
  int flag2 = 0, status2 = 0;
  CompVec x2 = x0, y2 = y0;
  double beta2 = beta0, px2 = px0, py2 = py0, zx2 = z_x, zy2 = z_y;
  newton_attempt(nc, t, z, r, x2, y2, zx2, zy2, px2, py2, beta2, mode, true, flag2, status2);
  if (status2 != 0) return;
  x = x2, y = y2, beta = beta2, p_x = px2, p_y = py2, z_x = zx2, z_y = zy2;
  flag = flag2;
  status = status2;
}

}  // namespace

void pore_flash_newton(int nc, double t, double /*p*/, const CompVec& z, double r, CompVec& x,
                       CompVec& y, double& z_x, double& z_y, double& p_x, double& p_y, double& beta,
                       int mode, int& flag, int& status) {
  damped_then_searched(nc, t, z, r, x, y, z_x, z_y, p_x, p_y, beta, mode, flag, status,
                       [](bool) { return true; });
}

namespace {

// Where both Wilson trials leave the feed stable, a second liquid may still
// split it, which only a trial near one pure component finds (the bulk
// flash's near-pure trials): between two liquids sigma is small, and a pore
// holds such a split as the bulk does. The trial is the heaviest held
// component nearly pure (the lightest finds the vapour, which the Wilson
// vapour trial has already followed into the pore): the bulk screen at P
// picks it out, and the pore test then follows it at its own pressure, the
// lighter phase above the feed. Out as two_trial_test.
void near_pure_pore_trial(int nc, const CompVec& z, double t, double p, double r, CompVec& ln_k,
                          double& p_x, double& p_y, int& flag, bool& vapour_trial, CompVec& trial) {
  CompVec d;
  double z_feed = 0.0;
  if (!feed_reference(nc, z, t, p, d, z_feed)) return;
  int heavy = 0;  // by molar mass
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0 && (heavy == 0 || fluid.mw(i) > fluid.mw(heavy))) heavy = i;
  if (heavy == 0) return;
  CompVec w;
  for (int i = 1; i <= nc; ++i) w(i) = i == heavy ? 0.99 : 0.01 * z(i);
  int stage = 0, bulk_unstable = 0;
  double tm = 0.0, pw = p;
  stability_test(stability_mode::screen, stage, bulk_unstable, t, p, w, z, d, tm);
  pore_feed feed;
  if (bulk_unstable == 0 || !pore_feed_reference(nc, z, t, p, kLowestG, feed)) return;
  if (pore_stability_test(nc, z, feed, t, p, r, 0, kLowestTrialPressure, w, pw, tm, nullptr,
                          true) != pore_trial_end::unstable)
    return;
  double sw = 0.0;
  for (int i = 1; i <= nc; ++i) sw += w(i);
  if (!(sw > 0.0) || !std::isfinite(sw)) return;
  flag = 1;
  vapour_trial = pw > p;
  p_x = vapour_trial ? p : pw;
  p_y = vapour_trial ? pw : p;
  for (int i = 1; i <= nc; ++i) {
    trial(i) = w(i) / sw;
    ln_k(i) = z(i) > 0.0 && trial(i) > 0.0
                  ? (vapour_trial ? std::log(trial(i) / z(i)) : std::log(z(i) / trial(i)))
                  : 0.0;
  }
}

// The stability test: the vapour-like Wilson trial standing above the feed
// (taken as a liquid), then the liquid-like one below it (the feed taken as
// a vapour), each followed to its stationary point at its own pressure.
// vapour_trial tells which trial found the feed unstable and trial holds
// that trial's composition. Only the verdict is wanted of a trial that ends
// stable; where the feed, on the root the trial takes it on, is a local
// minimum of tm, a trial that nears it with tm its quadratic form can only
// fall onto it and ends there. verdict: only the flag is wanted: a feed
// that is no local minimum of tm is unstable (next to it tm falls with the
// square of the distance, the capillary pressure's part with the fourth
// power), and the liquid-like trial ends unstable at its first stationary
// point below tm 0 (pore_stability_test's proof_below); early out tells
// that the verdict came so, with the other outputs not the test's.
void two_trial_run(int nc, const CompVec& z, double t, double p, double r, CompVec& ln_k,
                   double& p_x, double& p_y, int& flag, bool& vapour_trial, CompVec& trial,
                   bool verdict, bool& early) {
  early = false;
  CompVec wilson, w;
  wilson_ln_k(nc, t, p, kStabilityWilson, wilson);
  flag = 0;
  vapour_trial = false;
  const auto keep_trial = [&] {
    double sw = 0.0;
    for (int i = 1; i <= nc; ++i) sw += w(i);
    for (int i = 1; i <= nc; ++i) trial(i) = w(i) / sw;
  };
  double pw = p, tm = 0.0;
  pore_feed feed, liquid_feed;
  bool have_liquid = false, liquid_minimum = false;
  if (pore_feed_reference(nc, z, t, p, kLiquidRoot, feed)) {
    for (int i = 1; i <= nc; ++i) w(i) = std::exp(wilson(i)) * z(i);
    have_liquid = true;
    liquid_feed = feed;
    liquid_minimum = feed_locally_stable(nc, z, t, p, kLiquidRoot);
    if (verdict && !liquid_minimum) {
      flag = 1;
      early = true;
      return;
    }
    if (pore_stability_test(nc, z, feed, t, p, r, 1, 0.0, w, pw, tm, nullptr, true, nullptr, 0.0,
                            liquid_minimum ? kVerdictFeedReach : 0.0) == pore_trial_end::unstable) {
      flag = 1;
      vapour_trial = true;
      p_x = p;
      p_y = pw;
      ln_k = wilson;
      keep_trial();
      return;
    }
  }
  for (int i = 1; i <= nc; ++i) ln_k(i) = 0.0;
  if (pore_feed_reference(nc, z, t, p, kVapourRoot, feed)) {
    for (int i = 1; i <= nc; ++i) w(i) = z(i) / std::exp(wilson(i));
    // Where the feed has one root, both trials take it on the same one.
    bool same_root = have_liquid && feed.rho == liquid_feed.rho;
    for (int i = 1; i <= nc && same_root; ++i) same_root = feed.d(i) == liquid_feed.d(i);
    const bool minimum = same_root ? liquid_minimum : feed_locally_stable(nc, z, t, p, kVapourRoot);
    if (verdict && !minimum) {
      flag = 1;
      early = true;
      return;
    }
    if (pore_stability_test(nc, z, feed, t, p, r, -1, kLowestTrialPressure, w, pw, tm, nullptr,
                            true, nullptr, 0.0, minimum ? kVerdictFeedReach : 0.0,
                            verdict) == pore_trial_end::unstable) {
      early = verdict && pw == p;
      flag = 1;
      p_y = p;
      p_x = pw;
      for (int i = 1; i <= nc; ++i) ln_k(i) = w(i) > 0.0 ? std::log(z(i) / w(i)) : 0.0;
      keep_trial();
      return;
    }
  }
  near_pure_pore_trial(nc, z, t, p, r, ln_k, p_x, p_y, flag, vapour_trial, trial);
}

void two_trial_test(int nc, const CompVec& z, double t, double p, double r, CompVec& ln_k,
                    double& p_x, double& p_y, int& flag, bool& vapour_trial, CompVec& trial) {
  bool early = false;
  two_trial_run(nc, z, t, p, r, ln_k, p_x, p_y, flag, vapour_trial, trial, false, early);
}

// The split of a feed that the stability test found unstable, once the
// stages have ended on one phase: the Newton with the pressure the test
// chose held, first from the trial phase as a small amount beside the feed
// (a split near a saturation point lies close to it), then from the Wilson
// split at P. True with a converged two-phase split in the outputs, which
// are left as they were otherwise.
bool split_unstable_feed(int nc, double t, double p, const CompVec& z, double r, int mode,
                         bool vapour_trial, const CompVec& trial, double p_x0, double p_y0,
                         CompVec& x, CompVec& y, double& z_x, double& z_y, double& p_x, double& p_y,
                         double& beta, int& flag) {
  const auto attempt = [&](CompVec xs, CompVec ys, double bs) {
    double zxs = 0.0, zys = 0.0, pxs = p_x0, pys = p_y0;
    int fl = 0, st = 0;
    pore_flash_newton(nc, t, p, z, r, xs, ys, zxs, zys, pxs, pys, bs, mode, fl, st);
    if (st != 0 || fl != 1) return false;
    x = xs, y = ys, beta = bs, p_x = pxs, p_y = pys, z_x = zxs, z_y = zys, flag = 1;
    return true;
  };
  // The amount keeps the feed's other phase positive in every component.
  double amount = 0.01;
  for (int i = 1; i <= nc; ++i)
    if (trial(i) > 0.0) amount = std::min(amount, 0.5 * z(i) / trial(i));
  CompVec xs, ys;
  for (int i = 1; i <= nc; ++i) {
    const double rest = (z(i) - amount * trial(i)) / (1.0 - amount);
    (vapour_trial ? ys : xs)(i) = trial(i);
    (vapour_trial ? xs : ys)(i) = rest;
  }
  if (amount > 0.0 && attempt(xs, ys, vapour_trial ? amount : 1.0 - amount)) return true;
  CompVec ln_k;
  wilson_ln_k(nc, t, p, kFlashWilson, ln_k);
  double b = 0.5;
  rachford_rice(nc, xs.view(), ys.view(), z.view(), ln_k.view(), b);
  return b * (1.0 - b) >= 1e-12 && attempt(xs, ys, b);
}

// The plain flash of the feed, left out of the flash counters: they count
// the caller's flashes.
void uncounted_plain_flash(double t, double p, const CompVec& z, CompVec& x, CompVec& y,
                           double& beta, double& z_x, double& z_y, int& flag) {
  const int calls = fluid.flash_calls, tries = fluid.flash_warm_tries,
            fallbacks = fluid.flash_warm_fallbacks;
  int start = 0;
  pt_flash(t, p, z, x, y, beta, z_x, z_y, flag, start);
  fluid.flash_calls = calls, fluid.flash_warm_tries = tries, fluid.flash_warm_fallbacks = fallbacks;
}

// The Newton with the pressure the stability test chose held (mode, from
// p_x0 and p_y0), started from the plain flash's split, which a small
// capillary pressure moves but little. by_density: its phases are taken
// with the lighter one (by mass density) as the vapour: between two liquids
// the plain flash need not put the lighter second. True with a converged
// two-phase split in the outputs, which are left as they were otherwise.
// The flash counters keep counting the caller's flashes.
bool split_from_bulk_flash(int nc, double t, double p, const CompVec& z, double r, int mode,
                           bool by_density, double p_x0, double p_y0, CompVec& x, CompVec& y,
                           double& z_x, double& z_y, double& p_x, double& p_y, double& beta,
                           int& flag) {
  CompVec xp, yp;
  double bp = 0.0, zxp = 0.0, zyp = 0.0;
  int fp = 0;
  uncounted_plain_flash(t, p, z, xp, yp, bp, zxp, zyp, fp);
  if (fp != 1) return false;
  if (by_density) {
    if (mass_density(nc, yp, zyp, t, p) > mass_density(nc, xp, zxp, t, p)) {
      std::swap(xp, yp);
      std::swap(zxp, zyp);
      bp = 1.0 - bp;
    }
  }
  int nst = 0, fl = 0;
  double pxn = p_x0, pyn = p_y0;
  pore_flash_newton(nc, t, p, z, r, xp, yp, zxp, zyp, pxn, pyn, bp, mode, fl, nst);
  if (nst != 0 || fl != 1) return false;
  x = xp, y = yp, beta = bp, p_x = pxn, p_y = pyn, z_x = zxp, z_y = zyp, flag = fl;
  return true;
}

// Gibbs energy per mole of feed over RT (less the pure-component terms) of
// a split, each phase at its own pressure and on its own root.
double split_gibbs(int nc, double t, const CompVec& x, double p_x, const CompVec& y, double p_y,
                   double beta) {
  eval_x.run(nc, kLiquidRoot, t, p_x, x);
  eval_y.run(nc, kVapourRoot, t, p_y, y);
  const double ln_px = std::log(p_x), ln_py = std::log(p_y);
  double g = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (x(i) > 0.0) g += (1.0 - beta) * x(i) * (std::log(x(i)) + ln_px + eval_x.lnphi(i));
    if (y(i) > 0.0) g += beta * y(i) * (std::log(y(i)) + ln_py + eval_y.lnphi(i));
  }
  return g;
}

// The last start for a feed the stability test found unstable, where every
// other one failed: in a three-phase region of the bulk, or where a liquid
// of the light components is denser than the oil, the pore's split pairs
// the bulk's phases otherwise than the plain flash does. The Newton, liquid
// held at P, runs from the plain flash's split both ways round and from each
// pair of the multiphase flash's phases with the lighter (by mass density)
// as the vapour; of the converged splits whose vapour is the lighter phase
// the one of lowest Gibbs energy is kept, where it lies below the feed's.
// True with it in the outputs, which are left as they were otherwise.
bool split_from_bulk_phases(int nc, double t, double p, const CompVec& z, double r, CompVec& x,
                            CompVec& y, double& z_x, double& z_y, double& p_x, double& p_y,
                            double& beta, int& flag) {
  eval_feed.run(nc, kLowestG, t, p, z);
  double best = 0.0;
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0) best += z(i) * (std::log(z(i)) + std::log(p) + eval_feed.lnphi(i));
  bool found = false;
  const auto attempt = [&](const CompVec& x0, const CompVec& y0, double b0) {
    if (!(b0 > 0.0 && b0 < 1.0)) return;
    CompVec xs, ys;
    double zxs = 0.0, zys = 0.0, pxs = p, pys = p, bs = 0.0;
    int fl = 0, st = 1;
    for (const double share : {1.0, 0.9, 0.75, 0.5}) {
      xs = x0, ys = y0, bs = share * b0, pxs = p, pys = p;
      pore_flash_newton(nc, t, p, z, r, xs, ys, zxs, zys, pxs, pys, bs, 1, fl, st);
      if (st == 0 && fl == 1) break;
    }
    if (st != 0 || fl != 1) return;
    if (!(mass_density(nc, ys, zys, t, pys) <= mass_density(nc, xs, zxs, t, pxs))) return;
    const double g = split_gibbs(nc, t, xs, pxs, ys, pys, bs);
    if (!(g < best)) return;
    best = g;
    found = true;
    x = xs, y = ys, beta = bs, p_x = pxs, p_y = pys, z_x = zxs, z_y = zys, flag = 1;
  };
  const int eos_error = fluid.eos_error;
  CompVec xp, yp;
  double bp = 0.0, zxp = 0.0, zyp = 0.0;
  int fp = 0;
  uncounted_plain_flash(t, p, z, xp, yp, bp, zxp, zyp, fp);
  if (fp == 1) {
    attempt(xp, yp, bp);
    attempt(yp, xp, 1.0 - bp);
  }
  // The engine's state serves its own callers' next calls.
  const multiphase_state_record kept_state = multiphase_state;
  Vec<bool, MAXNC> pure_trial;
  pure_trial.fill(true);
  Vec<double, MP_MAXPH> amounts, zfac;
  Vec<int, MP_MAXPH> selectors;
  Mat<double, MAXNC, MP_MAXPH> phases;
  int np = 0, vapour_index = 0, status = 0;
  const int mode = 0, max_phases = 3;
  double vapour_amount = 0.0;
  DynVec<double> work;
  multiphase_flash(mode, nc, pure_trial, t, p, z, np, amounts, vapour_index, max_phases,
                   vapour_amount, phases, zfac, selectors, status, work);
  multiphase_state = kept_state;
  fluid.eos_error = eos_error;
  Vec<double, MP_MAXPH> mass;
  for (int j = 1; j <= np; ++j) {
    double zs = zfac(j), mm = 0.0, v = 0.0;
    volume_translated_density(nc, phases.col(j).sub(1, nc), zs, t, p, mass(j), mm, v);
  }
  for (int j = 1; j <= np; ++j)
    for (int k = 1; k <= np; ++k) {
      if (k == j || !(mass(k) <= mass(j)) || !(amounts(j) > 0.0 && amounts(k) > 0.0)) continue;
      CompVec xs, ys;
      for (int i = 1; i <= nc; ++i) {
        xs(i) = phases(i, j);
        ys(i) = phases(i, k);
      }
      attempt(xs, ys, amounts(k) / (amounts(j) + amounts(k)));
    }
  return found;
}

}  // namespace

void pore_stability(int nc, const CompVec& z, double t, double p, double r, CompVec& ln_k,
                    double& p_x, double& p_y, int& flag) {
  bool vapour_trial = false;
  CompVec trial;
  two_trial_test(nc, z, t, p, r, ln_k, p_x, p_y, flag, vapour_trial, trial);
}

namespace {

// Where a linearly converging substitution ends up, from beta sampled at
// three equally spaced passes (Aitken's extrapolation); false where the
// samples do not shrink geometrically.
bool creep_limit(const double (&b)[3], double& beta_limit) {
  const double d1 = b[1] - b[0], d2 = b[2] - b[1];
  if (!(d2 * d1 > 0.0) || std::abs(d2) >= std::abs(d1)) return false;
  const double q = d2 / d1;
  beta_limit = b[2] + d2 * q / (1.0 - q);
  return std::isfinite(beta_limit);
}

void pore_flash_stages(int nc, double t, double p, CompVec& z, double r, CompVec& x, CompVec& y,
                       double& z_x, double& z_y, double& p_x, double& p_y, double& beta, int& flag,
                       int& status) {
  status = 0;
  double zsum = 0.0;
  for (int i = 1; i <= nc; ++i) zsum += z(i);
  for (int i = 1; i <= nc; ++i) z(i) /= (zsum + 1e-25);
  if (!usable_radius(r)) {
    // No finite positive radius: no capillary pressure can be formed.
    int start = 0;
    pt_flash(t, p, z, x, y, beta, z_x, z_y, flag, start);
    p_x = p_y = p;
    if (flag == 0) beta = 0.0;
    status = 1;
    return;
  }
  eval_feed.run(nc, kLowestG, t, p, z);
  // A component the feed lacks keeps its Wilson ln K (its amount is 0 in
  // both phases of every split) and enters no sum.
  const present_components held = present_in(nc, z);
  CompVec lnphi_z = eval_feed.lnphi, d, ln_k, new_lnk, lnfx, lnfy;
  const double ln_p = std::log(p);
  for (int k = 1; k <= held.count; ++k) {
    const int i = held.index(k);
    d(i) = std::log(z(i)) + ln_p + lnphi_z(i);
  }

  beta = 0.5;
  p_x = p_y = p;
  int mode = 1;
  double ramp = 0.0;
  wilson_ln_k(nc, t, p, kFlashWilson, ln_k);

  // First stage: substitution with the capillary pressure ramped in.
  bool trivial = false;
  for (int pass = 1; pass <= 10; ++pass) {
    rachford_rice(nc, x.view(), y.view(), z.view(), ln_k.view(), beta);
    if (beta * (1.0 - beta) < 1e-12) {
      trivial = true;
      break;
    }
    eval_x.run(nc, kLiquidRoot, t, p_x, x);
    eval_y.run(nc, kVapourRoot, t, p_y, y);
    z_x = eval_x.z;
    z_y = eval_y.z;
    double tm_x = 0.0, tm_y = 0.0;
    const double ln_px = std::log(p_x), ln_py = std::log(p_y);
    new_lnk = ln_k;
    for (int k = 1; k <= held.count; ++k) {
      const int i = held.index(k);
      lnfx(i) = std::log(x(i)) + ln_px + eval_x.lnphi(i);
      lnfy(i) = std::log(y(i)) + ln_py + eval_y.lnphi(i);
      new_lnk(i) = ln_k(i) + lnfx(i) - lnfy(i);
      tm_x += x(i) * (lnfx(i) - d(i));
      tm_y += y(i) * (lnfy(i) - d(i));
    }
    const double dg = (1.0 - beta) * tm_x + beta * tm_y;
    if (dg > -1e-15 && pass <= 4) {
      for (int k = 1; k <= held.count; ++k) {
        const int i = held.index(k);
        if (tm_y < 0.0)
          new_lnk(i) = lnphi_z(i) + ln_p - ln_py - eval_y.lnphi(i);
        else if (tm_x < 0.0)
          new_lnk(i) = eval_x.lnphi(i) + ln_px - ln_p - lnphi_z(i);
      }
    }
    p_y = p_x + ramp * pore_capillary_pressure(nc, t, r, x, z_x, p_x, y, z_y, p_y);
    raise_ramp(ramp);
    ln_k = new_lnk;
    if (sum_sq_diff(nc, x, y) < 1e-8) break;
  }

  // Second stage: Newton with the liquid pressure held.
  int unstable = 0;
  bool tested = false, vapour_trial = false;
  CompVec trial;
  if (!trivial) {
    int nst = 0;
    CompVec xn = x, yn = y;
    double bn = beta, pxn = p_x, pyn = p_y, zxn = z_x, zyn = z_y;
    int fl = 0;
    // The searched Newton is made only for a feed the stability test (which
    // the path below needs anyway) finds unstable: where the damped one's
    // vapour vanished it follows the same unknowns from the same start
    // towards the same root beyond beta = 0, and for a stable feed the path
    // below could only end on one phase after it. For an unstable feed the
    // plain flash's split, which a capillary pressure moves but little, is
    // tried first: next to a critical point the searched steps from the
    // substitution's split converge slowly or not at all.
    bool from_flash = false;
    CompVec xb, yb;
    double zxb = 0.0, zyb = 0.0, pxb = p, pyb = p, bb = 0.0;
    // Only the verdict is wanted first: the path below needs the trial
    // that proved instability only where the plain flash's split fails.
    const auto searched_wanted = [&](bool /*vanished*/) {
      bool early = false;
      two_trial_run(nc, z, t, p, r, ln_k, p_x, p_y, unstable, vapour_trial, trial, true, early);
      tested = true;
      if (unstable == 0) return false;
      int fb = 0;
      from_flash =
          split_from_bulk_flash(nc, t, p, z, r, 1, true, p, p, xb, yb, zxb, zyb, pxb, pyb, bb, fb);
      if (from_flash) return false;
      if (early) {
        two_trial_test(nc, z, t, p, r, ln_k, p_x, p_y, unstable, vapour_trial, trial);
        if (unstable == 0) return false;
      }
      return true;
    };
    damped_then_searched(nc, t, z, r, xn, yn, zxn, zyn, pxn, pyn, bn, 1, fl, nst, searched_wanted);
    if (from_flash) {
      x = xb, y = yb, beta = bb, p_x = pxb, p_y = pyb, z_x = zxb, z_y = zyb, flag = 1;
      return;
    }
    if (nst == 0) {
      x = xn, y = yn, beta = bn, p_x = pxn, p_y = pyn, z_x = zxn, z_y = zyn, flag = fl;
      if (flag == 1) return;
      // A converged split with beta outside (0, 1) is a single phase, unless
      // a second liquid splits the feed.
      near_pure_pore_trial(nc, z, t, p, r, ln_k, p_x, p_y, unstable, vapour_trial, trial);
      if (unstable == 0) {
        one_phase(nc, z, p, x, y, p_x, p_y, beta, flag);
        return;
      }
      tested = true;
    }
  }

  // Stability path.
  if (!tested) two_trial_test(nc, z, t, p, r, ln_k, p_x, p_y, unstable, vapour_trial, trial);
  if (unstable == 0) {
    one_phase(nc, z, p, x, y, p_x, p_y, beta, flag);
    return;
  }
  // The phase the trial split off stands 2 sigma / r beyond the feed, which
  // stays at P: a vapour-like trial keeps the liquid there (mode 1); held
  // at the trial's vapour pressure instead, neither phase would be at P.
  mode = !vapour_trial && p_x - p_y < -0.1 ? 0 : 1;
  const double p_x_trial = p_x, p_y_trial = p_y;
  // The feed is unstable, so an ending on one phase is no result until the
  // split from the trial phase and from the Wilson split has failed as
  // well; then it is one phase with the ending's failure status.
  const auto unresolved = [&](int fail_status) {
    if (split_unstable_feed(nc, t, p, z, r, mode, vapour_trial, trial, p_x_trial, p_y_trial, x, y,
                            z_x, z_y, p_x, p_y, beta, flag))
      return;
    if (split_from_bulk_flash(nc, t, p, z, r, mode, true, p_x_trial, p_y_trial, x, y, z_x, z_y, p_x,
                              p_y, beta, flag))
      return;
    if (split_from_bulk_phases(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag)) return;
    flag = 0;
    p_x = p_y = p;
    status = fail_status;
  };
  // From here on a Newton that converges onto beta outside (0, 1) counts as
  // failed: the stage after it goes on.
  // From the Wilson K-values, or from a trial that stays close to the feed,
  // neither the Newton nor the substitution need find the split; next to a
  // critical point the substitution from a liquid-like trial takes hundreds
  // of passes.
  if (split_from_bulk_flash(nc, t, p, z, r, mode, !vapour_trial, p_x, p_y, x, y, z_x, z_y, p_x, p_y,
                            beta, flag))
    return;
  beta = 0.5;
  for (int i = 1; i <= nc; ++i) {
    const double ki = std::exp(ln_k(i));
    x(i) = z(i) / (1.0 + 0.5 * (ki - 1.0));
    y(i) = ki * x(i);
  }
  // Newton from the current split in the stage's mode; a converged split
  // that take(y, x, beta) accepts replaces it.
  const auto newton_from_split = [&](const auto& take) {
    int nst = 0, fl = 0;
    CompVec xn = x, yn = y;
    double bn = beta, pxn = p_x, pyn = p_y, zxn = z_x, zyn = z_y;
    pore_flash_newton(nc, t, p, z, r, xn, yn, zxn, zyn, pxn, pyn, bn, mode, fl, nst);
    if (nst != 0 || fl != 1 || !take(xn, yn, bn)) return false;
    x = xn, y = yn, beta = bn, p_x = pxn, p_y = pyn, z_x = zxn, z_y = zyn;
    return true;
  };
  if (newton_from_split([](const CompVec&, const CompVec&, double) { return true; })) {
    flag = 1;
    return;
  }

  // Third stage: long substitution from the stability K-values.
  ramp = 0.1;
  double py_prev = 100.0, resid = 100.0, solved_prev = 0.0;
  bool newton_tried = false;
  double beta_samples[3] = {0.0, 0.0, 0.0};
  double resid_sample = 100.0;
  int pass_limit = kThirdStagePasses;
  // The looser stop: residuals small, the capillary pressure ramped in and
  // the vapour's pressure still by less than 0.01 atm a pass.
  const auto loosely_settled = [&]() {
    return resid <= 1e-8 && std::abs(py_prev - p_y) <= 0.01 && ramp >= 0.99;
  };
  for (int pass = 1;; ++pass) {
    const double solved = mode == 1 ? p_y : p_x;  // the pressure the capillary term moves
    // Stopped only once the split and the capillary pressure have
    // converged: a looser stop holds a small beta on past the boundary,
    // where the substitution would have gone on to a single phase.
    if (loosely_settled() && resid <= kSubstitutionResidual &&
        std::abs(solved_prev - solved) <= kSubstitutionPressure * solved) {
      flag = (beta > 0.0 && beta < 1.0) ? 1 : 0;
      if (flag == 0) unresolved(-1);
      return;
    }

    py_prev = p_y;
    solved_prev = solved;
    rachford_rice(nc, x.view(), y.view(), z.view(), ln_k.view(), beta);
    if (beta * (1.0 - beta) < 1e-12) {
      // The substitution fell onto the feed itself.
      one_phase(nc, z, p, x, y, p_x, p_y, beta, flag);
      unresolved(-1);
      return;
    }
    eval_x.run(nc, kLiquidRoot, t, p_x, x);
    eval_y.run(nc, kVapourRoot, t, p_y, y);
    z_x = eval_x.z;
    z_y = eval_y.z;
    resid = 0.0;
    const double ln_px = std::log(p_x), ln_py = std::log(p_y);
    new_lnk = ln_k;
    for (int k = 1; k <= held.count; ++k) {
      const int i = held.index(k);
      const double ri =
          (std::log(x(i)) + ln_px + eval_x.lnphi(i)) - (std::log(y(i)) + ln_py + eval_y.lnphi(i));
      new_lnk(i) = ln_k(i) + ri;
      resid += ri * ri;
    }
    const double pcap = pore_capillary_pressure(nc, t, r, x, z_x, p_x, y, z_y, p_y);
    if (mode == 1)
      p_y = p_x + ramp * pcap;
    else
      p_x = p_y - ramp * pcap;
    raise_ramp(ramp);
    ln_k = new_lnk;
    if (sum_sq_diff(nc, x, y) < 1e-8) {
      unresolved(-1);
      return;
    }
    if (!newton_tried && pass >= kNewtonAfterPasses && ramp >= 0.99 && resid <= kNewtonResidual) {
      // Next to the incipient point the substitution creeps: once it has
      // settled, Newton from its split; taken only where it lands on the
      // split the substitution is heading to, and checked by further passes.
      newton_tried = true;
      const auto near = [&](const CompVec& xn, const CompVec& yn, double bn) {
        const double moved = sum_sq_diff(nc, xn, x) + sum_sq_diff(nc, yn, y);
        return std::abs(bn - beta) <= kNewtonBetaShift &&
               moved <= kNewtonSplitShift * sum_sq_diff(nc, x, y);
      };
      if (newton_from_split(near)) {
        for (int k = 1; k <= held.count; ++k) {
          const int i = held.index(k);
          ln_k(i) = std::log(y(i) / x(i));
        }
        resid = 100.0;
      }
    }
    if (pass % kCreepStride == 0) {
      beta_samples[0] = beta_samples[1];
      beta_samples[1] = beta_samples[2];
      beta_samples[2] = beta;
    }
    if (pass >= pass_limit) {
      // Out of passes: a split that has only settled to the looser stop can
      // still be far from where the substitution goes. More passes while it
      // closes in (along the slow mode the residuals can rise a little while
      // beta's steps shrink: either shows it); then Newton from it, taken
      // where it lands along the creep; else a failure.
      const bool settled = loosely_settled();
      double beta_limit = 0.0;
      const bool creeping = creep_limit(beta_samples, beta_limit);
      const bool closing = creeping || resid < resid_sample;
      resid_sample = resid;
      if (settled && closing && pass < kCreepPasses) {
        pass_limit += kCreepCheck;
        continue;
      }
      const auto along_creep = [&](const CompVec&, const CompVec&, double bn) {
        return std::abs(bn - beta_limit) <= kCreepShare * std::abs(beta_limit - beta) + kCreepBeta;
      };
      if (settled && creeping && newton_from_split(along_creep)) {
        flag = 1;
        return;
      }
      unresolved(-2);
      return;
    }
  }
}

// A split found from the stability trial's pressures can leave neither phase
// at P: with the vapour held at the vapour-like trial's pressure the liquid
// is off P by the difference between the trial's capillary pressure and the
// split's (up to tenths of an atm). That is the same branch at another liquid pressure,
// beta a few tenths of a percent off near a saturation point, so the answer
// would depend on the stage that found it. Such a split is moved onto the
// liquid at P, as the first Newton holds it; where that fails it is kept as
// found.
void hold_liquid_at_feed_pressure(int nc, double t, double p, const CompVec& z, double r,
                                  CompVec& x, CompVec& y, double& z_x, double& z_y, double& p_x,
                                  double& p_y, double& beta, int flag, int status) {
  // A split with either phase within rounding of P is left: the liquid held,
  // or the vapour held where the liquid-like trial found the split.
  if (flag != 1 || status != 0 || std::abs(p_x - p) <= kHeldPressure * p ||
      std::abs(p_y - p) <= kHeldPressure * p)
    return;
  // Both pressures moved by the liquid's offset keep the capillary pressure
  // and leave ln f residuals of only (v_x - v_y) dP / RT.
  CompVec xs = x, ys = y;
  double zxs = z_x, zys = z_y, pxs = p, pys = p_y - (p_x - p), bs = beta;
  int fl = 0, st = 0;
  pore_flash_newton(nc, t, p, z, r, xs, ys, zxs, zys, pxs, pys, bs, 1, fl, st);
  if (st != 0 || fl != 1) return;
  x = xs, y = ys, z_x = zxs, z_y = zys, p_x = pxs, p_y = pys, beta = bs;
}

// A split moved onto its vapour at P, both pressures shifted by the
// vapour's offset (which keeps the capillary pressure) and solved again
// with the vapour held. True with the moved split in the arguments, which
// are left as they were otherwise.
bool move_vapour_to(int nc, double t, double p, const CompVec& z, double r, CompVec& x, CompVec& y,
                    double& z_x, double& z_y, double& p_x, double& p_y, double& beta) {
  CompVec xs = x, ys = y;
  double zxs = z_x, zys = z_y, pxs = p_x - (p_y - p), pys = p, bs = beta;
  if (!(pxs > 0.0)) return false;
  int fl = 0, st = 0;
  pore_flash_newton(nc, t, p, z, r, xs, ys, zxs, zys, pxs, pys, bs, 0, fl, st);
  if (st != 0 || fl != 1) return false;
  x = xs, y = ys, z_x = zxs, z_y = zys, p_x = pxs, p_y = pys, beta = bs;
  return true;
}

// A gas in a cell at P stands at P itself, its liquid 2 sigma / r below.
// The split the stages found is moved onto the vapour at P. Where they
// found none, or it does not move, the feed at P is put to the pore test of
// the saturation search (a single Wilson trial misses a liquid that only
// the capillary pressure condenses): one phase where it is stable; else the
// split from its trial, or, where that does not converge, the split at the
// trial's pressure (its vapour next to P), moved onto the vapour at P.
void hold_vapour_at_feed_pressure(int nc, double t, double p, const CompVec& z, double r,
                                  CompVec& x, CompVec& y, double& z_x, double& z_y, double& p_x,
                                  double& p_y, double& beta, int& flag, int& status) {
  if (!usable_radius(r)) return;
  if (flag == 1 && status == 0 && std::abs(p_y - p) <= kHeldPressure * p) return;
  if (flag == 1 && move_vapour_to(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta)) {
    status = 0;
    return;
  }
  one_phase(nc, z, p, x, y, p_x, p_y, beta, flag);
  status = 0;
  CompVec trial;
  double p_trial = p;
  if (!pore_feed_unstable(nc, z, t, p, r, nullptr, &trial, &p_trial)) return;
  const bool vapour_trial = p_trial > p;
  CompVec xs, ys;
  double zxs = 0.0, zys = 0.0, pxs = 0.0, pys = 0.0, bs = 0.0;
  int fl = 0, st = 0;
  bool found = split_unstable_feed(nc, t, p, z, r, vapour_trial ? 1 : 0, vapour_trial, trial,
                                   vapour_trial ? p : p_trial, vapour_trial ? p_trial : p, xs, ys,
                                   zxs, zys, pxs, pys, bs, fl);
  if (!found) {
    CompVec zc = z;
    pore_flash_stages(nc, t, p_trial, zc, r, xs, ys, zxs, zys, pxs, pys, bs, fl, st);
    found = fl == 1 && st == 0;
  }
  if (!found) return;
  if (std::abs(pys - p) > kHeldPressure * p &&
      !move_vapour_to(nc, t, p, z, r, xs, ys, zxs, zys, pxs, pys, bs))
    return;
  x = xs, y = ys, z_x = zxs, z_y = zys, p_x = pxs, p_y = pys, beta = bs, flag = 1;
}

}  // namespace

void pore_flash(int nc, double t, double p, CompVec& z, double r, CompVec& x, CompVec& y,
                double& z_x, double& z_y, double& p_x, double& p_y, double& beta, int& flag,
                int& status, pore_held held) {
  pore_flash_stages(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
  if (held == pore_held::vapour)
    hold_vapour_at_feed_pressure(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
  else
    hold_liquid_at_feed_pressure(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
}

}  // namespace varnok
