// Guards for files that more than one copy of the program may use at once:
// a lock that a copy holds for as long as it runs, and a stamp that tells
// whether a file was changed since this copy read or wrote it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace varnok {

// An exclusive lock on a lock file, held by this process until it is let go
// or the process ends: the lock of a copy that was killed is gone with it,
// so a lock file nobody holds is stale. Two locks on one file conflict also
// within one process.
//
// Where the file system has no such locks (flock fails, as ENOLCK), the lock
// file itself is the claim: it is made whole in one step and names its
// holder (process id, host, the process's start), so that a claim of a live
// process is left alone and one of a process that has ended is taken over,
// by one taker only.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  // Takes the lock on path (the file is made when missing) without waiting;
  // false when another holds it (errno EWOULDBLOCK) or the file cannot be
  // made (errno says why; ELOOP for a link at path, which is never followed).
  bool try_lock(const std::filesystem::path& path);
  bool held() const { return fd_ >= 0; }
  // Held as a claim: the file system has no file locks.
  bool held_as_claim() const { return fd_ >= 0 && claim_; }
  // Whether the file at the lock's path is still the one locked (not
  // removed, or replaced, by someone else).
  bool still_held() const;
  // Removes the lock file, then lets the lock go.
  void remove();
  // Lets the lock go; the file is left, but a claim (no file locks) is
  // removed, as the claim is the lock.
  void release();

 private:
  bool try_claim(const std::filesystem::path& path);
  int fd_ = -1;
  bool claim_ = false;   // held as a claim, not a file lock
  std::string content_;  // the claim's text
  std::filesystem::path path_;
};

// Where the file system has no file locks, a process renews the time of
// change of a file of its own as a sign that it runs: a claim removed by
// hand then still leaves a sign of its holder. It is renewed from a thread
// of its own, so that a long calculation does not silence it.
class SignOfLife {
 public:
  SignOfLife() = default;
  SignOfLife(const SignOfLife&) = delete;
  SignOfLife& operator=(const SignOfLife&) = delete;
  ~SignOfLife() { stop(); }
  // Renews the time of change of the file fd refers to every
  // sign_of_life_period(), with a descriptor of its own (fd may be closed);
  // a later call moves the renewal to another file (when fd cannot be
  // kept, the renewal stops).
  void keep(int fd);
  void stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// How often a sign of life is renewed: 10 s.
std::chrono::milliseconds sign_of_life_period();
// Test hook: another period (0: the usual one).
void set_sign_of_life_period(std::chrono::milliseconds period);
// Whether file's time of change is a fresh sign of life: less than six
// periods from now as the file system's own clock tells it, the time of
// change of now_file, a file just written there (so that the clocks of
// other hosts do not count). False when either cannot be read.
bool sign_of_life_fresh(const std::filesystem::path& file, const std::filesystem::path& now_file);

// flock, or the failure the test hook sets.
int lock_descriptor(int fd, int operation);

// Test hook: every file lock fails with err (0: none), as on a file system
// without locks (ENOLCK).
void set_file_lock_fault(int err);

// Test hook: runs right after a claim (no file locks) is given its name,
// where another taker may move it aside (nullptr: none).
void set_claim_linked_hook(void (*hook)(const std::filesystem::path& claim));

// This process as a tag that fits in a file name: "<pid>.<host hash>".
std::string process_tag();
// False only when tag names a process of this host that has ended; a tag of
// another host, or one that does not read, counts as alive.
bool tagged_process_alive(std::string_view tag);

// What identifies a file's content on disk: the file itself (a save that
// replaces it makes a new one), its size and time of change, a hash of its
// bytes, and when the stamp was taken.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  long long taken_ns = 0;  // the system clock when the stamp was taken
  std::size_t hash = 0;
};

FileStamp file_stamp(const std::filesystem::path& path);

// True when the file at path no longer holds what it held at then: another
// file in its place, or a change of its bytes. A file only touched, or
// written back as it was, counts as unchanged; a file gone counts as changed.
// The bytes are compared whenever the stamp cannot prove the file unchanged:
// a time of change in whole seconds (a coarse file system), or in the
// second the stamp was taken or later, may hide a write.
bool file_changed_since(const std::filesystem::path& path, const FileStamp& then);

}  // namespace varnok
