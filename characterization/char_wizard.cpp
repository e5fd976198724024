#include "characterization/char_wizard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "characterization/char_data_files.h"
#include "characterization/char_input.h"
#include "characterization/characterize.h"
#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "project/characterization_section.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"

namespace varnok {

char_wizard_state char_wizard;

namespace {

constexpr double kGridFloor = 1e-25;  // no value read from the grid is exactly 0
constexpr int kMaxWhitsonPseudo = 29;

const char* const kLeftNames[11] = {" N2",        " CO2",       " H2S",      " Methane",
                                    " Ethane",    " Propane",   " i-Butane", " n-Butane",
                                    " i-Pentane", " n-Pentane", " Hexane"};

constexpr const char* kInputErrorText =
    "Please correct your input data and retry|If the problem persists, please contact vendor";

// The wizard's own boxes have no icon; the upper limits, ours, show the error icon.
void data_error(std::string_view text, int icon) {
  GMDISPLAYMESSAGEBOX("Error in data", text, icon, 0);
}

void plus_error(int nplus) {
  if (nplus < 7)
    data_error("The carbon number of the plus fraction|must be greater than or equal to 7",
               BOX_ICON_NONE);
  else
    data_error("The carbon number of the plus fraction|must be less than or equal to 46",
               BOX_ICON_ERROR);
}

void chrom_error(int nchrom) {
  if (nchrom > kCharMaxChrom)
    data_error("Max. carbon number in chromatigraphic data must be less|than or equal to 45",
               BOX_ICON_ERROR);
  else
    data_error(
        "Max. carbon number in chromatigraphic data must be greater|than or equal to "
        "the carbon number of the plus fraction",
        BOX_ICON_NONE);
}

void input_error(std::string_view title) {
  GMDISPLAYMESSAGEBOX(title, kInputErrorText, BOX_ICON_NONE, 0);
}

std::string cut_name(int carbon, bool plus) {
  return " C" + std::to_string(carbon) + (plus ? "+" : "");
}

int distinct_groups(const Vec<int, kCharGroups>& group_of, int n) {
  Vec<bool, kCharGroupRows> seen;
  int count = 0;
  for (int k = 1; k <= std::clamp(n, 0, kCharGroups); ++k) {
    const int v = group_of(k);
    if (v >= 1 && v <= kCharGroupRows && !seen(v)) {
      seen(v) = true;
      ++count;
    }
  }
  return count;
}

void set_method_state(int method) {
  char_wizard_state& w = char_wizard;
  switch (method) {
    case 1:
      w.method_on = char_code::pedersen_1989;
      break;
    case 2:
      w.method_on = char_code::pedersen_2002;
      break;
    case 4:
      w.method_on = char_code::whitson;
      break;
    default:
      w.method_on = 0;
      break;
  }
  w.quadrature_active = method == 4;
  w.equal_mass_on = method != 4 || char_input.split_equal_mass;
}

void set_chrom_state(bool on) {
  char_wizard_state& w = char_wizard;
  w.chrom_on = on;
  w.nchrom_active = on;
  w.no_chrom = !on;
  char_input.chrom_available = on;
}

void normalize_grid() {
  char_wizard_state& w = char_wizard;
  const char_input_record& c = char_input;
  const int h = std::clamp(c.nplus - 6, 0, kCharGridRows);
  double total = 0.0;
  for (int r = 1; r <= 11; ++r) total += w.cell(2, r);
  for (int r = 1; r <= h; ++r) total += w.cell(4, r);
  if (total < 1e-12) return;
  // The cuts break the plus fraction down: scaled to its value before the
  // normalization, and not multiplied with the rest.
  if (c.nplus < c.nchrom && h >= 1) {
    const int t = std::min(c.nchrom - c.nplus + 1, kCharGridRows - h);
    double w_sum = 0.0;
    for (int k = 1; k <= t; ++k) w_sum += w.cell(4, h + k);
    if (w_sum > 0.0) {
      const double plus = w.cell(4, h) + kGridFloor;
      for (int k = 1; k <= t; ++k) w.cell(4, h + k) = plus * w.cell(4, h + k) / w_sum;
    }
  }
  for (int r = 1; r <= 11; ++r) w.cell(2, r) *= 1.0 / total;
  for (int r = 1; r <= h; ++r) w.cell(4, r) *= 1.0 / total;
  w.page = 2;
}

void next_cell() {
  char_wizard_state& w = char_wizard;
  if (w.cur_col == 0) return;
  if (w.cur_col == 2 && w.cur_row == 11) {
    w.cur_col = 4;
    w.cur_row = 1;
  } else if (w.cur_row < kCharGridRows && w.editable(w.cur_col, w.cur_row + 1)) {
    ++w.cur_row;
  }
}

void previous_cell() {
  char_wizard_state& w = char_wizard;
  if (w.cur_col == 0 || (w.cur_col == 2 && w.cur_row == 1)) return;
  if (w.cur_col == 4 && w.cur_row == 1) {
    w.cur_col = 2;
    w.cur_row = 11;
  } else if (w.cur_row > 1) {
    --w.cur_row;
  }
}

void read_group_entries() {
  char_input_record& c = char_input;
  for (int k = 1; k <= std::clamp(c.n_grouped, 0, kCharGroups); ++k)
    c.group_of(k) = char_wizard.group_entry(k);
  c.n_user_groups = distinct_groups(c.group_of, c.n_grouped);
}

void show_counts() {
  char_wizard.shown_user_groups = char_input.n_user_groups;
  char_wizard.shown_prog_pseudo = char_input.n_prog_pseudo;
}

void last_grouped_changed() {
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  c.n_grouped = std::clamp(w.last_grouped_sel, 1, std::min(kCharGroups, w.last_list_entries));
  for (int k = 1; k <= kCharGroupRows; ++k) w.row_active(k) = k <= c.n_grouped;
  read_group_entries();
  c.n_total = w.total_sel;
  while (c.n_total - c.n_user_groups <= 0 && c.n_total < MAXNC) ++c.n_total;
  w.total_sel = c.n_total;
  c.n_prog_pseudo = c.n_total - c.n_user_groups;
  show_counts();
}

void total_changed() {
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  c.n_total = w.total_sel;
  c.group_of.fill(0);
  read_group_entries();
  c.n_prog_pseudo = c.n_total - c.n_user_groups;
  if (c.n_user_groups >= c.n_total) {
    GMDISPLAYMESSAGEBOX("Input Error", "At least one component must be defined by the program",
                        BOX_ICON_NONE, 0);
    c.n_total = c.n_user_groups + 1;
    w.total_sel = c.n_total;
    c.n_prog_pseudo = 1;
  }
  show_counts();
}

void recount_groups() {
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  const int n = std::clamp(c.n_grouped, 0, kCharGroups);
  for (int k = 1; k <= n; ++k) {
    const int v = w.group_entry(k);
    if (v > n) {
      GMDISPLAYMESSAGEBOX("Input Error",
                          "A group number can not be larger than|the number of user defined groups",
                          BOX_ICON_NONE, 0);
      w.group_entry(k) = c.n_user_groups;
    } else if (v <= 0) {
      GMDISPLAYMESSAGEBOX("Input Error", "Zero is not a valid group number", BOX_ICON_NONE, 0);
      w.group_entry(k) = 1;
    }
  }
  read_group_entries();
  c.n_prog_pseudo = c.n_total - c.n_user_groups;
  show_counts();
}

char_input_record input_before;

void close_wizard() {
  char_wizard_state& w = char_wizard;
  w.timer_period = 0;
  w.open = false;
  w.grid_exists = false;
  for (int k = 1; k <= 3; ++k) char_page_flags(k) = true;
}

// True when the wizard closes.
bool finish() {
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  w.timer_period = 0;
  int status = 0;
  check_char_input(status);
  if (status != 0) return false;
  // The run needs at least one pseudo-component of its own, and the
  // Whitson split has room for 29.
  if (c.n_user_groups >= c.n_total) {
    GMDISPLAYMESSAGEBOX("Input Error", "At least one component must be defined by the program",
                        BOX_ICON_NONE, 0);
    return false;
  }
  if (c.char_method == 4 && c.n_total - c.n_user_groups > kMaxWhitsonPseudo) {
    GMDISPLAYMESSAGEBOX(
        "Input Error",
        "The method of Whitson and Brule forms at most 29|pseudo-components: please "
        "select fewer components in the fluid description",
        BOX_ICON_ERROR, 0);
    return false;
  }
  characterize_fluid(status);
  if (status != 0 && status != 10) return false;
  // Installed, with or without a saturation point.
  GMSETWIDGETSTATUS(icon_bar_icon(kCmdCharacterize), 1);
  GMSETWIDGETSTATUS(menu_entry(kCmdCharacterize), 1);
  app_settings.eos_code = c.char_eos;
  app_settings.ncomp = c.n_total;
  if (status == 10)
    GMDISPLAYMESSAGEBOX("Characterization",
                        "The fluid is characterized, but no saturation point|was found at the task "
                        "temperature",
                        BOX_ICON_INFORMATION, 0);
  close_wizard();
  return true;
}

void page_changed() {
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  if (w.page == 1) {
    w.timer_period = 0;
  } else if (w.page == 2) {
    w.timer_period = 0;
    // The entries are checked before they reach the input.
    int status = 0;
    char_data_step(0, w.no_chrom, status);
    if (status != 0) return;
    c.nplus = w.nplus_entry;
    c.nchrom = c.chrom_available ? w.nchrom_entry : c.nplus - 1;
  } else if (w.page == 3) {
    w.timer_period = 1000;
    int status = 0;
    if (w.grid_exists) get_char_grid(status);
    if (status == 0) char_grouping_step();
  }
}

}  // namespace

bool char_grid_selected(int first_col, int first_row, int last_col, int last_row) {
  if (first_col != last_col || first_row != last_row) return false;
  if (first_col != 2 && (first_col < 4 || first_col > 6)) return false;
  if (first_row < 1 || first_row > kCharGridRows) return false;
  char_wizard.cur_col = first_col;
  char_wizard.cur_row = first_row;
  char_wizard.keys_bound = true;
  return true;
}

bool char_counts_fit(int nplus, int nchrom, bool with_cuts) {
  if (nplus < 7 || nplus > kCharMaxPlus) return false;
  return !with_cuts || (nchrom >= nplus && nchrom <= kCharMaxChrom);
}

void char_wizard_open(int characterized) {
  char_input_record& c = char_input;
  if (characterized == 0) {
    char_fresh_start();
    for (int k = 1; k <= 3; ++k) char_page_flags(k) = true;
  }
  // Cancel gives back the input as the wizard found it (a fresh start's
  // once made): a plus fraction raised and never filled in would leave a
  // characterized project that no save can write.
  input_before = c;
  char_wizard = char_wizard_state{};
  char_wizard_state& w = char_wizard;
  w.open = true;
  w.page = 1;
  c.char_eos = app_settings.eos_code;
  w.eos_selected = c.char_eos;
  w.kij_on = c.use_kij == 1;
  w.nplus_entry = c.nplus;
  w.nchrom_entry = c.nchrom;
  w.use_chrom_on = c.use_chrom == 1;
  set_chrom_state(c.nplus < c.nchrom);
  set_method_state(c.char_method);
  int status = 0;
  char_data_step(0, w.no_chrom, status);
  w.page = 1;
}

void char_data_step(int /*first*/, bool no_chrom, int& status) {
  char_wizard_state& w = char_wizard;
  const char_input_record& c = char_input;
  status = 0;
  const int a = w.nplus_entry;
  int chrom = 0;
  if (!no_chrom) {
    chrom = w.nchrom_entry;
    if (chrom < a || chrom > kCharMaxChrom) {
      chrom_error(chrom);
      w.page = 1;
      status = -1;
      return;
    }
  }
  if (a == 0 && chrom == 0) return;
  if (a < 7 || a > kCharMaxPlus) {
    plus_error(a);
    w.page = 1;
    status = -1;
    return;
  }
  w.grid_exists = true;
  w.cell.fill(0.0);
  w.editable.fill(false);
  w.filled.fill(false);
  for (int r = 1; r <= 11; ++r) {
    w.left_names[static_cast<std::size_t>(r - 1)] = kLeftNames[r - 1];
    w.cell(2, r) = c.cz(r);
    w.editable(2, r) = w.filled(2, r) = true;
  }
  for (std::size_t r = 11; r < kCharGridRows; ++r) w.left_names[r].clear();
  for (std::string& s : w.right_names) s.clear();
  const int plus_rows = a - 6;
  for (int r = 1; r <= plus_rows; ++r)
    w.right_names[static_cast<std::size_t>(r - 1)] = cut_name(6 + r, r == plus_rows);
  int d = plus_rows;
  if (!no_chrom) {
    for (int carbon = a; carbon <= chrom; ++carbon)
      w.right_names[static_cast<std::size_t>(d++)] = cut_name(carbon, false);
  }
  w.right_rows = d;
  for (int r = 1; r <= d; ++r) {
    w.cell(4, r) = c.cz(11 + r);
    w.editable(4, r) = w.filled(4, r) = true;
    if (r <= plus_rows) {
      w.cell(5, r) = c.cmw(11 + r);
      w.cell(6, r) = c.cdens(11 + r);
      w.editable(5, r) = w.filled(5, r) = true;
      w.editable(6, r) = w.filled(6, r) = true;
    }
  }
}

void get_char_grid(int& status) {
  const char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  for (int r = 1; r <= 11; ++r) c.cz(r) = w.cell(2, r) + kGridFloor;
  const int rows = std::clamp(c.nchrom - 5, 0, kCharGridRows);
  for (int r = 1; r <= rows; ++r) {
    c.cz(11 + r) = w.cell(4, r) + kGridFloor;
    c.cmw(11 + r) = w.cell(5, r) + kGridFloor;
    c.cdens(11 + r) = w.cell(6, r) + kGridFloor;
  }
  status = 0;
}

void check_char_input(int& status) {
  char_input_record& c = char_input;
  status = -1;
  double s = 0.0;
  for (int k = 1; k <= std::clamp(c.nchrom + 6, 0, kCharEntries); ++k) s += c.cz(k);
  if (!(s >= 1e-12)) {
    input_error("Input Error (Mole fractions)");
    return;
  }
  for (int k = 12; k <= std::clamp(c.nplus + 5, 0, kCharEntries); ++k) {
    if (c.cmw(k) < 5.0) {
      input_error("Input Error (Molecular weights)");
      return;
    }
    if (c.cdens(k) > 5.0) {
      input_error("Input Error (Specific gravity)");
      return;
    }
  }
  if (c.n_user_groups >= 1) {
    const int n = std::clamp(c.n_grouped, 0, kCharGroups);
    int e = 0;
    for (int g = 1; g <= c.n_user_groups; ++g) {
      const auto occurs = [&](int m) {
        for (int k = 1; k <= n; ++k)
          if (c.group_of(k) == m) return true;
        return false;
      };
      while (g + e <= n && !occurs(g + e)) ++e;
      if (g + e > n) {
        input_error("Input Error (group numbering)");
        return;
      }
      const int m = g + e;
      for (int k = 1; k <= n; ++k)
        if (c.group_of(k) == m) c.group_of(k) = g;
    }
  }
  status = 0;
}

void char_grouping_step() {
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  if (char_page_flags(3)) {
    for (int k = 1; k <= kCharGroupRows; ++k) w.group_entry(k) = k;
    char_page_flags(3) = false;
  }
  if (c.char_method == 4) c.n_grouped = 11;
  w.last_list_active = c.char_method != 4;
  const int m = std::min(25, std::max(c.nplus, c.nchrom));
  w.last_list_entries = m + 5;
  w.last_grouped_sel = c.n_grouped;
  w.total_sel = c.n_total;
  for (int k = 1; k <= std::clamp(c.n_grouped, 0, kCharGroups); ++k)
    w.group_entry(k) = c.group_of(k);
  for (int k = 1; k <= kCharGroupRows; ++k) w.row_active(k) = k <= w.last_grouped_sel;
  show_counts();
}

bool char_wizard_action(int code) {
  namespace cc = char_code;
  char_wizard_state& w = char_wizard;
  char_input_record& c = char_input;
  int status = 0;
  switch (code) {
    case cc::nplus: {
      const int v = w.nplus_entry;
      if (v < 7 || v > kCharMaxPlus) {
        plus_error(v);
        w.nplus_entry = c.nplus;
        break;
      }
      c.nplus = v;
      if (c.nplus - 1 != c.nchrom) {
        c.nchrom = c.nplus - 1;
        w.nchrom_entry = c.nchrom;
        char_data_step(0, w.no_chrom, status);
      }
      break;
    }
    case cc::nchrom: {
      const int v = w.nchrom_entry;
      if (w.chrom_on && (v < c.nplus || v > kCharMaxChrom)) {
        chrom_error(v);
        w.nchrom_entry = c.nchrom;
        break;
      }
      c.nchrom = v;
      break;
    }
    case cc::eos:
      c.char_eos = w.eos_selected;
      break;
    case cc::close:
    case cc::cancel:
      c = input_before;
      close_wizard();
      return true;
    case cc::kij:
      c.use_kij = 1 - c.use_kij;
      break;
    case cc::use_chrom:
      c.use_chrom = 1 - c.use_chrom;
      break;
    case cc::pedersen_1989:
    case cc::pedersen_2002:
      c.char_method = code == cc::pedersen_1989 ? 1 : 2;
      c.split_equal_mass = true;
      set_method_state(c.char_method);
      break;
    case cc::whitson:
      c.char_method = 4;
      set_method_state(4);
      break;
    case cc::equal_mass:
    case cc::quadrature:
      c.split_equal_mass = code == cc::equal_mass;
      w.equal_mass_on = c.split_equal_mass;
      break;
    case cc::chrom:
      set_chrom_state(w.chrom_on);
      if (!w.chrom_on) {
        c.nchrom = c.nplus - 1;
        w.nchrom_entry = c.nchrom;
      }
      break;
    case cc::normalize:
      normalize_grid();
      break;
    case cc::next1:
      char_data_step(0, w.no_chrom, status);
      if (status != -1) {
        w.page = 2;
        w.timer_period = 0;
      }
      break;
    case cc::next2:
      get_char_grid(status);
      if (status == 0) check_char_input(status);
      if (status == 0) {
        w.page = 3;
        char_grouping_step();
        w.timer_period = 100;
      }
      break;
    case cc::load:
      import_char_data(w.no_chrom, status);
      break;
    case cc::save:
      export_char_data();
      break;
    case cc::last_grouped:
      last_grouped_changed();
      break;
    case cc::total:
      total_changed();
      break;
    case cc::finish:
      return finish();
    case cc::page:
      page_changed();
      break;
    case cc::next_cell:
      next_cell();
      break;
    case cc::previous_cell:
      previous_cell();
      break;
    default:
      if (code >= cc::recount_first && code <= cc::recount_last) recount_groups();
      break;
  }
  w.kij_on = c.use_kij == 1;
  w.use_chrom_on = c.use_chrom == 1;
  return false;
}

}  // namespace varnok
