#include "ui/dialog_numbers.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/text_buffers.h"

namespace varnok {

typed_number read_typed_real(const DialogRecord& dialog, int control, double& value) {
  std::string text;
  dialog_get_text(dialog, control, text);
  if (trim(text).empty()) return typed_number::blank;
  // A null value ("," or "/") leaves the target alone: the NaN tells.
  double v = std::numeric_limits<double>::quiet_NaN();
  if (read_list_text(text, {v}) != 0 || !std::isfinite(v)) return typed_number::bad;
  value = v;
  return typed_number::ok;
}

typed_number read_typed_int(const DialogRecord& dialog, int control, int& value) {
  std::string text;
  dialog_get_text(dialog, control, text);
  if (trim(text).empty()) return typed_number::blank;
  constexpr int kUnset = std::numeric_limits<int>::min();
  int v = kUnset;
  if (read_list_text(text, {v}) != 0 || v == kUnset) return typed_number::bad;
  value = v;
  return typed_number::ok;
}

std::string shown_f(double v, int w, int d) {
  const std::string text = fmt_f(v, w, d);
  return text.find('*') == std::string::npos ? text : fmt_f(v, 0, d);
}

std::string shown_i(long long v, int w) {
  const std::string text = fmt_i(v, w);
  return text.find('*') == std::string::npos ? text : fmt_i(v, 0);
}

}  // namespace varnok
