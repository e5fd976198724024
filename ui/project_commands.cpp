#include "ui/project_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "core/app_settings.h"
#include "core/file_guard.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "platform/gui_kit.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "project/project_stores.h"
#include "project/pvt_sim_input.h"
#include "project/registry_settings.h"
#include "project/value_floors.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "tasks/log_tree.h"
#include "tasks/result_chart.h"
#include "tasks/results_log.h"
#include "thermo/fluid_record.h"
#include "ui/backup_file.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/envelope_settings.h"
#include "ui/gas_commands.h"
#include "ui/kij_grid.h"
#include "ui/master_window.h"
#include "ui/mission.h"
#include "ui/panel_feed.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

std::string project_file_on_disk;

namespace {

// The project's records as last written by Save or Save as (empty when it
// has not been saved since it was opened), so that the save question is
// not asked while nothing has changed.
std::string saved_records;

// The status bar says that a save was refused, until a save, an open or a
// task succeeds.
bool not_saved_shown = false;

// The project as it would be written now, followed by the texts of the
// grids (which reach the stores only when they are read back).
std::string current_records() {
  RecordWriter out;
  build_project_records(out);
  std::string text = out.text();
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  for (int grid : {tabs.crit_grid, tabs.kij_grid, tabs.oil_grid, tabs.gas_grid, tabs.water_grid}) {
    text += "|grid\n";
    if (grid == 0) continue;
    for (int c = 1; c <= MAXNC; ++c)
      for (int r = 1; r <= MAXNC; ++r) {
        double value = 0.0;
        std::string cell;
        GMENQCELLSETTING(grid, c, r, value, cell);
        text += cell;
        text += '\n';
      }
  }
  return text;
}

constexpr std::string_view kProjectFilter = "*.vnk|VNK Files|*.*|All Files";
constexpr std::string_view kHydrateTitle = "PT envelope and Hydrate curve";

bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return a == b;
}

std::string joined_path(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

void set_title_text(std::string_view text) { set_main_title(text, static_cast<int>(text.size())); }

void set_task_title_text(std::string_view text) {
  set_task_title(text, static_cast<int>(text.size()));
}

void erase(int& widget) {
  GMERASEWIDGET(widget);
  widget = 0;
}

// A name that holds what a save never replaces (a pipe, a device, a
// folder, or a link to one): the box names it.
bool refused_not_plain(const std::string& path, bool offer_save_as) {
  const std::string what = not_plain_file(path);
  if (what.empty()) return false;
  std::string text =
      path + "||is " + what + ", not a project file; the project is not saved there.";
  if (offer_save_as) text += "|Use Save project as to save it under another name.";
  GMDISPLAYMESSAGEBOX("Error while saving file", text, BOX_ICON_ERROR, 0);
  return true;
}

void missing_file_box() {
  GMDISPLAYMESSAGEBOX("Requested file does not exist",
                      "The requested file name is not valid or does not exist!", BOX_ICON_QUESTION,
                      0);
}

// A name that is no project file to open: a folder is named as one, since
// "does not exist" would send the user looking for something that is there.
void not_a_file_box(const std::string& path) {
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_directory(path, ec)) {
    GMDISPLAYMESSAGEBOX("Requested file is a folder",
                        path + "||is a folder, not a project file.|Choose a project file in it.",
                        BOX_ICON_ERROR, 0);
    return;
  }
  if (const std::string what = not_plain_file(path); !what.empty()) {
    GMDISPLAYMESSAGEBOX("Requested file is no project file",
                        path + "||is " + what + ", not a project file.", BOX_ICON_ERROR, 0);
    return;
  }
  missing_file_box();
}

// reason: why the write failed, as the file writer found it.
void write_failed_box(const std::string& path, const std::string& reason) {
  std::string text = "The project could not be written to||" + path;
  if (!reason.empty()) {
    text += "||" + reason + ".";
    text[text.size() - reason.size() - 1] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
  }
  GMDISPLAYMESSAGEBOX("Error while saving file", text, BOX_ICON_ERROR, 0);
}

// What a project leaves behind in the stores; emptied on close and before
// every load, so nothing of one project shows up in the next.
void clear_project_stores() {
  app_settings.project_open = 0;
  project_file_on_disk.clear();
  saved_records.clear();
  char_input.characterized = 0;
  pvt_exp = pvt_exp_record{};
  res_specs = res_specs_record{};
  reset_log();
  clear_experiments();
  fluid_record& f = fluid;
  for (std::string& name : f.comp_names) name.clear();
  f.tc.fill(0.0);
  f.pc.fill(0.0);
  f.omega.fill(0.0);
  f.mw.fill(0.0);
  f.zcrit.fill(0.0);
  f.vc.fill(0.0);
  f.vshift.fill(0.0);
  f.char_z.fill(1.0);
  f.kij_packed.fill(0.0);
  f.kij_work.fill(0.0);
  f.kij.fill(0.0);
  f.cid.fill(0);
  f.parachor.fill(0.0);
  f.crit_visc.fill(0.0);
  fluid_shown = fluid;
  feed_tables.aqueous_compositions.fill(0.0);
  set_pore_radius(1.0);
  hydrate_option = false;
}

// What a load empties and fills, kept while a file is read, so that a file
// that does not open leaves the project open before, and its stores, as
// they were.
struct OpenProjectStores {
  project_body_stores body;
  std::string path, on_disk, records;
  char_input_record chars;
  pvt_exp_record pvt;
  res_specs_record res;
  results_log_record log;
  Vec<exp_record, EXP_CAPACITY> exps;
  int n_exps = 0;
  double radius = 1.0;
  bool hydrate = false;
  int hyd_type = 1;
  Vec<bool, 3> char_flags;
  viscosity_input_record visc;

  void take() {
    body.take();
    path = file_path;
    on_disk = project_file_on_disk;
    records = saved_records;
    chars = char_input;
    pvt = pvt_exp;
    res = res_specs;
    log = results_log;
    exps = exp_records;
    n_exps = exp_count;
    radius = pore_radius;
    hydrate = hydrate_option;
    hyd_type = hydrate_type;
    char_flags = char_page_flags;
    visc = viscosity_input;
  }
  void put_back() const {
    body.put_back();
    file_path = path;
    project_file_on_disk = on_disk;
    saved_records = records;
    char_input = chars;
    pvt_exp = pvt;
    res_specs = res;
    results_log = log;
    exp_records = exps;
    exp_count = n_exps;
    set_pore_radius(radius);
    hydrate_option = hydrate;
    hydrate_type = hyd_type;
    char_page_flags = char_flags;
    viscosity_input = visc;
  }
};

// Reads the project file at path. When it opens, the pages of the project
// open before are erased (its stores are already replaced); when it does
// not, that project stays open as it was. True when the file was read.
bool load_in_place_of_open_project(const std::string& path) {
  const bool replacing = app_settings.project_open == 1;
  WidgetProp title;
  GMENQWIDGETPROP(main_widgets.master, title);
  auto kept = std::make_unique<OpenProjectStores>();
  kept->take();
  file_path = path;
  int status = 0;
  load_project_file(status);
  if (status != 0) {
    kept->put_back();
    // The reader's failure leaves the title of no project.
    if (replacing) set_title_text(title.title);
    return false;
  }
  if (replacing) erase_project_pages();
  set_project_title(path);
  return true;
}

void select_list_entry(int list, int n) {
  if (n >= 1) GMSETLISTENTRY(list, 2, n);
}

std::string feed_name(const std::string& stored, std::string_view kind, int k) {
  if (!trim(stored).empty()) return std::string(trim(stored)).substr(0, 6);
  return std::string(kind) + " " + std::to_string(k);
}

// A name that does not end in ".vnk" (in any case, as the Open dialog's
// filter takes it) gets it, so that the filter shows the file: "Oil 1.5 bar"
// has no extension of ours.
std::string with_project_extension(const std::string& name) {
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".vnk") return name;
  }
  std::string base = name;
  if (!base.empty() && base.back() == '.') base.pop_back();
  return base + ".vnk";
}

// What each file this copy read or wrote as a project held then, so that
// Save can tell a change another program made since.
std::map<std::string, FileStamp> disk_stamps;

void note_disk_stamp(const std::string& path) { disk_stamps[path] = file_stamp(path); }

bool changed_by_another_program(const std::string& path) {
  const auto known = disk_stamps.find(path);
  return known != disk_stamps.end() && file_changed_since(path, known->second);
}

void tidy_folder_of(const std::string& path) {
  tidy_temporaries(std::filesystem::path(path).parent_path().string());
}

// Reads every grid back; false when the critical-properties grid cannot be read.
bool read_grids_back() {
  if (!read_panel_entries()) return false;  // a T or P that is no number is named
  int status = 0;
  get_crit_grid(status);
  if (status != 0) return false;
  get_kij_grid(status);
  if (status != 0) return false;
  get_fluid_grids(status);
  return status == 0;
}

// True when the project was saved here and neither the stores nor the grids
// differ from what was written then.
bool unchanged_since_save() {
  if (saved_records.empty() || !same_file(file_path, project_file_on_disk)) return false;
  return current_records() == saved_records;
}

// Why the project as it stands would not open again whole (the values the
// project reader refuses, in every section it writes), or empty when it
// can be written.
std::string save_refusal() {
  if (std::string why = project_save_refusal(); !why.empty()) return why;
  for (int i = 1; i <= std::clamp(exp_count, 0, EXP_CAPACITY); ++i)
    if (std::string why = exp_record_refusal(exp_records(i)); !why.empty())
      return "Experiment " + std::to_string(i) + " (" + std::string(trim(exp_records(i).name)) +
             "): " + why;
  return visc_input_refusal();
}

// Says why the project cannot be written; true when it can.
bool project_can_be_saved() {
  const std::string why = save_refusal();
  if (why.empty()) return true;
  GMDISPLAYMESSAGEBOX("Error while saving file",
                      why + "|The project could not be opened again and is not saved.",
                      BOX_ICON_ERROR, 0);
  return false;
}

}  // namespace

void note_project_as_on_disk() {
  if (app_settings.project_open == 1 && same_file(file_path, project_file_on_disk))
    saved_records = current_records();
  clear_not_saved_notice();
}

void clear_not_saved_notice() {
  if (not_saved_shown) GMSETSTATUSBARTEXT(main_widgets.status_bar, 1, "");
  not_saved_shown = false;
}

bool recent_file_exists(int code) {
  const int k = code - 8999;
  if (k < 1 || k > kRecentFiles) return false;
  return file_exists(std::string(trim_right(recent_files_list.files(k))));
}

void load_project_file(int& status) {
  // Taken before the read: a change made while it reads is found at Save.
  const std::string read_path = file_path;
  const FileStamp as_read = file_stamp(read_path);
  clear_project_stores();
  read_project_file(12, status);
  if (status == 0) {
    project_file_on_disk = file_path;
    forget_damaged_backup();
  }
  // What the load repaired or could not read, before anything is saved over it.
  if (status == 0 && !load_notices.empty()) {
    std::string text;
    // A blank line between notices: each may wrap over several lines.
    for (const std::string& line : load_notices) text += (text.empty() ? "" : "||") + line;
    GMDISPLAYMESSAGEBOX("Loading project", text, BOX_ICON_WARNING, 0);
  }
  if (status == 0) {
    disk_stamps[read_path] = as_read;
    tidy_folder_of(read_path);
  }
}

void load_project_text(std::string_view text, int& status) {
  clear_project_stores();
  TextRecords records(text);
  read_project_file(records, status);
  if (status == 0) forget_damaged_backup();
}

void set_project_title(std::string_view path) {
  title_buffer = std::string(trim_right(program_title)) + "  -  " + std::string(trim_right(path));
  set_title_text(title_buffer);
}

void set_project_path(std::string_view path) {
  file_path = std::string(trim_right(path));
  project_name = file_path;
  project_file_on_disk.clear();
  set_project_title(file_path);
}

void name_loaded_project() {
  std::string name = std::filesystem::path(std::string(trim(project_name))).filename().string();
  if (name.size() > 79) name.resize(79);
  file_path = joined_path(folder_buffer, name);
  project_file_on_disk.clear();
  set_project_title(file_path);
}

void disp_new_proj(int& status) {
  main_widgets_record& mw = main_widgets;
  app_settings_record& s = app_settings;
  feed_tables_record& ft = feed_tables;
  // Grids and trees of the project
  disp_crit_prop(status);
  disp_kij(status);
  disp_fluid_grids(status);
  build_log_tree();
  build_exp_tree();
  normalize_feed(status);
  // The count agrees with the grids before activate can hold the window
  // with its warning on too few components.
  select_list_entry(mw.ncomp_list, s.ncomp);
  // The project is open: its controls come on
  s.project_open = 1;
  activate(1);
  // The component count list
  GMSETWIDGETSTATUS(mw.ncomp_list, 1);
  select_list_entry(mw.ncomp_list, s.ncomp);
  // Feed lists of the panel
  // Gases are known by position: no label a project before left stays.
  fill_panel_gas_lists();
  GMSETLISTENTRY(mw.oil_list, -2);
  const int n_oil = std::clamp(ft.n_oil, 0, kFeedCols);
  for (int k = 1; k <= n_oil; ++k)
    GMSETLISTENTRY(mw.oil_list, 0, 0, feed_name(ft.oil_names[std::size_t(k - 1)], "Oil", k));
  select_list_entry(mw.oil_list, n_oil >= 1 ? 1 : 0);
  GMSETWIDGETSTATUS(mw.oil_list, 0);
  // The first oil, the first task, the task's T and P and the first page
  GMSETWIDGETSTATUS(mw.oil_toggle, 2);
  GMSETWIDGETSTATUS(mw.task_toggles(1), 2);
  GMSETVALUESETTING(mw.t_entry, s.task_t);
  GMSETVALUESETTING(mw.p_entry, s.task_p);
  GMSETWIDGETSTATUS(mw.tabs.crit_page, 2);
  // Lists showing the project's model, count and units
  select_list_entry(mw.eos_list, s.eos_code);
  select_list_entry(mw.ncomp_list, s.ncomp);
  select_list_entry(mw.t_unit_list, s.t_unit);
  select_list_entry(mw.p_unit_list, s.p_unit);
  // Task toggles, the first on, and the pore radius
  for (int toggle : mw.task_toggles) GMSETWIDGETSTATUS(toggle, 1);
  GMSETWIDGETSTATUS(mw.task_toggles(1), 2);
  GMSETVALUESETTING(mw.pore_entry, pore_radius);
  // What the model allows
  on_eos_changed();
}

void close_project() {
  app_settings_record& s = app_settings;
  if (s.project_open == 0) return;
  main_widgets_record& mw = main_widgets;
  // The project's pages go
  erase_project_pages();
  // Its stores, its backup and its title
  clear_project_stores();
  forget_damaged_backup();
  set_title_text(program_title);
  // Without a project its controls are greyed, as at start-up.
  activate(0);
  for (int code : {kCmdNewProject, kCmdOpenProject, kCmdDocumentationEn})
    GMSETWIDGETSTATUS(icon_bar_icon(code), 1);
  GMDRAWWINDOW(mw.master);
}

void erase_project_pages() {
  main_widgets_record& mw = main_widgets;
  gui_tab_handles_record& tabs = mw.tabs;
  set_task_title_text("Phase envelope");
  for (int code : {kCmdNewProject, kCmdOpenProject, kCmdDocumentationEn})
    GMSETWIDGETSTATUS(icon_bar_icon(code), 1);
  // The pages' widgets, in the order they were made for the project.
  erase(tabs.crit_grid);
  erase(tabs.kij_grid);
  erase(tabs.graphics_frame_1);
  erase(tabs.graphics_frame_2);
  // The emptied pages lose the titles of the charts they held.
  for (int page : {tabs.graphics_page_1, tabs.graphics_page_2})
    if (page != 0) set_page_tab_title(page, "Graphics");
  erase(tabs.text_field);
  erase(tabs.oil_grid);
  erase(tabs.gas_grid);
  erase(tabs.water_grid);
  erase(tabs.log_tree);
  erase(tabs.exp_tree);
  for (int i = 1; i <= kResultSlots; ++i) {
    erase(mw.result_widgets(i));
    mw.result_frames(i) = 0;
  }
}

bool open_project(std::string_view path) {
  std::string folder, chosen;
  if (!trim(path).empty()) {
    chosen = std::string(trim_right(path));
    // From the command line: the folder of the file becomes the current one.
    folder = std::filesystem::path(chosen).parent_path().string();
  } else {
    int status = 0;
    folder = folder_buffer;
    get_current_dir_reg(folder, status);
    std::string name;
    GMFILEBROWSER(name, folder, kProjectFilter, 0, "Open Project");
    if (trim(name).empty()) return false;
    chosen = joined_path(folder, name);
  }
  if (!file_exists(chosen)) {
    not_a_file_box(chosen);
    return false;
  }
  int status = 0;
  if (!folder.empty()) set_current_dir_reg(folder, status);
  if (!load_in_place_of_open_project(chosen)) return false;
  // Only a file that opened is remembered.
  add_recent_file(chosen);
  rebuild_recent_menu();
  GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 1);
  if (hydrate_option) set_task_title_text(kHydrateTitle);
  app_settings.project_open = 1;
  return true;
}

void open_recent_file(int code) {
  const int k = code - 8999;
  if (k < 1 || k > kRecentFiles) return;
  const std::string path(trim_right(recent_files_list.files(k)));
  if (!file_exists(path)) {
    not_a_file_box(path);
    return;
  }
  int status = 0;
  set_current_dir_reg(std::filesystem::path(path).parent_path().string(), status);
  if (!load_in_place_of_open_project(path)) return;
  add_recent_file(path);
  rebuild_recent_menu();
  GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 1);
  int mode = 0;
  disp_new_proj(mode);
  if (hydrate_option) set_task_title_text(kHydrateTitle);
  note_project_as_on_disk();
}

void rebuild_recent_menu() {
  main_widgets_record& mw = main_widgets;
  for (int& entry : mw.recent_menu) erase(entry);
  erase(mw.previous_files_entry);
  int status = 0;
  read_recent_files(status);
  mw.recent_count = std::clamp(recent_files_list.count, 0, kRecentFiles);
  for (int i = 1; i <= mw.recent_count; ++i)
    mw.recent_menu(i) = GMCREATEMENUENTRY(
        mw.menus(1), std::string(trim_right(recent_files_list.files(i))), 0, 9000 + i - 1);
}

void save_project(int& status) {
  check_comp_names(status);
  if (status != 0) return;
  status = -1;
  if (!read_grids_back()) return;
  if (!project_can_be_saved()) return;
  if (refused_not_plain(file_path, true)) return;
  if (is_read_only_file(file_path)) {
    GMDISPLAYMESSAGEBOX("Error while saving file",
                        file_path +
                            "||is read-only; the project is not saved there.|Use Save project "
                            "as to save it under another name.",
                        BOX_ICON_ERROR, 0);
    return;
  }
  // A project never saved here must not silently replace a file that
  // happens to carry its name, nor its own file another copy of the
  // program or another program saved meanwhile.
  if (file_exists(file_path) && !same_file(file_path, project_file_on_disk)) {
    if (GMDISPLAYMESSAGEBOX("File exists", "Replace existing file ?", BOX_ICON_QUESTION, 3) != 6)
      return;
  } else if (file_exists(file_path) && changed_by_another_program(project_file_on_disk)) {
    if (GMDISPLAYMESSAGEBOX(
            "File changed",
            file_path + " was changed by another program since it was opened. Replace it?",
            BOX_ICON_QUESTION, 3) != 6) {
      // Said where the task state is shown, which would go on saying "Ready".
      GMSETSTATUSBARTEXT(main_widgets.status_bar, 1, "Not saved: " + file_path);
      not_saved_shown = true;
      return;
    }
  }
  std::string reason;
  write_project_file(status, reason);
  if (status != 0) {
    status = -1;
    write_failed_box(file_path, reason);
    return;
  }
  clear_not_saved_notice();
  project_file_on_disk = file_path;
  note_disk_stamp(file_path);
  tidy_folder_of(file_path);
  saved_records = current_records();
  remove_damaged_backup();
}

void save_project_as() {
  if (app_settings.project_open == 0) return;
  int status = 0;
  std::string folder = folder_buffer;
  get_current_dir_reg(folder, status);
  std::string target;
  for (;;) {
    std::string name;
    GMFILEBROWSER(name, folder, kProjectFilter, 1, "Save Project As");
    if (trim(name).empty()) return;
    if (!read_grids_back()) return;
    if (!project_can_be_saved()) return;
    target = joined_path(folder, with_project_extension(name));
    if (refused_not_plain(target, false)) continue;
    if (!file_exists(target)) break;
    if (GMDISPLAYMESSAGEBOX("File exists", "Replace existing file ?", BOX_ICON_QUESTION, 3) == 6)
      break;
  }
  // The project takes the new name only once the file holds it.
  std::string reason;
  write_project_file(target, target, status, reason);
  if (status != 0) {
    write_failed_box(target, reason);
    return;
  }
  project_name = target;
  file_path = target;
  project_file_on_disk = target;
  note_disk_stamp(target);
  tidy_folder_of(target);
  saved_records = current_records();
  remove_damaged_backup();
  set_project_title(file_path);
  if (results_log.log_cat_at[0] != 0) GMSETTREEVIEWLABEL(results_log.log_cat_at[0], project_name);
  set_current_dir_reg(folder, status);
  clear_not_saved_notice();
}

int save_question(std::string_view title, std::string_view text) {
  // Nothing to save: the file written last holds the project as it is.
  if (unchanged_since_save()) return 7;
  int reply = 0;
  GUIMSG(title, text, BOX_ICON_QUESTION, 4, reply);
  if (reply == 1) return 0;
  if (reply == 6) {
    save_project(mission_status);
    return mission_status == 0 ? 6 : 0;
  }
  return 7;
}

}  // namespace varnok
