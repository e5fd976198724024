#include "resources/dialog_templates.h"

#include <map>

#include "resources/template_tables.h"

namespace varnok {
namespace {

// The program's built-in templates, gathered from the group tables.
std::vector<DialogTemplate> builtin_templates() {
  std::vector<DialogTemplate> all;
  for (auto table : {main_dialog_templates, units_dialog_templates, project_dialog_templates,
                     settings_dialog_templates, e300_dialog_templates})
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

const DialogTemplate* find_dialog_template(int id) {
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : &it->second;
}

void register_dialog_template(DialogTemplate dialog_template) {
  int id = dialog_template.id;
  registry()[id] = std::move(dialog_template);
}

}  // namespace varnok
