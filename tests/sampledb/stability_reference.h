// An independent stability criterion for the tests, built on the fugacity
// routine alone: the feed is unstable at (T, P) when a trial phase reaches a
// negative tangent-plane distance tm = 1 + sum W_i (ln W_i + ln phi_i(W) -
// d_i - 1), trials started from the Wilson vapour and liquid estimates and
// from each component nearly pure and followed by plain successive
// substitution (which never raises tm); the saturation pressure is the
// highest unstable pressure, found by a scan from the top and bisection on
// that verdict.
#pragma once

#include <cmath>
#include <vector>

#include "core/arrays.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"

namespace varnok::test {

struct reference_verdict {
  bool unstable = false;
  double tm = 0.0;  // lowest tm met
  CompVec w;        // the trial point that reached it
};

inline bool reference_lnphi(int nc, const CompVec& x, double t, double p, CompVec& lnphi,
                            double& z) {
  CompVec dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, z, x.head(nc), lnphi, dt, dp, dn, aux);
  return z > 0.0 && std::isfinite(z);
}

// The trial phases of the reference tests, in the order they are tried:
// warm (where given), the Wilson vapour and liquid estimates of z at (t, p),
// then each component present nearly pure.
inline std::vector<CompVec> reference_trial_starts(int nc, const CompVec& z, double t, double p,
                                                   const CompVec* warm) {
  std::vector<CompVec> starts;
  if (warm != nullptr) starts.push_back(*warm);
  CompVec wv, wl;
  for (int i = 1; i <= nc; ++i) {
    const double k =
        fluid.pc(i) / p * std::exp(5.373 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t));
    wv(i) = z(i) * k;
    wl(i) = z(i) / k;
  }
  starts.push_back(wv);
  starts.push_back(wl);
  for (int j = 1; j <= nc; ++j) {
    if (!(z(j) > 0.0)) continue;
    CompVec w;
    for (int i = 1; i <= nc; ++i) w(i) = i == j ? 0.99 : 0.01 * z(i);
    starts.push_back(w);
  }
  return starts;
}

// tm of the trial set at (t, p), the warm trial first where one is given
// (followed for longer: near the critical point substitution converges
// slowly); stops at the first trial point with tm below -1e-12 (each such
// point proves instability).
inline reference_verdict reference_stability(int nc, const CompVec& z, double t, double p,
                                             const CompVec* warm = nullptr) {
  reference_verdict out;
  CompVec lnphi_z, d;
  double zz = 0.0;
  reference_lnphi(nc, z, t, p, lnphi_z, zz);
  for (int i = 1; i <= nc; ++i) d(i) = z(i) > 0.0 ? std::log(z(i)) + lnphi_z(i) : 0.0;
  const std::vector<CompVec> starts = reference_trial_starts(nc, z, t, p, warm);
  out.tm = HUGE_VAL;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    CompVec w = starts[k];
    const int iterations = warm != nullptr && k == 0 ? 40000 : 4000;
    for (int it = 0; it < iterations; ++it) {
      CompVec lnphi;
      double zw = 0.0;
      if (!reference_lnphi(nc, w, t, p, lnphi, zw)) break;
      double tm = 1.0, change = 0.0;
      CompVec next;
      for (int i = 1; i <= nc; ++i) {
        if (!(z(i) > 0.0)) continue;
        tm += w(i) * (std::log(w(i)) + lnphi(i) - d(i) - 1.0);
        next(i) = std::exp(d(i) - lnphi(i));
        change = std::fmax(change, std::fabs(std::log(next(i) / w(i))));
      }
      if (tm < out.tm) {
        out.tm = tm;
        out.w = w;
      }
      if (tm < -1e-12) {
        out.unstable = true;
        return out;
      }
      if (change < 1e-13) break;
      w = next;
    }
  }
  return out;
}

struct reference_boundary {
  int kind = 0;  // 0 boundary found, 1 unstable at p_max, 2 stable down to p_min
  double p = 0.0;  // atm
  CompVec w;       // the last unstable trial point, normalised
};

// Highest unstable pressure between p_min and p_max, to rel relative.
inline reference_boundary reference_saturation(int nc, const CompVec& z, double t, double p_max,
                                               double p_min = 1.0, double rel = 1e-8) {
  reference_boundary out;
  if (reference_stability(nc, z, t, p_max).unstable) {
    out.kind = 1;
    return out;
  }
  double hi = p_max, lo = 0.0;
  reference_verdict lo_v;
  for (double p = p_max * 0.97; p > p_min; p *= 0.97) {
    const reference_verdict v = reference_stability(nc, z, t, p);
    if (v.unstable) {
      lo = p;
      lo_v = v;
      break;
    }
    hi = p;
  }
  if (lo == 0.0) {
    out.kind = 2;
    return out;
  }
  while (hi / lo - 1.0 > rel) {
    const double mid = std::sqrt(hi * lo);
    const reference_verdict v = reference_stability(nc, z, t, mid, &lo_v.w);
    if (v.unstable) {
      lo = mid;
      lo_v = v;
    } else {
      hi = mid;
    }
  }
  out.p = std::sqrt(hi * lo);
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += lo_v.w(i);
  for (int i = 1; i <= nc; ++i) out.w(i) = lo_v.w(i) / s;
  return out;
}

}  // namespace varnok::test
