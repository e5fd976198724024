#include "stores/main_widgets.h"

namespace varnok {

main_widgets_record main_widgets;
Vec<std::string, 40> ncomp_labels;
const std::array<std::string, kTaskCount> task_names = {
    "Phase envelope",  "PT-flash",        "Multiphase flash (PT)", "Bubble point P",
    "Dew point P",     "Swelling test",   "MMP calculation",       "MME calculation",
    "Dispersive Distance", "Slimtube simulation", "PVT-Simulation", "Viscosity calculation"};
Mat<std::string, 40, 8> crit_grid_text;
slimtube_p_range_record slimtube_p_range;
CompVec kept_vapour_composition{};
void (*add_injection_gas_hook)(int source) = nullptr;

namespace {
int lookup(const std::map<int, int>& handles, int code) {
  auto it = handles.find(code);
  return it == handles.end() ? 0 : it->second;
}
}  // namespace

int menu_entry(int code) { return lookup(main_widgets.menu_entries, code); }
int icon_bar_icon(int code) { return lookup(main_widgets.icons, code); }

}  // namespace varnok
