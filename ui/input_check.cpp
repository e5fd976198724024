#include "ui/input_check.h"

#include <array>
#include <string>
#include <utility>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"

namespace varnok {

namespace {

enum class failed_item { none, component, temperature, pressure, composition };

// Lower bound of a critical temperature in the display unit of `code`.
double tc_lower_bound(int code) {
  switch (code) {
    case 2:
      return -250.0;
    case 3:
      return -150.0;
    case 4:
      return 1e-8;
    default:
      return 50.0;
  }
}

// The 1-based position of text in names, or 0.
template <std::size_t N>
int position_of(const std::string& text, const std::array<const char*, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<int>(i) + 1;
  return 0;
}

std::string shown_entry(int list) {
  std::string text;
  GMENQLISTENTRY(list, 0, text);
  return text;
}

bool toggle_on(int toggle) {
  int on = 0;
  GMENQTOGGLESWITCH(toggle, on);
  return on != 0;
}

std::string gas_label(int k) {
  std::string label = "Gas " + std::to_string(k);
  label.resize(7, ' ');
  return label;
}

// The first selected entry of a panel list, or the stored selection.
int selected_column(int list, int count, int selection) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    if (list != 0 && GMENQLISTENTRY(list, i, text) == 2) return i;
  return selection;
}

// True when column col of m holds nothing over the n components.
bool empty_column(const Mat<double, 40, kFeedCols>& m, int col, int n) {
  if (col < 1 || col > kFeedCols) return false;  // the runner reports a missing selection
  for (int i = 1; i <= n; ++i)
    if (m(i, col) != 0.0) return false;
  return true;
}

}  // namespace

void check_run_input(int& status) {
  main_widgets_record& mw = main_widgets;
  app_settings_record& s = app_settings;
  feed_tables_record& f = feed_tables;
  // The grids read back; a reader that fails has shown its own message.
  status = 0;
  if (mw.tabs.crit_grid != 0) {
    get_crit_grid(status);
    if (status == -1) return;
  }
  if (mw.tabs.kij_grid != 0) {
    get_kij_grid(status);
    if (status == -1) return;
  }
  if (mw.tabs.oil_grid != 0) {
    get_fluid_grids(status);
    if (status == -1) return;
  }
  // The task from its toggle
  for (int t = 1; t <= kTaskCount; ++t)
    if (toggle_on(mw.task_toggles(t))) {
      s.task_index = t;
      break;
    }
  // Task T and P: a typed text that is no number is named; the task never runs on the
  // value the entry held before it.
  for (const auto& [entry, label] : {std::pair{mw.t_entry, "(T)"}, std::pair{mw.p_entry, "(P)"}}) {
    std::string typed;
    if (!GMENQBADENTRY(entry, typed)) continue;
    GMDISPLAYMESSAGEBOX("Input error", bad_number_message(label, typed), BOX_ICON_QUESTION, 0);
    GMSETACTIVEWIDGET(entry);
    status = -1;
    return;
  }
  GMENQVALUESETTING(mw.t_entry, s.task_t);
  GMENQVALUESETTING(mw.p_entry, s.task_p);
  // The model from its list
  static const std::array<const char*, 4> eos_texts = {"Soave-Redlich-Kwong", "Peng-Robinson 1976",
                                                       "Peng-Robinson 1978", "sCPA"};
  if (const int p = position_of(shown_entry(mw.eos_list), eos_texts); p != 0) s.eos_code = p;
  // The feed, oil or gas
  if (toggle_on(mw.oil_toggle)) {
    s.feed_type = 1;
  } else if (toggle_on(mw.gas_toggle)) {
    s.feed_type = 2;
  } else {
    GMDISPLAYINFOBOX("", "Please select feed composition");
    status = -1;
    return;
  }
  // Critical data within bounds; Tc is compared in the unit the grid shows it in.
  failed_item item = failed_item::none;
  std::string label;
  const int n = s.ncomp;
  for (int i = 1; i <= n && item == failed_item::none; ++i) {
    double tc_shown = 0.0;
    temp_to_disp(s.t_unit, fluid.tc(i), tc_shown);
    if (!(tc_shown >= tc_lower_bound(s.t_unit))) {
      label = "(Tc)   ";
    } else if (!(fluid.pc(i) >= 0.25)) {
      label = "(Pc)   ";
    } else if (!(fluid.omega(i) >= 1e-5)) {
      label = "(Omega)";
    } else if (!(fluid.mw(i) >= 15.0)) {
      label = "(Mw)   ";
    } else {
      continue;
    }
    item = failed_item::component;
  }
  // Task T and P above zero; negative temperatures are real ones in degF and degC, down to
  // absolute zero.
  if (item == failed_item::none) {
    double t_k = 0.0;
    temp_from_disp(s.t_unit, s.task_t, t_k);
    if (!(t_k >= 1e-4)) {
      item = failed_item::temperature;
      label = "(T)    ";
    } else if (s.task_p < 1e-4) {
      item = failed_item::pressure;
      label = "(P)    ";
    }
  }
  // No negative amount in a feed column
  for (int i = 1; i <= n && item == failed_item::none; ++i) {
    for (int k = 1; k <= f.n_gas && k <= kMaxGas; ++k)
      if (f.gas_compositions(i, k) < 0.0) {
        item = failed_item::composition;
        label = gas_label(k);
        break;
      }
    if (item != failed_item::none) break;
    for (int k = 1; k <= f.n_oil && k <= kMaxGas; ++k)
      if (f.oil_compositions(i, k) < 0.0) {
        item = failed_item::composition;
        label = "Oil " + std::to_string(k);
        label.resize(7, ' ');
        break;
      }
  }
  // The oil and gas columns the task works on must hold something.
  if (item == failed_item::none && n >= 1) {
    const int task = s.task_index;
    const bool two_fluids = task >= kTaskSwelling && task <= kTaskSlimtube;
    const int oil = selected_column(mw.oil_list, f.n_oil, f.sel_oil);
    const int gas = selected_column(mw.gas_a_list, f.n_gas, f.sel_gas);
    const int gas_b = selected_column(mw.gas_b_list, f.n_gas, f.sel_gas_b);
    if ((two_fluids || s.feed_type == 1) && empty_column(f.oil_compositions, oil, n)) {
      item = failed_item::composition;
      label = "Oil " + std::to_string(oil);
      label.resize(7, ' ');
    } else if ((two_fluids || s.feed_type == 2) && empty_column(f.gas_compositions, gas, n)) {
      item = failed_item::composition;
      label = gas_label(gas);
    } else if (task == kTaskMme && gas_b != 0 && empty_column(f.gas_compositions, gas_b, n)) {
      item = failed_item::composition;
      label = gas_label(gas_b);
    }
  }
  // The first fault found is named and its page or entry shown
  if (item != failed_item::none) {
    GMDISPLAYMESSAGEBOX("Input error", "Error in input data " + label + "|Please correct and retry",
                        BOX_ICON_QUESTION, 0);
    int mode = 0;
    switch (item) {
      case failed_item::component:
        if (mw.tabs.crit_grid == 0) disp_crit_prop(mode);
        GMSETWIDGETSTATUS(mw.tabs.crit_page, 1);
        break;
      case failed_item::temperature:
        GMSETACTIVEWIDGET(mw.t_entry);
        break;
      case failed_item::pressure:
        GMSETACTIVEWIDGET(mw.p_entry);
        break;
      case failed_item::composition:
        if (mw.tabs.oil_grid == 0) disp_fluid_grids(mode);
        GMSETWIDGETSTATUS(mw.tabs.oil_page, 1);
        break;
      case failed_item::none:
        break;
    }
    status = -1;
    return;
  }
  // The units from their lists
  static const std::array<const char*, 4> t_texts = {"K", "F", "C", "R"};
  static const std::array<const char*, 4> p_texts = {"atm", "psi", "bar", "MPa"};
  if (const int c = position_of(shown_entry(mw.t_unit_list), t_texts); c != 0) s.t_unit = c;
  if (const int c = position_of(shown_entry(mw.p_unit_list), p_texts); c != 0) s.p_unit = c;
  status = 0;
}

}  // namespace varnok
