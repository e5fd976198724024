/*
 * Builds the two templates of the units group: each function creates a dialog from its id, title
 * and size, then appends controls with fixed ids and positions. The first lays out its rows in a
 * loop over a table, the second places each control by hand. Both are returned by value, and no
 * state is kept between calls.
 */
#include "resources/template_tables.h"

namespace varnok {
namespace {

// "Select Units" (182): one editable drop-down list per quantity, its
// entries the unit names in code order.
DialogTemplate select_units() {
  DialogTemplate t = make_dialog(182, "Select Units", 232, 183);
  t.controls.push_back(make_control(-1, ControlKind::group_box, "", 7, 7, 150, 169));
  struct row {
    int id;
    const char* label;
    std::vector<std::string> names;
  };
  // The order of the names matters: inserting or moving one shifts the index of those after it, as
  // "F" is now the second temperature entry.
  const std::vector<row> rows = {
      {1055, "Temperature", {"K", "F", "C", "R"}},
      {1056, "Pressure", {"atm", "psi", "bar", "MPa"}},
      {1057, "Volume", {"m^3", "cm^3", "ft^3"}},
      {1058, "Mass", {"kg", "g", "lb"}},
      {1059, "Mole number", {"kmole", "g-mole", "lb-mole"}},
      {1060, "Bo", {"Rm3/Sm3", "Rbl/Stb"}},
      {1061, "Bg", {"Rm3/Sm3", "Rcf/Stb"}},
      {1062, "Rs", {"Sm3/Sm3", "Scf/Stb"}},
  };
  // With a pitch of 19 the eight rows start at 18, 37 and so on to 18 + 7 * 19 = 151, inside the
  // group box that ends at 7 + 169 = 176. A ninth would start at 170, only 6 above that edge.
  int y = 18;
  for (const row& r : rows) {
    t.controls.push_back(make_control(-1, ControlKind::label, r.label, 15, y + 2, 60, 8));
    t.controls.push_back(make_control(r.id, ControlKind::combo_box, "", 80, y, 68, 60, r.names));
    y += 19;
  }
  t.controls.push_back(make_control(1, ControlKind::default_button, "&OK", 168, 12, 55, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "&Cancel", 168, 32, 55, 14));
  t.controls.push_back(make_control(3, ControlKind::push_button, "&Default", 168, 52, 55, 14));
  return t;
}

// "Standard Conditions" (247): the standard temperature and pressure in the
// display units, each with its unit label.
DialogTemplate standard_conditions() {
  DialogTemplate t = make_dialog(247, "Standard Conditions", 186, 97);
  t.controls.push_back(
      make_control(-1, ControlKind::group_box, "Set Standard Conditions", 7, 7, 172, 58));
  t.controls.push_back(make_control(-1, ControlKind::label, "Temperature", 15, 24, 50, 8));
  t.controls.push_back(make_control(1143, ControlKind::edit, "", 70, 22, 60, 12));
  // Unlike the captions with id -1, the two unit labels have ids of their own, so code can address
  // them; "K" and "atm" are just their initial texts.
  t.controls.push_back(make_control(1063, ControlKind::label, "K", 135, 24, 30, 8));
  t.controls.push_back(make_control(-1, ControlKind::label, "Pressure", 15, 44, 50, 8));
  t.controls.push_back(make_control(1144, ControlKind::edit, "", 70, 42, 60, 12));
  t.controls.push_back(make_control(1033, ControlKind::label, "atm", 135, 44, 30, 8));
  t.controls.push_back(make_control(1, ControlKind::default_button, "OK", 40, 74, 50, 14));
  t.controls.push_back(make_control(2, ControlKind::push_button, "Cancel", 96, 74, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> units_dialog_templates() {
  return {select_units(), standard_conditions()};
}

}  // namespace varnok
