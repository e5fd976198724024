// The MMP record of the sample fluids along fine scans of the lumped Pc and
// acentric-factor multipliers of the five pseudo-components, set the way
// the regression sets them and run the way the comparison runs the MMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "core/app_settings.h"
#include "experiments/comparison/compare_values.h"
#include "experiments/exp_store.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "project/project_sections.h"
#include "regression/regression_settings.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

constexpr int kSampleChoice = 1051;

struct mmp_point {
  double pc_mult = 1.0, omega_mult = 1.0;
  double p = 0.0;  // atm
  int status = 0, crit = 0;
  double distance = 0.0, t = 0.0;  // -, K
};

class SampleMmpScan : public testing::UiTest {
 protected:
  void TearDown() override {
    regression_setup = regression_setup_record{};
    UiTest::TearDown();
  }

  // Sample fluid `entry` opened through "Create a new project", with Pc and
  // Omega of components 11 to 15 selected under the lumped strategy; the
  // fluid as loaded is the base of the multipliers. Returns its MMP record
  // (0 when it has none).
  int load(int entry) {
    open_window();
    script_set({test::showing(kNewProjectDialog, {test::toggled(kSampleChoice, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
    newproject();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(app_settings.ncomp, 15);
    regression_setup = regression_setup_record{};
    regression_setup.reg_strategy = 1;
    for (int i = 11; i <= 15; ++i) {
      regression_setup.reg_param_sel(i, kRegrPc) = 1;
      regression_setup.reg_param_sel(i, kRegrOmega) = 1;
    }
    int status = 0;
    read_fluid_grids(false, status);
    fluid_saved = fluid;
    int mmp = 0;
    for (int r = 1; r <= exp_count; ++r)
      if (exp_records(r).type == 5 && mmp == 0) mmp = r;
    return mmp;
  }

  // The oil and gas of record `rec` with the lumped multipliers (Pc,
  // Omega) applied as the objective applies them, the equation of state set
  // up at the record's temperature; fluid_saved restores the fluid.
  static void fluids_at(int rec, double pc_mult, double omega_mult, CompVec& oil, CompVec& gas) {
    DynVec<double> x(2);
    x(1) = pc_mult;
    x(2) = omega_mult;
    bool rejected = false;
    apply_regr_parameters(app_settings.ncomp, x.view(), rejected);
    EXPECT_FALSE(rejected);
    double sum = 0.0;
    comparison_oil(oil, sum);
    const exp_record& r = exp_records(rec);
    const int nc = app_settings.ncomp;
    eos_setup(nc, app_settings.eos_code, r.t);
    for (int k = 1; k <= nc; ++k) gas(k) = feed_tables.gas_compositions(k, r.gas);
  }

  // The MMP of record `rec` with the lumped multipliers (Pc, Omega), as the
  // objective applies them and the comparison runs the calculation.
  static mmp_point mmp_at(int rec, double pc_mult, double omega_mult) {
    CompVec oil, gas;
    fluids_at(rec, pc_mult, omega_mult, oil, gas);
    mmp_outputs out;
    mmp_point pt;
    mmp_with_retries(app_settings.ncomp, exp_records(rec).t, oil, gas, out, pt.status);
    pt.pc_mult = pc_mult, pt.omega_mult = omega_mult;
    pt.p = out.p_mmp, pt.crit = out.crit_tieline, pt.distance = out.disp_distance, pt.t = out.t;
    fluid = fluid_saved;
    return pt;
  }

  // One calculation at the record's temperature, no retries, with `trace`
  // (mole fraction) of component `traced` put into the gas.
  static mmp_point mmp_once(int rec, double pc_mult, int traced, double trace) {
    CompVec oil, gas;
    fluids_at(rec, pc_mult, 1.0, oil, gas);
    const int nc = app_settings.ncomp;
    for (int k = 1; k <= nc; ++k) gas(k) *= 1.0 - trace;
    gas(traced) += trace;
    mmp_point pt;
    pt.t = exp_records(rec).t;
    allocate_mmp(nc);
    int gw = 0, ow = 0;
    mmp_key_tielines(nc, pt.t, oil, gas, pt.p, pt.status, gw, ow, pt.distance, pt.crit);
    deallocate_mmp();
    fluid = fluid_saved;
    return pt;
  }
};

struct scan_case {
  int fluid;
  int kind;           // kRegrPc or kRegrOmega
  double from, step;  // multiplier
  int points;
  // One tie-line controls the whole scan: every point is found at the
  // record's temperature, on a straight line in the multiplier (to 0.05 %:
  // nearby branches of the other key tie-lines move its closing by 0.02 %).
  bool one_branch = false;
};

void PrintTo(const scan_case& c, std::ostream* os) {
  *os << "fluid " << c.fluid << (c.kind == kRegrPc ? " Pc" : " omega") << " from " << c.from;
}

class SampleMmpScanCase : public SampleMmpScan, public ::testing::WithParamInterface<scan_case> {};

// The median of the found MMPs among the points next to point i (three on
// each side, i itself left out): the continuous curve the value must lie on.
double neighbour_median(const std::vector<mmp_point>& pts, std::size_t i) {
  std::vector<double> near;
  const std::size_t lo = i >= 3 ? i - 3 : 0, hi = std::min(pts.size() - 1, i + 3);
  for (std::size_t j = lo; j <= hi; ++j)
    if (j != i && pts[j].status == 0) near.push_back(pts[j].p);
  if (near.empty()) return std::nan("");
  std::sort(near.begin(), near.end());
  const std::size_t n = near.size();
  return n % 2 == 1 ? near[n / 2] : 0.5 * (near[n / 2 - 1] + near[n / 2]);
}

// Along a fine scan of one lumped multiplier no MMP reported as found lies
// more than 1 % from the curve of its neighbours: an isolated closing on
// the far side of a fold, a bare extrapolation or a face closing of
// components the oil holds is no result, and most points are found.
TEST_P(SampleMmpScanCase, FoundMmpLiesOnTheCurveOfItsNeighbours) {
  const scan_case c = GetParam();
  const int rec = load(c.fluid);
  ASSERT_GT(rec, 0);
  std::vector<mmp_point> pts;
  for (int n = 0; n < c.points; ++n) {
    const double m = c.from + n * c.step;
    pts.push_back(c.kind == kRegrPc ? mmp_at(rec, m, 1.0) : mmp_at(rec, 1.0, m));
  }
  int found = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const mmp_point& pt = pts[i];
    const double m = c.kind == kRegrPc ? pt.pc_mult : pt.omega_mult;
    if (pt.status != 0) continue;
    ++found;
    EXPECT_GT(pt.p, 0.0) << "multiplier " << m;
    const double ref = neighbour_median(pts, i);
    if (std::isnan(ref)) continue;
    EXPECT_LE(std::fabs(pt.p - ref), 0.01 * ref)
        << "multiplier " << m << ": " << pt.p << " atm (tie-line " << pt.crit << ", T " << pt.t
        << " K) against " << ref << " atm of its neighbours";
  }
  EXPECT_GE(found, c.points - c.points / 4);
  if (!c.one_branch) return;
  // The least-squares line through the scan, against every point.
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  const double n = double(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double x = double(i), y = pts[i].p;
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), icept = (sy - slope * sx) / n;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const mmp_point& pt = pts[i];
    const double m = c.kind == kRegrPc ? pt.pc_mult : pt.omega_mult;
    EXPECT_EQ(pt.status, 0) << "multiplier " << m;
    EXPECT_EQ(pt.t, exp_records(rec).t) << "multiplier " << m;
    EXPECT_NEAR(pt.p, icept + slope * double(i), 5e-4 * pt.p) << "multiplier " << m;
  }
}

std::vector<scan_case> scan_cases() {
  std::vector<scan_case> cases = {
      {1, kRegrPc, 0.98290, 5e-5, 24, true},  // isolated values at 0.98310 and 0.98325
      {1, kRegrPc, 1.01160, 1e-4, 16},        // tie-lines 5 and 7 trade places
      {1, kRegrOmega, 0.99900, 1e-4, 20},
      {9, kRegrPc, 0.99900, 1e-4, 20},
      {9, kRegrOmega, 0.99900, 1e-4, 20},
      {9, kRegrPc, 0.97970, 1e-4, 14},     // a face closing below 0.9804
      {9, kRegrPc, 1.00860, 1e-4, 14},     // a face closing at 1.0092 to 1.0094
      {9, kRegrOmega, 1.01840, 1e-4, 16},  // a face closing at 1.0190 to 1.0193
  };
  for (int f : {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) {
    cases.push_back({f, kRegrPc, 0.9995, 1e-4, 11});
    cases.push_back({f, kRegrOmega, 0.9995, 1e-4, 11});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SampleFluids, SampleMmpScanCase, ::testing::ValuesIn(scan_cases()));

// Fluid 9 where the gas's tie-lines 12 and 13 both lie on the face without
// component 13 when the injection-gas continuation ends, past the pressure
// at which the branch into the interior meets that face (below Pc x 0.9796,
// Pc x 0.9847 to 0.9870 and scattered to 0.9888, omega x 1.0223 to 1.0237),
// or tie-line 13 shares the gas tie-line's face without components 13 and
// 14 (Pc x 0.9686 to 0.9726): the face closing lies 22 to 28 % below the
// interior closing of the neighbours, which the run reaches at the record's
// temperature.
INSTANTIATE_TEST_SUITE_P(FaceClosings, SampleMmpScanCase,
                         ::testing::Values(scan_case{9, kRegrPc, 0.96700, 2e-4, 20, true},
                                           scan_case{9, kRegrPc, 0.97860, 1e-4, 20, true},
                                           scan_case{9, kRegrPc, 0.98400, 1e-4, 20, true},
                                           scan_case{9, kRegrOmega, 1.02200, 1e-4, 20, true}));

// The MMP is continuous in the gas: at fluid 9's face-closing point Pc x
// 0.9795 gases with 0.2 %, 0.6 % and 1 % of component 13 keep tie-lines 12
// and 13 off that face, close on the same tie-line, lie on one line in the
// trace, and their limit for no trace is the MMP found for the gas itself.
TEST_F(SampleMmpScan, FaceClosingPointIsTheLimitOfGasesWithATrace) {
  const int rec = load(9);
  ASSERT_GT(rec, 0);
  constexpr double kMult = 0.9795;
  constexpr int kLacked = 13;
  const mmp_point own = mmp_once(rec, kMult, kLacked, 0.0);
  ASSERT_EQ(own.status, 0);
  std::vector<mmp_point> traced;
  for (const double trace : {2e-3, 6e-3, 1e-2}) {
    traced.push_back(mmp_once(rec, kMult, kLacked, trace));
    ASSERT_EQ(traced.back().status, 0) << "trace " << trace;
    EXPECT_EQ(traced.back().crit, own.crit) << "trace " << trace;
  }
  const double slope = (traced[2].p - traced[1].p) / 4e-3;
  EXPECT_NEAR(traced[0].p, traced[1].p - 4e-3 * slope, 1e-5 * own.p);
  const double limit = traced[1].p - 6e-3 * slope;
  EXPECT_NEAR(own.p, limit, 1e-4 * limit);
}

// The longer sweep, run by hand: SCAN_FLUID, SCAN_KIND (2 Pc, 3 omega),
// SCAN_FROM, SCAN_TO, SCAN_STEP.
TEST_F(SampleMmpScan, DISABLED_Sweep) {
  const char* env_fluid = std::getenv("SCAN_FLUID");
  const char* env_kind = std::getenv("SCAN_KIND");
  const char* env_from = std::getenv("SCAN_FROM");
  const char* env_to = std::getenv("SCAN_TO");
  const char* env_step = std::getenv("SCAN_STEP");
  const int entry = env_fluid ? std::atoi(env_fluid) : 1;
  const int kind = env_kind ? std::atoi(env_kind) : kRegrPc;
  const double from = env_from ? std::atof(env_from) : 0.96;
  const double to = env_to ? std::atof(env_to) : 1.04;
  const double step = env_step ? std::atof(env_step) : 1e-3;
  const int rec = load(entry);
  ASSERT_GT(rec, 0);
  std::printf("fluid %d record %d T %.2f gas %d\n", entry, rec, exp_records(rec).t,
              exp_records(rec).gas);
  for (double m = from; m <= to + 1e-12; m += step) {
    const mmp_point pt = kind == kRegrPc ? mmp_at(rec, m, 1.0) : mmp_at(rec, 1.0, m);
    std::printf("%.5f  %10.4f  st %d  k %2d  d %.4f  T %.2f\n", m, pt.p, pt.status, pt.crit,
                pt.distance, pt.t);
  }
}

}  // namespace
}  // namespace varnok
