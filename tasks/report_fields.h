// Number fields of the reports and the log's fluid table: the Fortran edit
// descriptors of core/fortran_format.h, except that a value that is not a
// finite number fills its field with asterisks, as a value too wide for it.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/text_buffers.h"

namespace varnok {

inline std::string rep_f(double v, int w, int d) {
  return std::isfinite(v) ? fmt_f(v, w, d) : std::string(static_cast<std::size_t>(w), '*');
}
inline std::string rep_e(double v, int w, int d) {
  return std::isfinite(v) ? fmt_e(v, w, d) : std::string(static_cast<std::size_t>(w), '*');
}
// F w.d, with fewer decimals where the value needs the room, and E format
// where even no decimals leave too little: a column whose values grow over
// the stages keeps its width and shows every value.
inline std::string rep_f_fit(double v, int w, int d) {
  if (!std::isfinite(v)) return rep_f(v, w, d);
  for (int k = d; k >= 1; --k) {
    std::string out = fmt_f(v, w, k);
    if (out.find('*') == std::string::npos) return out;
  }
  return fmt_e(v, w, std::max(w - 7, 1));
}
inline std::string rep_i(long long v, int w) { return fmt_i(v, w); }
// A text right-aligned in w characters, or cut to its leftmost w.
inline std::string rep_a(std::string_view text, int w) { return fmt_a(text, w); }
inline std::string blanks(int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

}  // namespace varnok
