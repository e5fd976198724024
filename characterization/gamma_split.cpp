#include "characterization/gamma_split.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/numerical_library.h"
#include "regression/regression_driver.h"
#include "regression/regression_settings.h"

namespace varnok {

gamma_fit_state gamma_fit;

namespace {

constexpr double kInvE = 0.36787944117144333;  // exp(-1): the quadrature's y must stay above it

struct fit_totals {
  double sz = 0.0;       // total mole fraction of the fit cuts
  double mavg = 0.0;     // their average molar mass, g/mol
  double rho_avg = 0.0;  // their average density, g/cm3
};

fit_totals totals_of_fit_cuts() {
  fit_totals t;
  double mass = 0.0, volume = 0.0;
  for (int i = 1; i <= kGammaFitCuts; ++i) {
    const double z = gamma_fit.gamma_cut_z(i);
    t.sz += z;
    mass += z * gamma_fit.gamma_cut_mw(i);
    if (z != 0.0) volume += z * gamma_fit.gamma_cut_mw(i) / gamma_fit.gamma_cut_dens(i);
  }
  t.mavg = mass / t.sz;
  t.rho_avg = mass / volume;
  return t;
}

double mass_integral(double lower, double upper) {
  double result = 0.0, errest = 0.0;
  DQDAG(gamma_mass_integrand, lower, upper, 1e-6, 1e-6, 2, result, errest);
  return result;
}

double gamma_cdf(double mw) {
  return DGAMDF((mw - gamma_fit.gamma_eta) / gamma_fit.gamma_beta, gamma_fit.gamma_alpha);
}

// Soreide: SG = 0.2855 + Cf (M - 66)^0.13, with Cf such that the
// pseudo-components fill the volume of the C7+ part at its average density.
void soreide_specific_gravity(int n, double sz, double mavg, double rho_avg,
                              VecView<const double> z, VecView<const double> mw,
                              VecView<double> sg) {
  double cf = 0.4;
  for (int pass = 1; pass <= 100; ++pass) {
    double volume = 0.0, dvolume = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double term = std::pow(mw(i) - 66.0, 0.13);
      sg(i) = 0.2855 + cf * term;
      volume += z(i) * mw(i) / sg(i);
      dvolume += z(i) * mw(i) * term / (sg(i) * sg(i));
    }
    const double r = rho_avg - sz * mavg / volume;
    if (std::fabs(r) <= 1e-9) return;
    const double slope = -(sz * mavg / (volume * volume)) * dvolume;
    cf -= r / slope;
  }
  // Not converged: the gravities of the last pass stand.
}

bool all_finite(int n, VecView<double> v) {
  for (int i = 1; i <= n; ++i) {
    if (!std::isfinite(v(i))) return false;
  }
  return true;
}

}  // namespace

double gamma_mass_integrand(double mw) {
  const double alpha = gamma_fit.gamma_alpha, beta = gamma_fit.gamma_beta;
  const double x = mw - gamma_fit.gamma_eta;
  if (x <= 0.0) return 0.0;
  // M p(M), p(M) = (M - eta)^(alpha-1) exp(-(M - eta)/beta) / (beta^alpha Gamma(alpha))
  return mw * std::pow(x, alpha - 1.0) * std::exp(-x / beta) /
         (std::pow(beta, alpha) * DGAMMA(alpha));
}

void gamma_residual_cb(int m, int /*n*/, VecView<const double> x, VecView<double> fvec,
                       int& /*iflag*/) {
  const fit_totals t = totals_of_fit_cuts();
  const double alpha = std::max(x(1), 0.2);
  const double eta = x(2);
  gamma_fit.gamma_alpha = alpha;
  gamma_fit.gamma_eta = eta;
  gamma_fit.gamma_beta = (t.mavg - eta) / alpha;
  double lower = eta + 0.1, cumulative = 0.0;
  for (int j = 1; j <= m; ++j) {
    const double zj = gamma_fit.gamma_cut_z(j), mj = gamma_fit.gamma_cut_mw(j);
    cumulative += zj;
    const double upper = eta + gamma_fit.gamma_beta * DGAMIN(cumulative / t.sz - 1e-15, alpha);
    const double m_calc = t.sz * mass_integral(lower, upper) / zj;
    fvec(j) = std::fabs(m_calc - mj) / mj;
    lower = upper;
  }
}

void gamma_equal_mass_split(int n, double sz, double mavg, VecView<double> z_out,
                            VecView<double> mw_out, VecView<double> bounds_out, int& status) {
  status = 0;
  const double t = 1.0 / n;
  double lower = gamma_fit.gamma_eta, z_sum = 0.0;
  auto g = [&](double upper) { return mass_integral(lower, upper) / mavg - t; };
  for (int k = 1; k <= n - 1; ++k) {
    // Newton on the upper bound: the pseudo-component holds 1/n of the mass.
    // g rises with the bound, so the passes so far bracket the root; a
    // step that leaves the bracket (from the flat foot or the flat tail of
    // the distribution) bisects it, or widens the search while it is open.
    double upper = lower + 5.0;
    double low = lower, high = std::numeric_limits<double>::infinity();
    for (int pass = 1; pass <= 100; ++pass) {
      const double gu = g(upper);
      if (gu < 0.0) {
        low = std::max(low, upper);
      } else {
        high = std::min(high, upper);
      }
      const double slope = (g(upper + 1e-4) - gu) / 1e-4;
      const double step = std::fabs(slope) <= 1e-12 ? 10.0 : -gu / slope;
      double next = upper + step;
      if (!(next > low && next < high)) {
        next = std::isfinite(high) ? 0.5 * (low + high) : low + 2.0 * (low - lower) + 10.0;
      }
      upper = next;
      if (std::fabs(gu) <= 1e-6) break;
    }
    const double dp = gamma_cdf(upper) - gamma_cdf(lower);
    z_out(k) = sz * dp;
    mw_out(k) = mavg * t / dp;
    bounds_out(k) = upper;
    z_sum += z_out(k);
    lower = upper;
  }
  // The last takes the rest, so every pseudo-component holds the same mass.
  z_out(n) = sz - z_sum;
  if (!(z_out(n) > 0.0)) {
    status = kFailedSplit;
    return;
  }
  mw_out(n) = sz * mavg * t / z_out(n);
}

void gamma_quadrature_split(int n, double sz, double mavg, VecView<double> z_out,
                            VecView<double> mw_out) {
  const double alpha = gamma_fit.gamma_alpha, beta = gamma_fit.gamma_beta;
  const double eta = gamma_fit.gamma_eta;
  DynVec<double> qx(n), qw(n), f(n), z_try(n), m_try(n);
  DGQRUL(n, 6, 0.0, 1.0, 0, qx.view(), qw.view());
  const double m_bound = std::max(500.0, 2.5 * mavg);
  const double gamma_a = DGAMMA(alpha);
  const double delta0 = (m_bound - eta) / qx(n);
  double y = std::exp(delta0 / beta - 1.0);
  const double b0 = (mavg - eta) / alpha;

  // Mole fractions and molar masses at y; returns the error of the average.
  auto evaluate = [&](double yv, VecView<double> z, VecView<double> mw) {
    const double s = 1.0 + std::log(yv);
    const double b = b0 * s;
    double wf = 0.0;
    for (int i = 1; i <= n; ++i) {
      f(i) = std::pow(qx(i), alpha - 1.0) * std::pow(s, alpha) / (std::pow(yv, qx(i)) * gamma_a);
      wf += qw(i) * f(i);
    }
    double zs = 0.0, zm = 0.0;
    for (int i = 1; i <= n; ++i) {
      z(i) = sz * qw(i) * f(i) / wf;
      mw(i) = eta + b * qx(i);
      zs += z(i);
      zm += z(i) * mw(i);
    }
    return zm / zs - mavg;
  };

  for (int evaluation = 1; evaluation <= 100; ++evaluation) {
    const double gy = evaluate(y, z_out, mw_out);
    if (std::fabs(gy) <= 0.1 || evaluation == 100) break;
    const double slope = (evaluate(y + 1e-4, z_try.view(), m_try.view()) - gy) / 1e-4;
    const double next = y - gy / slope;
    // At y = exp(-1) every weight vanishes: approach it, never reach it.
    y = next > kInvE ? next : 0.5 * (y + kInvE);
  }
}

void gamma_cut_properties(double mw, double sg, double& tb_rankine, double& tc, double& pc,
                          double& omega) {
  // Soreide normal boiling point, degR.
  const double tb = 1928.3 - 1.695e5 * std::pow(mw, -0.03522) * std::pow(sg, 3.266) *
                                 std::exp(-4.922e-3 * mw - 4.7685 * sg + 3.462e-3 * mw * sg);
  tb_rankine = tb;
  // Twu: the n-alkane of the same boiling point, then the gravity corrections.
  const double tc0 = tb / (0.533272 + 0.00019101 * tb + 7.79681e-08 * tb * tb -
                           2.84376e-11 * tb * tb * tb + 95.9468 / std::pow(tb / 100.0, 13));
  const double a = 1.0 - tb / tc0;
  const double pc0 = std::pow(3.83354 + 1.19629 * std::sqrt(a) + 34.8888 * a +
                                  36.1952 * a * a + 104.193 * std::pow(a, 4),
                              2);
  const double sg0 = 0.843593 - 0.128624 * a - 3.36159 * std::pow(a, 3) - 13749.5 * std::pow(a, 12);
  const double vc0 =
      std::pow(0.580131 + 0.505839 * a + 1.56436 * std::pow(a, 3) + 9481.7 * std::pow(a, 14), -8);
  const double sqrt_tb = std::sqrt(tb);
  const double dt = std::exp(5.0 * (sg0 - sg)) - 1.0;
  const double ft = dt * (-0.362456 / sqrt_tb + (0.0398285 - 0.948125 / sqrt_tb) * dt);
  const double tc_r = tc0 * std::pow((1.0 + 2.0 * ft) / (1.0 - 2.0 * ft), 2);
  const double dv = std::exp(4.0 * (sg0 * sg0 - sg * sg)) - 1.0;
  const double fv = dv * (0.46659 / sqrt_tb + (-0.182421 + 3.01721 / sqrt_tb) * dv);
  const double vc = vc0 * std::pow((1.0 + 2.0 * fv) / (1.0 - 2.0 * fv), 2);
  const double dp = std::exp(0.5 * (sg0 - sg)) - 1.0;
  const double fp = dp * ((2.53262 - 46.1955 / sqrt_tb - 0.00127885 * tb) +
                          (-11.4277 + 252.14 / sqrt_tb + 0.00230535 * tb) * dp);
  const double pc_psia =
      pc0 * (tc_r / tc0) * (vc0 / vc) * std::pow((1.0 + 2.0 * fp) / (1.0 - 2.0 * fp), 2);
  // Acentric factor: Lee-Kesler below Tbr 0.8, Kesler-Lee above.
  const double tbr = tb / tc_r;
  if (tbr < 0.8) {
    omega = (-std::log(pc_psia / 14.7) - 5.92714 + 6.09648 / tbr + 1.28862 * std::log(tbr) -
             0.169347 * std::pow(tbr, 6)) /
            (15.2518 - 15.6875 / tbr - 13.4721 * std::log(tbr) + 0.43577 * std::pow(tbr, 6));
  } else {
    const double kw = std::cbrt(tb) / sg;
    omega = -7.904 + 0.1352 * kw - 0.007465 * kw * kw + 8.359 * tbr + (1.408 - 0.01063 * kw) / tbr;
  }
  tc = (tc_r - 459.67 - 32.0) * 5.0 / 9.0 + 273.15;
  pc = pc_psia / 14.69595;
}

double methane_kij(double mw) {
  // Critical-volume form; the constants are 2 V1^(1/6) and V1^(1/3) of methane.
  const double v = 0.4808 + 0.06011 * mw + 1.076e-05 * mw * mw;
  const double x = 2.1272150427971837 * std::pow(v, 1.0 / 6.0) /
                   (std::cbrt(v) + 1.1312609595756562);
  return 0.75 * (0.18 - 0.18 * std::pow(x, 6));
}

void plus_fraction_gamma(int n_fit, int n_pseudo, VecView<const double> fit_z,
                         VecView<const double> fit_mw, VecView<const double> fit_dens,
                         VecView<double> z_out, VecView<double> tc_out, VecView<double> pc_out,
                         VecView<double> omega_out, VecView<double> mw_out, VecView<double> sg_out,
                         VecView<double> kij_c1_out, int& status) {
  status = kFailedSplit;
  if (n_fit < 1 || n_fit > kGammaFitCuts || n_pseudo < 1) return;
  regression_residuals.gamma_fit = gamma_residual_cb;

  // The fit cuts and their totals.
  gamma_fit.gamma_cut_z.fill(0.0);
  gamma_fit.gamma_cut_mw.fill(0.0);
  gamma_fit.gamma_cut_dens.fill(0.0);
  for (int i = 1; i <= n_fit; ++i) {
    gamma_fit.gamma_cut_z(i) = fit_z(i);
    gamma_fit.gamma_cut_mw(i) = fit_mw(i);
    gamma_fit.gamma_cut_dens(i) = fit_dens(i);
  }
  const fit_totals t = totals_of_fit_cuts();

  // Gamma parameters: fitted to the cuts when at least two carry amounts.
  int m = 0;
  while (m < n_fit && fit_z(m + 1) > 1e-12) ++m;
  if (n_fit == 1 || m < 2) {
    gamma_fit.gamma_alpha = 1.0;
    gamma_fit.gamma_eta = 90.0;
    gamma_fit.gamma_beta = t.mavg - 90.0;
  } else {
    Vec<double, 2> x{{1.0, 90.0}};
    int info = 0;
    regression_active = false;
    regression_driver(m, 2, x.view(), info);
  }

  // Split.
  DynVec<double> bounds(n_pseudo);
  int split_status = 0;
  if (gamma_fit.split_equal_mass) {
    gamma_equal_mass_split(n_pseudo, t.sz, t.mavg, z_out, mw_out, bounds.view(), split_status);
  } else {
    gamma_quadrature_split(n_pseudo, t.sz, t.mavg, z_out, mw_out);
  }
  if (split_status != 0) return;

  // Gravities, then boiling points, critical properties and kij with methane.
  soreide_specific_gravity(n_pseudo, t.sz, t.mavg, t.rho_avg, z_out, mw_out, sg_out);
  for (int i = 1; i <= n_pseudo; ++i) {
    double tb = 0.0;
    gamma_cut_properties(mw_out(i), sg_out(i), tb, tc_out(i), pc_out(i), omega_out(i));
    kij_c1_out(i) = methane_kij(mw_out(i));
  }
  for (VecView<double> v : {z_out, tc_out, pc_out, omega_out, mw_out, sg_out, kij_c1_out}) {
    if (!all_finite(n_pseudo, v)) return;
  }
  status = 0;
}

}  // namespace varnok
