// Envelope lines of sample oils mixed with their swelling gases, where the
// tracer once repeated one point over and over: every point it reports
// holds equal fugacities with its incipient phase, no point repeats the
// one before, and a line either ends as lines end or says where and why
// it could not go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/phase_envelope.h"
#include "experiments/exp_store.h"
#include "sampledb/sample_chooser.h"
#include "tests/equilibrium/envelope_fugacity_gap.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

struct envelope_line {
  int n = 0;
  DynVec<double> t{kEnvelopeMaxPoints}, p{kEnvelopeMaxPoints};
  DynVec<std::string> labels{kEnvelopeMaxPoints};
  DynMat<double> k{MAXNC, kEnvelopeMaxPoints};
  envelope_outcome end;
};

class EnvelopeStall : public testing::UiTest {
 protected:
  void load(int entry) {
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
    newproject();
    ASSERT_EQ(app_settings.project_open, 1);
    nc_ = app_settings.ncomp;
    testing::first_swelling_gas(gas_, t_swell_);
    ASSERT_GT(gas_, 0) << "fluid " << entry << " has no swelling experiment";
  }

  // The oil with gas fraction f of its swelling gas, traced as the envelope
  // task traces its main line (step 1.75, the experiment temperature listed).
  envelope_line trace(double f, double beta) {
    double sum = 0.0;
    for (int i = 1; i <= nc_; ++i) {
      z_(i) = (1.0 - f) * feed_tables.oil_compositions(i, 1) +
              f * feed_tables.gas_compositions(i, gas_);
      sum += z_(i);
    }
    for (int i = 1; i <= nc_; ++i) z_(i) /= sum;
    eos_setup(nc_, app_settings.eos_code, t_swell_);
    envelope_line line;
    Vec<double, 1> t_list, p_list;
    t_list(1) = t_swell_;
    line.end = phase_envelope_line(nc_, z_.head(nc_), beta, app_settings.env_p_start,
                                   app_settings.env_p_max, 1.75, 1, t_list.view(), 0, p_list.view(),
                                   line.n, line.t.view(), line.p.view(), line.labels.view(),
                                   line.k.view());
    return line;
  }

  // The largest ln f difference at point j (each phase on the root of its
  // kind that fits best), or the incipient amount's miss of 1.
  double fugacity_gap(const envelope_line& line, int j, double beta) const {
    CompVec k;
    for (int i = 1; i <= nc_; ++i) k(i) = line.k(i, j);
    return test::envelope_fugacity_gap(nc_, z_, beta, line.t(j), line.p(j), k);
  }

  // The checks every line must pass.
  void expect_sound(const envelope_line& line, double beta) const {
    ASSERT_GE(line.n, 2);
    int repeats = 0, off = 0;
    for (int j = 1; j <= line.n; ++j) {
      const double gap = fugacity_gap(line, j, beta);
      if (!(gap <= 1e-6)) {
        ++off;
        ADD_FAILURE() << "point " << j << " at " << line.t(j) << " K, " << line.p(j)
                      << " atm: ln f differ by " << gap;
      }
      // A repeat: the same T and P to the report's four decimals. Labelled
      // points may coincide (an extreme of T and of P at one cusp).
      // Points where the feed splits on both sides keep no label: an
      // extreme there may coincide with its neighbour.
      if (j > 1 && line.labels(j).empty() && line.labels(j - 1).empty() && !line.end.split_at(j) &&
          !line.end.split_at(j - 1) &&
          std::round(line.t(j) * 1e4) == std::round(line.t(j - 1) * 1e4) &&
          std::round(line.p(j) * 1e4) == std::round(line.p(j - 1) * 1e4))
        ++repeats;
      if (off > 3) break;
    }
    EXPECT_EQ(repeats, 0) << "points that repeat the one before";
    if (envelope_ended_short(line.end.reason)) {
      // Where it ends is its last converged point.
      int last = line.n;
      while (last > 1 && !line.labels(last).empty()) --last;
      EXPECT_NEAR(line.end.t, line.t(last), 1e-9 * line.t(last));
      EXPECT_NEAR(line.end.p, line.p(last), 1e-9 * line.p(last));
    }
  }

  int nc_ = 0, gas_ = 0;
  double t_swell_ = 0.0;
  CompVec z_;
};

// Sample fluid 4's oil with 0.41 of its swelling gas: the dew line came
// down from its pressure maximum near 390.7 K, 423.7 atm and repeated one
// point near 369.3 K, 421.8 atm until it ended; its bubble line did the
// same near 191.3 K, 43.6 atm.
TEST_F(EnvelopeStall, FluidFourDewLinePassesWhereItStalled) {
  open_window();
  load(4);
  const envelope_line dew = trace(0.41, 1.0);
  expect_sound(dew, 1.0);
  int pmax = 0;
  for (int j = 1; j <= dew.n && pmax == 0; ++j)
    if (dew.labels(j) == "PMAX") pmax = j;
  ASSERT_GT(pmax, 0);
  EXPECT_NEAR(dew.t(pmax), 390.6, 0.5);
  EXPECT_NEAR(dew.p(pmax), 423.8, 0.5);
  // Past the place where it stalled, and on to an ordinary end.
  EXPECT_LT(dew.t(dew.n), 300.0);
  EXPECT_FALSE(envelope_ended_short(dew.end.reason));

  const envelope_line bubble = trace(0.41, 0.0);
  expect_sound(bubble, 0.0);
}

// Mixtures of the sweep (gas fraction, both line kinds) whose lines stalled.
TEST_F(EnvelopeStall, StalledMixturesOfTheSweep) {
  struct mix {
    int fluid;
    double f, beta;
  };
  const mix cases[] = {{3, 0.55, 1.0},  {3, 0.60, 0.0},  {4, 0.45, 0.0},
                       {5, 0.70, 1.0},  {6, 0.65, 1.0},  {9, 0.50, 1.0},
                       {12, 0.50, 1.0}, {12, 0.55, 1.0}, {13, 0.90, 0.0}};
  open_window();
  int loaded = 0;
  for (const mix& m : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << m.fluid << ", gas fraction " << m.f
                                      << ", vapour fraction " << m.beta);
    if (m.fluid != loaded) {
      load(m.fluid);
      loaded = m.fluid;
    }
    expect_sound(trace(m.f, m.beta), m.beta);
  }
}

}  // namespace
}  // namespace varnok
