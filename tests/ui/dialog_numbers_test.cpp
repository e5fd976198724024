// Typed numbers in the settings dialogs: every numeric field reads one
// number by the kit's rule, names a text that is not one in the kit's box,
// keeps the text and brings the cursor to the field, and stores nothing.
#include "ui/dialog_numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/unit_dialogs.h"
#include "regression/regression_settings.h"
#include "stores/main_widgets.h"
#include "tests/ui/settings_fixture.h"
#include "tuning/regr_weights_dialog.h"
#include "ui/envelope_settings.h"
#include "ui/gas_commands.h"
#include "ui/model_settings.h"
#include "ui/slimtube_config.h"
#include "viscosity/viscosity_task.h"

namespace varnok::testing {
namespace {

using test::ok_reply;
using test::showing;
using test::toggled;
using test::typed;

// One numeric field of one dialog.
struct field {
  // Used only in the trace of a failing case.
  const char* name;
  int template_id;
  // The field under test; after a refused text the cursor must be on this control.
  int control;
  const char* where;                           // how the box names the field
  std::vector<DialogStep> before;              // what else the field needs typed or ticked
  std::function<void()> run;                   // the command that shows the dialog
  // Reads back the whole group of values, not just the tested one, so that a refused OK that
  // stored a neighbouring field is caught too.
  std::function<std::vector<double>()> store;  // what the dialog writes
  const char* good;
  // Must list the values in the order in which store returns them, including those that keep what
  // reset gave them.
  std::vector<double> stored_good;  // the store after OK on good
  // Null means the shared input-error box, whose text is built from where and the typed text.
  const char* own_box = nullptr;    // the dialog's own box for such a text, if it has one
};

// Gas 1 is pure component 1 and gas 2 pure component 2. The two lists are refilled with the
// compositions, so that their entries agree with n_gas.
void two_gases() {
  feed_tables_record& f = feed_tables;
  f.n_gas = 2;
  f.gas_compositions.fill(0.0);
  f.gas_compositions(1, 1) = 1.0;
  f.gas_compositions(2, 2) = 1.0;
  for (int list : {main_widgets.gas_a_list, main_widgets.gas_b_list}) {
    GMSETLISTENTRY(list, -2);
    for (int g = 1; g <= 2; ++g) GMSETLISTENTRY(list, 0, 0, "Gas " + std::to_string(g));
  }
}

// Builds the table of cases. The store functions read globals and capture nothing, so they stay
// valid after the return; reservoir_with holds references to locals and is called only while the
// table is built.
std::vector<field> fields() {
  const auto slim = [] {
    // Seven values: the six of the configuration and then the sweep switch, which only the P(low)
    // case turns on.
    const slimtube_config& c = app_settings.slimtube_cfg;
    return std::vector<double>{
        double(c.cells), c.pvi, c.vmax, c.sor, c.krge, c.kroe, double(slimtube_p_range.p_sweep)};
  };
  const auto envelope = [] {
    const app_settings_record& s = app_settings;
    // Switches and counts are turned into numbers so that one vector type fits every dialog.
    return std::vector<double>{double(s.env_from_bubble), s.env_p_start, s.env_p_max,
                               double(envelope_quality_lines.n_quality_lines)};
  };
  const auto standard = [] { return std::vector<double>{app_settings.t_std, app_settings.p_std}; };
  const auto reservoir = [] {
    const res_specs_record& r = res_specs;
    return std::vector<double>{double(r.has_t_psat), double(r.has_pres), r.t_res, r.psat_exp,
                               r.p_res};
  };
  const auto gases = [] {
    // The number of gases, then the share of component 1 in gases 1 to 3. Mixing gas 1 with itself
    // at 0.3 gives 0.3 + 0.7 = 1 in a third gas, hence {3, 1, 0, 1}.
    std::vector<double> v{double(feed_tables.n_gas)};
    for (int g = 1; g <= 3; ++g) v.push_back(feed_tables.gas_compositions(1, g));
    return v;
  };
  // The reservoir cases type all three fields, so that the one under test is the only one at
  // fault.
  const std::vector<DialogStep> reservoir_rest = {
      typed(kResTempEdit, "350"), typed(kResPsatEdit, "200"), typed(kResPresEdit, "300")};
  // Leaves out the step for the tested control, because the test adds its own text for that
  // control afterwards.
  auto reservoir_with = [&](int control) {
    std::vector<DialogStep> steps;
    for (const DialogStep& s : reservoir_rest)
      if (s.control != control) steps.push_back(s);
    return steps;
  };
  return {
      {"slimtube PVI",
       kSlimtubeDialogId,
       kSlimPviEdit,
       "(Pore volumes to inject)",
       {},
       slimtube_config_dialog,
       slim,
       "2.5",
       {100, 2.5, 3.0, 0.2, 1.0, 1.0, 0}},
      {"slimtube Sor",
       kSlimtubeDialogId,
       kSlimSorEdit,
       "(Residual oil (Sor))",
       {},
       slimtube_config_dialog,
       slim,
       "0.35",
       {100, 1.2, 3.0, 0.35, 1.0, 1.0, 0}},
      {"slimtube P(low)",
       kSlimtubeDialogId,
       kSlimPLowEdit,
       "(P(low))",
       {toggled(kSlimSweepRadio, true), typed(kSlimPHighEdit, "300")},
       slimtube_config_dialog,
       slim,
       "100",
       {100, 1.2, 3.0, 0.2, 1.0, 1.0, 1}},
      {"envelope start pressure",
       kEnvelopeDialogId,
       kEnvStartEdit,
       "(Start pressure)",
       {},
       envelope_dialog,
       envelope,
       "5",
       {0, 5.0, 1000.0, 0},
       "Error | Somethings wrong!"},
      {"envelope maximum pressure",
       kEnvelopeDialogId,
       kEnvMaxEdit,
       "(Maximum pressure)",
       {toggled(kEnvFromBubble, true)},
       envelope_dialog,
       envelope,
       "1500",
       {1, 1.0, 1500.0, 0},
       "Error | Somethings wrong!"},
      {"standard pressure",
       kStdConditionsDialogId,
       kStdPressureEdit,
       "(Pressure)",
       {},
       std_conditions_dialog,
       standard,
       "2",
       {288.15, 2.0}},
      {"standard temperature",
       kStdConditionsDialogId,
       kStdTempEdit,
       "(Temperature)",
       {typed(kStdPressureEdit, "3")},
       std_conditions_dialog,
       standard,
       "300",
       {300.0, 3.0}},
      {"reservoir temperature",
       kResSpecsDialog,
       kResTempEdit,
       "(Temperature)",
       reservoir_with(kResTempEdit),
       res_temp_psat_dialog,
       reservoir,
       "360",
       {1, 1, 360.0, 200.0, 300.0}},
      {"reservoir Psat",
       kResSpecsDialog,
       kResPsatEdit,
       "(Saturation pressure)",
       reservoir_with(kResPsatEdit),
       res_temp_psat_dialog,
       reservoir,
       "210",
       {1, 1, 350.0, 210.0, 300.0}},
      {"reservoir pressure",
       kResSpecsDialog,
       kResPresEdit,
       "(Reservoir pressure)",
       reservoir_with(kResPresEdit),
       res_temp_psat_dialog,
       reservoir,
       "310",
       {1, 1, 350.0, 200.0, 310.0}},
      {"pore radius",
       kPoreRadiusDialogId,
       kPoreRadiusEdit,
       "(Pore radius)",
       {},
       pore_radius_dialog,
       [] { return std::vector<double>{pore_radius}; },
       "2e-6",
       {2e-6},
       "Error | Invalid pore radius format"},
      {"Kc",
       kViscAdvancedDialogId,
       kKcEdit,
       "(Current value of Kc)",
       {},
       visc_advanced_dialog,
       [] { return std::vector<double>{viscosity_input.ft_kc}; },
       "3",
       {3.0}},
      {"regression weight",
       kRegrWeightsDialogId,
       kRegrWeightsFirstField,
       "(Pressures (psat/mmp))",
       {typed(kRegrWeightsFirstField + 1, "7")},
       regr_weights_dialog,
       [] {
         // The first field of the dialog sets weight 8 and the one after it weight 7. Reading them
         // in field order makes the typed 50 and 7 come back as {50, 7}.
         return std::vector<double>{regression_setup.reg_weights(8),
                                    regression_setup.reg_weights(7)};
       },
       "50",
       {50.0, 7.0}},
      {"fraction of gas A",
       kAddGasDialogId,
       kAddGasFraction,
       "(Fraction of gas A)",
       {toggled(kAddGasMixRadio, true)},
       [] { add_injection_gas(0); },
       gases,
       "0.3",
       {3, 1.0, 0.0, 1.0}},  // Gas 1 with itself
  };
}

class DialogNumbers : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    // Taken once before the cases run, as reset and TearDown both need the weights from before the
    // test.
    weights_ = regression_setup.reg_weights;
  }
  // The stores every dialog of the table writes, as each case starts.
  void reset() {
    // Two components, to suit the two pure gases that two_gases sets up at the end.
    app_settings.ncomp = 2;
    // With both units at 1 the typed numbers are stored unconverted: 300 gives a standard
    // temperature of 300 and 2 a pressure of 2.
    app_settings.p_unit = 1;
    app_settings.t_unit = 1;
    app_settings.t_std = 288.15;
    app_settings.p_std = 1.0;
    // The expected rows build on these numbers: typing a PVI of 2.5 changes only the 1.2, giving
    // {100, 2.5, 3.0, 0.2, 1.0, 1.0, 0}. Change them together.
    app_settings.slimtube_cfg = slimtube_config{100, 1.2, 3.0, 0.2, 1.0, 1.0};
    slimtube_p_range = slimtube_p_range_record{};
    app_settings.env_from_bubble = false;
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    envelope_quality_lines.n_quality_lines = 0;
    res_specs = res_specs_record{};
    pore_radius = 1.0;
    viscosity_input.ft_kc = kFtKcDefault;
    regression_setup.reg_weights = weights_;
    // Drops a third gas that an earlier case may have added, so that the count is 2 again.
    two_gases();
  }
  // These stores are global and would otherwise carry the last case's values into other tests.
  void TearDown() override {
    slimtube_p_range = slimtube_p_range_record{};
    res_specs = res_specs_record{};
    pore_radius = 1.0;
    viscosity_input.ft_kc = kFtKcDefault;
    regression_setup.reg_weights = weights_;
    SettingsDialogTest::TearDown();
  }
  // The id of the control that held the cursor at each showing that asked for one.
  static std::vector<std::string> focus() {
    // Collected in transcript order, so two refusals give two entries.
    std::vector<std::string> out;
    for (const TranscriptEntry& e : transcript())
      if (e.kind == "focus") out.push_back(e.text);
    return out;
  }
  // The regression weights as SetUp found them.
  Vec<double, kRegrWeights> weights_{};
};

TEST_F(DialogNumbers, EveryFieldReadsOneNumberAndNamesTheFault) {
  // Each field goes through three refused texts and then a good one, all on the same dialog
  // command.
  for (const field& f : fields()) {
    reset();
    // Read after reset, this is the state that all three refused texts must leave behind.
    const std::vector<double> before = f.store();
    // A decimal comma, a number with something after it, and no number at all. Reading only the
    // leading part would take the first as 1 and the second as 0.25, and both must be refused.
    for (const char* text : {"1,5", "0.25 x", "abc"}) {
      SCOPED_TRACE(std::string(f.name) + ", typed \"" + text + "\"");
      // Clears the transcript too, so the boxes, showings and cursor entries counted below belong
      // to this text alone.
      script_clear();
      std::vector<DialogStep> steps = f.before;
      // The tested text goes in after the steps the field depends on, such as ticking the sweep
      // before typing P(low).
      steps.push_back(typed(f.control, text));
      // OK on the dialog shown again, untouched, meets the same text.
      script_set({showing(f.template_id, steps, 1), ok_reply(), showing(f.template_id, {}, 1),
                  ok_reply(), showing(f.template_id, {}, 2)});
      f.run();
      const std::string box =
          f.own_box ? f.own_box : "Input error | " + bad_number_message(f.where, text);
      // Two presses of OK give the same box twice: the second proves that the refused text was
      // still in the field.
      EXPECT_EQ(boxes(), (std::vector<std::string>{box, box}));
      // Two refused showings and the cancelled one.
      EXPECT_EQ(showings(f.template_id), 3);
      EXPECT_EQ(focus(),
                (std::vector<std::string>{std::to_string(f.control), std::to_string(f.control)}));
      // Also holds after Cancel, so the neighbouring values typed in the same dialog are not
      // stored either.
      EXPECT_EQ(f.store(), before);
    }
    SCOPED_TRACE(std::string(f.name) + ", typed \"" + f.good + "\"");
    // The expected values assume the starting state, so the good text does not build on what the
    // refused ones left.
    reset();
    script_clear();
    std::vector<DialogStep> steps = f.before;
    steps.push_back(typed(f.control, f.good));
    // A single showing is queued: a good number has to close the dialog at the first OK.
    script_set({showing(f.template_id, steps, 1)});
    f.run();
    EXPECT_TRUE(boxes().empty());
    const std::vector<double> after = f.store();
    // Stops here if the lengths differ, since the loop below indexes both vectors.
    ASSERT_EQ(after.size(), f.stored_good.size());
    // The tolerance is absolute. For the smallest value, a pore radius of 2e-6, 1e-9 is still only
    // 0.05 %, so a radius left at 1.0 fails clearly.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], f.stored_good[i], 1e-9);
  }
}

}  // namespace
}  // namespace varnok::testing
