#include "experiments/experiment_sim.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text_buffers.h"
#include "experiments/experiment_work.h"
#include "tests/experiments/experiment_fixtures.h"

namespace varnok {
namespace {

// All arguments of one call, with sentinels where nothing should be written.
struct sim_call {
  ExpVec p, p_phase, t_rows, p_rows, row_values, vapour;
  ExpIntVec phases;
  ExpTable x, y, table;
  double sat1 = 0.0, sat2 = 0.0;
  CompVec x_sat, y_sat, z;
  int gas_flag = -3, status = -7, n = 0, m = 0;
};

sim_call simulate(CompVec z, double t, int kind, std::initializer_list<double> p) {
  sim_call c;
  for (double v : p) c.p(++c.n) = v;
  simulate_experiment(fluid.nc, z, t, kind, c.n, c.p, c.p_phase, c.m, c.t_rows, c.p_rows, c.phases,
                      c.x, c.y, c.row_values, c.table, c.sat1, c.sat2, c.x_sat, c.y_sat, c.gas_flag,
                      c.status, c.vapour);
  c.z = z;
  return c;
}

using SimulateExperiment = test::ExperimentTest;

TEST_F(SimulateExperiment, KindsOutsideTheTableWriteNothing) {
  const CompVec z = load(test::kOil);
  for (int kind : {0, 7}) {
    const sim_call c = simulate(z, test::kOil.t, kind, {200.0, 100.0});
    EXPECT_EQ(c.status, -7) << "kind " << kind;
    EXPECT_EQ(c.gas_flag, -3);
    EXPECT_EQ(c.table, ExpTable{});
    EXPECT_EQ(c.vapour, ExpVec{});
    EXPECT_EQ(c.z, z);
  }
}

// A feed of nothing, a temperature at or below 0 K or a pressure of 0 atm is
// refused by every kind with its message: status -1, no table written, the
// shared work's vapour fractions clear, the saturation point untouched.
TEST_F(SimulateExperiment, InputsWithoutAnAmountOrAboveZeroAreRefused) {
  const CompVec z = load(test::kOil);
  struct refusal {
    const char* name;
    bool empty_feed;
    double t, p_first;
    const char* message;
  };
  const refusal cases[] = {
      {"all-zero feed", true, test::kOil.t, 200.0, " Please check your input composition "},
      {"0 K", false, 0.0, 200.0, "Invalid temperature"},
      {"-10 K", false, -10.0, 200.0, "Invalid temperature"},
      {"0 atm", false, test::kOil.t, 0.0, "Check input to the PVT simulation"},
  };
  for (const refusal& r : cases)
    for (int kind : {1, 2, 3, 4, 5, 6}) {
      SCOPED_TRACE(std::string(r.name) + ", kind " + std::to_string(kind));
      const CompVec feed = r.empty_feed ? CompVec{} : z;
      sim_call c;
      c.p(1) = r.p_first;
      c.p(2) = 100.0;
      c.n = 2;
      // Separator rows: reservoir, saturation, stage, stock tank.
      c.m = 4;
      const double row_p[4] = {r.p_first, 150.0, 20.0, 1.0};
      for (int i = 1; i <= 4; ++i) {
        c.p_rows(i) = row_p[i - 1];
        c.t_rows(i) = 300.0;
      }
      c.sat1 = c.sat2 = -5.0;
      CompVec zz = feed;
      set_message("");
      simulate_experiment(fluid.nc, zz, r.t, kind, c.n, c.p, c.p_phase, c.m, c.t_rows, c.p_rows,
                          c.phases, c.x, c.y, c.row_values, c.table, c.sat1, c.sat2, c.x_sat,
                          c.y_sat, c.gas_flag, c.status, c.vapour);
      EXPECT_EQ(c.status, -1);
      EXPECT_EQ(message_buffer, r.message);
      EXPECT_EQ(c.table, ExpTable{});
      EXPECT_EQ(c.vapour, ExpVec{});
      EXPECT_EQ(c.sat1, -5.0);
      EXPECT_EQ(c.sat2, -5.0);
    }
  // The saturation point refuses the same feed and temperature.
  for (const refusal& r : cases) {
    if (r.p_first == 0.0) continue;
    SCOPED_TRACE(r.name);
    CompVec feed = r.empty_feed ? CompVec{} : z;
    const sat_result s = saturation(feed, r.t);
    EXPECT_EQ(s.status, -1);
    EXPECT_EQ(s.p_sat, 0.0);
  }
}

TEST_F(SimulateExperiment, BothExpansionKindsAgreeWhenASaturationPointIsFound) {
  const test::exp_fluid& f = test::kOil;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  const sim_call gas = simulate(z, f.t, 2, {s.p_sat + 30.0, 0.7 * s.p_sat, 0.4 * s.p_sat});
  const sim_call oil = simulate(z, f.t, 4, {s.p_sat + 30.0, 0.7 * s.p_sat, 0.4 * s.p_sat});
  ASSERT_EQ(oil.status, 0);
  EXPECT_EQ(gas.status, 0);
  EXPECT_EQ(gas.gas_flag, 0);
  EXPECT_EQ(gas.table, oil.table);
  EXPECT_EQ(gas.row_values, oil.row_values);
  EXPECT_EQ(gas.sat1, s.p_sat);
  EXPECT_EQ(gas.sat2, s.v_feed);
  EXPECT_EQ(pvt_results.cme.p_sat, s.p_sat);
  EXPECT_EQ(pvt_results.cme.v_ref, s.v_feed);
  // The vapour fraction survives in its own array; column 15 is beta only
  // at the two-phase rows without a viscosity model.
  EXPECT_EQ(oil.vapour, oil.row_values);
  for (int i = 1; i <= oil.n; ++i)
    if (oil.phases(i) == 1) {
      EXPECT_EQ(oil.vapour(i), oil.table(i, 15)) << "row " << i;
    }

  viscosity_input.model = 1;
  const sim_call visc = simulate(z, f.t, 4, {s.p_sat + 30.0, 0.7 * s.p_sat, 0.4 * s.p_sat});
  EXPECT_EQ(visc.vapour, oil.vapour);
  EXPECT_NE(visc.table(2, 15), oil.table(2, 15));
}

TEST_F(SimulateExperiment, WithoutSaturationPointKindsReportStatusTen) {
  const CompVec z = load(test::kOil);
  for (int kind : {2, 3, 4, 5, 6}) {
    script_set({test::ok_reply()});
    sim_call c;
    c.n = 2;
    c.p(1) = 300.0, c.p(2) = 200.0;
    c.m = 3;
    c.t_rows(1) = c.t_rows(2) = 1500.0, c.t_rows(3) = 288.15;
    c.p_rows(1) = 300.0, c.p_rows(2) = 150.0, c.p_rows(3) = 1.0;
    CompVec feed = z;
    simulate_experiment(fluid.nc, feed, 1500.0, kind, c.n, c.p, c.p_phase, c.m, c.t_rows, c.p_rows,
                        c.phases, c.x, c.y, c.row_values, c.table, c.sat1, c.sat2, c.x_sat, c.y_sat,
                        c.gas_flag, c.status, c.vapour);
    EXPECT_EQ(c.status, 10) << "kind " << kind;
  }
}

TEST_F(SimulateExperiment, KindsWithTheirOwnVapourFractionRules) {
  // Differential depletion: a one-phase stage is all liquid.
  const test::exp_fluid& f = test::kOil;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  const sim_call dde = simulate(z, f.t, 5, {s.p_sat + 30.0, 0.7 * s.p_sat, 0.4 * s.p_sat});
  ASSERT_EQ(dde.status, 0);
  EXPECT_EQ(dde.phases(1), 0);
  EXPECT_EQ(dde.vapour(1), 0.0);
  EXPECT_EQ(dde.vapour(2), dde.table(2, 15));
  EXPECT_EQ(dde.sat1, s.p_sat);
  EXPECT_EQ(dde.sat2, s.v_feed);
  // Flash list: nothing removed, no saturation point, status untouched.
  const sim_call list = simulate(z, f.t, 1, {s.p_sat + 30.0, 0.7 * s.p_sat});
  EXPECT_EQ(list.status, -7);
  EXPECT_EQ(list.vapour, list.row_values);
  EXPECT_EQ(list.table(2, 1), dde.table(2, 1));
  EXPECT_EQ(list.table(1, 10), 0.0);
}

TEST_F(SimulateExperiment, FailedAssociationEvaluationEndsWithTheErrorText) {
  load(test::kOil);
  message_buffer.clear();
  // An earlier failure of the caller is kept for it and does not fail this run.
  fluid.eos_error = 1;
  int saved = begin_model_check();
  int status = 0;
  fluid.eos_model = 4;
  end_model_check(saved, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fluid.eos_error, 1);
  // A failure inside the run.
  saved = begin_model_check();
  fluid.eos_error = 1;
  end_model_check(saved, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message_buffer, kCalculationErrorText);
  // The cubic models report no failure through the flag here.
  status = 0;
  fluid.eos_model = 2;
  saved = begin_model_check();
  fluid.eos_error = 1;
  end_model_check(saved, status);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace varnok
