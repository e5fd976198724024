// The PVT-simulation task: lists converted, rows built from the reservoir
// conditions, pressures checked, and the results copied into the record of
// the experiment code.
#include "experiments/pvt_simulation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text_buffers.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "tests/experiments/experiment_fixtures.h"

namespace varnok::test {
namespace {

// Fixture for one task run over global records: a test fills pvt_exp through set_list, calls run,
// then reads pvt_results. set_list has to come first, because it chooses the experiment code and
// the counts the run works from.
class PvtSimulation : public ExperimentTest {
 protected:
  void SetUp() override {
    ExperimentTest::SetUp();
    // These unit codes match the list units set below, so pressures and temperatures pass
    // unconverted unless a test makes the two differ.
    app_settings.t_unit = app_settings.p_unit = 1;
    app_settings.eos_code = kOil.eos_code;
    app_settings.project_open = 1;
    pvt_exp = pvt_exp_record{};
    pvt_exp.defined = true;
    pvt_exp.list_p_unit = pvt_exp.list_t_unit = 1;
    // The separator test reads 370.0 back as the reservoir row's temperature and the last value,
    // 300.0, as its pressure.
    res_specs = res_specs_record{true, true, 370.0, 120.0, 300.0};
    z_ = load(kOil);
  }
  // The records are globals that outlive the fixture, so they are emptied here for whichever test
  // runs next.
  void TearDown() override {
    pvt_exp = pvt_exp_record{};
    res_specs = res_specs_record{};
    app_settings.project_open = 0;
    ExperimentTest::TearDown();
  }
  // Writes p from position 1 and sets both counts to its length, 0 for an empty list. Positions
  // past the new count keep what an earlier call left, and separator stage temperatures are left
  // to the caller.
  void set_list(int code, std::initializer_list<double> p) {
    pvt_exp.code = code;
    int i = 0;
    PvtList& list = code == kPvtSeparator ? pvt_exp.sep_p : *pvt_pressure_list(code);
    for (double v : p) list(++i) = v;
    pvt_exp.npts = pvt_exp.pvt_counts(code) = i;
  }
  // t goes in by reference because the task may replace it: a separator run hands back the feed
  // temperature.
  int run(double& t) {
    int status = 0;
    CompVec gas;
    gas(1) = 1.0;
    run_pvt_simulation(fluid.nc, z_, gas, t, status);
    return status;
  }
  // Starts from a fresh copy of the oil's temperature, so a value written back by one run does not
  // reach the next.
  int run() {
    double t = kOil.t;
    return run(t);
  }
  CompVec z_;
};

TEST_F(PvtSimulation, SeparatorRowsFromReservoirStagesAndStandardConditions) {
  // Three stages give six rows: Res, Sat, the stages at rows i + 2, and Std.
  set_list(kPvtSeparator, {30.0, 10.0, 3.0});
  for (int i = 1; i <= 3; ++i) pvt_exp.sep_t(i) = 320.0 - 10.0 * i;
  pvt_exp.feed_t = 360.0;
  // Deliberately unlike feed_t, so reading 360.0 afterwards proves the run replaced it.
  double t = 300.0;
  ASSERT_EQ(run(t), 0) << message_buffer;
  EXPECT_EQ(t, 360.0);
  const separator_result_record& s = pvt_results.sep;
  ASSERT_EQ(s.count, 6);
  const std::string labels[] = {"Res", "Sat", " 1 ", " 2 ", " 3 ", "Std"};
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(s.labels[static_cast<std::size_t>(r - 1)], labels[r - 1]);
  EXPECT_EQ(s.p_rows(1), 300.0);
  EXPECT_EQ(s.p_first, 300.0);
  EXPECT_EQ(s.t_rows(1), 370.0);
  EXPECT_EQ(s.t_rows(2), 370.0);
  // The "Sat" row holds the saturation pressure at the separator feed's
  // temperature.
  const sat_result sat = saturation(z_, 360.0);
  ASSERT_EQ(sat.status, 0);
  EXPECT_NEAR(s.p_rows(2), sat.p_sat, 1e-9 * sat.p_sat);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.p_rows(i + 2), pvt_exp.sep_p(i));
    EXPECT_EQ(s.t_rows(i + 2), pvt_exp.sep_t(i));
  }
  EXPECT_EQ(s.p_rows(6), app_settings.p_std);
  EXPECT_EQ(s.t_rows(6), app_settings.t_std);
  EXPECT_GT(s.bo(1), 1.0);
  EXPECT_EQ(s.bo(1), s.table(1, 13));
}

TEST_F(PvtSimulation, PressureExperimentsFillTheirOwnRecords) {
  set_list(kPvtCmeOil, {300.0, 200.0, 100.0, 50.0});
  ASSERT_EQ(run(), 0);
  // A copy, not a reference: later runs write to the global record and are compared with these
  // values.
  const cme_result_record cme = pvt_results.cme;
  EXPECT_EQ(cme.count, 4);
  EXPECT_EQ(cme.p(3), 100.0);
  // Puts the last listed pressure, 50 atm, below saturation, so column 4 has a vapour whose
  // composition can be summed.
  EXPECT_GT(cme.p_sat, 50.0);
  EXPECT_EQ(cme.t, kOil.t);
  // Compositions by column: the vapour at 50 atm sums to one.
  double sum = 0.0;
  for (int k = 1; k <= fluid.nc; ++k) sum += cme.y(k, 4);
  EXPECT_NEAR(sum, 1.0, 1e-10);

  // A differential depletion after it keeps the expansion's record.
  set_list(kPvtDde, {cme.p_sat, 150.0, 80.0, 20.0});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(pvt_results.dde.count, 4);
  EXPECT_GT(pvt_results.dde.table(1, 10), 1.0);  // Bo
  EXPECT_EQ(pvt_results.cme.count, 4);
  EXPECT_EQ(pvt_results.cme.p(3), 100.0);
  EXPECT_EQ(pvt_results.cme.p_sat, cme.p_sat);

  set_list(kPvtCvd, {cme.p_sat, 100.0});
  run();
  EXPECT_EQ(pvt_results.cvd.count, 2);
  set_list(kPvtCmeGas, {300.0, 100.0});
  EXPECT_EQ(run(), 0);
  // The gas expansion shares the oil expansion's record, so its two pressures replace the earlier
  // four.
  EXPECT_EQ(pvt_results.cme.count, 2);
}

TEST_F(PvtSimulation, ListsHeldInAnotherUnitAreConverted) {
  app_settings.p_unit = 3;  // bar
  pvt_exp.list_p_unit = 2;  // psi
  // 14.69595 psi make 1 atm, so 200 atm is entered as 2939.19 psi. The list is converted to bar,
  // about 202.65, while the result record is in atm and shows 200 again.
  set_list(kPvtCmeOil, {14.69595 * 200.0, 14.69595 * 100.0});
  ASSERT_EQ(run(), 0);
  // The unit tag must move with the values, or the next run would convert them a second time.
  EXPECT_EQ(pvt_exp.list_p_unit, 3);
  EXPECT_NEAR(pvt_results.cme.p(1), 200.0, 1e-9);
  EXPECT_NEAR(pvt_results.cme.p(2), 100.0, 1e-9);
}

TEST_F(PvtSimulation, RefusedInputChangesNoRecord) {
  struct refusal {
    const char* name;
    int code;
    std::initializer_list<double> p;
    const char* message;
  };
  const refusal cases[] = {
      {"zero pressure in a CME", kPvtCmeOil, {300.0, 0.0}, "Check input to the PVT simulation"},
      {"CME without pressures", kPvtCmeOil, {}, "Check input to the PVT simulation"},
      {"negative DDE pressure", kPvtDde, {-5.0}, "Check input to the PVT simulation"},
      {"zero separator stage", kPvtSeparator, {30.0, 0.0}, "Check input to the PVT simulation"},
  };
  // An earlier separator test leaves row pressures at every position; they
  // no longer let a zero pressure of another experiment through.
  set_list(kPvtSeparator, {30.0, 10.0, 5.0, 2.0});
  for (int i = 1; i <= 4; ++i) pvt_exp.sep_t(i) = 300.0;
  pvt_exp.feed_t = 360.0;
  ASSERT_EQ(run(), 0);
  // Full copy taken after a successful run, the reference for every refusal below.
  const pvt_results_record before = pvt_results;
  for (const refusal& c : cases) {
    set_list(c.code, c.p);
    if (c.code == kPvtSeparator) pvt_exp.sep_t(2) = 300.0;
    // The cases expect the same text, so a message left by the previous one would otherwise
    // satisfy the check.
    message_buffer.clear();
    EXPECT_EQ(run(), -1) << c.name;
    EXPECT_EQ(message_buffer, c.message) << c.name;
    EXPECT_EQ(pvt_results.sep.count, before.sep.count) << c.name;
    EXPECT_EQ(pvt_results.cme.count, before.cme.count) << c.name;
    EXPECT_EQ(pvt_results.dde.count, before.dde.count) << c.name;
  }

  // Without reservoir conditions, and the dialog cancelled.
  res_specs = res_specs_record{};
  set_list(kPvtSeparator, {30.0});
  script_set({showing(kResSpecsDialog, {}, 2)});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(message_buffer, "Please enter reservoir pressure and temperature");
  EXPECT_EQ(pvt_results.sep.count, before.sep.count);

  // Set directly because set_list would look up a pressure list for the code. This refusal is
  // silent, unlike the others.
  pvt_exp.code = 9;
  message_buffer.clear();
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(message_buffer.empty());

  // A feed of nothing would run as an equimolar one once each entry is
  // raised by 1e-25; a task temperature of 0 K has no experiment.
  res_specs = res_specs_record{true, true, 370.0, 120.0, 300.0};
  set_list(kPvtCmeOil, {300.0, 200.0});
  const CompVec feed = z_;
  z_ = CompVec{};
  message_buffer.clear();
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(message_buffer, " Please check your input composition ");
  // With the feed restored, only the temperature is left to refuse. The buffer still holds the
  // composition message, which differs from the one expected next.
  z_ = feed;
  double t = 0.0;
  EXPECT_EQ(run(t), -1);
  EXPECT_EQ(message_buffer, "Invalid temperature");
  EXPECT_EQ(pvt_results.cme.count, before.cme.count);
  EXPECT_EQ(pvt_results.cme.p_sat, before.cme.p_sat);
}

TEST_F(PvtSimulation, NoSaturationPointGivesStatus10ForEveryCode) {
  sim_quiet = true;
  // Pure methane far above its critical temperature has no saturation point.
  load_standard_fluid({4}, 1);
  z_ = CompVec{};
  z_(1) = 1.0;
  eos_setup(1, 1, 400.0);
  app_settings.eos_code = 1;
  pvt_exp.feed_t = 400.0;
  // set_list leaves temperatures alone, so setting both stages once serves the whole loop.
  pvt_exp.sep_t(1) = pvt_exp.sep_t(2) = 300.0;
  for (int code : {kPvtSeparator, kPvtCmeOil, kPvtDde, kPvtCvd, kPvtCmeGas}) {
    set_list(code, {200.0, 100.0});
    // Renewed for each code, since a run may write to t.
    double t = 400.0;
    EXPECT_EQ(run(t), 10) << "code " << code;
  }
}

TEST_F(PvtSimulation, ZeroFeedComponentEntersAsTiny) {
  z_(2) = 0.0;
  set_list(kPvtCmeOil, {300.0, 100.0});
  ASSERT_EQ(run(), 0);
  // The feed is normalised after the zero is raised to 1e-25. The tiny terms vanish beside 0.8 in
  // double precision, so the expected fraction is 1e-25 / 0.8 = 1.25e-25, and the 1e-30 tolerance
  // is tight against that.
  const double sum = 0.45 + 0.35 + 2e-25;
  EXPECT_NEAR(pvt_results.cme.feed(2), 1e-25 / sum, 1e-30);
  EXPECT_GT(pvt_results.cme.feed(2), 0.0);
}

}  // namespace
}  // namespace varnok::test
