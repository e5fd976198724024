#include "core/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>

namespace varnok {
namespace {

int fault_stage = 0;

bool write_all(int fd, std::string_view content) {
  if (fault_stage == 1) return false;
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

int safe_write_file(const std::filesystem::path& target_in, std::string_view content) {
  ignore_file_size_signal();
  const std::filesystem::path target = resolve_target(target_in);
  if (target.filename().empty()) return kSafeWriteFailed;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  std::string name(1, '.');
  name += target.filename().string();
  name += ".tmp-XXXXXX";
  std::string tmp = (folder / name).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return kSafeWriteFailed;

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

  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, content);
  ok = ok && fault_stage != 2 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && fault_stage != 3 && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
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

int RecordWriter::commit(const std::filesystem::path& target) const {
  if (failed_) return kSafeWriteFailed;
  return safe_write_file(target, text_);
}

}  // namespace varnok
