// A picture of a window of the widget kit, for documentation and tests.
#pragma once

#include <string_view>

namespace varnok {

// Renders the window (or any widget) with the given handle, as it would be
// shown, into a PNG file. False when there is no such widget or the file
// cannot be written.
bool save_window_snapshot(int widget, std::string_view png_path);

}  // namespace varnok
