/*
 * Shows the association parameters of the current fluid in a grid and lets the user choose between
 * two combining rules. The parameters dialog picks out the fluid's associating codes, refreshes
 * the library, formats one row per code and copies the rows into the grid; nothing is read back
 * from it. The rules dialog changes cpa_combining_rule only when it is confirmed.
 */
#include "ui/cpa_dialogs.h"

#include <algorithm>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "stores/main_widgets.h"
#include "thermo/cmr_file.h"
#include "thermo/component_library.h"
#include "thermo/fluid_record.h"

namespace varnok {

bool cpa_combining_rule = true;

namespace {

constexpr int kFirstAssociatingCode = 36;

std::vector<int> associating_components() {
  std::vector<int> codes;
  // The upper bound keeps later library lookups within the table. Codes 0, 35 and 36 yield only
  // 36, so user components stored with code 0 drop out.
  for (int i = 1; i <= app_settings.ncomp && i <= 40; ++i)
    if (fluid.cid(i) >= kFirstAssociatingCode && fluid.cid(i) <= kLibEntries)
      codes.push_back(fluid.cid(i));
  return codes;
}

}  // namespace

std::vector<std::array<std::string, 6>> cpa_parameter_rows() {
  std::vector<std::array<std::string, 6>> rows;
  rows.push_back({"-", "[bar L^2/mol^2]", "[L/mole]", "-", "[bar L/mole]", "-"});
  const component_library& lib = complib;
  for (int code : associating_components()) {
    auto f = [](double v) { return fmt_f(v, 12, 6); };
    rows.push_back({std::string(trim(lib.lib_name(code))), f(lib.lib_cpa_a0(code)),
                    f(lib.lib_cpa_b(code)), f(lib.lib_cpa_c1(code)), f(lib.lib_cpa_eps(code)),
                    f(lib.lib_cpa_beta(code))});
  }
  return rows;
}

void cpa_parameters_dialog() {
  if (associating_components().empty()) {
    GMDISPLAYMESSAGEBOX("sCPA parameters",
                        "This fluid description does not contain any associating components",
                        BOX_ICON_QUESTION, 0);
    return;
  }
  const int box =
      GMCREATECOMPLEXDIALOGUEBOX(main_widgets.master, 100, 100, 750, 250, "CPA parameters");
  GMCREATEPUSHBUTTON(box, 245, 10, 100, 25, "OK", "Close dialog", -1);
  GMCREATEPUSHBUTTON(box, 375, 10, 100, 25, "Cancel", "Close dialog", -2);

  // The library may have been overridden since the start.
  component_library* lib = nullptr;
  // Must come before the rows are built, since they take their numbers from complib.
  read_cmr_file(lib);
  const std::vector<std::array<std::string, 6>> rows = cpa_parameter_rows();
  // Two associating components give three rows with the unit row, so the grid still gets nine and
  // six stay blank.
  const int n_rows = std::max(9, int(rows.size()));
  const int grid =
      GMCREATETEXTARRAY(box, 10, 40, 400, 200, 6, n_rows, 122, 20, "Name|a0|b|c1|eps|bet|", "");
  CellAttribs cells;
  GMENQCELLATTRIBS(grid, 1, 1, cells);
  cells.width = 122;
  cells.code = 10;
  GMSETCELLATTRIBS(grid, 0, 0, cells);
  cells.code = 12;
  cells.editable = 0;
  // Column 0 stands for all columns, so this locks just the unit row.
  GMSETCELLATTRIBS(grid, 0, 1, cells);
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < 6; ++c) GMSETCELLSETTING(grid, c + 1, r + 1, rows[r][c]);

  GMDRAWWINDOW(box);
  // Other action codes are ignored; both buttons merely close the window.
  for (;;) {
    const int code = GMACTION();
    if (code == -1 || code == -2) break;
  }
  GMERASEWIDGET(box);
}

void cpa_combining_rules_dialog() {
  DialogRecord dialog;
  dialog_init(kCpaRulesDialogId, dialog);
  dialog_set_logical(dialog, cpa_combining_rule ? kCpaElliotRadio : kCpaCr1Radio, true);
  if (dialog_modal(dialog) == 1) {
    bool elliot = false;
    dialog_get_logical(dialog, kCpaElliotRadio, elliot);
    cpa_combining_rule = elliot;
  }
  dialog_uninit(dialog);
}

}  // namespace varnok
