#include "ui/new_project.h"

#include <array>
#include <filesystem>
#include <string>

#include "characterization/char_wizard.h"
#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "sampledb/sample_chooser.h"
#include "project/characterization_section.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "ui/component_select.h"
#include "ui/e300_commands.h"
#include "ui/master_window.h"
#include "ui/program_start.h"
#include "ui/project_commands.h"

namespace varnok {

namespace {

constexpr int kStandardChoice = 1048;
constexpr int kCharacterizeChoice = 1049;
constexpr int kE300Choice = 1050;
constexpr int kSampleChoice = 1051;
constexpr int kCpaFromFluidChoice = 1052;
constexpr int kHydrateChoice = 1053;

}  // namespace

void newproject() {
  // The project open before is closed: the caller has asked whether to save it.
  close_project();
  create_text_window();
  init_project_data();
  // The proposed file in the working folder, shown in the title.
  file_path = (std::filesystem::path(folder_buffer) / "New.vnk").string();
  project_file_on_disk.clear();
  set_project_title(file_path);
  // How the project is made: the first choice set, in this order.
  DialogRecord dialog;
  if (!dialog_init(kNewProjectDialog, dialog)) return;
  const int closed_by = dialog_modal(dialog);
  int choice = 0;
  if (closed_by == 1) {
    for (int id : {kCharacterizeChoice, kE300Choice, kStandardChoice, kSampleChoice,
                   kCpaFromFluidChoice, kHydrateChoice}) {
      bool on = false;
      dialog_get_logical(dialog, id, on);
      if (on) {
        choice = id;
        break;
      }
    }
  }
  dialog_uninit(dialog);
  if (choice == 0) return;

  int status = 0;
  switch (choice) {
    case kE300Choice:
      // A cancelled or refused import leaves the new project's defaults.
      import_e300_dialog(status);
      break;
    case kCharacterizeChoice:
      // The close above left the project uncharacterized: a fresh start.
      characterization_wizard(status, char_input.characterized);
      status = 0;
      break;
    case kSampleChoice:
      choose_sample_fluid(status);
      if (status != 0) return;
      name_loaded_project();
      break;
    case kStandardChoice:
      select_components(status);
      break;
    case kCpaFromFluidChoice: {
      open_project();
      if (app_settings.project_open != 1) return;
      // A new project: it keeps the proposed name, so that saving it never
      // replaces the file its fluid came from.
      file_path = (std::filesystem::path(folder_buffer) / "New.vnk").string();
      project_name = file_path;
      project_file_on_disk.clear();
      set_project_title(file_path);
      add_polar_components();
      // The experiments were measured on the fluid without the polar components.
      GMERASEWIDGET(main_widgets.tabs.exp_tree);
      main_widgets.tabs.exp_tree = 0;
      clear_experiments();
      build_exp_tree();
      status = 2;
      break;
    }
    case kHydrateChoice: {
      hydrate_option = true;
      select_components(status);
      GMSETWIDGETSTATUS(main_widgets.tabs.water_page, 1);
      const std::string_view title = "PT envelope and Hydrate curve";
      set_task_title(title, static_cast<int>(title.size()));
      break;
    }
  }
  // The project shown, whatever the choice's status.
  disp_new_proj(status);
}

}  // namespace varnok
