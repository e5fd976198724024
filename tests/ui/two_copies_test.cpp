// Two copies of the program on one folder and one project: the second copy
// runs as a process of its own (a death-test child that runs the session in
// the first one's folder), while this process is the first copy, a project
// open and its recovery copy written as the main loop leaves them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/app_settings.h"
#include "core/file_guard.h"
#include "core/text_buffers.h"
#include "project_session.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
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
using testing::count_prefix;
using testing::file_answer;
using testing::joined;
using testing::reply;

const std::vector<int> kFourComponents = {4, 5, 6, 12};
constexpr const char* kFolderVariable = "VARNOK_FIRST_COPY_DIR";

using testing::slurp;

// The task temperature a project file holds (record 3).
double saved_temperature(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(in, line);
  return std::stod(line);
}

// Sets a file's time of change to age seconds before now.
void set_age(const fs::path& file, long age) {
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  if (age > 0) times[1] = {::time(nullptr) - age, 0};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// Whether the file's time of change comes within a few seconds of now
// before the time given has passed.
bool renewed_within(const fs::path& file, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && st.st_mtime > ::time(nullptr) - 5) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

ScriptItem crash_item() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::crash;
  item.code = 3;
  return item;
}

// In the child, which ran the test up to here in a scratch folder of its
// own: drops what that left and works in the first copy's folder.
fs::path join_first_copy() {
  close_project();
  close_master_window();
  script_clear();
  const fs::path own = fs::current_path();
  const fs::path first = std::getenv(kFolderVariable);
  fs::current_path(first);
  fs::remove_all(own);
  return first;
}

// In the child: ends it with 0 when the session went as scripted, asked
// `questions` backup questions and `done` holds, else 1 with the transcript
// on stderr.
[[noreturn]] void end_second_copy(int questions, bool done = true) {
  const std::vector<std::string> lines = transcript_lines();
  const bool ok =
      done && !script_failed() && count_prefix(lines, "message: Backup file exist") == questions;
  if (!ok) std::fprintf(stderr, "%s\n%s", script_diagnostic().c_str(), joined(lines).c_str());
  std::exit(ok ? 0 : 1);
}

class TwoCopies : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set here only: a child keeps the folder of the process that started it.
    setenv(kFolderVariable, dir_.c_str(), 0);
  }
  void TearDown() override {
    unsetenv(kFolderVariable);
    set_file_lock_fault(0);
    set_sign_of_life_period(std::chrono::milliseconds(0));
    UiTest::TearDown();
  }
  // The first copy: a new project, open, and its recovery copy written.
  void run_first_copy() {
    open_window();
    script_set({testing::new_project_choice(1048),
                testing::standard_components(kFourComponents, testing::kPr78)});
    newproject();
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
    generate_backupfile();
    ASSERT_TRUE(fs::exists(copy()));
  }
  fs::path copy() const { return dir_ / kBackupFileName; }
  // A second copy started while the first runs, killed with a project open.
  void kill_second_copy_with_a_project_open() {
    EXPECT_EXIT(
        {
          join_first_copy();
          script_set({testing::new_project_choice(1048),
                      testing::standard_components(kFourComponents, testing::kSrk), action(4242),
                      crash_item()});
          main_program("");
          std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
  }
  // A second copy, started while the first runs, is asked nothing at its
  // start and keeps a recovery file of its own, vkback-2.up.
  void run_second_copy_asked_nothing() {
    EXPECT_EXIT(
        {
          join_first_copy();
          bool own_copy_written = false;
          script_set({testing::new_project_choice(1048),
                      testing::standard_components(kFourComponents, testing::kSrk), action(4242),
                      action(-1), reply(7)});
          script_watch_transcript([&](const TranscriptEntry& e) {
            if (e.title == "Closing project") own_copy_written = fs::exists("vkback-2.up");
          });
          main_program("");
          if (!own_copy_written) std::fputs("no recovery file of its own\n", stderr);
          end_second_copy(0, own_copy_written);
        },
        ::testing::ExitedWithCode(0), "");
  }
};

// With file locks, and on a file system without them (every lock failing
// ENOLCK, in the children too, which run the test's start again).
class TwoCopiesLocks : public TwoCopies, public ::testing::WithParamInterface<int> {};

// A second copy started in the folder asks nothing about the first one's
// recovery file and writes one of its own; its normal end leaves the first
// one's alone. A second copy killed leaves its file, which the next start
// offers, still without touching the live copy's.
TEST_P(TwoCopiesLocks, ASecondCopyNeverTakesTheRecoveryFileOfARunningOne) {
  set_file_lock_fault(GetParam());
  run_first_copy();
  const std::string first_copy = slurp(copy());
  const fs::path second_copy = dir_ / "vkback-2.up";

  run_second_copy_asked_nothing();
  EXPECT_EQ(slurp(copy()), first_copy);
  EXPECT_FALSE(fs::exists(second_copy));

  kill_second_copy_with_a_project_open();  // its recovery file stays
  // Checks between the children never stop the test: each child runs it
  // again up to its own statement, in a folder of its own.
  EXPECT_TRUE(fs::exists(second_copy));
  EXPECT_EQ(slurp(copy()), first_copy);

  // The next start offers the killed copy's file; No removes that one only.
  EXPECT_EXIT(
      {
        join_first_copy();
        script_set({reply(7), testing::dialog(kNewProjectDialog, 2), action(-1)});
        main_program("");
        end_second_copy(1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(second_copy));
  EXPECT_FALSE(fs::exists(dir_ / ".vkback-2.up.lock"));
  EXPECT_EQ(slurp(copy()), first_copy);

  // The first copy's own end removes its file.
  delete_backupfile();
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_FALSE(fs::exists(dir_ / ".vkback.up.lock"));
}

// A running copy's lock file removed by someone: the copy makes it again at
// its next action, so a copy started after that asks nothing about the
// running one's file and writes one of its own.
TEST_F(TwoCopies, ALockFileRemovedUnderARunningCopyIsMadeAgain) {
  run_first_copy();
  const std::string first_copy = slurp(copy());
  fs::remove(dir_ / ".vkback.up.lock");
  generate_backupfile();  // the next action
  EXPECT_TRUE(fs::exists(dir_ / ".vkback.up.lock"));
  EXPECT_EXIT(
      {
        join_first_copy();
        script_set({testing::new_project_choice(1048),
                    testing::standard_components(kFourComponents, testing::kSrk), action(4242),
                    action(-1), reply(7)});
        main_program("");
        end_second_copy(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(copy()), first_copy);
  delete_backupfile();
}

// The lock file removed by hand and a second copy started before the first
// copy's next action: the first copy's recovery file is still held by it,
// so the second asks nothing, leaves that file alone and writes its own;
// the first one's next action makes its lock again.
TEST_F(TwoCopies, ARunningCopyIsNeverOfferedAfterItsLockFileWasRemoved) {
  run_first_copy();
  const std::string first_copy = slurp(copy());
  fs::remove(dir_ / ".vkback.up.lock");
  run_second_copy_asked_nothing();
  EXPECT_EQ(slurp(copy()), first_copy);
  generate_backupfile();
  EXPECT_TRUE(fs::exists(dir_ / ".vkback.up.lock"));
  EXPECT_TRUE(fs::exists(copy()));
  delete_backupfile();
  EXPECT_FALSE(fs::exists(copy()));
}

// Without file locks (every lock failing ENOLCK, in the children too) the
// claim is the removed file itself; a running copy renews its recovery
// file's time of change instead. A copy started after the claim was removed
// asks nothing about that file, however long it was left idle. A killed
// copy's file whose claim was removed is left alone while its last sign is
// fresh, and offered at a start once it is stale.
TEST_F(TwoCopies, WithoutLocksARunningCopyIsNeverOfferedAfterItsClaimWasRemoved) {
  set_file_lock_fault(ENOLCK);
  set_sign_of_life_period(std::chrono::seconds(1));  // stale after 6 s
  run_first_copy();
  fs::remove(dir_ / ".vkback.up.lock");
  set_age(copy(), 3600);  // as an hour left idle would leave it, unrenewed
  EXPECT_TRUE(renewed_within(copy(), std::chrono::seconds(3)));
  const std::string first_copy = slurp(copy());
  run_second_copy_asked_nothing();
  EXPECT_EQ(slurp(copy()), first_copy);
  EXPECT_FALSE(fs::exists(dir_ / "vkback-2.up"));
  generate_backupfile();  // the next action makes the claim again
  EXPECT_TRUE(fs::exists(dir_ / ".vkback.up.lock"));

  kill_second_copy_with_a_project_open();
  const fs::path killed = dir_ / "vkback-2.up";
  const std::string killed_copy = slurp(killed);
  EXPECT_FALSE(killed_copy.empty());
  fs::remove(dir_ / ".vkback-2.up.lock");
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "killed an hour ago" : "killed a moment ago");
    set_age(killed, stale ? 3600 : 0);
    EXPECT_EXIT(
        {
          join_first_copy();
          if (stale)
            script_set({reply(7), testing::dialog(kNewProjectDialog, 2), action(-1)});
          else
            script_set({testing::new_project_choice(1048),
                        testing::standard_components(kFourComponents, testing::kSrk), action(4242),
                        action(-1), reply(7)});
          main_program("");
          end_second_copy(stale ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(fs::exists(killed), !stale);
    if (!stale) {
      EXPECT_EQ(slurp(killed), killed_copy);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "vkback-3.up"));
  EXPECT_TRUE(fs::exists(copy()));
  delete_backupfile();
  EXPECT_FALSE(fs::exists(copy()));
}

INSTANTIATE_TEST_SUITE_P(Locks, TwoCopiesLocks, ::testing::Values(0, ENOLCK),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? "FileLocks" : "NoFileLocks";
                         });

// Without file locks, a copy killed leaves its recovery file and its claim;
// two copies started at once are never both given that file: one is
// offered it, the other takes a file of its own.
TEST_F(TwoCopies, TwoStartsAtOnceWithoutLocksShareNoRecoveryFile) {
  set_file_lock_fault(ENOLCK);
  start_folder = dir_.string();
  const auto wait_for = [](pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  };
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE(round);
    // The killed copy: its claim and its file, left as a kill leaves them.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
      const std::string path = backup_file_path();
      std::ofstream(path) << "crashed\n";
      ::_exit(path == copy().string() ? 0 : 1);
    }
    ASSERT_EQ(wait_for(killed), 0);
    ASSERT_TRUE(fs::exists(copy()));
    int go[2], told[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t starts[2];
    for (pid_t& start : starts) {
      start = ::fork();
      ASSERT_GE(start, 0);
      if (start == 0) {
        char byte = 0;
        (void)!::read(go[0], &byte, 1);
        // Offered: the copy it takes is the killed one's file.
        const std::string path = backup_file_path();
        const char offered = path == copy().string() ? 'o' : path.empty() ? 'x' : 'n';
        (void)!::write(told[1], &offered, 1);
        (void)!::read(done[0], &byte, 1);  // alive until both have taken theirs
        ::_exit(0);
      }
    }
    (void)!::write(go[1], "gg", 2);
    std::string answers(2, ' ');
    for (char& answer : answers) ASSERT_EQ(::read(told[0], &answer, 1), 1);
    (void)!::write(done[1], "dd", 2);
    for (const pid_t start : starts) wait_for(start);
    for (int fd : {go[0], go[1], told[0], told[1], done[0], done[1]}) ::close(fd);
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, "no");
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind(".vkback", 0) == 0 ||
          e.path().filename().string().rfind("vkback", 0) == 0)
        fs::remove(e.path());
  }
}

// Both copies open shared.vnk; the other one saves a change. This copy's
// Save then asks before it replaces that change; No keeps it, Yes replaces
// it, and once this copy wrote the file its next Save asks nothing.
TEST_F(TwoCopies, SaveAsksBeforeReplacingAChangeAnotherCopySaved) {
  const fs::path shared = dir_ / "shared.vnk";
  open_window();
  script_set({testing::new_project_choice(1048),
              testing::standard_components(kFourComponents, testing::kPr78)});
  newproject();
  ASSERT_EQ(app_settings.project_open, 1);
  file_path = shared.string();
  script_set({});
  run_command(150);
  ASSERT_EQ(mission_status, 0);
  close_project();
  script_set({file_answer(shared.string())});
  run_command(100);
  ASSERT_EQ(app_settings.project_open, 1);
  ASSERT_FALSE(script_failed()) << script_diagnostic();

  EXPECT_EXIT(
      {
        const fs::path file = join_first_copy() / "shared.vnk";
        open_window();
        script_set({file_answer(file.string())});
        run_command(100);
        GMSETVALUESETTING(main_widgets.t_entry, 400.0);
        run_command(2400);
        run_command(150);
        const bool saved = mission_status == 0 && saved_temperature(file) == 400.0;
        if (!saved) std::fputs("the other copy's change was not saved\n", stderr);
        end_second_copy(0, saved);
      },
      ::testing::ExitedWithCode(0), "");
  ASSERT_EQ(saved_temperature(shared), 400.0);

  GMSETVALUESETTING(main_widgets.t_entry, 450.0);
  run_command(2400);
  const std::string asked = "message: File changed | " + shared.string() +
                            " was changed by another program since it was opened. Replace it?";
  for (const int answer : {7, 6}) {
    SCOPED_TRACE(answer == 6 ? "Yes" : "No");
    script_clear();
    script_set({reply(answer)});
    run_command(150);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    EXPECT_EQ(count_prefix(transcript_lines(), asked), 1) << joined(transcript_lines());
    EXPECT_EQ(mission_status, answer == 6 ? 0 : -1);
    EXPECT_EQ(saved_temperature(shared), answer == 6 ? 450.0 : 400.0);
  }
  script_clear();
  script_set({});
  run_command(150);
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  EXPECT_EQ(mission_status, 0);
}

}  // namespace
}  // namespace varnok
