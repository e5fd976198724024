// Fluids and independent checks for the two-phase flash tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"

namespace varnok::flash_test {

struct TestFluid {
  std::string name;
  std::vector<double> tc;     // K
  std::vector<double> pc;     // atm
  std::vector<double> omega;
  std::vector<double> z;      // feed, mole fractions
  std::vector<std::vector<double>> kij;  // full symmetric, zero diagonal (empty: all zero)
  int nc() const { return static_cast<int>(tc.size()); }
};

// SRK example mixture: methane, n-butane, n-decane.
inline TestFluid ternary() {
  TestFluid f;
  f.name = "C1-nC4-nC10";
  f.tc = {190.56, 425.12, 617.7};
  f.pc = {45.99, 37.96, 21.1};
  f.omega = {0.0115, 0.2002, 0.4923};
  f.z = {0.5, 0.3, 0.2};
  f.kij = {{0.0, 0.02, 0.04}, {0.02, 0.0, 0.01}, {0.04, 0.01, 0.0}};
  return f;
}

// Lean gas of the benchmark: C1 0.8, C2 0.1, C3 0.05, nC4 0.05.
inline TestFluid gas4() {
  TestFluid f;
  f.name = "gas C1-nC4";
  f.tc = {190.56, 305.32, 369.83, 425.12};
  f.pc = {45.39, 48.08, 41.92, 37.46};
  f.omega = {0.0115, 0.0995, 0.1523, 0.2002};
  f.z = {0.8, 0.1, 0.05, 0.05};
  return f;
}

// Black oil of 15 components: N2, CO2, C1-C6 and five heavy pseudo-components.
inline TestFluid oil15() {
  TestFluid f;
  f.name = "oil15";
  f.tc = {126.2, 304.2, 190.6, 305.4, 369.8, 408.1, 425.2, 460.4, 469.6, 507.4,
          570.0, 650.0, 730.0, 820.0, 950.0};
  f.pc = {33.5, 72.8, 45.4, 48.2, 41.9, 36.0, 37.5, 33.4, 33.3, 29.3, 25.5, 19.5, 15.0, 11.5, 8.5};
  f.omega = {0.040, 0.225, 0.008, 0.098, 0.152, 0.176, 0.193, 0.227, 0.251, 0.296,
             0.40,  0.55,  0.75,  1.00,  1.30};
  f.z = {0.004, 0.012, 0.40, 0.07, 0.055, 0.012, 0.03, 0.012, 0.016, 0.025,
         0.10,  0.09,  0.07, 0.06, 0.044};
  const int n = f.nc();
  f.kij.assign(n, std::vector<double>(n, 0.0));
  auto set = [&f](int i, int j, double k) { f.kij[i][j] = f.kij[j][i] = k; };
  for (int j = 2; j < n; ++j) {
    set(0, j, 0.08);  // N2 - hydrocarbons
    set(1, j, 0.12);  // CO2 - hydrocarbons
  }
  set(0, 1, 0.0);
  for (int j = 10; j < n; ++j) set(2, j, 0.02 + 0.01 * (j - 10));  // C1 - heavy ends
  return f;
}

// Small deterministic generator, so the random fluid is the same everywhere.
struct Rng {
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed) {}
  double uniform() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
  }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
};

// 40 components with critical data drawn between methane-like and heavy
// pseudo-component values (omega rising with Tc), random kij up to 0.08.
inline TestFluid random40(std::uint64_t seed = 20261215) {
  Rng rng(seed);
  TestFluid f;
  f.name = "random40";
  const int n = 40;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double tc = rng.range(150.0, 900.0);
    const double frac = (tc - 150.0) / 750.0;
    f.tc.push_back(tc);
    f.pc.push_back(rng.range(48.0 - 36.0 * frac, 52.0 - 30.0 * frac));
    f.omega.push_back(std::max(0.0, rng.range(-0.05, 0.1) + 1.2 * frac));
    const double zi = rng.range(0.05, 1.0) * (tc < 350.0 ? 6.0 : 1.0);
    f.z.push_back(zi);
    sum += zi;
  }
  for (double& zi : f.z) zi /= sum;
  f.kij.assign(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) f.kij[i][j] = f.kij[j][i] = rng.range(0.0, 0.08);
  return f;
}

// Loads the fluid into `fluid` and sets it up. code: 1 SRK, 2 PR76, 3 PR78.
inline void setup(const TestFluid& tf, int code, double t) {
  fluid = fluid_record{};
  const int n = tf.nc();
  fluid.nc = n;
  for (int i = 1; i <= n; ++i) {
    fluid.tc(i) = tf.tc[i - 1];
    fluid.pc(i) = tf.pc[i - 1];
    fluid.omega(i) = tf.omega[i - 1];
    fluid.mw(i) = 16.0 + 2.0 * (tf.tc[i - 1] - 190.0);
    fluid.zcrit(i) = 0.28;
    for (int j = 1; j <= n; ++j) fluid.kij(i, j) = tf.kij.empty() ? 0.0 : tf.kij[i - 1][j - 1];
  }
  eos_setup(n, code, t);
}

inline CompVec feed_of(const TestFluid& tf) {
  CompVec z;
  for (int i = 1; i <= tf.nc(); ++i) z(i) = tf.z[i - 1];
  return z;
}

// ln phi, root of lowest Gibbs energy, by the dispatcher on its own blocks.
inline double lnphi_of(double t, double p, const CompVec& x, CompVec& lnphi) {
  static eos_output_block scratch;
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(fluid.nc, 1, 0, flag, t, p, z, x, lnphi, scratch.dlnphi_dt, scratch.dlnphi_dp,
                    scratch.dlnphi_dn, scratch.aux);
  return z;
}

// Largest |(1 - beta) x_i + beta y_i - z_i| against the normalised feed.
inline double balance_error(const CompVec& z, const CompVec& x, const CompVec& y, double beta) {
  const int n = fluid.nc;
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += z(i);
  double e = 0.0;
  for (int i = 1; i <= n; ++i)
    e = std::max(e, std::fabs((1.0 - beta) * x(i) + beta * y(i) - z(i) / sum));
  return e;
}

// Largest |ln f_i(x) - ln f_i(y)| over components present in the feed.
inline double fugacity_error(double t, double p, const CompVec& z, const CompVec& x,
                             const CompVec& y) {
  CompVec lx, ly;
  lnphi_of(t, p, x, lx);
  lnphi_of(t, p, y, ly);
  double e = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) {
    if (!(z(i) > 0.0)) continue;
    const double d = std::log(x(i)) + lx(i) - std::log(y(i)) - ly(i);
    e = std::max(e, std::isfinite(d) ? std::fabs(d) : 1e300);
  }
  return e;
}

// Independent stability check by plain successive substitution on the
// tangent-plane distance from Wilson trials (vapour- and liquid-like) and
// from near-pure trials of the lightest and heaviest component. Returns the
// lowest tm reached; below about -1e-6 the feed is unstable.
inline double lowest_tm(double t, double p, const CompVec& z) {
  const int n = fluid.nc;
  CompVec lnphi, d, lnk;
  lnphi_of(t, p, z, lnphi);
  int light = 1, heavy = 1;
  for (int i = 1; i <= n; ++i) {
    d(i) = (z(i) > 0.0 ? std::log(z(i)) : -1e300) + lnphi(i);
    lnk(i) = std::log(fluid.pc(i) / p) + 5.37 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t);
    if (z(i) > 0.0 && fluid.tc(i) < fluid.tc(light)) light = i;
    if (z(i) > 0.0 && fluid.tc(i) > fluid.tc(heavy)) heavy = i;
  }
  double best = 1.0;
  for (int trial = 0; trial < 4; ++trial) {
    CompVec w;
    for (int i = 1; i <= n; ++i) {
      if (!(z(i) > 0.0)) continue;
      switch (trial) {
        case 0: w(i) = z(i) * std::exp(lnk(i)); break;
        case 1: w(i) = z(i) * std::exp(-lnk(i)); break;
        case 2: w(i) = (i == light) ? 0.9 : 0.1 * z(i); break;
        default: w(i) = (i == heavy) ? 0.9 : 0.1 * z(i); break;
      }
    }
    for (int it = 0; it < 400; ++it) {
      lnphi_of(t, p, w, lnphi);
      double tm = 1.0, change = 0.0, dist = 0.0;
      CompVec next;
      for (int i = 1; i <= n; ++i) {
        if (!(z(i) > 0.0) || !(w(i) > 0.0)) continue;
        const double lnw = std::log(w(i));
        tm += w(i) * (lnw + lnphi(i) - d(i) - 1.0);
        next(i) = d(i) - lnphi(i);
        change = std::max(change, std::fabs(next(i) - lnw));
        const double r = std::sqrt(z(i)) - std::sqrt(w(i));
        dist += r * r;
      }
      if (std::isfinite(tm)) best = std::min(best, tm);
      if (best < -1e-6 || change < 1e-10 || !std::isfinite(tm)) break;
      if (it > 20 && dist < 1e-10) break;  // back at the feed
      for (int i = 1; i <= n; ++i)
        if (z(i) > 0.0) w(i) = std::exp(next(i));
    }
    if (best < -1e-6) break;
  }
  return best;
}

}  // namespace varnok::flash_test
