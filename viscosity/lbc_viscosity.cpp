/*
 * Computes Lohrenz-Bray-Clark viscosities for a run of points, for a single phase and for slimtube
 * cells, and fits the polynomial coefficients to measurements. Runs and fits share one path:
 * flash, choice of phase, volume shift, then the mixture formula. The fit works through the global
 * lbc_coefficients, which the residual routine overwrites at each trial. The slimtube routine
 * stands apart, with its own cached terms and the default coefficients.
 */
#include "viscosity/lbc_viscosity.h"

#include <algorithm>
#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/pt_flash.h"
#include "regression/lm_solver.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

namespace {

constexpr double kMeasuredMin = 1e-8;  // below this a viscosity counts as not measured

// Per-component terms that depend on the fluid and, for mu_star, on temperature, but not on
// composition.
struct lbc_terms {
  CompVec sqrt_m;   // sqrt(mw)
  CompVec inv_xi;   // pc^(2/3) sqrt(mw) / tc^(1/6), reciprocal Stiel-Thodos parameter
  CompVec mu_star;  // dilute-gas viscosity, cP
};

// Cache of the slimtube routine, valid from one mode-0 call to the next.
lbc_terms slimtube_terms;

// Points of the stored run that the fit and its residual work on.
int fit_nc = 0;
// Set by lbc_viscosity before the solver runs, because the residual's argument list has no room
// for them; zero makes the residual use the stored run's own counts.
int fit_npts = 0;

// A first coefficient below 1e-12, negative ones included, counts as not set, and the whole set is
// replaced.
void default_guard() {
  if (lbc_coefficients(1) < 1e-12) lbc_coefficients = lbc_default_coefficients;
}

void component_terms(int nc, double t, lbc_terms& terms) {
  for (int i = 1; i <= nc; ++i) {
    terms.sqrt_m(i) = std::sqrt(fluid.mw(i));
    terms.inv_xi(i) =
        std::pow(fluid.pc(i), 2.0 / 3.0) * terms.sqrt_m(i) / std::pow(fluid.tc(i), 1.0 / 6.0);
    // The two correlations nearly meet at the switch: at tr = 1.5 both give about 4.98e-4 times
    // inv_xi.
    const double tr = t / fluid.tc(i);
    terms.mu_star(i) = tr < 1.5 ? 34e-5 * std::pow(tr, 0.94) * terms.inv_xi(i)
                                : 17.78e-5 * std::pow(4.58 * tr - 1.67, 0.625) * terms.inv_xi(i);
  }
}

// mu = mu0 + inv_xi (q^4 - 1e-4) for the molar volume v (cm3/mol).
double lbc_mix(int nc, VecView<const double> x, const lbc_terms& terms, double v,
               const LbcCoefficients& a) {
  double pm = 0.0, mm = 0.0, tm = 0.0, s = 0.0, g = 0.0, vcm = 0.0;
  for (int i = 1; i <= nc; ++i) {
    pm += x(i) * fluid.pc(i);
    mm += x(i) * fluid.mw(i);
    tm += x(i) * fluid.tc(i);
    s += x(i) * terms.sqrt_m(i);
    g += x(i) * terms.sqrt_m(i) * terms.mu_star(i);
    vcm += x(i) * fluid.vc(i);
  }
  // Average of the dilute-gas viscosities weighted by x sqrt(mw).
  const double mu0 = g / s;
  // The component formula for inv_xi on mixture averages, drawn together under one sixth root.
  const double inv_xi = std::pow(mm * mm * mm * pm * pm * pm * pm / tm, 1.0 / 6.0);
  // Reduced density: a critical volume of 250 over a volume of 125 gives 2. As it goes to zero q
  // tends to a(1), and a(1) = 0.1 would leave exactly mu0.
  const double rr = vcm / v;
  const double q = a(1) + rr * (a(2) + rr * (a(3) + rr * (a(4) + rr * a(5))));
  return mu0 + inv_xi * (q * q * q * q - 0.0001);
}

// Flashes each point of a run and evaluates the phase: the x phase when two
// phases form, else the working feed; in differential-depletion order the
// phase feeds the next point. visit(k, mu) receives every point.
template <class Visit>
void evaluate_points(int nc, int npts, VecView<const double> t, VecView<const double> p,
                     VecView<const double> z, Visit visit) {
  CompVec feed, x, y, phase;
  for (int i = 1; i <= nc; ++i) feed(i) = z(i);
  phase = feed;
  double z_phase = 0.0;
  int start_mode = 0;
  const bool dde = viscosity_dde_in_force();
  for (int k = 1; k <= npts; ++k) {
    double beta = 0.0, z_x = 0.0, z_y = 0.0;
    int flag = -1;
    pt_flash(t(k), p(k), feed, x, y, beta, z_x, z_y, flag, start_mode);
    // Any flag other than 0 or 1 keeps the phase and factor of the point before.
    if (flag == 0) {
      phase = feed;
      z_phase = z_x;
    } else if (flag == 1) {
      phase = x;
      z_phase = z_x;
    }
    // A copy, because the evaluation overwrites its argument with the shifted factor while z_phase
    // must stay unshifted for a later point.
    double z_factor = z_phase;
    double mu = 0.0;
    lbc_viscosity_eval(nc, phase.head(nc), z_factor, t(k), p(k), mu);
    visit(k, mu);
    if (dde) feed = phase;
  }
}

}  // namespace

void lbc_viscosity_eval(int nc, VecView<const double> x, double& z_factor, double t, double p,
                        double& mu) {
  default_guard();
  lbc_terms terms;
  component_terms(nc, t, terms);
  double density = 0.0, molar_mass = 0.0, volume = 0.0;
  int status = 0;
  // Kept because the density call may change z_factor, and the fallback needs the EOS value.
  const double z_eos = z_factor;
  volume_translated_density(nc, x, z_factor, t, p, density, molar_mass, volume, status);
  // The negated test also catches a NaN volume.
  if (status != 0 || !(volume > 0.0)) {
    // No usable shifted volume: the unshifted one keeps the result finite.
    z_factor = z_eos;
    volume = z_eos * kGasConstant * t / p;
  }
  mu = lbc_mix(nc, x, terms, volume, lbc_coefficients);
}

void lbc_phase_viscosity_at_root(int nc, VecView<const double> x, double t, double p, double& mu) {
  CompVec lnphi, dlnphi_dt, dlnphi_dp, aux;
  static CompMat dlnphi_dn;  // derivatives unused; static keeps the stack small
  int flag = 0;
  double z_factor = 0.0;
  // Of the results just z_factor is used; it goes on unshifted, as lbc_viscosity_eval expects.
  fugacity_dispatch(nc, 1, 0, flag, t, p, z_factor, x, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
  lbc_viscosity_eval(nc, x, z_factor, t, p, mu);
}

void lbc_viscosity(int mode, int nc, int npts, VecView<const double> t, VecView<const double> p,
                   VecView<const double> z, VecView<double> mu, int& status) {
  if (mode != 1) {
    status = 0;
    // Points beyond kViscMaxPoints are not evaluated and their mu is left as it was.
    evaluate_points(nc, std::clamp(npts, 0, kViscMaxPoints), t, p, z,
                    [&](int k, double value) { mu(k) = value; });
    return;
  }
  // Coefficient fit to the measured points of the stored run.
  fit_nc = nc;
  fit_npts = std::clamp(npts, 0, kViscMaxPoints);
  int m = 0;
  for (int k = 1; k <= fit_npts; ++k)
    if (viscosity_input.mu_exp(k) > kMeasuredMin) ++m;
  // Keeps at least one more point than unknowns: 4 points fit 3 coefficients, 9 fit 5, and a
  // single point fits none. Coefficients beyond n hold their values.
  const int n = std::min(m - 1, 5);
  if (n <= 0) {
    status = -1;
    return;
  }
  // Has to run before the starting values are read, or the fit could start from an unset set.
  default_guard();
  DynVec<double> x(n), fvec(m);
  DynVec<int> ipvt(n);
  for (int j = 1; j <= n; ++j) x(j) = lbc_coefficients(j);
  const LbcCoefficients before = lbc_coefficients;
  int info = 0;
  lm_minimize_simple(lbc_regression_residual, m, n, x, fvec, 1e-12, info, ipvt);
  // The solver's last trial is still in the global set and need not be its solution, so the old
  // set is put back first and the result copied in when info reports success.
  lbc_coefficients = before;
  if (info >= 1)
    for (int j = 1; j <= n; ++j) lbc_coefficients(j) = x(j);
}

void lbc_regression_residual(int m, int n, VecView<const double> x, VecView<double> fvec,
                             int& /*iflag*/) {
  for (int j = 1; j <= n; ++j) lbc_coefficients(j) = x(j);
  const int nc = fit_nc > 0 ? fit_nc : app_settings.ncomp;
  const int npts = fit_npts > 0 ? fit_npts : std::clamp(viscosity_input.npts, 0, kViscMaxPoints);
  ViscPointVec temps;
  // The stored run has one temperature for all its pressures.
  for (int k = 1; k <= npts; ++k) temps(k) = viscosity_input.run_t;
  // Rows follow the same order and threshold as the count m, so each row belongs to one measured
  // point; rows not reached are set to zero.
  int r = 0;
  evaluate_points(nc, npts, temps.view(), viscosity_input.run_p_atm.view(),
                  viscosity_input.run_z.view(), [&](int k, double value) {
                    if (viscosity_input.mu_exp(k) > kMeasuredMin && r < m)
                      fvec(++r) = value - viscosity_input.mu_exp(k);
                  });
  while (r < m) fvec(++r) = 0.0;
}

void lbc_phase_viscosity(int mode, int nc, VecView<const double> x, double& z_factor, double t,
                         double p, double& mu, double& density) {
  // Mode 0 must come first, and again after a change of temperature or fluid, since the other
  // modes read what it left.
  if (mode == 0) {
    component_terms(nc, t, slimtube_terms);
    // The whole table is cleared so that no shift survives from an earlier fluid or setting.
    for (int i = 1; i <= MAXNC; ++i) slimtube_shift_table(i) = 0.0;
    if (use_volume_translation) {
      const int code = app_settings.eos_code;
      // Codes outside 1 to 4 get a zero factor and thus no shift.
      const double k = (code == 1 || code == 4)   ? 7.109490517249518
                       : (code == 2 || code == 3) ? 6.383751334368328
                                                  : 0.0;
      for (int i = 1; i <= nc; ++i)
        slimtube_shift_table(i) = fluid.vshift(i) * k * fluid.tc(i) / fluid.pc(i);
    }
  }
  double mm = 0.0, shift = 0.0;
  for (int i = 1; i <= nc; ++i) {
    mm += x(i) * fluid.mw(i);
    shift += x(i) * slimtube_shift_table(i);
  }
  const double rtp = kGasConstant * t / p;
  // z_factor must arrive unshifted: 0.8 with rtp = 250 and a shift of 10 gives v = 190 and returns
  // 0.76. Passing that back in would subtract the shift twice.
  const double v = z_factor * rtp - shift;
  z_factor = v / rtp;
  // From g/cm3 to kg/m3: 44 g/mol in 88 cm3/mol is 500.
  density = mm / v * 1000.0;
  // Uses the default set, so a coefficient fit does not alter slimtube results.
  mu = lbc_mix(nc, x, slimtube_terms, v, lbc_default_coefficients);
}

}  // namespace varnok
