/*
 * Runs constant-composition expansions through run_cme and checks the stage table against the
 * saturation point, phase identities and reference viscosities. Each test loads a fluid, then
 * passes a temperature and a falling list of pressures, and row i of the result belongs to the
 * i-th pressure. The saturation search supplies the reference volume that relative volumes divide
 * by; where it finds no point, the first stage's volume takes over. Results are also read back
 * from the global pvt_results, and the viscosity model is a global set before the run.
 */
#include "experiments/cme.h"

#include <gtest/gtest.h>

#include "tests/experiments/experiment_fixtures.h"
#include "tests/viscosity/lbc_reference.h"

namespace varnok {
namespace {

using test::cme_run;
using test::exp_fluid;
using test::run_cme;

class Cme : public test::ExperimentTest, public ::testing::WithParamInterface<exp_fluid> {};
using CmeRun = test::ExperimentTest;

// The preset passed in is 1 - gas_flag, deliberately the wrong one, so the right flag in the
// result can only come from the saturation search.
TEST_P(Cme, RelativeVolumeAndDropoutAroundTheSaturationPoint) {
  const exp_fluid& f = GetParam();
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  ASSERT_EQ(s.status, 0) << f.name;
  ASSERT_EQ(s.incipient, f.gas_flag) << f.name;
  const double ps = s.p_sat;
  // Above, at, and below the saturation pressure.
  const cme_run r = run_cme(z, f.t, 1 - f.gas_flag, {ps + 60.0, ps + 20.0, ps, 0.8 * ps, 0.5 * ps});
  ASSERT_EQ(r.status, 0) << f.name;
  EXPECT_EQ(r.gas_flag, f.gas_flag) << f.name;  // the search decides, not the preset
  EXPECT_EQ(r.p_sat, ps);
  EXPECT_EQ(r.v_ref, s.v_feed);
  // Row 3 is at ps itself. Its volume comes from the stage and v_ref from the search, hence a
  // tolerance instead of equality.
  EXPECT_NEAR(r.table(3, 11), 1.0, 1e-6) << f.name;
  // Above ps the feed is one phase, so beta is exactly 0 or 1 and the liquid share in column 10 is
  // 100 for an oil and 0 for a gas.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(r.phases(i), 0) << f.name << " row " << i;
    EXPECT_EQ(r.beta(i), f.gas_flag);
    EXPECT_EQ(r.table(i, 9), f.gas_flag);
    EXPECT_EQ(r.table(i, 10), f.gas_flag == 1 ? 0.0 : 100.0) << f.name;
  }
  if (f.gas_flag == 0) {
    EXPECT_LT(r.table(1, 11), r.table(2, 11));
    EXPECT_LT(r.table(2, 11), 1.0);
  }
  // A pressure equal to p_sat counts as below it: dropout from the flash.
  EXPECT_EQ(r.table(3, 10), (1.0 - r.beta(3)) * r.table(3, 5) / r.v_ref * 100.0);
  for (int i = 4; i <= 5; ++i) {
    EXPECT_EQ(r.phases(i), 1) << f.name << " row " << i;
    EXPECT_GT(r.table(i, 10), 0.0);
    EXPECT_LT(r.table(i, 10), 100.0);
    EXPECT_GT(r.table(i, 11), 1.0);
  }
  // These identities hold in single-phase rows too: with b = 0 column 11 reduces to column 5 over
  // v_ref, with b = 1 to column 6 over v_ref.
  for (int i = 1; i <= r.n; ++i) {
    const double b = r.beta(i);
    EXPECT_EQ(r.table(i, 12), b * r.table(i, 2) + (1.0 - b) * r.table(i, 1));
    EXPECT_EQ(r.table(i, 11), ((1.0 - b) * r.table(i, 5) + b * r.table(i, 6)) / r.v_ref);
  }
  EXPECT_EQ(pvt_results.cme.p_sat, ps);
  EXPECT_EQ(pvt_results.cme.v_ref, r.v_ref);
  EXPECT_EQ(pvt_results.cme.v_first, r.table(1, 5));
  EXPECT_TRUE(transcript().empty());
}

INSTANTIATE_TEST_SUITE_P(Fluids, Cme, ::testing::Values(test::kOil, test::kCondensate));

TEST_F(CmeRun, ViscositiesReplaceTheVapourFraction) {
  const CompVec z = load(test::kOil);
  const sat_result s = saturation(z, test::kOil.t);
  viscosity_input.model = 1;
  const cme_run r = run_cme(z, test::kOil.t, 0, {s.p_sat + 50.0, 0.6 * s.p_sat});
  ASSERT_EQ(r.status, 0);
  // Columns 15 and 16 can be compared only where liquid and gas coexist, so the stage at 0.6 p_sat
  // must have split.
  ASSERT_EQ(r.phases(2), 1);
  EXPECT_GT(r.table(2, 15), 5.0 * r.table(2, 16));  // liquid far more viscous than its gas
  EXPECT_GT(r.table(2, 16), 0.005);
  EXPECT_LT(r.table(1, 15), r.table(2, 15));  // gas in solution thins the oil
}

// Each stage's liquid and gas viscosities are those phases' own at their
// own roots, by the LBC written out.
TEST_F(CmeRun, LbcViscositiesOfEachStagePhase) {
  const CompVec z = load(test::kOil);
  const sat_result s = saturation(z, test::kOil.t);
  viscosity_input.model = 2;
  // Both pressures lie below p_sat, so each stage has a liquid and a gas to check.
  const cme_run r = run_cme(z, test::kOil.t, 0, {0.8 * s.p_sat, 0.5 * s.p_sat});
  ASSERT_EQ(r.status, 0);
  const double t = test::kOil.t;
  for (int i = 1; i <= 2; ++i) {
    ASSERT_EQ(r.phases(i), 1) << "stage " << i;
    CompVec x, y;
    for (int k = 1; k <= 3; ++k) {
      x(k) = r.x(i, k);
      y(k) = r.y(i, k);
    }
    const double mu_x = test::lbc_reference(3, x, test::own_root_z(3, x, t, r.p(i)), t, r.p(i));
    const double mu_y = test::lbc_reference(3, y, test::own_root_z(3, y, t, r.p(i)), t, r.p(i));
    EXPECT_NEAR(r.table(i, 15), mu_x, 1e-10 * mu_x) << "stage " << i;
    EXPECT_NEAR(r.table(i, 16), mu_y, 1e-10 * mu_y) << "stage " << i;
  }
}

TEST_F(CmeRun, WithoutSaturationPointRestsOnTheFirstVolume) {
  const CompVec z = load(test::kOil);
  for (bool quiet : {false, true}) {
    // The reply is scripted afresh on each pass, ready for the warning box of the loud run.
    script_set({test::ok_reply()});
    sim_quiet = quiet;
    const cme_run r = run_cme(z, 1500.0, 0, {300.0, 200.0});
    // Status 10 reports the missing point, yet the stages are still computed and the table stays
    // usable.
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.p_sat, 0.0);
    EXPECT_EQ(r.gas_flag, 0);  // the preset stays
    // V_1 whether or not the box is shown.
    EXPECT_EQ(r.v_ref, r.table(1, 5));
    EXPECT_EQ(r.table(1, 11), 1.0);
    EXPECT_EQ(pvt_results.cme.v_ref, r.v_ref);
    EXPECT_EQ(pvt_results.cme.p_sat, 0.0);
    const std::vector<std::string> lines = transcript_lines();
    if (quiet) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0],
                "message: Warning | The saturation pressure could not be located|Check phase "
                "envelope");
      EXPECT_EQ(transcript()[0].icon, 3);
    }
  }
}

}  // namespace
}  // namespace varnok
