#include "core/safe_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_guard.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names of the entries of a folder, to see that no temporary file is left.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("varnok_safe_write_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    set_safe_write_fault(0);
    set_file_lock_fault(0);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(SafeWrite, WritesANewFileAndReplacesAnOldOne) {
  const auto target = folder_ / "project.vnk";
  ASSERT_EQ(safe_write_file(target, "first\n"), 0);
  EXPECT_EQ(slurp(target), "first\n");
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(safe_write_file(target, "second\n"), 0);
  EXPECT_EQ(slurp(target), "second\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions stay
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"project.vnk"});
}

TEST_F(SafeWrite, AFailureAtAnyStageLeavesTheOldFileUnchanged) {
  const auto target = folder_ / "project.vnk";
  ASSERT_EQ(safe_write_file(target, "old content\n"), 0);
  const std::string reasons[] = {
      "writing the file failed: No space left on device",
      "the file could not be flushed to the disk: Input/output error",
      "the file could not take the place of " + target.string() + ": Permission denied"};
  for (int stage : {1, 2, 3}) {
    set_safe_write_fault(stage);
    std::string reason;
    EXPECT_EQ(safe_write_file(target, "new content that must not appear\n", &reason),
              kSafeWriteFailed)
        << "stage " << stage;
    EXPECT_EQ(reason, reasons[stage - 1]);
    EXPECT_EQ(slurp(target), "old content\n") << "stage " << stage;
    EXPECT_EQ(entries(folder_), std::vector<std::string>{"project.vnk"}) << "stage " << stage;
  }
  set_safe_write_fault(0);
  EXPECT_EQ(safe_write_file(target, "new\n"), 0);
  EXPECT_EQ(slurp(target), "new\n");
}

// A pipe at the name, or at a link's end, is never replaced by the file, in
// either way of handling links; the reason names it.
TEST_F(SafeWrite, APipeIsNeverReplaced) {
  const auto pipe = folder_ / "pipe", link = folder_ / "link";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_symlink(pipe, link);
  EXPECT_EQ(not_plain_file(pipe), "a named pipe (FIFO)");
  EXPECT_EQ(not_plain_file(link), "a link to a named pipe (FIFO)");
  EXPECT_EQ(not_plain_file(folder_), "a folder");
  EXPECT_EQ(not_plain_file(folder_ / "none"), "");
  for (const LinkAtTarget links : {LinkAtTarget::follow, LinkAtTarget::replace_name}) {
    std::string reason;
    EXPECT_EQ(safe_write_file(pipe, "x", &reason, links), kSafeWriteFailed);
    EXPECT_EQ(reason, pipe.string() + " is a named pipe (FIFO), which is never replaced");
  }
  std::string reason;
  EXPECT_EQ(safe_write_file(link, "x", &reason), kSafeWriteFailed);
  EXPECT_EQ(reason, pipe.string() + " is a named pipe (FIFO), which is never replaced");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_symlink(link));
  // The program's own names replace the link itself, never what it leads to.
  EXPECT_EQ(safe_write_file(link, "x", nullptr, LinkAtTarget::replace_name), 0);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
}

TEST_F(SafeWrite, ATargetThatCannotBeWrittenFails) {
  std::string reason;
  EXPECT_EQ(safe_write_file(folder_ / "missing" / "project.vnk", "x", &reason), kSafeWriteFailed);
  EXPECT_EQ(reason, "no file can be made in " + (folder_ / "missing").string() +
                        ": No such file or directory");
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  // A folder in place of the file is not replaced.
  fs::create_directories(folder_ / "taken" / "inside");
  EXPECT_EQ(safe_write_file(folder_ / "taken", "x", &reason), kSafeWriteFailed);
  EXPECT_NE(reason.find("could not take the place of " + (folder_ / "taken").string()),
            std::string::npos)
      << reason;
  EXPECT_TRUE(fs::is_directory(folder_ / "taken" / "inside"));
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"taken"});
  if (::geteuid() != 0) {  // root writes into read-only folders anyway
    const auto locked = folder_ / "locked";
    fs::create_directories(locked);
    ASSERT_EQ(safe_write_file(locked / "project.vnk", "old"), 0);
    ::chmod(locked.c_str(), 0555);
    EXPECT_EQ(safe_write_file(locked / "project.vnk", "new"), kSafeWriteFailed);
    EXPECT_EQ(slurp(locked / "project.vnk"), "old");
    ::chmod(locked.c_str(), 0755);
  }
}

// Under a file-size limit the write fails and returns, with the old file
// kept and no temporary file left; the limit is set in a child process.
TEST_F(SafeWrite, AFileSizeLimitFailsTheWriteWithoutEndingTheProgram) {
  const fs::path target = folder_ / "project.vnk";
  ASSERT_EQ(safe_write_file(target, "old"), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    const int r = safe_write_file(target, std::string(100000, 'x'), &reason);
    ::_exit(r != kSafeWriteFailed                                 ? 1
            : reason == "writing the file failed: File too large" ? 0
                                                                  : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"project.vnk"});
}

TEST_F(SafeWrite, ALinkKeepsPointingAtTheReplacedFile) {
  const auto real = folder_ / "real.vnk";
  const auto link = folder_ / "link.vnk";
  ASSERT_EQ(safe_write_file(real, "old"), 0);
  fs::create_symlink(real, link);
  ASSERT_EQ(safe_write_file(link, "new"), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real), "new");
}

// The program's own files of fixed names replace a link at their name,
// never the file it points to.
TEST_F(SafeWrite, AFixedNameReplacesALinkNotItsTarget) {
  const auto victim = folder_ / "victim.vnk";
  const auto link = folder_ / "vkback.up";
  ASSERT_EQ(safe_write_file(victim, "victim's"), 0);
  ::chmod(victim.c_str(), 0600);
  fs::create_symlink(victim, link);
  ASSERT_EQ(safe_write_file(link, "copy", nullptr, LinkAtTarget::replace_name), 0);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(slurp(link), "copy");
  EXPECT_EQ(slurp(victim), "victim's");
  struct stat st {};
  ASSERT_EQ(::stat(link.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0777, 0600u);  // not the mode of the link's target
}

TEST_F(SafeWrite, RecordWriterCommitsItsRecords) {
  RecordWriter w;
  w.add("Tevrand fluid 1 (TV1).vnk");
  w.add(std::vector<std::string>{"          15", ""});
  EXPECT_EQ(w.size(), 3u);
  const auto target = folder_ / "p.vnk";
  ASSERT_EQ(w.commit(target), 0);
  EXPECT_EQ(slurp(target), "Tevrand fluid 1 (TV1).vnk\n          15\n\n");

  // A writer marked failed leaves the file as it was.
  RecordWriter broken;
  broken.add("half a project");
  broken.fail();
  std::string reason;
  EXPECT_EQ(broken.commit(target, &reason), kSafeWriteFailed);
  EXPECT_EQ(reason, "a part of the file could not be composed");
  EXPECT_EQ(slurp(target), "Tevrand fluid 1 (TV1).vnk\n          15\n\n");
}


// A file nobody may write is refused as a write into it would be, also for
// root, and keeps its content and its mode.
TEST_F(SafeWrite, AReadOnlyFileIsRefusedAndKept) {
  const auto target = folder_ / "project.vnk";
  ASSERT_EQ(safe_write_file(target, "old"), 0);
  ::chmod(target.c_str(), 0444);
  std::string reason;
  EXPECT_EQ(safe_write_file(target, "new", &reason), kSafeWriteFailed);
  EXPECT_EQ(reason, "the file is read-only");
  EXPECT_EQ(slurp(target), "old");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"project.vnk"});
}

// A writer of target killed halfway through the writing, as a kill during a
// save leaves it.
void kill_while_writing(const fs::path& target) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    set_safe_write_fault(4);
    safe_write_file(target, std::string(100000, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

bool vnk_target(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".vnk";
}

// A process killed while it writes leaves its temporary file; a later
// clean-up removes it, but not one a live writer holds, nor names of
// another pattern or of another program's files.
TEST_F(SafeWrite, TemporariesLeftByAKilledWriterAreRemovedAndNoOthers) {
  const auto target = folder_ / "project.vnk";
  ASSERT_EQ(safe_write_file(target, "old"), 0);
  ASSERT_NO_FATAL_FAILURE(kill_while_writing(target));
  std::vector<std::string> left = entries(folder_);
  ASSERT_EQ(left.size(), 2u);
  const std::string killed = left[0];
  ASSERT_EQ(killed.rfind(".project.vnk.tmp-", 0), 0u) << killed;

  const std::vector<std::string> kept = {".live.vnk.tmp-Zz9900", ".notes.txt.tmp-abc123",
                                         ".p.vnk.tmp-ab12",      "p.vnk.tmp-abc123",
                                         ".p.vnk.tmpXabc123"};
  for (const std::string& name : kept) std::ofstream(folder_ / name) << "x";
  fs::create_directory(folder_ / ".d.vnk.tmp-abcdef");
  FileLock writer;  // a copy that is writing this one now
  ASSERT_TRUE(writer.try_lock(folder_ / kept[0]));

  EXPECT_EQ(remove_stale_temporaries(folder_, vnk_target), 1);
  std::vector<std::string> expected = kept;
  expected.push_back(".d.vnk.tmp-abcdef");
  expected.push_back("project.vnk");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(folder_), expected);
  EXPECT_EQ(slurp(target), "old");
}

// Without file locks the temporary's name tells its writer: one of a
// process of this host that has ended goes; this process's own, one of
// another host's and one without a tag stay.
TEST_F(SafeWrite, WithoutFileLocksAKilledWritersTemporaryIsStillRemoved) {
  set_file_lock_fault(ENOLCK);
  const auto target = folder_ / "project.vnk";
  ASSERT_EQ(safe_write_file(target, "old"), 0);
  ASSERT_NO_FATAL_FAILURE(kill_while_writing(target));
  ASSERT_EQ(entries(folder_).size(), 2u);

  const std::string own = process_tag();
  const std::string other_host = own.substr(0, own.find('.')) + ".zz";
  const std::vector<std::string> kept = {".live.vnk.tmp-" + own + "-Zz9900",
                                         ".far.vnk.tmp-" + other_host + "-Zz9900",
                                         ".old.vnk.tmp-Zz9900"};
  for (const std::string& name : kept) std::ofstream(folder_ / name) << "x";
  EXPECT_EQ(remove_stale_temporaries(folder_, vnk_target), 1);
  std::vector<std::string> expected = kept;
  expected.push_back("project.vnk");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(folder_), expected);
  EXPECT_EQ(slurp(target), "old");
}

}  // namespace
}  // namespace varnok
