#include "equilibrium/hydrate_curve.h"

#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/multiphase_flash.h"
#include "thermo/component_library.h"
#include "thermo/fugacity.h"

namespace varnok {

hydrate_work_record hydrate_work;

// Hydrate parameters of the water and salt model (A in K/bar, B in K). They
// give about the same cavity filling as the sCPA set near 273 to 285 K; the
// curve itself refuses that model (see hydrate_curve).
const hydrate_param_row eos5_hydrate_params[51] = {
    {},
    {1, 1, 0.06915, 1740, 0.03342, 2028, 0.06558, 1444, 1.53, 229},       // N2
    {1, 1, 26.1, 38.6, 0.001113, 3856, 0.003071, 2652, 0.004824, 3183},   // CO2
    {1, 1, 0.03211, 3357, 0.2329, 2716, 0.07187, 2548, 0.0009357, 4221},  // H2S
    {1, 1, 829, -881.1, 0.002019, 3405, 0.006954, 1865, 0.006354, 2785},  // METHANE
    {1, 1, 0, 0, 0.008547, 3583, 0, 0, 0.009765, 3770},                   // ETHANE
    {0, 1, 0, 0, 0, 0, 0, 0, 2.97e-05, 6081},                             // PROPANE
    {0, 1, 0, 0, 0, 0, 0, 0, 0.002372, 4988},                             // i-Butane
    {0, 1, 0, 0, 0, 0, 0, 0, 2.146e-06, 6305},                            // n-BUTANE
};

namespace {

constexpr int kWaterCode = 36;
constexpr int kUserEntry = 30;
constexpr double kBarPerAtm = 1.01325;
constexpr int kTemperatureIterations = 50;
constexpr int kTemperatureRestarts = 20;
constexpr double kStepTolerance = 0.01;      // K
constexpr double kResidualTolerance = 1e-6;  // relative, of the water fugacity
constexpr int kScpaModel = 4;
constexpr int kWaterSaltModel = 5;

void size_all(int n) {
  hydrate_work_record& w = hydrate_work;
  for (auto* v : {&w.former1, &w.former2, &w.former}) v->assign(n, 0);
  for (auto* v : {&w.p1, &w.p2, &w.p3, &w.p4, &w.p5, &w.p6, &w.p7, &w.p8, &w.a_small, &w.b_small,
                  &w.a_large, &w.b_large, &w.c_small, &w.c_large})
    v->assign(n, 0.0);
}

// Flash state of one curve.
struct hydrate_flash_state {
  CompVec z;
  Vec<bool, MAXNC> trial;
  int np = 0, vapour_index = 0, status = 0, mode = 0;
  double vapour_amount = 0.0;
  Vec<double, MP_MAXPH> beta, zfac;
  Vec<int, MP_MAXPH> flags;
  Mat<double, MAXNC, MP_MAXPH> x;
  DynVec<double> work;
};

// r(T) = f_w / f_w^H - 1 at pressure p_bar.
double residual(int nc, hydrate_flash_state& s, double t, double p_bar) {
  const double p_atm = p_bar / kBarPerAtm;
  const int max_phases = 5;
  multiphase_flash(s.mode, nc, s.trial, t, p_atm, s.z, s.np, s.beta, s.vapour_index, max_phases,
                   s.vapour_amount, s.x, s.zfac, s.flags, s.status, s.work);
  s.mode = 2;
  const int iw = hydrate_work.water_index;
  int jw = 1;
  double best = 0.0;
  for (int j = 1; j <= s.np; ++j) {
    if (s.x(iw, j) > best) {
      best = s.x(iw, j);
      jw = j;
    }
  }
  CompVec xw, lnphi, dt, dp, aux, f;
  CompMat dn;
  for (int i = 1; i <= nc; ++i) xw(i) = s.x(i, jw);
  int flag = 0;
  double zf = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p_atm, zf, xw, lnphi, dt, dp, dn, aux);
  s.zfac(jw) = zf;
  for (int i = 1; i <= nc; ++i) f(i) = std::exp(lnphi(i)) * xw(i) * p_bar;
  return f(iw) / hydrate_water_potential(nc, t, p_bar, f) - 1.0;
}

// Newton search of r(T) = 0 at p_bar from t_start. True, with the formation
// temperature in t_out, once a step of at most 0.01 K comes with a relative
// water-fugacity residual below 1e-6; false when the residual or its slope is
// not finite or flat, or the iterations and their restarts run out.
bool point_temperature(int nc, hydrate_flash_state& s, double t_start, double p_bar,
                       double& t_out) {
  double t = t_start, t_prev = t_start;
  int n = 0, restarts = 0;
  while (true) {
    ++n;
    const double r0 = residual(nc, s, t, p_bar);
    const double r1 = residual(nc, s, t + 1e-6, p_bar);
    const double slope = (r1 - r0) * 1e6;
    double dt = -r0 / slope;
    if (!std::isfinite(dt)) return false;
    if (std::abs(dt) > 10.0) dt *= 0.1;
    // The first iteration never counts, so every point takes at least one step.
    if (n > 1 && std::abs(dt) <= kStepTolerance && std::abs(r0) < kResidualTolerance) {
      t_out = t;
      return true;
    }
    if (n < kTemperatureIterations) {
      t_prev = t;
      t = (t + dt <= 0.0) ? t - t / 2.0 : t + dt;
      if (!std::isfinite(t)) return false;
      continue;
    }
    // Out of iterations: restart from the midpoint of the last two, a
    // limited number of times.
    if (std::abs(t - t_prev) > 0.1 && restarts < kTemperatureRestarts) {
      ++restarts;
      t = 0.5 * (t + t_prev);
      n = 0;
      continue;
    }
    return false;
  }
}

// The pressure (bar) between p_lo and p_hi at which hydrate and liquid water
// meet at the ice point: r(273.15 K, P) rises with P, negative at p_lo (the
// hydrate temperature there is below the ice point) and not negative at
// p_hi. Regula falsi with the Illinois halving, each pressure flashed
// afresh. False when the ends do not bracket a root or a residual is not
// finite.
bool ice_point_pressure(int nc, hydrate_flash_state& s, double p_lo, double p_hi,
                        double& p_out) {
  auto r_at = [&](double p) {
    s.mode = 0;
    return residual(nc, s, kIcePoint, p);
  };
  double r_lo = r_at(p_lo), r_hi = r_at(p_hi);
  if (!std::isfinite(r_lo) || !std::isfinite(r_hi) || !(r_lo < 0.0) || !(r_hi >= 0.0))
    return false;
  int side = 0;
  for (int n = 1; n <= 200; ++n) {
    const double p = p_hi - r_hi * (p_hi - p_lo) / (r_hi - r_lo);
    const double r = r_at(p);
    if (!std::isfinite(r)) return false;
    if (std::abs(r) <= 1e-12 || p_hi - p_lo <= 1e-10 * p_hi) {
      p_out = p;
      return true;
    }
    if (r < 0.0) {
      p_lo = p, r_lo = r;
      if (side == -1) r_hi *= 0.5;
      side = -1;
    } else {
      p_hi = p, r_hi = r;
      if (side == 1) r_lo *= 0.5;
      side = 1;
    }
  }
  p_out = 0.5 * (p_lo + p_hi);
  return true;
}

}  // namespace

void allocate_hydrate(int nc) { size_all(std::max(nc, 0)); }

void release_hydrate() { size_all(0); }

void load_hydrate_parameters(int nc) {
  hydrate_work_record& w = hydrate_work;
  const bool scpa = fluid.eos_model == 4;
  for (int i = 1; i <= nc; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    int e = fluid.cid(i) == 0 ? kUserEntry : fluid.cid(i);
    if (e < 1 || e > 50) e = kUserEntry;
    if (scpa) {
      const double sa = 0.001;  // the library's A values are stored x 1000
      w.former1[k] = complib.lib_hyd_former1(e);
      w.former2[k] = complib.lib_hyd_former2(e);
      w.p1[k] = complib.lib_hyd_p1(e) * sa;
      w.p2[k] = complib.lib_hyd_p2(e) * sa;
      w.p3[k] = complib.lib_hyd_p3(e);
      w.p4[k] = complib.lib_hyd_p4(e);
      w.p5[k] = complib.lib_hyd_p5(e) * sa;
      w.p6[k] = complib.lib_hyd_p6(e) * sa;
      w.p7[k] = complib.lib_hyd_p7(e);
      w.p8[k] = complib.lib_hyd_p8(e);
    } else {
      const hydrate_param_row& r = eos5_hydrate_params[e];
      w.former1[k] = r.former1;
      w.former2[k] = r.former2;
      w.p1[k] = r.a_small1;
      w.p3[k] = r.b_small1;
      w.p5[k] = r.a_large1;
      w.p7[k] = r.b_large1;
      w.p2[k] = r.a_small2;
      w.p4[k] = r.b_small2;
      w.p6[k] = r.a_large2;
      w.p8[k] = r.b_large2;
    }
    const bool s1 = w.structure == 1;
    w.former[k] = s1 ? w.former1[k] : w.former2[k];
    w.a_small[k] = s1 ? w.p1[k] : w.p2[k];
    w.b_small[k] = s1 ? w.p3[k] : w.p4[k];
    w.a_large[k] = s1 ? w.p5[k] : w.p6[k];
    w.b_large[k] = s1 ? w.p7[k] : w.p8[k];
  }
}

double hydrate_water_potential(int nc, double t, double p, const CompVec& f) {
  hydrate_work_record& w = hydrate_work;
  const bool s1 = w.structure == 1;
  const double nu_small = s1 ? 1.0 / 23.0 : 2.0 / 17.0;
  const double nu_large = s1 ? 3.0 / 23.0 : 1.0 / 17.0;
  const double ln_p0 = s1 ? 17.44 - 6003.9 / t : 17.332 - 6017.6 / t;
  const double v0 = s1 ? 22.35 : 22.57;
  const double a1 = s1 ? 3.1075e-4 : 1.9335e-4;
  const double a2 = s1 ? 5.9537e-7 : 2.1768e-7;
  const double a3 = s1 ? 1.3707e-10 : -1.4786e-10;
  double s_small = 1.0, s_large = 1.0;
  const int n = std::min<int>(nc, static_cast<int>(w.former.size()));
  for (int i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    w.c_small[k] = w.c_large[k] = 0.0;
    if (w.former[k] != 1) continue;
    w.c_small[k] = w.a_small[k] / t * std::exp(w.b_small[k] / t);
    w.c_large[k] = w.a_large[k] / t * std::exp(w.b_large[k] / t);
    s_small += w.c_small[k] * f(i);
    s_large += w.c_large[k] * f(i);
  }
  const double p0 = kBarPerAtm * std::exp(ln_p0);
  const double tc = t - 273.15;
  const double v = v0 * (1.0 + a1 * tc + a2 * tc * tc + a3 * tc * tc * tc);
  const double f0 = p0 * std::exp(v * (p - p0) * 0.1 / (8.314 * t));
  return f0 * std::pow(s_small, -nu_small) * std::pow(s_large, -nu_large);
}

void hydrate_curve(int nc, const CompVec& z_fluid, const CompVec& z_aq, int structure,
                   VecView<double> t_out, VecView<double> p_out, int& npts, int& status) {
  npts = 0;
  status = kHydrateComplete;
  hydrate_work.note = kHydrateNoteNone;
  hydrate_work.failed_p = 0.0;
  hydrate_work.ice_end = false;
  if (fluid.eos_model != kScpaModel) {
    status = kHydrateNoModel;
    hydrate_work.note =
        fluid.eos_model == kWaterSaltModel ? kHydrateNoteWaterSaltModel : kHydrateNoteNeedsScpa;
    return;
  }
  int iw = 0;
  for (int i = 1; i <= nc; ++i)
    if (fluid.cid(i) == kWaterCode && z_aq(i) > 1e-9) iw = i;
  if (iw == 0) {
    hydrate_work.note = kHydrateNoteNoWater;
    return;
  }

  hydrate_flash_state s;
  for (int i = 1; i <= nc; ++i) s.z(i) = (z_fluid(i) + z_aq(i)) * 0.5;
  hydrate_work.water_index = iw;
  hydrate_work.structure = structure == 1 ? 1 : 2;
  allocate_hydrate(nc);
  load_hydrate_parameters(nc);
  const double p_start = app_settings.env_p_start * kBarPerAtm;
  const double p_max = app_settings.env_p_max * kBarPerAtm;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    s.z(i) += 1e-50;
    sum += s.z(i);
  }
  for (int i = 1; i <= nc; ++i) s.z(i) /= sum;

  bool any_former = false;
  for (int i = 1; i <= nc; ++i) any_former = any_former || hydrate_work.former[i - 1] == 1;
  const int capacity = static_cast<int>(std::min(t_out.size(), p_out.size()));
  if (!any_former) {
    hydrate_work.note = kHydrateNoteNoFormer;
  } else if (!(p_start < p_max)) {
    hydrate_work.note = kHydrateNoteNoRange;
  } else if (capacity > 0) {
    s.trial(iw) = true;
    double t_1 = 0.0, t_2 = 0.0, p_1 = 0.0, p_2 = 0.0;
    bool below_ice = false;  // the last computed point lies below the ice point
    auto store = [&](double t, double p) {
      ++npts;
      t_out(npts) = t;
      p_out(npts) = p;
    };
    for (int k = 1;; ++k) {
      const double pk = p_start + (k - 1) * (p_max - p_start) / 100.0;
      const double t_base = (k == 1) ? 273.15 : t_1 + 5.0;
      double t_start = t_base;
      if (k >= 3) t_start = t_base + (pk - p_1) * (t_1 - t_2) / (p_1 - p_2);
      s.mode = 0;
      s.np = 0;
      for (int j = 1; j <= MP_MAXPH; ++j) {
        s.zfac(j) = 0.0;
        for (int i = 1; i <= MAXNC; ++i) s.x(i, j) = 0.0;
      }
      double tk = 0.0;
      if (!point_temperature(nc, s, t_start, pk, tk)) {
        // A later point would start from this one: the curve ends here.
        status = kHydrateCut;
        hydrate_work.note = kHydrateNoteNoConvergence;
        hydrate_work.failed_p = pk / kBarPerAtm;
        break;
      }
      // Below the ice point the point is left out; the curve starts where
      // it crosses the ice point.
      if (tk < kIcePoint) {
        below_ice = true;
        hydrate_work.ice_end = true;
      } else {
        double p_ice = 0.0;
        if (below_ice && npts < capacity && ice_point_pressure(nc, s, p_1, pk, p_ice))
          store(kIcePoint, p_ice);
        below_ice = false;
        if (npts < capacity) store(tk, pk);
      }
      t_2 = t_1, p_2 = p_1;
      t_1 = tk, p_1 = pk;
      if (pk >= p_max || k >= kHydrateMaxPoints || npts >= capacity) break;
    }
    if (npts == 0 && hydrate_work.ice_end && status == kHydrateComplete)
      hydrate_work.note = kHydrateNoteBelowIce;
  }
  release_hydrate();
  for (int k = 1; k <= npts; ++k) p_out(k) /= kBarPerAtm;
}

}  // namespace varnok
