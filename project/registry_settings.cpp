/*
 * Keeps folders, recent files and units in the platform's settings store, with start_folder,
 * recent_files_list and app_settings as their counterparts in memory. A status is set to failed
 * first and to done only at the end, so an early return reports failure. Readers and setters need
 * their key to exist, which is why create_registry_defaults has to come first in the start-up
 * sequence. Values are written one at a time, so those stored before a failure stay stored.
 */
#include "project/registry_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/text_buffers.h"
#include "platform/settings_store.h"
#include "project/units.h"

namespace varnok {

recent_files_record recent_files_list;

namespace {

constexpr int kDone = -1;
// Zero is failure here, whereas parse_fortran_real, used in read_fixed_point, returns 0 on
// success.
constexpr int kFailed = 0;

constexpr std::string_view kRoot = "Varnok";
constexpr std::string_view kFolders = "Varnok/folders";
constexpr std::string_view kVersion = "Varnok/version";
constexpr std::string_view kRecent = "Varnok/recent files";
constexpr std::string_view kUnits = "Varnok/units";

constexpr std::array<std::string_view, kRecentFiles> kRecentNames = {"file1", "file2", "file3",
                                                                     "file4"};

// The integer values of "units" in their stored order.
constexpr std::array<std::string_view, 9> kUnitValueNames = {
    "temperature", "pressure", "volume", "mass", "moles", "eos", "Bo", "Bg", "Rs"};

// The error_code overload reports a path that cannot be examined as an error instead of throwing,
// and such a path counts as absent. Blank slots arrive here as empty names and are turned away
// first.
bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(name, ec) && !ec;
}

bool folder_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_directory(name, ec) && !ec;
}

void set_folder(std::string_view value_name, const std::string& folder, int& status) {
  status = kFailed;
  if (!settings_key_exists(kFolders)) return;
  std::string text(trim_right(folder));
  if (text.size() > kTextBufferLen) text.resize(kTextBufferLen);
  if (!settings_set_text(kFolders, value_name, text)) return;
  settings_flush();
  status = kDone;
}

// The buffer is assigned only after the stored folder has been found on disk, so on each failure
// the caller keeps its previous text.
void get_folder(std::string_view value_name, std::string& buffer, int& status) {
  status = kFailed;
  std::string stored;
  if (!settings_key_exists(kFolders) || !settings_get_text(kFolders, value_name, stored)) return;
  stored = std::string(trim_right(stored));
  if (!folder_exists(stored)) return;
  assign_cut(buffer, stored);
  status = kDone;
}

// The stored texts of "Tstd" and "Pstd": the written 10-character form or the
// short default; a terminating NUL and blanks are ignored, and digits
// without a point carry two implied decimals.
bool read_fixed_point(std::string_view name, double& value) {
  std::string text;
  if (!settings_get_text(kUnits, name, text)) return false;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // Blanks go wherever they stand, because write_units_reg stores a right-aligned field of width
  // 10, such as 288.15 with four blanks before it.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  if (text.empty()) return false;
  double v = 0.0;
  // The 2 is the count of implied decimals: 28815 reads as 288.15, while a text with its own point
  // is taken as written.
  if (parse_fortran_real(text, 2, v) != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A unit code read from the store: outside 1..count it becomes 1.
bool read_unit_code(std::string_view name, unit_kind kind, int& code) {
  int v = 0;
  if (!settings_get_int(kUnits, name, v)) return false;
  // An out-of-range code is not a failure: a stored pressure code of 9 becomes 1 and the result is
  // still true. Only a value that cannot be read gives false.
  code = v >= 1 && v <= unit_count(kind) ? v : 1;
  return true;
}

constexpr int kEosCodes = 5;
constexpr int kDefaultEos = 1;  // SRK

}  // namespace

// Works from the root key down and writes default values only together with a key it has just
// created. A key that already exists is left alone, whatever values it holds.
void create_registry_defaults(int& status) {
  status = kFailed;
  if (!settings_key_exists(kRoot) && !settings_create_key(kRoot)) return;
  if (!settings_key_exists(kFolders) && !settings_create_key(kFolders)) return;
  if (!settings_key_exists(kVersion)) {
    if (!settings_create_key(kVersion) || !settings_set_text(kVersion, "", "")) return;
  }
  if (!settings_key_exists(kRecent)) {
    if (!settings_create_key(kRecent)) return;
    // A single blank marks a free slot; read_recent_files trims it to an empty name, which
    // file_exists rejects.
    for (std::string_view name : kRecentNames)
      if (!settings_set_text(kRecent, name, " ")) return;
  }
  if (!settings_key_exists(kUnits)) {
    if (!settings_create_key(kUnits)) return;
    for (std::string_view name : kUnitValueNames)
      if (!settings_set_int(kUnits, name, 1)) return;
    if (!settings_set_text(kUnits, "Tstd", "288.15")) return;
    if (!settings_set_text(kUnits, "Pstd", "1.00")) return;
  }
  if (!settings_flush()) return;
  status = kDone;
}

void set_start_dir_reg(const std::string& folder, int& status) {
  set_folder("start dir", folder, status);
}

void set_current_dir_reg(const std::string& folder, int& status) {
  set_folder("current dir", folder, status);
}

void get_start_dir_reg(std::string& buffer, int& status) {
  get_folder("start dir", buffer, status);
}

void get_current_dir_reg(std::string& buffer, int& status) {
  get_folder("current dir", buffer, status);
}

// Closes gaps while reading: if file1 is gone from disk but file2 exists, file2 becomes entry 1.
// Entry numbers in memory therefore need not match the numbers of the stored names.
void read_recent_files(int& status) {
  status = kFailed;
  if (!settings_key_exists(kRecent)) return;
  recent_files_list.count = 0;
  for (std::string& f : recent_files_list.files) f.clear();
  for (std::string_view name : kRecentNames) {
    std::string stored;
    if (!settings_get_text(kRecent, name, stored)) return;
    stored = std::string(trim_right(stored));
    if (stored.size() > kTextBufferLen) continue;  // no path buffer holds it
    if (!file_exists(stored)) continue;
    ++recent_files_list.count;
    recent_files_list.files(recent_files_list.count) = stored;
  }
  status = kDone;
}

void read_recent_files2(int& /*status*/) {
  int own_status = 0;
  read_recent_files(own_status);
}

// Builds the new stored order from the list in memory, so read_recent_files must have filled that
// list first; otherwise blanks replace the older names. A path already listed returns early and
// keeps its position, even when it is not the newest.
void add_recent_file(const std::string& path) {
  const std::string_view name = trim_right(path);
  for (const std::string& entry : recent_files_list.files)
    if (trim_right(entry) == name) return;
  if (!settings_key_exists(kRecent)) return;
  if (!settings_set_text(kRecent, kRecentNames[0], name)) return;
  // Shifts by one because kRecentNames counts from 0 and files from 1: k = 1 writes entry 1 under
  // file2. With A, B, C, D in memory and E added, the store becomes E, A, B, C.
  for (int k = 1; k < kRecentFiles; ++k)
    if (!settings_set_text(kRecent, kRecentNames[std::size_t(k)],
                           trim_right(recent_files_list.files(k))))
      return;
  settings_flush();
}

void read_units_reg(int& status) {
  status = kFailed;
  if (!settings_key_exists(kUnits)) return;
  app_settings_record& s = app_settings;
  int eos = 0;
  if (!settings_get_int(kUnits, "eos", eos)) return;
  s.eos_code = eos >= 1 && eos <= kEosCodes ? eos : kDefaultEos;
  if (!read_unit_code("temperature", unit_kind::temperature, s.t_unit)) return;
  if (!read_unit_code("pressure", unit_kind::pressure, s.p_unit)) return;
  if (!read_unit_code("volume", unit_kind::volume, s.v_unit)) return;
  if (!read_unit_code("mass", unit_kind::mass, s.m_unit)) return;
  if (!read_unit_code("moles", unit_kind::moles, s.n_unit)) return;
  if (!read_unit_code("Bo", unit_kind::bo, s.bo_unit)) return;
  if (!read_unit_code("Bg", unit_kind::bg, s.bg_unit)) return;
  if (!read_unit_code("Rs", unit_kind::rs, s.rs_unit)) return;
  if (!read_fixed_point("Tstd", s.t_std)) return;
  if (!read_fixed_point("Pstd", s.p_std)) return;
  status = kDone;
}

void write_units_reg(int& status) {
  status = kFailed;
  if (!settings_key_exists(kUnits)) return;
  const app_settings_record& s = app_settings;
  // Must stay in the order of kUnitValueNames, since one index picks both name and code: the first
  // entry of order, 5, selects "eos" and eos_code.
  const std::array<int, 9> codes = {s.t_unit,   s.p_unit,  s.v_unit,  s.m_unit, s.n_unit,
                                    s.eos_code, s.bo_unit, s.bg_unit, s.rs_unit};
  // Written in the order eos, temperature, pressure, volume, mass, moles, Bo, Bg, Rs.
  constexpr std::array<std::size_t, 9> order = {5, 0, 1, 2, 3, 4, 6, 7, 8};
  for (std::size_t k : order)
    if (!settings_set_int(kUnits, kUnitValueNames[k], codes[k])) return;
  // The standard conditions are stored in kelvin and atm whatever the display units are, and
  // rounded to two decimals: 288.706 is kept as 288.71.
  if (!settings_set_text(kUnits, "Tstd", fmt_f(s.t_std, 10, 2))) return;
  if (!settings_set_text(kUnits, "Pstd", fmt_f(s.p_std, 10, 2))) return;
  settings_flush();
  status = kDone;
}

// Each call overwrites status, so only the outcome of reading the start folder back decides
// whether the fallback is taken. The keys must be created before the folders are set, because
// set_folder gives up when the folders key does not exist.
void init_registry_settings(const std::string& working_folder) {
  int status = 0;
  create_registry_defaults(status);
  set_start_dir_reg(working_folder, status);
  set_current_dir_reg(working_folder, status);
  get_start_dir_reg(start_folder, status);
  // Counts the characters that are not blanks, so a folder text of just one such character also
  // leads to the fallback.
  if (status != kDone || std::count_if(start_folder.begin(), start_folder.end(),
                                       [](char c) { return c != ' '; }) < 2) {
    set_start_dir_reg(working_folder, status);
    // Assigned directly, without going through the store, so start_folder is filled even when the
    // store cannot be used.
    assign_cut(start_folder, trim_right(working_folder));
  }
}

}  // namespace varnok
