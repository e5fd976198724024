#include "resources/dialog_templates.h"

#include <map>

#include "resources/template_tables.h"

namespace varnok {
namespace {

// The program's built-in templates, gathered from the group tables.
std::vector<DialogTemplate> builtin_templates() {
  std::vector<DialogTemplate> all;
  for (auto table : {main_dialog_templates, units_dialog_templates, project_dialog_templates,
                     settings_dialog_templates, e300_dialog_templates,
                     regression_dialog_templates, pvt_dialog_templates,
                     experiment_dialog_templates, psat_match_dialog_templates,
                     sample_dialog_templates})
    for (DialogTemplate& t : table()) all.push_back(std::move(t));
  return all;
}

std::map<int, DialogTemplate>& registry() {
  static std::map<int, DialogTemplate> templates = [] {
    std::map<int, DialogTemplate> m;
    for (DialogTemplate& t : builtin_templates()) m[t.id] = std::move(t);
    return m;
  }();
  return templates;
}

}  // namespace

DialogControl make_control(int id, ControlKind kind, std::string caption, int x, int y, int width,
                           int height, std::vector<std::string> entries) {
  DialogControl c;
  c.id = id;
  c.kind = kind;
  c.caption = std::move(caption);
  c.x = x;
  c.y = y;
  c.width = width;
  c.height = height;
  c.entries = std::move(entries);
  return c;
}

DialogTemplate make_dialog(int id, std::string title, int width, int height) {
  DialogTemplate t;
  t.id = id;
  t.title = std::move(title);
  t.width = width;
  t.height = height;
  return t;
}

DialogControl make_radio(int id, std::string caption, int x, int y, int width, int height,
                         bool first) {
  DialogControl c = make_control(id, ControlKind::radio_button, std::move(caption), x, y, width,
                                 height);
  c.group_start = first;
  return c;
}

DialogControl make_read_only_edit(int id, int x, int y, int width, int height) {
  DialogControl c = make_control(id, ControlKind::edit, "", x, y, width, height);
  c.read_only = true;
  return c;
}

const DialogTemplate* find_dialog_template(int id) {
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : &it->second;
}

void register_dialog_template(DialogTemplate dialog_template) {
  int id = dialog_template.id;
  registry()[id] = std::move(dialog_template);
}

}  // namespace varnok
