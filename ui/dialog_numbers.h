// Reading typed numbers out of the settings dialogs' edit boxes.
#pragma once

#include <string>
#include <string_view>

#include "platform/resource_dialog.h"

namespace varnok {

using typed_number = dialog_number;

// The edit box's text read as one number by the resource-dialog module's
// rule (dialog_get_number): value is changed only for ok; a text that is
// not one number has been named in its box, where naming the field
// ("(Pore volumes to inject)"), and the field takes the cursor.
typed_number read_typed_real(DialogRecord& dialog, int control, std::string_view where,
                             double& value);
// The same for a whole number.
typed_number read_typed_int(DialogRecord& dialog, int control, std::string_view where, int& value);

// Fw.d and Iw as the dialogs show a stored value; a value too wide for w
// is written in the least width instead of stars, so that OK on the text
// shown reads the same value back.
std::string shown_f(double v, int w, int d);
std::string shown_i(long long v, int w);

}  // namespace varnok
