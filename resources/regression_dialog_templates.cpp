#include "resources/template_tables.h"

namespace varnok {
namespace {

using K = ControlKind;

// "Regression strategy" (194): the two radio buttons have no caption of
// their own; the texts beside them explain them.
DialogTemplate regression_strategy() {
  DialogTemplate t = make_dialog(194, "Regression strategy", 277, 143);
  auto& c = t.controls;
  c.push_back(make_control(1, K::default_button, "OK", 75, 119, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 133, 119, 50, 14));
  c.push_back(make_control(-1, K::group_box, "", 0, 0, 276, 141));
  c.push_back(make_radio(1074, "", 34, 13, 16, 8, true));
  c.push_back(make_radio(1075, "", 34, 50, 16, 8, false));
  c.push_back(make_control(-1, K::label,
                           "Free selection of regression parameters. Selected parameters will be "
                           "adjustet independently during the data regression.",
                           57, 13, 166, 26));
  c.push_back(make_control(-1, K::label,
                           "Lump selection of regression parameters. Selected parameters will be "
                           "adjusted by coloumn (e.g. Tc for all pseudo components from a "
                           "reservoir fluid characterization) during the data regression.",
                           57, 49, 160, 37));
  c.push_back(make_control(-1, K::label,
                           "For both regression strategies, selected binary interaction "
                           "paramerets will be adjusted independently.",
                           56, 91, 173, 24));
  return t;
}

}  // namespace

std::vector<DialogTemplate> regression_dialog_templates() { return {regression_strategy()}; }

}  // namespace varnok
