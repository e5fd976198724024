// Dialog templates of the program: the fixed dialogs with their controls and
// the list entries stored with them. Positions and sizes are in dialog units
// (the resource-dialog module converts them to pixels by one fixed factor).
#pragma once

#include <string>
#include <vector>

namespace varnok {

enum class ControlKind {
  label,           // static text
  edit,            // edit box
  push_button,
  default_button,  // the push button that Enter presses
  check_box,
  radio_button,    // a group runs from a control with group_start to the next one
  group_box,
  list_box,        // entries shown at once; multi_select: several can be highlighted
  combo_box,       // a drop-down list
  slider,
  progress_bar,
  scroll_bar,
};

struct DialogControl {
  int id = -1;  // -1: a static control that the program never names
  ControlKind kind = ControlKind::label;
  std::string caption;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  bool read_only = false;     // edit boxes
  bool multi_select = false;  // list boxes
  bool group_start = false;   // radio buttons: the first of a group
  std::vector<std::string> entries;  // lists: the entries stored with the template
};

struct DialogTemplate {
  int id = 0;
  std::string title;
  int width = 0, height = 0;  // dialog units
  std::vector<DialogControl> controls;
};

// A control at its place in dialog units, as the template tables write them.
DialogControl make_control(int id, ControlKind kind, std::string caption, int x, int y, int width,
                           int height, std::vector<std::string> entries = {});

// An empty template: its id, title and size in dialog units.
DialogTemplate make_dialog(int id, std::string title, int width, int height);
// The first (first true) or a further radio button of a group.
DialogControl make_radio(int id, std::string caption, int x, int y, int width, int height,
                         bool first);
// An edit box that shows a value the user cannot change.
DialogControl make_read_only_edit(int id, int x, int y, int width, int height);

// The template with this id, or null.
const DialogTemplate* find_dialog_template(int id);
// Adds a template, or replaces the one with the same id.
void register_dialog_template(DialogTemplate dialog_template);

}  // namespace varnok
