// Guards for files that more than one copy of the program may use at once:
// a lock that a copy holds for as long as it runs, and a stamp that tells
// whether a file was changed since this copy read or wrote it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>

namespace varnok {

// An exclusive lock on a lock file, held by this process until it is let go
// or the process ends: the lock of a copy that was killed is gone with it,
// so a lock file nobody holds is stale. Two locks on one file conflict also
// within one process.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  // Takes the lock on path (the file is made when missing) without waiting;
  // false when another holds it or the file cannot be made. On a file system
  // without locks it is taken unguarded.
  bool try_lock(const std::filesystem::path& path);
  bool held() const { return fd_ >= 0; }
  // Removes the lock file, then lets the lock go.
  void remove();
  // Lets the lock go and leaves the file.
  void release();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// What identifies a file's content on disk: the file itself (a save that
// replaces it makes a new one), its size and time of change, and a hash of
// its bytes.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  std::size_t hash = 0;
};

FileStamp file_stamp(const std::filesystem::path& path);

// True when the file at path no longer holds what it held at then: another
// file in its place, or a change of its bytes. A file only touched, or
// written back as it was, counts as unchanged; a file gone counts as changed.
bool file_changed_since(const std::filesystem::path& path, const FileStamp& then);

}  // namespace varnok
