#include "ui/master_window.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/comparison/compare_experiments.h"
#include "experiments/pvt_input_dialog.h"
#include "platform/gui_kit.h"
#include "platform/system_dialogs.h"
#include "project/registry_settings.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/input_check.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "ui/panel_feed.h"
#include "viscosity/viscosity_dialog.h"

namespace varnok {
namespace {

// A menu entry: text, mnemonic, callback; text null marks a separator.
struct MenuItem {
  const char* text;
  char mnemonic;
  int code;
};
constexpr MenuItem kBar{nullptr, 0, 0};

struct MenuDef {
  const char* title;
  char mnemonic;
  std::vector<MenuItem> items;
};

// The menu bar, left to right; the recent files follow the File menu's last separator.
const std::vector<MenuDef>& menu_table() {
  static const std::vector<MenuDef> menus = {
      {"File",
       'F',
       {{"New project", 'N', kCmdNewProject},
        {"Open project", 'O', kCmdOpenProject},
        kBar,
        {"Save project", 'S', kCmdSaveProject},
        {"Save project as", 'A', kCmdSaveProjectAs},
        {"Save text to file", 't', kSaveTextCode},
        kBar,
        {"Close project", 'C', kCmdCloseProject},
        {"Print", 'P', kPrintCode},
        kBar,
        {"Exit", 'x', kCmdExit},
        kBar}},
      {"Edit", 'E', {{"Copy", 'C', kCmdCopy}}},
      {"Tools",
       'T',
       {{"Normalize feed", 'N', kCmdNormalizeFeed},
        kBar,
        {"Add new injection gas", 'A', kCmdAddGas},
        {"Remove gas", 'R', kCmdRemoveGas},
        kBar,
        {"Characterize fluid", 'f', kCmdCharacterize},
        kBar,
        {"Export (E300 format)", 'E', kCmdExportE300},
        {"Import (E300 format)", 'I', kCmdImportE300},
        kBar,
        {"Lump fluid", 'L', kCmdLumpFluid}}},
      {"Settings",
       'S',
       {{"Config slimtube", 'C', kCmdSlimtubeConfig},
        {"Config phase env.", 'P', kCmdEnvelopeConfig},
        kBar,
        {"PVT experiments", 'E', kCmdPvtExperiments},
        {"Viscosity calculations", 'V', kCmdViscositySettings},
        {"Set viscosity model", 'S', kCmdViscosityModel},
        kBar,
        {"Volume translation", 'X', kCmdVolumeTranslation},
        {"Select units", 'U', kCmdUnits},
        {"STD conditions", 'T', kCmdStdConditions},
        kBar,
        {"View CPA parameters", 'v', kCmdCpaParameters},
        {"Select CPA combining rule", 'r', kCmdCpaCombiningRule},
        kBar,
        {"Select hydrate type", 'h', kCmdHydrateType},
        kBar,
        {"Set pore radius", 'p', kCmdPoreRadius}}},
      {"Run",
       'u',
       {{"Process task", 'P', kCmdProcessTask},
        kBar,
        {"Simulate experiment(s)", 'S', kCmdSimulateExperiments}}},
      {"Exp. data",
       'x',
       {{"Set Tres, Pres and Psat ", 'S', kCmdResTempPsat},
        kBar,
        {"Add experiment", 'A', kCmdAddExperiment},
        {"Edit experiment", 'E', kCmdEditExperiment},
        {"Delete experiment", 'D', kCmdDeleteExperiment},
        kBar,
        {"Clear graphics", 'C', kCmdClearGraphics}}},
      {"Regression",
       'R',
       {{"Select strategy", 'Y', kCmdRegressionStrategy},
        {"Select parameters", 'S', kCmdRegressionParameters},
        {"Select weights", 'W', kCmdRegressionWeights},
        kBar,
        {"Match Psat", 'M', kCmdMatchPsat},
        {"Regress selected data", 'R', kCmdRegressSelected}}},
      {"Log file",
       'L',
       {{"View log", 'V', kCmdViewLog},
        {"Rename log", 'R', kCmdRenameLog},
        {"Del log entry", 'D', kCmdDeleteLogEntry},
        kBar,
        {"Clear log", 'L', kCmdClearLog}}},
      {"Help",
       'H',
       {{"About Varnok", 'A', kCmdAbout},
        {"Documentation (EN)", 'E', kCmdDocumentationEn},
        {"Documentation (CH)", 'C', kCmdDocumentationCh},
        kBar,
        {"Visit Brenvik", 'V', kCmdWebPage}}},
  };
  return menus;
}

struct IconDef {
  int x;
  const char* name;
  const char* tooltip;
  int code;
};

// The icon bar, 20 x 19 pixels each at y 2; the first six are the kit's standard icons.
constexpr IconDef kIcons[] = {
    {2, "Mstd1001", "Create new project ", kCmdNewProject},
    {26, "Mstd1002", "Open project", kCmdOpenProject},
    {50, "MSTD1003", "Save project", kCmdSaveProject},
    {74, "MSTD1005", " Copy  ", kCmdCopy},
    {98, "Mstd1008", "Documentation", kCmdDocumentationEn},
    {122, "Mstd1007", "Print", kPrintCode},
    {146, "process", "Process task ", kCmdProcessTask},
    {166, "normz", "Normalize feed", kCmdNormalizeFeed},
    {187, "scfg", "Slimtube configuration", kCmdSlimtubeConfig},
    {208, "saveTasF", "Save text as file", kSaveTextCode},
    {229, "pc", "Config envelope calculation", kCmdEnvelopeConfig},
    {250, "addgas", "Add new injection gas", kCmdAddGas},
    {271, "char", "Characterize a reservoir fluid", kCmdCharacterize},
    {292, "pvt", "Edit PVT experiment", kCmdPvtExperiments},
    {313, "visc", "Edit viscosity calculation", kCmdViscositySettings},
};

// Menu entries that sCPA projects cannot use.
constexpr int kNotUnderCpa[] = {
    kCmdSimulateExperiments, kCmdAddExperiment,        kCmdEditExperiment,    kCmdDeleteExperiment,
    kCmdRegressionStrategy,  kCmdRegressionParameters, kCmdRegressionWeights, kCmdMatchPsat,
    kCmdRegressSelected,     kCmdCharacterize,         kCmdSlimtubeConfig,    kCmdPvtExperiments,
    kCmdViscositySettings,   kCmdViscosityModel};

bool component_warning_shown = false;

// The task panel: under the icon bar, as wide as the room left of the tab
// box; its content ends at the lists' right edge and below the "Process
// task" button, which leaves its scroll bar 10 pixels.
constexpr int kTaskPanelTop = 25;
constexpr int kTaskPanelWidth = 302;
constexpr int kTaskContentWidth = 292;
constexpr int kTaskContentHeight = 660 - kTaskPanelTop;

// The tab box, as the window's width leaves it, down to the window's edge.
constexpr int kTabBoxX = 302;
constexpr int kTabBoxY = 25;
constexpr int kTabBoxMarginBottom = 6;

// The icon bar right of the pore-radius field: the progress bar, then the
// "Pause" and "Abort" toggles at the window's right edge.
constexpr int kPoreEntryEnd = 590;
constexpr int kBarGap = 8;
constexpr int kToggleWidth = 120;
constexpr int kNarrowToggleWidth = 64;
constexpr int kLeastBarWidth = 80;

void set_geometry(int widget, int x, int y, int width, int height) {
  if (widget == 0) return;
  WidgetProp prop;
  GMENQWIDGETPROP(widget, prop);
  prop.x = x;
  prop.y = y;
  prop.width = std::max(width, 0);
  prop.height = std::max(height, 0);
  GMSETWIDGETPROP(widget, prop);
}

void fit_to_page(int widget, int page) {
  if (widget == 0 || page == 0) return;
  WidgetProp prop;
  GMENQWIDGETPROP(widget, prop);
  const PageRoom room = page_room(page, prop.x, prop.y);
  set_geometry(widget, prop.x, prop.y, room.width, room.height);
}

// The progress bar and its toggles keep clear of the pore-radius field: in a
// narrow window the toggles narrow first, then the bar.
void place_progress(int width) {
  main_widgets_record& mw = main_widgets;
  const int room = width - kPoreEntryEnd - 4 * kBarGap;
  const int toggle = std::clamp((room - kLeastBarWidth) / 2, kNarrowToggleWidth, kToggleWidth);
  const int bar = std::max(room - 2 * toggle, 0);
  const int bar_x = kPoreEntryEnd + kBarGap;
  set_geometry(mw.progress_bar, bar_x, 5, bar, 15);
  const int pause_x = bar_x + bar + kBarGap;
  set_geometry(mw.panel.pause, pause_x, 1, toggle, 24);
  set_geometry(mw.panel.abort, pause_x + toggle + kBarGap, 1, toggle, 24);
}

void set_states(std::initializer_list<int> widgets, int state) {
  for (int w : widgets) GMSETWIDGETSTATUS(w, state);
}

void set_icons(std::initializer_list<int> codes, int state) {
  for (int code : codes) GMSETWIDGETSTATUS(icon_bar_icon(code), state);
}

void set_entries(std::initializer_list<int> codes, int state) {
  for (int code : codes) GMSETWIDGETSTATUS(menu_entry(code), state);
}

int list_with(int parent, int x, int y, int width, int height, int code,
              std::initializer_list<const char*> entries, int selected) {
  int list = GMCREATECOMBOBOX(parent, x, y, width, height, code);
  for (const char* e : entries) GMSETLISTENTRY(list, 0, 0, e);
  if (selected >= 1) GMSETLISTENTRY(list, 2, selected);
  return list;
}

void set_title(int widget, std::string_view text, int length) {
  WidgetProp prop;
  GMENQWIDGETPROP(widget, prop);
  const std::size_t n = length < 0 ? 0 : static_cast<std::size_t>(length);
  prop.title = std::string(trim_right(text.substr(0, std::min(n, text.size()))));
  GMSETWIDGETPROP(widget, prop);
}

void build_menus() {
  main_widgets_record& mw = main_widgets;
  mw.menu_bar = GMCREATEMENUBAR(mw.master);
  mw.menu_entries.clear();
  int m = 0;
  for (const MenuDef& def : menu_table()) {
    int menu = GMCREATEPULLDOWNMENU(mw.menu_bar, def.title, def.mnemonic);
    mw.menus(++m) = menu;
    for (const MenuItem& item : def.items) {
      if (item.text == nullptr)
        GMCREATEMENUSEPARATOR(menu);
      else
        mw.menu_entries[item.code] = GMCREATEMENUENTRY(menu, item.text, item.mnemonic, item.code);
    }
  }
  // The remembered project files after the File menu's last separator.
  int status = 0;
  read_recent_files2(status);
  mw.recent_menu.fill(0);
  mw.recent_count = std::clamp(recent_files_list.count, 0, kRecentFiles);
  for (int i = 1; i <= mw.recent_count; ++i)
    mw.recent_menu(i) =
        GMCREATEMENUENTRY(mw.menus(1), std::string(trim_right(recent_files_list.files(i))), 0,
                          kCmdRecentFile + i - 1);
  mw.previous_files_entry =
      mw.recent_count == 0 ? GMCREATEMENUENTRY(mw.menus(1), "Previous files ", 0, 0) : 0;
}

}  // namespace

void reset_component_warning() { component_warning_shown = false; }

void create_main_window() {
  main_widgets_record& mw = main_widgets;
  // Created untitled and titled through set_main_title, as every later title is.
  mw.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "", "AAA", 1200);
  set_main_title(program_title, static_cast<int>(program_title.size()));
  GMDRAWWINDOW(mw.master);
  GMSETWIDGETSTATUS(mw.master, -1);  // hidden until start-up ends
  build_menus();
  set_entries({kSaveTextCode, kCmdSaveProject, kCmdSaveProjectAs, kCmdCloseProject}, 0);
  set_entries({kCmdOpenProject}, 1);
}

void build_main_panel() {
  main_widgets_record& mw = main_widgets;
  const app_settings_record& s = app_settings;
  WidgetProp win;
  GMENQWIDGETPROP(mw.master, win);
  mw.main_panel = GMCREATEPANEL(mw.master, 0, 0, win.width, win.height);
  mw.icon_panel = GMCREATEPANEL(mw.main_panel, 0, 0, win.width, 24);

  mw.icons.clear();
  for (const IconDef& icon : kIcons)
    mw.icons[icon.code] =
        GMCREATEICON(mw.icon_panel, icon.x, 2, 20, 19, icon.name, icon.tooltip, icon.code);

  mw.pore_label = GMCREATETEXTENTRY(mw.icon_panel, 380, 1, 120, 20, "||    Pore radius (m)");
  // No lower limit in the entry itself: the main loop refuses a radius below
  // 5e-9 m with its message, which a silent clamp would never let appear.
  mw.pore_entry = GMCREATEVALUEENTRY(mw.icon_panel, 510, 2, 80, 20, pore_radius, 8, -1, -1e300,
                                     1e300, kCmdPoreRadiusEntry);
  // A text that is no number is refused as soon as it is typed, like a
  // radius below the limit.
  set_entry_acts_on_bad(mw.pore_entry, true);

  set_icons({kPrintCode, kCmdSaveProject, kCmdCopy, kCmdNormalizeFeed, kCmdSlimtubeConfig,
             kCmdEnvelopeConfig, kSaveTextCode, kCmdAddGas, kCmdCharacterize, kCmdProcessTask,
             kCmdPvtExperiments, kCmdViscositySettings},
            0);
  set_entries({kPrintCode, kCmdCharacterize}, 0);

  // Task panel: the positions below are those on the main panel; the panel
  // begins under the icon bar and scrolls where the window is too short for
  // it, so that "Process task" and the feed stay reachable.
  mw.task_panel =
      create_scroll_panel(mw.main_panel, 0, kTaskPanelTop, kTaskPanelWidth,
                          win.height - kTaskPanelTop, kTaskContentWidth, kTaskContentHeight);
  const int panel = mw.task_panel;
  auto y_at = [](int y) { return y - kTaskPanelTop; };
  // The label as wide as its text in the kit's font; the list after it
  // keeps its right edge in line with the lists below.
  int eos_label_width = 0;
  GMENQTEXTLENGTH("Equation of state", eos_label_width);
  eos_label_width = std::max(100, eos_label_width + 4);
  const int eos_list_x = std::max(130, 23 + eos_label_width + 4);
  GMCREATETEXTENTRY(panel, 23, y_at(30), eos_label_width, 20, "Equation of state");
  mw.eos_list = list_with(
      panel, eos_list_x, y_at(30), 291 - eos_list_x, 100, kCmdEosList,
      {"Soave-Redlich-Kwong", "Peng-Robinson 1976", "Peng-Robinson 1978", "sCPA"}, s.eos_code);
  GMCREATETEXTENTRY(panel, 23, y_at(60), 250, 20, "Number of components");
  mw.ncomp_list = GMCREATECOMBOBOX(panel, 237, y_at(60), 55, 250, kCmdComponentCount);
  for (const std::string& label : ncomp_labels) GMSETLISTENTRY(mw.ncomp_list, 0, 0, label);
  if (s.ncomp >= 1) GMSETLISTENTRY(mw.ncomp_list, 2, s.ncomp);
  GMCREATETEXTENTRY(panel, 23, y_at(90), 80, 20, "Temperature");
  mw.t_unit_list =
      list_with(panel, 237, y_at(90), 55, 250, kCmdTemperatureUnit, {"K", "F", "C", "R"}, s.t_unit);
  mw.t_entry = GMCREATEVALUEENTRY(panel, 167, y_at(89), 65, 26, s.task_t, 10, 2, -1e300, 1e300,
                                  kCmdTemperatureEntry);
  GMCREATETEXTENTRY(panel, 23, y_at(120), 80, 20, "Pressure");
  mw.p_entry = GMCREATEVALUEENTRY(panel, 167, y_at(119), 65, 26, s.task_p, 10, 3, -1e300, 1e300,
                                  kCmdPressureEntry);
  mw.p_unit_list = list_with(panel, 237, y_at(120), 55, 150, kCmdPressureUnit,
                             {"atm", "psi", "bar", "MPa"}, s.p_unit);

  // Tall enough for its twelve toggles, one layout-grid row each.
  int unit_w = 0, unit_h = 0;
  GMENQGUIGRID(unit_w, unit_h);
  const int task_box_height = std::max(200, (kTaskCount + 1) * unit_h + 5);
  // Wide enough for the longest task title, "PT envelope and Hydrate curve".
  mw.task_box = GMCREATERADIOBOX(panel, 4, y_at(150), 270, task_box_height, "Task selection");
  mw.feed_box = GMCREATERADIOBOX(panel, 2, y_at(485), 200, 60, "Feed selection");
  mw.oil_toggle = GMCREATETOGGLEBUTTON(mw.feed_box, 25, 25, 60, 30, "Oil", 0, s.feed_type == 1);
  mw.gas_toggle = GMCREATETOGGLEBUTTON(mw.feed_box, 105, 25, 60, 30, "Gas", 0, s.feed_type == 2);
  mw.oil_list = GMCREATECOMBOBOX(panel, 25, y_at(545), 75, 145);
  mw.gas_a_list = GMCREATECOMBOBOX(panel, 105, y_at(545), 70, 145);
  mw.gas_a_label = GMCREATETEXTENTRY(panel, 180, y_at(545), 75, 20, "Gas A");
  mw.gas_b_list = GMCREATECOMBOBOX(panel, 105, y_at(575), 70, 145);
  mw.gas_b_label = GMCREATETEXTENTRY(panel, 180, y_at(580), 75, 20, "Gas B");
  mw.process_button = GMCREATEPUSHBUTTON(panel, 75, y_at(625), 120, 25, "Process task",
                                         "Run selected task", kCmdProcessTask);

  // Task toggles, placed in layout-grid units.
  GMSETGUIGRIDMODE(1);
  for (int t = 1; t <= kTaskCount; ++t) {
    const std::string& name = task_names[t - 1];
    int toggle = GMCREATETOGGLEBUTTON(mw.task_box, 2, t, 14, 1, name, kCmdTaskToggle + t, 0);
    mw.task_toggles(t) = toggle;
    const std::string_view head = std::string_view(name).substr(0, 3);
    if (head == "Pha" || head == "Sli" || head == "PVT" || head == "Vis")
      GMSETWIDGETHELP(toggle, "Select and right-click to config.  ");
  }
  GMDEFINEKEYCALLBACK(-3, 7500);
  GMSETGUIGRIDMODE(0);
  if (s.task_index >= 1 && s.task_index <= kTaskCount)
    GMSETWIDGETSTATUS(mw.task_toggles(s.task_index), 2);

  // The units routines re-express the panel temperature through these.
  panel_t_entry = mw.t_entry;
  panel_p_entry = mw.p_entry;
  panel_t_unit_list = mw.t_unit_list;
  panel_p_unit_list = mw.p_unit_list;
  convert_panel_pressure_hook = &convert_panel_pressure;
  link_crit_grid();
  viscosity_dialog_hooks.check_run_input = &check_run_input;
  pvt_dialog_hooks.check_run_input = &check_run_input;
  pvt_dialog_hooks.get_feed_psat = &get_feed_psat;
}

PageRoom page_room(int page, int x, int y) {
  WidgetInfo info;
  GMENQWIDGETINFO(page, info);
  return {std::max(info.width - 2 * x, 100), std::max(info.height - 2 * y, 100)};
}

namespace {

// Tab follows the task panel from top to bottom, then the pages. The icon
// bar stays out of the chain (its commands are in the menus, the pore
// radius under Settings) so that Tab starts in the panel.
void tab_in_reading_order() {
  main_widgets_record& mw = main_widgets;
  for (const auto& [code, icon] : mw.icons) leave_tab_chain(icon);
  leave_tab_chain(mw.pore_entry);
  const Vec<int, kTaskCount>& t = mw.task_toggles;
  set_tab_chain(
      {mw.eos_list,    mw.ncomp_list, mw.t_entry,  mw.t_unit_list, mw.p_entry,    mw.p_unit_list,
       t(1),           t(2),          t(3),        t(4),           t(5),          t(6),
       t(7),           t(8),          t(9),        t(10),          t(11),         t(12),
       mw.oil_toggle,  mw.gas_toggle, mw.oil_list, mw.gas_a_list,  mw.gas_b_list, mw.process_button,
       mw.tabs.tab_box});
}

}  // namespace

void fit_main_window() {
  main_widgets_record& mw = main_widgets;
  WidgetProp win;
  GMENQWIDGETPROP(mw.master, win);
  int client_w = 0, client_h = 0;
  window_client_size(mw.master, client_w, client_h);
  const int w = win.width;
  set_geometry(mw.main_panel, 0, 0, w, client_h);
  set_geometry(mw.icon_panel, 0, 0, w, 24);
  place_progress(w);
  set_geometry(mw.task_panel, 0, kTaskPanelTop, kTaskPanelWidth, client_h - kTaskPanelTop);
  gui_tab_handles_record& tabs = mw.tabs;
  set_geometry(tabs.tab_box, kTabBoxX, kTabBoxY, w - 312,
               std::max(client_h - kTabBoxY - kTabBoxMarginBottom, 200));
  fit_to_page(tabs.crit_grid, tabs.crit_page);
  fit_to_page(tabs.kij_grid, tabs.kij_page);
  fit_to_page(tabs.oil_grid, tabs.oil_page);
  fit_to_page(tabs.gas_grid, tabs.gas_page);
  fit_to_page(tabs.water_grid, tabs.water_page);
  // The charts stretch with their pages rather than wait for a new run.
  fit_to_page(tabs.graphics_frame_1, tabs.graphics_page_1);
  fit_to_page(tabs.graphics_frame_2, tabs.graphics_page_2);
  for (int i = 1; i <= kResultSlots; ++i) fit_to_page(mw.result_frames(i), mw.result_widgets(i));
}

void create_main_tabs() {
  main_widgets_record& mw = main_widgets;
  gui_tab_handles_record& tabs = mw.tabs;
  WidgetProp win;
  GMENQWIDGETPROP(mw.master, win);
  const int w = win.width;
  tabs = gui_tab_handles_record{};
  // As wide as a resize makes it, so that the last pages are not cut off at the start.
  tabs.tab_box = GMCREATETABDIALOGUEBOX(mw.main_panel, 302, 25, w - 312, win.height - 100, 1234);
  auto page = [&](const char* title) { return GMCREATEPANEL(tabs.tab_box, 1, 1, w - 302, 599, title); };
  tabs.crit_page = page("Critical prop.");
  tabs.kij_page = page("Interaction para.");
  tabs.oil_page = page("Oils");
  tabs.gas_page = page("Gases");
  tabs.water_page = page("Water");
  tabs.exp_page = page("Exp. data");
  tabs.log_page = page("Log");
  tabs.text_page = page("Text output");
  tabs.graphics_page_1 = page("Graphics");
  tabs.graphics_page_2 = page("Graphics");
  GMSETWIDGETSTATUS(tabs.water_page, 0);
  tab_in_reading_order();
}

void activate(int s) {
  main_widgets_record& mw = main_widgets;
  const app_settings_record& st = app_settings;
  // Icons, the panel's button, lists, entries and feed toggles.
  set_icons(
      {kCmdNewProject, kCmdOpenProject, kCmdSaveProject, kCmdCopy, kCmdDocumentationEn, kPrintCode,
       kSaveTextCode, kCmdProcessTask, kCmdPvtExperiments, kCmdViscositySettings, kCmdCharacterize,
       kCmdNormalizeFeed, kCmdSlimtubeConfig, kCmdEnvelopeConfig, kCmdAddGas},
      s);
  set_states({mw.process_button, mw.ncomp_list, mw.eos_list, mw.t_entry, mw.p_entry,
              mw.t_unit_list, mw.p_unit_list, mw.oil_toggle, mw.gas_toggle, mw.gas_a_list,
              mw.gas_b_list, mw.oil_list},
             s);
  // The enrichment gas serves the MME calculation only.
  if (st.task_index != kTaskMme) GMSETWIDGETSTATUS(mw.gas_b_list, 0);
  // Menu titles and the File entries that need a project.
  for (int m = 2; m <= 8; ++m) GMSETWIDGETSTATUS(mw.menus(m), s);
  set_entries({kCmdSaveProject, kCmdSaveProjectAs, kCmdCloseProject, kPrintCode, kSaveTextCode}, s);
  // Task toggles.
  for (int toggle : mw.task_toggles) GMSETWIDGETSTATUS(toggle, s);
  // The miscibility tasks need at least 4 components.
  if (st.ncomp < 4 && !hydrate_option) {
    // The warning concerns an open project, not the greying after a close.
    if (!component_warning_shown && s != 0) {
      component_warning_shown = true;
      plain_message_box("Some options will  be disabled",
                        "A minimum of 4 components is required for some calculations",
                        PLAIN_ICON_ERROR, PLAIN_BUTTONS_OK);
    }
    for (int t = 7; t <= 10; ++t) GMSETWIDGETSTATUS(mw.task_toggles(t), 0);
  }
  // What sCPA projects cannot use; their menu titles follow s.
  for (int code : kNotUnderCpa) GMSETWIDGETSTATUS(menu_entry(code), st.eos_code == 4 ? 0 : 1);
  // The "Water" page belongs to hydrate projects.
  GMSETWIDGETSTATUS(mw.tabs.water_page, hydrate_option ? 1 : 0);
}

void on_eos_changed() {
  main_widgets_record& mw = main_widgets;
  int entries = 0, state = 0, p = 0;
  GMENQLISTSTATUS(mw.eos_list, entries, state, p);
  if (p >= 1 && p <= 3) {
    for (int toggle : mw.task_toggles) GMSETWIDGETSTATUS(toggle, 1);
    GMSETWIDGETSTATUS(mw.task_toggles(1), 2);
  } else if (p == 4) {
    for (int toggle : mw.task_toggles) GMSETWIDGETSTATUS(toggle, 0);
    if (hydrate_option) GMSETWIDGETSTATUS(mw.task_toggles(1), 1);
    GMSETWIDGETSTATUS(mw.task_toggles(2), 1);
    GMSETWIDGETSTATUS(mw.task_toggles(3), 1);
    GMSETWIDGETSTATUS(mw.task_toggles(2), 2);
  } else {
    return;
  }
  if (app_settings.ncomp < 4)
    for (int t = 7; t <= 9; ++t) GMSETWIDGETSTATUS(mw.task_toggles(t), 0);
}

void set_main_title(std::string_view text, int length) { set_title(main_widgets.master, text, length); }

void set_task_title(std::string_view text, int length) {
  set_title(main_widgets.task_toggles(1), text, length);
}

}  // namespace varnok
