#include "miscibility/swelling_curve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/saturation_pressure.h"
#include "equilibrium/stability_trials.h"
#include "miscibility/flash_call.h"
#include "miscibility/fluid_checks.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

constexpr char kNoPsatText[] =
    "Unable to locate saturation pressure of initial fluid.|Please check phase envelope";
constexpr char kCurveFailText[] =
    "An error occured during the calculation|Check input and phase envelopes and rerun task";

// Envelope passes and flash scan of the initial fluid
constexpr double kEnvPStart = 0.1;   // atm
constexpr double kEnvPMax = 1500.0;  // atm
constexpr double kEnvMaxStep = 5.0;
constexpr double kMatchT = 0.001;    // K, a trace point at the temperature
constexpr double kScanStart = 0.01;  // atm
constexpr double kScanTop = 1000.0;  // atm
constexpr double kScanStep = 1.0;    // atm, in one phase
constexpr double kScanFine = 0.1;    // atm, in two phases

// Continuation of the curve
constexpr double kFirstS = 0.001;        // gas fraction of the first mixture
constexpr double kLastS = 0.99;          // the curve ends past this gas fraction
constexpr double kPStop = 2500.0;        // atm, the curve ends above it
constexpr double kSlopeStop = -10000.0;  // atm per unit gas fraction
constexpr double kFirstSlope = 500.0;    // atm per unit gas fraction, before three rows
constexpr int kMaxTries = 3;             // failed attempts at one point
constexpr int kMinRows = 10;             // rows that make a curve worth keeping
// A table row is checked stable this far above its pressure (relative) and
// unstable this far below.
constexpr double kRowAbove = 1e-6;
constexpr double kRowBelow = 1e-4;

// Scratch of the envelope passes, sized once for the longest trace.
struct envelope_scratch {
  DynVec<double> t, p;
  DynVec<std::string> labels;
  DynMat<double> k;
};

envelope_scratch& scratch() {
  static envelope_scratch w = [] {
    envelope_scratch s;
    s.t.resize(kEnvelopeMaxPoints);
    s.p.resize(kEnvelopeMaxPoints);
    s.labels.resize(kEnvelopeMaxPoints);
    s.k.resize(MAXNC, kEnvelopeMaxPoints);
    return s;
  }();
  return w;
}

bool is_crit(const std::string& label) { return label == "crit"; }

// The computed rows of a curve, kept for the solution of the resampled
// rows: gas fraction, pressure (atm) and the variables X of each.
struct computed_rows {
  std::array<double, kSwellingMaxRows + 1> s{}, p{};
  std::array<mixing_vec, kSwellingMaxRows + 1> x{};
};
computed_rows rows_kept;  // kept off the stack

// Whether p (atm) is the saturation pressure of zmix at t, the highest
// pressure at which it is unstable: stable just above p, unstable a little
// below. Where it is not (a root of the equations on the wrong side of a
// phase boundary, or below a higher one), p is replaced by the direct
// search's answer, from above p when the mixture is unstable there, else
// from p down.
double boundary_pressure(int nc, double t, const CompVec& zmix, double p) {
  stability_verdict above, below;
  if (!feed_stability(nc, zmix, t, p * (1.0 + kRowAbove), stability_mode::stop_at_proof,
                      stability_mode::screen, above) ||
      !feed_stability(nc, zmix, t, p * (1.0 - kRowBelow), stability_mode::stop_at_proof,
                      stability_mode::screen, below))
    return p;
  if (!above.unstable && below.unstable) return p;
  const double p_high = above.unstable ? std::max(app_settings.env_p_max, 2.0 * p) : p;
  double p_found = 0.0;
  CompVec w;
  int status = 0;
  saturation_pressure_direct(nc, zmix, t, app_settings.env_p_start, p_high, p_found, w, status);
  return status == 0 ? p_found : p;
}

// The resampled rows between computed ones, which the resampling
// interpolated, solved at their own gas fraction (or, on a pressure grid,
// their own pressure) from the variables of the computed rows around them
// (a row whose solution fails keeps its interpolated value); then on a
// gas-fraction grid every row made its mixture's highest unstable pressure,
// and every molar volume taken at the row's pressure.
void solve_resampled_rows(int nc, double t, const CompVec& z, const CompVec& gas, int n_computed,
                          int n, VecView<double> psat, VecView<double> vsat,
                          VecView<double> gas_frac, VecView<std::string> labels) {
  const computed_rows& c = rows_kept;
  int r_smax = 1;
  for (int r = 2; r <= n_computed; ++r)
    if (c.s[std::size_t(r)] > c.s[std::size_t(r_smax)]) r_smax = r;
  const bool in_fraction = r_smax == n_computed;
  CompVec d;
  for (int i = 1; i <= nc; ++i) d(i) = gas(i) - z(i);
  auto grid_of = [&](int r) { return in_fraction ? c.s[std::size_t(r)] : c.p[std::size_t(r)]; };
  const double dir = grid_of(n_computed) >= grid_of(1) ? 1.0 : -1.0;
  const int mode = in_fraction ? 0 : 2;
  const int idx = in_fraction ? nc : nc + 1;
  int r = 2;
  for (int k = 1; k <= n; ++k) {
    const double xk = in_fraction ? gas_frac(k) : psat(k);
    while (r < n_computed && (grid_of(r) - xk) * dir < 0.0) ++r;
    const double x0 = grid_of(r - 1), x1 = grid_of(r);
    if (k > 1 && k < n && !is_crit(labels(k)) && xk != x0 && xk != x1 && x1 != x0) {
      const mixing_vec& a = c.x[std::size_t(r - 1)];
      const mixing_vec& b = c.x[std::size_t(r)];
      const double w = (xk - x0) / (x1 - x0);
      // Starts: between rows on the same side of the critical mixture the
      // interpolated variables, then each neighbour's own, the nearer first.
      mixing_vec starts[3];
      int n_starts = 0;
      if ((a(nc) > 0.0) == (b(nc) > 0.0)) {
        for (int i = 1; i <= nc + 2; ++i) starts[n_starts](i) = a(i) + w * (b(i) - a(i));
        ++n_starts;
      }
      starts[n_starts++] = w <= 0.5 ? a : b;
      starts[n_starts++] = w <= 0.5 ? b : a;
      const double spec = in_fraction ? xk : std::log(xk);
      for (int m = 0; m < n_starts; ++m) {
        mixing_vec x = starts[m];
        if (in_fraction)
          x(nc + 2) = xk;
        else
          x(nc + 1) = std::log(xk);
        int status = 0;
        mixing_psat_newton(nc, t, z, d, x, mode, spec, idx, status);
        const double s = x(nc + 2), p = std::exp(x(nc + 1));
        if (status < 0 || !(s >= 0.0 && s <= 1.0) || !std::isfinite(p)) continue;
        gas_frac(k) = s;
        psat(k) = p;
        break;
      }
    }
    CompVec zmix;
    const double s = gas_frac(k);
    for (int i = 1; i <= nc; ++i) zmix(i) = s * gas(i) + (1.0 - s) * z(i);
    // A row at its own gas fraction is its mixture's highest unstable
    // pressure (a pressure grid keeps its pressures).
    if (in_fraction) psat(k) = boundary_pressure(nc, t, zmix, psat(k));
    vsat(k) = phase_molar_volume(nc, t, psat(k), zmix);
  }
}

}  // namespace

swelling_calls_record swelling_calls{&phase_envelope, &view_pt_flash, &mixing_psat_newton};

void psat_from_envelope(int nc, double t, double& p, CompVec& z, CompVec& k, int& status) {
  p = 0.0;
  status = -1;
  double sum = 0.0;
  normalize_comp(nc, z.head(nc), sum);

  // Dew-point line first, then the bubble-point line
  envelope_scratch& w = scratch();
  Vec<double, 1> t_list, p_list;
  t_list(1) = t;
  for (int pass = 1; pass <= 2; ++pass) {
    const double line = pass == 1 ? 1.0 : 0.0;
    int count = 0;
    swelling_calls.envelope(nc, z.head(nc), line, kEnvPStart, kEnvPMax, kEnvMaxStep, 1,
                            t_list.view(), -1, p_list.view(), count, w.t.view(), w.p.view(),
                            w.labels.view(),
                            MatView<double>(w.k.data(), MAXNC, kEnvelopeMaxPoints, MAXNC));
    count = std::min(count, kEnvelopeMaxPoints);
    int found = 0;
    for (int j = 1; j <= count; ++j)
      if (std::fabs(w.t(j) - t) < kMatchT) found = j;
    if (found == 0) continue;
    // K of the incipient phase: the liquid on the dew line, the vapour on the bubble line
    for (int i = 1; i <= nc; ++i) k(i) = pass == 1 ? 1.0 / w.k(i, found) : w.k(i, found);
    p = w.p(found);
    status = 0;
    return;
  }

  // Flash scan: up in 1 atm steps to the two-phase range, through it in 0.1 atm
  CompVec x, y, k_two;
  double p_scan = kScanStart, p_two = 0.0;
  bool seen = false;
  for (;;) {
    double beta = 0.0, z_x = 0.0, z_y = 0.0;
    int flag = 0, mode = 0;
    swelling_calls.flash(t, p_scan, z.head(nc), x.head(nc), y.head(nc), beta, z_x, z_y, flag, mode);
    double next = 0.0;
    if (flag == 1) {
      for (int i = 1; i <= nc; ++i) k_two(i) = y(i) / x(i);
      p_two = p_scan;
      seen = true;
      next = p_scan + kScanFine;
    } else if (flag == 0 && seen) {
      p = (p_two + p_scan) / 2.0;
      k = k_two;
      status = 0;
      return;
    } else if (flag == 0) {
      next = p_scan + kScanStep;
    } else {
      break;
    }
    if (next >= kScanTop) break;  // still two phases, or none met
    p_scan = next;
  }
  set_message(kNoPsatText);
}

double phase_molar_volume(int nc, double t, double p, const CompVec& z) {
  CompVec lnphi;
  CompMat dn;
  double z_factor = 0.0;
  eos_phase(0, 0, 0, t, p, z_factor, z.head(nc), lnphi, dn);
  double density = 0.0, molar_mass = 0.0, volume = 0.0;
  volume_translated_density(nc, z.head(nc), z_factor, t, p, density, molar_mass, volume);
  return volume;
}

void swelling_psat_curve(int nc, double t, const CompVec& oil, const CompVec& gas, int& count,
                         VecView<double> psat, VecView<double> vsat, VecView<double> gas_frac,
                         VecView<std::string> labels, int& fcmp_found, double& fcmp, int& crit,
                         int& status) {
  status = 0;
  count = 0;
  fcmp_found = 0;
  fcmp = 0.0;
  crit = 0;
  const int rows = static_cast<int>(std::min<std::ptrdiff_t>(
      kSwellingMaxRows, std::min({psat.size(), vsat.size(), gas_frac.size(), labels.size()})));
  for (int r = 1; r <= rows; ++r) {
    psat(r) = vsat(r) = gas_frac(r) = 0.0;
    labels(r).clear();
  }
  if (rows < 1) {
    set_message(kCurveFailText);
    status = -1;
    return;
  }
  if (!holds_amount(nc, oil) || !holds_amount(nc, gas)) {
    set_message(kCompositionText);
    status = -1;
    return;
  }
  bool crit_next = false;

  // Saturation point of the oil
  CompVec z, k;
  for (int i = 1; i <= nc; ++i) z(i) = oil(i) + 1e-15;
  double p_sat = 0.0;
  int st = 0;
  psat_from_envelope(nc, t, p_sat, z, k, st);
  if (st != 0) {
    set_message(kNoPsatText);
    status = -1;
    return;
  }

  // Gas-like initial fluid: the curve starts on the dew side
  {
    CompVec x, y;
    double beta = 0.0, z_x = 0.0, z_y = 0.0;
    int flag = 0, mode = 0;
    swelling_calls.flash(t, std::max(p_sat - 10.0, 1.0), z.head(nc), x.head(nc), y.head(nc), beta,
                         z_x, z_y, flag, mode);
    crit = beta > 0.5 ? 1 : 0;
  }
  const bool gas_like = crit == 1;

  double q = 0.0, q_prev = 0.0;
  {
    double m = std::log(k(1));
    for (int i = 2; i <= nc; ++i) m = std::min(m, std::log(k(i)));
    q = q_prev = m;
  }

  rows_kept.s[1] = 0.0;
  rows_kept.p[1] = p_sat;
  gas_frac(1) = 0.0;
  psat(1) = p_sat;
  vsat(1) = phase_molar_volume(nc, t, p_sat, z);
  count = 1;

  CompVec d;
  for (int i = 1; i <= nc; ++i) d(i) = gas(i) - z(i);
  mixing_vec x, x_saved;
  for (int i = 1; i <= nc; ++i) x(i) = std::log(k(i));
  x(nc + 1) = std::log(p_sat);
  x(nc + 2) = 0.0;
  rows_kept.x[1] = x;
  x(nc + 2) = kFirstS;
  int mode = 0;
  double s_spec = kFirstS;
  const int idx = nc;
  x_saved = x;
  double s = 0.0;

  bool failed = false;
  while (s <= kLastS) {
    // Attempts at the next point, the target pulled back after each failure
    int tries = 0;
    for (;;) {
      swelling_calls.newton(nc, t, z, d, x, mode, s_spec, idx, status);
      if (status >= 0) break;
      if (++tries == kMaxTries) break;
      if (mode == 0) {
        mode = 2;
        s_spec = q + 0.1;
      } else {
        // Halfway back towards the point before; a target that returns to
        // the bubble-point side takes the curve back there
        const double was = s_spec;
        s_spec = (s_spec + q_prev) / 2.0;
        if (was > 0.0 && s_spec < 0.0) {
          crit = 0;
          crit_next = false;
        }
      }
      x = x_saved;
    }
    if (status < 0) {
      failed = true;
      break;
    }
    const int iterations = status;
    s = x(nc + 2);
    if (s > 1.0 || s < 0.0) {
      status = -1;
      failed = true;
      break;
    }
    const double p = std::exp(x(nc + 1));
    if (p > kPStop || count == rows) break;

    // Accept the point
    ++count;
    CompVec zmix;
    for (int i = 1; i <= nc; ++i) zmix(i) = s * gas(i) + (1.0 - s) * z(i);
    gas_frac(count) = s;
    psat(count) = p;
    vsat(count) = phase_molar_volume(nc, t, p, zmix);
    if (crit_next) labels(count) = "crit";
    x_saved = x;
    rows_kept.s[std::size_t(count)] = s;
    rows_kept.p[std::size_t(count)] = p;
    rows_kept.x[std::size_t(count)] = x;

    double slope = kFirstSlope;
    if (count > 2) {
      quad_slope3(gas_frac.sub(count - 2, count), psat.sub(count - 2, count), slope);
    }
    if (slope < kSlopeStop) break;

    // Next specified value
    const double x_q = x(idx);
    if (std::fabs(0.025 * slope) > 75.0 || (q > x_q && !gas_like)) {
      // Step in gas fraction, shorter where the pressure changes fast
      mode = 0;
      const double h = 10.0 / std::fabs(slope);  // a zero slope gives the cap
      s_spec = s + std::min(h, 0.05);
      crit_next = false;
    } else if (x_q > -2.0 && crit == 0) {
      // Near the critical mixture: step in ln K of the last component
      mode = 2;
      s_spec = x_q + 0.025;
      if (s_spec > -0.05) {
        // Critical mixture crossed: mixture and incipient phase exchange roles
        s_spec = 0.025;
        crit = 1;
        for (int i = 1; i <= nc; ++i) x(i) = -x(i);
        crit_next = true;
      }
    } else {
      mode = 0;
      s_spec = s + (iterations <= 3 ? 0.02 : 0.0025);
      crit_next = false;
    }
    q_prev = q;
    q = x_q;
  }

  if (failed && count < kMinRows) {
    set_message(kCurveFailText);
    if (status >= 0) status = -1;
    return;
  }
  status = 0;
  const int computed = count;
  resample_swelling_curve(count, gas_frac, psat, vsat, labels, fcmp_found, fcmp, crit);
  if (computed >= 2)
    solve_resampled_rows(nc, t, z, gas, computed, count, psat, vsat, gas_frac, labels);
}

void resample_swelling_curve(int& n, VecView<double> gas_frac, VecView<double> psat,
                             VecView<double> vsat, VecView<std::string> labels, int& fcmp_found,
                             double& fcmp, int& crit) {
  // Rows of the largest gas fraction and the last critical row
  int last_crit = 0;
  for (int r = 1; r <= n; ++r)
    if (is_crit(labels(r))) last_crit = r;
  if (n < 2) {
    fcmp_found = 0;
    fcmp = 0.0;
    crit = last_crit;
    return;
  }
  int r_smax = 1;
  for (int r = 2; r <= n; ++r)
    if (gas_frac(r) > gas_frac(r_smax)) r_smax = r;
  const bool in_fraction = r_smax == n;
  VecView<double> gx = in_fraction ? gas_frac : psat;  // grid variable
  VecView<double> gy = in_fraction ? psat : gas_frac;  // the other one
  const double h = (gx(n) - gx(1)) / kSwellingGrid;
  if (!(h != 0.0)) {
    fcmp_found = 0;
    fcmp = 0.0;
    crit = last_crit;
    return;
  }
  const double s_c = last_crit > 0 ? gas_frac(last_crit) : -1.0;
  const double p_c = last_crit > 0 ? psat(last_crit) : 0.0;
  const double v_c = last_crit > 0 ? vsat(last_crit) : 0.0;

  // FCMP: a pressure maximum before the end of a gas-fraction curve
  if (in_fraction) {
    int r_pmax = 1;
    for (int r = 2; r <= n; ++r)
      if (psat(r) > psat(r_pmax)) r_pmax = r;
    if (r_pmax != n) {
      fcmp = psat(r_pmax);
      fcmp_found = 1;
    } else {
      fcmp_found = 0;
    }
  }

  // Even grid; a grid value past the last row's (a falling pressure grid) ends it
  std::array<double, kSwellingGrid + 1> grid_x{}, grid_y{}, grid_v{};
  int points = 1;
  grid_x[0] = gx(1);
  grid_y[0] = gy(1);
  grid_v[0] = vsat(1);
  int r = 2;
  for (int kp = 2; kp <= kSwellingGrid; ++kp) {
    const double xk = gx(1) + (kp - 1) * h;
    if (xk > gx(n)) break;
    while (r < n && gx(r) < xk) ++r;
    const double w = (xk - gx(r - 1)) / (gx(r) - gx(r - 1));
    grid_x[points] = xk;
    grid_y[points] = gy(r - 1) + w * (gy(r) - gy(r - 1));
    grid_v[points] = vsat(r - 1) + w * (vsat(r) - vsat(r - 1));
    ++points;
  }
  grid_x[points] = gx(n);
  grid_y[points] = gy(n);
  grid_v[points] = vsat(n);
  ++points;

  // Rows written back in grid order, the critical row before the first grid
  // point past it in the grid's direction (a falling pressure grid keeps the
  // oil's row first)
  for (int row = 1; row <= n; ++row) {
    gas_frac(row) = psat(row) = vsat(row) = 0.0;
    labels(row).clear();
  }
  const double x_c = in_fraction ? s_c : p_c;
  const double dir = h > 0.0 ? 1.0 : -1.0;
  crit = 0;
  int out = 0;
  for (int kp = 0; kp < points; ++kp) {
    if (s_c > 0.0 && crit == 0 && (grid_x[kp] - x_c) * dir > 0.0) {
      ++out;
      gas_frac(out) = s_c;
      psat(out) = p_c;
      vsat(out) = v_c;
      labels(out) = "crit";
      crit = out;
    }
    ++out;
    gas_frac(out) = in_fraction ? grid_x[kp] : grid_y[kp];
    psat(out) = in_fraction ? grid_y[kp] : grid_x[kp];
    vsat(out) = grid_v[kp];
  }
  n = out;
}

}  // namespace varnok
