// Templates of the sample fluid database (dialog units).
#include "resources/template_tables.h"

namespace varnok {
namespace {

// 226: the thirteen sample fluids; the chooser fills the list.
DialogTemplate fluid_database_dialog() {
  DialogTemplate t = make_dialog(226, "Fluid database", 220, 190);
  t.controls.push_back(make_control(
      -1, ControlKind::label, "Tevrand reservoir oils with their measured PVT and MMP data:", 10, 8,
      200, 10));
  t.controls.push_back(make_control(1090, ControlKind::list_box, "", 10, 22, 200, 140));
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 100, 170, 50, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "Cancel", 160, 170, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> sample_dialog_templates() { return {fluid_database_dialog()}; }

}  // namespace varnok
