#include "ui/backup_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/app_settings.h"
#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/system_dialogs.h"
#include "project/project_file.h"
#include "project/registry_settings.h"
#include "ui/debug_log.h"
#include "ui/master_window.h"
#include "ui/project_commands.h"

namespace varnok {

namespace {

std::string start_dir() {
  std::string folder = start_folder;
  int status = 0;
  get_start_dir_reg(folder, status);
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
};
OwnCopy own_copy;

// Takes this copy's recovery file in folder: the first one another copy
// left behind, so that it is offered, or else the first free one.
void take_own_copy(const std::string& folder) {
  if (own_copy.slot != 0 && own_copy.folder == folder) return;
  own_copy.lock.release();
  own_copy.slot = 0;
  own_copy.folder = folder;
  int free_slot = 0;
  FileLock free_lock;
  for (int slot = 1; slot <= kMaxCopies; ++slot) {
    const std::filesystem::path copy = copy_in(folder, slot);
    const bool in_use = present(copy) || present(lock_of(copy));
    if (!in_use && free_slot != 0) continue;
    FileLock lock;
    if (!lock.try_lock(lock_of(copy))) continue;  // a running copy's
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

// The copy that did not read, kept under a name of its own; the box says
// where it is.
void keep_unreadable_copy(const std::string& path) {
  const std::filesystem::path kept = path + kUnreadableSuffix;
  std::error_code ec;
  std::filesystem::rename(path, kept, ec);
  const std::string where = ec ? path : kept.string();
  plain_message_box("Backup file", "The backup copy could not be read; it is kept as " + where,
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

// A copy that read with a notice holds what the notice says was lost: it is
// kept until the restored project is saved, and the box says where.
void keep_damaged_copy(const std::string& path) {
  const std::filesystem::path kept = path + kDamagedSuffix;
  std::error_code ec;
  std::filesystem::rename(path, kept, ec);
  if (ec) return;  // left in place: the next copy replaces it
  damaged_copy = kept.string();
  plain_message_box("Backup file",
                    "The backup copy was not whole; it is kept as " + damaged_copy +
                        " until the project is saved",
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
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
  // Empty when no lock can be made beside the copy (or every copy of the
  // folder is in use): then no copy can be written either.
  const std::string copy_path = backup_file_path();
  int status = -1;
  if (!copy_path.empty()) {
    // The project keeps its own path; only the copy is written.
    const std::string own_path = file_path;
    file_path = copy_path;
    write_project_file(status);
    file_path = own_path;
  }
  if (status == 0) {
    write_failure_shown = false;
    return;
  }
  // The older copy lacks only the last actions: after a crash it is still
  // the best there is.
  if (write_failure_shown) return;
  write_failure_shown = true;
  const std::string named =
      copy_path.empty() ? (std::filesystem::path(start_dir()) / kBackupFileName).string()
                        : copy_path;
  std::string text = "The backup copy " + named + " could not be written";
  if (!copy_path.empty() && present(copy_path)) text += "; the older copy is kept";
  plain_message_box("Backup file", text, PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

void delete_backupfile() {
  if (own_copy.slot == 0) return;
  remove_copy(copy_in(own_copy.folder, own_copy.slot).string());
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
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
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
