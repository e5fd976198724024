#include "ui/e300_commands.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "core/app_settings.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "platform/system_dialogs.h"
#include "project/characterization_section.h"
#include "project/e300_export.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "thermo/fluid_record.h"
#include "thermo/lbc_coefficients.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui/panel_feed.h"
#include "ui/project_commands.h"

namespace varnok {

std::string e300_import_path = "*.data";
std::string e300_export_path = "*.data";

namespace {

constexpr std::string_view kE300Filter = "E300 Files|*.data|All Files|*.*";
constexpr int kTaskPressure = 200;  // task pressure of an imported project, display unit

void erase_widget(int& handle) {
  if (handle != 0) GMERASEWIDGET(handle);
  handle = 0;
}

// The fluid, the feeds and the settings of the imported project.
void store_imported_fluid(const e300_fluid& rec) {
  app_settings_record& s = app_settings;
  const int n = rec.ncomp;
  s.ncomp = n;
  s.eos_code = rec.eos_code;
  s.task_t = rec.t_res;
  s.t_unit = 1;
  s.task_p = kTaskPressure;
  s.task_index = 1;
  s.slimtube_cfg.sor = 0.2;
  s.slimtube_cfg.kroe = 1.0;
  s.slimtube_cfg.krge = 1.0;
  s.slimtube_cfg.pvi = 1.2;

  fluid_record& f = fluid;
  for (std::string& name : f.comp_names) name.clear();
  for (auto* v :
       {&f.tc, &f.pc, &f.omega, &f.mw, &f.zcrit, &f.vc, &f.vshift, &f.parachor, &f.crit_visc})
    v->fill(0.0);
  f.char_z.fill(1.0);
  f.kij.fill(0.0);
  f.kij_packed.fill(0.0);
  f.kij_work.fill(0.0);
  // The file names no library components: all are taken as user components.
  f.cid.fill(0);
  for (int k = 1; k <= n; ++k) {
    f.comp_names[std::size_t(k - 1)] = rec.names(k);
    f.tc(k) = rec.tc(k);
    f.pc(k) = rec.pc(k);
    f.omega(k) = rec.omega(k);
    f.mw(k) = rec.mw(k);
    f.zcrit(k) = rec.zcrit(k);
    f.vshift(k) = rec.vshift(k);
    // The file's parachors are not taken: the grid takes the correlation's,
    // not the last fluid's.
    f.parachor(k) = 0.0;
    for (int i = 1; i <= n; ++i) f.kij(i, k) = rec.bic(i, k);
  }
  fluid_shown = fluid;
  // The deck's viscosities were tuned with its own LBC coefficients; a deck
  // without them gets the correlation's, not the last project's fitted ones.
  lbc_coefficients = rec.has_lbc ? rec.lbc : lbc_default_coefficients;

  // The file gives "Oil 1" and "Gas 1"; the further oils and gases stay
  // listed as they were, and so does their number.
  feed_tables_record& ft = feed_tables;
  for (int k = 1; k <= MAXNC; ++k) {
    ft.oil_compositions(k, 1) = k <= n ? rec.z_oil(k) : 0.0;
    ft.gas_compositions(k, 1) = k <= n ? rec.z_gas(k) : 0.0;
  }
  ft.n_gas = std::max(ft.n_gas, 1);
  ft.sel_gas = 1;
  ft.sel_gas_b = 1;
  ft.gas_names[0] = "Gas 1";
  ft.n_oil = std::max(ft.n_oil, 1);
  ft.sel_oil = 1;
  ft.oil_names[0] = "Oil 1";
  for (int k = 1; k <= 3; ++k) char_page_flags(k) = true;
}

}  // namespace

void install_imported_fluid(const e300_fluid& rec) {
  // What closing a project resets (log, experiments, characterization, PVT
  // input, hydrate option, per-component data) is reset here too.
  close_project();
  store_imported_fluid(rec);
  project_name = "new.vnk";
  name_loaded_project();
  project_file_on_disk.clear();
  gui_tab_handles_record& tabs = main_widgets.tabs;
  if (tabs.text_field != 0)
    GMSETTEXTSETTING(tabs.text_field, "");
  else
    create_text_window();
  for (int* grid : {&tabs.crit_grid, &tabs.kij_grid, &tabs.gas_grid, &tabs.oil_grid,
                    &tabs.graphics_frame_1, &tabs.graphics_frame_2})
    erase_widget(*grid);
  int mode = 2;  // built from the stores just written, nothing to read back
  disp_new_proj(mode);
}

void read_e300_file(std::string_view path, int& status) {
  e300_fluid rec;
  std::string reason;
  // Whatever goes wrong inside the reader ends the import, never the
  // program: the open project is not touched before the file has been read.
  try {
    parse_e300_file(std::filesystem::path(std::string(path)), rec, reason, status);
  } catch (const std::bad_alloc&) {
    status = -1;
    reason = "The file needs more memory than is available to read it.";
  } catch (const std::exception& e) {
    status = -1;
    reason = std::string("The reader stopped on an error: ") + e.what() + ".";
  } catch (...) {
    status = -1;
    reason = "The reader stopped on an unexpected error.";
  }
  if (status != 0) {
    status = -1;
    GMDISPLAYMESSAGEBOX("Import E300 Data", "Could not import E300 file|" + reason, BOX_ICON_ERROR,
                        0);
    return;
  }
  install_imported_fluid(rec);
  // The optional keywords the file did not give, whose defaults stand.
  if (!rec.notice.empty())
    GMDISPLAYMESSAGEBOX("Import E300 Data", rec.notice, BOX_ICON_INFORMATION, 0);
  status = 0;
}

void import_e300_dialog(int& status) {
  if (open_file_dialog("Import E300 Data ", kE300Filter, "data", e300_import_path) != 0) {
    status = -1;
    return;
  }
  status = 0;
  read_e300_file(e300_import_path, status);
}

void import_e300_command(int /*code*/) {
  // A project saved is closed; after No it stays until the import installs
  // its fluid, and a cancelled or refused import leaves it.
  if (app_settings.project_open == 1) {
    const int reply = save_question("Creating new project", "Save changes to current project ?");
    if (reply == 0) return;
    if (reply == 6) close_project();
  }
  int status = 0;
  import_e300_dialog(status);
}

void export_e300_dialog(int& status) {
  status = -1;
  DialogRecord dialog;
  if (!dialog_init(kE300ExportDialog, dialog)) return;
  // OK with no unit set chosen would export nothing without a word: it is
  // refused and the dialog shown again.
  int unit_set = 0;
  while (unit_set == 0) {
    if (dialog_modal(dialog) != 1) {
      dialog_uninit(dialog);
      return;
    }
    const int ids[] = {1085, 1086, 1087, 1088};
    for (int k = 0; k < 4; ++k) {
      bool on = false;
      dialog_get_logical(dialog, ids[k], on);
      if (on && unit_set == 0) unit_set = k + 1;
    }
    if (unit_set == 0)
      GMDISPLAYINFOBOX("Export in E300 format",
                       "No export units are selected|Select Metric, Field, Lab or PVT-M.");
  }
  dialog_uninit(dialog);
  if (save_file_dialog("Export in E300 format ", kE300Filter, "data", e300_export_path) != 0)
    return;
  status = 0;
  write_e300_file(e300_export_path, unit_set, status);
}

void write_e300_file(std::string_view path, int unit_set, int& status) {
  status = -1;
  const int eos = app_settings.eos_code;
  if (!e300_eos_exportable(eos)) {
    const std::string name = eos == 4   ? "sCPA"
                             : eos == 5 ? "the water and salt model"
                                        : "this equation of state";
    GMDISPLAYMESSAGEBOX("Export project",
                        "The fluid cannot be exported in E300 format:|" + name +
                            " is not one of SRK, PR76 and PR78.",
                        BOX_ICON_ERROR, 0);
    return;
  }
  // The temperature typed in the panel is the one written, as Save takes it.
  if (!read_panel_entries()) return;
  int read_back = 0;
  get_kij_grid(read_back);
  if (read_back != 0) return;
  get_crit_grid(read_back);
  if (read_back != 0) return;  // the grid has shown what it could not read
  const int n = std::clamp(app_settings.ncomp, 0, MAXNC);
  std::vector<std::string> names;
  for (int k = 1; k <= n; ++k) names.push_back(crit_grid_text(k, 1));
  std::vector<std::string> records;
  build_e300_records(names, unit_set, records, status);
  if (status != 0) return;
  RecordWriter out;
  out.add(records);
  if (out.commit(std::filesystem::path(std::string(path))) != 0) {
    status = -1;
    GMDISPLAYINFOBOX("Error", "Could not write the file " + std::string(path));
    return;
  }
  // A value the import would refuse is named, and the export is no success.
  const std::string refusal = e300_records_refusal(records);
  if (!refusal.empty()) {
    status = -1;
    GMDISPLAYMESSAGEBOX("Export project",
                        "The file " + std::string(path) +
                            " was written, but the program cannot import it again:|" + refusal,
                        BOX_ICON_WARNING, 0);
    return;
  }
  GMDISPLAYMESSAGEBOX("Export project", "The project was sucesfully exported", BOX_ICON_QUESTION,
                      0);
}

}  // namespace varnok
