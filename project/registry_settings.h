// The per-user settings under the key "Varnok": the start and current
// folders, the four most recent project files, and the display units with
// the equation of state and the standard conditions. Each routine reports
// -1 when done and 0 when the store could not be used; no routine shows a
// message, and a failure leaves the settings in memory as they were.
#pragma once

#include <string>

#include "core/arrays.h"

namespace varnok {

inline constexpr int kRecentFiles = 4;

// The recent project files that exist on disk, newest first; entries beyond
// count are blank.
struct recent_files_record {
  Vec<std::string, kRecentFiles> files;
  int count = 0;
};

extern recent_files_record recent_files_list;

// Creates the keys that are missing, with their defaults; existing keys keep
// their values.
void create_registry_defaults(int& status);

// Folders ("start dir", "current dir"), stored without trailing blanks.
void set_start_dir_reg(const std::string& folder, int& status);
void set_current_dir_reg(const std::string& folder, int& status);
// The stored folder replaces buffer; a value that names no existing folder
// is not used (status 0, buffer unchanged).
void get_start_dir_reg(std::string& buffer, int& status);
void get_current_dir_reg(std::string& buffer, int& status);

// Rebuilds recent_files_list from "file1" to "file4", skipping names of no
// existing file.
void read_recent_files(int& status);
// The same, for building the menu bar: status is not changed.
void read_recent_files2(int& status);
// Puts path first in the stored list unless recent_files_list already holds
// it; the in-memory list is read again by read_recent_files.
void add_recent_file(const std::string& path);

// The "units" key <-> the unit codes, eos_code, t_std and p_std of
// app_settings. Codes outside their range are read as 1.
void read_units_reg(int& status);
void write_units_reg(int& status);

// The start-up sequence: defaults, both folders set to the working folder,
// start_folder read back (the working folder when the stored text is
// shorter than 2 characters).
void init_registry_settings(const std::string& working_folder);

}  // namespace varnok
