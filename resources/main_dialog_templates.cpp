// Templates of the start-up and main-window dialogs (dialog units).
#include "resources/template_tables.h"

namespace varnok {
namespace {

// 143: how a new project is made; one of six choices, then OK or Cancel.
DialogTemplate new_project_dialog() {
  DialogTemplate t = make_dialog(143, "Create a new project", 260, 150);
  t.controls.push_back(make_control(-1, ControlKind::group_box, "Project type", 7, 7, 246, 110));
  const struct {
    int id;
    const char* text;
  } choices[] = {
      {1048, "Standard hydrocanbons and/or user defined components"},
      {1049, "Characterize a reservoir fluid"},
      {1050, "Import data from E300"},
      {1051, "Load reservoir fluid from database (includes experiments)"},
      {1052, "Create sCPA project from existing fluid description"},
      {1053, "Gas hydrate calculations via sCPA"},
  };
  int y = 20;
  for (const auto& c : choices) {
    t.controls.push_back(make_radio(c.id, c.text, 15, y, 230, 12, c.id == 1048));
    y += 15;
  }
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 140, 126, 50, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "Cancel", 200, 126, 50, 14));
  return t;
}

// 115: a new title for the selected results-log entry.
DialogTemplate rename_log_dialog() {
  DialogTemplate t = make_dialog(115, "Rename log entry", 187, 98);
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 42, 77, 50, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "Cancel", 99, 77, 50, 14));
  t.controls.push_back(make_control(-1, ControlKind::label, "Current name", 30, 13, 49, 7));
  t.controls.push_back(make_read_only_edit(1016, 31, 25, 125, 12));
  t.controls.push_back(make_control(-1, ControlKind::label, "New name", 31, 41, 49, 7));
  t.controls.push_back(make_control(1017, ControlKind::edit, "", 31, 52, 125, 12));
  return t;
}

// 237: shown while a long run without a dialog of its own computes.
DialogTemplate work_progress_dialog() {
  DialogTemplate t = make_dialog(237, "Calculation in progress", 235, 50);
  t.controls.push_back(make_control(1131, ControlKind::label, "", 7, 8, 221, 8));
  t.controls.push_back(make_control(1132, ControlKind::progress_bar, "", 7, 24, 221, 12));
  return t;
}

// 236: shown while a project file is read.
DialogTemplate loading_project_dialog() {
  DialogTemplate t = make_dialog(236, "Loading Project", 186, 30);
  t.controls.push_back(make_control(1122, ControlKind::label, "", 7, 11, 172, 8));
  return t;
}

}  // namespace

std::vector<DialogTemplate> main_dialog_templates() {
  return {new_project_dialog(), rename_log_dialog(), work_progress_dialog(),
          loading_project_dialog()};
}

}  // namespace varnok
