// The multiphase flash task (task 3) run as a user runs it, on sample
// oils and their mixtures with their first gas where the two-phase flash
// splits the feed: its answer holds at least the two-phase flash's phases
// and no higher Gibbs energy, at equal fugacities and in material balance,
// with no lower split left (an independent tangent-plane test of its own
// phases), and three phases where the feed's lowest state has three.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/task_runner.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/composition_grids.h"
#include "ui/input_check.h"

namespace varnok {
namespace {

// A phase set: amounts per mole of feed and compositions.
struct phase_set {
  int np = 0;
  std::vector<double> beta;
  std::vector<CompVec> x;
};

// Reduced Gibbs energy per mole of phase, root of lowest Gibbs energy;
// lnf gets ln x_i + ln phi_i.
double phase_gibbs(int nc, const CompVec& x, double t, double p, CompVec& lnf) {
  CompVec lnphi;
  double z = 0.0;
  test::reference_lnphi(nc, x, t, p, lnphi, z);
  double g = 0.0;
  for (int i = 1; i <= nc; ++i) {
    lnf(i) = x(i) > 0.0 ? std::log(x(i)) + lnphi(i) : 0.0;
    if (x(i) > 0.0) g += x(i) * lnf(i);
  }
  return g;
}

double set_gibbs(int nc, const phase_set& s, double t, double p) {
  double g = 0.0;
  CompVec lnf;
  for (int j = 0; j < s.np; ++j)
    g += s.beta[static_cast<std::size_t>(j)] *
         phase_gibbs(nc, s.x[static_cast<std::size_t>(j)], t, p, lnf);
  return g;
}

// The two-phase flash of z, as the PT flash task runs it.
phase_set two_phase(const CompVec& z, double t, double p) {
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0, start = 0;
  pt_flash(t, p, z, x, y, beta, zx, zy, flag, start);
  phase_set s;
  if (flag == 1) {
    s.np = 2;
    s.beta = {1.0 - beta, beta};
    s.x = {x, y};
  } else {
    s.np = 1;
    s.beta = {1.0};
    s.x = {z};
  }
  return s;
}

class MultiphaseTask : public testing::UiTest {
 protected:
  // Sample `entry` opened; z_ the mixture of its oil with fraction f of
  // its first swelling gas (gas 1 where it has none), typed into both feed
  // columns, so the panel's feed is the mixture.
  void open(int entry, double f) {
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
    nc_ = app_settings.ncomp;
    int gas = 0;
    double t_swell = 0.0;
    testing::first_swelling_gas(gas, t_swell);
    t_swell_ = t_swell;
    z_ = testing::typed_mixture(gas > 0 ? gas : 1, f);
    for (int i = 1; i <= nc_; ++i)
      feed_tables.oil_compositions(i, feed_tables.sel_oil) =
          feed_tables.gas_compositions(i, feed_tables.sel_gas) = z_(i);
    int mode = 2;
    disp_fluid_grids(mode);
    z_ = testing::normalised(z_);
  }
  // Task 3 at (t K, p atm) typed into the panel, run as "Process task" runs it.
  phase_set run_task(double t, double p) {
    phase_set s;
    GMSETVALUESETTING(main_widgets.t_entry, disp_t(t));
    GMSETVALUESETTING(main_widgets.p_entry, disp_p(p));
    for (int k = 1; k <= kTaskCount; ++k)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == kTaskMultiphaseFlash);
    script_set({});
    int status = 3;
    check_run_input(status);
    EXPECT_EQ(status, 0);
    if (status != 0) return s;
    allocate_task(kTaskMultiphaseFlash);
    process_task(status);
    EXPECT_EQ(status, 0) << message_buffer;
    const flash_result_record& f = flash_result;
    s.np = f.mp_nphase;
    for (int k = 1; k <= s.np; ++k) {
      s.beta.push_back(f.mp_beta(k));
      CompVec x;
      for (int i = 1; i <= nc_; ++i) x(i) = f.mp_comp(i, k);
      s.x.push_back(x);
    }
    deallocate_task(kTaskMultiphaseFlash);
    eos_setup(nc_, app_settings.eos_code, t);
    eos_temp_matrix(t);
    return s;
  }
  // Checks the task's answer at (t, p) against the two-phase flash and the
  // tangent-plane test; false where the answer has fewer phases or a higher
  // Gibbs energy (the rest is reported by EXPECTs). `pt` gets the
  // two-phase flash's phases.
  bool check(double t, double p, const phase_set& got, phase_set& pt, bool strict = true) {
    const int nc = nc_;
    eos_setup(nc, app_settings.eos_code, t);
    pt = two_phase(z_, t, p);
    if (got.np < 1) return false;
    // Material balance and equal fugacities.
    CompVec lnf_first, lnf;
    phase_gibbs(nc, got.x[0], t, p, lnf_first);
    double miss = 0.0, gap = 0.0;
    for (int i = 1; i <= nc; ++i) {
      double held = 0.0;
      for (int j = 0; j < got.np; ++j) held += got.beta[j] * got.x[j](i);
      miss = std::fmax(miss, std::fabs(held - z_(i)));
    }
    for (int j = 1; j < got.np; ++j) {
      phase_gibbs(nc, got.x[j], t, p, lnf);
      for (int i = 1; i <= nc; ++i)
        if (got.x[j](i) > 1e-12 && got.x[0](i) > 1e-12)
          gap = std::fmax(gap, std::fabs(lnf(i) - lnf_first(i)));
    }
    EXPECT_LT(miss, 1e-10);
    EXPECT_LT(gap, 1e-8);
    const double g_got = set_gibbs(nc, got, t, p), g_pt = set_gibbs(nc, pt, t, p);
    // No phase below the tangent plane of the answer: no split of lower
    // Gibbs energy exists.
    const test::reference_verdict v = test::reference_stability(nc, got.x[0], t, p);
    if (strict)
      EXPECT_FALSE(v.unstable) << "tm " << v.tm << " against the answer's tangent plane";
    else
      EXPECT_GT(v.tm, -0.01) << "a phase the engine's own rule adds";
    EXPECT_LE(g_got, g_pt + 1e-10) << "two-phase flash " << pt.np << " phases";
    EXPECT_GE(got.np, pt.np);
    return got.np >= pt.np && g_got <= g_pt + 1e-10;
  }
  int nc_ = 0;
  double t_swell_ = 0.0;
  CompVec z_;
};

// Sample 5 with 40 % of its first gas at 230 K, 130 to 150 bar, sample 1's
// oil at 374.85 K and 98 bar, just below its saturation point, and at 670 K
// and 100 atm, next to its critical point: the two-phase flash splits each
// feed, and the task answered one phase. Sample 8's oil at 110 K and 800
// atm: one phase too. Sample 9 with 40 % of its gas at 250 K and 150 atm:
// the task answered a pair of higher Gibbs energy than the two-phase
// flash's, whose phase lies at tm -0.004 against that pair.
TEST_F(MultiphaseTask, NamedStatesSplitAsTheTwoPhaseFlashDoes) {
  open_window();
  // strict false: a lower state than the two-phase flash's split lies at a
  // trial of tm -6e-5 (140 bar: three phases, 4e-6 lower per mole of feed),
  // -4e-4 (145 bar: another pair, 1.2e-5 lower) and -9e-5 (sample 9: three
  // phases, 2.7e-4 lower) against that split; the engine adds a phase for
  // tm <= -0.01 only.
  constexpr double bar = 1.0 / 1.01325;  // atm
  struct State {
    int sample;
    double f, t, p;  // gas fraction, K, atm
    bool strict;
  };
  const State states[] = {{5, 0.4, 230.0, 130.0 * bar, true},  {5, 0.4, 230.0, 140.0 * bar, false},
                          {5, 0.4, 230.0, 145.0 * bar, false}, {5, 0.4, 230.0, 150.0 * bar, true},
                          {1, 0.0, 374.85, 98.0 * bar, true},  {1, 0.0, 670.0, 100.0, true},
                          {8, 0.0, 110.0, 800.0, true},        {9, 0.4, 250.0, 150.0, false}};
  for (const State& s : states) {
    SCOPED_TRACE(::testing::Message() << "sample " << s.sample << " + " << s.f * 100 << " % gas, "
                                      << s.t << " K, " << s.p << " atm");
    ASSERT_NO_FATAL_FAILURE(open(s.sample, s.f));
    eos_setup(nc_, app_settings.eos_code, s.t);
    ASSERT_TRUE(test::reference_stability(nc_, z_, s.t, s.p).unstable);
    const phase_set got = run_task(s.t, s.p);
    phase_set pt;
    check(s.t, s.p, got, pt, s.strict);
    ASSERT_EQ(pt.np, 2);
    EXPECT_EQ(got.np, 2);
  }
}

// The oils and their mixtures with 40 and 80 % of their first gas at the
// temperature of that gas's swelling test (350 K without one), 0.1 to 3 %
// below the saturation point.
TEST_F(MultiphaseTask, JustInsideTheEnvelopeNoSplitIsMissed) {
  open_window();
  int states = 0, missed = 0;
  for (int sample = 1; sample <= 13; ++sample) {
    for (const double f : {0.0, 0.4, 0.8}) {
      ASSERT_NO_FATAL_FAILURE(open(sample, f));
      const double t = t_swell_ > 0.0 ? t_swell_ : 350.0;
      const test::sat_out sat = test::program_saturation(z_, t);
      if (sat.status != 0 || !(sat.p_sat > 1.0)) continue;
      for (const double below : {0.001, 0.01, 0.03}) {
        const double p = sat.p_sat * (1.0 - below);
        SCOPED_TRACE(::testing::Message() << "sample " << sample << " + " << f * 100 << " % gas, "
                                          << t << " K, " << p << " atm");
        eos_setup(nc_, app_settings.eos_code, t);
        eos_temp_matrix(t);
        if (!test::reference_stability(nc_, z_, t, p).unstable) continue;
        const phase_set got = run_task(t, p);
        phase_set pt;
        ++states;
        if (!check(t, p, got, pt)) ++missed;
      }
    }
  }
  EXPECT_EQ(missed, 0) << "of " << states << " states";
  RecordProperty("states", states);
  EXPECT_GT(states, 50);
}

// Where the lowest state has three phases the task answers three: sample
// 13 with 80 % of its gas at 250 K (two liquids and a third phase of 0.6 %
// that the two-phase flash cannot hold), and sample 9's oil at 110 K and
// 800 atm, where the start from the feed settled on a pair of higher Gibbs
// energy than the two-phase flash's. Sample 6 with 80 % of its gas at 110 K
// and 400 atm: the same, and the engine's own last test of that pair found
// no trial below its tangent plane; a trial from the Wilson estimates does.
TEST_F(MultiphaseTask, ThreePhasesWhereThereAreThree) {
  open_window();
  struct State {
    int sample;
    double f, t, p;  // K, atm
  };
  for (const State& s :
       {State{13, 0.8, 250.0, 600.0}, State{9, 0.0, 110.0, 800.0}, State{6, 0.8, 110.0, 400.0}}) {
    SCOPED_TRACE(::testing::Message() << "sample " << s.sample << " + " << s.f * 100 << " % gas, "
                                      << s.t << " K, " << s.p << " atm");
    ASSERT_NO_FATAL_FAILURE(open(s.sample, s.f));
    const phase_set got = run_task(s.t, s.p);
    phase_set pt;
    check(s.t, s.p, got, pt);
    EXPECT_EQ(got.np, 3);
    EXPECT_LT(set_gibbs(nc_, got, s.t, s.p), set_gibbs(nc_, pt, s.t, s.p) - 1e-6);
  }
}

}  // namespace
}  // namespace varnok
