// File > Open given a name that is no project file: a folder is named as a
// folder, a name that is not there as missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/app_settings.h"
#include "platform/script.h"
#include "tests/script_items.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::count_lines;
using testing::count_prefix;
using testing::file_answer;
using testing::reply;

class OpenRefusals : public testing::UiTest {};

TEST_F(OpenRefusals, AFolderIsNamedAsOne) {
  open_window();
  const std::string folder = (dir_ / "projects.vnk").string();
  std::filesystem::create_directories(folder);
  script_set({file_answer(folder), reply(4)});
  run_command(100);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "message: Requested file is a folder | " + folder +
                                   "||is a folder, not a project file.|Choose a project file in "
                                   "it."),
            1)
      << testing::joined(lines);
  EXPECT_EQ(count_prefix(lines, "message: Requested file does not exist"), 0);
  EXPECT_EQ(app_settings.project_open, 0);

  // A name that is not there is still called missing.
  script_set({file_answer((dir_ / "none.vnk").string()), reply(4)});
  run_command(100);
  EXPECT_EQ(count_lines(transcript_lines(),
                        "message: Requested file does not exist | The requested file name is not "
                        "valid or does not exist!"),
            1);
}

}  // namespace
}  // namespace varnok
