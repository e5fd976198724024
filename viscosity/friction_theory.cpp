/*
 * Computes friction-theory viscosities along a run of temperature and pressure points. Each point
 * is flashed unless the caller hands in a ready phase; the chosen phase goes through the cubic,
 * and the root found splits the pressure into a repulsive and an attractive part, which friction
 * coefficients weight and add to a dilute-gas term. Points run in order, because a depletion run
 * passes the phase of one point on as the feed of the next. The optional Kc fit sits between the
 * flashes and the final sums, and leaves its result in viscosity_input.ft_kc for later calls.
 */
#include "viscosity/friction_theory.h"

#include <array>
#include <cmath>
#include <utility>

#include "core/app_settings.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/pt_flash.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

namespace {

constexpr double kRBar = 83.145;  // cm3 bar/(mol K)
constexpr double kAtmToBar = 1.01325;
constexpr double kMeasuredMin = 1e-8;  // below this a viscosity counts as not measured

// Friction constants: ka0 kr0 krr0 ka1 ka2 ka3 ka4 ka5 ka6 kr1 kr2 kr3 kr4 kr5 kr6 krr1.
struct ft_constants {
  // The two sets below are filled by position, so this member order must stay in step with their
  // number lists.
  double ka0, kr0, krr0, ka1, ka2, ka3, ka4, ka5, ka6, kr1, kr2, kr3, kr4, kr5, kr6, krr1;
};
constexpr ft_constants kSrkSet{-0.165302,    0.00699574,   0.00126358,   -0.114804,
                               0.246622,     -0.000115648, -0.0394638,   4.18863e-05,
                               -5.91999e-09, -0.315903,    0.566713,     -0.00010086,
                               -0.0729995,   5.17459e-05,  -5.68708e-09, 1.35994e-08};
constexpr ft_constants kPrSet{-0.140464,    0.0119902,    0.000855115, -0.0489197,
                              0.270572,     -0.000110473, -0.0448111,  4.08972e-05,
                              -5.79765e-09, -0.357875,    0.637572,    -6.02128e-05,
                              -0.079024,    3.72408e-05,  -5.6561e-09, 1.3729e-08};

// The flash in a pore; the normalised feed is a copy (pore_flash normalises
// in place).
void pore_flash_of(double t, double p, const CompVec& z, double radius, CompVec& x, CompVec& y,
                   double& beta, int& flag) {
  CompVec feed = z;
  double z_x = 0.0, z_y = 0.0, p_x = 0.0, p_y = 0.0;
  int status = 0;
  pore_flash(fluid.nc, t, p, feed, radius, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
}

ft_pore_flash_fn pore_flash_hook = pore_flash_of;

// Constants of P = RT/(v - b) - a/((v + delta1 b)(v + delta2 b)); omega_a and omega_b scale a and
// b.
struct cubic_constants {
  double delta1 = 0.0, delta2 = 0.0, sqrt_omega_a = 0.0, omega_b = 0.0;
};

// Generalised-cubic constants for u = 0 (SRK) or u = 1 (PR), as the set-up
// derives them.
cubic_constants family_constants(double u) {
  cubic_constants c;
  const double pp = 1.0 + u, q = -u;
  // The deltas have sum 1 + u and product -u: u = 0 gives 0 and 1, u = 1 gives about -0.414 and
  // 2.414.
  c.delta2 = (pp + std::sqrt(pp * pp - 4.0 * q)) / 2.0;
  c.delta1 = q / c.delta2;
  // For u = 0, tt is the cube root of 4, s is 3.847, omega_b 0.08664 and omega_a 0.4275; u = 1
  // gives omega_b 0.0778.
  const double tt = std::pow((u + 3.0) + std::sqrt((u + 3.0) * (u + 3.0) - 8.0), 1.0 / 3.0);
  const double s = tt + 1.0 + 2.0 / tt;
  c.omega_b = 1.0 / (3.0 * s + u);
  c.sqrt_omega_a = c.omega_b * std::sqrt((s * s + 3.0 * u) * s + u * (u + 1.0));
  return c;
}

double srk_slope(double w) { return 0.48 + 1.574 * w - 0.176 * w * w; }
double pr78_slope(double w) {
  // At w = 0.49 this branch gives about 1.070 and the one below 1.066, so the slope steps slightly
  // there.
  if (w > 0.49) return 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w;
  return 0.37464 + 1.54226 * w - 0.26992 * w * w;
}

// Compressibility factor of lowest Gibbs energy of Z^3 + c2 Z^2 + c1 Z + c0.
double cubic_root(double c2, double c1, double c0, double a, double b, double d1, double d2) {
  auto f = [&](double z) { return ((z + c2) * z + c1) * z + c0; };
  // A negative value at the inflection point puts the largest root to its right, so the search
  // comes down from 1 + b; otherwise it climbs from b towards the smallest root. An inflection
  // point below b also starts from the top.
  const double zi = -c2 / 3.0;
  double z = (f(zi) < 0.0 || zi < b) ? 1.0 + b : b;
  double tol_step = 1e-12, tol_f = 1e-10;
  bool converged = false;
  // Each further round goes on from the current z with both tolerances ten times looser.
  for (int relax = 0; relax <= 16 && !converged; ++relax) {
    if (relax > 0) {
      tol_step *= 10.0;
      tol_f *= 10.0;
    }
    for (int it = 0; it < 30; ++it) {
      const double fz = f(z);
      const double dfz = (3.0 * z + 2.0 * c2) * z + c1;
      const double d = fz / dfz;
      // Newton step with a second-derivative correction; 3z + c2 is half of f''.
      const double step = d * (1.0 + d * (3.0 * z + c2 + d) / dfz);
      z -= step;
      if (std::fabs(step) <= tol_step && std::fabs(fz) <= tol_f) {
        converged = true;
        break;
      }
    }
  }
  if (!converged || !std::isfinite(z)) return z;
  // Dividing the found root out leaves Z^2 + e1 Z + e0; a negative discriminant means z is the one
  // real root.
  const double e1 = c2 + z, e0 = e1 * z + c1;
  const double disc = e1 * e1 - 4.0 * e0;
  if (disc < 0.0) return z;
  // q is the root of larger magnitude, formed without cancellation, and the other follows from the
  // product e0. Roots 0.1, 0.3 and 0.6 with z = 0.1 give e1 = -0.9, e0 = 0.18, q = 0.6 and r2 =
  // 0.3, so 0.1 and 0.6 are compared and the middle root is dropped.
  double q = (std::fabs(e1) + std::sqrt(disc)) / 2.0;
  if (e1 > 0.0) q = -q;
  const double r2 = e0 / q;
  double zc;
  if (z <= q) {
    zc = q;
    z = std::min(z, r2);
  } else {
    zc = r2;
  }
  // A root below b has negative free volume and would break the logarithms, so the other root wins
  // without a comparison.
  if (zc < b) return z;
  if (z < b) return zc;
  // Reduced Gibbs energy at z minus that at zc; a positive value makes zc the stable root.
  const double dg = (z - zc) - std::log((z - b) / (zc - b)) +
                    a / ((d1 - d2) * b) *
                        std::log(((zc + d1 * b) * (z + d2 * b)) / ((z + d1 * b) * (zc + d2 * b)));
  return dg > 0.0 ? zc : z;
}

// For a flagged component crit_visc is a placeholder until Kc times kc_scale replaces it, after
// the optional fit.
struct ft_component {
  double tc, pc, omega, mw, vc, m, crit_visc;  // pc in bar; crit_visc in micropoise
  bool flagged;                                // no critical viscosity given
};

// Friction functions and dilute-gas viscosity (micropoise) at t.
void friction_functions(const ft_component& c, double t, const ft_constants& k, double& ka,
                        double& kr, double& krr, double& eta0) {
  // At t = tc the terms in g - 1, g1 and g2 vanish, which leaves ka0, kr0 and krr0.
  const double g = c.tc / t;
  const double g1 = std::exp(g - 1.0) - 1.0;
  const double g2 = std::exp(2.0 * (g - 1.0)) - 1.0;
  const double g3 = std::exp(2.0 * g) - 1.0;
  const double v = kRBar * c.tc / c.pc;
  ka = k.ka0 + k.ka1 * (g - 1.0) + (k.ka2 + k.ka3 * v) * g1 +
       (k.ka4 + k.ka5 * v + k.ka6 * v * v) * g2;
  kr = k.kr0 + k.kr1 * (g - 1.0) + (k.kr2 + k.kr3 * v) * g1 +
       (k.kr4 + k.kr5 * v + k.kr6 * v * v) * g2;
  krr = k.krr0 + k.krr1 * v * (g - 1.0) * (g - 1.0) * g3;
  const double ts = 1.2593 * t / c.tc;
  const double omega_v =
      1.16145 * std::pow(ts, -0.14874) + 0.52487 * std::exp(-0.7732 * ts) +
      2.16178 * std::exp(-2.43787 * ts) -
      0.0006435 * std::pow(ts, 0.14874) * std::sin(18.0323 * std::pow(ts, -0.7683) - 7.27371);
  eta0 = 40.785 * std::sqrt(c.mw * t) / (std::pow(c.vc, 2.0 / 3.0) * omega_v) *
         (1.0 - 0.2756 * c.omega);
  // The floor keeps eta0 positive, since the callers take its logarithm.
  if (eta0 < 1.0) eta0 = 1.0;
}

// Critical viscosity per unit of Kc, in micropoise, with pc in bar; one Kc thus serves all flagged
// components.
double kc_scale(const ft_component& c) {
  return std::sqrt(c.mw) * std::pow(c.pc, 2.0 / 3.0) / std::pow(c.tc, 1.0 / 6.0);
}

}  // namespace

void set_ft_pore_flash(ft_pore_flash_fn fn) {
  pore_flash_hook = fn ? std::move(fn) : ft_pore_flash_fn(pore_flash_of);
}

void viscosity_friction_theory(int nc, int npts, int mode, VecView<const double> t,
                               VecView<const double> p, VecView<const double> z, VecView<double> mu,
                               int& status, CompVec* z_last) {
  status = 0;
  CompVec work;  // the working composition; the caller's array is never written
  for (int i = 1; i <= nc; ++i) work(i) = z(i);
  // An empty run leaves mu and ft_kc untouched but still hands back the feed.
  if (npts < 1 || nc < 1) {
    if (z_last) *z_last = work;
    return;
  }
  DynVec<double> pb(npts), mu_m(npts), pr(npts), pa(npts);
  DynMat<double> w(MAXNC, npts);
  for (int k = 1; k <= npts; ++k) {
    pb(k) = p(k) * kAtmToBar;
    if (mode == 2) mu_m(k) = mu(k);
  }

  // Cubic constants and slopes from the model code itself: sCPA's physical
  // term is SRK, the water and salt model's cubic is PR78.
  const int code = app_settings.eos_code;
  // Codes 4 and 5 rebuild their constants here and do not read those in fluid; other codes take
  // the fluid's own.
  cubic_constants cc;
  if (code == 4) {
    cc = family_constants(0.0);
  } else if (code == 5) {
    cc = family_constants(1.0);
  } else {
    cc = {fluid.delta1, fluid.delta2, fluid.sqrt_omega_a, fluid.omega_b};
  }
  std::array<ft_component, MAXNC> comp{};
  for (int i = 1; i <= nc; ++i) {
    ft_component& c = comp[static_cast<std::size_t>(i - 1)];
    c.tc = fluid.tc(i);
    c.pc = fluid.pc(i) * kAtmToBar;
    c.omega = fluid.omega(i);
    c.mw = fluid.mw(i);
    c.vc = fluid.vc(i);
    c.m = code == 4 ? srk_slope(c.omega) : code == 5 ? pr78_slope(c.omega) : fluid.eos_m(i);
    // A slope that is missing or not positive is replaced by the SRK one from the acentric factor.
    if (c.m < 1e-10) c.m = srk_slope(c.omega);
    c.crit_visc = fluid.crit_visc(i);
    c.flagged = c.crit_visc < 1e-10;
  }
  auto at = [&](int i) -> const ft_component& { return comp[static_cast<std::size_t>(i - 1)]; };

  // Points: flash, phase, repulsive and attractive pressures.
  const bool dde = viscosity_dde_in_force();
  int start_mode = 0;
  CompVec x, y;
  for (int k = 1; k <= npts; ++k) {
    double beta = 0.0, z_x = 0.0, z_y = 0.0;
    int flag = 0;
    // In mode 3 flag stays 0, so the point uses the working composition and never changes it.
    const bool flash = mode != 3;  // mode 3: a phase, taken as it is
    if (flash && capillary_switch && p(k) > 1.1 && pore_flash_hook) {
      pore_flash_hook(t(k), p(k), work, pore_radius, x, y, beta, flag);
    } else if (flash) {
      pt_flash(t(k), p(k), work, x, y, beta, z_x, z_y, flag, start_mode);
    }
    const bool two_phase = flag == 1 && beta * (1.0 - beta) > 0.0;
    // x stands for a split point unless beta exceeds 0.99, where y does: 0.6 picks x, 0.995 picks
    // y. A beta of exactly 0 or 1 counts as one phase and keeps the working composition.
    const CompVec& phase = two_phase ? (beta <= 0.99 ? x : y) : work;
    for (int i = 1; i <= nc; ++i) w(i, k) = phase(i);

    double a_p = 0.0, b_p = 0.0;
    CompVec s;
    for (int i = 1; i <= nc; ++i) {
      const double tr = t(k) / at(i).tc;
      // s(i) is the mole fraction times the square root of the component's attraction term, per
      // square root of bar. Pressure is left out of a_p and b_p and multiplied in below.
      s(i) = w(i, k) * cc.sqrt_omega_a * (1.0 + at(i).m * (1.0 - std::sqrt(tr))) /
             (tr * std::sqrt(at(i).pc));
      b_p += w(i, k) * cc.omega_b / (at(i).pc * tr);
    }
    for (int i = 1; i <= nc; ++i) {
      a_p += s(i) * s(i);
      // Each unlike pair is visited once and counted twice, so just the upper triangle of kij is
      // read.
      for (int j = i + 1; j <= nc; ++j) a_p += 2.0 * (1.0 - fluid.kij(i, j)) * s(i) * s(j);
    }
    const double a = a_p * pb(k), b = b_p * pb(k);
    const double d1 = cc.delta1, d2 = cc.delta2, dsum = d1 + d2;
    const double c2 = dsum * b - (1.0 + b);
    const double c1 = a - dsum * b * (1.0 + b) + d1 * d2 * b * b;
    const double c0 = -d1 * d2 * b * b * (1.0 + b) - a * b;
    const double zf = cubic_root(c2, c1, c0, a, b, d1, d2);
    // With Z = pv/RT this is RT/(v - b). The attractive part below is negative, and at a root of
    // the cubic the two add up to pb(k).
    pr(k) = pb(k) / (zf - b);
    pa(k) = -a * pb(k) / ((zf + d1 * b) * (zf + d2 * b));
    // The next point is flashed from this phase, which is why the points cannot be reordered in a
    // depletion run.
    if (dde && flag == 1)
      for (int i = 1; i <= nc; ++i) work(i) = w(i, k);
  }

  const ft_constants& kset = code == 1 ? kSrkSet : kPrSet;
  // Mixing weights zeta_i = (w_i / mw_i^0.3) / sum_j (w_j / mw_j^0.3).
  DynMat<double> zeta(MAXNC, npts);
  // Light components weigh more: half and half of molar masses 16 and 142 gives weights of about
  // 0.66 and 0.34.
  for (int k = 1; k <= npts; ++k) {
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) sum += w(i, k) / std::pow(at(i).mw, 0.3);
    for (int i = 1; i <= nc; ++i) zeta(i, k) = w(i, k) / std::pow(at(i).mw, 0.3) / sum;
  }

  // Kc fit on the measured points; a point without flagged contribution
  // cannot tell Kc and is left out.
  if (mode == 2) {
    // Viscosity is linear in Kc, so each point gives its own value and the fit is their plain
    // average.
    double kc_sum = 0.0;
    int kc_count = 0;
    for (int k = 1; k <= npts; ++k) {
      // Written as a negated comparison so that a NaN measurement is skipped too.
      if (!(mu_m(k) > kMeasuredMin)) continue;
      double ln_eta0 = 0.0, sa = 0.0, sr = 0.0, srr = 0.0, ua = 0.0, ur = 0.0, urr = 0.0;
      for (int i = 1; i <= nc; ++i) {
        double ka, kr, krr, eta0;
        friction_functions(at(i), t(k), kset, ka, kr, krr, eta0);
        ln_eta0 += w(i, k) * std::log(eta0);
        const double pc = at(i).pc, ze = zeta(i, k);
        // Flagged components are summed without Kc in the u sums, which form its factor; the
        // others go into the known part with their own critical viscosity.
        if (at(i).flagged) {
          const double h = kc_scale(at(i));
          ua += ze * ka * h / pc;
          ur += ze * kr * h / pc;
          urr += ze * krr * h / (pc * pc);
        } else {
          const double cv = at(i).crit_visc;
          sa += ze * ka * cv / pc;
          sr += ze * kr * cv / pc;
          srr += ze * krr * cv / (pc * pc);
        }
      }
      // The factor 0.0001 turns micropoise into cP.
      const double known = (std::exp(ln_eta0) + pr(k) * (srr * pr(k) + sr) + sa * pa(k)) * 0.0001;
      const double denom = (pa(k) * ua + (ur + urr * pr(k)) * pr(k)) * 0.0001;
      if (denom == 0.0 || !std::isfinite(denom)) continue;
      // For example, 0.05 measured, 0.03 known and a factor of 0.004 give Kc = 5.
      const double kc = (mu_m(k) - known) / denom;
      if (!std::isfinite(kc)) continue;
      kc_sum += kc;
      ++kc_count;
    }
    // With no usable point the earlier Kc stays and is used below.
    if (kc_count > 0) viscosity_input.ft_kc = kc_sum / kc_count;
  }
  // Must come before the final sums, which read crit_visc for every component. The local copy is
  // filled, so fluid keeps its marker for a missing value.
  for (int i = 1; i <= nc; ++i) {
    ft_component& c = comp[static_cast<std::size_t>(i - 1)];
    if (c.flagged) c.crit_visc = viscosity_input.ft_kc * kc_scale(c);
  }

  // The dilute-gas term mixes logarithms by mole fraction, the friction terms by the zeta weights.
  for (int k = 1; k <= npts; ++k) {
    double ln_eta0 = 0.0, sa = 0.0, sr = 0.0, srr = 0.0;
    for (int i = 1; i <= nc; ++i) {
      double ka, kr, krr, eta0;
      friction_functions(at(i), t(k), kset, ka, kr, krr, eta0);
      ln_eta0 += w(i, k) * std::log(eta0);
      const double pc = at(i).pc, ze = zeta(i, k), cv = at(i).crit_visc;
      sa += ze * ka * cv / pc;
      sr += ze * kr * cv / pc;
      srr += ze * krr * cv / (pc * pc);
    }
    mu(k) = (std::exp(ln_eta0) + sr * pr(k) + srr * pr(k) * pr(k) + sa * pa(k)) * 0.0001;
  }
  if (z_last) *z_last = work;
}

}  // namespace varnok
