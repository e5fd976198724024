#include "core/safe_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/file_guard.h"

namespace varnok {
namespace {

int fault_stage = 0;

// The faults of the test hook fail as the system would, with its errno.
bool injected_fault(int stage, int err) {
  if (fault_stage != stage) return false;
  errno = err;
  return true;
}

// Sets *reason to what failed and the system's words for err.
void tell(std::string* reason, std::string_view what, int err) {
  if (!reason) return;
  *reason = std::string(what);
  if (err != 0) *reason += ": " + std::generic_category().message(err);
}

bool write_all(int fd, std::string_view content) {
  if (injected_fault(1, ENOSPC)) return false;
  const char* p = content.data();
  std::size_t left = content.size();
  if (fault_stage == 4) {
    (void)!::write(fd, p, left / 2);
    ::raise(SIGKILL);
  }
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a write replaces: the end of a chain of links.
std::filesystem::path resolve_target(const std::filesystem::path& target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(target, ec)) return target;
  const auto real = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : real;
}

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no plain file";
}

// A write past the file-size limit raises SIGXFSZ, which would end the
// program; ignored, the write returns EFBIG and the save fails instead.
void ignore_file_size_signal() {
  static const bool ignored = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  (void)ignored;
}

constexpr std::string_view kTmpMark = ".tmp-";
constexpr std::size_t kTmpRandom = 6;  // the XXXXXX of mkstemp

std::string temporary_pattern(const std::filesystem::path& target) {
  std::string name(1, '.');
  name += target.filename().string();
  name += kTmpMark;
  name += process_tag();
  name += '-';
  name.append(kTmpRandom, 'X');
  return name;
}

// A temporary file's name taken apart: the target's name and the tag of the
// process that made it (empty in names made before names carried one).
struct TemporaryName {
  std::string_view target;
  std::string_view tag;
};

// Empty target when the name is not of the pattern.
TemporaryName parse_temporary(std::string_view name) {
  if (name.size() < 2 + kTmpMark.size() + kTmpRandom || name.front() != '.') return {};
  const std::string_view random = name.substr(name.size() - kTmpRandom);
  for (const char c : random)
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  const std::string_view head = name.substr(0, name.size() - kTmpRandom);
  const std::size_t mark = head.rfind(kTmpMark);
  if (mark == std::string_view::npos || mark < 2) return {};
  std::string_view tag = head.substr(mark + kTmpMark.size());
  if (!tag.empty()) {
    if (tag.back() != '-') return {};
    tag.remove_suffix(1);
    for (const char c : tag)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return {};
  }
  return {head.substr(1, mark - 1), tag};
}

// A temporary file made and locked; a cleaner that removed it between the
// two leaves it unlinked, and another is made. Where the file system has no
// such locks it is written unlocked (and a cleaner leaves it alone).
int make_locked_temporary(std::string& tmp, const std::string& pattern) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmp = pattern;
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (lock_descriptor(fd, LOCK_EX) != 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void set_safe_write_fault(int stage) { fault_stage = stage; }

int safe_write_file(const std::filesystem::path& target_in, std::string_view content,
                    std::string* reason, LinkAtTarget links, int* kept_lock) {
  if (kept_lock) *kept_lock = -1;
  ignore_file_size_signal();
  const bool follow = links == LinkAtTarget::follow;
  const std::filesystem::path target = follow ? resolve_target(target_in) : target_in;
  if (target.filename().empty()) {
    tell(reason, "no file name is given", 0);
    return kSafeWriteFailed;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // A rename over a device or a pipe would put a plain file in its place
  // (a folder it never replaces).
  struct stat at {};
  if (::lstat(target.c_str(), &at) == 0 && !S_ISREG(at.st_mode) && !S_ISDIR(at.st_mode) &&
      !(S_ISLNK(at.st_mode) && !follow)) {
    tell(reason, target.string() + " is " + kind_of(at.st_mode) + ", which is never replaced", 0);
    return kSafeWriteFailed;
  }

  // Only a file of its own at the name counts when the name is replaced.
  struct stat named {};
  const bool own_file = follow || (::lstat(target.c_str(), &named) == 0 && S_ISREG(named.st_mode));
  if (own_file && is_read_only_file(target)) {
    tell(reason, "the file is read-only", 0);
    return kSafeWriteFailed;
  }

  std::string tmp;
  const int fd = make_locked_temporary(tmp, (folder / temporary_pattern(target)).string());
  if (fd < 0) {
    tell(reason, "no file can be made in " + folder.string(), errno);
    return kSafeWriteFailed;
  }
  // The lock goes with the last descriptor: held past the close, up to the
  // rename, so that a cleaner never takes the file while it is written.
  const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

  // mkstemp makes the file private; give it the old file's mode, or the
  // usual mode of a new file.
  struct stat old {};
  mode_t mode;
  if (own_file && ::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // The first step that fails says why; errno is taken before the clean-up.
  std::string why;
  int err = 0;
  const auto failed = [&](std::string_view what) {
    why = what;
    err = errno;
    return false;
  };
  bool ok = ::fchmod(fd, mode) == 0 || failed("the permissions of the new file cannot be set");
  ok = ok && (write_all(fd, content) || failed("writing the file failed"));
  ok = ok && ((!injected_fault(2, EIO) && ::fsync(fd) == 0) ||
              failed("the file could not be flushed to the disk"));
  if (::close(fd) != 0 && ok) ok = failed("the file could not be flushed to the disk");
  ok = ok && ((!injected_fault(3, EACCES) && std::rename(tmp.c_str(), target.c_str()) == 0) ||
              failed("the file could not take the place of " + target.string()));
  if (!ok) ::unlink(tmp.c_str());
  if (ok && kept_lock) {
    *kept_lock = lock_fd;
  } else if (lock_fd >= 0) {
    ::close(lock_fd);
  }
  if (!ok) {
    tell(reason, why, err);
    return kSafeWriteFailed;
  }
  sync_folder(folder);
  return 0;
}

std::string not_plain_file(const std::filesystem::path& path) {
  struct stat named {}, end {};
  if (path.empty() || ::lstat(path.c_str(), &named) != 0) return {};
  if (S_ISREG(named.st_mode)) return {};
  if (!S_ISLNK(named.st_mode)) return kind_of(named.st_mode);
  if (::stat(path.c_str(), &end) != 0) return {};  // a link to nothing: made as a file
  if (S_ISREG(end.st_mode)) return {};
  return "a link to " + kind_of(end.st_mode);
}

bool is_read_only_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & 0222) == 0) return true;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EROFS);
}

int remove_stale_temporaries(const std::filesystem::path& folder,
                             bool (*ours)(std::string_view target_name)) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const TemporaryName parts = parse_temporary(name);
    if (parts.target.empty() || !ours(parts.target)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // Locked: a live writer's. Taken: its writer is gone. Without file
    // locks, its writer's tag tells. The name must still be this file, as
    // another cleaner may have been first.
    bool writer_gone = lock_descriptor(fd, LOCK_EX | LOCK_NB) == 0;
    if (!writer_gone && errno != EWOULDBLOCK)
      writer_gone = !parts.tag.empty() && !tagged_process_alive(parts.tag);
    struct stat held {}, named {};
    if (writer_gone && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(it->path().c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino && ::unlink(it->path().c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

void RecordWriter::add(std::string_view record) {
  text_ += record;
  text_ += '\n';
  ++count_;
}

void RecordWriter::add(const std::vector<std::string>& records) {
  for (const auto& r : records) add(r);
}

int RecordWriter::commit(const std::filesystem::path& target, std::string* reason,
                         LinkAtTarget links, int* kept_lock) const {
  if (kept_lock) *kept_lock = -1;
  if (failed_) {
    tell(reason, "a part of the file could not be composed", 0);
    return kSafeWriteFailed;
  }
  return safe_write_file(target, text_, reason, links, kept_lock);
}

}  // namespace varnok
