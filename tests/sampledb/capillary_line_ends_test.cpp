// Capillary envelope lines of sample oils with their swelling gases in
// pores of 10 and 100 nm, the radius typed in its dialog as a user sets it.
// A line that ends as complete must not have run back over the stretch it
// traced, nor crawl to a stop just inside its bound; every point holds the
// pore's equations (equal fugacities with the phase pressures 2 sigma / r
// apart).
// Plain bubble lines of gas-rich mixtures keep each phase on its root of
// lowest Gibbs energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_envelope.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"
#include "ui/envelope_settings.h"

namespace varnok {
namespace {

struct capillary_trace {
  int n = 0, status = -9;
  DynVec<double> t{1001}, p{2002};
  DynMat<double> k{MAXNC, 1001};
  envelope_end reason = envelope_end::no_first_point;
};

class CapillaryLineEnds : public testing::UiTest {
 protected:
  void load(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
    nc_ = app_settings.ncomp;
    gas_ = 0;
    for (int e = 1; e <= exp_count && gas_ == 0; ++e) {
      if (exp_records(e).type != 4) continue;
      gas_ = exp_records(e).gas;
      t_swell_ = exp_records(e).t;
    }
    ASSERT_GT(gas_, 0);
  }
  // The pore radius typed in its dialog.
  static void set_pore_radius(const std::string& text) {
    script_set({test::showing(kPoreRadiusDialogId, {test::typed(kPoreRadiusEdit, text)}, 1)});
    pore_radius_dialog();
  }
  void mix(double f) {
    double so = 0.0, sg = 0.0;
    for (int i = 1; i <= nc_; ++i) {
      so += feed_tables.oil_compositions(i, 1);
      sg += feed_tables.gas_compositions(i, gas_);
    }
    for (int i = 1; i <= nc_; ++i)
      z_(i) = (1.0 - f) * feed_tables.oil_compositions(i, 1) / so +
              f * feed_tables.gas_compositions(i, gas_) / sg;
  }
  // The line in the pore of the radius the dialog stored.
  capillary_trace trace(double beta) {
    eos_setup(nc_, app_settings.eos_code, t_swell_);
    capillary_trace c;
    Vec<double, 1> t_list, p_list;
    t_list(1) = t_swell_;
    DynVec<std::string> labels(1001);
    double r = pore_radius;
    phase_envelope_capillary(nc_, r, z_.head(nc_), beta, 1.0, 1000.0, 1.75, 1, t_list.view(), 0,
                             p_list.view(), c.n, c.t.view(), c.p.view(), labels.view(), c.k.view(),
                             c.status);
    c.reason = envelope_trace_end.reason;
    return c;
  }
  int nc_ = 0, gas_ = 0;
  double t_swell_ = 0.0;
  CompVec z_;
};

// The point's K-values.
CompVec k_of(int nc, const capillary_trace& c, int j) {
  CompVec k;
  for (int i = 1; i <= nc; ++i) k(i) = c.k(i, j);
  return k;
}

// Every point holds the pore's equations with the vapour above the liquid.
void expect_pore_line(int nc, const CompVec& z, double beta, double r, const capillary_trace& c) {
  int off = 0;
  for (int j = 1; j <= c.n; ++j) {
    const double miss = test::pore_point_miss(nc, z, beta, c.t(j), c.p(j), c.p(c.n + j),
                                              k_of(nc, c, j), r);
    if (!(miss <= 1e-6) && ++off <= 3)
      ADD_FAILURE() << "point " << j << " at " << c.t(j) << " K: misses by " << miss;
    EXPECT_GT(c.p(c.n + j), c.p(j)) << "point " << j;
  }
  EXPECT_EQ(off, 0);
}

// Lines that ran back over themselves to their own start and ended there
// as if complete. A line that ends at a pressure bound has not come back
// to where it began; one that turned back says so.
TEST_F(CapillaryLineEnds, NoLineEndsCompleteAfterRunningBackToItsStart) {
  struct line_case {
    int fluid;
    double f, beta;      // gas fraction, phase fraction of the line
    const char* radius;  // as typed in the dialog, m
  };
  const line_case cases[] = {{12, 0.70, 1.0, "1e-8"},
                             {13, 0.50, 0.0, "1e-8"},
                             {13, 0.50, 0.0, "1e-7"},
                             {13, 0.45, 1.0, "1e-7"},
                             {10, 0.95, 1.0, "1e-7"}};
  int loaded = 0;
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.radius);
    if (lc.fluid != loaded) {
      load(lc.fluid);
      loaded = lc.fluid;
    }
    set_pore_radius(lc.radius);
    ASSERT_TRUE(capillary_switch);
    mix(lc.f);
    const capillary_trace c = trace(lc.beta);
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    const bool complete =
        c.reason == envelope_end::start_pressure || c.reason == envelope_end::max_pressure;
    if (complete) {
      const double back = std::hypot(std::log(c.t(c.n) / c.t(1)), std::log(c.p(c.n) / c.p(1)));
      EXPECT_GT(back, 0.05) << "ends at " << c.t(c.n) << " K, " << c.p(c.n)
                            << " atm, where it began";
    } else {
      EXPECT_EQ(c.reason, envelope_end::turned_back) << static_cast<int>(c.reason);
    }
    expect_pore_line(nc_, z_, lc.beta, pore_radius, c);
  }
}

// Lines that came to their last point just inside the lower pressure bound
// and crawled there, ending for want of progress: each ends at the bound,
// its last point one phase's pressure at 1.01 atm on the pore's equations.
TEST_F(CapillaryLineEnds, LinesReachingTheLowerBoundEndThere) {
  struct line_case {
    int fluid;
    double f, beta;
    const char* radius;
  };
  const line_case cases[] = {{4, 0.00, 0.0, "1e-7"}, {13, 0.40, 1.0, "1e-8"}};
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << ", phase fraction " << lc.beta << ", r " << lc.radius);
    load(lc.fluid);
    set_pore_radius(lc.radius);
    mix(lc.f);
    const capillary_trace c = trace(lc.beta);
    ASSERT_EQ(c.status, 0);
    ASSERT_GE(c.n, 5);
    EXPECT_EQ(c.reason, envelope_end::start_pressure) << static_cast<int>(c.reason);
    EXPECT_NEAR(std::min(c.p(c.n), c.p(2 * c.n)), 1.01, 1e-9);
    expect_pore_line(nc_, z_, lc.beta, pore_radius, c);
  }
}

// Largest |ln f_i(x) - ln f_i(y)| at a plain line's point with both phases
// on their roots of lowest Gibbs energy (selector 0), or the incipient
// phase's miss of a unit amount.
double stable_root_gap(int nc, const CompVec& z, double beta, double t, double p,
                       const CompVec& k) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    x(i) = beta > 0.5 ? z(i) / k(i) : z(i);
    y(i) = beta > 0.5 ? z(i) : z(i) * k(i);
    sx += x(i);
    sy += y(i);
  }
  CompVec lx, ly, dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  double zx = 0.0, zy = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, zx, x, lx, dt, dp, dn, aux);
  fugacity_dispatch(nc, 1, 0, flag, t, p, zy, y, ly, dt, dp, dn, aux);
  double gap = 0.0;
  for (int i = 1; i <= nc; ++i)
    gap = std::max(gap, std::fabs(lx(i) + std::log(x(i) / sx) - ly(i) - std::log(y(i) / sy)));
  return std::max(gap, std::fabs((beta > 0.5 ? sx : sy) - 1.0));
}

// Gas-rich bubble lines that went on for some points with the incipient
// vapour on its vapour root where its liquid root is lower in Gibbs energy
// by a hair: every point stored holds equal fugacities on the stable roots.
TEST_F(CapillaryLineEnds, GasRichBubbleLinesStayOnTheLowestGibbsRoot) {
  const struct {
    int fluid;
    double f;
  } cases[] = {{3, 0.45}, {3, 0.90}, {4, 0.25}, {8, 0.60}, {8, 0.90}, {9, 0.85}};
  int loaded = 0;
  for (const auto& mc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << mc.fluid << ", gas fraction " << mc.f);
    if (mc.fluid != loaded) {
      load(mc.fluid);
      loaded = mc.fluid;
    }
    mix(mc.f);
    eos_setup(nc_, app_settings.eos_code, t_swell_);
    DynVec<double> t(kEnvelopeMaxPoints), p(kEnvelopeMaxPoints);
    DynVec<std::string> labels(kEnvelopeMaxPoints);
    DynMat<double> k(MAXNC, kEnvelopeMaxPoints);
    Vec<double, 1> t_list, p_list;
    t_list(1) = t_swell_;
    int n = 0;
    phase_envelope(nc_, z_.head(nc_), 0.0, app_settings.env_p_start, app_settings.env_p_max, 1.75,
                   1, t_list.view(), 0, p_list.view(), n, t.view(), p.view(), labels.view(),
                   k.view());
    ASSERT_GE(n, 5);
    int off = 0;
    for (int j = 1; j <= n; ++j) {
      if (labels(j) == "CRIT") continue;  // K = 1 there
      CompVec kj;
      for (int i = 1; i <= nc_; ++i) kj(i) = k(i, j);
      const double gap = stable_root_gap(nc_, z_, 0.0, t(j), p(j), kj);
      if (!(gap <= 1e-6) && ++off <= 3)
        ADD_FAILURE() << "point " << j << " of " << n << " at " << t(j) << " K, " << p(j)
                      << " atm: ln f differ by " << gap << " on the stable roots";
    }
    EXPECT_EQ(off, 0);
  }
}

}  // namespace
}  // namespace varnok
