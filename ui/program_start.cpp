#include "ui/program_start.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "platform/numerical_library.h"
#include "platform/settings_store.h"
#include "project/project_sections.h"
#include "project/registry_settings.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "tasks/log_block.h"
#include "tasks/results_log.h"
#include "tasks/slimtube_charts.h"
#include "thermo/cmr_file.h"
#include "thermo/fluid_record.h"
#include "ui/backup_file.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/debug_log.h"
#include "ui/gas_commands.h"
#include "ui/kij_grid.h"
#include "ui/master_window.h"
#include "ui/mission.h"
#include "ui/model_settings.h"
#include "ui/panel_feed.h"
#include "ui/progress_dialog.h"
#include "ui/project_commands.h"
#include "viscosity/viscosity_dialog.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

std::string status_date_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%d-%b-%y", &local);
  return text;
}

void set_program_title() { program_title = " Varnok v3.0"; }

void init_program() {
  // Labels of the "Number of components" list.
  for (int i = 1; i <= 40; ++i) ncomp_labels(i) = std::to_string(i);
  // Blank buffers, then the working folder.
  clear_text_buffers();
  std::error_code ec;
  folder_buffer = std::filesystem::current_path(ec).string();
  // Registry defaults; both folders reset to the working folder at every start.
  init_registry_settings(folder_buffer);
  // The program's title
  set_program_title();
  // Names of the results log's categories
  list_log_categories();
  // Unit label tables.
  for (int k = 1; k <= 4; ++k) {
    t_unit_letters(k) = std::string(unit_name(unit_kind::temperature, k));
    p_unit_names(k) = std::string(unit_name(unit_kind::pressure, k));
  }
  t_unit_letters(5).assign(1, ' ');
  p_unit_names(5).assign(3, ' ');
  for (int k = 1; k <= 2; ++k) {
    bo_unit_names(k) = std::string(unit_name(unit_kind::bo, k));
    bg_unit_names(k) = std::string(unit_name(unit_kind::bg, k));
    rs_unit_names(k) = std::string(unit_name(unit_kind::rs, k));
  }
  // The numerical library reports, never stops the program.
  ERSET(0, 0, 0);
  hydrate_option = false;
  slimtube_p_range = slimtube_p_range_record{};
  reset_component_warning();
  // The project file reads and writes through the window's grid texts, its
  // title, the results log's block and the viscosity task's section.
  crit_grid_link = &crit_grid_text;
  main_title_hook = set_main_title;
  read_log_hook = read_log;
  write_log_hook = write_log;
  read_exp_data_hook = read_exp_data;
  write_exp_data_hook = write_exp_data;
  add_injection_gas_hook = add_injection_gas;
  read_visc_data_hook = read_visc_data;
  write_visc_data_hook = write_visc_data;
  viscosity_dialog_hooks.visc_model_dialog = visc_model_dialog;
  viscosity_dialog_hooks.get_feed_psat = get_feed_psat;
  bind_progress_dialog();
  fluid_grid_hooks = {get_crit_grid, get_kij_grid, get_fluid_grids,
                      disp_crit_prop, disp_kij,     disp_fluid_grids};
  bind_slimtube_charts();
  // The optional component override file.
  component_library* lib = nullptr;
  read_cmr_file(lib);
}

void init_project_data() {
  app_settings_record& s = app_settings;
  project_name = "New.vnk";
  s.ncomp = 15;
  s.eos_code = 1;
  s.task_index = 1;
  s.feed_type = 1;
  s.t_unit = 1;
  s.p_unit = 1;
  s.project_open = 0;
  int status = 0;
  read_units_reg(status);
  p_to_disp(s.p_unit, 100.0, s.task_p);
  temp_to_disp(s.t_unit, 375.0, s.task_t);
  s.slimtube_cfg = slimtube_config{100, 1.2, 4.0, 0.2, 1.0, 1.0};
  s.env_p_start = 1.0;
  s.env_p_max = 1000.0;
  for (int i = 1; i <= 40; ++i) {
    crit_grid_text(i, 1) = "Comp" + std::to_string(i);
    for (int c : {2, 3, 4, 5, 7}) crit_grid_text(i, c) = "0.0";
    crit_grid_text(i, 6) = "0.3";
  }
  fluid.kij.fill(0.0);
  fluid.cpa_assoc.fill(false);
  fluid.cpa_site_types.fill(0);
  feed_tables_record& f = feed_tables;
  f.n_gas = f.sel_gas = f.n_oil = f.sel_oil = f.n_aq = f.sel_aq = 1;
  f.gas_compositions.fill(0.0);
  for (int j = 1; j <= kFeedCols; ++j) f.gas_compositions(1, j) = 1.0;
  f.oil_compositions.fill(0.0);
  for (int i = 1; i <= 40; ++i) f.oil_compositions(i, 1) = 1.0;
  f.aqueous_compositions.fill(0.0);
  hydrate_type = 1;
  set_pore_radius(1.0);
  // A new project never inherits the previous one's viscosity input.
  reset_viscosity_input();
}

void open_master_window() {
  // Kits: drawing into the widget kit's frames, errors trapped to a file,
  // positions in pixels.
  GINO_F90_mp_GOPENGINO();
  GINO_F90_mp_GGUIWIN();
  GMINITIALIZEMENU();
  GINO_F90_mp_GSETERRORTRAP(1);
  GINO_F90_mp_GSETERRORFILENAME("./gino_error.txt");
  GINO_F90_mp_GSETMAXERRORLIMIT(-1);
  int grid_w = 0, grid_h = 0;
  GMENQGUIGRID(grid_w, grid_h);
  GMSETGUIGRIDMODE(0);

  main_widgets = main_widgets_record{};
  create_main_window();
  build_main_panel();
  create_main_tabs();

  main_widgets_record& mw = main_widgets;
  WidgetProp win;
  GMENQWIDGETPROP(mw.master, win);
  const int w = win.width;
  mw.status_bar = GMCREATESTATUSBAR(mw.master, 3, {200, w - 200, -1});
  GMSETSTATUSBARTEXT(mw.status_bar, 2, status_date_text());
  // The task state is shown from the start, not only after the first run.
  GMSETSTATUSBARTEXT(mw.status_bar, 0, "Ready");
  mw.progress_bar = GMCREATEPROGRESSBAR(mw.icon_panel, 351, 2, w - 360, 15, 0, 1000);
  mw.panel.pause = GMCREATETOGGLEBUTTON(mw.main_panel, 580, 1, 120, 24, "Pause", 123, 0);
  mw.panel.abort = GMCREATETOGGLEBUTTON(mw.main_panel, 720, 1, 120, 24, "Abort", 124, 0);
  // Clear of the pore-radius field, and the panels over the room the menu
  // and status bars leave.
  fit_main_window();
  GMSETWIDGETSTATUS(mw.progress_bar, -1);
  GMSETWIDGETSTATUS(mw.panel.pause, -1);
  GMSETWIDGETSTATUS(mw.panel.abort, -1);
  GMSETWIDGETSTATUS(mw.tabs.crit_page, 1);
  GMSETWIDGETSTATUS(mw.ncomp_list, 0);
  GMSETWIDGETSTATUS(mw.master, 1);
  GMMANAGE();
}

void close_master_window() {
  GMCLOSEMENU();
  GINO_F90_mp_GCLOSEGINO();
  main_widgets = main_widgets_record{};
}

int main_program(std::string_view argument) {
  assign_cut(command_line, argument, kCommandLineLen);
  init_program();
  init_project_data();
  open_master_window();
  // A settings file that could not be read was set aside at the first read.
  if (const std::string note = take_settings_notice(); !note.empty())
    GMDISPLAYMESSAGEBOX("Settings file", note, BOX_ICON_WARNING, 0);

  // Command line: a path of two or more characters, or a one-digit switch.
  const std::string_view arg = trim_right(command_line);
  debug_log = false;
  if (arg.size() >= 2) {
    open_project(arg);
    if (app_settings.project_open == 1) {
      int status = 0;
      disp_new_proj(status);
      note_project_as_on_disk();
    }
  } else if (arg.size() == 1) {
    const int value = (arg[0] >= '0' && arg[0] <= '9') ? arg[0] - '0' : 0;
    if (value == 1) open_debug_log();
  }
  if (arg.size() <= 1) debug_line("calling activate()");
  // Also after a path that did not open: without a project its controls stay greyed.
  if (app_settings.project_open != 1) {
    activate(0);
    for (int code : {kCmdNewProject, kCmdOpenProject, kCmdDocumentationEn})
      GMSETWIDGETSTATUS(icon_bar_icon(code), 1);
  }

  debug_line("calling mission()");
  mission();

  delete_backupfile();
  close_master_window();
  close_debug_log();
  return 0;
}

}  // namespace varnok
