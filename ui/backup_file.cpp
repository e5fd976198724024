#include "ui/backup_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "core/app_settings.h"
#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/system_dialogs.h"
#include "project/project_file.h"
#include "project/project_stores.h"
#include "project/registry_settings.h"
#include "stores/main_widgets.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/debug_log.h"
#include "ui/kij_grid.h"
#include "ui/master_window.h"
#include "ui/project_commands.h"

namespace varnok {

namespace {

// The folder this run started in. The settings' "start dir" is shared by
// every copy of the program and rewritten by each start, so a running copy
// keeps the one it read at its own start.
std::string start_dir() {
  std::string folder = start_folder;
  if (trim(folder).empty()) {
    int status = 0;
    get_start_dir_reg(folder, status);
  }
  return std::string(trim_right(folder));
}

void remove_copy(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

bool present(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Each copy of the program running in one start folder keeps a recovery
// file of its own, guarded by a lock it holds for as long as it runs: the
// first "vkback.up", the others "vkback-2.up", "vkback-3.up", ... A file
// whose lock nobody holds was left by a copy that did not end normally.
constexpr int kMaxCopies = 64;

std::filesystem::path copy_in(const std::string& folder, int slot) {
  const std::string name =
      slot == 1 ? std::string(kBackupFileName) : "vkback-" + std::to_string(slot) + ".up";
  return std::filesystem::path(folder) / name;
}

std::filesystem::path lock_of(const std::filesystem::path& copy) {
  return copy.parent_path() / ("." + copy.filename().string() + ".lock");
}

struct OwnCopy {
  std::string folder;
  int slot = 0;  // 0: none taken
  FileLock lock;
  bool searched = false;  // a search has been made in folder this run
  // The copy written last, held locked: its lock file may be removed by
  // hand, the copy's own lock still tells that its copy runs.
  int copy_lock = -1;
  // Without file locks the copy's time of change tells it instead.
  SignOfLife sign;
};
OwnCopy own_copy;

void let_go_of_copy() {
  own_copy.sign.stop();
  if (own_copy.copy_lock >= 0) ::close(own_copy.copy_lock);
  own_copy.copy_lock = -1;
}

// Without file locks, a recovery file whose claim is gone: a running copy's
// while that copy renews its time of change (lock is the claim just made).
bool copy_kept_alive(const std::filesystem::path& copy, const FileLock& lock) {
  return lock.held_as_claim() && sign_of_life_fresh(copy, lock_of(copy));
}

// A recovery file a running copy holds locked.
bool copy_held_by_running(const std::filesystem::path& copy) {
  const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = lock_descriptor(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Why the last search found no recovery file: a name held by a link or by
// another user's file (never written through, nor offered), and whether
// every other name was a running copy's.
struct SlotSearch {
  std::string foreign;  // the first such name
  bool all_in_use = true;
};
SlotSearch last_search;

// A name of this program's that holds something it did not make: a link,
// not a plain file, or another user's file.
bool held_by_another(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) || st.st_uid != ::geteuid();
}

// Whether a slot's names are free of others' links and files; the first
// name that is not is kept for the box.
bool slot_usable(const std::filesystem::path& copy) {
  for (const std::filesystem::path& name : {copy, lock_of(copy)}) {
    if (!held_by_another(name)) continue;
    if (last_search.foreign.empty()) last_search.foreign = name.string();
    return false;
  }
  return true;
}

// Takes the lock of a slot; a lock refused for another reason than a
// running copy's means that no file can be made there.
bool lock_slot(FileLock& lock, const std::filesystem::path& copy) {
  if (lock.try_lock(lock_of(copy))) return true;
  if (errno != EWOULDBLOCK) last_search.all_in_use = false;
  return false;
}

// Takes this copy's recovery file in folder: at the first search of a run
// the first one another copy left behind, so that it is offered, or else
// the first free one. A later search (the names were all in use, or the
// lock was lost) takes a free one only: a file left behind is offered only
// at a start, never written over unseen.
void take_own_copy(const std::string& folder) {
  if (own_copy.slot != 0 && own_copy.folder == folder) return;
  const bool adopt = !(own_copy.searched && own_copy.folder == folder);
  own_copy.lock.release();
  let_go_of_copy();
  own_copy.slot = 0;
  own_copy.folder = folder;
  own_copy.searched = true;
  last_search = SlotSearch{};
  int free_slot = 0;
  FileLock free_lock;
  for (int slot = 1; slot <= kMaxCopies; ++slot) {
    const std::filesystem::path copy = copy_in(folder, slot);
    if (!slot_usable(copy)) continue;
    const bool claimed = present(lock_of(copy));
    const bool in_use = present(copy) || claimed;
    if (!in_use && free_slot != 0) continue;
    FileLock lock;
    if (!lock_slot(lock, copy)) continue;  // a running copy's
    if (present(copy) &&
        (copy_held_by_running(copy) || (!claimed && copy_kept_alive(copy, lock)))) {
      lock.remove();  // its lock file was removed: the copy makes it again
      continue;
    }
    if (present(copy) && !adopt) continue;
    if (present(copy)) {
      own_copy.slot = slot;
      own_copy.lock = std::move(lock);
      free_lock.remove();
      return;
    }
    if (free_slot == 0) {
      free_slot = slot;
      free_lock = std::move(lock);
    } else {
      lock.remove();  // left by a copy that ended without a recovery file
    }
  }
  own_copy.slot = free_slot;
  own_copy.lock = std::move(free_lock);
}

// A lock file removed (or replaced) while this copy runs guards nothing: the
// lock is taken again on its slot, or, when another copy has taken that
// slot meanwhile, the next search takes a free one.
void keep_own_lock() {
  if (own_copy.slot == 0 || own_copy.lock.still_held()) return;
  own_copy.lock.release();
  last_search = SlotSearch{};
  const std::filesystem::path own = copy_in(own_copy.folder, own_copy.slot);
  FileLock lock;
  if (slot_usable(own) && lock_slot(lock, own)) {
    own_copy.lock = std::move(lock);
    return;
  }
  let_go_of_copy();
  own_copy.slot = 0;
}

// Why no recovery file could be taken.
std::string no_copy_text(const std::string& folder) {
  const std::string in_use = "No backup copy can be written in " + folder + ": all " +
                             std::to_string(kMaxCopies) + " backup names are in use";
  if (!last_search.foreign.empty())
    return in_use + " (" + last_search.foreign + " is a link or another user's file)";
  if (last_search.all_in_use) return in_use + " by other running copies";
  return "The backup copy " + (std::filesystem::path(folder) / kBackupFileName).string() +
         " could not be written";
}

// Recovery files, and project files, that safe writing may leave half
// written when the program is killed.
bool ours_to_tidy(std::string_view target) {
  const auto ends_with_vnk = [](std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".vnk";
  };
  if (ends_with_vnk(target) || target == kBackupFileName) return true;
  if (target.substr(0, 7) != "vkback-" || target.size() < 11) return false;
  if (target.substr(target.size() - 3) != ".up") return false;
  const std::string_view number = target.substr(7, target.size() - 10);
  return std::all_of(number.begin(), number.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

void set_title_text(std::string_view text) { set_main_title(text, static_cast<int>(text.size())); }

bool write_failure_shown = false;  // the failed write of the copy was reported
std::string damaged_copy;          // the damaged copy kept for the restored project

// Moves a copy to its name with suffix, or with suffix and "-2", "-3", ...
// when that is taken: a copy kept before is never replaced. Empty when it
// could not be moved.
std::string keep_aside(const std::string& path, std::string_view suffix) {
  for (int k = 1; k <= 99; ++k) {
    std::string kept = path + std::string(suffix);
    if (k > 1) kept += "-" + std::to_string(k);
    if (::link(path.c_str(), kept.c_str()) == 0) {
      ::unlink(path.c_str());
      return kept;
    }
    if (errno == EEXIST) continue;
    // No hard links here: a rename onto a name that is still free.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) continue;
    std::filesystem::rename(path, kept, ec);
    return ec ? std::string() : kept;
  }
  return {};
}

// The copy that did not read, kept under a name of its own; the box says
// where it is.
void keep_unreadable_copy(const std::string& path) {
  const std::string kept = keep_aside(path, kUnreadableSuffix);
  const std::string where = kept.empty() ? path : kept;
  plain_message_box("Backup file", "The backup copy could not be read; it is kept as " + where,
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

// A copy that read with a notice holds what the notice says was lost: it is
// kept until the restored project is saved, and the box says where.
void keep_damaged_copy(const std::string& path) {
  const std::string kept = keep_aside(path, kDamagedSuffix);
  if (kept.empty()) return;  // left in place: the next copy replaces it
  damaged_copy = kept;
  plain_message_box("Backup file",
                    "The backup copy was not whole; it is kept as " + damaged_copy +
                        " until the project is saved",
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

// The project as a save would write it now: the grids' edits reach the
// stores only when a command reads the grids back, so the copy reads them
// itself, cell typed a moment ago included, and leaves the stores as they
// were. A grid with a cell that is no number is taken as its stores hold
// it; the command that reads it names the cell.
void build_copy_records(RecordWriter& out) {
  const auto kept = std::make_unique<project_body_stores>();
  kept->take();
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  int status = 0;
  if (tabs.crit_grid != 0) get_crit_grid_quietly(status);
  if (tabs.kij_grid != 0) get_kij_grid_quietly(status);
  get_fluid_grids_quietly(status);
  build_project_records(out);
  kept->put_back();
}

}  // namespace

void remove_damaged_backup() {
  if (damaged_copy.empty()) return;
  remove_copy(damaged_copy);
  damaged_copy.clear();
}

void forget_damaged_backup() { damaged_copy.clear(); }

std::string backup_file_path() {
  const std::string folder = start_dir();
  take_own_copy(folder);
  if (own_copy.slot == 0) return {};
  return copy_in(folder, own_copy.slot).string();
}

void tidy_temporaries(const std::string& folder) {
  remove_stale_temporaries(folder.empty() ? std::filesystem::path(".")
                                          : std::filesystem::path(folder),
                           ours_to_tidy);
}

std::string backup_project_name(std::string_view name) {
  std::string base(trim(name));
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  if (base.size() >= 4 && lower(base.substr(base.size() - 4)) == ".vnk")
    base.resize(base.size() - 4);
  return base + "(Backup).vnk";
}

void generate_backupfile() {
  if (app_settings.project_open == 0) return;
  keep_own_lock();
  // Empty when no lock can be made beside the copy (or every name of the
  // folder is in use): then no copy can be written either.
  const std::string copy_path = backup_file_path();
  int status = -1;
  std::string reason;
  if (!copy_path.empty()) {
    // Whatever holds the copy's name is replaced, a link included: the copy
    // is never written into the file a link points to.
    RecordWriter out;
    build_copy_records(out);
    int held = -1;
    status = out.commit(copy_path, &reason, LinkAtTarget::replace_name, &held) == 0 ? 0 : -1;
    if (status == 0) {
      if (own_copy.copy_lock >= 0) ::close(own_copy.copy_lock);
      own_copy.copy_lock = held;
      if (own_copy.lock.held_as_claim()) own_copy.sign.keep(held);
    }
  }
  if (status == 0) {
    write_failure_shown = false;
    return;
  }
  // The older copy lacks only the last actions: after a crash it is still
  // the best there is.
  if (write_failure_shown) return;
  write_failure_shown = true;
  std::string text;
  if (copy_path.empty()) {
    text = no_copy_text(own_copy.folder.empty() ? start_dir() : own_copy.folder);
  } else {
    text = "The backup copy " + copy_path + " could not be written";
    // Where a link of another user's cannot be replaced (a shared folder).
    if (held_by_another(copy_path)) {
      text += ": a link or another user's file holds its name";
    } else {
      if (!reason.empty()) text += " (" + reason + ")";
      text += present(copy_path) ? "; the older copy is kept"
                                 : "; no copy is kept until one can be written";
    }
  }
  plain_message_box("Backup file", text, PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

void delete_backupfile() {
  write_failure_shown = false;
  own_copy.searched = false;
  if (own_copy.slot == 0) return;
  remove_copy(copy_in(own_copy.folder, own_copy.slot).string());
  let_go_of_copy();
  own_copy.lock.remove();
  own_copy.slot = 0;
}

void check_backupfile(int& flag) {
  debug_line("check_backupfile - get_start_dir_reg()");
  const std::string path = backup_file_path();
  const std::string length_line =
      "check_backupfile - set backup file() " + fmt_i(static_cast<int>(path.size()), 12);
  debug_line(length_line);
  debug_line(length_line);
  debug_line(std::string_view(path).substr(0, 20));
  debug_line("check_backupfile - inquire()");
  tidy_temporaries(start_dir());
  std::error_code ec;
  // Only a plain file of this program's is offered, never a link's target.
  if (path.empty() || held_by_another(path) ||
      !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    return;
  {
    std::ifstream test(path);
    if (!test.is_open()) return;  // left in place, no question
  }
  const int reply = plain_message_box(
      "Backup file exist",
      "Varnok was not shut down correctly and a backup copy of your previous workspace exist. "
      "Do you which to retrive the safety copy?",
      PLAIN_ICON_QUESTION, PLAIN_BUTTONS_YES_NO);
  if (reply != 6) {
    remove_copy(path);
    return;
  }
  // A project opened from the command line gives way to the copy only once
  // the copy has been read; until then its records are kept, to be put back
  // when the copy does not read.
  const bool had_project = app_settings.project_open == 1;
  const std::string own_path = file_path, own_name = project_name, own_file = project_file_on_disk;
  RecordWriter own_records;
  if (had_project) build_project_records(own_records);
  file_path = path;
  int status = 0;
  load_project_file(status);
  if (status != 0) {
    keep_unreadable_copy(path);
    file_path = own_path;
    if (!had_project) {
      set_title_text(program_title);
      return;
    }
    // Its pages still show it; the stores come back from its records.
    int back = 0;
    load_project_text(own_records.text(), back);
    file_path = own_path;
    project_name = own_name;
    project_file_on_disk = own_file;
    app_settings.project_open = 1;
    set_project_title(file_path);
    return;
  }
  // The open project's grids would otherwise be read back over the restored
  // fluid when it is shown.
  if (had_project) erase_project_pages();
  // A later Save writes a new file beside the start folder, never the copy.
  project_name = backup_project_name(project_name);
  std::filesystem::path restored(project_name);
  if (restored.is_relative()) restored = std::filesystem::path(trim_right(start_folder)) / restored;
  file_path = restored.string();
  project_file_on_disk.clear();
  flag = 1;
  if (load_notices.empty()) {
    remove_copy(path);
  } else {
    keep_damaged_copy(path);
  }
  set_project_title(file_path);
}

}  // namespace varnok
