#include "ui/crit_grid.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "ui/master_window.h"

namespace varnok {

namespace {

constexpr int kColumns = 8;
constexpr std::size_t kNameWidth = 50;

// What the last build showed, cell by cell, and the values behind the texts
// (Tc in K and in the display unit, Pc in atm and in the display unit): a
// cell whose text is still the one shown keeps its value whole.
struct shown_record {
  int grid = 0;
  Mat<std::string, 40, kColumns> texts;
  Mat<double, 40, kColumns> values;  // columns 2..8 as stored in fluid
  Vec<double, 40> tc_disp, pc_disp;
};
shown_record shown;

bool untouched(int k, int c, const std::string& text) {
  return shown.grid != 0 && shown.grid == main_widgets.tabs.crit_grid &&
         trim_blanks(text) == trim_blanks(shown.texts(k, c));
}

// The name a blank one is shown as: "C" and its row, or another that no
// component has.
std::string generic_name(int k) {
  const int n = app_settings.ncomp;
  auto taken = [n](const std::string& name) {
    for (int i = 1; i <= n; ++i)
      if (trim_blanks(fluid.comp_names[i - 1]) == name) return true;
    return false;
  };
  std::string name = "C" + std::to_string(k);
  for (int j = 2; taken(name); ++j) name = "C" + std::to_string(k) + "_" + std::to_string(j);
  return name;
}

void grey_save_text() {
  GMSETWIDGETSTATUS(menu_entry(kSaveTextCode), 0);
  GMSETWIDGETSTATUS(icon_bar_icon(kSaveTextCode), 0);
}

int text_width(std::string_view text) {
  int width = 0;
  GMENQTEXTLENGTH(text, width);
  return width;
}

// Without a grid there are no edits to read.
void read_back_hook(int& status) {
  status = 0;
  if (main_widgets.tabs.crit_grid != 0) get_crit_grid(status);
}

// After a unit change a shown grid is rebuilt in the new units from `fluid`;
// a failed read just before has shown its message and its edits are
// dropped, so no text in the old unit survives under the new title.
void redisplay_hook() {
  if (main_widgets.tabs.crit_grid == 0 && app_settings.project_open != 1) return;
  int mode = 2;
  disp_crit_prop(mode);
}

}  // namespace

std::string comp_name_fault(const std::string& name) {
  const std::string_view text = trim_right(name);
  if (text.empty()) return "A component needs a name";
  if (text.find_first_of(" \t,/") != std::string_view::npos)
    return "Blanks, comma, and / are not allowed";
  if (text.front() == '\'' || text.front() == '"')
    return "A name may not begin with an apostrophe or a quotation mark";
  // "r*..." reads as a repeat count.
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits > 0 && digits < text.size() && text[digits] == '*')
    return "A name may not begin with digits followed by *";
  return {};
}

bool valid_comp_name(const std::string& name) { return comp_name_fault(name).empty(); }

std::string component_titles(int& widest) {
  const int grid = main_widgets.tabs.crit_grid;
  const int n = app_settings.ncomp;
  widest = 60;
  std::string titles;
  for (int k = 1; k <= n; ++k) {
    double value = 0.0;
    std::string name;
    if (grid != 0) {
      GMENQCELLSETTING(grid, 1, k, value, name);
      crit_grid_text(k, 1) = name;
    } else {
      name = crit_grid_text(k, 1);
    }
    const std::string_view shown = trim_right(name);
    const int width = text_width(shown);
    widest = std::max(widest, width);
    if (k > 1) titles += "|";
    titles += width == 0 ? fmt_i(k, 2) : std::string(shown);
  }
  return titles;
}

std::string component_label(int k) {
  const std::string_view name = trim_blanks(crit_grid_text(k, 1));
  return name.empty() ? std::to_string(k) : std::string(name);
}

void disp_crit_prop(int& mode) {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  const app_settings_record& s = app_settings;
  const int n = s.ncomp;
  // Read back what the old grid holds; the result does not stop the build.
  if (tabs.crit_grid != 0 && mode < 2) get_crit_grid(mode);
  // The old grid goes
  GMERASEWIDGET(tabs.crit_grid);
  tabs.crit_grid = 0;
  // Column titles in the display units
  const std::string titles = "Name|Tc [" + t_unit_letters(std::clamp(s.t_unit, 1, 5)) + "]|Pc [" +
                             p_unit_names(std::clamp(s.p_unit, 1, 5)) +
                             "]|Acentric [ - ]|Mw [g/mole]|Zcrit [ - ]|Vol. Shift [ - ]|Parachor";
  // A new grid filling its page
  GMDEFINEARRAYACTION(1, 0, 0);
  const PageRoom room = page_room(tabs.crit_page, 1, 1);  // the grid uses its page
  tabs.crit_grid = GMCREATETEXTARRAY(tabs.crit_page, 1, 1, room.width, room.height, kColumns, n, 50,
                                     30, titles, "", 999);
  // Cell widths: the name column is as wide as the names held before this build.
  CellAttribs cell;
  cell.width = text_width("Mw (g/mole)") + 15;
  cell.height = 25;
  cell.code = 10;
  GMSETCELLATTRIBS(tabs.crit_grid, 0, 0, cell);
  int name_width = 0;
  for (int k = 1; k <= n; ++k)
    name_width = std::max(name_width, text_width(trim_right(crit_grid_text(k, 1))));
  cell.width = name_width + 15;
  GMSETCELLATTRIBS(tabs.crit_grid, 1, 0, cell);
  // Parachors estimated when the fluid has none
  double largest = 0.0;
  for (int k = 1; k <= n; ++k) largest = std::max(largest, fluid.parachor(k));
  if (n > 0 && largest < 1e-5) estimate_parachors();
  // The display copy of the fluid
  fluid_shown = fluid;
  // Cell texts in the display units, and the values they were made from
  for (int k = 1; k <= n; ++k) {
    // A name is shown as stored, one character long or not.
    std::string name = fluid.comp_names[k - 1];
    if (trim_right(name).empty()) name = generic_name(k);
    crit_grid_text(k, 1) = name;
    temp_to_disp(s.t_unit, fluid.tc(k), fluid_shown.tc(k));
    p_to_disp(s.p_unit, fluid.pc(k), fluid_shown.pc(k));
    crit_grid_text(k, 2) = fmt_f(fluid_shown.tc(k), 12, 5);
    crit_grid_text(k, 3) = fmt_f(fluid_shown.pc(k), 12, 5);
    crit_grid_text(k, 4) = fmt_f(fluid.omega(k), 12, 5);
    crit_grid_text(k, 5) = fmt_f(fluid.mw(k), 12, 5);
    crit_grid_text(k, 6) = fmt_f(fluid.zcrit(k), 12, 5);
    crit_grid_text(k, 7) = fmt_f(fluid.vshift(k), 12, 5);
    crit_grid_text(k, 8) = fmt_f(fluid.parachor(k), 12, 2);
    shown.values(k, 2) = fluid.tc(k);
    shown.values(k, 3) = fluid.pc(k);
    shown.values(k, 4) = fluid.omega(k);
    shown.values(k, 5) = fluid.mw(k);
    shown.values(k, 6) = fluid.zcrit(k);
    shown.values(k, 7) = fluid.vshift(k);
    shown.values(k, 8) = fluid.parachor(k);
    shown.tc_disp(k) = fluid_shown.tc(k);
    shown.pc_disp(k) = fluid_shown.pc(k);
  }
  shown.texts = crit_grid_text;
  shown.grid = tabs.crit_grid;
  // The grid's columns
  for (int c = 1; c <= kColumns && n > 0; ++c) {
    std::array<std::string, 40> column;
    for (int k = 1; k <= n; ++k) column[k - 1] = crit_grid_text(k, c);
    GMSETTEXTARRAY(tabs.crit_grid, c, 1, 1, n, column.data());
  }
  // Nothing changed yet: "Save text" off
  grey_save_text();
}

namespace {

// tell: a bad cell is named and its page brought up; otherwise it only
// fails the read.
void read_crit_grid(int& status, bool tell) {
  status = 0;
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  const app_settings_record& s = app_settings;
  const int n = s.ncomp;
  // Everything is read into these first; the stores change only when all rows read.
  Mat<std::string, 40, kColumns> texts = crit_grid_text;
  if (tabs.crit_grid != 0) {
    for (int c = 1; c <= kColumns && n > 0; ++c) {
      std::array<std::string, 40> column;
      GMENQTEXTARRAY(tabs.crit_grid, c, 1, 1, n, column.data());
      for (int k = 1; k <= n; ++k) texts(k, c) = column[k - 1];
    }
  }
  static const std::array<const char*, kColumns + 1> labels = {
      "", "", "(Tc)", "(Pc)", "(Omega)", "(Mw)", "(Zc)", "(Si)", "(Para)"};
  Mat<double, 40, kColumns> values;
  values.fill(0.0);
  Mat<bool, 40, kColumns> kept;
  kept.fill(false);
  for (int k = 1; k <= n; ++k) {
    for (int c = 2; c <= kColumns; ++c) {
      if (untouched(k, c, texts(k, c))) {
        kept(k, c) = true;
        values(k, c) = shown.values(k, c);
        continue;
      }
      // A cell holds one number: "0,05" is refused, never read as 0.
      if (read_number(texts(k, c), values(k, c))) continue;
      status = -1;
      if (!tell) return;
      const std::string_view name = trim_blanks(texts(k, 1));
      const std::string where =
          std::string(labels[c]) + (name.empty() ? "" : " for " + std::string(name));
      GMDISPLAYMESSAGEBOX("Input error", bad_number_message(where, texts(k, c)), BOX_ICON_QUESTION,
                          0);
      if (tabs.crit_grid == 0) {
        int mode = 0;
        disp_crit_prop(mode);
      }
      GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 1);
      return;
    }
  }
  for (int k = 1; k <= n; ++k) {
    for (int c = 1; c <= kColumns; ++c) crit_grid_text(k, c) = texts(k, c);
    std::string name(trim_right(texts(k, 1)));
    if (name.size() > kNameWidth) name.resize(kNameWidth);
    fluid_shown.comp_names[k - 1] = name;
    fluid_shown.tc(k) = kept(k, 2) ? shown.tc_disp(k) : values(k, 2);
    fluid_shown.pc(k) = kept(k, 3) ? shown.pc_disp(k) : values(k, 3);
    fluid_shown.omega(k) = values(k, 4);
    fluid_shown.mw(k) = values(k, 5);
    fluid_shown.zcrit(k) = values(k, 6);
    fluid_shown.vshift(k) = values(k, 7);
    fluid_shown.parachor(k) = values(k, 8);
    if (kept(k, 2))
      fluid.tc(k) = values(k, 2);
    else
      temp_from_disp(s.t_unit, fluid_shown.tc(k), fluid.tc(k));
    if (kept(k, 3))
      fluid.pc(k) = values(k, 3);
    else
      p_from_disp(s.p_unit, fluid_shown.pc(k), fluid.pc(k));
    // The project file writes these texts: an untouched value is written
    // with all its digits.
    for (int c = 2; c <= kColumns; ++c) {
      if (!kept(k, c)) continue;
      const double v = c == 2 ? shown.tc_disp(k) : c == 3 ? shown.pc_disp(k) : values(k, c);
      crit_grid_text(k, c) = std::string(trim_blanks(list_real_text(v, true)));
    }
    fluid.omega(k) = fluid_shown.omega(k);
    fluid.mw(k) = fluid_shown.mw(k);
    fluid.zcrit(k) = fluid_shown.zcrit(k);
    fluid.vshift(k) = fluid_shown.vshift(k);
    fluid.parachor(k) = fluid_shown.parachor(k);
    fluid.comp_names[k - 1] = name;
  }
  fluid.nc = n;
}

}  // namespace

void get_crit_grid(int& status) { read_crit_grid(status, true); }
void get_crit_grid_quietly(int& status) { read_crit_grid(status, false); }

void check_comp_names(int& status) {
  status = 1;
  const int grid = main_widgets.tabs.crit_grid;
  for (int k = 1; k <= app_settings.ncomp; ++k) {
    double value = 0.0;
    std::string name;
    if (grid != 0) {
      GMENQCELLSETTING(grid, 1, k, value, name);
    } else {
      name = crit_grid_text(k, 1);
    }
    const std::string fault = comp_name_fault(name);
    if (fault.empty()) continue;
    status = -1;
    GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 1);
    GMDISPLAYMESSAGEBOX("Input error", "Invalid component name:|" + fault, BOX_ICON_QUESTION, 0);
    return;
  }
  status = 0;
}

void set_report_format(int grid) {
  WidgetInfo format;
  format.chars = 6;  // "g" with chars - 2 significant digits
  format.decimals = -1;
  GMSETWIDGETINFO(grid, format);
}

void link_crit_grid() {
  read_crit_grid_hook = &read_back_hook;
  redisplay_crit_grid = &redisplay_hook;
  crit_grid_link = &crit_grid_text;
}

}  // namespace varnok
