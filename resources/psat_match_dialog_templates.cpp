#include "resources/template_tables.h"

namespace varnok {
namespace {

using K = ControlKind;

// "Regression method" (189): the tuning parameter of the saturation-pressure
// match, one group of four radio buttons.
DialogTemplate regression_method() {
  DialogTemplate t = make_dialog(189, "Regression method", 209, 158);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "Select tuning parameter", 7, 7, 195, 144));
  c.push_back(make_control(-1, K::label, "Re-Characterization", 21, 22, 100, 9));
  c.push_back(make_radio(1065, "Mw of plus fraction (10% max)", 29, 34, 149, 17, true));
  c.push_back(make_control(-1, K::label, "Column of pseudo components by common factor", 19, 55,
                           178, 18));
  c.push_back(make_radio(1066, "Tc of pseudo components (10% max)", 29, 69, 149, 17, false));
  c.push_back(make_radio(1067, "Pc of pseudo components (10% max)", 29, 84, 149, 17, false));
  c.push_back(make_radio(1068, "Kij: CH4 - Pseudo components", 29, 100, 149, 17, false));
  c.push_back(make_control(1, K::default_button, "OK", 50, 126, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 110, 126, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> psat_match_dialog_templates() { return {regression_method()}; }

}  // namespace varnok
