// The debug log "VKdbg.txt": one trace line before each main step of the
// start and of the main loop, written only when the program was started with
// the argument "1".
#pragma once

#include <string_view>

namespace varnok {

extern bool debug_log;  // the log is on

// Opens "VKdbg.txt" in the working folder and turns the log on. A log that
// cannot be created leaves it off (it is a diagnostic aid only).
void open_debug_log();
void close_debug_log();
// One record: a leading blank, then the text. Nothing while the log is off.
void debug_line(std::string_view text);

}  // namespace varnok
