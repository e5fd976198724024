// Iso-baric cooling cycles on a short cycle: the files and their records,
// the volume search, the production that never takes more than the cell
// holds, and the failure when a file cannot be written.
#include "experiments/cooling_cycles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/free_format.h"
#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "experiments/pvt_simulation.h"
#include "project/pvt_sim_input.h"
#include "tests/experiments/experiment_fixtures.h"
#include "thermo/phase_properties.h"

namespace varnok::test {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

double field(const std::string& rec, int first, int width) {
  double v = 0.0;
  EXPECT_EQ(read_list_text(rec.substr(static_cast<std::size_t>(first), width), {v}), 0) << rec;
  return v;
}

class CoolingCycles : public ExperimentTest {
 protected:
  void SetUp() override {
    ExperimentTest::SetUp();
    old_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("varnok_ibc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    z_ = load(kCondensate);
    gas_ = CompVec{};
    gas_(1) = 0.95;  // methane
    gas_(2) = 0.05;
    // A short run: one cycle of few steps and short searches.
    cfg_.cycles = 1;
    cfg_.q_limit = 3e13;
    cfg_.inject_step = 0.05;
    cfg_.produce_step = 0.02;
    cfg_.search_steps = 12;
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    ExperimentTest::TearDown();
  }
  std::filesystem::path old_dir_, dir_;
  CompVec z_, gas_;
  cooling_cycle_settings cfg_;
};

TEST_F(CoolingCycles, PressureSearchFillsTheCellVolume) {
  const int nc = fluid.nc;
  double p = cfg_.p_start, beta = 0.0, s_liq = 0.0;
  CompVec x, y;
  int flag = 0, status = 0;
  cell_pressure_for_volume(nc, cfg_.v_cell, cfg_.n_start, cfg_.t_cell, p, z_, x, y, beta, s_liq,
                           flag, status, cfg_);
  EXPECT_EQ(status, -1);  // the tolerance is below a double's resolution there
  ASSERT_GT(p, 0.0);
  // The volume of the cell contents at the pressure found.
  double z_x = 0.0, z_y = 0.0, b = 0.0, rho = 0.0, mw = 0.0, vx = 0.0, vy = 0.0;
  int f = 0, mode = 0;
  pt_flash(cfg_.t_cell, p, z_, x, y, b, z_x, z_y, f, mode);
  double v = 0.0;
  if (f == 1) {
    volume_translated_density(nc, x.head(nc), z_x, cfg_.t_cell, p, rho, mw, vx);
    volume_translated_density(nc, y.head(nc), z_y, cfg_.t_cell, p, rho, mw, vy);
    v = ((1.0 - b) * vx + b * vy) * cfg_.n_start;
  } else {
    volume_translated_density(nc, z_.head(nc), z_x, cfg_.t_cell, p, rho, mw, vx);
    v = vx * cfg_.n_start;
  }
  EXPECT_NEAR(v, cfg_.v_cell, 1e-6 * cfg_.v_cell);
}

TEST_F(CoolingCycles, ShortCycleWritesEveryFileInItsFormat) {
  int status = 0;
  run_injection_cycles(fluid.nc, z_, gas_, status, cfg_);
  ASSERT_EQ(status, 0) << message_buffer;
  const auto repres = lines_of("repres.dat");
  ASSERT_GE(repres.size(), 1u);
  for (const std::string& r : repres) EXPECT_EQ(r.size(), 64u) << r;
  // The last injection reaches the gas volume exactly.
  EXPECT_NEAR(field(repres.back(), 0, 16), cfg_.q_limit * 1e-12, 1e-6);

  const auto produce = lines_of("produce 1.dat");
  ASSERT_GE(produce.size(), 1u);
  for (const std::string& r : produce) EXPECT_EQ(r.size(), 98u) << r;
  EXPECT_EQ(field(produce[0], 32, 16), 0.0);  // L
  EXPECT_EQ(field(produce[0], 48, 16), 0.0);  // G
  // w_2 and w_3 of cycle 1 are the fixed composition's.
  EXPECT_NEAR(field(produce[0], 64, 16), cfg_.cycle1_stream(2), 1e-6);
  EXPECT_NEAR(field(produce[0], 82, 16), cfg_.cycle1_stream(3), 1e-10);
  for (std::size_t i = 1; i < produce.size(); ++i)
    EXPECT_GE(field(produce[i], 48, 16), field(produce[i - 1], 48, 16));

  // The inject file's name drops the blank before "inject".
  EXPECT_FALSE(std::filesystem::exists(" inject 1.dat"));
  const auto inject = lines_of("inject 1.dat");
  ASSERT_GE(inject.size(), 1u);
  for (const std::string& r : inject) EXPECT_EQ(r.size(), 98u) << r;

  for (const char* name : {"tot_gas 1.dat", "final_comp.dat"}) {
    const auto comp = lines_of(name);
    ASSERT_EQ(comp.size(), static_cast<std::size_t>(fluid.nc)) << name;
    double sum = 0.0;
    for (const std::string& r : comp) {
      double v = -1.0;
      EXPECT_EQ(read_list_text(r, {v}), 0) << name;
      EXPECT_GE(v, 0.0) << name;
      sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << name;
  }
  // The run names what it wrote, where.
  EXPECT_EQ(cooling_output.folder, std::filesystem::current_path().string());
  const std::vector<std::string> written = {"repres.dat", "tot_gas 1.dat", "produce 1.dat",
                                            "inject 1.dat", "final_comp.dat"};
  EXPECT_EQ(cooling_output.files, written);
  for (const std::string& name : written) EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

TEST_F(CoolingCycles, FewComponentsUseOnlyTheirPartOfTheFixedStream) {
  // Two components, methane and nC4: only the first two entries of the
  // fixed stream take part.
  load_standard_fluid({4, 8}, 1);
  eos_setup(2, 1, cfg_.t_cell);
  CompVec z, gas;
  z(1) = 0.9, z(2) = 0.1;
  gas(1) = 1.0;
  int status = 0;
  run_injection_cycles(2, z, gas, status, cfg_);
  ASSERT_EQ(status, 0) << message_buffer;
  const auto produce = lines_of("produce 1.dat");
  ASSERT_FALSE(produce.empty());
  EXPECT_NEAR(field(produce[0], 64, 16), cfg_.cycle1_stream(2), 1e-6);
  EXPECT_EQ(field(produce[0], 82, 16), 0.0);  // no third component
  const auto final_comp = lines_of("final_comp.dat");
  ASSERT_EQ(final_comp.size(), 2u);
}

TEST_F(CoolingCycles, ProductionNeverTakesMoreThanTheCellHolds) {
  // The cell holds none of component 3, but the fixed stream of cycle 1 is
  // 97 % of it.
  CompVec z = z_;
  z(3) = 0.0;
  int status = 0;
  run_injection_cycles(fluid.nc, z, gas_, status, cfg_);
  ASSERT_EQ(status, 0) << message_buffer;
  for (const std::string& r : lines_of("final_comp.dat")) {
    double v = -1.0;
    ASSERT_EQ(read_list_text(r, {v}), 0);
    EXPECT_GE(v, 0.0);
  }
}

TEST_F(CoolingCycles, UnwritableFileFailsWithItsName) {
  for (const char* blocked : {"repres.dat", "produce 1.dat", "inject 1.dat", "final_comp.dat"}) {
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(e.path());
    std::filesystem::create_directory(blocked);  // a folder where the file should go
    message_buffer.clear();
    int status = 0;
    run_injection_cycles(fluid.nc, z_, gas_, status, cfg_);
    EXPECT_EQ(status, -1) << blocked;
    EXPECT_NE(message_buffer.find(blocked), std::string::npos) << message_buffer;
    // Only the files written whole are named.
    for (const std::string& name : cooling_output.files) {
      EXPECT_NE(name, blocked);
      EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
    }
  }
}

TEST_F(CoolingCycles, Code6LeavesEveryResultRecordUnchanged) {
  pvt_results.cme.count = 3;
  pvt_results.sep.count = 5;
  pvt_results.dde.p_sat = 123.0;
  pvt_exp = pvt_exp_record{};
  pvt_exp.defined = true;
  pvt_exp.code = kPvtCooling;
  pvt_exp.list_p_unit = pvt_exp.list_t_unit = 1;
  // The task runs the full settings; a blocked first file ends it at once.
  std::filesystem::create_directory("repres.dat");
  double t = kCondensate.t;
  int status = 0;
  run_pvt_simulation(fluid.nc, z_, gas_, t, status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(message_buffer.find("repres.dat"), std::string::npos);
  EXPECT_EQ(pvt_results.cme.count, 3);
  EXPECT_EQ(pvt_results.sep.count, 5);
  EXPECT_EQ(pvt_results.dde.p_sat, 123.0);
  pvt_exp = pvt_exp_record{};
}

}  // namespace
}  // namespace varnok::test
