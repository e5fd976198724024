#include "equilibrium/envelope_split_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "equilibrium/stability_test.h"
#include "equilibrium/stability_trials.h"

namespace varnok {

namespace {

// Step across the line, in (ln T, ln P), at which the feed is tested on
// each side at a turn of the line.
constexpr double kSideStep = 1e-3;

// How the plain line's side test tries the feed: the whole set with each
// component nearly pure (followed through, or only screened: every trial
// by successive substitution, which proves a distinct phase but may miss a
// weak split), or a guess from the trials that proved the feed unstable on
// each side at a point tested before (Wilson's where none did).
enum class side_trials { every, screened, guess };

// Whether stored point j lies off the phase boundary: the feed splits on
// both sides of the line there, a step of kSideStep in (ln T, ln P) across
// the chord through its neighbours.
bool splits_on_both_sides(const envelope_trace_state& st, const envelope_line_hooks& line, int j,
                          side_trials trials) {
  const int n = line.stored();
  double t = 0.0, p = 0.0, ta = 0.0, pa = 0.0, tb = 0.0, pb = 0.0;
  line.stored_point(j, t, p);
  line.stored_point(std::max(j - 1, 1), ta, pa);
  line.stored_point(std::min(j + 1, n), tb, pb);
  double dt = std::log(tb / ta), dp = std::log(pb / pa);
  const double len = std::hypot(dt, dp);
  if (!(len > 0.0)) return false;
  dt /= len;
  dp /= len;
  CompVec z;
  double sum = 0.0;
  for (int i = 1; i <= st.nc; ++i) sum += st.z(i);
  for (int i = 1; i <= st.nc; ++i) z(i) = st.z(i) / sum;
  // The side where the feed was last found stable first: the point is on
  // the boundary once one side is stable, and along a line the one-phase
  // side stays on one side of it.
  envelope_line_hooks::side_memory& m = line.sides;
  const double first = m.stable_side;
  for (const double side : {first, -first}) {
    const double ts = t * std::exp(-side * kSideStep * dp),
                 ps = p * std::exp(side * kSideStep * dt);
    const int at = side > 0.0 ? 0 : 1;
    stability_verdict v;
    bool ok = false;
    if (trials == side_trials::guess && m.has_proved[at]) {
      CompVec d;
      double z_feed = 0.0, tm = 0.0, z_trial = 0.0;
      int stage = 0, unstable = 0;
      bool stationary = false;
      v.trial = m.proved[at];
      ok = feed_reference(st.nc, z, ts, ps, d, z_feed);
      if (ok)
        stability_test(stability_options{}, stage, unstable, ts, ps, v.trial, z, d, tm, stationary,
                       z_trial);
      v.unstable = ok && unstable == 1;
      m.lost = ok && !v.unstable && !stationary;
    } else {
      const std::optional<stability_mode> near_pure =
          trials == side_trials::every      ? std::optional(stability_mode::stop_at_proof)
          : trials == side_trials::screened ? std::optional(stability_mode::screen)
                                            : kNoNearPure;
      // The screened trials learn where those before them settled stable:
      // a many-component oil's near-pure trials mostly fall onto the same
      // few points.
      const stability_mode early =
          trials == side_trials::screened ? stability_mode::screen : stability_mode::stop_at_proof;
      ok = feed_stability(st.nc, z, ts, ps, early, near_pure, v, true, 0.0,
                          trials == side_trials::screened);
    }
    if (!ok || !v.unstable) {
      m.stable_side = side;
      return false;
    }
    m.proved[at] = v.trial;
    m.has_proved[at] = true;
  }
  return true;
}

}  // namespace

envelope_line_hooks::boundary envelope_line_hooks::boundary_at(const envelope_trace_state& st,
                                                               int j, side_test how) const {
  const side_trials trials =
      how == side_test::screened ? side_trials::screened : side_trials::every;
  return splits_on_both_sides(st, *this, j, trials) ? boundary::splits : boundary::on;
}

envelope_line_hooks::boundary envelope_line_hooks::guess_at(const envelope_trace_state& st,
                                                            int j) const {
  sides.lost = false;
  return splits_on_both_sides(st, *this, j, side_trials::guess) ? boundary::splits : boundary::on;
}

namespace {

// Points between two tests inside a stretch, and the widest step out from
// one of its points.
constexpr int kSplitStride = 4;
// How often a stretch's end is sought by guesses before by tests.
constexpr int kGuidedTries = 2;
// The stored point's turn bits of a minimum of T ("TMIN") or P ("PMIN").
constexpr int kMinimumTurns = 2 | 8;

}  // namespace

envelope_split_watch::known_verdict& envelope_split_watch::entry(const envelope_line_hooks& line,
                                                                 int j) {
  const int n = line.stored();
  if (known.size() <= static_cast<std::size_t>(j)) known.resize(static_cast<std::size_t>(j) + 1);
  known_verdict& k = known[static_cast<std::size_t>(j)];
  if (k.stored != n && k.stored <= j) k = known_verdict{};
  k.stored = n;
  return k;
}

int envelope_split_watch::verdict_of(envelope_line_hooks::boundary b) {
  using boundary = envelope_line_hooks::boundary;
  if (b == boundary::splits || b == boundary::splits_to_other) return 1;
  return b == boundary::unknown ? -1 : 0;
}

int envelope_split_watch::verdict(const envelope_trace_state& st, const envelope_line_hooks& line,
                                  int j, envelope_line_hooks::side_test how) {
  using side_test = envelope_line_hooks::side_test;
  known_verdict& k = entry(line, j);
  if (k.full != kNotTested) return k.full;
  if (k.screened == 1) return 1;
  int& v = how == side_test::screened ? k.screened : k.full;
  if (v == kNotTested) v = verdict_of(line.boundary_at(st, j, how));
  return v;
}

int envelope_split_watch::first_on(const envelope_line_hooks& line) {
  const int n = line.stored();
  for (int j = 2; j <= n && static_cast<std::size_t>(j) < known.size(); ++j) {
    const known_verdict& k = known[static_cast<std::size_t>(j)];
    if ((k.stored > j || k.stored == n) && k.full == 0) return j;
  }
  return 0;
}

int envelope_split_watch::guess(const envelope_trace_state& st, const envelope_line_hooks& line,
                                int j) {
  known_verdict& k = entry(line, j);
  int v = k.full;
  bool lost_trial = false;
  if (v == kNotTested && k.screened == 1) v = 1;
  if (v == kNotTested) {
    const envelope_line_hooks::boundary b = line.guess_at(st, j);
    if (b == envelope_line_hooks::boundary::unknown) {
      v = verdict(st, line, j);
    } else {
      v = verdict_of(b);
      lost_trial = line.sides.lost;
    }
  }
  if (v != 1) lost = lost_trial ? j : 0;
  return v;
}

int envelope_split_watch::settle(const envelope_trace_state& st, const envelope_line_hooks& line,
                                 int j) {
  if (lost == j) verdict(st, line, j, envelope_line_hooks::side_test::screened);
  return verdict(st, line, j);
}

void envelope_split_watch::narrow(const envelope_trace_state& st, const envelope_line_hooks& line,
                                  int& good, int& bad) {
  int g = good, b = bad;
  while (std::abs(b - g) > 1) {
    const int mid = (g + b) / 2;
    (guess(st, line, mid) == 1 ? b : g) = mid;
  }
  if (g != good && settle(st, line, g) == 1) {
    bad = g;
  } else if (b != bad && verdict(st, line, b) != 1) {
    good = b;
  } else {
    good = g;
    bad = b;
    return;
  }
  while (std::abs(bad - good) > 1) {
    const int mid = (good + bad) / 2;
    (verdict(st, line, mid) == 1 ? bad : good) = mid;
  }
}

template <class Judge>
void envelope_split_watch::step_out(int& good, int& bad, Judge split) {
  const int dir = good > bad ? 1 : -1;
  for (int step = 1; (bad + dir * step - good) * dir < 0; step = std::min(2 * step, kSplitStride)) {
    const int probe = bad + dir * step;
    if (split(probe) != 1) {
      good = probe;
      break;
    }
    bad = probe;
  }
}

void envelope_split_watch::approach(const envelope_trace_state& st, const envelope_line_hooks& line,
                                    int& good, int& bad) {
  for (int tries = 0;; ++tries) {
    if (tries == kGuidedTries) {
      step_out(good, bad, [&](int j) { return verdict(st, line, j); });
      break;
    }
    int g = good, b = bad;
    step_out(g, b, [&](int j) { return guess(st, line, j); });
    while (std::abs(b - g) > 1) {
      const int mid = (g + b) / 2;
      (guess(st, line, mid) == 1 ? b : g) = mid;
    }
    if (g != good && settle(st, line, g) == 1) {
      // Split where guessed not: the guesses from here start from its
      // trials, which lie nearer the end.
      bad = g;
      continue;
    }
    if (b != bad && verdict(st, line, b) != 1) {
      good = b;
      break;
    }
    good = g;
    bad = b;
    return;
  }
  narrow(st, line, good, bad);
}

void envelope_split_watch::mark(envelope_line_hooks& line, int from, int to) {
  for (int j = std::max(from, 1); j <= to; ++j) {
    (*marks)[static_cast<std::size_t>(j)] = 1;
    line.unlabel(j);
  }
}

void envelope_split_watch::decide(const envelope_trace_state& st, envelope_line_hooks& line, int j,
                                  envelope_line_hooks::side_test how) {
  const int n = line.stored();
  judged = j;
  judged_first = judged_first || j == 1;
  const int v = verdict(st, line, j, how);
  if (v < 0) {
    if (inside) next_check = n + kSplitStride;
    return;
  }
  if (!inside) {
    if (v == 0) {
      last_on = j;
      return;
    }
    // The stretch begins after the last point on the boundary.
    int good = last_on, bad = j;
    approach(st, line, good, bad);
    mark(line, bad, j);
    inside = true;
    last_split = j;
    next_check = n + kSplitStride;
    return;
  }
  if (v == 1) {
    mark(line, last_split + 1, j);
    last_split = j;
    next_check = n + kSplitStride;
    return;
  }
  // Back on the boundary: the stretch ends before the first point on it.
  int bad = last_split, good = j;
  approach(st, line, good, bad);
  mark(line, last_split + 1, bad);
  inside = false;
  last_on = j;
  // The sign, not asked inside the stretch, is taken to hold to here.
  sign_on = true;
  signed_to = n;
  sign_due = n + kSplitStride;
}

void envelope_split_watch::judge(const envelope_trace_state& st, envelope_line_hooks& line,
                                 int before, bool every, bool signed_line) {
  const int n = line.stored();
  marks->resize(static_cast<std::size_t>(n) + 1, 0);
  if (n == 0) return;
  // Testing every turn, a line tells a turn at a point from the point
  // after it.
  bool turn = false;
  int at = n;
  for (int j = every ? std::max(before, 1) : before + 1; j <= n; ++j) {
    double t = 0.0, p = 0.0;
    const int kinds = line.stored_point(j, t, p);
    if (kinds == 0) continue;
    bool repeated = false;
    for (int kind = 1; kind <= 4; ++kind) {
      if ((kinds & (1 << (kind - 1))) == 0) continue;
      repeated = repeated || turned[kind];
      turned[kind] = true;
    }
    if (repeated || every || (kinds & kMinimumTurns) != 0) {
      turn = true;
      at = j;
    }
  }
  if (inside && (turn || n >= next_check))
    decide(st, line, n);
  else if (!inside && signed_line)
    judge_by_sign(st, line, turn ? at : 0);
  else if (turn && at > judged)
    decide(st, line, at);
}

void envelope_split_watch::judge_by_sign(const envelope_trace_state& st, envelope_line_hooks& line,
                                         int at) {
  const int n = line.stored();
  int due = 0;
  for (int j = signed_to + 1; j <= n; ++j) {
    const bool on = line.may_split(st, j);
    if (on && !sign_on) sign_due = std::max(j, 2);
    if (on && due == 0 && j >= sign_due) due = j;
    sign_on = on;
  }
  signed_to = n;
  if (at > judged && (due == 0 || at < due)) decide(st, line, at);
  if (inside || due <= judged) return;
  decide(st, line, due);
  sign_due = due + kSplitStride;
}

void envelope_split_watch::finish(const envelope_trace_state& st, envelope_line_hooks& line,
                                  bool every, bool ended_short) {
  using side_test = envelope_line_hooks::side_test;
  const int n = line.stored();
  marks->resize(static_cast<std::size_t>(n) + 1, 0);
  if (n < 2) return;
  double t_first = 0.0, t_last = 0.0, p = 0.0;
  line.stored_point(1, t_first, p);
  line.stored_point(n, t_last, p);
  const bool cold_end = t_last <= t_first;
  const bool called = inside || every || ended_short;
  if (judged < n && (called || cold_end))
    decide(st, line, n, called ? side_test::full : side_test::screened);
  if (cold_end || judged_first || (*marks)[1] != 0) return;
  // The stretch from the start ends before the first point on the boundary:
  // the first one found there (the last may lie past another stretch).
  const int limit = first_on(line);
  int bad = 1, good = limit > 0 ? limit : last_on > 1 ? last_on : n;
  if (verdict(st, line, bad, every ? side_test::full : side_test::screened) != 1) return;
  if (verdict(st, line, good) == 1) good = n + 1;
  approach(st, line, good, bad);
  mark(line, 1, bad);
  if (limit > 0) stretches_at_turns(st, line, good, limit);
}

void envelope_split_watch::stretches_at_turns(const envelope_trace_state& st,
                                              envelope_line_hooks& line, int from, int to) {
  for (int j = from + 1; j < to; ++j) {
    double t = 0.0, p = 0.0;
    if (line.stored_point(j, t, p) == 0 || verdict(st, line, j) != 1) continue;
    int good = from, bad = j;
    approach(st, line, good, bad);
    const int first = bad;
    good = to;
    bad = j;
    approach(st, line, good, bad);
    mark(line, first, bad);
    from = good;
    j = good;
  }
}

}  // namespace varnok
