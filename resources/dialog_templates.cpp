#include "resources/dialog_templates.h"

#include <map>

namespace varnok {
namespace {

// The program's built-in templates; each dialog's table is added here.
std::vector<DialogTemplate> builtin_templates() { return {}; }

std::map<int, DialogTemplate>& registry() {
  static std::map<int, DialogTemplate> templates = [] {
    std::map<int, DialogTemplate> m;
    for (DialogTemplate& t : builtin_templates()) m[t.id] = std::move(t);
    return m;
  }();
  return templates;
}

}  // namespace

const DialogTemplate* find_dialog_template(int id) {
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : &it->second;
}

void register_dialog_template(DialogTemplate dialog_template) {
  int id = dialog_template.id;
  registry()[id] = std::move(dialog_template);
}

}  // namespace varnok
