/*
 * Checks the calculated-against-measured blocks that compare_record_values fills for six record
 * types. A test adds a record to the global store, passes its number and the oil composition to
 * compare_record_values, and picks the result blocks by column code. The expected numbers come
 * from a second run of the simulation, from saturation, or from simple bounds, so the tests mainly
 * pin down which table column and which phase weight goes into a block. The store, the fluid and
 * viscosity_input are globals that the fixture sets up.
 */
#include "experiments/comparison/compare_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "experiments/cme.h"
#include "experiments/experiment_sim.h"
#include "tests/comparison/comparison_fixtures.h"
#include "thermo/eos_setup.h"

namespace varnok {
namespace {

using CompareValues = test::ComparisonTest;

CompVec oil() {
  CompVec z;
  double sum = 0.0;
  comparison_oil(z, sum);
  return z;
}

// Returns null when no block has the code. The callers dereference the result unchecked, so they
// assert n_blocks first.
const compare_block* find_block(const compare_record_result& r, int code) {
  for (int b = 1; b <= r.n_blocks; ++b) {
    if (r.blocks(b).code == code) return &r.blocks(b);
  }
  return nullptr;
}

// Mass over volume of the two phases of row i weighted by vapour mole fraction beta.
double mixture_density(const ExpTable& r, int i, double beta) {
  // Both sums are per mole of mixture and are divided last; averaging the phase densities by beta
  // would be wrong. With beta 0.25, masses 20 and 100 and volumes 1000 and 100 for vapour and
  // liquid, it gives 1000 * 80 / 325 = 246.2, not 755.
  return 1000.0 * (beta * r(i, 8) + (1.0 - beta) * r(i, 7)) /
         (beta * r(i, 6) + (1.0 - beta) * r(i, 5));
}

TEST_F(CompareValues, ConstantMassExpansionCodes) {
  const CompVec z = oil();
  const sat_result s = saturation(z, test::kOil.t);
  ASSERT_EQ(s.status, 0);
  // The first pressure lies above saturation and gives one phase; the other two lie below it and
  // give two.
  const std::vector<double> p = {s.p_sat + 40.0, 0.8 * s.p_sat, 0.5 * s.p_sat};
  std::vector<std::vector<double>> rows;
  for (double v : p) rows.push_back({v, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  // Of the ten codes, 1 is the pressure, which becomes x, and 2 is left out, so eight blocks
  // remain.
  const int a = add_record(1, test::kOil.t, {1, 3, 4, 5, 10, 11, 12, 13, 14, 2}, rows);
  compare_record_result r;
  compare_record_values(a, z, r);
  ASSERT_EQ(r.n_blocks, 8) << "code 2 is not compared by a CME";

  eos_setup(fluid.nc, test::kOil.eos_code, test::kOil.t);
  const test::cme_run direct = test::run_cme(z, test::kOil.t, 0, {p[0], p[1], p[2]});
  for (int i = 1; i <= 3; ++i) {
    const double beta = direct.beta(i);
    // Values taken straight from a table column must match exactly; those worked out from several
    // columns get a tolerance.
    EXPECT_NEAR(find_block(r, 3)->calc(i), mixture_density(direct.table, i, beta), 1e-9) << i;
    EXPECT_EQ(find_block(r, 4)->calc(i), direct.table(i, 3));
    EXPECT_EQ(find_block(r, 5)->calc(i), direct.table(i, 11));
    EXPECT_EQ(find_block(r, 10)->calc(i), direct.table(i, 10));
    EXPECT_EQ(find_block(r, 12)->calc(i), direct.table(i, 2));
    EXPECT_EQ(find_block(r, 13)->calc(i), direct.table(i, 1));
    EXPECT_NEAR(find_block(r, 14)->calc(i), direct.table(i, 12), 1e-12);
    EXPECT_EQ(find_block(r, 14)->x(i), p[i - 1]);
  }
  // Above the bubble point the cell is all liquid.
  EXPECT_NEAR(find_block(r, 11)->calc(1), 100.0, 1e-9);
  EXPECT_LT(find_block(r, 11)->calc(3), 100.0);
}

TEST_F(CompareValues, DifferentialDepletionPhaseWeightsAndVolumes) {
  const CompVec z = oil();
  const sat_result s = saturation(z, test::kOil.t);
  ASSERT_EQ(s.status, 0);
  // One stage above saturation, one at it and two below. The measured cells are zero, yet the
  // calculated values must still be found.
  std::vector<std::vector<double>> rows = {{s.p_sat + 50.0, 0, 0, 0, 0, 0},
                                           {s.p_sat, 0, 0, 0, 0, 0},
                                           {0.7 * s.p_sat, 0, 0, 0, 0, 0},
                                           {0.4 * s.p_sat, 0, 0, 0, 0, 0}};
  const int a = add_record(2, test::kOil.t, {1, 5, 10, 3, 14, 12}, rows);
  compare_record_result r;
  compare_record_values(a, z, r);
  ASSERT_EQ(r.n_blocks, 5);
  EXPECT_NEAR(r.v_feed, s.v_feed, 1e-9 * s.v_feed);

  // Our own DDE for the phase split of each stage.
  CompVec zw = z;
  ExpVec pl, p_phase, t_rows, p_rows, released, vf;
  for (int i = 1; i <= 4; ++i) pl(i) = rows[i - 1][0];
  ExpIntVec phases;
  ExpTable x, y, table;
  double s1 = 0.0, s2 = 0.0;
  CompVec xs, ys;
  int gf = 0, st = 0;
  eos_setup(fluid.nc, test::kOil.eos_code, test::kOil.t);
  simulate_experiment(fluid.nc, zw, test::kOil.t, 5, 4, pl, p_phase, 0, t_rows, p_rows, phases, x,
                      y, released, table, s1, s2, xs, ys, gf, st, vf);
  ASSERT_EQ(st, 0);
  const compare_block& rel = *find_block(r, 5);
  // At the bubble point the oil fills its own saturated volume.
  EXPECT_NEAR(rel.calc(2), 1.0, 1e-6);
  EXPECT_GT(rel.calc(1), 0.95);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(find_block(r, 10)->calc(i), 100.0 * rel.calc(i), 1e-9) << i;
    // The liquid left is the feed less the gas released so far. With 0.4 released, a liquid volume
    // of 100 and a feed volume of 120, the relative volume is 0.6 * 100 / 120 = 0.5.
    EXPECT_NEAR(rel.calc(i), (1.0 - released(i)) * table(i, 5) / s.v_feed, 1e-9) << i;
    // The stage's own vapour fraction, not the cumulative released one.
    EXPECT_NEAR(find_block(r, 3)->calc(i), mixture_density(table, i, vf(i)), 1e-9) << i;
    EXPECT_NEAR(find_block(r, 14)->calc(i), vf(i) * table(i, 2) + (1 - vf(i)) * table(i, 1), 1e-12);
    EXPECT_EQ(rel.found(i), 1);
  }
  EXPECT_GT(vf(3), 0.0);
  // In stage 3, the first below saturation, the stage fraction and the cumulative one coincide.
  // They must differ in stage 4, or the density check above could not tell which of them was used.
  EXPECT_NE(vf(4), released(4));
  // No gas measured and none liberated: the row shows no deviation.
  EXPECT_EQ(find_block(r, 12)->calc(1), 0.0);
  EXPECT_EQ(find_block(r, 12)->calc(3), table(3, 2));
}

// Runs one record with the viscosity model off and on. A weight read from column 15 would be a
// vapour fraction in the first run and a viscosity in the second, and the two total Z values would
// part.
TEST_F(CompareValues, ConstantVolumeDepletionTotalZIgnoresTheViscosityColumn) {
  const CompVec z = oil();
  const sat_result s = saturation(z, test::kOil.t);
  std::vector<std::vector<double>> rows = {{s.p_sat, 0}, {0.8 * s.p_sat, 0}, {0.6 * s.p_sat, 0}};
  const int a = add_record(3, test::kOil.t, {1, 14}, rows);
  compare_record_result without, with;
  viscosity_input.model = 0;  // column 15 holds the vapour fraction
  compare_record_values(a, z, without);
  viscosity_input.model = 1;  // column 15 holds the liquid viscosity
  compare_record_values(a, z, with);
  ASSERT_EQ(with.n_blocks, 1);
  EXPECT_EQ(without.status, 0) << message_buffer;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(with.blocks(1).calc(i), without.blocks(1).calc(i), 1e-12) << i;
    EXPECT_GT(with.blocks(1).calc(i), 0.0);
  }
}

TEST_F(CompareValues, SwellingRowsOfTheOilAndItsMixtures) {
  const CompVec z = oil();
  const sat_result s = saturation(z, test::kOil.t);
  // Column 1 is the gas fraction mixed in: row 1 is the plain oil and must give back its own
  // saturation pressure and density, row 2 has 0.3 of gas.
  const int a = add_record(4, test::kOil.t, {1, 2, 4}, {{0.0, 1, 1}, {0.3, 1, 1}});
  compare_record_result r;
  compare_record_values(a, z, r);
  ASSERT_EQ(r.n_blocks, 2);
  const compare_block& psat = *find_block(r, 2);
  const compare_block& dens = *find_block(r, 4);
  EXPECT_NEAR(psat.calc(1), s.p_sat, 1e-9 * s.p_sat);
  EXPECT_NEAR(dens.calc(1), 1000.0 * feed_mw(z) / s.v_feed, 1e-9 * dens.calc(1));
  EXPECT_GT(psat.calc(2), psat.calc(1)) << "gas swells the oil's bubble point";
  EXPECT_EQ(psat.found(2), 1);
  EXPECT_EQ(psat.x(2), 0.3);
}

TEST_F(CompareValues, SeparatorComparesOnlyTheBoAndRsItsTableHolds) {
  const CompVec z = oil();
  // Reservoir, saturation, one stage, stock tank; Rs only.
  const int a = add_record(
      6, test::kOil.t, {1, 16, 9},
      {{300.0, 360.0, 0.0}, {200.0, 360.0, 0.0}, {20.0, 310.0, 0.0}, {1.0, 288.15, 95.0}});
  exp_records(a).p = 300.0;
  compare_record_result r;
  compare_record_values(a, z, r);
  ASSERT_EQ(r.n_blocks, 1);
  EXPECT_EQ(r.blocks(1).code, 9);
  // The measured value is read from the last row, the stock tank; the zeros in the rows above are
  // not used.
  EXPECT_EQ(r.blocks(1).meas(1), 95.0);
  EXPECT_GT(r.blocks(1).calc(1), 0.0);
  EXPECT_EQ(r.sep_rows, 4);
  EXPECT_EQ(r.sep_p_res, 300.0);
  const sat_result s = saturation(z, test::kOil.t);
  // The saturation row shows the calculated pressure, not the 200 entered in the record.
  EXPECT_NEAR(r.sep_p(2), s.p_sat, 1e-6 * s.p_sat);

  // Turns the same column from Rs into Bo and reuses r, so the second call must also replace the
  // earlier block rather than add to it.
  exp_records(a).col_code(3) = 8;
  exp_records(a).table(4, 3) = 1.35;
  compare_record_values(a, z, r);
  ASSERT_EQ(r.n_blocks, 1);
  EXPECT_EQ(r.blocks(1).code, 8);
  EXPECT_EQ(r.blocks(1).meas(1), 1.35);
  // Reservoir oil loses gas on its way to the stock tank and shrinks, so Bo is above one.
  EXPECT_GT(r.blocks(1).calc(1), 1.0);
}

TEST_F(CompareValues, ViscosityRunsForTheRecordsRows) {
  const CompVec z = oil();
  viscosity_input.model = 1;
  // Fewer points than the record's four rows, so a comparison that kept this count would leave out
  // rows 3 and 4.
  viscosity_input.npts = 2;
  const int a = add_record(7, test::kOil.t, {1, 17},
                           {{400.0, 0.5}, {300.0, 0.45}, {200.0, 0.4}, {100.0, 0.6}});
  compare_record_result r;
  compare_record_values(a, z, r);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.n_blocks, 1);
  const compare_block& b = r.blocks(1);
  EXPECT_EQ(b.rows, 4);
  EXPECT_EQ(viscosity_input.npts, 2) << "the task's own count stays";
  // Only the count is put back; the record's pressures and viscosities stay in viscosity_input,
  // and the direct run below relies on them.
  EXPECT_EQ(viscosity_input.p(4), 100.0);
  EXPECT_EQ(viscosity_input.mu_exp(3), 0.4);
  // Each row is its own calculation: the full count gives the same values.
  viscosity_input.npts = 4;
  int status = 0;
  run_viscosity_calc(fluid.nc, test::kOil.t, z, status);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(b.x(i), viscosity_results.p_atm(i)) << i;
    EXPECT_EQ(b.meas(i), viscosity_results.mu_exp(i)) << i;
    EXPECT_EQ(b.calc(i), viscosity_results.mu_calc(i)) << i;
    EXPECT_GT(b.calc(i), 0.0);
  }
}

TEST_F(CompareValues, MixtureFeedTakesTheGasAsStored) {
  const CompVec z = oil();
  const int a = add_record(4, test::kOil.t, {1, 2}, {{0.0, 1}});
  exp_records(a).is_mixture = true;
  exp_records(a).mix_fraction = 0.2;
  compare_record_result r;
  compare_record_values(a, z, r);
  // 0.90 is the first component of gas 1 as the fixture stores it. The gas has no third component,
  // so there the oil is only diluted.
  EXPECT_NEAR(r.z_feed(1), 0.2 * 0.90 + 0.8 * z(1), 1e-15);
  EXPECT_NEAR(r.z_feed(3), 0.8 * z(3), 1e-15);
}

}  // namespace
}  // namespace varnok
