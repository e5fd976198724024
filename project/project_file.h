// The project file (".vnk"): a main body of fixed records, the results-log
// block, the characterization section and the tagged sections. One writer
// and one reader serve Save, Save as, the crash-recovery copy, Open, the
// recent files and the built-in sample fluids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/free_format.h"
#include "core/safe_write.h"

namespace varnok {

// The whole open project as the records of a project file.
// Floors below which no component lies (helium's Tc is 5.2 K, its Pc 2.2
// atm, hydrogen's Mw 2.016 g/mol), well above what the grid shows as 0;
// the reader refuses a component below them, so Save refuses it too.
inline constexpr double kMinCompTc = 1.0;  // K
inline constexpr double kMinCompPc = 0.1;  // atm
inline constexpr double kMinCompMw = 1.0;  // g/mol
inline constexpr double kMaxCompZc = 1.5;
// The heaviest pseudo-component of a characterized oil is a few thousand
// g/mol; far above that, a molar mass is a damaged value (at 9.99e307 the
// parachor correlation is no longer finite).
inline constexpr double kMaxCompMw = 1e5;  // g/mol

// What a project file may hold. The fullest project the program can write
// holds 999 log entries of at most 20000 characters (about 20 MB; in report
// lines of 30 characters or more, under 700 000 lines), 40 experiments of at
// most 40 rows and 40 components, and no line longer than one log text: the
// bounds lie well above, and a file beyond them is refused before its lines
// take memory and time.
inline constexpr std::uintmax_t kMaxProjectBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxProjectLines = 2'000'000;
inline constexpr std::size_t kMaxProjectLineBytes = 1'000'000;

void build_project_records(RecordWriter& out);
// The same, the first record naming the project name (a project saved under
// a new name holds that name).
void build_project_records(RecordWriter& out, std::string_view name);

// Writes the open project to file_path, replacing the file only when all of
// it was written. status: 0 written, -1 not written (the old file stays as
// it was). No message.
void write_project_file(int& status);
// The same; when not written, reason says why (the step that failed and the
// system's words, such as "Permission denied").
void write_project_file(int& status, std::string& reason);
// Writes the open project, named name, to target (file_path and
// project_name are not used).
void write_project_file(const std::string& target, std::string_view name, int& status,
                        std::string& reason);

// Replaces the project stores with the project in src. status: 0 loaded, -1
// the main body cannot be read or holds an impossible value: the box
// "Invalid input format       " has been shown, the
// title reset and every store left as it was before the call. A missing or
// unreadable section never fails the load; it falls back. source_name names
// the file in messages (empty: the project name of its first record).
void read_project_file(RecordSource& src, int& status, std::string_view source_name);
void read_project_file(RecordSource& src, int& status);

// unit 11: the sample-fluid text in sample_records; any other unit: the
// file named by file_path.
void read_project_file(const int& unit, int& status);

// What the last load that succeeded changed or could not read (component
// names repaired, sections present but unreadable), one line each, each
// naming the file; empty when the file was read as it stands. The caller
// shows them in one notice before anything is saved.
extern std::vector<std::string> load_notices;

// The sample-fluid text being loaded on channel 11 (set by the sample
// database); null when none is open.
extern RecordSource* sample_records;

}  // namespace varnok
