#include "core/file_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/test_dirs.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

class FileGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::unique_test_dir("varnok_file_guard");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A lock held by a running process refuses another; once that process is
// killed the lock is free, though its file is still there.
TEST_F(FileGuard, ALockIsHeldWhileItsProcessRunsAndFreeOnceItIsKilled) {
  const fs::path lock_file = dir_ / ".copy.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock lock;
    const char held = lock.try_lock(lock_file) ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(held, 'y');

  FileLock mine;
  EXPECT_FALSE(mine.try_lock(lock_file));
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(fs::exists(lock_file));
  EXPECT_TRUE(mine.try_lock(lock_file));

  // Within one process too, a second lock on the file is refused.
  FileLock second;
  EXPECT_FALSE(second.try_lock(lock_file));
  mine.remove();
  EXPECT_FALSE(fs::exists(lock_file));
  EXPECT_TRUE(second.try_lock(lock_file));
}

using Write = std::function<void(const std::string&)>;

TEST_F(FileGuard, AStampTellsAChangedFileFromOneWrittenBackOrTouched) {
  const fs::path file = dir_ / "p.vnk";
  const auto write = [&](const std::string& text) {
    // As a save does: a new file renamed over the old one.
    std::ofstream(dir_ / "new") << text;
    fs::rename(dir_ / "new", file);
  };
  const struct {
    const char* what;
    void (*change)(const fs::path& file, const Write& write);
    bool changed;
  } cases[] = {
      {"nothing", [](const fs::path&, const Write&) {}, false},
      {"written back as it was", [](const fs::path&, const Write& w) { w("Tc 190.6\n"); }, false},
      {"touched",
       [](const fs::path& f, const Write&) {
         fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(5));
       },
       false},
      {"other bytes of the same size", [](const fs::path&, const Write& w) { w("Tc 190.7\n"); },
       true},
      {"removed", [](const fs::path& f, const Write&) { fs::remove(f); }, true},
  };
  for (const auto& c : cases) {
    write("Tc 190.6\n");
    const FileStamp then = file_stamp(file);
    c.change(file, write);
    EXPECT_EQ(file_changed_since(file, then), c.changed) << c.what;
  }
}

}  // namespace
}  // namespace varnok
