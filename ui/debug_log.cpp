#include "ui/debug_log.h"

#include <fstream>

namespace varnok {

bool debug_log = false;

namespace {
std::ofstream& log_file() {
  static std::ofstream file;
  return file;
}
}  // namespace

void open_debug_log() {
  std::ofstream& file = log_file();
  if (file.is_open()) file.close();
  file.open("VKdbg.txt", std::ios::out | std::ios::trunc);
  debug_log = file.is_open();
}

void close_debug_log() {
  if (log_file().is_open()) log_file().close();
  debug_log = false;
}

void debug_line(std::string_view text) {
  if (!debug_log) return;
  // Flushed at once, so that the trace survives a crash.
  log_file() << ' ' << text << std::endl;
}

}  // namespace varnok
