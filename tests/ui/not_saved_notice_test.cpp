// "Not saved: ..." in the status bar, left by a save that was refused,
// stays only until the next save, open or task that succeeds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/project_sections.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
#include "ui/composition_grids.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"
#include "project_session.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::file_answer;
using testing::joined;
using testing::reply;

using testing::slurp;

// The text the status bar's second pane was given last; the transcript
// holds the boxes and texts of the script set last only.
std::string shown_pane_1;
std::string pane_1() {
  std::string& last = shown_pane_1;
  for (const std::string& line : transcript_lines())
    if (line.rfind("status: ", 0) == 0 && line.size() >= 9 &&
        line.compare(line.size() - 9, 9, " | pane 1") == 0)
      last = line.substr(8, line.size() - 17);
  return last;
}

class NotSavedNotice : public testing::UiTest {
 protected:
  // Another program rewrites the project's file in place with its time of
  // change put back; Save asks and is told No.
  void refused_save() {
    const fs::path path = file_path;
    std::string other = slurp(path);
    const std::size_t at = other.find('\n', other.find('\n') + 1) + 1;  // record 3, T
    ASSERT_LT(at, other.size());
    other[at] = other[at] == '9' ? '8' : '9';
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::ofstream(path, std::ios::binary | std::ios::in) << other;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    pane_1();
    script_set({reply(7)});
    run_command(kCmdSaveProject);
    ASSERT_EQ(mission_status, -1);
    ASSERT_EQ(pane_1(), "Not saved: " + path.string()) << joined(transcript_lines());
  }
  void run_flash() {
    for (int k = 1; k <= kTaskCount; ++k)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == kTaskPtFlash);
    pane_1();
    script_set({reply(1)});  // the input error's box, when it comes
    run_command(kCmdProcessTask);
  }
};

TEST_F(NotSavedNotice, ClearsAtTheNextSaveOpenOrTaskThatSucceeds) {
  const fs::path first = dir_ / "first.vnk", second = dir_ / "second.vnk";
  shown_pane_1.clear();
  open_window();
  script_set({testing::new_project_choice(1048),
              testing::standard_components({4, 5, 6, 12}, testing::kPr78)});
  newproject();
  ASSERT_EQ(app_settings.project_open, 1);
  file_path = first.string();
  script_set({});
  run_command(kCmdSaveProject);
  ASSERT_EQ(mission_status, 0);

  // A task that fails (no feed) leaves the notice; one that succeeds clears it.
  ASSERT_NO_FATAL_FAILURE(refused_save());
  for (int i = 1; i <= 4; ++i) feed_tables.oil_compositions(i, 1) = 0.0;
  int mode = 2;
  disp_fluid_grids(mode);
  run_flash();
  EXPECT_NE(mission_status, 0);
  EXPECT_EQ(pane_1(), "Not saved: " + first.string());
  const double feed[] = {0.5, 0.2, 0.1, 0.2};
  for (int i = 1; i <= 4; ++i) feed_tables.oil_compositions(i, 1) = feed[i - 1];
  disp_fluid_grids(mode);
  run_flash();
  ASSERT_EQ(mission_status, 0) << UiTest::page().substr(0, 300);
  EXPECT_EQ(pane_1(), "");

  // Save project as.
  ASSERT_NO_FATAL_FAILURE(refused_save());
  script_set({file_answer(second.string())});
  run_command(kCmdSaveProjectAs);
  ASSERT_EQ(file_path, second.string());
  EXPECT_EQ(pane_1(), "");

  // Open; nothing has changed since the save, so nothing is asked first.
  const fs::path third = dir_ / "third.vnk";
  fs::copy_file(second, third);
  ASSERT_NO_FATAL_FAILURE(refused_save());
  script_set({file_answer(third.string())});
  run_command(kCmdOpenProject);
  ASSERT_EQ(file_path, third.string()) << joined(transcript_lines());
  EXPECT_EQ(pane_1(), "");
}

}  // namespace
}  // namespace varnok
