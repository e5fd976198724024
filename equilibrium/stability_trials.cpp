#include "equilibrium/stability_trials.h"

#include <cmath>
#include <string>

#include "equilibrium/flash_kernel.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/stability_test.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

// ln z of a component the feed does not hold at all is kLnZeroFraction; a
// trace keeps its own ln z, since a floor above it would make the trace
// look present in earnest (a near-pure trial of it could run to tm -> -inf).
constexpr double kTraceShare = 1e-3;  // what a near-pure trial keeps of the others

// Nitrogen, CO2 and H2S by their place in the component library, by name
// (upper case, without spaces) or by their critical temperature and
// acentric factor (a user component that carries the library values under
// another name).
struct named_component {
  int cid;
  const char* names[2];
  double tc;     // K
  double omega;
};
constexpr named_component kNamed[3] = {
    {1, {"N2", "NITROGEN"}, 126.2, 0.0377},
    {2, {"CO2", "CARBONDIOXIDE"}, 304.21, 0.2236},
    {3, {"H2S", "HYDROGENSULFIDE"}, 373.53, 0.0942},
};

// name, spaces left out and case ignored, equals target (upper case ASCII
// without spaces); compared in place, as this runs at every tested
// pressure.
bool same_name(const std::string& name, const char* target) {
  const char* q = target;
  for (char ch : name) {
    if (ch == ' ') continue;
    const char up = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
    if (*q == '\0' || up != *q) return false;
    ++q;
  }
  return *q == '\0';
}

bool is_named(int i, const named_component& c) {
  if (fluid.cid(i) == c.cid) return true;
  if (std::fabs(fluid.tc(i) - c.tc) < 0.5 && std::fabs(fluid.omega(i) - c.omega) < 0.005)
    return true;
  const std::string& name = fluid.comp_names[std::size_t(i - 1)];
  return same_name(name, c.names[0]) || same_name(name, c.names[1]);
}

// Lightest and heaviest by molar mass where every present one has one, by
// critical temperature otherwise.
void lightest_heaviest(int nc, const CompVec& z, int& light, int& heavy) {
  bool by_mw = true;
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0 && !(fluid.mw(i) > 0.0)) by_mw = false;
  light = heavy = 0;
  for (int i = 1; i <= nc; ++i) {
    if (!(z(i) > 0.0)) continue;
    const double m = by_mw ? fluid.mw(i) : fluid.tc(i);
    if (light == 0 || m < (by_mw ? fluid.mw(light) : fluid.tc(light))) light = i;
    if (heavy == 0 || m > (by_mw ? fluid.mw(heavy) : fluid.tc(heavy))) heavy = i;
  }
}

}  // namespace

void wilson_lnk(int nc, double t, double p, CompVec& lnk) {
  wilson_ln_k(nc, t, p, kWilsonFlash, lnk);
}

void wilson_trials(int nc, const CompVec& d, const CompVec& lnk, CompVec& vapour,
                   CompVec& liquid) {
  for (int i = 1; i <= nc; ++i) {
    vapour(i) = std::exp(d(i));
    liquid(i) = std::exp(d(i) - lnk(i));
  }
}

bool feed_reference(int nc, const CompVec& z, double t, double p, CompVec& d, double& z_feed) {
  CompVec lnphi;
  if (!flash_phase_eval(1, 1, t, p, z, z_feed, lnphi)) return false;
  // ln z of the last feed: a line or a search tests one feed at many states.
  static CompVec last_z, last_lnz;
  static int last_nc = 0;
  bool same = last_nc == nc;
  for (int i = 1; i <= nc && same; ++i) same = last_z(i) == z(i);
  if (!same) {
    for (int i = 1; i <= nc; ++i) {
      last_z(i) = z(i);
      last_lnz(i) = z(i) > 0.0 ? std::log(z(i)) : kLnZeroFraction;
    }
    last_nc = nc;
  }
  for (int i = 1; i <= nc; ++i) d(i) = last_lnz(i) + lnphi(i);
  return true;
}

namespace {

// Where trials learn from each other: the end of a trial that settled
// stable (stage 2, at a stationary point, at the feed or running to the
// trivial solution, not at a point already known) joins known, as the
// square roots of its normalised amounts.
void learn_end(int nc, const CompVec& w, int stage, int unstable, int known_at,
               std::vector<CompVec>& known) {
  if (stage != 2 || unstable == 1 || known_at >= 0) return;
  double sw = 0.0;
  for (int i = 1; i <= nc; ++i) sw += w(i);
  if (!(sw > 0.0) || !std::isfinite(sw)) return;
  CompVec& r = known.emplace_back();
  for (int i = 1; i <= nc; ++i) r(i) = std::sqrt(w(i) / sw);
}

}  // namespace

void near_pure_trials(int nc, const CompVec& z, const CompVec& d, double z_feed, double t, double p,
                      stability_mode early, stability_verdict& out, bool every_component,
                      double tm_proof, std::vector<CompVec>* known, double known_reach,
                      bool learn) {
  out.unstable = false;
  int light = 0, heavy = 0;
  lightest_heaviest(nc, z, light, heavy);
  int targets[5 + MAXNC] = {light, heavy};
  int n = 2;
  for (const named_component& c : kNamed) {
    for (int i = 1; i <= nc; ++i) {
      if (z(i) > 0.0 && is_named(i, c)) {
        targets[n++] = i;
        break;
      }
    }
  }
  if (every_component)
    for (int i = 1; i <= nc; ++i)
      if (z(i) > 0.0) targets[n++] = i;
  bool tried[MAXNC + 1] = {};  // each component once, where it first comes
  for (int k = 0; k < n; ++k) {
    const int j = targets[k];
    if (j == 0 || tried[j]) continue;
    tried[j] = true;
    CompVec w;
    for (int i = 1; i <= nc; ++i) w(i) = i == j ? 1.0 : kTraceShare * z(i);
    int stage = 0, unstable = 0, known_at = -1;
    double tm = 0.0;
    if (known != nullptr) {
      bool stationary = false;
      double z_w = 0.0;
      stability_test({early, known, known_reach, true}, stage, unstable, t, p, w, z, d, tm,
                     stationary, z_w, &known_at);
    } else {
      stability_test(early, stage, unstable, t, p, w, z, d, tm);
    }
    if (unstable != 1 && !(tm_proof > 0.0 && tm < -tm_proof)) {
      if (learn && known != nullptr) learn_end(nc, w, stage, unstable, known_at, *known);
      continue;
    }
    // Light or heavy by its compressibility factor against the feed's; the
    // evaluation leaves ln phi of the trial where the flash reads it.
    CompVec lnphi;
    double zw = 0.0;
    if (flash_phase_eval(1, 2, t, p, w, zw, lnphi))
      for (int i = 1; i <= nc; ++i) fluid.flash_lnphi_y(i) = lnphi(i);
    out.unstable = true;
    out.vapour = zw > z_feed;
    out.wilson = false;
    out.stage = stage;
    out.tm = tm;
    out.trial = w;
    return;
  }
}

namespace {

// The distance sqrt(sum (sqrt w_i - sqrt x_i)^2) of w (normalised here)
// from the normalised x.
double root_distance(int nc, const CompVec& w, const CompVec& x) {
  double sw = 0.0, dist = 0.0;
  for (int i = 1; i <= nc; ++i) sw += w(i);
  for (int i = 1; i <= nc; ++i) {
    const double r = std::sqrt(w(i) / sw) - std::sqrt(x(i));
    dist += r * r;
  }
  return std::sqrt(dist);
}

// The tangent-plane distance sum w_i (ln w_i + ln phi_i(w) - d_i) of the
// normalised w at (t, p), and its Z; ln phi of w into fluid.flash_lnphi_y.
// False when w cannot be evaluated.
bool trial_tm(int nc, const CompVec& z, const CompVec& d, double t, double p, const CompVec& w,
              double& tm, double& z_w) {
  CompVec lnphi;
  if (!flash_phase_eval(1, 2, t, p, w, z_w, lnphi)) return false;
  tm = 0.0;
  for (int i = 1; i <= nc; ++i) {
    fluid.flash_lnphi_y(i) = lnphi(i);
    if (z(i) > 0.0 && w(i) > 0.0) tm += w(i) * (std::log(w(i)) + lnphi(i) - d(i));
  }
  return std::isfinite(tm);
}

// The caller's known points and starts, then the Wilson trials, then the
// near-pure ones.
bool run_feed_stability(int nc, const CompVec& z, double t, double p,
                        std::span<const CompVec> starts, std::span<const CompVec> given_known,
                        stability_mode early, std::optional<stability_mode> near_pure,
                        stability_verdict& out, bool every_component, double tm_proof,
                        double known_reach, bool learn) {
  out = stability_verdict{};
  CompVec d, lnk, vapour, liquid;
  double z_feed = 0.0;
  if (!feed_reference(nc, z, t, p, d, z_feed)) return false;
  // known: the square roots of the normalised points, as the trials compare
  // them; kept between tests, which spares its allocations.
  static std::vector<CompVec> known;
  known.clear();
  std::vector<CompVec> followed;
  const auto add_known = [&](const CompVec& w) {
    CompVec& r = known.emplace_back();
    for (int i = 1; i <= nc; ++i) r(i) = std::sqrt(w(i));
  };
  const auto known_so_far = [&]() { return known.empty() ? nullptr : &known; };
  const auto proved = [&](const CompVec& w, int stage, double tm, bool vapour_trial, bool wilson) {
    out.unstable = true;
    out.vapour = vapour_trial;
    out.wilson = wilson;
    out.stage = stage;
    out.tm = tm;
    out.trial = w;
  };
  const auto far_from_feed = [&](const CompVec& w) {
    return known_reach > 0.0 && root_distance(nc, w, z) >= 2.0 * known_reach;
  };
  for (const CompVec& x : given_known) {
    CompVec w = x;
    double sum = 0.0, tm = 0.0, z_w = 0.0;
    normalize_comp(nc, w.view(), sum);
    if (!(sum > 0.0) || !std::isfinite(sum)) continue;
    if (!far_from_feed(w)) continue;
    if (!trial_tm(nc, z, d, t, p, w, tm, z_w)) continue;
    if (tm < -kUnstableTm) {
      proved(w, 1, tm, z_w > z_feed, false);
      return true;
    }
    add_known(w);
  }
  followed.insert(followed.end(), starts.begin(), starts.end());
  for (CompVec& w : followed) {
    int stage = 0, unstable = 0;
    double tm = 0.0, z_w = 0.0;
    bool stationary = false;
    stability_test({early, known_so_far(), known_reach, true}, stage, unstable, t, p, w, z, d, tm,
                   stationary, z_w);
    if (unstable == 1 || (tm_proof > 0.0 && tm < -tm_proof)) {
      proved(w, stage, tm, z_w > z_feed, false);
      return true;
    }
    if (stationary && far_from_feed(w)) {
      double sum = 0.0;
      normalize_comp(nc, w.view(), sum);
      add_known(w);
    }
  }
  wilson_lnk(nc, t, p, lnk);
  wilson_trials(nc, d, lnk, vapour, liquid);
  for (int k = 0; k < 2; ++k) {
    CompVec& w = k == 0 ? vapour : liquid;
    int stage = 0, unstable = 0, known_at = -1;
    double tm = 0.0;
    if (known.empty()) {
      stability_test(early, stage, unstable, t, p, w, z, d, tm);
    } else {
      bool stationary = false;
      double z_w = 0.0;
      stability_test({early, &known, known_reach, true}, stage, unstable, t, p, w, z, d, tm,
                     stationary, z_w, &known_at);
    }
    if (unstable == 1 || (tm_proof > 0.0 && tm < -tm_proof)) {
      proved(w, stage, tm, k == 0, true);
      return true;
    }
    if (learn) learn_end(nc, w, stage, unstable, known_at, known);
  }
  if (near_pure)
    near_pure_trials(nc, z, d, z_feed, t, p, *near_pure, out, every_component, tm_proof,
                     learn ? &known : known_so_far(), known_reach, learn);
  return true;
}

}  // namespace

bool feed_stability(int nc, const CompVec& z, double t, double p, stability_mode early,
                    std::optional<stability_mode> near_pure, stability_verdict& out,
                    bool every_component, double tm_proof, bool learn) {
  return run_feed_stability(nc, z, t, p, {}, {}, early, near_pure, out, every_component, tm_proof,
                            learn ? kKnownReach : 0.0, learn);
}

bool feed_stability_from(int nc, const CompVec& z, double t, double p,
                         std::span<const CompVec> starts, std::span<const CompVec> known,
                         stability_mode early, std::optional<stability_mode> near_pure,
                         stability_verdict& out, double known_reach) {
  return run_feed_stability(nc, z, t, p, starts, known, early, near_pure, out, false, 0.0,
                            known_reach, false);
}

}  // namespace varnok
