#include "resources/template_tables.h"

namespace varnok {
namespace {

using K = ControlKind;

// "Edit experimental data" (191) and "Delete experimental data" (192): one
// list filled at run time with "Exp # nn" entries.
DialogTemplate experiment_choice(int id, std::string title, int frame_w, int frame_h, int list_x,
                                 int list_y, int list_w, int list_h, int button_y,
                                 int cancel_x) {
  DialogTemplate t = make_dialog(id, std::move(title), 186, 95);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "", 2, 1, frame_w, frame_h));
  c.push_back(make_control(1015, K::list_box, "", list_x, list_y, list_w, list_h));
  c.push_back(make_control(1, K::default_button, "OK", 39, button_y, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", cancel_x, button_y, 50, 14));
  return t;
}

// "Simulate experimental data" (193): the list takes "Exp # nn" entries and
// "All experiments" at run time.
DialogTemplate simulate_choice() {
  DialogTemplate t = make_dialog(193, "Simulate experimental data", 186, 126);
  auto& c = t.controls;
  c.push_back(make_control(-1, K::group_box, "", 1, 0, 183, 124));
  c.push_back(make_control(1015, K::list_box, "", 43, 17, 105, 78));
  c.push_back(make_control(1, K::default_button, "OK", 16, 105, 50, 14));
  c.push_back(make_control(1084, K::push_button, "Simulate all", 71, 105, 50, 14));
  c.push_back(make_control(2, K::push_button, "Cancel", 125, 105, 50, 14));
  return t;
}

}  // namespace

std::vector<DialogTemplate> experiment_dialog_templates() {
  return {experiment_choice(191, "Edit experimental data", 182, 92, 48, 22, 89, 42, 73, 99),
          experiment_choice(192, "Delete experimental data", 180, 91, 38, 25, 111, 36, 70, 98),
          simulate_choice()};
}

}  // namespace varnok
