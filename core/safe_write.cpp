#include "core/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <system_error>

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

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void set_safe_write_fault(int stage) { fault_stage = stage; }

int safe_write_file(const std::filesystem::path& target_in, std::string_view content,
                    std::string* reason) {
  ignore_file_size_signal();
  const std::filesystem::path target = resolve_target(target_in);
  if (target.filename().empty()) {
    tell(reason, "no file name is given", 0);
    return kSafeWriteFailed;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  std::string name(1, '.');
  name += target.filename().string();
  name += ".tmp-XXXXXX";
  std::string tmp = (folder / name).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    tell(reason, "no file can be made in " + folder.string(), errno);
    return kSafeWriteFailed;
  }

  // mkstemp makes the file private; give it the old file's mode, or the
  // usual mode of a new file.
  struct stat old {};
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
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
  if (!ok) {
    ::unlink(tmp.c_str());
    tell(reason, why, err);
    return kSafeWriteFailed;
  }
  sync_folder(folder);
  return 0;
}

void RecordWriter::add(std::string_view record) {
  text_ += record;
  text_ += '\n';
  ++count_;
}

void RecordWriter::add(const std::vector<std::string>& records) {
  for (const auto& r : records) add(r);
}

int RecordWriter::commit(const std::filesystem::path& target, std::string* reason) const {
  if (failed_) {
    tell(reason, "a part of the file could not be composed", 0);
    return kSafeWriteFailed;
  }
  return safe_write_file(target, text_, reason);
}

}  // namespace varnok
