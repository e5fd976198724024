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


// "Regression weights" (228): one edit field per kind of measured data.
DialogTemplate regression_weights() {
  // Wide enough for the longest label whole ("... (Bo)" and "... (Bg)").
  DialogTemplate t = make_dialog(228, "Regression weights", 234, 148);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "", 2, 0, 230, 145));
  c.push_back(make_control(1, K::default_button, "OK", 20, 120, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 76, 120, 50, 14));
  c.push_back(make_control(3, K::push_button, "Default", 132, 120, 50, 14));
  struct field {
    const char* label;
    int label_width;
  };
  const field fields[] = {{"Pressures (psat/mmp)", 124},
                          {"Densities", 124},
                          {"Liquid dropout", 124},
                          {"Compressibility factors", 124},
                          {"Relative volumes", 124},
                          {"Formation volume factors (Bo)", 124},
                          {"Formation volume factors (Bg)", 124},
                          {"Solution gas-oil ratio (Rs)", 124}};
  for (int f = 0; f < 8; ++f) {
    c.push_back(make_control(-1, K::label, fields[f].label, 22, 14 + 12 * f,
                             fields[f].label_width, 11));
    c.push_back(make_control(1091 + f, K::edit, "", 150, 13 + 12 * f, 61, 12));
  }
  return t;
}

// "Regression completed" (241): the regression relabels its buttons and
// fills the note (3) when the fit ended with every modifier on a limit.
DialogTemplate regression_completed() {
  DialogTemplate t = make_dialog(241, "Regression completed", 187, 42);
  auto& c = t.controls;
  c.push_back(make_control(1, K::default_button, "OK", 39, 16, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 97, 16, 50, 14));
  c.push_back(make_control(3, K::label, "", 8, 5, 171, 9));
  c.push_back(make_control(-1, K::group_box, "", 1, 0, 185, 40));
  return t;
}

}  // namespace

std::vector<DialogTemplate> regression_dialog_templates() {
  return {regression_strategy(), regression_weights(), regression_completed()};
}

}  // namespace varnok
