#include "tuning/psat_match.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "characterization/characterize.h"
#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "experiments/saturation_point.h"
#include "platform/gui_kit.h"
#include "platform/numerical_library.h"
#include "platform/resource_dialog.h"
#include "platform/system_dialogs.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "project/project_stores.h"
#include "project/units.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/work_progress.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/numerics.h"

namespace varnok {

psat_result_widgets psat_result_window;

namespace {

constexpr double kMethaneTc = 190.0;          // K
constexpr double kMethaneWindow = 1000.0;     // K: farther components never count
constexpr double kNoSaturationPoint = 1000.0;  // atm, kept when none is found
constexpr double kCriticalLimitLow = 0.85;    // bounds of the Tc and Pc factors
constexpr double kCriticalLimitHigh = 1.15;
constexpr int kPsatReportChannel = 12;

constexpr char kMatchBoxText[] =
    "Regression of Psat requires changes outside the permitted limits|Check input data "
    "and/or retry regression using other tuning parameters";

// What a match can change besides the fluid itself: the plus-fraction
// tuning re-characterizes, which rewrites the characterization stores, Oil 1,
// the display copy, the grid texts and the component count.
struct match_backup {
  project_body_stores body;
  char_input_record input;
  char_result_record result;
  std::array<std::string, MAXNC> result_names;
};

void take_backup(match_backup& b) {
  b.body.take();
  b.input = char_input;
  b.result = char_result;
  b.result_names = char_result_names;
}

void restore_backup(const match_backup& b) {
  b.body.put_back();
  fluid_saved = fluid;
  char_input = b.input;
  char_result = b.result;
  char_result_names = b.result_names;
}

int clamped_ncomp() { return std::clamp(app_settings.ncomp, 0, MAXNC); }
int selected_oil() { return std::clamp(feed_tables.sel_oil, 1, kFeedCols); }

// The pseudo-components: n_user_groups + 1 .. n_total, within the arrays.
int first_pseudo() { return std::max(char_input.n_user_groups, 0) + 1; }
int last_pseudo() { return std::min(char_input.n_total, MAXNC); }

// Tuning 1: the fluid characterized anew with the plus-fraction molar mass
// scaled; the wizard's input keeps its own value.
void recharacterize(double x) {
  res_specs_record& r = res_specs;
  char_input_record& c = char_input;
  const int plus_row = std::clamp(c.nplus + 5, 1, kCharEntries);
  if (r.obj_calls == 1) {
    r.saved_param = c.cmw(plus_row);
    fluid_saved = fluid;
  }
  c.cmw(plus_row) = x * r.saved_param;
  int status = 0;
  characterize_fluid(status);
  c.cmw(plus_row) = r.saved_param;

  fluid_record& f = fluid;
  const int n = clamped_ncomp();
  const char_result_record& cr = char_result;
  for (int i = 1; i <= n; ++i) {
    f.char_z(i) = cr.z(i);
    f.tc(i) = cr.tc(i);
    f.pc(i) = cr.pc(i);
    f.omega(i) = cr.omega(i);
    f.mw(i) = cr.mw(i);
    f.zcrit(i) = cr.zcrit(i);
    for (int j = 1; j <= n; ++j) f.kij(i, j) = static_cast<double>(cr.kij(i, j));
  }
}

// Tunings 2 to 4: one column of the pseudo-components scaled, relative to
// the fluid before the match, on the selected oil.
void scale_pseudo_components(double x) {
  res_specs_record& r = res_specs;
  const int n = clamped_ncomp();
  if (r.obj_calls == 1) {
    r.methane_index = methane_component(n);
    fluid_saved = fluid;
  }
  fluid_record& f = fluid;
  const fluid_record& s = fluid_saved;
  const int oil = selected_oil();
  for (int i = 1; i <= n; ++i) f.char_z(i) = feed_tables.oil_compositions(i, oil);

  const double x_crit = std::clamp(x, kCriticalLimitLow, kCriticalLimitHigh);
  const int m = r.methane_index;
  for (int i = first_pseudo(); i <= last_pseudo(); ++i) {
    if (r.tune_param == 2) f.tc(i) = x_crit * s.tc(i);
    if (r.tune_param == 3) f.pc(i) = x_crit * s.pc(i);
    if (r.tune_param == 4 && m >= 1) {
      f.kij(i, m) = x * s.kij(i, m);
      f.kij(m, i) = f.kij(i, m);
    }
  }
}

std::string f12(double v) { return fmt_f(v, 12, 3); }

std::vector<std::string> report_lines(double x) {
  const res_specs_record& r = res_specs;
  const fluid_record& f = fluid;
  const fluid_record& s = fluid_saved;
  std::vector<std::string> lines;
  lines.emplace_back(" Regression completed ||");
  auto table = [&](const char* title, auto initial, auto final_value) {
    lines.emplace_back(title);
    lines.emplace_back("      Initial      Final      Change (%)|");
    for (int i = first_pseudo(); i <= last_pseudo(); ++i) {
      const double a = initial(i, false), b = final_value(i, false);
      const double change = (final_value(i, true) - initial(i, true)) / initial(i, true) * 100.0;
      lines.push_back(f12(a) + f12(b) + f12(change) + "|");
    }
    lines.emplace_back("|");
  };
  const int m = r.methane_index;
  switch (r.tune_param) {
    case 1:
      lines.emplace_back(" Tuning parameter: Mw of plus fraction||");
      lines.push_back(" Initial value (g/mole)     =  " + f12(r.saved_param) + "|");
      lines.push_back(" Final value (g/mole)       =  " + f12(x * r.saved_param) + "|");
      lines.push_back(" Change in parameter (%)    =  " + f12((x - 1.0) * 100.0) + "|");
      break;
    case 2:
      // The change is taken in K, the columns in the display unit.
      table(
          " Tuning parameter: Tc of plus fractions||",
          [&](int i, bool kelvin) { return kelvin ? s.tc(i) : disp_t(s.tc(i)); },
          [&](int i, bool kelvin) { return kelvin ? f.tc(i) : disp_t(f.tc(i)); });
      break;
    case 3:
      table(
          " Tuning parameter: Pc of plus fractions||",
          [&](int i, bool atm) { return atm ? s.pc(i) : disp_p(s.pc(i)); },
          [&](int i, bool atm) { return atm ? f.pc(i) : disp_p(f.pc(i)); });
      break;
    case 4:
      if (m >= 1) {
        table(
            " Tuning parameter: Kij for CH4-Fi pairs||",
            [&](int i, bool) { return s.kij(i, m); }, [&](int i, bool) { return f.kij(i, m); });
      } else {
        lines.emplace_back(" Tuning parameter: Kij for CH4-Fi pairs||");
        lines.emplace_back("      Initial      Final      Change (%)|");
        lines.emplace_back("|");
      }
      break;
    default:
      break;
  }
  lines.push_back(" Experimental Psat          =  " + f12(disp_p(r.psat_exp)) + "|");
  lines.push_back(" Predicted Psat             =  " + f12(disp_p(r.psat_calc)) + "|");
  lines.push_back(" Relative error in Psat (%) =  " + f12(r.psat_rel_err) + "|");
  return lines;
}

// The display copy takes the fluid's non-converted data.
void copy_to_display() {
  const fluid_record& f = fluid;
  fluid_record& d = fluid_shown;
  const int n = clamped_ncomp();
  for (int i = 1; i <= n; ++i) {
    d.omega(i) = f.omega(i);
    d.mw(i) = f.mw(i);
    d.zcrit(i) = f.zcrit(i);
    d.vshift(i) = f.vshift(i);
    for (int j = 1; j <= n; ++j) d.kij(i, j) = f.kij(i, j);
  }
}

void copy_to_selected_oil() {
  const int n = clamped_ncomp();
  const int oil = selected_oil();
  for (int i = 1; i <= n; ++i) feed_tables.oil_compositions(i, oil) = fluid.char_z(i);
}

// Dialog 189; false when it was cancelled.
bool choose_tuning_parameter() {
  static constexpr std::array<int, 4> radios = {kTuneMwRadio, kTuneTcRadio, kTunePcRadio,
                                                 kTuneKijRadio};
  res_specs_record& r = res_specs;
  for (;;) {
    DialogRecord d;
    if (!dialog_init(kPsatMethodDialog, d)) return false;
    const int preset = std::clamp(r.tune_param, 1, 4);
    for (int k = 1; k <= 4; ++k)
      dialog_set_logical(d, radios[static_cast<std::size_t>(k - 1)], k == preset);
    if (dialog_modal(d) != 1) {
      dialog_uninit(d);
      return false;
    }
    int chosen = 0;
    for (int k = 1; k <= 4 && chosen == 0; ++k) {
      bool on = false;
      dialog_get_logical(d, radios[static_cast<std::size_t>(k - 1)], on);
      if (on) chosen = k;
    }
    dialog_uninit(d);
    if (chosen != 0) {
      r.tune_param = chosen;
      return true;
    }
  }
}

void show_result_window() {
  psat_result_widgets& w = psat_result_window;
  w = psat_result_widgets{};
  GMSETGUIGRIDMODE(1);
  // The close box raises Reject.
  // As wide as the report's lines in the report font, with its indent.
  w.window = GMCREATECOMPLEXDIALOGUEBOX(main_widgets.master, 2, 6, 26, 15, "Result of regression",
                                        "MSML1008", kPsatReject);
  w.accept = GMCREATEPUSHBUTTON(w.window, 10, 0, 3, 1, "Accept", "", kPsatAccept);
  w.reject = GMCREATEPUSHBUTTON(w.window, 13, 0, 3, 1, "Reject", "", kPsatReject);
  const std::string shown(trim_blanks(text_buffer).substr(
      0, std::min<std::size_t>(trim_blanks(text_buffer).size(), kPsatResultChars)));
  w.text = GMCREATETEXTENTRY(w.window, 0, 1, 26, 14, "", kPsatResultChars, GTEXT_MULTILINE);
  GMSETGUIGRIDMODE(0);
  GMSETTEXTSETTING(w.text, shown);
  // Laid out like the "Text output" page, shown from the top.
  GMSETSELECTEDTEXTRANGE(w.text, 0, static_cast<int>(shown.size()) + 1);
  FontAttribs font;
  GMENQFONTATTRIBS(w.text, font);
  font.name = "Courier New";
  font.size = 11;
  font.bold = 0;
  font.paragraph = 720;
  GMSETFONTATTRIBS(w.text, font);
  GMSETSELECTEDTEXTRANGE(w.text, 0, 0);
  GMDRAWWINDOW(w.window);
}

// True for Accept. Reject, the close box and a cancelled wait (-1) reject.
bool wait_for_verdict() {
  for (;;) {
    const int code = GMACTION();
    if (code == kPsatAccept) return true;
    if (code == kPsatReject || code == -1) return false;
  }
}

void remove_result_window() {
  psat_result_widgets& w = psat_result_window;
  GMREMOVEWINDOW(w.window);
  GMERASEWIDGET(w.window);
  w = psat_result_widgets{};
}

}  // namespace

int methane_component(int nc) {
  int best = 0;
  double best_distance = kMethaneWindow;
  for (int i = 1; i <= std::min(nc, MAXNC); ++i) {
    const double distance = std::fabs(fluid.tc(i) - kMethaneTc);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

double psat_objective(const double& x, int& status) {
  res_specs_record& r = res_specs;
  status = 0;
  double p_sat = kNoSaturationPoint;
  r.obj_calls += 1;
  step_work_progress(r.obj_calls, "Match Psat: evaluation " + std::to_string(r.obj_calls));
  if (r.tune_param == 1)
    recharacterize(x);
  else
    scale_pseudo_components(x);

  fluid_record& f = fluid;
  const int n = clamped_ncomp();
  double sum = 0.0;
  normalize_comp(n, f.char_z.view(), sum);
  if (sum < 1e-6) {
    set_message(" Please check your input composition ");
    status = 1;
    return 0.0;
  }
  eos_setup(n, app_settings.eos_code, r.t_res);
  CompVec z = f.char_z, x_dense, y_light;
  double p_other = 0.0, v_dense = 0.0, v_feed = 0.0;
  int incipient_dense = 0, sat_status = 0;
  saturation_point(n, z, r.t_res, p_sat, p_other, v_dense, v_feed, x_dense, y_light,
                   incipient_dense, sat_status);
  if (sat_status != 0 || !std::isfinite(p_sat)) p_sat = kNoSaturationPoint;

  r.psat_calc = p_sat;
  const double d = r.psat_calc - r.psat_exp;
  r.psat_rel_err = d / r.psat_exp * 100.0;
  return d * d;
}

double psat_objective(const double& x) {
  int status = 0;
  return psat_objective(x, status);
}

std::string psat_match_report(double x) {
  std::string text;
  for (const std::string& line : report_lines(x)) text += line;
  return text;
}

void regress_psat() {
  app_settings_record& s = app_settings;
  res_specs_record& r = res_specs;
  if (s.project_open == 0) return;
  int read_status = 0;
  read_fluid_grids(true, read_status);
  if (read_status == -1) return;  // a cell that is no number has been named

  while (!r.has_t_psat) {
    const int reply = GMDISPLAYMESSAGEBOX(
        "No data available",
        "Please enter the reservoir temperature|and the corresponding saturation pressure",
        BOX_ICON_NONE, 1);
    if (reply != 4) return;
    res_temp_psat_dialog();
  }
  if (char_input.characterized == 0) {
    GMDISPLAYMESSAGEBOX("Error message",
                        "Regression is currenty only supported for characterized fluids",
                        BOX_ICON_NONE, 0);
    return;
  }
  if (!choose_tuning_parameter()) return;

  // Everything the evaluations may rewrite, for a match that cannot be met.
  auto before = std::make_unique<match_backup>();
  take_backup(*before);

  // Golden-section search with tolerance 0: the bracket narrows as far as
  // double precision lets it.
  double lower = r.tune_param == 4 ? -10.0 : 0.75;
  double upper = r.tune_param == 4 ? 10.0 : 1.25;
  double x = 1.0;
  r.obj_calls = 0;
  ERSET(0, 0, 0);
  double deviation = 0.0;
  {
    // Each evaluation may re-characterize and repeat the same warning.
    const repeated_boxes_once once;
    const work_progress_scope progress("Match Psat: evaluation 1", 0);
    DUVMGS([](double v) { return psat_objective(v); }, lower, upper, 0.0, x);
    // Once more at the factor found, so that the fluid holds the tuned values.
    deviation = psat_objective(x);
  }
  if (!(deviation <= kPsatMatchLimit)) {
    GMDISPLAYMESSAGEBOX("Regression out of bounds", kMatchBoxText, BOX_ICON_NONE, 0);
    // Handled as Reject, with every store the evaluations touched as it was.
    restore_backup(*before);
    copy_to_display();
    show_fluid_grids(true);
    return;
  }

  open_scratch(kPsatReportChannel);
  for (const std::string& line : report_lines(x)) write_scratch(kPsatReportChannel, line);
  text_buffer.clear();
  int length = 0;
  load_scratch_text(kPsatReportChannel, length);

  show_result_window();
  if (wait_for_verdict()) {
    fluid_saved = fluid;
    copy_to_selected_oil();
  } else {
    // The fluid, every oil column and whatever the re-characterization
    // rewrote, as before: the restored fluid's char_z need not hold the oil.
    restore_backup(*before);
  }
  copy_to_display();
  show_fluid_grids(true);
  remove_result_window();
}

}  // namespace varnok
