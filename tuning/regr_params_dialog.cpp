/*
 * Lets the user tick, per component, which critical properties a regression may tune and, per
 * component pair, which interaction coefficients. Opening builds a two-page window from the stored
 * selection in regression_setup and leaves its widget handles in regr_params_form, which the later
 * steps use to find the toggles. The modal loop then passes each action code to one handler until
 * that handler reports the window closed. Ticks stay in the widgets until "Ok" copies them to the
 * store, whereas "Clear All" changes both at once.
 */
#include "tuning/regr_params_dialog.h"

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "regression/regression_settings.h"
#include "stores/main_widgets.h"

namespace varnok {

regr_params_widgets regr_params_form;

namespace {

constexpr const char* kFreeText = "Parameters are adjusted individually (free regression)";
constexpr const char* kLumpedText = "Parameters are adjusted per column (lumped regression)";
constexpr const char* kKindTitles[] = {"Tc", "Pc", "Omega", "Mw", "Zc", "Si"};
// Tick boxes stand at 3 * k + 3, that is 6, 9, 12, 15, 18 and 21, so a title moved here must stay
// over its box; "Omega" starts one unit left of its own.
constexpr int kKindTitleX[] = {6, 9, 11, 15, 18, 21};

std::string component_name(int i) {
  if (!crit_grid_link) return {};
  return (*crit_grid_link)(i, 1).substr(0, 30);
}

// Grid units the longest of the names takes, with a blank's room beside it.
int name_units(int nc) {
  int unit_width = 0, unit_height = 0;
  GMENQGUIGRID(unit_width, unit_height);
  int widest = 0;
  for (int i = 1; i <= nc; ++i) {
    int pixels = 0;
    GMENQTEXTLENGTH(component_name(i), pixels);
    widest = std::max(widest, pixels);
  }
  // Rounds up after adding half a unit: with 10-pixel units and a widest name of 52 pixels, (52 +
  // 5 + 9) / 10 gives 6 units, which shifts the property columns by 1 and the pair columns by 3. A
  // unit width of 0 gives 0, so nothing is divided by it.
  return unit_width > 0 ? (widest + unit_width / 2 + unit_width - 1) / unit_width : 0;
}

void build_dialogue(int nc) {
  regr_params_widgets& f = regr_params_form;
  // Handles from an earlier dialogue are dropped first, so entries beyond nc stay 0.
  f = regr_params_widgets{};
  // Rows 2 .. nc + 1 hold the components and row h - 3 the strategy line;
  // the window holds the whole tab box (the kit scrolls one taller than the
  // screen).
  const int h = std::max(nc + 5, 8);
  // Names longer than the room before the first column (lumped ones, as
  // "i-Pentane\n-Pentane\C6") move the columns right rather than being cut
  // and running under the check boxes.
  const int names = name_units(nc);
  const int props_shift = std::max(0, names - 5), pairs_shift = std::max(0, names - 3);
  const int props_name_width = props_shift > 0 ? names : 6;
  const int pairs_name_width = pairs_shift > 0 ? names : 3;
  const int width = std::max(27 + props_shift, nc + 9 + pairs_shift);  // the last columns
  GMSETGUIGRIDMODE(1);
  f.box = GMCREATECOMPLEXDIALOGUEBOX(main_widgets.master, 1, 1, width, h + 3,
                                     "Select parameters for regression", "", kRegrParamsClose);
  f.tab_box = GMCREATETABDIALOGUEBOX(f.box, 0, 2, width, h, kRegrParamsTabChange);
  GMCREATEPUSHBUTTON(f.box, 5, 0, 4, 1, "Ok", "O", kRegrParamsOk);
  GMCREATEPUSHBUTTON(f.box, 10, 0, 4, 1, "Cancel", "C", -1);
  GMCREATEPUSHBUTTON(f.box, 15, 0, 5, 1, "Clear All", "A", kRegrParamsClearAll);
  f.page_props = GMCREATEPANEL(f.tab_box, 1, 3, 25 + props_shift, h, "  Critical properties   ");
  f.page_pairs = GMCREATEPANEL(f.tab_box, 1, 1, 25 + pairs_shift, 20, "  Interaction parameters   ");
  GMCREATETEXTENTRY(f.page_props, 5, h - 3, 19, 1,
                    regression_setup.reg_strategy == 1 ? kLumpedText : kFreeText);
  GMCREATETEXTENTRY(f.page_pairs, 5, h - 3, 19, 1, kFreeText);

  for (int k = 1; k <= 6; ++k)
    GMCREATETEXTENTRY(f.page_props, kKindTitleX[k - 1] + props_shift, 1, 3, 1,
                      kKindTitles[k - 1]);
  for (int i = 1; i <= nc; ++i) {
    GMCREATETEXTENTRY(f.page_props, 1, i + 1, props_name_width, 1, component_name(i));
    for (int k = 1; k <= 6; ++k)
      f.prop_toggles(i, k) =
          GMCREATETOGGLEBUTTON(f.page_props, 3 * k + 3 + props_shift, i + 1, 1, 1, "");
  }
  for (int i = 1; i <= nc; ++i) {
    GMCREATETEXTENTRY(f.page_pairs, 1, i + 1, pairs_name_width, 1, component_name(i));
    GMCREATETEXTENTRY(f.page_pairs, 4 + pairs_shift, i + 1, 3, 1, fmt_i(i, 2));
    GMCREATETEXTENTRY(f.page_pairs, i + 4 + pairs_shift, 1, 3, 1, fmt_i(i, 2));
  }
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nc; ++i) {
      f.pair_toggles(j, i) =
          GMCREATETOGGLEBUTTON(f.page_pairs, i + 4 + pairs_shift, j + 1, 1, 1, "");
      // Only pairs below the diagonal can be ticked.
      if (j <= i) GMSETWIDGETSTATUS(f.pair_toggles(j, i), 0);
    }
  // Grid mode has to stay on until the last widget is made, as the positions above are in grid
  // units.
  GMSETGUIGRIDMODE(0);

  const regression_setup_record& s = regression_setup;
  for (int k = 1; k <= 6; ++k)
    for (int i = 1; i <= nc; ++i)
      if (s.reg_param_sel(i, k) == 1) GMSETWIDGETSTATUS(f.prop_toggles(i, k), 2);
  for (int i = 1; i <= nc; ++i)
    for (int j = i + 1; j <= nc; ++j)
      if (s.reg_kij_sel(j, i) == 1) GMSETWIDGETSTATUS(f.pair_toggles(j, i), 2);
}

bool toggle_on(int toggle) {
  int on = 0;
  GMENQTOGGLESWITCH(toggle, on);
  return on == 1;
}

bool on_show(int page) {
  WidgetInfo info;
  GMENQWIDGETINFO(page, info);
  return info.on_view == 1;
}

void store_ticks(int nc) {
  regression_setup_record& s = regression_setup;
  const regr_params_widgets& f = regr_params_form;
  for (int k = 1; k <= 6; ++k)
    for (int i = 1; i <= nc; ++i) s.reg_param_sel(i, k) = toggle_on(f.prop_toggles(i, k)) ? 1 : 0;
  // Clears the whole matrix first, so pairs beyond nc or on and above the diagonal end as 0; the
  // property loop above leaves rows beyond nc as they were.
  s.reg_kij_sel.fill(0);
  for (int i = 1; i <= nc; ++i)
    for (int j = i + 1; j <= nc; ++j)
      if (toggle_on(f.pair_toggles(j, i))) s.reg_kij_sel(j, i) = 1;
}

void switch_off(int toggle) {
  GMSETTOGGLESWITCH(toggle, 0);
  GMSETWIDGETSTATUS(toggle, 1);
}

void clear_page(int nc) {
  regression_setup_record& s = regression_setup;
  const regr_params_widgets& f = regr_params_form;
  // The page on view decides what is cleared; the other page keeps its ticks and its stored
  // selection.
  if (on_show(f.page_props)) {
    s.reg_param_sel.fill(0);
    for (int k = 1; k <= 6; ++k)
      for (int i = 1; i <= nc; ++i) switch_off(f.prop_toggles(i, k));
  } else if (on_show(f.page_pairs)) {
    s.reg_kij_sel.fill(0);
    for (int i = 1; i <= nc; ++i)
      for (int j = i + 1; j <= nc; ++j) switch_off(f.pair_toggles(j, i));
  }
}

}  // namespace

void open_regr_params_dialogue(int nc) {
  // The toggle matrices have MAXNC rows, so a larger count must not reach the loops.
  build_dialogue(std::clamp(nc, 0, MAXNC));
  GMDRAWWINDOW(regr_params_form.box);
  WidgetInfo front;
  front.on_view = 1;
  GMSETWIDGETINFO(regr_params_form.page_props, front);
}

void close_regr_params_dialogue() {
  GMREMOVEWINDOW(regr_params_form.box);
  GMERASEWIDGET(regr_params_form.box);
  regr_params_form = regr_params_widgets{};
}

bool regr_params_act(int code) {
  // Must match the count the dialogue was built with, since it bounds which toggle handles are
  // read.
  const int nc = std::clamp(app_settings.ncomp, 0, MAXNC);
  bool closed = code == -1;
  if (code == kRegrParamsOk) {
    store_ticks(nc);
    closed = true;
  }
  if (code == kRegrParamsClearAll) clear_page(nc);
  if (code == kRegrParamsClose) {
    ActionState state;
    GMENQACTIONSTATE(state);
    // A close action with another reason leaves the dialogue open, as does a tab change, which
    // matches no branch here.
    closed = state.reason == 2;
  }
  // "Clear All" has acted on the store at once: Cancel and the window's
  // close keep it, and leave the other ticks unstored.
  if (closed) close_regr_params_dialogue();
  return closed;
}

void regr_params_dialog() {
  open_regr_params_dialogue(app_settings.ncomp);
  while (!regr_params_act(GMACTION())) {
  }
}

}  // namespace varnok
