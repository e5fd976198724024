// The key tie-line MMP driver: checks of the two fluids, the start at 0.75
// of the oil's saturation pressure for the pure light component (higher, or
// led by a trace, where the oil's tie-line there lies on the oil's
// light-free face), the pressure march with the switch to the injection
// gas, the final approach at prescribed ln K, and the results.
#include "miscibility/mmp_key_tielines.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/phase_basics.h"
#include "miscibility/critical_pressure.h"
#include "miscibility/fluid_checks.h"
#include "miscibility/gas_continuation.h"
#include "miscibility/initial_tielines.h"
#include "miscibility/mmp_saturation.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_solver.h"
#include "miscibility/tieline_system.h"
#include "thermo/eos_setup.h"

namespace varnok {

namespace {

constexpr char kBubbleGasText[] =
    " You are trying to inject a bubble point system!|| Please check the phase envelope of the "
    "injected gas";
constexpr char kLleText[] =
    " LLE found above the VLE saturation pressure|| This MMP algorithm is designed to handle VLE "
    "systems only|| if the problem persists please contact vendor";
constexpr char kFailureText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";
constexpr char kTooFewText[] = " MMP calculation needs at least two components";

constexpr double kLleTop = 1000.0;  // atm, end of the liquid-liquid search
constexpr double kLleStep = 25.0;   // atm
constexpr int kMaxPasses = 10000;   // march passes, final-approach passes
constexpr double kGasSame = 1e-8;   // gas distance below which the light gas is the injection gas
constexpr int kMaxLowerings = 40;   // start pressure lowered for a continuation, 2.5 % each
constexpr double kLightHeld = 0.5;      // light component in the vapour of an oil's tie-line off its face
constexpr int kMaxRaises = 12;          // start pressures tried above a start on the face
constexpr double kRaise = 1.5;          // factor between them
constexpr double kOffFaceLength = 0.1;  // shortest tie-line of a raised start: far from any closing
constexpr double kLeadTrace = 1e-3;  // light component of an oil that leads its tie-line off its face
constexpr double kLeadDpMin = 1e-3;  // atm, smallest step of that march
constexpr double kFaceTrace = 1e-7;  // mole fraction of a lacking component in the gas that leads off a face
constexpr double kOffFace = 1e-5;    // held by a tie-line led off a face: it is in the interior
constexpr double kHeld = 1e-6;       // held by a tie-line of the injection gas itself
constexpr int kMaxFaceSteps = 2000;  // pressure steps of the march led off a face
constexpr double kFaceEnd = 0.05;    // tie-line length where that march gives up: the branch leaves the face before
constexpr double kFaceDpMin = 0.1;   // atm, smallest step of that march
constexpr int kFaceRounds = 3;       // faces left in turn by one run
constexpr int kFaceDrops = 8;        // starts of that march lowered on the face branch
constexpr double kFaceDrop = 0.025;  // by this part of the face state's pressure each
constexpr double kFaceRetry = 1.02;  // times its length limit: where a shortened last step of that march ends
constexpr double kGasHeld = 1e-3;     // a component the injection gas holds
constexpr double kCrossFace = 1e-3;   // below this a crossover tie-line follows the oil's face
constexpr double kCrossOff = 1e-2;    // held by a crossover led off the face
constexpr int kCrossSteps = 4;       // steps in which that trace is put in
constexpr double kCrossTrace = 1e-2;  // light component of an oil that leads the crossovers
constexpr double kLeast = -1e-10;      // smallest mole fraction of a real phase
constexpr double kSumTol = 1e-8;       // phase sums of a real tie-line
constexpr double kCollapsed = 1e-6;    // tie-line length of a collapse onto x = y, no closing
constexpr double kNearCritical = 1.0;  // |ln K| of the shortest tie-line near its closing
constexpr double kEarlyContinuation = 2.0;  // above any tie-line length: the gas moved at the start

void restore(mmp_work_record& w) {
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = w.tl_unknowns_saved(j);
  for (int t = 1; t <= w.mmp_ntl; ++t) w.tl_alpha(t) = w.tl_alpha_saved(t);
}

// Pressure step of the march: no block unknown moves by more than 0.03.
double march_step(const mmp_work_record& w) {
  double m = 0.0;
  for (int j = 1; j <= w.mmp_nunk; ++j) m = std::max(m, std::fabs(w.tl_dxdp(j)));
  double dp = 0.03 / m;
  if (std::isnan(dp)) dp = 0.01;
  return std::max(0.01, std::min(7.5, dp));
}

// The accepted state of the march that a late continuation starts from.
struct march_state {
  bool held = false;
  std::vector<double> u, a;
  double p = 0.0, dp = 0.0;
  void keep(const mmp_work_record& w, double p_now, double dp_now) {
    u.assign(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
    a.assign(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
    p = p_now, dp = dp_now, held = true;
  }
  void put(mmp_work_record& w) const {
    for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = u[std::size_t(j - 1)];
    for (int t = 1; t <= w.mmp_ntl; ++t) w.tl_alpha(t) = a[std::size_t(t - 1)];
  }
};

double gas_distance(int nc) {
  double r2 = 0.0;
  for (int j = 1; j <= nc; ++j) {
    const double d = mmp_gas_z(j) - mmp_light_gas(j);
    r2 += d * d;
  }
  return std::sqrt(r2);
}

// The state of one MMP calculation that its stages share.
struct mmp_run {
  int nc = 0, nb = 0, nunk = 0, ntl = 0;
  double t = 0.0;            // K
  double p = 0.0;            // atm, pressure of the accepted key tie-lines
  double p_prev = 0.0;       // atm, pressure of the saved state
  double dp = 0.0;           // atm, pressure step of the current march pass
  tieline_scan s;            // the last scan of the accepted tie-lines
  bool continued = false;    // the injection-gas continuation has run
  bool gas_differs = false;  // the injection gas is not the pure light component
  march_state back;          // the last accepted march state with L >= 0.05
  march_state face;          // see note_face
  march_state stalled;       // the last accepted march state with the injection gas
  march_state far;           // an estimate that settled far from the critical point
  double p_far = 0.0;        // atm, that estimate
  int iterations = 0, st = 0;
  int failure = 0;           // the status of a failed stage
  double continue_below = 0.4;  // shortest tie-line length at which the gas is moved
};

enum class stage { march, decide, half, approach, results, failed };

stage failed_with(mmp_run& r, int code) {
  r.failure = code;
  return stage::failed;
}

// The closing pressure of the shortest tie-line from the state at p_state
// (atm) into p_crit, where the critical approach converges. false: the
// tie-line closes as the pressure falls, the far side of a fold in the
// branch the march followed, which no displacement from below reaches.
bool closing_from_below(const mmp_run& r, double p_state, double& p_crit) {
  bool from_below = false;
  return !mmp_critical_pressure(r.nc, r.t, p_state, p_crit, from_below) || from_below;
}

void update_at(mmp_run& r, double p) {
  mmp_tieline_update(r.nc, p, r.t, mmp_oil_z, mmp_light_gas, r.iterations, r.st);
}

// The accepted state into the saved one, and the tangent predictor over dp
// (atm) into the accepted one.
void predict_along_pressure(const mmp_run& r, double dp) {
  mmp_work_record& w = mmp_work;
  for (int j = 1; j <= r.nunk; ++j) {
    w.tl_unknowns_saved(j) = w.tl_unknowns(j);
    const double v = w.tl_unknowns(j) + dp * w.tl_dxdp(j);
    if ((v > 0.0 && v < 1.0) || j == r.nb) w.tl_unknowns(j) = v;
  }
  for (int tl = 1; tl <= r.ntl; ++tl) {
    w.tl_alpha_saved(tl) = w.tl_alpha(tl);
    const double v = w.tl_alpha(tl) + dp * w.tl_dxdp(r.nunk + tl);
    if ((v > 0.0 && v < 1.0) || tl == r.ntl) w.tl_alpha(tl) = v;
  }
}

// The first state with the injection gas whose shortest tie-line lies on a
// face, long enough to march from.
void note_face(mmp_run& r) {
  if (r.continued && !r.face.held && r.s.length >= 0.05 && mmp_tieline_on_face(r.s.k))
    r.face.keep(mmp_work, r.p, 0.0);
}

// Accepted tie-line k has both phases real compositions.
bool real_tieline(int nc, int k) {
  mmp_work_record& w = mmp_work;
  const VecView<double> u = w.block(w.tl_unknowns, k);
  double sx = 0.0, sy = 0.0;
  for (int j = 1; j <= nc; ++j) {
    if (!(u(j) >= kLeast) || !(u(nc + j) >= kLeast)) return false;
    sx += u(j), sy += u(nc + j);
  }
  return std::fabs(sx - 1.0) <= kSumTol && std::fabs(sy - 1.0) <= kSumTol;
}

// The scanned shortest tie-line is one of the fluids' and not collapsed
// onto x = y.
bool real_closing(const mmp_run& r) {
  return real_tieline(r.nc, r.s.k) && r.s.length >= kCollapsed;
}

// One predictor-corrector pass of the pressure march.
stage march_pass(mmp_run& r) {
  mmp_work_record& w = mmp_work;
  r.dp = march_step(w);
  if (!r.continued && r.s.length >= 0.05) r.back.keep(w, r.p, r.dp);
  predict_along_pressure(r, r.dp);
  r.p_prev = r.p;
  r.p += r.dp;
  update_at(r, r.p);
  if (r.st != 0) return stage::half;
  const double lnk_before = r.s.lnk;
  scan_tielines(r.nc, r.t, r.p, r.s);
  mmp_dp_dlnk = (r.p - r.p_prev) / (r.s.lnk - lnk_before);
  mmp_save_state(r.p, r.p_prev);
  note_face(r);
  if (r.continued && r.s.length >= kFaceEnd) r.stalled.keep(w, r.p, r.dp);
  if (r.s.length < 0.01) {
    if (!real_closing(r)) return stage::half;
    if ((r.continued || !r.gas_differs) && !closing_from_below(r, r.p, r.p))
      return failed_with(r, -1);
    return stage::results;
  }
  if (!r.continued) {
    if (r.s.length >= r.continue_below) return stage::march;
    if (mmp_gas_continuation(r.nc, r.t, r.p, r.p_prev, r.s.k, r.s.length, r.s.i, r.s.lnk) != 0)
      return failed_with(r, -4);
    r.continued = true;
    note_face(r);
  }
  return stage::decide;
}

// The stage a run goes on in from its scanned tie-lines: the march, or the
// final approach where the shortest is already short.
stage first_stage(const mmp_run& r) { return r.s.length > 0.05 ? stage::march : stage::approach; }

// Far from the critical point the march goes on in full steps, close to it
// in half steps.
stage decide(const mmp_run& r) {
  if ((r.s.length > 0.05 && std::fabs(r.s.lnk) > kNearCritical) || std::fabs(mmp_dp_dlnk) > 100.0)
    return first_stage(r);
  return stage::half;
}

// Half the step of the pass from the saved state. When that fails too, the
// final approach starts from the last converged state: a failed pressure is
// never a result.
stage half_step(mmp_run& r) {
  restore(mmp_work);
  r.p = r.p_prev + r.dp / 2.0;
  update_at(r, r.p);
  if (r.st == 0) {
    mmp_save_state(r.p, r.p_prev);
    scan_tielines(r.nc, r.t, r.p, r.s);
    return first_stage(r);
  }
  restore(mmp_work);
  r.p = r.p_prev;
  scan_tielines(r.nc, r.t, r.p, r.s);
  return stage::approach;
}

// A continuation that the march did not reach: from the last march state
// with long enough tie-lines, or from a lower pressure.
stage late_continuation(mmp_run& r) {
  mmp_work_record& w = mmp_work;
  r.continued = true;
  if (r.back.held) {
    r.back.put(w);
    r.p = r.back.p;
    r.dp = r.back.dp;
  } else {
    // Lower the pressure until the tie-lines are long enough.
    const double p_top = r.p, drop = 0.025 * r.p;
    for (int tries = 0; tries < kMaxLowerings && r.s.length < 0.1; ++tries) {
      const double p_try = r.p - drop;
      if (!(p_try > 0.01 * p_top)) break;
      update_at(r, p_try);
      if (r.st != 0) break;
      r.p = p_try;
      scan_tielines(r.nc, r.t, r.p, r.s);
    }
    if (r.s.length < 0.1) return failed_with(r, -1);
    r.dp = march_step(w);
  }
  mmp_save_state(r.p, r.p_prev);
  if (mmp_gas_continuation(r.nc, r.t, r.p, r.p_prev, r.s.k, r.s.length, r.s.i, r.s.lnk) != 0)
    return failed_with(r, -4);
  note_face(r);
  return stage::decide;
}

// Secant predictor in ln K along the last two converged solutions; returns
// the next target.
double secant_predictor(const mmp_run& r, double lnk_b) {
  mmp_work_record& w = mmp_work;
  const double d = 1.0 / (r.s.lnk - lnk_b);
  double m = 0.0;
  for (int j = 1; j <= r.nunk; ++j) {
    w.tl_unknowns_work(j) = (w.tl_unknowns(j) - w.tl_unknowns_saved(j)) * d;
    m = std::max(m, std::fabs(w.tl_unknowns_work(j)));
  }
  for (int tl = 1; tl <= r.ntl; ++tl) {
    w.tl_alpha_work(tl) = (w.tl_alpha(tl) - w.tl_alpha_saved(tl)) * d;
    m = std::max(m, std::fabs(w.tl_alpha_work(tl)));
  }
  double delta = std::min(0.01 / m + 0.0005, 0.025);
  if (std::isnan(delta)) delta = 0.0005;
  for (int j = 1; j <= r.nunk; ++j) {
    w.tl_unknowns_saved(j) = w.tl_unknowns(j);
    const double v = w.tl_unknowns(j) + delta * w.tl_unknowns_work(j);
    if (v > 1e-15 || j == r.nb) w.tl_unknowns(j) = v;
  }
  for (int tl = 1; tl <= r.ntl; ++tl) {
    w.tl_alpha_saved(tl) = w.tl_alpha(tl);
    const double v = w.tl_alpha(tl) + delta * w.tl_alpha_work(tl);
    if (v > 0.0 || tl == r.ntl) w.tl_alpha(tl) = v;
  }
  return r.s.lnk + delta;
}

// Final approach: the pressure free, ln K of the shortest tie-line
// prescribed, until the tie-line closes or the extrapolated critical
// pressure settles.
stage final_approach(mmp_run& r) {
  double target = 0.999 * r.s.lnk, p_est = 0.0;
  int failures = 0, successes = 0;
  for (int pass = 1;; ++pass) {
    if (pass > kMaxPasses || !mmp_pressure_usable(r.p)) return failed_with(r, -1);
    scan_tielines(r.nc, r.t, r.p, r.s);
    const double lnk_b = r.s.lnk;
    const int k_b = r.s.k;
    r.p += 0.01;
    mmp_save_state(r.p, r.p_prev);
    mmp_solve_tielines(r.nc, r.p, r.t, mmp_oil_z, mmp_light_gas, target, r.s.k, r.s.i, r.s.lnk,
                       r.iterations, r.st);
    // A failed solve, or one that converged onto no tie-line of the fluids:
    // a smaller step from the last state.
    bool solved = r.st == 0;
    if (solved) {
      scan_tielines(r.nc, r.t, r.p, r.s);
      solved = real_closing(r);
    }
    if (!solved) {
      if (++failures >= 2) return failed_with(r, -1);
      restore(mmp_work);
      r.p = r.p_prev + 0.001;
      target = mmp_dp_dlnk > 0.0 ? 0.9999 * lnk_b : 1.0001 * lnk_b;
      continue;
    }
    failures = 0;
    if (r.s.length < 0.01)
      return closing_from_below(r, r.p, r.p) ? stage::results : failed_with(r, -1);
    ++successes;
    const double p_est_old = p_est;
    p_est = r.p + 0.5 * std::fabs(r.s.lnk * mmp_dp_dlnk);
    // Settled near the critical point: the closing pressure itself to a
    // tight tolerance. From farther the extrapolation in ln K can run past
    // the closing, so the approach goes on; the estimate is kept for a run
    // that finds no other way to a result.
    if (successes > 1 && std::fabs(p_est_old - p_est) < 0.05 && mmp_dp_dlnk > 0.0) {
      if (std::fabs(r.s.lnk) <= kNearCritical) {
        if (!closing_from_below(r, r.p, p_est)) return failed_with(r, -1);
        r.p = p_est;
        return stage::results;
      }
      if (!r.far.held) {
        r.far.keep(mmp_work, r.p, 0.0);
        r.p_far = p_est;
      }
    }
    r.p_prev = r.p;
    if (r.s.k != k_b) {
      target = 0.995 * r.s.lnk;
      continue;
    }
    target = secant_predictor(r, lnk_b);
  }
}

// The stages from next on, to the results or a failure.
stage run_stages(mmp_run& r, stage next) {
  for (int passes = 1;; ++passes) {
    // The march may end only once the tie-lines belong to the injection gas.
    if ((next == stage::approach || next == stage::results) && r.gas_differs && !r.continued)
      next = late_continuation(r);
    if (next == stage::results || next == stage::failed) return next;
    if (passes > kMaxPasses || !mmp_pressure_usable(r.p)) return failed_with(r, -1);
    switch (next) {
      case stage::march: next = march_pass(r); break;
      case stage::decide: next = decide(r); break;
      case stage::half: next = half_step(r); break;
      case stage::approach: next = final_approach(r); break;
      case stage::results:
      case stage::failed: break;
    }
  }
}

// The stages from accepted starting key tie-lines at p (atm).
stage run_from_start(mmp_run& r, double p) {
  r.p = r.p_prev = p;
  scan_tielines(r.nc, r.t, r.p, r.s);
  return run_stages(r, first_stage(r));
}

// A key tie-line on a face of the composition space, led off it by traces
// of the components it lacks: from the accepted state at p (atm) the
// pressure is raised with the traced fluids (oil, gas; a failed step is
// halved down to dp_min, atm) while the shortest tie-line is at least
// l_end long and one that stays() accepts, until off() says the
// tie-lines have left the face; then the traces are taken back with a
// solution for mmp_oil_z and gas_back that kept() must accept. A step that
// ends too short from a state already off the face is retried once,
// shorter. true: that state, with p its pressure; false: p the last
// pressure accepted. started: the traced system solved at p as it came in.
template <class Stays, class Off, class Kept>
bool march_off_face(mmp_run& r, double& p, const CompVec& oil, const CompVec& gas,
                    const CompVec& gas_back, double dp_min, double l_end, Stays stays, Off off,
                    Kept kept, bool* started = nullptr) {
  mmp_work_record& w = mmp_work;
  int st = 0, iterations = 0;
  mmp_tieline_update(r.nc, p, r.t, oil, gas, iterations, st);
  if (started) *started = st == 0;
  double dp = march_step(w), l_now = std::nan("");
  bool on_trace_now = false, shortened = false;
  for (int steps = 0; st == 0 && steps < kMaxFaceSteps; ++steps) {
    predict_along_pressure(r, dp);
    mmp_tieline_update(r.nc, p + dp, r.t, oil, gas, iterations, st);
    if (st != 0) {
      restore(w);
      dp *= 0.5;
      st = dp >= dp_min ? 0 : -1;
      continue;
    }
    tieline_scan s;
    scan_tielines(r.nc, r.t, p + dp, s);
    if (!stays(s.k)) return false;
    if (s.length < l_end) {
      // Near a closing one step can jump past the narrow range where the
      // traced tie-line, already off the face, is joined by the branch of
      // the fluids themselves while still long enough: once, a shorter
      // step to just above l_end, with the squared length linear in
      // pressure there.
      const double l_to = kFaceRetry * l_end, drop = l_now * l_now - s.length * s.length;
      if (shortened || !on_trace_now || !(l_now > l_to) || !(drop > 0.0)) return false;
      shortened = true;
      restore(w);
      dp *= (l_now * l_now - l_to * l_to) / drop;
      st = dp >= dp_min ? 0 : -1;
      continue;
    }
    p += dp;
    l_now = s.length;
    on_trace_now = off();
    if (on_trace_now) {
      march_state on_trace;
      on_trace.keep(w, p, dp);
      mmp_tieline_update(r.nc, p, r.t, mmp_oil_z, gas_back, iterations, st);
      if (st == 0 && kept()) return true;
      on_trace.put(w);
      st = 0;
    }
    if (shortened) return false;  // the next step ends below l_end
    dp = march_step(w);
  }
  return false;
}

// From the face state, the march with a trace of the components `lacking`
// in the gas until tie-line k holds them; any_shortest: the march goes on
// whichever tie-line is the shortest, else only while one that lacks all of
// them at the face state is. true: the state off the face, p its pressure.
bool trace_off_face(mmp_run& r, int k, const std::vector<int>& lacking, bool any_shortest,
                    double& p) {
  mmp_work_record& w = mmp_work;
  const int nc = r.nc;
  r.face.put(w);
  p = r.face.p;
  auto held = [&](int tl) {
    double least = 1.0;
    for (int j : lacking) least = std::min(least, std::max(w.block(w.tl_unknowns, tl)(j),
                                                           w.block(w.tl_unknowns, tl)(nc + j)));
    return least;
  };
  CompVec traced = mmp_gas_z;
  {
    double rest = 0.0;
    for (int j = 1; j <= nc; ++j) rest += mmp_gas_z(j);
    for (int j : lacking) rest -= mmp_gas_z(j);
    const double scale = (1.0 - kFaceTrace * double(lacking.size())) / rest;
    for (int j = 1; j <= nc; ++j) traced(j) = mmp_gas_z(j) * scale;
    for (int j : lacking) traced(j) = kFaceTrace;
  }
  // The tie-lines that share the face with k: one of them may be the
  // shortest by a hair while k leaves the face.
  std::vector<int> sharing;
  for (int tl = 1; tl <= r.ntl; ++tl)
    if (std::all_of(lacking.begin(), lacking.end(),
                    [&](int j) { return mmp_tieline_lacks(tl, j); }))
      sharing.push_back(tl);
  march_state on_face_at;  // the face branch of the fluids themselves at p
  on_face_at.keep(w, p, 0.0);
  for (int drop = 0; drop <= kFaceDrops && !lacking.empty(); ++drop) {
    if (drop > 0) {
      // Where the traced system does not start, the face state may lie past
      // the pressure at which the interior branch meets the face: the march
      // starts lower on the face branch.
      on_face_at.put(w);
      const double p_low = on_face_at.p - kFaceDrop * r.face.p;
      int st = 0, iterations = 0;
      mmp_tieline_update(nc, p_low, r.t, mmp_oil_z, mmp_gas_z, iterations, st);
      if (st != 0) return false;
      on_face_at.keep(w, p_low, 0.0);
      p = p_low;
    }
    VecView<double> u = w.block(w.tl_unknowns, k);
    for (int j : lacking) u(j) = u(nc + j) = kFaceTrace;
    bool started = false;
    const bool found = march_off_face(
        r, p, mmp_oil_z, traced, mmp_gas_z, kFaceDpMin, kFaceEnd,
        [&](int k_short) {
          return any_shortest ||
                 std::find(sharing.begin(), sharing.end(), k_short) != sharing.end();
        },
        [&] { return held(k) > kOffFace; }, [&] { return held(k) > kHeld; }, &started);
    if (started) return found;
  }
  return false;
}

// The gas tie-line on a face solves the equations without the components
// it lacks and closes at that subsystem's critical point. Where the
// tie-line through the gas also has a branch into the interior, that branch
// leaves the face above some pressure and closes higher up; a gas with a
// vanishing trace of the lacking components follows it. From the state of
// note_face the pressure is raised with such a trace in the gas until the
// tie-line holds the traced components; then the trace is taken back and,
// if the tie-line stays in the interior, the run goes on from there with the
// injection gas itself. false: no interior branch found, state and gas as
// they came in.
bool leave_face(mmp_run& r) {
  mmp_work_record& w = mmp_work;
  const int nc = r.nc, k = r.s.k;
  march_state closed;
  closed.keep(w, r.p, r.dp);
  const tieline_scan s_closed = r.s;
  const double p_closed = r.p, p_prev_closed = r.p_prev;
  r.face.put(w);
  std::vector<int> lacking, own, next;
  for (int j = 1; j <= nc; ++j) {
    if (mmp_oil_z(j) <= kHeld) continue;
    if (mmp_tieline_lacks(k, j)) lacking.push_back(j);
    if (k < r.ntl && mmp_tieline_lacks(k + 1, j)) next.push_back(j);
  }
  // Where k lies in one face with its neighbour toward the gas, the branch
  // through the interior may let into k only the components its neighbour
  // toward the oil holds: the trace of those alone.
  if (next == lacking)
    for (int j : lacking)
      if (k > 1 && !mmp_tieline_lacks(k - 1, j)) own.push_back(j);
  double p = r.face.p;
  bool found = trace_off_face(r, k, lacking, false, p);
  if (!found && !own.empty() && own != lacking) found = trace_off_face(r, k, own, true, p);
  mmp_light_gas = mmp_gas_z;
  if (!found) {
    closed.put(w);
    r.p = p_closed, r.p_prev = p_prev_closed, r.s = s_closed;
    return false;
  }
  r.p = p, r.p_prev = p;
  scan_tielines(nc, r.t, r.p, r.s);
  mmp_save_state(r.p, r.p_prev);
  return true;
}

}  // namespace

double mmp_dispersive_distance(int nc, const CompVec& oil, const CompVec& gas, const CompVec& x) {
  double gg = 0.0, xx = 0.0, gx = 0.0;
  for (int j = 1; j <= nc; ++j) {
    const double dg = gas(j) - oil(j), dx = x(j) - oil(j);
    gg += dg * dg;
    xx += dx * dx;
    gx += dg * dx;
  }
  if (gg == 0.0) return std::sqrt(xx);
  if (xx == 0.0) return 0.0;
  const double c = gx / (std::sqrt(gg) * std::sqrt(xx));
  if (c >= -1.0 && c <= 1.0) return std::sqrt(xx) * std::sin(std::acos(c));
  return std::sqrt(std::max(0.0, xx - gx * gx / gg));
}

namespace {

// The light component: methane where there is one, else the component of
// largest Wilson K at 50 atm.
int light_component(int nc, double t) {
  int light = 0, methane = 0;
  double k_max = 0.0;
  for (int j = 1; j <= nc; ++j) {
    double tc = 0.0, pc = 0.0, omega = 0.0;
    int flag = 0;
    get_component_props(j, tc, pc, omega, flag);
    const double k = wilson_k(tc, pc, omega, t, 50.0, kWilsonTieLine);
    if (k > k_max) {
      k_max = k;
      light = j;
    }
    if (std::fabs(tc - 190.0) < 2.0) methane = j;
  }
  return methane != 0 ? methane : (light != 0 ? light : 1);
}

// Every accepted key tie-line holds the light component in its vapour:
// none of them follows a light-free face.
bool light_held(int nc) {
  mmp_work_record& w = mmp_work;
  for (int tl = 1; tl <= w.mmp_ntl; ++tl)
    if (!(w.block(w.tl_unknowns, tl)(nc + mmp_light_comp) >= kLightHeld)) return false;
  return true;
}

// The oil's tie-line at the start holds the light component only as a
// trace, or no start was found: the tie-line along the oil's face is a
// branch of the light-free subsystem that closes at a vapour pressure, and
// the branch through the interior meets it only where the oil has a trace
// to join them. The start is moved up to pressures where the tie-line
// through the oil from the gas's side holds the light component, which
// leaves the face behind. p: atm, out the pressure of the start. false: no
// such start; the starting tie-lines and p are as they came in.
bool start_off_face(int nc, double t, double& p) {
  mmp_work_record& w = mmp_work;
  const DynMat<double> x_in = w.tl_start_x, y_in = w.tl_start_y;
  const CompVec beta_in = w.tl_start_beta;
  double p_try = p;
  for (int raise = 1; raise <= kMaxRaises; ++raise) {
    p_try *= kRaise;
    if (!mmp_pressure_usable(p_try)) break;
    int st = 0, iterations = 0;
    mmp_initial_tielines_from_mix(nc, t, p_try, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                                  w.tl_start_y.view(), w.tl_start_beta, st);
    if (st != 0 || !(w.tl_start_y(mmp_light_comp, 1) >= kLightHeld)) continue;
    mmp_load_start_tielines(nc);
    mmp_tieline_update(nc, p_try, t, mmp_oil_z, mmp_light_gas, iterations, st);
    if (st != 0 || !light_held(nc)) continue;
    tieline_scan s;
    scan_tielines(nc, t, p_try, s);
    if (s.length < kOffFaceLength) break;  // risen too close to a closing
    p = p_try;
    return true;
  }
  w.tl_start_x = x_in;
  w.tl_start_y = y_in;
  w.tl_start_beta = beta_in;
  return false;
}

// The oil with trace (mole fraction) of the light component in place of its
// own, the others scaled to a sum of one.
CompVec oil_with_trace(int nc, int light, double trace) {
  double rest = 0.0;
  for (int j = 1; j <= nc; ++j)
    if (j != light) rest += mmp_oil_z(j);
  CompVec traced;
  for (int j = 1; j <= nc; ++j) traced(j) = mmp_oil_z(j) / rest * (1.0 - trace);
  traced(light) = trace;
  return traced;
}

// Where neither start leads to a result: the oil's tie-line led off its face
// the way a live oil's is. From the normal start at p (atm) with kLeadTrace
// of the light component in the oil, the pressure is raised past the oil's
// bubble point, where the tie-line turns off the face too sharply for a
// vanishing trace to follow; there the trace is taken back. true: the state
// for the oil itself at p; false: p as it came in.
bool lead_off_face(mmp_run& r, double& p) {
  mmp_work_record& w = mmp_work;
  const int nc = r.nc, light = mmp_light_comp;
  const CompVec traced = oil_with_trace(nc, light, kLeadTrace);
  double p_led = p;
  int st = 0;
  mmp_initial_tielines(nc, r.t, p_led, traced, mmp_light_gas, w.tl_start_x.view(),
                       w.tl_start_y.view(), w.tl_start_beta, st);
  if (st != 0) return false;
  mmp_load_start_tielines(nc);
  // Off the face once the oil lies beyond its tie-line's liquid end.
  if (!march_off_face(
          r, p_led, traced, mmp_light_gas, mmp_light_gas, kLeadDpMin, kOffFaceLength,
          [](int) { return true; },
          [&] { return w.block(w.tl_unknowns, 1)(w.mmp_nb) < 0.0; }, [] { return true; }))
    return false;
  p = p_led;
  return true;
}

// Where a run with the injection gas stalls: a crossover tie-line that
// follows the oil's face, short of a component the gas holds, has a branch
// into the interior that turns off the face too sharply for the oil's
// vanishing traces to follow. From the last accepted state with the
// injection gas the pressure is raised with kCrossTrace of the light
// component in the oil until those tie-lines hold the gas's components;
// there the trace is taken back. true: the state for the oil itself, with
// r.p its pressure; false: no such state, and the run stays failed.
bool lead_crossovers_off_face(mmp_run& r) {
  mmp_work_record& w = mmp_work;
  const int nc = r.nc, light = mmp_light_comp;
  if (!r.continued || !r.stalled.held) return false;
  r.stalled.put(w);
  std::vector<std::pair<int, int>> short_of;  // tie-line, component
  auto held = [&](int tl, int j) {
    const VecView<double> u = w.block(w.tl_unknowns, tl);
    return std::max(u(j), u(nc + j));
  };
  for (int tl = 2; tl < r.ntl; ++tl)
    for (int j = 1; j <= nc; ++j)
      if (mmp_gas_z(j) > kGasHeld && held(tl, j) < kCrossFace) short_of.emplace_back(tl, j);
  if (short_of.empty()) return false;
  auto least = [&] {
    double m = 1.0;
    for (const auto& [tl, j] : short_of) m = std::min(m, held(tl, j));
    return m;
  };
  const CompVec traced = oil_with_trace(nc, light, kCrossTrace);
  mmp_light_gas = mmp_gas_z;
  double p = r.stalled.p;
  // The trace in a few steps: a stalled state close to the turn may not
  // take it at once.
  for (int step = 1; step <= kCrossSteps; ++step) {
    const double f = double(step) / kCrossSteps;
    CompVec blend;
    for (int j = 1; j <= nc; ++j) blend(j) = (1.0 - f) * mmp_oil_z(j) + f * traced(j);
    int st = 0, iterations = 0;
    mmp_tieline_update(nc, p, r.t, blend, mmp_gas_z, iterations, st);
    if (st != 0) return false;
  }
  if (!march_off_face(
          r, p, traced, mmp_gas_z, mmp_gas_z, kLeadDpMin, kFaceEnd, [](int) { return true; },
          [&] { return least() > kCrossOff; }, [&] { return least() > kCrossFace; }))
    return false;
  r.p = r.p_prev = p;
  scan_tielines(nc, r.t, r.p, r.s);
  mmp_save_state(r.p, r.p_prev);
  r.failure = 0;
  return true;
}

}  // namespace

void mmp_key_tielines(int nc, double t, const CompVec& z_oil, const CompVec& z_gas,
                      double& p_mmp, int& status, int& below_gas_psat, int& below_oil_psat,
                      double& disp_distance, int& crit_tieline) {
  p_mmp = 0.0;
  const std::string message_in = message_buffer;
  if (nc < 2) {
    set_message(kTooFewText);
    status = 1;
    return;
  }
  if (!holds_amount(nc, z_oil) || !holds_amount(nc, z_gas)) {
    set_message(kCompositionText);
    status = 1;
    return;
  }
  int alloc_status = 0;
  if (!mmp_arrays_ready(alloc_status)) {
    status = alloc_status;
    return;
  }
  mmp_work_record& w = mmp_work;
  const int nb = w.mmp_nb, nunk = w.mmp_nunk, ntl = w.mmp_ntl;
  auto fail = [&](int code) {
    set_message(kFailureText);
    status = code;
    p_mmp = 0.0;
  };

  // Preparation
  w.tl_unknowns.fill(0.0);
  w.tl_alpha.fill(0.0);
  {
    double s = 0.0;
    mmp_oil_z.fill(0.0);
    for (int j = 1; j <= nc; ++j) s += z_oil(j) + 1e-5;
    for (int j = 1; j <= nc; ++j) mmp_oil_z(j) = (z_oil(j) + 1e-5) / s;
    s = 0.0;
    mmp_gas_z.fill(0.0);
    for (int j = 1; j <= nc; ++j) {
      mmp_gas_z(j) = z_gas(j) < 0.001 ? 1e-20 : z_gas(j);
      s += mmp_gas_z(j);
    }
    for (int j = 1; j <= nc; ++j) mmp_gas_z(j) /= s;
  }
  mmp_light_comp = light_component(nc, t);
  mmp_light_gas.fill(0.0);
  for (int j = 1; j <= nc; ++j) mmp_light_gas(j) = 1e-20;
  mmp_light_gas(mmp_light_comp) = 1.0;

  // Checks: the saturation pressures, a bubble-point gas, a liquid-liquid split.
  CompVec scratch_y, scratch_k, scratch_x;
  double psat_oil = 0.0;
  int oil_kind = 0, oil_status = 0;
  mmp_saturation_pressure(nc, t, psat_oil, mmp_oil_z, scratch_y, scratch_k, oil_kind, oil_status);
  if (oil_status != 0 || !(psat_oil > 0.0) || !std::isfinite(psat_oil)) return fail(-1);

  int present = 0;
  for (int j = 1; j <= nc; ++j)
    if (mmp_gas_z(j) > 1e-4) ++present;
  int gas_kind = 1, gas_status = 0;
  if (present >= 2) {
    double psat_gas = 0.0;
    mmp_saturation_pressure(nc, t, psat_gas, mmp_gas_z, scratch_y, scratch_k, gas_kind,
                            gas_status);
  }
  if (gas_status == 0 && gas_kind == 0) {
    set_message(kBubbleGasText);
    status = 1;
    return;
  }

  for (double p = psat_oil; p < kLleTop;) {
    p += kLleStep;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, mode = 0;
    mmp_sat_calls.flash(t, p, mmp_oil_z.head(nc), scratch_x.head(nc), scratch_y.head(nc), beta,
                        zx, zy, flag, mode);
    if (flag == 1) {
      set_message(kLleText);
      status = 1;
      return;
    }
  }
  set_message(kFailureText);

  // Start
  double p = 0.75 * psat_oil;
  int st = 0, iterations = 0;
  mmp_initial_tielines(nc, t, p, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                       w.tl_start_y.view(), w.tl_start_beta, st);
  const double p_normal = p;
  const int st_normal = st;
  const bool face_start = st != 0 || !(w.tl_start_y(mmp_light_comp, 1) >= kLightHeld);
  DynMat<double> x_normal, y_normal;  // kept only where another start is tried
  if (face_start) x_normal = w.tl_start_x, y_normal = w.tl_start_y;
  const CompVec beta_normal = w.tl_start_beta, light_gas = mmp_light_gas;
  const bool raised = face_start && start_off_face(nc, t, p);
  mmp_run r;
  r.nc = nc, r.nb = nb, r.nunk = nunk, r.ntl = ntl, r.t = t;
  // The injection gas differs from the light component: the key tie-lines
  // must be moved to it before the MMP can be the gas's.
  r.gas_differs = gas_distance(nc) > kGasSame;
  const mmp_run fresh = r;
  // The first run's estimate that settled far from the critical point, with
  // the light gas it was made with.
  mmp_run reserve;
  CompVec reserve_gas;
  auto keep_reserve = [&] {
    if (reserve.far.held || !r.far.held) return;
    reserve = r;
    reserve_gas = mmp_light_gas;
  };
  stage end = raised ? run_from_start(r, p) : stage::failed;
  if (end == stage::failed) {
    // The normal start, also where a run from a raised one fails: some other
    // trace of the oil may keep it from the tie-lines through the interior.
    keep_reserve();
    if (raised) w.tl_start_x = x_normal, w.tl_start_y = y_normal;
    w.tl_start_beta = beta_normal;
    mmp_light_gas = light_gas;
    p = p_normal;
    if (st_normal != 0) return fail(-1);
    mmp_load_start_tielines(nc);
    mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
    if (st != 0) return fail(-1);
    r = fresh;
    end = run_from_start(r, p);
  }
  if (end == stage::failed && r.continued && r.continue_below < kEarlyContinuation) {
    // Close to a closing the continuation can land on another branch of
    // the key tie-lines than the one its start was on: the gas moved while
    // the tie-lines are still long, from the normal start.
    const mmp_run normal = r;
    const CompVec normal_gas = mmp_light_gas;
    keep_reserve();
    mmp_light_gas = light_gas;
    p = p_normal;
    mmp_load_start_tielines(nc);
    mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
    r = fresh;
    r.continue_below = kEarlyContinuation;
    end = st == 0 ? run_from_start(r, p) : stage::failed;
    if (end == stage::failed) {
      // The fallbacks below go on from the normal run.
      keep_reserve();
      r = normal;
      mmp_light_gas = normal_gas;
    }
  }
  if (end == stage::failed && face_start) {
    const int failure = r.failure;
    keep_reserve();
    mmp_light_gas = light_gas;
    p = p_normal;
    r = fresh;
    end = lead_off_face(r, p) ? run_from_start(r, p) : stage::failed;
    if (end == stage::failed) r.failure = failure;
  }
  if (end == stage::failed && face_start) {
    const int failure = r.failure;
    end = lead_crossovers_off_face(r) ? run_stages(r, first_stage(r)) : stage::failed;
    if (end == stage::failed) r.failure = failure;
  }
  keep_reserve();
  if (end == stage::failed && reserve.far.held) {
    // No run reached the critical point: the settled estimate, only where
    // the tie-line is followed from its state to a closing reached from
    // below; an extrapolation alone is no MMP.
    const int failure = r.failure;
    r = reserve;
    mmp_light_gas = reserve_gas;
    r.far.put(w);
    bool from_below = false;
    const bool closed = mmp_critical_pressure(nc, t, r.far.p, r.p_far, from_below);
    r.p = r.p_far;
    end = closed && from_below ? stage::results : stage::failed;
    if (end == stage::failed) r.failure = failure;
  }
  if (end == stage::failed) return fail(r.failure);
  if (r.face.held && mmp_tieline_on_face(r.s.k)) {
    // A closing on a face: the interior closing where there is one.
    march_state closed;
    closed.keep(w, r.p, r.dp);
    const mmp_run on_face = r;
    bool inside = false;
    // The branch off one face may close on another, higher: that one is
    // left in turn, from the face state of its own run.
    for (int round = 1; round <= kFaceRounds && !inside; ++round) {
      const double p_below = r.p;
      if (!leave_face(r)) break;
      r.face.held = false;
      if (run_stages(r, stage::decide) != stage::results || !(r.p > p_below)) break;
      inside = !mmp_tieline_on_face(r.s.k);
      if (!r.face.held) break;
    }
    if (!inside) {
      closed.put(w);
      r = on_face;
    }
  }
  p = r.p;
  tieline_scan s;

  // Results
  if (!mmp_pressure_usable(p)) return fail(-1);
  scan_tielines(nc, t, p, s);
  CompVec x_crit;
  VecView<double> u = w.block(w.tl_unknowns, s.k);
  for (int j = 1; j <= nc; ++j) x_crit(j) = u(j);
  if (!real_tieline(nc, s.k)) return fail(-1);  // no stage names a tie-line off the fluids
  const double distance = mmp_dispersive_distance(nc, mmp_oil_z, mmp_light_gas, x_crit);
  if (!std::isfinite(distance)) return fail(-1);
  crit_tieline = s.k;
  p_mmp = p;
  disp_distance = distance;
  below_gas_psat = w.tl_alpha(ntl) < 1.0 ? 1 : 0;
  const double s1 = w.block(w.tl_unknowns, 1)(nb);
  below_oil_psat = (s1 > 0.0 && s1 < 1.0) ? 1 : 0;
  message_buffer = message_in;  // the failure text set on the way is no result's
}

}  // namespace varnok
