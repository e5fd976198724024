// Process entry of varnok: hands the first argument, cut at 240 characters,
// to the program main.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/text_buffers.h"
#include "ui/program_start.h"

namespace {

// The widget kit needs a display, or a platform named by QT_QPA_PLATFORM.
bool gui_kit_can_start() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

void start_failed() {
  std::fputs("Error: Error initializing application Varnok_2_04\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string argument = argc > 1 ? argv[1] : "";
  if (argument.size() > varnok::kCommandLineLen) argument.resize(varnok::kCommandLineLen);
  if (!gui_kit_can_start()) {
    start_failed();
    return 0;
  }
  try {
    return varnok::main_program(argument);
  } catch (const std::exception&) {
    start_failed();
    return 0;
  }
}
