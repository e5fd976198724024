#include "ui/mission.h"

#include <array>
#include <cmath>
#include <string>

#include "characterization/char_wizard.h"
#include "characterization/lumping.h"
#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/comparison/simulate_exp_dialog.h"
#include "experiments/exp_entry_grid.h"
#include "experiments/exp_tree.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "project/registry_settings.h"
#include "project/unit_dialogs.h"
#include "project/units.h"
#include "regression/strategy_dialog.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "stores/text_page.h"
#include "tasks/log_tree.h"
#include "tasks/report_writer.h"
#include "tasks/result_chart.h"
#include "tasks/results_log.h"
#include "tasks/task_runner.h"
#include "thermo/fluid_record.h"
#include "tuning/psat_match.h"
#include "tuning/regr_params_dialog.h"
#include "tuning/regr_weights_dialog.h"
#include "tuning/regress_selected.h"
#include "ui/backup_file.h"
#include "ui/clipboard_commands.h"
#include "ui/composition_grids.h"
#include "ui/cpa_dialogs.h"
#include "ui/crit_grid.h"
#include "ui/debug_log.h"
#include "ui/doc_commands.h"
#include "ui/e300_commands.h"
#include "ui/envelope_settings.h"
#include "ui/gas_commands.h"
#include "ui/input_check.h"
#include "ui/kij_grid.h"
#include "ui/lumping_form.h"
#include "ui/master_window.h"
#include "ui/model_settings.h"
#include "ui/new_project.h"
#include "ui/panel_feed.h"
#include "ui/printing.h"
#include "ui/project_commands.h"
#include "ui/slimtube_config.h"
#include "viscosity/viscosity_dialog.h"

namespace varnok {

int mission_status = 0;
int action_code = 0;
ActionState action_state;
int last_width = 0;
int last_height = 0;

namespace {

bool leave_loop = false;

// Position (1-based) of the selected entry of a list, asked entry by entry;
// 0 when none is selected.
int selected_entry(int list) {
  std::string text;
  for (int n = 1;; ++n) {
    const int r = GMENQLISTENTRY(list, n, text);
    if (r == 2) return n;
    if (r == -1) return 0;
  }
}

bool page_on_view(int page) {
  WidgetInfo info;
  GMENQWIDGETINFO(page, info);
  return page != 0 && info.on_view == 1;
}

void set_page_title(int page, std::string_view title) {
  WidgetProp prop;
  GMENQWIDGETPROP(page, prop);
  prop.title = std::string(title);
  GMSETWIDGETPROP(page, prop);
}

void set_both(int code, int state) {
  GMSETWIDGETSTATUS(menu_entry(code), state);
  GMSETWIDGETSTATUS(icon_bar_icon(code), state);
}

// "Save text to file" and "Print" work on the "Text output" page: they are
// offered while a project is open and that page is the one shown, whether
// the user chose it or a report, the log or a regression brought it up.
void follow_page_shown() {
  const int state =
      app_settings.project_open == 1 && page_on_view(main_widgets.tabs.text_page) ? 1 : 0;
  set_both(kSaveTextCode, state);
  set_both(kPrintCode, state);
}

// --- Commands --------------------------------------------------------------

void exit_sequence(int) {
  int status = 0;
  write_units_reg(status);  // also when the user then stays
  app_settings_record& s = app_settings;
  if (s.project_open == 1) {
    s.project_open = -1;
    if (save_question("Closing project", "Save changes to project ?") == 0) {
      // Cancelled, or the save failed: the project stays open.
      s.project_open = 1;
      return;
    }
    close_project();
  }
  leave_loop = true;
}

void about_box(int) {
  GMDISPLAYMESSAGEBOX("About Varnok",
                      std::string(trim(program_title)) +
                          "||Phase behaviour of petroleum reservoir fluids:|equations of "
                          "state, flashes, envelopes and PVT experiments.",
                      BOX_ICON_INFORMATION, 0);
}

void new_project_command(int) {
  if (app_settings.project_open == 1) {
    if (save_question("Creating new project", "Save changes to current project ?") == 0) return;
    close_project();
  }
  newproject();
}

// The open project gives way only to a file that reads: the save question
// first, then the browser, and a cancel or a failed read leave it open.
void open_command(int) {
  if (app_settings.project_open == 1 &&
      save_question("Opening new project", "Save changes to current project ?") == 0)
    return;
  if (!open_project()) return;
  disp_new_proj(mission_status);
  note_project_as_on_disk();
}

// A double click on an experiment's tree entry opens it in the entry form.
void exp_tree_entry_command(int code) {
  int k = exp_record_of_code(code);
  if (k >= 1) edit_exp_dialog(k);
}

void recent_file_command(int code) {
  // A file that is gone leaves the open project open.
  if (!recent_file_exists(code)) {
    open_recent_file(code);
    return;
  }
  if (app_settings.project_open == 1 &&
      save_question("Opening new project", "Save changes to current project ?") == 0)
    return;
  open_recent_file(code);
}

void close_command(int) {
  if (save_question("Closing project", "Save changes to project ?") == 0) return;
  close_project();
}

void resize_sequence(int) {
  main_widgets_record& mw = main_widgets;
  WidgetProp win;
  GMENQWIDGETPROP(mw.master, win);
  const int w = win.width;
  // The heights follow too: a taller window gives the pages its room, a
  // shorter one scrolls the task panel.
  if ((w == last_width && win.height == last_height) || w <= 0) return;
  last_width = w;
  last_height = win.height;
  fit_main_window();
  fit_text_window();
  GMSETTEXTPANES(mw.status_bar, 3, {300, w - 200, -1});
  GMDRAWWINDOW(mw.master);
}

// Save text and Print follow the page shown after every command.
void tab_change_sequence(int) {
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  // A bad cell keeps the user on its page (the reader has shown why).
  // Without a grid there are no edits to read.
  int status = 0;
  if (tabs.crit_grid != 0) get_crit_grid(status);
  mission_status = status;
  if (status == -1) return;
  get_kij_grid(mission_status);
  if (mission_status == -1) return;
  get_fluid_grids(mission_status);
  if (mission_status == -1) return;
  int mode = 1;
  if (page_on_view(tabs.crit_page)) return disp_crit_prop(mode);
  if (page_on_view(tabs.kij_page)) return disp_kij(mode);
  if (page_on_view(tabs.text_page)) return;
  if (page_on_view(tabs.oil_page)) return disp_oil_grid(mode);
  if (page_on_view(tabs.gas_page)) return disp_gas_grid(mode);
  if (page_on_view(tabs.log_page)) {
    highlight_log_selection();
    mission_status = 1;
  }
}

void eos_list_changed(int) {
  const int p = selected_entry(main_widgets.eos_list);
  if (p >= 1 && p <= 4) app_settings.eos_code = p;
  int status = 0;
  write_units_reg(status);
  on_eos_changed();
}

void component_count_changed(int) {
  const int n = selected_entry(main_widgets.ncomp_list);
  if (n < 1 || n > 40 || n == app_settings.ncomp) return;
  int status = 0;
  if (main_widgets.tabs.crit_grid != 0) get_crit_grid(status);
  if (status != -1) get_kij_grid(status);
  if (status != -1) get_fluid_grids(status);
  if (status == -1) {
    GMSETLISTENTRY(main_widgets.ncomp_list, 2, app_settings.ncomp);
    return;
  }
  app_settings.ncomp = n;
  int mode = 2;
  disp_crit_prop(mode);
  disp_kij(mode);
  disp_fluid_grids(mode);
  on_eos_changed();
  mission_status = 0;
}

// A refused radius leaves the one in use, and the field shows it again.
void pore_radius_entered(int) { pore_radius_field_entered(); }

void temperature_entered(int) { GMENQVALUESETTING(main_widgets.t_entry, app_settings.task_t); }
void pressure_entered(int) { GMENQVALUESETTING(main_widgets.p_entry, app_settings.task_p); }

void unit_list_changed(int code) {
  app_settings_record& s = app_settings;
  const bool temperature = code == kCmdTemperatureUnit;
  const int list = temperature ? main_widgets.t_unit_list : main_widgets.p_unit_list;
  int& unit = temperature ? s.t_unit : s.p_unit;
  const int n = selected_entry(list);
  if (n >= 1 && n <= 4 && n != unit) {
    // A value that is no number cannot be re-expressed: the unit stays.
    if (!panel_entry_good(temperature ? main_widgets.t_entry : main_widgets.p_entry,
                          temperature ? "(T)" : "(P)")) {
      GMSETLISTENTRY(list, 2, unit);
      return;
    }
    int read = 0;
    if (main_widgets.tabs.crit_grid != 0) get_crit_grid(read);
    if (read == -1) {
      GMSETLISTENTRY(list, 2, unit);
      return;
    }
    s.prev_unit = unit;
    unit = n;
    if (redisplay_crit_grid) redisplay_crit_grid();
    if (temperature)
      convert_panel_temperature();
    else
      convert_panel_pressure();
  }
  int status = 0;
  write_units_reg(status);  // also when the unit did not change
}

// First "Graphics" page title by task, and what each task makes usable.
struct task_panel_row {
  bool t_entry, p_entry, graphics_1;
  const char* graphics_title;
};
constexpr std::array<task_panel_row, kTaskCount> kTaskPanel = {{
    {false, false, false, "Envelope plot"},
    {true, true, true, "Graphics"},
    {true, true, true, "Graphics"},
    {true, false, false, "Graphics"},
    {true, false, false, "Graphics"},
    {true, false, true, "Swelling test"},
    {true, false, false, "Graphics"},
    {true, false, false, "MME simulation"},
    {true, false, false, "Graphics"},
    {true, true, false, "ln(K) - plot"},
    {true, false, false, "Graphics"},
    {true, false, false, "Graphics"},
}};

void task_toggle_sequence(int code) {
  main_widgets_record& mw = main_widgets;
  gui_tab_handles_record& tabs = mw.tabs;
  const int t = code - kCmdTaskToggle;
  if (app_settings.project_open == 1) {
    GMSETWIDGETSTATUS(mw.t_entry, 0);
    GMSETWIDGETSTATUS(mw.p_entry, 0);
    GMSETWIDGETSTATUS(tabs.graphics_page_2, 0);
    set_page_title(tabs.graphics_page_1, "Graphics");
    set_page_title(tabs.graphics_page_2, "Graphics");
    const task_panel_row& row = kTaskPanel[t - 1];
    if (row.t_entry) GMSETWIDGETSTATUS(mw.t_entry, 1);
    if (row.p_entry) GMSETWIDGETSTATUS(mw.p_entry, 1);
    if (row.graphics_1) GMSETWIDGETSTATUS(tabs.graphics_page_1, 1);
    if (t == kTaskMme) GMSETWIDGETSTATUS(mw.gas_b_list, 1);
    if (t == kTaskSlimtube) GMSETWIDGETSTATUS(tabs.graphics_page_2, 1);
    if (t == kTaskSlimtube && slimtube_p_range.p_sweep != 0) {
      set_page_title(tabs.graphics_page_1, "Recovery vs. P");
    } else {
      set_page_title(tabs.graphics_page_1, row.graphics_title);
      if (t == kTaskSlimtube) set_page_title(tabs.graphics_page_2, "Saturation");
    }
  }
  disp_fluid_grids(mission_status);
  GMSETWIDGETSTATUS(tabs.oil_page, 1);
  if (t >= kTaskDewPoint && t <= kTaskPvt) {
    GMSETWIDGETSTATUS(mw.oil_toggle, 0);
    GMSETWIDGETSTATUS(mw.gas_toggle, 0);
  } else {
    int oil_on = 0;
    GMENQTOGGLESWITCH(mw.oil_toggle, oil_on);
    GMSETWIDGETSTATUS(mw.oil_toggle, oil_on ? 2 : 1);
    GMSETWIDGETSTATUS(mw.gas_toggle, oil_on ? 1 : 2);
  }
}

// "Characterize fluid": the wizard on the stored input of a characterized
// project.
void characterize_command(int) {
  main_widgets_record& mw = main_widgets;
  // What the grids hold is kept for a Cancel; then they go, so that the
  // redisplay shows the fluid a Finish installs and never reads the old
  // fluid back from them. A grid that cannot be read has said why.
  int status = 0;
  if (mw.tabs.crit_grid != 0) get_crit_grid(status);
  mission_status = status;
  if (status == -1) return;
  get_kij_grid(status);
  if (status != -1) get_fluid_grids(status);
  mission_status = status;
  if (status == -1) return;
  for (int* grid : {&mw.tabs.crit_grid, &mw.tabs.kij_grid, &mw.tabs.oil_grid, &mw.tabs.gas_grid}) {
    GMERASEWIDGET(*grid);
    *grid = 0;
  }
  characterization_wizard(mission_status, char_input.characterized);
  if (char_input.characterized == 1 && !res_specs.has_t_psat) {
    app_settings.project_open = 1;
    res_temp_psat_dialog();
  }
  if (mission_status == 0) disp_new_proj(mission_status);
  GMSETWIDGETSTATUS(mw.tabs.crit_page, 2);
}

void add_gas_command(int) {
  mission_status = 0;
  add_injection_gas(mission_status);
}

void lumping_sequence(int) {
  // A grid that cannot be read has said why; the request ends there.
  int status = 0;
  if (main_widgets.tabs.crit_grid != 0) get_crit_grid(status);
  mission_status = status;
  if (status == -1) return;
  get_kij_grid(mission_status);
  if (mission_status != -1) get_fluid_grids(mission_status);
  if (mission_status == -1) return;
  fluid_saved = fluid;
  lump_fluid(mission_status);
  if (mission_status != 0) {
    fluid = fluid_saved;
    return;
  }
  lump_components(mission_status);
  if (mission_status != 0) {
    fluid = fluid_saved;
    return;
  }
  app_settings.ncomp = fluid.nc;
  int mode = 2;
  disp_crit_prop(mode);
  mode = 2;
  disp_kij(mode);
  mode = 2;
  disp_fluid_grids(mode);
  // The "Number of components" list follows the fluid.
  if (app_settings.ncomp >= 1) GMSETLISTENTRY(main_widgets.ncomp_list, 2, app_settings.ncomp);
}

// A right click on a task toggle that is on opens that task's settings.
void task_settings_sequence(int) {
  int widget = 0;
  GMENQACTIVEWIDGET(widget);
  const main_widgets_record& mw = main_widgets;
  for (int t = 1; t <= kTaskCount; ++t) {
    if (widget == 0 || mw.task_toggles(t) != widget) continue;
    int on = 0;
    GMENQTOGGLESWITCH(widget, on);
    if (on != 1) return;
    if (t == kTaskEnvelope) envelope_dialog();
    if (t == kTaskSlimtube) slimtube_config_dialog();
    if (t == kTaskPvt) pvt_simulation_dialog(mw.master);
    if (t == kTaskViscosity) viscosity_dialog(mw.master);
    return;
  }
}

void grid_cell_edited(int code) {
  if (code == kCmdKijCell) on_kij_cell_edited();
  if (code == kCmdCompNameCell) check_comp_names(mission_status);
  if (code == kCmdOilCell) on_oil_cell_edited();
  if (code == kCmdGasCell) on_gas_cell_edited();
}

// "Process task": the input check, the run and its report, with the button
// greyed and "Calculating" in the status bar meanwhile. The run erases the
// charts of the last one when it begins, so a refused request leaves them.
void process_task_command(int) {
  main_widgets_record& mw = main_widgets;
  app_settings_record& s = app_settings;
  mission_status = 3;
  check_run_input(mission_status);
  if (mission_status == -1) return;
  GMSETWIDGETSTATUS(mw.process_button, 0);
  GMSETSTATUSBARTEXT(mw.status_bar, 0, "Calculating");
  const int task = s.task_index;
  allocate_task(task);
  process_task(mission_status);
  write_task_report(mission_status);
  if (mission_status == 0) clear_not_saved_notice();
  GMSETSTATUSBARTEXT(mw.status_bar, 0, "Ready");
  GMSETWIDGETSTATUS(mw.process_button, 1);
  deallocate_task(task);
}

// A double click selects the entry as a click does, then shows it.
void show_log_item(int code) {
  select_log_item(code - (kCmdShowLogEntry - kCmdLogEntry));
  show_log_entry();
}

void clear_graphics(int) {
  main_widgets_record& mw = main_widgets;
  erase_result_charts();
  // The emptied pages lose the titles of the charts they held.
  for (int page : {mw.tabs.graphics_page_1, mw.tabs.graphics_page_2})
    if (page != 0) set_page_title(page, "Graphics");
  GMSETWIDGETSTATUS(mw.tabs.crit_page, 1);
  GMDRAWWIDGET(mw.tabs.tab_box);
}

// "Regress selected data": the input check (the regression reads the grids
// back itself, whatever it found), the regression, and the shared message
// text on the "Text output" page when the objective stopped the run.
void regress_command(int) {
  mission_status = 3;
  check_run_input(mission_status);
  regress_selected_data(mission_status);
  if (mission_status == -1) write_task_report(mission_status);
}

using G = command_guard;

// A row of one action code.
constexpr command_row one(int code, command_guard guard, void (*run)(int)) {
  return {code, code, guard, run};
}

// The command table. A null command belongs to a part of the program that is
// not there yet; its row keeps the code and the guard.
const command_row kCommands[] = {
    one(kCmdExit, G::none, exit_sequence),
    one(kCmdAbout, G::none, about_box),
    one(kCmdNewProject, G::none, new_project_command),
    one(kCmdCharacterize, G::characterized, characterize_command),
    one(kCmdOpenProject, G::none, open_command),
    // Save and the gas, lumping commands write or change a project: only while one is open.
    one(kCmdSaveProject, G::open, [](int) { save_project(mission_status); }),
    one(kCmdSaveProjectAs, G::none, [](int) { save_project_as(); }),
    one(kSaveTextCode, G::none, save_text_file),
    one(kCmdCopy, G::none, edit_copy),  // copy
    one(kCmdCloseProject, G::not_closed, close_command),
    one(kCmdClearLog, G::none, [](int) { clear_log(); }),
    one(kCmdSlimtubeConfig, G::none, [](int) { slimtube_config_dialog(); }),
    one(kCmdAddGas, G::open, add_gas_command),
    one(kCmdNormalizeFeed, G::none, [](int) { normalize_feed(mission_status); }),
    one(kCmdRemoveGas, G::open, [](int) { remove_gas(mission_status); }),
    one(kCmdEnvelopeConfig, G::none, [](int) { envelope_dialog(); }),
    one(kCmdDocumentationEn, G::none, documentation_command),  // documentation (EN)
    one(kCmdPvtExperiments, G::none, [](int) { pvt_simulation_dialog(main_widgets.master); }),
    one(kCmdVolumeTranslation, G::none, [](int) { volume_translation_dialog(); }),
    one(kCmdViscositySettings, G::none, [](int) { viscosity_dialog(main_widgets.master); }),
    one(kCmdUnits, G::none, [](int) { units_dialog(); }),
    one(kCmdWebPage, G::none, web_page_command),  // web page
    one(kCmdResTempPsat, G::none, [](int) { res_temp_psat_dialog(); }),
    one(kCmdImportE300, G::none, import_e300_command),
    one(kCmdExportE300, G::open, [](int) { export_e300_dialog(mission_status); }),
    one(kCmdViscosityModel, G::none, [](int) { visc_model_dialog(); }),
    one(kCmdCpaParameters, G::none, [](int) { cpa_parameters_dialog(); }),
    one(kCmdCpaCombiningRule, G::none, [](int) { cpa_combining_rules_dialog(); }),
    one(kCmdHydrateType, G::none, [](int) { hydrate_type_dialog(); }),
    one(kCmdDocumentationCh, G::none, documentation_command),  // documentation (CH)
    one(kCmdPoreRadius, G::none, [](int) { pore_radius_dialog(); }),
    one(kPrintCode, G::text_field, print_text_window),
    one(kCmdPvtExperimentsToo, G::none, [](int) { pvt_simulation_dialog(main_widgets.master); }),
    one(kCmdLumpFluid, G::open, lumping_sequence),
    one(kCmdStdConditions, G::none, [](int) { std_conditions_dialog(); }),
    {kCmdKijCell, kCmdGasCell, G::none, grid_cell_edited},
    one(kCmdResize, G::none, resize_sequence),
    one(kCmdTabChange, G::not_closed, tab_change_sequence),
    one(kCmdEosList, G::none, eos_list_changed),
    one(kCmdComponentCount, G::open, component_count_changed),
    one(kCmdPoreRadiusEntry, G::none, pore_radius_entered),
    one(kCmdTemperatureEntry, G::none, temperature_entered),
    one(kCmdTemperatureUnit, G::none, unit_list_changed),
    one(kCmdPressureEntry, G::none, pressure_entered),
    one(kCmdPressureUnit, G::none, unit_list_changed),
    one(kCmdProcessTask, G::open, process_task_command),
    one(kCmdSimulateExperiments, G::exp_page,
        [](int) {
          GMSETWIDGETSTATUS(main_widgets.tabs.exp_page, 1);
          simulate_exp_dialog();
        }),  // simulate experiments
    one(kCmdTaskSettings, G::none, task_settings_sequence),
    {kCmdTaskToggle + kTaskEnvelope, kCmdTaskToggle + kTaskViscosity, G::none,
     task_toggle_sequence},
    {kCmdRecentFile, kCmdRecentFile + 3, G::none, recent_file_command},
    {kCmdLogEntry + 1, kCmdLogEntry + 999, G::none,
     [](int code) { select_log_item(code); }},  // log tree entries
    {kCmdShowLogEntry + 1, kCmdShowLogEntry + 999, G::none, show_log_item},
    one(kCmdViewLog, G::none, [](int) { show_log_entry(); }),  // log commands
    one(kCmdRenameLog, G::none, [](int) { rename_log_entry(); }),
    one(kCmdDeleteLogEntry, G::none, [](int) { delete_log_entry(); }),
    {kCmdExpTreeEntry + 1, kCmdExpTreeEntry + 499, G::none,
     exp_tree_entry_command},  // experiment tree entries
    one(kCmdAddExperiment, G::none,
        [](int) {
          int k = 0;
          exp_entry_grid(main_widgets.master, k);
        }),
    one(kCmdEditExperiment, G::none,
        [](int) {
          int k = 0;
          edit_exp_dialog(k);
        }),
    one(kCmdDeleteExperiment, G::none, [](int) { delete_exp_dialog(); }),
    one(kCmdClearGraphics, G::none, clear_graphics),
    one(kCmdRegressionParameters, G::none,
        [](int) { regr_params_dialog(); }),  // regression dialogs
    one(kCmdRegressionStrategy, G::none, [](int) { regr_strategy_dialog(); }),
    one(kCmdRegressionWeights, G::none, [](int) { regr_weights_dialog(); }),
    // Match Psat runs on the input as read back, whatever the input check found.
    one(kCmdMatchPsat, G::none,
        [](int) {
          check_run_input(mission_status);
          regress_psat();
        }),
    one(kCmdRegressSelected, G::none, regress_command),
};

}  // namespace

const command_row* find_command(int code) {
  for (const command_row& row : kCommands)
    if (code >= row.first && code <= row.last) return &row;
  return nullptr;
}

bool guard_passes(command_guard guard) {
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  switch (guard) {
    case G::none: return true;
    case G::open: return app_settings.project_open == 1;
    case G::not_closed: return app_settings.project_open != 0;
    case G::characterized: return char_input.characterized == 1;
    case G::text_field: return tabs.text_field != 0;
    case G::exp_page: return tabs.exp_page != 0;
  }
  return false;
}

bool run_command(int code) {
  leave_loop = false;
  const command_row* row = find_command(code);
  if (row && row->run && guard_passes(row->guard)) row->run(code);
  follow_page_shown();
  return leave_loop;
}

void convert_panel_pressure() {
  app_settings_record& s = app_settings;
  double v = 0.0, p_atm = 0.0, p_new = 0.0;
  GMENQVALUESETTING(main_widgets.p_entry, v);
  p_from_disp(s.prev_unit, v, p_atm);
  p_to_disp(s.p_unit, p_atm, p_new);
  WidgetInfo info;
  GMENQWIDGETINFO(main_widgets.p_entry, info);
  info.decimals = s.p_unit == 4 ? 8 : 2;
  GMSETWIDGETINFO(main_widgets.p_entry, info);
  GMSETVALUESETTING(main_widgets.p_entry, p_new);
  s.task_p = p_new;
}

void mission() {
  mission_status = 0;
  last_width = 0;
  last_height = 0;
  debug_line("check_backupfile()");
  check_backupfile(mission_status);
  if (mission_status == 1) {
    app_settings.project_open = 1;
    GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 1);
    debug_line("disp_new_proj()");
    disp_new_proj(mission_status);
  } else if (app_settings.project_open != 1) {
    debug_line("newproject()");
    newproject();
  }
  follow_page_shown();
  for (;;) {
    action_code = GMACTION();
    GMENQACTIONSTATE(action_state);
    // Before the command runs, so the copy holds the state it acts on.
    debug_line("generate_backupfile()");
    generate_backupfile();
    if (run_command(action_code)) return;
  }
}

}  // namespace varnok
