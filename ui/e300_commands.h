// The E300 fluid file commands: import a file as a new open project, and
// export the open project's fluid in one of four unit sets.
#pragma once

#include <string>
#include <string_view>

#include "project/e300_import.h"

namespace varnok {

inline constexpr int kE300ExportDialog = 217;

// Import command (287): the save question while a project is open (Yes
// saves and closes it, No goes on without closing), then the import.
void import_e300_command(int code);

// Asks for a file and imports it. status -1 when cancelled or when the
// import failed (the reason has been shown), 0 when the fluid is installed.
void import_e300_dialog(int& status);

// Reads the file at path completely and installs it only when every check
// passed; otherwise (a refused file, or any failure inside the reader, lack
// of memory included) shows "Could not import E300 file" with the reason and
// leaves the open project as it was.
void read_e300_file(std::string_view path, int& status);

// Makes the imported fluid the open, never saved project "new.vnk": resets
// what closing a project resets, leaves a single injection gas and shows the
// project.
void install_imported_fluid(const e300_fluid& rec);

// Export command (288): the unit set (OK without one is refused and the
// dialog shown again), then the file.
void export_e300_dialog(int& status);

// Writes the open project's fluid to path in unit set 1 Metric, 2 Field,
// 3 Lab, 4 PVT-M. status 0 written; -1 when the equation of state cannot be
// written or a grid does not read back (nothing written, the reason shown)
// or the file cannot be written.
void write_e300_file(std::string_view path, int unit_set, int& status);

// The file-name buffers of the two file dialogs, kept for the run.
extern std::string e300_import_path;
extern std::string e300_export_path;

}  // namespace varnok
