#include "resources/template_tables.h"

namespace varnok {
namespace {

// "Export in E300 format" (217): the unit set of the exported file; no
// button is on when the dialog opens.
DialogTemplate export_e300() {
  DialogTemplate t = make_dialog(217, "Export in E300 format", 162, 98);
  t.controls.push_back(
      make_control(-1, ControlKind::group_box, "Select export units", 9, 4, 142, 69));
  const struct {
    int id;
    const char* text;
    int y;
  } buttons[] = {{1085, "Metric", 20}, {1086, "Field", 32}, {1087, "Lab", 44}, {1088, "PVT-M", 56}};
  for (const auto& b : buttons)
    t.controls.push_back(make_radio(b.id, b.text, 63, b.y, 60, 10, b.id == 1085));
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 26, 79, 50, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "Cancel", 86, 79, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> e300_dialog_templates() { return {export_e300()}; }

}  // namespace varnok
