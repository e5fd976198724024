// Templates of the component selection dialogs of a new project (dialog units).
#include "resources/template_tables.h"

namespace varnok {
namespace {

// 116: standard components moved from "Components" to "Selected", and the
// equation of state.
DialogTemplate standard_components_dialog() {
  DialogTemplate t = make_dialog(116, "Standard and/or user defined components", 300, 230);
  t.controls.push_back(make_control(-1, ControlKind::label, "Components", 10, 8, 100, 10));
  DialogControl all = make_control(1010, ControlKind::list_box, "", 10, 20, 110, 150);
  all.multi_select = true;
  t.controls.push_back(all);
  t.controls.push_back(make_control(1013, ControlKind::push_button, ">", 128, 60, 30, 14));
  t.controls.push_back(make_control(1012, ControlKind::push_button, "<", 128, 85, 30, 14));
  t.controls.push_back(make_control(-1, ControlKind::label, "Selected", 166, 8, 100, 10));
  DialogControl selected = make_control(1011, ControlKind::list_box, "", 166, 20, 110, 150);
  selected.multi_select = true;
  t.controls.push_back(selected);
  t.controls.push_back(
      make_control(-1, ControlKind::label, "Number of standard components", 10, 178, 120, 10));
  t.controls.push_back(make_read_only_edit(1014, 132, 176, 25, 12));
  t.controls.push_back(
      make_control(-1, ControlKind::group_box, "Equation of state", 10, 193, 200, 28));
  const struct {
    int id;
    const char* text;
  } models[] = {{1043, "SRK"}, {1044, "PR76"}, {1135, "PR78"}, {1052, "sCPA"}};
  int x = 16;
  for (const auto& m : models) {
    t.controls.push_back(make_radio(m.id, m.text, x, 205, 45, 12, m.id == 1043));
    x += 48;
  }
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 235, 205, 50, 14));
  return t;
}

// 242: associating components added to an opened fluid.
DialogTemplate polar_components_dialog() {
  DialogTemplate t = make_dialog(242, "Add polar components", 160, 120);
  DialogControl list = make_control(1134, ControlKind::list_box, "", 10, 10, 80, 95);
  list.multi_select = true;
  t.controls.push_back(list);
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 100, 10, 50, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "Cancel", 100, 30, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> project_dialog_templates() {
  return {standard_components_dialog(), polar_components_dialog()};
}

}  // namespace varnok
