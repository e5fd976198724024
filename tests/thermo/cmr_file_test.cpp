// The component override file: counts, records over lines, bad values, a
// file that ends early, re-reads and counts beyond the list size.
#include "thermo/cmr_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "thermo/component_library.h"
#include "thermo/cpa_model.h"
#include "thermo/eos_setup.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// By the fixtures folder's absolute path: the compiler cache may name this
// source by a relative path, which would tie the test to the folder it is run from.
fs::path fixture(const char* name) { return fs::path(VARNOK_FIXTURES) / "thermo" / "cmr" / name; }

class CmrFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = complib;
    saved_nrule_ = lib_nrule;
    dir_ = fs::temp_directory_path() /
           ("varnok_cmr_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    complib = saved_;
    lib_nrule = saved_nrule_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& text) { std::ofstream(dir_ / "CMR.dat") << text; }
  // read_cmr_file looks in the working directory; run it from the scratch folder
  void read_here() {
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    component_library* lib = nullptr;
    read_cmr_file(lib);
    fs::current_path(old);
    EXPECT_EQ(lib, &complib);
  }
  static void read(const char* name) {
    component_library* lib = nullptr;
    read_cmr_file_at(fixture(name), lib);
    EXPECT_EQ(lib, &complib);
  }
  component_library saved_;
  int saved_nrule_ = 0;
  fs::path dir_;
};

TEST_F(CmrFile, AbsentFileChangesNothing) {
  read_here();
  EXPECT_EQ(lib_nrule, 0);
  ASSERT_EQ(complib.lib_nkij, 7);
  EXPECT_EQ(complib.lib_kij_i(1), 2);
  EXPECT_EQ(complib.lib_kij_j(1), 36);
  EXPECT_EQ(complib.lib_kij_val(7), -0.15);
}

TEST_F(CmrFile, ZeroCountsSwitchTheBuiltInPairsOff) {
  read("zero_counts.dat");
  EXPECT_EQ(lib_nrule, 0);
  EXPECT_EQ(complib.lib_nkij, 0);
  // CO2 with water then keeps the fluid's own kij
  test::load_standard_fluid({2, 36}, 4);
  fluid.kij(1, 2) = fluid.kij(2, 1) = 0.05;
  eos_setup(2, 4, 300.0);
  EXPECT_EQ(cpa_tables.cpa_kij(1, 2), 0.05);
}

TEST_F(CmrFile, FileReplacesBothLists) {
  read("replace.dat");
  ASSERT_EQ(lib_nrule, 2);
  EXPECT_EQ(complib.lib_rule_i(1), 2);
  EXPECT_EQ(complib.lib_rule_j(1), 36);
  EXPECT_EQ(complib.lib_rule_code(1), 3);
  EXPECT_EQ(complib.lib_rule_p1(1), 142.0);
  EXPECT_EQ(complib.lib_rule_p2(1), 0.1836);
  EXPECT_EQ(complib.lib_rule_code(2), 2);
  ASSERT_EQ(complib.lib_nkij, 1);
  EXPECT_EQ(complib.lib_kij_i(1), 36);
  EXPECT_EQ(complib.lib_kij_j(1), 37);
  EXPECT_EQ(complib.lib_kij_val(1), -0.2);
  // the built-in CO2-water pair no longer applies
  test::load_standard_fluid({2, 36}, 4);
  eos_setup(2, 4, 300.0);
  EXPECT_EQ(cpa_tables.cpa_kij(1, 2), 0.0);
  EXPECT_EQ(cpa_tables.pair_rule(1, 2), 3);
}

TEST_F(CmrFile, RecordOverTwoLinesAndTrailingText) {
  read("two_lines.dat");
  ASSERT_EQ(complib.lib_nkij, 1);
  EXPECT_EQ(complib.lib_kij_i(1), 36);
  EXPECT_EQ(complib.lib_kij_j(1), 37);
  EXPECT_EQ(complib.lib_kij_val(1), -0.2);
}

TEST_F(CmrFile, LetterInPlaceOfANumberEndsTheRead) {
  read("letter.dat");
  EXPECT_EQ(lib_nrule, 1);
  EXPECT_EQ(complib.lib_rule_p2(1), 0.1836);  // trailing comment ignored
  EXPECT_EQ(complib.lib_nkij, 2);
  EXPECT_EQ(complib.lib_kij_val(1), -0.2);
  // the bad record holds the file's i and j with its previous kij
  EXPECT_EQ(complib.lib_kij_i(2), 4);
  EXPECT_EQ(complib.lib_kij_j(2), 37);
  EXPECT_EQ(complib.lib_kij_val(2), 0.05);
  EXPECT_EQ(complib.lib_kij_i(3), 5);  // later entries untouched
}

TEST_F(CmrFile, FileEndingAfterSecondHeaderKeepsThePairs) {
  read("ends_after_header2.dat");
  EXPECT_EQ(lib_nrule, 1);
  EXPECT_EQ(complib.lib_rule_code(1), 3);
  EXPECT_EQ(complib.lib_nkij, 7);
  EXPECT_EQ(complib.lib_kij_val(1), -0.0341187);
}

TEST_F(CmrFile, ReReadAfterAnEditTakesEffectAtTheNextSetUp) {
  write("rules\n0\npairs\n1\n36 37 -0.2\n");
  read_here();
  test::load_standard_fluid({36, 37}, 4);
  eos_setup(2, 4, 300.0);
  EXPECT_EQ(cpa_tables.cpa_kij(1, 2), -0.2);
  write("rules\n0\npairs\n1\n37 36 -0.3\n");
  read_here();
  eos_setup(2, 4, 300.0);
  EXPECT_EQ(cpa_tables.cpa_kij(1, 2), -0.3);
  // deleting the file leaves its lists in force
  fs::remove(dir_ / "CMR.dat");
  read_here();
  EXPECT_EQ(complib.lib_kij_val(1), -0.3);
}

TEST_F(CmrFile, CountsBeyondTheListSizeAreClamped) {
  std::string text = "rules\n60\n";
  for (int k = 1; k <= 60; ++k) text += "36 36 " + std::to_string(k <= 50 ? 2 : 9) + " 0 0\n";
  text += "pairs\n-3\n";
  write(text);
  read_here();
  EXPECT_EQ(lib_nrule, 50);
  EXPECT_EQ(complib.lib_rule_code(50), 2);
  EXPECT_EQ(complib.lib_nkij, 0);
  // negative count: no pairs, and the rule list still applies
  test::load_standard_fluid({36}, 4);
  eos_setup(1, 4, 300.0);
  EXPECT_EQ(cpa_tables.pair_rule(1, 2), 2);
}

}  // namespace
}  // namespace varnok
