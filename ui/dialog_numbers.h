// Reading typed numbers out of the settings dialogs' edit boxes.
#pragma once

#include <string>

#include "platform/resource_dialog.h"

namespace varnok {

enum class typed_number { ok, blank, bad };

// The edit box's text read as one number in free format; value is changed
// only for ok. A text of blanks is blank; anything that is not a finite
// number (a null value included) is bad.
typed_number read_typed_real(const DialogRecord& dialog, int control, double& value);
// The same for an integer.
typed_number read_typed_int(const DialogRecord& dialog, int control, int& value);

// Fw.d and Iw as the dialogs show a stored value; a value too wide for w
// is written in the least width instead of stars, so that OK on the text
// shown reads the same value back.
std::string shown_f(double v, int w, int d);
std::string shown_i(long long v, int w);

}  // namespace varnok
