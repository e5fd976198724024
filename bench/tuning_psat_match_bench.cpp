// One saturation-pressure match by the plus-fraction molar mass on a
// characterized 15-component oil (ten defined components, five
// pseudo-components, SRK), from dialog 189 to Accept, the user's answers
// scripted. Each evaluation re-characterizes the fluid.
#include <benchmark/benchmark.h>

#include "characterization/char_input.h"
#include "characterization/characterize.h"
#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "stores/main_widgets.h"
#include "tests/tuning/char_oil_fixture.h"
#include "thermo/fluid_record.h"
#include "tuning/psat_match.h"

namespace varnok {
namespace {

void set_up_oil() {
  app_settings = app_settings_record{};
  app_settings.project_open = 1;
  app_settings.t_unit = app_settings.p_unit = 1;
  app_settings.eos_code = 1;
  app_settings.task_t = 350.0;
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  feed_tables = feed_tables_record{};
  feed_tables.n_oil = 1;
  char_input = char_input_record{};
  test::set_char_oil_input();
  int status = 0;
  characterize_fluid(status);
}

void BM_PsatMatchPlusFractionMw(benchmark::State& state) {
  GMINITIALIZEMENU();
  main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
  int evaluations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    set_up_oil();
    // The measured value 8 atm above the oil's own.
    res_specs = res_specs_record{};
    res_specs.has_t_psat = true;
    res_specs.t_res = 350.0;
    res_specs.tune_param = 1;
    psat_objective(1.0);
    res_specs.psat_exp = res_specs.psat_calc + 8.0;
    set_up_oil();
    ScriptItem method;
    method.kind = ScriptItem::Kind::dialog;
    method.template_id = kPsatMethodDialog;
    method.close_id = 1;
    ScriptItem accept;
    accept.kind = ScriptItem::Kind::action;
    accept.code = kPsatAccept;
    script_set({method, accept});
    state.ResumeTiming();
    regress_psat();
    evaluations = res_specs.obj_calls;
  }
  state.counters["evaluations"] = evaluations;
  state.counters["failed"] = script_failed() ? 1 : 0;
  script_clear();
  GMCLOSEMENU();
}
BENCHMARK(BM_PsatMatchPlusFractionMw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnok
