// Script items for the scripted dialog tests: what a person types, ticks
// and presses in one showing of a dialog, and the answer to a box.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/script.h"

namespace varnok::test {

inline DialogStep typed(int control, std::string text) {
  DialogStep s;
  s.kind = DialogStep::Kind::set_text;
  s.control = control;
  s.text = std::move(text);
  return s;
}

inline DialogStep toggled(int control, bool on) {
  DialogStep s;
  s.kind = DialogStep::Kind::set_logical;
  s.control = control;
  s.value = on ? 1 : 0;
  return s;
}

// A list entry chosen or a slider position set.
inline DialogStep chosen(int control, int value) {
  DialogStep s;
  s.kind = DialogStep::Kind::set_int;
  s.control = control;
  s.value = value;
  return s;
}

inline DialogStep pressed(int control) {
  DialogStep s;
  s.kind = DialogStep::Kind::press;
  s.control = control;
  return s;
}

inline ScriptItem showing(int template_id, std::vector<DialogStep> steps, int close_id) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::dialog;
  item.template_id = template_id;
  item.steps = std::move(steps);
  item.close_id = close_id;
  return item;
}

inline ScriptItem ok_reply() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = 4;
  return item;
}

// What a person does in the master window or a modeless dialog: the change
// that goes with a queued action.
inline WidgetChange typed_into(int widget, std::string text) {
  WidgetChange c;
  c.kind = WidgetChange::Kind::type_text;
  c.widget = widget;
  c.text = std::move(text);
  return c;
}

inline WidgetChange cell_edit(int grid, int column, int row, std::string text) {
  WidgetChange c;
  c.kind = WidgetChange::Kind::edit_cell;
  c.widget = grid;
  c.column = column;
  c.row = row;
  c.text = std::move(text);
  return c;
}

inline WidgetChange click(int widget) {
  WidgetChange c;
  c.kind = WidgetChange::Kind::click_toggle;
  c.widget = widget;
  return c;
}

// The icon codes of the boxes shown so far with this title, in order.
inline std::vector<int> box_icons(const std::string& title) {
  std::vector<int> icons;
  for (const TranscriptEntry& e : transcript())
    if (e.kind == "message" && e.title == title) icons.push_back(e.icon);
  return icons;
}

}  // namespace varnok::test
