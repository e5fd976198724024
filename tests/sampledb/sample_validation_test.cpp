#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/cme.h"
#include "experiments/comparison/compare_experiments.h"
#include "experiments/exp_store.h"
#include "experiments/experiment_work.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "sampledb/sample_chooser.h"
#include "sampledb/sample_db.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

class SampleCheck : public testing::UiTest {
 protected:
  void load(int entry) {
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
    newproject();
  }
};

// The listed data only: the equation of state's bubble point of the oil at
// the reservoir temperature against the measured saturation pressure. A
// wide gate, to catch unit and convention faults of the texts.
TEST_F(SampleCheck, SaturationPressureAtReservoirTemperatureIsNearTheMeasuredOne) {
  open_window();
  for (int fluid_no = 1; fluid_no <= 13; ++fluid_no) {
    SCOPED_TRACE(fluid_no);
    load(fluid_no);
    ASSERT_EQ(app_settings.project_open, 1);
    const int nc = app_settings.ncomp;
    CompVec z;
    for (int i = 1; i <= nc; ++i) z(i) = feed_tables.oil_compositions(i, 1);
    eos_setup(nc, app_settings.eos_code, res_specs.t_res);
    ASSERT_TRUE(experiment_saturation(nc, z, res_specs.t_res));
    const double p_sat = experiment_work.p_sat;
    std::printf("fluid %2d: Psat %.3f atm, measured %.3f atm, %+.2f %%\n", fluid_no, p_sat,
                res_specs.psat_exp, 100.0 * (p_sat / res_specs.psat_exp - 1.0));
    EXPECT_NEAR(p_sat / res_specs.psat_exp, 1.0, 0.10);
  }
}

// The listed values of the experiments, from the transcribed text (a
// completed value reads as NaN). exp_store.h and the simulation headers
// name their row capacity alike, so the store is not used here.
struct ListedRow {
  int kind;            // 1 CME, 4 swelling test
  int gas;             // mixed or injected gas
  double mix_fraction; // CME of a mixture: the gas's mole fraction
  double t;            // K
  std::vector<int> codes;
  std::vector<std::vector<double>> rows;
};

std::vector<ListedRow> listed_experiments(std::string_view text) {
  std::vector<std::string> r;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    r.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  auto nums = [](const std::string& rec) {
    std::vector<double> v;
    std::istringstream in(rec);
    for (std::string t; in >> t;) v.push_back(t == "?" ? std::nan("") : std::stod(t));
    return v;
  };
  std::size_t k = 0;
  while (r[k] != "[Exp_data]") ++k;
  const int count = int(nums(r[k + 1])[0]);
  k += 2;
  std::vector<ListedRow> out;
  for (int e = 0; e < count; ++e) {
    ListedRow x{};
    const int kind = int(nums(r[k])[0]);
    x.kind = kind % 100;
    if (kind > 100) x.gas = int(nums(r[k + 1])[0]), x.mix_fraction = nums(r[k + 1])[1];
    k += kind > 100 ? 2 : 1;
    x.t = nums(r[k + 1])[0];
    const int rows = int(nums(r[k + 2])[0]);
    for (double c : nums(r[k + 3])) x.codes.push_back(int(c));
    for (int i = 0; i < rows; ++i) x.rows.push_back(nums(r[k + 4 + std::size_t(i)]));
    k += 4 + std::size_t(rows);
    if (kind <= 100) x.gas = int(nums(r[k])[0]);
    k += 2;
    out.push_back(x);
  }
  return out;
}

CompVec feed(int nc, int gas, double x) {
  CompVec z;
  double so = 0.0, sg = 0.0;
  for (int i = 1; i <= nc; ++i) {
    so += feed_tables.oil_compositions(i, 1);
    if (gas > 0) sg += feed_tables.gas_compositions(i, gas);
  }
  for (int i = 1; i <= nc; ++i) {
    z(i) = (1.0 - x) * feed_tables.oil_compositions(i, 1) / so;
    if (gas > 0 && x > 0.0) z(i) += x * feed_tables.gas_compositions(i, gas) / sg;
  }
  return z;
}

// Listed data only: the saturation rows of the CMEs (relative volume and
// total density there), and every listed row of the swelling tests and the
// Psat(T) series (the saturation pressure of the oil with its gas).
TEST_F(SampleCheck, ListedSaturationRowsAgainstTheModel) {
  open_window();
  sim_quiet = true;
  double worst_rv = 0.0, worst_rho = 0.0, worst_psat = 0.0;
  int not_found = 0;
  for (int f = 1; f <= 13; ++f) {
    SCOPED_TRACE(f);
    load(f);
    ASSERT_EQ(app_settings.project_open, 1);
    const int nc = app_settings.ncomp;
    char raw[64];
    std::snprintf(raw, sizeof raw, "/src/fluid%02d.txt", f);
    std::ifstream in(std::string(VARNOK_SAMPLE_DIR) + raw, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const ListedRow& x : listed_experiments(text.str())) {
      if (x.kind == 1 && x.codes.size() == 3 && x.codes[1] == 5 && x.codes[2] == 3) {
        for (const std::vector<double>& row : x.rows) {
          if (row[1] != 1.0 || row.size() < 3 || std::isnan(row[2])) continue;
          CompVec z = feed(nc, x.mix_fraction > 0.0 ? x.gas : 0, x.mix_fraction);
          eos_setup(nc, app_settings.eos_code, x.t);
          Vec<double, 40> p, p_phase, beta;
          Vec<int, 40> phases;
          Mat<double, 40, 40> xr, yr, table;
          double p_sat = 0.0, v_ref = 0.0;
          CompVec xs, ys;
          int gas_flag = 0, status = 0;
          p(1) = row[0];
          double mw = 0.0;
          for (int i = 1; i <= nc; ++i) mw += z(i) * fluid.mw(i);
          simulate_cme(nc, z, x.t, 1, p, p_phase, phases, xr, yr, beta, table, p_sat, v_ref, xs,
                       ys, gas_flag, status);
          ASSERT_EQ(status, 0);
          const double rv = table(1, 11), rho = 1000.0 * mw / (rv * v_ref);
          worst_rv = std::max(worst_rv, std::fabs(rv - 1.0));
          worst_rho = std::max(worst_rho, std::fabs(rho / row[2] - 1.0));
          std::printf("fluid %2d CME sat row %.3f atm: rel. vol. %.4f, density %.1f (listed %.1f)\n",
                      f, row[0], rv, rho, row[2]);
          EXPECT_NEAR(rv, 1.0, 0.10);
          EXPECT_NEAR(rho / row[2], 1.0, 0.10);
        }
      }
      if (x.kind == 4 && x.codes.size() >= 2 && x.codes[0] == 7 && x.codes[1] == 2) {
        for (const std::vector<double>& row : x.rows) {
          if (std::isnan(row[0]) || std::isnan(row[1])) continue;
          CompVec z = feed(nc, x.gas, row[0]);
          eos_setup(nc, app_settings.eos_code, x.t);
          if (!experiment_saturation(nc, z, x.t)) {
            // Near the mixture's critical point the search may find none.
            std::printf("fluid %2d Psat at %.2f K, gas %d x %.4f: none found (listed %.3f)\n", f,
                        x.t, x.gas, row[0], row[1]);
            ++not_found;
            continue;
          }
          const double dev = experiment_work.p_sat / row[1] - 1.0;
          worst_psat = std::max(worst_psat, std::fabs(dev));
          std::printf("fluid %2d Psat at %.2f K, gas %d x %.4f: %.3f atm (listed %.3f)\n", f, x.t,
                      x.gas, row[0], experiment_work.p_sat, row[1]);
          EXPECT_NEAR(dev, 0.0, 0.15);
        }
      }
    }
  }
  std::printf("largest deviations: rel. vol. %.2f %%, density %.2f %%, Psat %.2f %%; %d Psat not found\n",
              100 * worst_rv, 100 * worst_rho, 100 * worst_psat, not_found);
  EXPECT_LE(not_found, 2);
}

// The measured viscosity series of fluids 7, 10 and 12 at the pressures above
// the measured saturation pressure (one liquid phase): the friction theory
// with the fluid's own Kc.
TEST_F(SampleCheck, ViscositySeriesAboveTheBubblePoint) {
  open_window();
  double worst = 0.0;
  for (int f : {7, 10, 12}) {
    SCOPED_TRACE(f);
    load(f);
    ASSERT_TRUE(viscosity_input.defined);
    const int nc = app_settings.ncomp;
    const CompVec z = feed(nc, 0, 0.0);
    const double t = res_specs.t_res;
    eos_setup(nc, app_settings.eos_code, t);
    for (int i = 1; i <= viscosity_input.npts; ++i) {
      double p_atm = 0.0;
      p_from_disp(viscosity_input.p_unit, viscosity_input.p(i), p_atm);
      if (p_atm <= res_specs.psat_exp * 1.05) continue;
      const double mu = phase_viscosity(viscosity_input.model, nc, t, p_atm, z);
      const double dev = mu / viscosity_input.mu_exp(i) - 1.0;
      worst = std::max(worst, std::fabs(dev));
      std::printf("fluid %2d viscosity at %.1f atm: %.4f cP (measured %.4f)\n", f, p_atm, mu,
                  viscosity_input.mu_exp(i));
      EXPECT_NEAR(dev, 0.0, 0.10);
    }
  }
  std::printf("largest viscosity deviation %.1f %%\n", 100 * worst);
}

// One measured MMP: fluid 1's slimtube MMP with its rich gas 1, against the
// key tie-line MMP.
TEST_F(SampleCheck, SlimtubeMmpOfFluid1) {
  open_window();
  load(1);
  ASSERT_EQ(app_settings.project_open, 1);
  const int nc = app_settings.ncomp;
  const double t = 374.85;
  const CompVec oil = feed(nc, 0, 0.0), gas = feed(nc, 1, 1.0);
  eos_setup(nc, app_settings.eos_code, t);
  double p_mmp = 0.0, distance = 0.0;
  int status = 0, gas_warn = 0, oil_warn = 0, crit = 0;
  allocate_mmp(nc);
  mmp_key_tielines(nc, t, oil, gas, p_mmp, status, gas_warn, oil_warn, distance, crit);
  deallocate_mmp();
  ASSERT_EQ(status, 0);
  std::printf("fluid  1 MMP with gas 1: %.2f atm (slimtube %.2f atm)\n", p_mmp, 218.109983);
  EXPECT_NEAR(p_mmp / 218.109983, 1.0, 0.25);
}


// "Simulate all" on every sample fluid: each stored experiment is simulated
// and compared, and the report reaches the text page.
TEST_F(SampleCheck, SimulateAllCompletesForEveryFluid) {
  open_window();
  for (int fluid_no = 1; fluid_no <= 13; ++fluid_no) {
    SCOPED_TRACE(fluid_no);
    load(fluid_no);
    ASSERT_EQ(app_settings.project_open, 1);
    int status = -99;
    compare_experiments(0, status);
    std::printf("fluid %2d: %d experiments compared, status %d\n", fluid_no, exp_count, status);
    EXPECT_TRUE(status == 0 || status == 10) << message_buffer;
  }
}

}  // namespace
}  // namespace varnok
