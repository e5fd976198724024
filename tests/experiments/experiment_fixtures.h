// Fluids and settings for the experiment tests: a C1/nC4/nC10 oil under
// PR78 with a bubble point at its temperature, and a lean C1..nC10 gas
// condensate under SRK with a dew point at its.
#pragma once

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "experiments/cme.h"
#include "experiments/experiment_work.h"
#include "experiments/pvt_results.h"
#include "experiments/saturation_point.h"
#include "platform/script.h"
#include "tests/script_items.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/phase_properties.h"
#include "viscosity/viscosity_task.h"

namespace varnok::test {

struct exp_fluid {
  const char* name;
  std::initializer_list<int> codes;
  std::initializer_list<double> z;
  int eos_code;
  double t;      // K
  int gas_flag;  // 1 gas condensate, 0 oil
};

inline const exp_fluid kOil{"oil C1/nC4/nC10 PR78", {4, 8, 15}, {0.45, 0.20, 0.35}, 3, 360.0, 0};
inline const exp_fluid kCondensate{
    "condensate C1..nC10 SRK",
    {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0.85, 0.06, 0.03, 0.01, 0.01, 0.005, 0.005, 0.007, 0.008, 0.006, 0.004, 0.005},
    1,
    330.0,
    1};

// Everything the experiments read besides their arguments, at its defaults.
class ExperimentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    app_settings.t_std = 288.15;
    app_settings.p_std = 1.0;
    capillary_switch = false;
    use_volume_translation = true;
    viscosity_input.model = 0;
    sim_quiet = false;
    pvt_results = pvt_results_record{};
    script_set({});
  }
  void TearDown() override {
    script_clear();
    sim_quiet = false;
    viscosity_input.model = 1;
  }
  // Loads the fluid and sets it up at its temperature; returns its feed.
  static CompVec load(const exp_fluid& f) {
    load_standard_fluid(f.codes, f.eos_code);
    eos_setup(fluid.nc, f.eos_code, f.t);
    CompVec z;
    int i = 0;
    for (double v : f.z) z(++i) = v;
    return z;
  }
  struct sat_result {
    double p_sat = 0.0, v_dense = 0.0, v_feed = 0.0;
    int incipient = -1, status = -1;
  };
  static sat_result saturation(CompVec z, double t) {
    sat_result s;
    double p_other = 0.0;
    CompVec x, y;
    saturation_point(fluid.nc, z, t, s.p_sat, p_other, s.v_dense, s.v_feed, x, y, s.incipient,
                     s.status);
    return s;
  }
  static double feed_mw(const CompVec& z) {
    double mw = 0.0, sum = 0.0;
    for (int k = 1; k <= fluid.nc; ++k) sum += z(k);
    for (int k = 1; k <= fluid.nc; ++k) mw += z(k) / sum * fluid.mw(k);
    return mw;
  }
};

// All outputs of one constant mass expansion.
struct cme_run {
  ExpVec p, p_phase, beta;
  ExpIntVec phases;
  ExpTable x, y, table;
  double p_sat = 0.0, v_ref = 0.0;
  CompVec x_sat, y_sat;
  int gas_flag = 0, status = -1;
  int n = 0;
};

inline cme_run run_cme(CompVec z, double t, int gas_flag, std::initializer_list<double> p) {
  cme_run r;
  for (double v : p) r.p(++r.n) = v;
  r.gas_flag = gas_flag;
  simulate_cme(fluid.nc, z, t, r.n, r.p, r.p_phase, r.phases, r.x, r.y, r.beta, r.table, r.p_sat,
               r.v_ref, r.x_sat, r.y_sat, r.gas_flag, r.status);
  return r;
}

}  // namespace varnok::test
