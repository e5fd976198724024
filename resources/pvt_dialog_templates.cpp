#include "resources/template_tables.h"

namespace varnok {
namespace {

using K = ControlKind;

// "Reservoir T, P and Psat" (188): the unit labels 1063, 1033 and 1035 are
// replaced by the display units when the dialog is shown.
DialogTemplate reservoir_conditions() {
  DialogTemplate t = make_dialog(188, "Reservoir T, P and Psat", 186, 117);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "Reservoir specifications:", 7, 7, 172, 103));
  c.push_back(make_control(-1, K::label, "Temperature", 21, 32, 67, 11));
  c.push_back(make_control(1064, K::edit, "", 95, 31, 38, 12));
  c.push_back(make_control(1063, K::label, "K", 139, 32, 32, 11));
  c.push_back(make_control(-1, K::label, "Saturation pressure", 21, 48, 68, 11));
  c.push_back(make_control(1065, K::edit, "", 95, 46, 38, 12));
  c.push_back(make_control(1033, K::label, "atm", 139, 48, 29, 11));
  c.push_back(make_control(-1, K::label, "Reservoir pressure", 21, 63, 71, 11));
  c.push_back(make_control(1066, K::edit, "", 95, 61, 38, 12));
  c.push_back(make_control(1035, K::label, "atm", 139, 63, 29, 11));
  c.push_back(make_control(1, K::default_button, "OK", 38, 87, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 93, 87, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> pvt_dialog_templates() { return {reservoir_conditions()}; }

}  // namespace varnok
