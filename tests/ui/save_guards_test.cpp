// What Save leaves on disk: a read-only project file stays as it is, and the
// half-written files of a copy killed while saving are gone at the next
// start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/file_guard.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "project_session.h"
#include "stores/main_widgets.h"
#include "ui/backup_file.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/program_start.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::count_lines;
using testing::file_answer;
using testing::joined;
using testing::reply;

using testing::slurp;

// Names in folder that begin with prefix.
int count_named(const fs::path& folder, const std::string& prefix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    n += e.path().filename().string().rfind(prefix, 0) == 0;
  return n;
}

class SaveGuards : public testing::UiTest {
 protected:
  void TearDown() override {
    set_file_lock_fault(0);
    testing::UiTest::TearDown();
  }
  // A new project of Methane, Ethane, Propane and nC7, saved to path.
  void saved_project(const fs::path& path) {
    open_window();
    script_set({testing::new_project_choice(1048),
                testing::standard_components({4, 5, 6, 12}, testing::kPr78)});
    newproject();
    ASSERT_EQ(app_settings.project_open, 1);
    file_path = path.string();
    script_set({});
    run_command(150);
    ASSERT_EQ(mission_status, 0);
    script_clear();
  }
};

// Save refuses a read-only file with a box that names it, also at Exit,
// where the program then stays; Save as still writes elsewhere.
TEST_F(SaveGuards, SaveRefusesAReadOnlyFileAndSaveAsWritesAnother) {
  const fs::path locked = dir_ / "locked.vnk", other = dir_ / "other.vnk";
  saved_project(locked);
  ::chmod(locked.c_str(), 0444);
  const std::string before = slurp(locked);
  app_settings.task_t += 25.0;
  GMSETVALUESETTING(main_widgets.t_entry, app_settings.task_t);

  const std::string refused = "message: Error while saving file | " + locked.string() +
                              "||is read-only; the project is not saved there.|Use Save "
                              "project as to save it under another name.";
  script_set({reply(4)});
  run_command(150);
  EXPECT_EQ(mission_status, -1);
  EXPECT_EQ(count_lines(transcript_lines(), refused), 1) << joined(transcript_lines());
  script_clear();
  script_set({reply(6), reply(4)});  // Exit: save changes? Yes
  EXPECT_FALSE(run_command(-1));
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_lines(transcript_lines(), refused), 1) << joined(transcript_lines());
  EXPECT_EQ(slurp(locked), before);
  struct stat st {};
  ASSERT_EQ(::stat(locked.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  script_clear();
  script_set({file_answer(other.string())});
  run_command(155);
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  EXPECT_EQ(file_path, other.string());
  EXPECT_NE(slurp(other), before);
  ::chmod(locked.c_str(), 0644);
}

// Another program rewrites the saved file in place, at the same size and
// with its time of change put back, as two saves within one second leave it
// on a file system of whole-second times: Save still asks, and after No the
// status bar says the project was not saved.
TEST_F(SaveGuards, SaveAsksAfterAnInPlaceChangeTheStampCannotSee) {
  const fs::path shared = dir_ / "shared.vnk";
  saved_project(shared);
  std::string other = slurp(shared);
  const std::size_t at = other.find('\n', other.find('\n') + 1) + 1;  // record 3, T
  ASSERT_LT(at, other.size());
  other[at] = other[at] == '9' ? '8' : '9';
  struct stat before {};
  ASSERT_EQ(::stat(shared.c_str(), &before), 0);
  std::ofstream(shared, std::ios::binary | std::ios::in) << other;  // in place
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, shared.c_str(), times, 0), 0);

  const std::string asked = "message: File changed | " + shared.string() +
                            " was changed by another program since it was opened. Replace it?";
  const std::string not_saved = "status: Not saved: " + shared.string() + " | pane 1";
  script_set({reply(7)});
  run_command(150);
  EXPECT_EQ(mission_status, -1);
  EXPECT_EQ(count_lines(transcript_lines(), asked), 1) << joined(transcript_lines());
  EXPECT_EQ(count_lines(transcript_lines(), not_saved), 1) << joined(transcript_lines());
  EXPECT_EQ(slurp(shared), other);
  script_clear();
  script_set({reply(6)});
  run_command(150);
  EXPECT_EQ(mission_status, 0);
  EXPECT_NE(slurp(shared), other);
  EXPECT_EQ(count_lines(transcript_lines(), "status:  | pane 1"), 1) << joined(transcript_lines());
}

// The project's file replaced, under the open project, by what is no plain
// file: a pipe, a link to a pipe, a link to a device node. Save refuses with
// a box naming it and leaves it as it is; Save as refuses such a typed name
// too, and asks before replacing a link to a plain file.
TEST_F(SaveGuards, SaveAndSaveAsNeverReplaceAPipeOrADevice) {
  const fs::path project = dir_ / "p.vnk";
  saved_project(project);
  const fs::path pipe = dir_ / "pipe", node = dir_ / "node";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const bool have_node = ::mknod(node.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
  if (!have_node) std::printf("mknod not permitted (%s): the device cases are skipped\n",
                              std::strerror(errno));
  struct Case {
    const char* at;  // what the project's name holds
    fs::path to;     // a link's end, or empty for the pipe itself
    const char* said;
  };
  std::vector<Case> cases = {{"a pipe", {}, "a named pipe (FIFO)"},
                             {"a link to a pipe", pipe, "a link to a named pipe (FIFO)"}};
  if (have_node) cases.push_back({"a link to a device", node, "a link to a device"});
  const auto kind = [](const fs::path& p) { return fs::status(p).type(); };
  for (const Case& c : cases) {
    fs::remove(project);
    if (c.to.empty()) {
      ASSERT_EQ(::mkfifo(project.c_str(), 0644), 0);
    } else {
      fs::create_symlink(c.to, project);
    }
    script_clear();
    script_set({reply(4)});
    run_command(150);
    EXPECT_EQ(mission_status, -1) << c.at;
    EXPECT_EQ(count_lines(transcript_lines(),
                          "message: Error while saving file | " + project.string() + "||is " +
                              c.said +
                              ", not a project file; the project is not saved there.|Use Save "
                              "project as to save it under another name."),
              1)
        << c.at << joined(transcript_lines());
    EXPECT_EQ(kind(project), c.to.empty() ? fs::file_type::fifo : kind(c.to)) << c.at;
  }
  EXPECT_EQ(kind(pipe), fs::file_type::fifo);
  if (have_node) {
    EXPECT_EQ(kind(node), fs::file_type::character);
  }

  // Save as, typed: the pipe, then a link to the device (or the pipe), then a
  // link to a plain file, which is asked about and, answered No, kept.
  const fs::path to_node = dir_ / "to node.vnk", to_plain = dir_ / "to plain.vnk",
                 typed_pipe = dir_ / "typed.vnk", plain = dir_ / "plain.vnk";
  ASSERT_EQ(::mkfifo(typed_pipe.c_str(), 0644), 0);
  fs::create_symlink(have_node ? node : pipe, to_node);
  std::ofstream(plain) << "plain\n";
  fs::create_symlink(plain, to_plain);
  script_clear();
  script_set({file_answer(typed_pipe.string()), reply(4), file_answer(to_node.string()), reply(4),
              file_answer(to_plain.string()), reply(7), file_answer("")});
  run_command(155);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(lines);
  EXPECT_EQ(count_lines(lines, "message: Error while saving file | " + typed_pipe.string() +
                                   "||is a named pipe (FIFO), not a project file; the project "
                                   "is not saved there."),
            1)
      << joined(lines);
  const std::string node_kind = have_node ? "a link to a device" : "a link to a named pipe (FIFO)";
  EXPECT_EQ(count_lines(lines, "message: Error while saving file | " + to_node.string() + "||is " +
                                   node_kind +
                                   ", not a project file; the project is not saved there."),
            1)
      << joined(lines);
  EXPECT_EQ(count_lines(lines, "message: File exists | Replace existing file ?"), 1)
      << joined(lines);
  EXPECT_EQ(kind(typed_pipe), fs::file_type::fifo);
  if (have_node) {
    EXPECT_EQ(kind(node), fs::file_type::character);
  }
  EXPECT_EQ(slurp(plain), "plain\n");
  EXPECT_EQ(file_path, project.string());
}

// With file locks, and without them (every lock failing ENOLCK, in the
// killed children too).
class KilledCopyTemporaries : public SaveGuards, public ::testing::WithParamInterface<int> {};

// A copy killed while it saves its project, or while it writes its recovery
// copy, leaves a hidden temporary file; the next start removes both, in the
// start folder and in the project's.
TEST_P(KilledCopyTemporaries, AreRemovedAtTheNextStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_file_lock_fault(GetParam());
  fs::create_directories(dir_ / "work");
  const fs::path project = dir_ / "work" / "p.vnk";
  saved_project(project);
  close_project();
  close_master_window();
  const std::string saved = slurp(project);
  setenv("VARNOK_KILLED_COPY_DIR", dir_.c_str(), 0);
  // The recovery copy first: opening the project in the second child would
  // already tidy the project's folder.
  for (const bool in_save : {false, true}) {
    EXPECT_EXIT(
        {
          // The child's own scratch folder is dropped; it works in this one.
          const fs::path own = fs::current_path();
          const fs::path first = std::getenv("VARNOK_KILLED_COPY_DIR");
          fs::current_path(first);
          fs::remove_all(own);
          open_window();
          script_set({file_answer((first / "work" / "p.vnk").string())});
          run_command(100);
          app_settings.task_t += 25.0;
          set_safe_write_fault(4);
          if (in_save) {
            run_command(150);
          } else {
            generate_backupfile();  // as the main loop does before each action
          }
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
  }
  unsetenv("VARNOK_KILLED_COPY_DIR");
  ASSERT_EQ(count_named(dir_ / "work", ".p.vnk.tmp-"), 1);
  ASSERT_EQ(count_named(dir_, ".vkback.up.tmp-"), 1);

  script_set({action(-1)});
  EXPECT_EQ(main_program(project.string()), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  EXPECT_EQ(count_named(dir_ / "work", ".p.vnk.tmp-"), 0);
  EXPECT_EQ(count_named(dir_, ".vkback.up.tmp-"), 0);
  EXPECT_EQ(slurp(project), saved);
}

INSTANTIATE_TEST_SUITE_P(Locks, KilledCopyTemporaries, ::testing::Values(0, ENOLCK),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? "FileLocks" : "NoFileLocks";
                         });

}  // namespace
}  // namespace varnok
