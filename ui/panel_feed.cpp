#include "ui/panel_feed.h"

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/saturation_point.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/numerics.h"

namespace varnok {

void get_feed_psat(double& psat, int& kind, int& status) {
  const app_settings_record& s = app_settings;
  feed_tables_record& f = feed_tables;
  const int n = std::clamp(s.ncomp, 0, MAXNC);
  kind = s.feed_type == 1 ? 1 : 0;

  double t = 0.0;
  temp_from_disp(s.t_unit, s.task_t, t);
  // The gas chosen in "Gas A" now, whether or not a task has run since.
  if (main_widgets.gas_a_list != 0) {
    std::string text;
    for (int k = 1; k <= f.n_gas; ++k) {
      if (GMENQLISTENTRY(main_widgets.gas_a_list, k, text) == 2) {
        f.sel_gas = k;
        break;
      }
    }
  }
  const int oil = std::clamp(f.sel_oil, 1, kFeedCols);
  const int gas = std::clamp(f.sel_gas, 1, kFeedCols);
  CompVec x{}, y{};
  for (int i = 1; i <= n; ++i) {
    x(i) = f.oil_compositions(i, oil);
    y(i) = f.gas_compositions(i, gas);
  }
  double sum_x = 0.0, sum_y = 0.0;
  normalize_comp(n, x.view(), sum_x);
  normalize_comp(n, y.view(), sum_y);
  // Both must hold a composition, whichever is the feed.
  if (sum_x < 1e-6 || sum_y < 1e-6) {
    message_buffer = " Please check your input composition ";
    psat = 0.0;
    status = 1;
    return;
  }
  CompVec z = s.feed_type == 1 ? x : y;
  eos_setup(n, s.eos_code, t);
  double p_other = 0.0, v_dense = 0.0, v_feed = 0.0;
  CompVec x_dense{}, y_light{};
  int incipient = 0, found = 0;
  saturation_point(n, z, t, psat, p_other, v_dense, v_feed, x_dense, y_light, incipient, found);
  if (found != 0) {
    psat = 0.0;
    status = -1;
    return;
  }
  status = 0;
}

bool panel_entry_good(int entry, const char* where) {
  return entry == 0 || !refuse_bad_entry(entry, where);
}

bool read_panel_entries() {
  const main_widgets_record& mw = main_widgets;
  if (!panel_entry_good(mw.t_entry, "(T)") || !panel_entry_good(mw.p_entry, "(P)")) return false;
  if (mw.t_entry != 0) GMENQVALUESETTING(mw.t_entry, app_settings.task_t);
  if (mw.p_entry != 0) GMENQVALUESETTING(mw.p_entry, app_settings.task_p);
  return true;
}

}  // namespace varnok
