#include "core/file_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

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
  void TearDown() override {
    set_file_lock_fault(0);
    set_claim_linked_hook(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// A lock held by a running process refuses another; once that process is
// killed the lock is free, though its file is still there. The same where
// the file system has no file locks (ENOLCK), through the holder's claim.
TEST_F(FileGuard, ALockIsHeldWhileItsProcessRunsAndFreeOnceItIsKilled) {
  for (const int fault : {0, ENOLCK}) {
    SCOPED_TRACE(fault == 0 ? "file locks" : "no file locks");
    set_file_lock_fault(fault);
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
    EXPECT_TRUE(mine.still_held());

    // Within one process too, a second lock on the file is refused.
    FileLock second;
    EXPECT_FALSE(second.try_lock(lock_file));
    mine.remove();
    EXPECT_FALSE(fs::exists(lock_file));
    EXPECT_TRUE(second.try_lock(lock_file));
    // A lock file removed under its holder no longer guards anything.
    fs::remove(lock_file);
    EXPECT_FALSE(second.still_held());
    second.release();
  }
}

// Without file locks, two copies that start together both find a claim of
// a copy that was killed. The one that takes it over links its own claim,
// and the other, having judged the old claim, moves whatever stands at the
// name aside, sees it is not the claim it judged and puts it back. A claim
// that was being moved aside right after it was linked still holds its
// lock: the taker opened it again by its name, found nothing and gave up,
// and the other had already given up too, so neither copy was offered the
// killed copy's recovery file.
fs::path moved_aside;
void move_claim_aside(const fs::path& claim) {
  moved_aside = claim;
  moved_aside += ".aside";
  fs::rename(claim, moved_aside);
}

TEST_F(FileGuard, AClaimMovedAsideRightAfterItIsLinkedIsStillHeld) {
  set_file_lock_fault(ENOLCK);
  const fs::path lock_file = dir_ / ".copy.lock";
  set_claim_linked_hook(move_claim_aside);
  FileLock mine;
  EXPECT_TRUE(mine.try_lock(lock_file));
  set_claim_linked_hook(nullptr);
  // The other taker puts it back.
  ASSERT_TRUE(fs::exists(moved_aside));
  fs::rename(moved_aside, lock_file);
  EXPECT_TRUE(mine.held());
  EXPECT_TRUE(mine.still_held());
  FileLock other;
  EXPECT_FALSE(other.try_lock(lock_file));
  EXPECT_EQ(errno, EWOULDBLOCK);
  mine.remove();
  EXPECT_FALSE(fs::exists(lock_file));
}

// A link at a lock's name is never followed: the lock is refused and the
// file the link points to is left as it was.
TEST_F(FileGuard, ALinkAtALocksNameIsRefused) {
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "kept\n";
  for (const int fault : {0, ENOLCK}) {
    set_file_lock_fault(fault);
    fs::create_symlink(victim, dir_ / ".copy.lock");
    FileLock lock;
    EXPECT_FALSE(lock.try_lock(dir_ / ".copy.lock"));
    fs::remove(dir_ / ".copy.lock");
  }
  std::ifstream in(victim);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "kept");
}

// Another program writes the file in place, at the same size, and its time
// of change stays as stamped: on a file system of whole seconds, or in the
// clock tick of the stamp. The stamp cannot tell; the bytes do.
TEST_F(FileGuard, AStampCannotHideAChangeAtTheSameTimeOfChange) {
  const fs::path file = dir_ / "p.vnk";
  const struct {
    const char* what;
    bool whole_seconds;
    const char* written;
    bool changed;
  } cases[] = {
      {"whole seconds, other bytes", true, "Tc 190.7\n", true},
      {"the stamp's own moment, other bytes", false, "Tc 190.7\n", true},
      {"whole seconds, the same bytes", true, "Tc 190.6\n", false},
  };
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::binary) << "Tc 190.6\n";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (c.whole_seconds) times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const FileStamp then = file_stamp(file);
    std::ofstream(file, std::ios::binary | std::ios::in) << c.written;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(file_changed_since(file, then), c.changed) << c.what;
  }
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

// Sets a file's time of change to seconds from now (negative: before now).
void set_time_of_change(const fs::path& file, double seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long ns =
      now.tv_sec * 1000000000LL + now.tv_nsec + static_cast<long long>(seconds * 1e9);
  const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000LL, ns % 1000000000LL}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// A sign of life is fresh for six periods of the file system's clock (the
// time of change of a file just written), either way: a time further ahead
// was set by nobody who renews it.
TEST_F(FileGuard, ASignOfLifeIsFreshForSixPeriods) {
  set_sign_of_life_period(std::chrono::seconds(10));
  const fs::path sign = dir_ / "copy.up", now = dir_ / ".copy.up.lock";
  std::ofstream(sign) << "copy\n";
  std::ofstream(now) << "claim\n";
  const struct {
    double age;
    bool fresh;
  } cases[] = {{0, true}, {55, true}, {65, false}, {3600, false}, {-55, true}, {-65, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    set_time_of_change(sign, -c.age);
    set_time_of_change(now, 0);
    EXPECT_EQ(sign_of_life_fresh(sign, now), c.fresh);
  }
  EXPECT_FALSE(sign_of_life_fresh(dir_ / "none.up", now));
  set_sign_of_life_period(std::chrono::milliseconds(0));
}

// The sign is renewed for as long as it is kept, on the file it was last
// given, and no more once stopped.
TEST_F(FileGuard, ASignOfLifeIsRenewedUntilStopped) {
  set_sign_of_life_period(std::chrono::milliseconds(50));
  const fs::path first = dir_ / "first.up", second = dir_ / "second.up";
  std::ofstream(first) << "1\n";
  std::ofstream(second) << "2\n";
  const auto age = [](const fs::path& file) {
    return fs::file_time_type::clock::now() - fs::last_write_time(file);
  };
  const auto renewed = [&](const fs::path& file) {
    for (int k = 0; k < 100 && age(file) > std::chrono::seconds(60); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return age(file) < std::chrono::seconds(60);
  };
  SignOfLife sign;
  for (const fs::path& file : {first, second}) {
    set_time_of_change(file, -3600);
    const int fd = ::open(file.c_str(), O_RDONLY);
    sign.keep(fd);
    ::close(fd);
    EXPECT_TRUE(renewed(file)) << file;
  }
  const auto hour_old_after_a_while = [&](const fs::path& file) {
    set_time_of_change(file, -3600);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return age(file) > std::chrono::seconds(60);
  };
  EXPECT_TRUE(hour_old_after_a_while(first));
  sign.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a renewal under way ends
  EXPECT_TRUE(hour_old_after_a_while(second));
  set_sign_of_life_period(std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace varnok
