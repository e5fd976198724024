/*
 * Lets the user sort components into groups by means of a matrix of toggles, one row per component
 * and one column per group. lump_fluid builds the form, then handles its actions until a valid
 * "Ok" or a cancel, and erases it. On "Ok" the toggles are read into the shared lump_groups and
 * checked; a refused grouping leaves the form open for correction. The widget handles pass between
 * these steps through lump_form.
 */
#include "ui/lumping_form.h"

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"

namespace varnok {

lump_form_widgets lump_form;

// Entries count as set when above 0, because accept_grouping stores the component number rather
// than 1. With n = 0 both loops are skipped and the result is ok.
lump_check check_lump_groups(const Mat<int, 40, 40>& groups, int n) {
  n = std::clamp(n, 0, 40);
  // A component in two groups would be lumped twice.
  for (int i = 1; i <= n; ++i) {
    int memberships = 0;
    for (int j = 1; j <= n; ++j) memberships += groups(i, j) > 0;
    if (memberships != 1) return lump_check::not_all_selected;
  }
  int counted = 0;
  for (int j = 1; j <= n; ++j) {
    int members = 0;
    for (int i = 1; i <= n; ++i) members += groups(i, j) > 0;
    // Every component has been found in exactly one group, so counted reaches n at the last used
    // group and later empty groups pass. With n = 4 and two components each in groups 1 and 3,
    // group 2 is empty while counted is 2, which is a gap.
    if (members == 0 && counted < n) return lump_check::empty_group;
    counted += members;
  }
  return lump_check::ok;
}

namespace {

void build_form(int n) {
  lump_form = lump_form_widgets{};
  int uw = 0, uh = 0;
  GMENQGUIGRID(uw, uh);
  uw = std::max(uw, 8);
  uh = std::max(uh, 8);
  // The layout follows the kit's grid: 27 units wide, one row per component.
  const int name_w = 9 * uw, number_w = 2 * uw;
  const int toggle_w = std::max(16, uw);
  // Many components widen the box beyond 27 units: with uw = 8 and n = 40 it needs 72 + 16 + 40 *
  // 16 + 16 = 744 pixels, against 216.
  const int width = std::max(27 * uw, name_w + number_w + n * toggle_w + 2 * uw);
  const int height = std::min(n + 4, 33) * uh + 3 * uh;
  const int row_h = std::max(16, (height - 5 * uh) / std::max(n + 1, 1));
  lump_form.box = GMCREATECOMPLEXDIALOGUEBOX(main_widgets.master, 50, 50, width, height,
                                             "Select grouping of components", "", kLumpClose);
  lump_form.tab_box = GMCREATETABDIALOGUEBOX(lump_form.box, 0, 0, width, height - 2 * uh, 1234);
  lump_form.page = GMCREATEPANEL(lump_form.tab_box, 0, 0, width, height - 2 * uh,
                                 "  Group existing components   ");
  const int x0 = name_w + number_w;
  GMCREATETEXTENTRY(lump_form.page, x0, 2, n * toggle_w, row_h, "Lumped Group");
  for (int j = 1; j <= n; ++j)
    GMCREATETEXTENTRY(lump_form.page, x0 + (j - 1) * toggle_w, 2 + row_h, toggle_w, row_h,
                      fmt_i(j, 2));
  for (int i = 1; i <= n; ++i) {
    const int y = 2 + (i + 1) * row_h;
    GMCREATETEXTENTRY(lump_form.page, 2, y, name_w - 4, row_h, crit_grid_text(i, 1).substr(0, 30));
    GMCREATETEXTENTRY(lump_form.page, name_w, y, number_w, row_h, fmt_i(i, 2));
    for (int j = 1; j <= n; ++j)
      lump_form.toggles(i, j) = GMCREATETOGGLEBUTTON(lump_form.page, x0 + (j - 1) * toggle_w, y,
                                                     toggle_w, row_h, "", 0, 0);
  }
  const int by = height - 2 * uh + 4;
  GMCREATEPUSHBUTTON(lump_form.box, 10, by, 80, 24, "Ok", "", kLumpOk);
  GMCREATEPUSHBUTTON(lump_form.box, 100, by, 80, 24, "Cancel", "", kLumpCancel);
  GMCREATEPUSHBUTTON(lump_form.box, 190, by, 80, 24, "Clear All", "", kLumpClearAll);
  if (n >= 1 && lump_groups(1, 1) == 1) GMSETTOGGLESWITCH(lump_form.toggles(1, 1), 1);
}

// "Ok": true when the toggles make a valid grouping (then in lump_groups).
bool accept_grouping(int n) {
  // Overwrites lump_groups before the check, so a refused "Ok" leaves the rejected grouping there;
  // lump_fluid restores its copy if the user then cancels.
  lump_groups.fill(0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      int on = 0;
      GMENQTOGGLESWITCH(lump_form.toggles(i, j), on);
      if (on == 1) lump_groups(i, j) = i;
    }
  switch (check_lump_groups(lump_groups, n)) {
    case lump_check::not_all_selected:
      GMDISPLAYMESSAGEBOX("Check selection", "Please check that all components are selected",
                          BOX_ICON_QUESTION, 0);
      return false;
    case lump_check::empty_group:
      GMDISPLAYMESSAGEBOX("Check selection", "Please check empty groups", BOX_ICON_QUESTION, 0);
      return false;
    case lump_check::ok:
      break;
  }
  return true;
}

}  // namespace

void lump_fluid(int& status) {
  const int n = std::clamp(app_settings.ncomp, 0, 40);
  const Mat<int, 40, 40> before = lump_groups;
  build_form(n);
  GMDRAWWINDOW(lump_form.box);
  status = -1;
  for (;;) {
    const int code = GMACTION();
    ActionState state;
    GMENQACTIONSTATE(state);
    // The close code ends the form only with reason 2; with another reason the loop goes on.
    if (code == kLumpCancel || (code == kLumpClose && state.reason == 2)) break;
    // Clears the toggles alone; lump_groups stays as it is until the next "Ok".
    if (code == kLumpClearAll) {
      WidgetInfo info;
      GMENQWIDGETINFO(lump_form.page, info);
      if (info.on_view == 1)
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) GMSETTOGGLESWITCH(lump_form.toggles(i, j), 0);
    }
    if (code == kLumpOk && accept_grouping(n)) {
      status = 0;
      break;
    }
  }
  // A cancelled form leaves the last accepted grouping.
  if (status != 0) lump_groups = before;
  GMREMOVEWINDOW(lump_form.box);
  GMERASEWIDGET(lump_form.box);
  // Reached after a cancel too, so eos_model is set whatever the status.
  fluid.eos_model = app_settings.eos_code;
}

}  // namespace varnok
