// The saturation point of sample mixtures in the state the program is in
// from start-up on, before any task has run: the switch as start-up and the
// opened project leave it, then with capillary pressure at a radius that
// makes it negligible (1 m) and at one that does not (100 nm). Each against
// the highest unstable pressure found from the stability criterion alone,
// or against the pore's equations and its own stability test.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/comparison/simulate_exp_dialog.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "experiments/saturation_point.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "sampledb/sample_chooser.h"
#include "stores/command_codes.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"
#include "ui/envelope_settings.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"

namespace varnok {
namespace {

struct mixture_case {
  const char* name;
  int fluid;
  int source;  // 0 swelling experiment (rows at `fraction`), 1 mixture CME, 2 oil + swelling gas
  double t;    // K; 0: the experiment's
  double fraction;
  double exp_t;  // K; the swelling experiment held at this temperature (0: the first)
  // Next to a critical point Newton stalls at the rounding floor of its
  // steps (1e-7), and plain substitution reaches no stationary point below
  // the boundary within its passes.
  bool near_critical = false;
};

// The five mixtures whose saturation point came off the traced capillary
// envelope before the first task.
const mixture_case kCases[] = {
    {"fluid 8 oil + 80 % swelling gas at 610 K", 8, 2, 610.0, 0.8, 0.0},
    {"fluid 9 oil + 80 % swelling gas at 590 K", 9, 2, 590.0, 0.8, 0.0},
    {"fluid 9 swelling at 0.2", 9, 0, 0.0, 0.2, 0.0},
    {"fluid 5 swelling at 394.25 K, 0.7", 5, 0, 0.0, 0.7, 394.25, true},
    {"fluid 3 mixture CME", 3, 1, 0.0, 0.0, 0.0},
};

// The reference bisects the stability verdict; next to a critical point its
// substitution proves instability only some 1e-5 below the boundary (fluid
// 5 at 0.7).
constexpr double kReferenceTolerance = 2e-5;

class StartupSaturation : public testing::UiTest {
 protected:
  // Start-up and a sample fluid opened as a new project, as a user does:
  // nothing sets the capillary switch by hand.
  void start_with(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
  }
  // "Process task" on a PT flash, as a user runs a first task: the switch is
  // then as the run leaves it.
  static void run_a_task() {
    for (int k = 1; k <= kTaskCount; ++k)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == kTaskPtFlash);
    script_set({});
    run_command(kCmdProcessTask);
    ASSERT_NE(page().find("PT-flash Calculation"), std::string::npos) << page();
  }
  static int nc() { return app_settings.ncomp; }
  static CompVec mixture(int g, double f) { return testing::normalised_mixture(g, f); }
  static const exp_record* experiment(int type, bool is_mixture, double t = 0.0) {
    for (int a = 1; a <= exp_count; ++a) {
      const exp_record& r = exp_records(a);
      if (r.type == type && r.is_mixture == is_mixture && (t == 0.0 || std::fabs(r.t - t) < 0.01))
        return &r;
    }
    return nullptr;
  }
  // The feed and temperature of a case in the project just opened.
  static bool feed_of(const mixture_case& c, CompVec& z, double& t) {
    if (c.source == 1) {
      const exp_record* rec = experiment(1, true);
      if (rec == nullptr) return false;
      t = rec->t;
      z = mixture(rec->mix_gas, rec->mix_fraction);
      return true;
    }
    const exp_record* rec = experiment(4, false, c.exp_t);
    if (rec == nullptr) return false;
    t = c.source == 0 ? rec->t : c.t;
    z = mixture(rec->gas, c.fraction);
    return true;
  }
  static test::sat_out saturation(CompVec z, double t) { return test::program_saturation(z, t); }
  static test::reference_boundary reference(const CompVec& z, double t) {
    return test::reference_at(z, t);
  }
  // The point in a pore of radius r (typed as radius_text) holds the pore's
  // equations: equal fugacities with the lighter phase above the denser by
  // 2 sigma / r, and the feed stable in the pore just above its pressure
  // (unstable just below it).
  void expect_pore_equations(const mixture_case& c, const char* radius_text, double r) {
    SCOPED_TRACE(c.name);
    start_with(c.fluid);
    CompVec z;
    double t = 0.0;
    ASSERT_TRUE(feed_of(c, z, t));
    testing::type_pore_radius(radius_text);
    ASSERT_EQ(pore_radius, r);
    ASSERT_TRUE(capillary_switch) << "the radius set to " << radius_text;
    const test::sat_out o = saturation(z, t);
    ASSERT_EQ(o.status, 0);
    ASSERT_GT(o.p_sat, 0.0);
    // After a first task the switch stays on and the point stays.
    ASSERT_NO_FATAL_FAILURE(run_a_task());
    ASSERT_TRUE(capillary_switch);
    const test::sat_out after = saturation(z, t);
    ASSERT_EQ(after.status, 0);
    EXPECT_NEAR(after.p_sat / o.p_sat, 1.0, 1e-12) << "after a task " << after.p_sat;
    ASSERT_GT(o.p_other, o.p_sat) << "the lighter phase stands above the denser";
    eos_temp_matrix(t);
    CompVec lnf_x, lnf_y;
    double rho_x = 0.0, rho_y = 0.0;
    test::pore_fugacities(nc(), o.x, t, o.p_sat, lnf_x, rho_x);
    test::pore_fugacities(nc(), o.y, t, o.p_other, lnf_y, rho_y);
    const double lnf_tolerance = c.near_critical ? 1e-6 : 1e-8;
    for (int i = 1; i <= nc(); ++i)
      EXPECT_NEAR(lnf_x(i), lnf_y(i), lnf_tolerance) << "component " << i;
    const double pcap = test::pore_capillary_atm(nc(), o.x, rho_x, o.y, rho_y, r);
    EXPECT_NEAR(o.p_other - o.p_sat, pcap, 1e-8 * o.p_other) << "Pcap " << pcap;
    // The feed is the lighter phase at a dew point, the denser at a bubble point.
    const CompVec& feed = o.kind == 1 ? o.y : o.x;
    const CompVec& incipient = o.kind == 1 ? o.x : o.y;
    const double p_feed = o.kind == 1 ? o.p_other : o.p_sat;
    for (int i = 1; i <= nc(); ++i) EXPECT_NEAR(feed(i), testing::normalised(z)(i), 1e-12);
    EXPECT_FALSE(test::reference_pore_unstable(nc(), feed, t, p_feed * (1.0 + 1e-5), r, &incipient))
        << "feed at " << p_feed << " atm";
    if (!c.near_critical) {
      EXPECT_TRUE(
          test::reference_pore_unstable(nc(), feed, t, p_feed * (1.0 - 1e-5), r, &incipient));
    }
  }
};

TEST_F(StartupSaturation, BeforeAnyTaskTheSaturationPointIsTheBulkOne) {
  for (const mixture_case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_with(c.fluid);
    CompVec z;
    double t = 0.0;
    ASSERT_TRUE(feed_of(c, z, t));
    const test::sat_out o = saturation(z, t);
    const test::reference_boundary r = reference(z, t);
    ASSERT_EQ(r.kind, 0);
    ASSERT_EQ(o.status, 0) << "reference " << r.p << " atm";
    EXPECT_NEAR(o.p_sat / r.p, 1.0, kReferenceTolerance)
        << "program " << o.p_sat << " reference " << r.p;
    EXPECT_EQ(o.p_other, o.p_sat);
    // After a first task the same feed gives the same point.
    ASSERT_NO_FATAL_FAILURE(run_a_task());
    const test::sat_out after = saturation(z, t);
    ASSERT_EQ(after.status, 0);
    EXPECT_NEAR(after.p_sat / o.p_sat, 1.0, 1e-12) << "after a task " << after.p_sat;
  }
}

// Item on its own: at the largest radius that turns the switch on (0.1 m)
// the capillary pressure is some 1e-6 atm, so the point is the bulk one.
TEST_F(StartupSaturation, AtTheLargestCapillaryRadiusThePoreSaturationPointIsTheBulkOne) {
  for (const mixture_case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_with(c.fluid);
    CompVec z;
    double t = 0.0;
    ASSERT_TRUE(feed_of(c, z, t));
    varnok::set_pore_radius(1.0);
    ASSERT_FALSE(capillary_switch);
    const test::sat_out bulk = saturation(z, t);
    varnok::set_pore_radius(kCapillaryRadius);
    ASSERT_TRUE(capillary_switch);
    const test::sat_out o = saturation(z, t);
    varnok::set_pore_radius(1.0);
    const test::reference_boundary r = reference(z, t);
    ASSERT_EQ(r.kind, 0);
    ASSERT_EQ(bulk.status, 0);
    ASSERT_EQ(o.status, 0) << "reference " << r.p << " atm";
    EXPECT_NEAR(o.p_sat / r.p, 1.0, kReferenceTolerance)
        << "program " << o.p_sat << " reference " << r.p;
    EXPECT_NEAR(o.p_sat / bulk.p_sat, 1.0, 1e-6) << o.p_sat << " bulk " << bulk.p_sat;
    EXPECT_NEAR(o.p_other / bulk.p_sat, 1.0, 1e-6);
    EXPECT_EQ(o.kind, bulk.kind);
  }
}

// At 100 nm.
TEST_F(StartupSaturation, InASmallPoreThePointHoldsThePoreEquations) {
  for (const mixture_case& c : kCases)
    ASSERT_NO_FATAL_FAILURE(expect_pore_equations(c, "1e-7", 1e-7));
}

// At 10 nm, where the capillary pressure moves with the pressure strongly
// enough that the point is solved with it as an outer unknown.
const mixture_case kTightCases[] = {
    {"fluid 10 oil + 95 % swelling gas at 450 K", 10, 2, 450.0, 0.95, 0.0},
    {"fluid 8 oil + 60 % swelling gas at 620 K", 8, 2, 620.0, 0.6, 0.0},
};

TEST_F(StartupSaturation, InATightPoreThePointHoldsThePoreEquations) {
  for (const mixture_case& c : kTightCases)
    ASSERT_NO_FATAL_FAILURE(expect_pore_equations(c, "1e-8", 1e-8));
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// The switch as the user's commands leave it: off once a project with the
// default radius (1 m) is open, on after the radius is set to 100 nm, off
// again for a new project, on for a project opened with its saved 100 nm.
TEST_F(StartupSaturation, TheSwitchFollowsThePoreRadiusOnceAProjectIsOpen) {
  start_with(9);
  EXPECT_FALSE(capillary_switch) << "sample opened with its radius of 1 m";
  testing::type_pore_radius("1e-7");
  ASSERT_EQ(pore_radius, 1e-7);
  EXPECT_TRUE(capillary_switch);
  const std::string path = (dir_ / "pore.vnk").string();
  file_path = path;
  int status = -1;
  save_project(status);
  ASSERT_EQ(status, 0);
  script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 9)}, 1)});
  newproject();
  EXPECT_FALSE(capillary_switch) << "a new project has the radius of 1 m";
  ASSERT_TRUE(open_project(path));
  EXPECT_EQ(pore_radius, 1e-7);
  EXPECT_TRUE(capillary_switch) << "the project opened with its radius of 100 nm";
}

// From start-up, with no project open, and where an open project is kept
// through a file that does not load, the switch is its radius's as well.
TEST_F(StartupSaturation, TheSwitchFollowsThePoreRadiusWithoutAProjectAndThroughAFailedOpen) {
  open_window();
  EXPECT_EQ(pore_radius, 1.0);
  EXPECT_FALSE(capillary_switch) << "start-up";
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(9));
  testing::type_pore_radius("1e-7");
  ASSERT_TRUE(capillary_switch);
  const std::string bad = (dir_ / "bad.vnk").string();
  std::ofstream(bad) << "no project\n";
  script_set({testing::reply(4), testing::reply(4), testing::reply(4)});
  EXPECT_FALSE(open_project(bad));
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(pore_radius, 1e-7);
  EXPECT_TRUE(capillary_switch) << "the open project kept";
  close_project();
  EXPECT_EQ(pore_radius, 1.0);
  EXPECT_FALSE(capillary_switch) << "no project open";
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Run > Simulate experiment(s) on sample 9's swelling experiment (303.25 K)
// before any task: every row has a saturation pressure, and it is the
// highest unstable pressure of the row's mixture.
TEST_F(StartupSaturation, SimulatedSwellingRowsBeforeAnyTaskAreTheBoundary) {
  start_with(9);
  int index = 0;
  for (int a = 1; a <= exp_count; ++a)
    if (exp_records(a).type == 4 && !exp_records(a).is_mixture && index == 0) index = a;
  ASSERT_GT(index, 0);
  // The experiment as a user enters it in the form: Gas 1, gas fractions 0
  // to 0.6, the measured values those of the sample's row.
  exp_record& stored = exp_records(index);
  ASSERT_NEAR(stored.t, 303.25, 0.01);
  ASSERT_GE(stored.rows, 1);
  stored.gas = 1;
  stored.rows = 7;
  for (int i = 1; i <= stored.rows; ++i) {
    for (int m = 2; m <= stored.cols; ++m) stored.table(i, m) = stored.table(1, m);
    stored.table(i, 1) = 0.1 * (i - 1);
  }
  const exp_record rec = stored;
  script_set({test::showing(kSimulateExpDialogId, {test::chosen(kExpChoiceList, index)}, 1)});
  run_command(kCmdSimulateExperiments);
  EXPECT_TRUE(script_exhausted()) << "the dialog was not shown";
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  const std::string shown = page();
  const std::size_t block = shown.find("Property : Saturation pressure [");
  ASSERT_NE(block, std::string::npos) << shown;
  std::istringstream lines(shown.substr(block));
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    double fraction = 0.0, measured = 0.0;
    std::string calc;
    if (!(fields >> fraction >> measured >> calc)) {
      if (rows > 0) break;
      continue;  // the heads above the rows
    }
    SCOPED_TRACE(line);
    ++rows;
    ASSERT_NE(calc, "na");
    const CompVec z = mixture(rec.gas, fraction);
    const test::reference_boundary r = reference(z, rec.t);
    ASSERT_EQ(r.kind, 0);
    double shown_p = 0.0;
    p_to_disp(app_settings.p_unit, r.p, shown_p);
    EXPECT_NEAR(std::stod(calc), shown_p, 0.0051) << "reference " << shown_p;
  }
  EXPECT_EQ(rows, rec.rows);
}

}  // namespace
}  // namespace varnok
