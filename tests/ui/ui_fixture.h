// A clean start for every test of the user interface: a temporary working
// folder, the settings in memory, no script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "stores/main_widgets.h"
#include "tests/test_dirs.h"
#include "ui/master_window.h"
#include "ui/program_start.h"

namespace varnok::testing {

// A file's bytes as they stand on disk.
inline std::string slurp(const std::filesystem::path& path) {
  // Binary mode keeps line endings untranslated. A file that can't be opened gives an empty
  // string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The working folder, the environment and the script belong to the whole process, so each test
// resets them here and can't rely on what an earlier test left. The window isn't opened by SetUp;
// a test that needs it calls open_window.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the folder changes, since TearDown returns to it.
    old_dir_ = std::filesystem::current_path();
    dir_ = test::unique_test_dir("varnok_ui");
    // Clears leftovers of an earlier run; a folder that doesn't exist is no error here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    setenv("VARNOK_CONFIG_DIR", dir_.c_str(), 1);
    use_memory_settings();
    script_clear();
  }
  void TearDown() override {
    close_master_window();
    script_clear();
    // The process leaves the folder before it is deleted, so that its current directory still
    // exists afterwards.
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }
  // The master window as start-up leaves it, without the main loop.
  void open_window() {
    init_program();
    init_project_data();
    open_master_window();
  }
  // What the "Text output" page shows.
  static std::string page() {
    std::string text;
    GMENQTEXTSETTING(main_widgets.tabs.text_field, text);
    return text;
  }
  static int state(int widget) {
    int s = 0;
    GMENQWIDGETSTATUS(widget, s);
    return s;
  }

  std::filesystem::path old_dir_, dir_;
};

// A default change stands for an action that carries no widget change.
inline ScriptItem action(int code, WidgetChange change = {}) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::action;
  item.code = code;
  item.change = std::move(change);
  return item;
}

inline ScriptItem dialog(int template_id, int close_id) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::dialog;
  item.template_id = template_id;
  item.close_id = close_id;
  return item;
}

inline ScriptItem file_answer(const std::string& path) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::file_answer;
  item.path = path;
  return item;
}

// The master window's title as shown.
inline std::string window_title() {
  WidgetProp prop;
  GMENQWIDGETPROP(main_widgets.master, prop);
  return prop.title;
}

inline ScriptItem reply(int value) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = value;
  return item;
}

inline int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  // The comparison binds tighter than +=, so each exact match adds 1.
  for (const std::string& l : lines) n += l == line;
  return n;
}

inline int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  // rfind from position 0 tests only the start of the line. An empty prefix matches every line.
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace varnok::testing
