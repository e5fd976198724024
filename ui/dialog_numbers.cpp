/*
 * Passes typed entries on to the resource-dialog readers and formats stored values for display,
 * with a second try when the width is too small.
 */
#include "ui/dialog_numbers.h"

#include <string>

#include "core/fortran_format.h"

namespace varnok {

typed_number read_typed_real(DialogRecord& dialog, int control, std::string_view where,
                             double& value) {
  return dialog_get_number(dialog, control, where, value);
}

typed_number read_typed_int(DialogRecord& dialog, int control, std::string_view where, int& value) {
  return dialog_get_count(dialog, control, where, value);
}

std::string shown_f(double v, int w, int d) {
  const std::string text = fmt_f(v, w, d);
  // 12345.678 with w 6 and d 2 overflows to stars, so width 0 gives 12345.68.
  return text.find('*') == std::string::npos ? text : fmt_f(v, 0, d);
}

std::string shown_i(long long v, int w) {
  const std::string text = fmt_i(v, w);
  return text.find('*') == std::string::npos ? text : fmt_i(v, 0);
}

}  // namespace varnok
