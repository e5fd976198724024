// The "Text output" page: one multi-line field holding the last report, log
// entry or regression log.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnok {

inline constexpr std::size_t kTextFieldCap = 32768;  // characters the field holds

// Creates the field on the "Text output" page, as large as the page, and
// keeps its handle.
void create_text_window();
// Sizes an existing field to its page again (after the window was resized).
void fit_text_window();
// Replaces the field's text by the first length characters of text ("|"
// breaks lines). Mode 0 empties it, -1 shows the end, -2 the top; any other
// mode leaves the view where the field puts it.
void set_text_window(std::string_view text, int mode, int length);

}  // namespace varnok
