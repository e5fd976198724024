// The pore flash of a sample oil just below its pore bubble point, with the
// radius typed into its dialog: the liquid stands at the feed's pressure and
// the split is the one of the pore equations at that liquid pressure,
// solved here apart from the flash (a substitution at both phase pressures
// fixed, and a bisection on the vapour pressure for the capillary balance).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/pore_flash.h"
#include "experiments/exp_store.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

struct fixed_split {
  double beta = 0.0, gap = 1.0;  // gap: the largest ln f difference left
  double pcap = 0.0;             // 2 sigma / r of the split, atm
  CompVec x, y, ln_k;
};

// Rachford-Rice over the whole window between the poles (beta may leave
// 0..1), by Newton steps kept inside a shrinking bracket.
double rachford_rice_window(int nc, const CompVec& z, const CompVec& ln_k, double beta) {
  double k_min = 1e300, k_max = 0.0;
  for (int i = 1; i <= nc; ++i) {
    k_min = std::min(k_min, std::exp(ln_k(i)));
    k_max = std::max(k_max, std::exp(ln_k(i)));
  }
  double lo = 1.0 / (1.0 - k_max), hi = 1.0 / (1.0 - k_min);
  for (int it = 0; it < 200; ++it) {
    double f = 0.0, df = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const double km = std::exp(ln_k(i)) - 1.0, d = 1.0 + beta * km;
      f += z(i) * km / d;
      df -= z(i) * km * km / (d * d);
    }
    (f > 0.0 ? lo : hi) = beta;
    double next = beta - f / df;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::abs(next - beta) < 1e-17) return next;
    beta = next;
  }
  return beta;
}

// The split with the liquid at p_x and the vapour at p_y (each on its own
// root), by substitution on ln K from ln_k.
fixed_split split_at(int nc, double t, double r, const CompVec& z, double p_x, double p_y,
                     CompVec ln_k, double beta) {
  fixed_split s;
  CompVec lnphi_x, lnphi_y, dt, dp, aux;
  static CompMat dn;
  double zx = 0.0, zy = 0.0;
  for (int pass = 0; pass < 5000 && s.gap > 1e-14; ++pass) {
    beta = rachford_rice_window(nc, z, ln_k, beta);
    for (int i = 1; i <= nc; ++i) {
      s.x(i) = z(i) / (1.0 + beta * (std::exp(ln_k(i)) - 1.0));
      s.y(i) = std::exp(ln_k(i)) * s.x(i);
    }
    int phase = 0;
    fugacity_dispatch(nc, 1, 1, phase, t, p_x, zx, s.x, lnphi_x, dt, dp, dn, aux);
    fugacity_dispatch(nc, 1, 2, phase, t, p_y, zy, s.y, lnphi_y, dt, dp, dn, aux);
    s.gap = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const double d = std::log(s.x(i) * p_x) + lnphi_x(i) - std::log(s.y(i) * p_y) - lnphi_y(i);
      s.gap = std::max(s.gap, std::abs(d));
      ln_k(i) += d;
    }
  }
  s.beta = beta;
  s.ln_k = ln_k;
  // Macleod-Sugden sigma (mN/m) with the volume-shifted molar densities.
  double rho_x = 0.0, rho_y = 0.0, mm = 0.0, v_x = 0.0, v_y = 0.0, sigma = 0.0;
  volume_translated_density(nc, s.x.view(), zx, t, p_x, rho_x, mm, v_x);
  volume_translated_density(nc, s.y.view(), zy, t, p_y, rho_y, mm, v_y);
  ift_macleod_sugden(nc, s.x.view(), 1.0 / v_x, s.y.view(), 1.0 / v_y, sigma);
  s.pcap = 2.0 * sigma * 1e-3 / r / 101325.0;
  return s;
}

class PoreFlashFeedPressure : public testing::UiTest {};

// Sample 11's oil at its CME temperature, at stages from 0.02 atm below its
// pore bubble point up to it, at 10 and 100 nm. At 10 nm the last few
// thousandths of an atm are split on the stability path with the vapour
// held at the trial's pressure, which leaves the liquid up to 2e-5 atm above
// the stage and beta 0.3 % below the split at the stage's pressure.
TEST_F(PoreFlashFeedPressure, SplitBelowThePoreBubblePointHoldsTheLiquidAtTheFeedPressure) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(11));
  estimate_parachors();
  double t = 0.0;
  for (int e = 1; e <= exp_count && t == 0.0; ++e)
    if (exp_records(e).type == 1) t = exp_records(e).t;
  ASSERT_GT(t, 0.0);
  const int nc = app_settings.ncomp;
  const CompVec feed = testing::normalised_oil();
  struct row {
    const char* radius;
    double p_from, p_to;  // atm, ending just above the pore bubble point
  };
  for (const row& rc : {row{"1e-8", 235.69, 235.712}, row{"1e-7", 244.57, 244.592}}) {
    testing::type_pore_radius(rc.radius);
    ASSERT_TRUE(capillary_switch);
    eos_setup(nc, app_settings.eos_code, t);
    int two_phase = 0;
    for (double p = rc.p_from; p <= rc.p_to; p += 0.0005) {
      SCOPED_TRACE(::testing::Message() << rc.radius << " m, " << p << " atm");
      CompVec z = feed, x, y;
      double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, beta = 0.0;
      int flag = 0, status = 0;
      pore_flash(nc, t, p, z, pore_radius, x, y, zx, zy, px, py, beta, flag, status);
      if (flag != 1) continue;
      ++two_phase;
      EXPECT_NEAR(px, p, 1e-10 * p);
      // The vapour pressure at which the capillary balance closes, from a
      // bracket around the flash's capillary pressure.
      CompVec ln_k;
      for (int i = 1; i <= nc; ++i) ln_k(i) = std::log(y(i) / x(i));
      double lo = p + 0.5 * (py - p), hi = p + 1.5 * (py - p);
      fixed_split s_lo = split_at(nc, t, pore_radius, z, p, lo, ln_k, beta), s_mid;
      const fixed_split s_hi = split_at(nc, t, pore_radius, z, p, hi, ln_k, beta);
      ASSERT_GT(p + s_lo.pcap - lo, 0.0);
      ASSERT_LT(p + s_hi.pcap - hi, 0.0);
      for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        s_mid = split_at(nc, t, pore_radius, z, p, mid, s_lo.ln_k, s_lo.beta);
        ASSERT_LT(s_mid.gap, 1e-11);
        if (p + s_mid.pcap - mid > 0.0)
          lo = mid, s_lo = s_mid;
        else
          hi = mid;
      }
      EXPECT_NEAR(py, 0.5 * (lo + hi), 1e-8);
      EXPECT_NEAR(beta, s_mid.beta, 1e-6 * s_mid.beta);
    }
    EXPECT_GE(two_phase, 20);
  }
}

}  // namespace
}  // namespace varnok
