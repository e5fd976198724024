// Injection-gas continuation: the gas of the key tie-line system moves from
// the pure light component to the injection gas in steps ds of the whole
// difference, sized by the rates of the last step, until the gap is closed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "miscibility/fluid_checks.h"
#include "miscibility/gas_continuation.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_solver.h"
#include "miscibility/tieline_system.h"

namespace varnok {

namespace {

constexpr double kDsMin = 0.001, kDsMax = 0.1;
constexpr int kMaxSteps = 2000;      // ds at its floor closes the gap in 1,000
constexpr double kNoGap = 1e-8;      // a gas this close to the light gas is set at once
constexpr int kMaxMoves = 10000;     // moves away from the critical point within one step
constexpr int kMaxHalvings = 20;     // of a step whose corrector fails
constexpr int kMaxDrops = 50;        // atm a step too close to a critical point backs off
constexpr double kDsHalvedMin = 1e-6;
constexpr double kHeld = 1e-6;       // mole fraction a tie-line clearly holds
constexpr double kFaceDrop = 0.1;   // part of it left after a step that heads for a face
constexpr int kMaxFaceHalvings = 4;  // of a step that lands on a face no lift leaves
constexpr double kOilHeld = 1e-3;    // mole fraction of a component the oil holds in earnest
constexpr int kMaxRescues = 1;       // steps kept off one tie-line's face of one component by
                                     // shorter ones: where the steps after head there too, it is
                                     // the gas's own
constexpr double kLiftLnk = -1.0;    // ln K a tie-line kept off a face must stay below, as the step needs
constexpr int kLiftTries = 11;       // pressures tried above a step's start
constexpr double kLiftStep = 0.02;   // apart, as a fraction of it
constexpr double kSameLanding = 1e-9;  // relative; a try that lands here again lands nowhere else

void keep_accepted(const mmp_work_record& w) {
  mmp_work_record& m = mmp_work;
  for (int j = 1; j <= w.mmp_nunk; ++j) m.tl_unknowns_saved(j) = m.tl_unknowns(j);
  for (int t = 1; t <= w.mmp_ntl; ++t) m.tl_alpha_saved(t) = m.tl_alpha(t);
}

void restore_saved(mmp_work_record& w) {
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = w.tl_unknowns_saved(j);
  for (int t = 1; t <= w.mmp_ntl; ++t) w.tl_alpha(t) = w.tl_alpha_saved(t);
}

// A component that a key tie-line held in the saved state and holds no
// more, or, one the oil holds in earnest, holds only a small part of (one
// step heads straight for the face, and the next lands on it): the
// tie-line has fallen onto a face of the composition space. There
// it solves the equations of the system without that component, a branch
// that closes at the critical point of that subsystem, not the oil's and the
// gas's.
// oil_held: only a component the oil holds above that mole fraction counts.
// The first such tie-line and component as (nc + 1) tl + j, 0 for none;
// oil_held: only a component the oil holds above that mole fraction counts.
int face_left(const mmp_work_record& w, double oil_held) {
  const int n = (w.mmp_nb - 1) / 2;
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) {
    const std::ptrdiff_t base = std::ptrdiff_t(tl - 1) * w.mmp_nb;
    for (int j = 1; j <= n; ++j) {
      if (!(mmp_oil_z(j) > oil_held)) continue;
      const double before = std::max(w.tl_unknowns_saved(base + j), w.tl_unknowns_saved(base + n + j));
      const double after = std::max(w.tl_unknowns(base + j), w.tl_unknowns(base + n + j));
      const bool heads_for_face = mmp_oil_z(j) > kOilHeld && after < kFaceDrop * before;
      if (before > kHeld && (after < kOnFace || heads_for_face)) return (n + 1) * tl + j;
    }
  }
  return 0;
}
bool leaves_interior(const mmp_work_record& w) { return face_left(w, -1.0) != 0; }

// A tie-line of the accepted state with a negative mole fraction: the
// pressure-free solver does not clip, and follows a branch through a face
// of the composition space out of it.
bool outside_space(const mmp_work_record& w) {
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) {
    const std::ptrdiff_t base = std::ptrdiff_t(tl - 1) * w.mmp_nb;
    for (int r = 1; r < w.mmp_nb; ++r)
      if (w.tl_unknowns(base + r) < -kOnFace) return true;
  }
  return false;
}

// The accepted state before a pressure-free solution, to take back one
// that leaves the composition space.
std::vector<double> before_solution_u, before_solution_a;
// The state a corrector put on a face, kept while higher pressures are tried.
std::vector<double> face_u, face_a;

// mmp_solve_tielines, failing (status -1, state, p and c as they came in)
// where its solution leaves the composition space.
void solve_inside(int nc, double& p, double t, double target, tieline_scan& c, int& iterations,
                  int& st) {
  mmp_work_record& w = mmp_work;
  before_solution_u.assign(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
  before_solution_a.assign(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
  const double p_in = p;
  const tieline_scan c_in = c;
  mmp_solve_tielines(nc, p, t, mmp_oil_z, mmp_light_gas, target, c.k, c.i, c.lnk, iterations, st);
  if (st != 0 || !outside_space(w)) return;
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = before_solution_u[std::size_t(j - 1)];
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) w.tl_alpha(tl) = before_solution_a[std::size_t(tl - 1)];
  p = p_in;
  c = c_in;
  st = -1;
  iterations = 0;
}

// Predictor along the secant of the last step (from the second step on) and
// the corrector with its two fallbacks, for the gas already moved by ds.
// c: in the scan of the step's start, out with the solvers' k, i, ln K.
bool continuation_corrector(int nc, double t, double& p, int n, double ds, const CompVec& a,
                            tieline_scan& c, int k_prev, int& iterations) {
  mmp_work_record& w = mmp_work;
  const int nb = w.mmp_nb, nunk = w.mmp_nunk, ntl = w.mmp_ntl;
  if (n >= 2) {
    for (int j = 1; j <= nunk; ++j) {
      const double v = w.tl_unknowns_saved(j) + ds * w.tl_secant(j);
      if (v >= 0.0 || j == nb) w.tl_unknowns(j) = v;
    }
    for (int tl = 1; tl <= ntl; ++tl) {
      const double v = w.tl_alpha_saved(tl) + ds * a(tl);
      if (v >= -2.0 && v <= 2.0) w.tl_alpha(tl) = v;
    }
  }
  int st = 0;
  if (c.length < 0.2 && c.k == k_prev) {
    solve_inside(nc, p, t, 0.99 * c.lnk, c, iterations, st);
  } else {
    mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
  }
  if (st == 0) return true;
  solve_inside(nc, p, t, c.lnk + 0.1, c, iterations, st);
  if (st == 0) return true;
  mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
  return st == 0;
}

// A corrected state: its pressure, the solvers' scan and iterations.
struct corrected {
  double p;
  tieline_scan c;
  int iterations;
};

// The corrector of a step put a tie-line onto a face. Above the pressure
// of the step's start the tie-line through the interior may still exist:
// the corrector is tried at pressures 2 % apart, up to where it fails or
// the tie-line it finds comes near its critical point. On success the
// interior state is accepted and p, c and iterations are its own; otherwise
// the state on the face stays, with the values in at_face.
bool lift_off_face(int nc, double t, double p_from, const corrected& at_face, int n, double ds,
                   const CompVec& a, tieline_scan& c, int k_prev, double& p, int& iterations) {
  mmp_work_record& w = mmp_work;
  face_u.assign(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
  face_a.assign(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
  bool inside = false;
  double p_landed = at_face.p;
  for (int m = p_from > at_face.p ? 0 : 1; m <= kLiftTries && !inside; ++m) {
    restore_saved(w);
    double p_try = p_from * (1.0 + kLiftStep * m);
    tieline_scan cs = c;
    int its = 0;
    if (!continuation_corrector(nc, t, p_try, n, ds, a, cs, k_prev, its)) break;
    if (leaves_interior(w)) {
      // Back on the face where the last try landed: the corrector solved
      // with the pressure free, and the pressure it starts from is no lever.
      if (std::fabs(p_try - p_landed) <= kSameLanding * p_landed) break;
      p_landed = p_try;
      continue;
    }
    tieline_scan lifted;
    scan_tielines(nc, t, p_try, lifted);
    if (lifted.lnk > kLiftLnk) break;
    p = p_try, c = cs, iterations = its;
    inside = true;
  }
  if (inside) return true;
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = face_u[std::size_t(j - 1)];
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) w.tl_alpha(tl) = face_a[std::size_t(tl - 1)];
  p = at_face.p, c = at_face.c, iterations = at_face.iterations;
  return false;
}

// The gas g_start + lambda d (mole fractions); the injection gas itself,
// and true, once lambda reaches 1 or a fraction would go below 0.
bool move_gas(int nc, const CompVec& g_start, const CompVec& d, double lambda) {
  double lowest = 1.0;
  for (int j = 1; j <= nc; ++j) {
    mmp_light_gas(j) = g_start(j) + lambda * d(j);
    lowest = std::min(lowest, mmp_light_gas(j));
  }
  if (lowest < 0.0 || !(lambda < 1.0)) {
    mmp_light_gas = mmp_gas_z;
    return true;
  }
  return false;
}

// A step of ds from lambda whose corrector put a tie-line onto a face
// without a component the oil holds in earnest, and no lift took it off:
// the step from its start (p_c, atm; c its scan) in halves, up to
// kMaxFaceHalvings, until one stays inside. On success its state, ds,
// lambda_new, done, p, cs and iterations (true); otherwise all as they came
// in, the state on the face.
bool shorter_step_inside(int nc, double t, double p_c, int n, const CompVec& a,
                         const tieline_scan& c, int k_prev, const CompVec& g_start,
                         const CompVec& d, double lambda, double& ds, double& lambda_new,
                         bool& done, double& p, tieline_scan& cs, int& iterations) {
  mmp_work_record& w = mmp_work;
  face_u.assign(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
  face_a.assign(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
  const CompVec face_gas = mmp_light_gas;
  double ds_try = ds;
  for (int h = 1; h <= kMaxFaceHalvings; ++h) {
    restore_saved(w);
    ds_try *= 0.5;
    double p_try = p_c;
    tieline_scan c_try = c;
    int its = 0;
    const double lambda_try = lambda + ds_try;
    const bool done_try = move_gas(nc, g_start, d, lambda_try);
    if (!continuation_corrector(nc, t, p_try, n, ds_try, a, c_try, k_prev, its)) continue;
    if (leaves_interior(w)) continue;
    ds = ds_try, lambda_new = lambda_try, done = done_try;
    p = p_try, cs = c_try, iterations = its;
    return true;
  }
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = face_u[std::size_t(j - 1)];
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) w.tl_alpha(tl) = face_a[std::size_t(tl - 1)];
  mmp_light_gas = face_gas;
  return false;
}

constexpr int kFailed = -4;

// The continuation; keep_inside: a step that lands on a face of a component
// the oil holds is tried shorter (kept_inside: such a step was taken).
int continuation_run(int nc, double t, double& p, double& p_prev, int& k, double& length, int& i,
                     double& lnk, bool keep_inside, bool& kept_inside) {
  mmp_work_record& w = mmp_work;
  const int nunk = w.mmp_nunk, ntl = w.mmp_ntl;

  keep_accepted(w);
  bool done = false;
  double p_c = p, ds = kDsMin;
  tieline_scan c;
  scan_tielines(nc, t, p, c);
  const CompVec g_start = mmp_light_gas;
  CompVec d, a;
  for (int j = 1; j <= nc; ++j) d(j) = mmp_gas_z(j) - g_start(j);
  double lambda = 0.0;  // the part of the gap closed by the accepted tie-lines
  double gap2 = 0.0;
  for (int j = 1; j <= nc; ++j) gap2 += d(j) * d(j);
  const bool no_gap = std::sqrt(gap2) <= kNoGap;
  int n = 0, iterations = 0, st = 0;
  std::vector<int> rescued;  // tie-line and component of each step kept inside

  for (;;) {
    if (n >= kMaxSteps) return kFailed;
    int k_prev = c.k;
    scan_tielines(nc, t, p, c);
    const double p_step = p;

    // Keep the shortest tie-line off its critical point.
    double p_new = p;
    for (int moves = 0; std::fabs(c.lnk) < 3.0; ++moves) {
      if (moves >= kMaxMoves) return kFailed;
      p_c = p;
      const double target = 1.05 * c.lnk;
      solve_inside(nc, p, t, target, c, iterations, st);
      if (st != 0) {
        p = p_c;
        p_new = p_c;
        break;
      }
      if (!mmp_pressure_usable(p)) return kFailed;
      if (c.k == k_prev) {
        // Another 5 % in ln K from the step's start.
        k_prev = c.k;
        scan_tielines(nc, t, p, c);
        p_new = p;
        continue;
      }
      // The shortest tie-line changed: back off in pressure instead.
      for (int drops = 0;; ++drops) {
        if (drops >= kMaxMoves) return kFailed;
        p -= 1.0;
        if (!(p > 0.0)) return kFailed;
        mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
        scan_tielines(nc, t, p, c);
        if (st != 0 || std::fabs(c.lnk) >= 5.0) break;
      }
      p_new = p;
      break;
    }
    p = p_new;
    ++n;

    // Step fraction from the secant rates of the last step.
    if (n == 1) {
      ds *= 1.5;
    } else {
      double m = 0.0;
      for (int j = 1; j <= nunk; ++j) {
        w.tl_secant(j) = (w.tl_unknowns(j) - w.tl_unknowns_saved(j)) / ds;
        m = std::max(m, std::fabs(w.tl_secant(j)));
      }
      for (int tl = 1; tl <= ntl; ++tl) {
        a(tl) = std::fabs(w.tl_alpha(tl) - w.tl_alpha_saved(tl)) / ds;
        m = std::max(m, a(tl));
      }
      ds = 0.05 / m * (iterations > 3 ? 0.5 : 1.5);
    }
    // A rate of zero takes the longest step, one that is not a number the shortest.
    if (std::isnan(ds)) ds = kDsMin;
    ds = std::max(kDsMin, std::min(kDsMax, ds));
    ds = std::min(ds, 1.0 - lambda);

    keep_accepted(w);
    p_c = p;

    // Gas move, predictor and corrector over a step of ds; a step whose
    // corrector fails is tried again in halves.
    double lambda_new = lambda;
    bool moved = false;
    for (int halvings = 0; !moved; ++halvings) {
      if (halvings > 0) {
        restore_saved(w);
        p = p_c;
        if (no_gap || halvings > kMaxHalvings || ds <= kDsHalvedMin) break;
        ds *= 0.5;
      }
      lambda_new = no_gap ? 1.0 : lambda + ds;
      done = move_gas(nc, g_start, d, lambda_new);
      tieline_scan cs = c;
      if (!continuation_corrector(nc, t, p, n, ds, a, cs, k_prev, iterations)) continue;
      moved = true;
      if (leaves_interior(w)) {
        const corrected at_face{p, cs, iterations};
        if (lift_off_face(nc, t, std::max(p_step, p_c), at_face, n, ds, a, c, k_prev, p,
                          iterations))
          continue;
        // A shorter move of the gas may keep the tie-lines off a face
        // without a component the oil holds in earnest.
        const int left = keep_inside && !no_gap ? face_left(w, kOilHeld) : 0;
        if (left != 0 && std::count(rescued.begin(), rescued.end(), left) < kMaxRescues &&
            shorter_step_inside(nc, t, p_c, n, a, c, k_prev, g_start, d, lambda, ds, lambda_new,
                                done, p, cs, iterations)) {
          kept_inside = true;
          rescued.push_back(left);
        }
      }
      c = cs;
    }
    if (!moved) return kFailed;
    if (!mmp_pressure_usable(p)) return kFailed;
    // Too close to a critical point, unless the tie-line has fallen onto a
    // face: there ln K is that of the subsystem's tie-line, which the march
    // follows to its own closing. Near the edge of the composition space
    // the interior branch may be pinched between the face and its critical
    // point, where no move at the free pressure gets away; lower pressures
    // at the gas reached, as at the step's start, fail the continuation
    // only where they fail too. Which corrector lands where is then no
    // matter of the last bit of the state.
    for (int drops = 0; c.lnk > -1.0 && !mmp_tieline_on_face(c.k); ++drops) {
      if (drops >= kMaxDrops) return kFailed;
      const double p_try = p - 1.0;
      if (!(p_try > 0.0)) return kFailed;
      mmp_tieline_update(nc, p_try, t, mmp_oil_z, mmp_light_gas, iterations, st);
      if (st != 0) return kFailed;
      p = p_try;
      scan_tielines(nc, t, p, c);
    }

    lambda = lambda_new;
    p_c = p;
    scan_tielines(nc, t, p, c);
    if (done) break;
  }

  tieline_scan out;
  scan_tielines(nc, t, p, out);
  k = out.k, length = out.length, i = out.i, lnk = out.lnk;
  mmp_save_state(p, p_prev);
  return 0;
}

}  // namespace

int mmp_gas_continuation(int nc, double t, double& p, double& p_prev, int& k, double& length,
                         int& i, double& lnk) {
  mmp_work_record& w = mmp_work;
  const std::vector<double> u_in(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
  const std::vector<double> a_in(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
  const CompVec gas_in = mmp_light_gas;
  const double p_in = p, p_prev_in = p_prev, dp_dlnk_in = mmp_dp_dlnk;
  bool kept_inside = false;
  const int result = continuation_run(nc, t, p, p_prev, k, length, i, lnk, true, kept_inside);
  if (result == 0 || !kept_inside) return result;
  // Where the branch inside is pinched off further on, the face is the way.
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = u_in[std::size_t(j - 1)];
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) w.tl_alpha(tl) = a_in[std::size_t(tl - 1)];
  mmp_light_gas = gas_in;
  p = p_in, p_prev = p_prev_in, mmp_dp_dlnk = dp_dlnk_in;
  return continuation_run(nc, t, p, p_prev, k, length, i, lnk, false, kept_inside);
}

}  // namespace varnok
