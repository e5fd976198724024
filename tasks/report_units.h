// Unit labels, display values and component names as the reports, the
// result charts and the results log print them. Every label comes from the
// shown unit of project/units.h: blank for a code outside its table.
#pragma once

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "tasks/report_fields.h"

namespace varnok::report_units {

// The volume-ratio tables read code 1 for any code but 2.
inline int ratio_slot(int code) { return code == 2 ? 2 : 1; }

// The temperature letter and the pressure name as they are, for chart
// titles and column heads.
inline std::string t_unit_text() { return std::string(shown_unit(unit_kind::temperature)); }
inline std::string p_unit_text() { return std::string(shown_unit(unit_kind::pressure)); }

// The temperature letter and the pressure name in a field of w.
inline std::string t_letter(int w) { return rep_a(shown_unit(unit_kind::temperature), w); }
inline std::string p_name(int w) { return rep_a(shown_unit(unit_kind::pressure), w); }

// Display molar volume; label is its unit without trailing blanks.
inline double disp_v(double v_cm3_mol, std::string& label) {
  double out = 0.0;
  std::string text;
  molvol_to_disp(app_settings.n_unit, app_settings.v_unit, v_cm3_mol, out, text);
  label = std::string(trim_blanks(text));
  return out;
}

// Component i's name in a field of w characters, padded. A name too long
// for the field keeps its first w - 1 characters and ends in kCutMark, so
// that it shows as cut and never reads as another component's whole name.
inline constexpr char kCutMark = '~';
inline std::string comp_name(int i, int w) {
  const auto width = static_cast<std::size_t>(std::max(w, 0));
  std::string name(trim_blanks(crit_grid_text(i, 1)));
  if (name.size() > width && width >= 2) {
    name.resize(width - 1);
    name += kCutMark;
  }
  name.resize(width, ' ');
  return name;
}

}  // namespace varnok::report_units
