#include "ui/backup_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/app_settings.h"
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

void set_title_text(std::string_view text) { set_main_title(text, static_cast<int>(text.size())); }

bool write_failure_shown = false;  // the failed write of the copy was reported
std::string damaged_copy;          // the damaged copy kept for the restored project

// The copy that did not read, kept under a name of its own; the box says
// where it is.
void keep_unreadable_copy(const std::string& path) {
  const std::filesystem::path kept =
      std::filesystem::path(path).parent_path() / kUnreadableBackupName;
  std::error_code ec;
  std::filesystem::rename(path, kept, ec);
  const std::string where = ec ? path : kept.string();
  plain_message_box("Backup file", "The backup copy could not be read; it is kept as " + where,
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

// A copy that read with a notice holds what the notice says was lost: it is
// kept until the restored project is saved, and the box says where.
void keep_damaged_copy(const std::string& path) {
  const std::filesystem::path kept = std::filesystem::path(path).parent_path() / kDamagedBackupName;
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
  return (std::filesystem::path(start_dir()) / kBackupFileName).string();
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
  // The project keeps its own path; only the copy is written.
  const std::string own_path = file_path;
  file_path = backup_file_path();
  int status = 0;
  write_project_file(status);
  const std::string copy_path = file_path;
  file_path = own_path;
  if (status == 0) {
    write_failure_shown = false;
    return;
  }
  remove_copy(copy_path);
  if (write_failure_shown) return;
  write_failure_shown = true;
  plain_message_box(
      "Backup file",
      "The backup copy " + copy_path + " could not be written; the older copy has been removed",
      PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
}

void delete_backupfile() { remove_copy(backup_file_path()); }

void check_backupfile(int& flag) {
  debug_line("check_backupfile - get_start_dir_reg()");
  const std::string path = backup_file_path();
  const std::string length_line =
      "check_backupfile - set backup file() " + fmt_i(static_cast<int>(path.size()), 12);
  debug_line(length_line);
  debug_line(length_line);
  debug_line(std::string_view(path).substr(0, 20));
  debug_line("check_backupfile - inquire()");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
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
