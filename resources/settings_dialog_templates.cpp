#include "resources/template_tables.h"

namespace varnok {
namespace {

using K = ControlKind;

// "Slimtube configuration" (106).
DialogTemplate slimtube_configuration() {
  DialogTemplate t = make_dialog(106, "Slimtube configuration", 208, 244);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "Numerical settings", 7, 7, 140, 62));
  c.push_back(make_control(1000, K::label, "Number of cells", 14, 20, 70, 8));
  c.push_back(make_control(1004, K::edit, "", 90, 18, 50, 12));
  c.push_back(make_control(1003, K::label, "Pore volumes to inject", 14, 36, 75, 8));
  c.push_back(make_control(1007, K::edit, "", 90, 34, 50, 12));
  c.push_back(make_control(1011, K::label, "Maximum wave speed", 14, 52, 75, 8));
  c.push_back(make_control(1012, K::edit, "", 90, 50, 50, 12));
  c.push_back(make_control(-1, K::group_box, "Pressure", 7, 73, 194, 62));
  c.push_back(make_radio(1057, "Single pressure", 14, 85, 70, 10, true));
  c.push_back(make_radio(1058, "Recovery vs. P", 14, 99, 70, 10, false));
  c.push_back(make_control(-1, K::label, "P(low)", 90, 86, 30, 8));
  c.push_back(make_control(1005, K::edit, "", 122, 84, 50, 12));
  c.push_back(make_control(1059, K::label, "atm", 176, 86, 22, 8));
  c.push_back(make_control(-1, K::label, "P(high)", 90, 104, 30, 8));
  c.push_back(make_control(1006, K::edit, "", 122, 102, 50, 12));
  c.push_back(make_control(1060, K::label, "atm", 176, 104, 22, 8));
  c.push_back(make_control(-1, K::group_box, "Relative permeability functions", 7, 139, 194, 98));
  c.push_back(make_control(-1, K::label, "Krg = Krge*Sg^2", 14, 151, 120, 8));
  c.push_back(make_control(-1, K::label, "Kro = Kroe*(1-Sg-Sor)^2", 14, 163, 120, 8));
  c.push_back(make_control(-1, K::label, "Residual oil (Sor)", 14, 181, 75, 8));
  c.push_back(make_control(1008, K::edit, "", 100, 179, 50, 12));
  c.push_back(make_control(-1, K::label, "End point krg (krge)", 14, 199, 80, 8));
  c.push_back(make_control(1009, K::edit, "", 100, 197, 50, 12));
  c.push_back(make_control(-1, K::label, "End point kro (kroe)", 14, 217, 80, 8));
  c.push_back(make_control(1010, K::edit, "", 100, 215, 50, 12));
  c.push_back(make_control(1, K::default_button, "&OK", 152, 10, 50, 14));
  c.push_back(make_control(2, K::push_button, "&Cancel", 152, 28, 50, 14));
  c.push_back(make_control(4, K::push_button, "&Default", 152, 46, 50, 14));
  return t;
}

// "Remove gas from project" (112): several gases can be highlighted.
DialogTemplate remove_gas() {
  DialogTemplate t = make_dialog(112, "Remove gas from project", 160, 120);
  DialogControl list = make_control(1015, K::list_box, "", 7, 7, 90, 106);
  list.multi_select = true;
  t.controls.push_back(list);
  t.controls.push_back(make_control(1, K::default_button, "Delete", 104, 7, 50, 14));
  t.controls.push_back(make_control(2, K::push_button, "Cancel", 104, 25, 50, 14));
  return t;
}

// "Phase envelope calculation" (121).
DialogTemplate phase_envelope() {
  DialogTemplate t = make_dialog(121, "Phase envelope calculation", 187, 229);
  auto& c = t.controls;
  c.push_back(
      make_control(1029, K::check_box, "Start calculation from bubblepoint side", 7, 7, 170, 10));
  c.push_back(make_control(-1, K::label, "Start pressure", 7, 26, 60, 8));
  c.push_back(make_control(1032, K::edit, "", 70, 24, 55, 12));
  c.push_back(make_control(1033, K::label, " atm", 128, 26, 25, 8));
  c.push_back(make_control(1036, K::label, "Maximum pressure", 7, 44, 60, 8));
  c.push_back(make_control(1034, K::edit, "", 70, 42, 55, 12));
  c.push_back(make_control(1035, K::label, " atm", 128, 44, 25, 8));
  c.push_back(make_control(-1, K::group_box, "Add quality lines to envelope", 7, 62, 173, 140));
  c.push_back(make_control(1082, K::slider, "", 14, 74, 159, 16));
  const int left[5] = {1083, 1093, 1094, 1095, 1096};
  const int right[5] = {1097, 1098, 1099, 1100, 1101};
  for (int k = 0; k < 5; ++k) {
    const int y = 98 + 20 * k;
    c.push_back(make_control(-1, K::label, std::to_string(k + 1), 18, y + 2, 10, 8));
    c.push_back(make_control(left[k], K::edit, "", 32, y, 50, 12));
    c.push_back(make_control(-1, K::label, std::to_string(k + 6), 98, y + 2, 10, 8));
    c.push_back(make_control(right[k], K::edit, "", 112, y, 50, 12));
  }
  c.push_back(make_control(1, K::default_button, "&OK", 10, 208, 50, 14));
  c.push_back(make_control(2, K::push_button, "&Cancel", 68, 208, 50, 14));
  c.push_back(make_control(3, K::push_button, "&Default", 126, 208, 50, 14));
  return t;
}

// "Add new injection gas" (141).
DialogTemplate add_gas() {
  DialogTemplate t = make_dialog(141, "Add new injection gas", 186, 120);
  auto& c = t.controls;
  c.push_back(make_radio(1038, "New (user defined)", 10, 10, 100, 10, true));
  c.push_back(make_radio(1039, "Mix two gases", 10, 26, 100, 10, false));
  c.push_back(make_control(-1, K::label, "Gas A", 20, 46, 30, 8));
  c.push_back(make_control(1040, K::combo_box, "", 55, 44, 60, 60));
  c.push_back(make_control(-1, K::label, "Gas B", 20, 64, 30, 8));
  c.push_back(make_control(1041, K::combo_box, "", 55, 62, 60, 60));
  c.push_back(make_control(-1, K::label, "Fraction of gas A", 20, 84, 65, 8));
  c.push_back(make_control(1042, K::edit, "", 90, 82, 40, 12));
  c.push_back(make_control(1, K::default_button, "OK", 130, 8, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 130, 26, 50, 14));
  return t;
}

// "Peneloux correction" (176).
DialogTemplate peneloux() {
  DialogTemplate t = make_dialog(176, "Peneloux correction", 160, 60);
  t.controls.push_back(make_control(1054, K::check_box, "Use  volume translation", 10, 12, 90, 10));
  t.controls.push_back(make_control(1, K::default_button, "OK", 104, 8, 50, 14));
  t.controls.push_back(make_control(2, K::push_button, "Cancel", 104, 26, 50, 14));
  return t;
}

// "Advanced settings" (178): Kc of the friction theory and the five LBC
// coefficients, each beside its default.
DialogTemplate advanced_viscosity() {
  DialogTemplate t = make_dialog(178, "Advanced settings", 230, 210);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "Friction theory parameter:", 7, 7, 216, 50));
  c.push_back(make_control(-1, K::label, "Current value of Kc", 14, 20, 70, 8));
  c.push_back(make_control(1119, K::edit, "", 90, 18, 55, 12));
  c.push_back(make_control(-1, K::label, "Default value of Kc", 14, 38, 70, 8));
  DialogControl kc_default = make_read_only_edit(1120, 90, 36, 55, 12);
  c.push_back(kc_default);
  c.push_back(make_control(3, K::push_button, "Use default", 155, 36, 60, 14));
  c.push_back(make_control(-1, K::group_box, "Lohrenz-Bray-Clark parameters:", 7, 62, 216, 122));
  c.push_back(make_control(-1, K::label, "Parameter              Current                Default",
                           14, 74, 200, 8));
  for (int k = 0; k < 5; ++k) {
    const int y = 86 + 16 * k;
    c.push_back(make_control(-1, K::label, std::to_string(k + 1), 20, y + 2, 10, 8));
    c.push_back(make_control(1108 + k, K::edit, "", 50, y, 60, 12));
    c.push_back(make_read_only_edit(1114 + k, 120, y, 60, 12));
  }
  c.push_back(make_control(4, K::push_button, "Use default", 155, 166, 60, 14));
  c.push_back(make_control(1, K::default_button, "&OK", 60, 190, 50, 14));
  c.push_back(make_control(2, K::push_button, "&Cancel", 120, 190, 50, 14));
  return t;
}

// "Select viscosity model" (229); "&Advanced" closes it with its own id.
DialogTemplate viscosity_model() {
  DialogTemplate t = make_dialog(229, "Select viscosity model", 200, 70);
  auto& c = t.controls;
  c.push_back(make_radio(1105, "Lohrenz-Bray-Clark (LBC) correlation", 10, 10, 130, 10, true));
  c.push_back(make_radio(1106, "Friction theory  (F-theory)     ", 10, 26, 130, 10, false));
  c.push_back(make_control(1, K::default_button, "&OK", 145, 8, 50, 14));
  c.push_back(make_control(2, K::push_button, "&Cancel", 145, 26, 50, 14));
  c.push_back(make_control(1107, K::push_button, "&Advanced", 145, 44, 50, 14));
  return t;
}

// "sCPA combining rules" (244).
DialogTemplate cpa_combining_rules() {
  DialogTemplate t = make_dialog(244, "sCPA combining rules", 200, 70);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "Combining rules and reccomendations", 7, 7, 130, 50));
  c.push_back(make_radio(1139, "Elliot (Water - MeOH)", 14, 20, 115, 10, true));
  c.push_back(make_radio(1140, "CR1 (Water - MEG, DEG, TEG)", 14, 36, 115, 10, false));
  c.push_back(make_control(1, K::default_button, "OK", 145, 8, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 145, 26, 50, 14));
  return t;
}

// "Select Hydrate Type" (245).
DialogTemplate hydrate_type() {
  DialogTemplate t = make_dialog(245, "Select Hydrate Type", 150, 60);
  auto& c = t.controls;
  c.push_back(make_radio(1141, "Type I ", 10, 10, 60, 10, true));
  c.push_back(make_radio(1142, "Type II", 10, 26, 60, 10, false));
  c.push_back(make_control(1, K::default_button, "&OK", 94, 8, 50, 14));
  c.push_back(make_control(2, K::push_button, "&Cancel", 94, 26, 50, 14));
  return t;
}

// "Set pore radius (meters)" (249).
DialogTemplate pore_radius() {
  DialogTemplate t = make_dialog(249, "Set pore radius (meters)", 186, 97);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "Set pore radius", 7, 7, 172, 50));
  c.push_back(make_control(-1, K::label, "pore radius", 15, 26, 50, 8));
  c.push_back(make_control(1145, K::edit, "", 70, 24, 70, 12));
  c.push_back(make_control(1063, K::label, "m", 145, 26, 20, 8));
  c.push_back(make_control(1, K::default_button, "OK", 40, 74, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 96, 74, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> settings_dialog_templates() {
  return {slimtube_configuration(),
          remove_gas(),
          phase_envelope(),
          add_gas(),
          peneloux(),
          advanced_viscosity(),
          viscosity_model(),
          cpa_combining_rules(),
          hydrate_type(),
          pore_radius()};
}

}  // namespace varnok
