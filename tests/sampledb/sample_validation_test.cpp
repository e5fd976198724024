#include <gtest/gtest.h>

#include <cstdio>

#include "core/app_settings.h"
#include "experiments/experiment_work.h"
#include "project/project_sections.h"
#include "sampledb/sample_chooser.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"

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

}  // namespace
}  // namespace varnok
