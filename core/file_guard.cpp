#include "core/file_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace varnok {

namespace {

int lock_fault = 0;
std::atomic<long long> sign_period_ms{0};
void (*claim_linked_hook)(const std::filesystem::path&) = nullptr;

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

std::string host_hash() {
  char text[16];
  std::snprintf(text, sizeof text, "%08x",
                static_cast<unsigned>(std::hash<std::string>{}(host_name()) & 0xffffffffu));
  return text;
}

// The start of a process in clock ticks since boot (field 22 of its stat
// line), which tells a process from a later one given the same id; empty
// when it cannot be read.
std::string process_start(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int k = 3; k <= 22 && rest >> field; ++k)
    if (k == 22) return field;
  return {};
}

// Whether the process pid of this host still runs (ESRCH: it has ended).
bool pid_running(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string nonce() {
  static std::mt19937_64 engine{std::random_device{}() ^
                                static_cast<unsigned long long>(::getpid())};
  return std::to_string(engine());
}

// A claim: "<pid> <host> <start> <nonce>".
std::string own_claim() {
  const long pid = ::getpid();
  std::string start = process_start(pid);
  if (start.empty()) start = "-";
  return std::to_string(pid) + " " + host_name() + " " + start + " " + nonce() + "\n";
}

// A claim that does not read names no live holder.
bool claim_alive(const std::string& claim) {
  std::istringstream in(claim);
  long pid = 0;
  std::string host, start;
  if (!(in >> pid >> host >> start)) return false;
  if (host != host_name()) return true;  // cannot be told from here
  if (!pid_running(pid)) return false;
  const std::string now = process_start(pid);
  return start == "-" || now.empty() || now == start;
}

// The text of a small file, a link never followed; false with errno set
// when it cannot be read.
bool read_small(const std::filesystem::path& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  text.clear();
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 4096) break;
  }
  ::close(fd);
  return true;
}

// Whether the folder's file system has file locks.
bool locks_work(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? "." : folder;
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // the lock file's own open then fails
  const bool works = lock_descriptor(fd, LOCK_SH | LOCK_NB) == 0 || errno == EWOULDBLOCK;
  ::close(fd);
  return works;
}

long long time_ns(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int lock_descriptor(int fd, int operation) {
  if (lock_fault != 0) {
    errno = lock_fault;
    return -1;
  }
  return ::flock(fd, operation);
}

void set_file_lock_fault(int err) { lock_fault = err; }

void set_claim_linked_hook(void (*hook)(const std::filesystem::path& claim)) {
  claim_linked_hook = hook;
}

std::string process_tag() { return std::to_string(::getpid()) + "." + host_hash(); }

bool tagged_process_alive(std::string_view tag) {
  const std::size_t dot = tag.find('.');
  if (dot == 0 || dot == std::string_view::npos) return true;
  long pid = 0;
  for (const char c : tag.substr(0, dot)) {
    if (c < '0' || c > '9') return true;
    pid = pid * 10 + (c - '0');
    if (pid > 1L << 30) return true;
  }
  if (tag.substr(dot + 1) != host_hash()) return true;
  return pid_running(pid);
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      claim_(std::exchange(other.claim_, false)),
      content_(std::move(other.content_)),
      path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    claim_ = std::exchange(other.claim_, false);
    content_ = std::move(other.content_);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

bool FileLock::try_lock(const std::filesystem::path& path) {
  release();
  if (!locks_work(path.parent_path())) return try_claim(path);
  // A holder removes its lock file before it lets go; a lock taken on a file
  // removed meanwhile guards nothing, so it is taken again on the new one.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (lock_descriptor(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    ::close(fd);
  }
  errno = EWOULDBLOCK;
  return false;
}

bool FileLock::try_claim(const std::filesystem::path& path) {
  const std::string mine = own_claim();
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Made whole under a name of its own, then given the lock's name in one
    // step: a claim is never seen half written.
    std::string tmp = path.string() + ".claim-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, mine.data(), mine.size()) == static_cast<ssize_t>(mine.size());
    const int linked = written ? ::link(tmp.c_str(), path.c_str()) : -1;
    const int err = written ? errno : EIO;
    ::unlink(tmp.c_str());
    if (linked == 0) {
      if (claim_linked_hook != nullptr) claim_linked_hook(path);
      // The claim's own descriptor: opened again by its name, it could
      // already have been moved aside by another taker judging the stale
      // claim before it, and both would go without the lock.
      fd_ = fd;
      claim_ = true;
      content_ = mine;
      path_ = path;
      return true;
    }
    ::close(fd);
    if (err != EEXIST) {
      errno = err;
      return false;
    }
    std::string judged;
    if (!read_small(path, judged)) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (claim_alive(judged)) {
      errno = EWOULDBLOCK;
      return false;
    }
    // A claim of a process that has ended is moved aside; when what moved
    // is not the claim judged, another taker was first and it goes back.
    const std::string aside = path.string() + ".stale-" + process_tag() + "-" + nonce();
    if (::rename(path.c_str(), aside.c_str()) != 0) continue;
    std::string moved;
    const bool read = read_small(aside, moved);
    if (read && moved == judged) {
      ::unlink(aside.c_str());
      continue;
    }
    ::link(aside.c_str(), path.c_str());
    ::unlink(aside.c_str());
    errno = EWOULDBLOCK;
    return false;
  }
  errno = EWOULDBLOCK;
  return false;
}

bool FileLock::still_held() const {
  if (fd_ < 0) return false;
  if (claim_) {
    std::string now;
    return read_small(path_, now) && now == content_;
  }
  struct stat held {}, named {};
  return ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void FileLock::remove() {
  if (fd_ < 0) return;
  if (!claim_) ::unlink(path_.c_str());
  release();
}

void FileLock::release() {
  if (fd_ < 0) return;
  // A claim is the lock: it goes, unless another has taken its place.
  if (claim_ && still_held()) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  claim_ = false;
  content_.clear();
  path_.clear();
}

struct SignOfLife::Shared {
  std::mutex mutex;
  std::condition_variable woken;
  int next_fd = -1;  // handed over by keep, taken by the thread
  bool stopped = false;
};

void SignOfLife::keep(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    stop();  // the file renewed would no longer be the one kept
    return;
  }
  if (!shared_) {
    shared_ = std::make_shared<Shared>();
    // The thread owns its descriptor and closes it: one the caller closed
    // could be given to another file meanwhile.
    const auto renew = [shared = shared_, period = sign_of_life_period()] {
      int fd = -1;
      std::unique_lock<std::mutex> hold(shared->mutex);
      while (!shared->stopped) {
        if (shared->next_fd >= 0) {
          if (fd >= 0) ::close(fd);
          fd = std::exchange(shared->next_fd, -1);
        }
        hold.unlock();
        if (fd >= 0) ::futimens(fd, nullptr);
        hold.lock();
        shared->woken.wait_for(hold, period, [&] { return shared->stopped; });
      }
      hold.unlock();
      if (fd >= 0) ::close(fd);
    };
    try {
      std::thread(renew).detach();
    } catch (const std::system_error&) {
      shared_.reset();  // no thread to be had: no sign, as before
      ::close(own);
      return;
    }
  }
  std::lock_guard<std::mutex> hold(shared_->mutex);
  if (shared_->next_fd >= 0) ::close(shared_->next_fd);
  shared_->next_fd = own;
}

void SignOfLife::stop() {
  if (!shared_) return;
  {
    std::lock_guard<std::mutex> hold(shared_->mutex);
    shared_->stopped = true;
    if (shared_->next_fd >= 0) ::close(std::exchange(shared_->next_fd, -1));
  }
  shared_->woken.notify_all();
  shared_.reset();
}

std::chrono::milliseconds sign_of_life_period() {
  const long long set = sign_period_ms.load();
  return std::chrono::milliseconds(set > 0 ? set : 10000);
}

void set_sign_of_life_period(std::chrono::milliseconds period) {
  sign_period_ms.store(period.count());
}

bool sign_of_life_fresh(const std::filesystem::path& file, const std::filesystem::path& now_file) {
  struct stat now {}, sign {};
  if (::lstat(now_file.c_str(), &now) != 0) return false;
  // Opened, so that a network file system reads the time afresh.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool read = ::fstat(fd, &sign) == 0;
  ::close(fd);
  if (!read) return false;
  const long long age = time_ns(now.st_mtim) - time_ns(sign.st_mtim);
  const long long span = 6 * static_cast<long long>(sign_of_life_period().count()) * 1000000LL;
  // A time further ahead than that was set by no running copy.
  return age < span && age > -span;
}

FileStamp file_stamp(const std::filesystem::path& path) {
  FileStamp stamp;
  stamp.taken_ns = now_ns();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stamp.hash = std::hash<std::string_view>{}(bytes);
  return stamp;
}

bool file_changed_since(const std::filesystem::path& path, const FileStamp& then) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return then.exists;
  if (!then.exists) return true;
  const long long mtime_ns =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // A write in the same clock tick, or on a file system that keeps whole
  // seconds, leaves the time of change as it was: only a time well before
  // the stamp, kept finer than seconds, proves the bytes are those stamped.
  const bool fine_time = then.mtime_ns % 1000000000LL != 0;
  const bool proven = fine_time && then.mtime_ns + 1000000000LL < then.taken_ns;
  if (proven && st.st_dev == then.device && st.st_ino == then.inode && st.st_size == then.size &&
      mtime_ns == then.mtime_ns)
    return false;
  return file_stamp(path).hash != then.hash;
}

}  // namespace varnok
