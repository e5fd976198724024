// The tagged sections of the project file ("[LBC]", "[shift_data]", ...):
// a tag line, then value records. Every writer appends to the file being
// built; every reader finds its own tag, so sections may stand in any order,
// and falls back to its defaults when the tag is missing or a value cannot
// be read. No reader fails the load and none shows a message.
//
// Also here: the links to stores and routines of later subsystems that the
// project file reads and writes (results log, experiments,
// viscosity data, the "Critical prop." grid texts, the window title).
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/safe_write.h"

namespace varnok {

// ---- Stores read and written here that no other subsystem provides yet ---

// Reservoir conditions of the project.
struct res_specs_record {
  bool has_t_psat = false;  // t_res and psat_exp are set
  bool has_pres = false;    // p_res is set
  double t_res = 0.0;       // reservoir temperature, K
  double psat_exp = 0.0;    // measured saturation pressure, atm
  double p_res = 0.0;       // reservoir pressure, atm
  // Working values of the saturation-pressure match; never saved.
  double psat_calc = 0.0;     // saturation pressure of the last evaluation, atm
  int tune_param = 0;         // 0 never chosen, 1 Mw of the plus fraction, 2 Tc, 3 Pc, 4 kij CH4 - pseudo
  int obj_calls = 0;          // evaluations in the current match
  int methane_index = 0;      // component taken as methane (Tc nearest 190 K)
  double saved_param = 0.0;   // molar mass of the plus fraction before the match, g/mol
  double psat_rel_err = 0.0;  // (psat_calc - psat_exp) / psat_exp x 100, %
};
extern res_specs_record res_specs;

// Texts of the "Critical prop." grid, 40 rows by 8 columns (name, Tc, Pc,
// acentric factor, Mw, Zc, volume shift, parachor), display units. The
// project file works on the store this points to; it points to a store of
// its own until the user interface links its grid texts.
using GridTexts = Mat<std::string, 40, 8>;
extern GridTexts* crit_grid_link;

// ---- Sections of later subsystems ----------------------------------------

// A reader gets the records positioned just after its tag record (or, for
// the results log, just after the main body). When its tag is missing it is
// called with records that are already at their end, so that every read
// meets the end and the section's own fallback applies. status: 0 read
// whole, 1 nothing to read, 3 records dropped each with its own entry in
// value_refusals and nothing else to tell, anything else a section that is
// there but could not be read whole (the load names it, with section_note
// when set).
using SectionReader = void (*)(RecordSource& src, int& status);
// A writer appends its whole section, tag included; it writes nothing when
// its store holds nothing to save. A writer that cannot write its section
// marks the writer failed (RecordWriter::fail): the save then fails and the
// old file stays.
using SectionWriter = void (*)(RecordWriter& out);

extern SectionReader read_log_hook;  // results-log block, after the main body
extern SectionWriter write_log_hook;
extern SectionReader read_visc_data_hook;  // "[visc_data]"
extern SectionWriter write_visc_data_hook;
extern SectionReader read_exp_data_hook;  // "[Exp_data]": gets the whole file, finds its own tag
extern SectionWriter write_exp_data_hook;

// What the last hooked reader could not take ("2 of 17 experiments ..."),
// for the load's notice; the load clears it before each reader.
extern std::string section_note;

// A value read that the file cannot hold (a standard temperature at 0 K):
// the line of the file that holds it and why it is refused. The readers
// add one for each value they refuse; the load names them in its notices
// and empties the list before each reader.
struct ValueRefusal {
  std::size_t line = 0;
  std::string why;
};
extern std::vector<ValueRefusal> value_refusals;
// Adds a refusal for the record last read from src when why is not empty;
// true when the value is taken (why empty).
bool value_taken(const RecordSource& src, const std::string& why);

// The line (from the file's start) of the last section record that held
// more than its values, or "/" for one, for the load's notice; 0 when none.
// The load clears it after each section.
extern std::size_t section_layout_line;
// One record of a section read whole (read_whole_list); a line out of place
// sets section_layout_line.
int read_section_record(RecordSource& src, std::span<const ListTarget> targets);
inline int read_section_record(RecordSource& src, std::initializer_list<ListTarget> targets) {
  return read_section_record(src, std::span<const ListTarget>(targets.begin(), targets.size()));
}

// Sets the master window's title (text, length); null: no window.
extern void (*main_title_hook)(std::string_view text, int length);

// ---- Finding a section ----------------------------------------------------

// Goes back to the first record and reads forward to the record whose first
// W characters (blank padded) equal the tag padded to W, W = 11 for
// "[crit_visc]" and 12 otherwise. True when found; the values then follow.
bool find_section(RecordSource& src, std::string_view tag);

// Whether find_section would take the record for one of the tags.
bool any_tag_line(const std::string& record);

// How many records find_section would take for the tag.
int tag_lines(RecordSource& src, std::string_view tag);

// True when a record looks like the tag damaged (blanks before it, another
// letter case, one character cut, added or changed) but is no tag of its
// own: its section stands in the file although find_section misses it.
bool damaged_tag_present(RecordSource& src, std::string_view tag);
// Whether a record is such a damaged tag line of any section.
bool any_damaged_tag_line(const std::string& record);

// Whether the file holds a section that came in with the current layout,
// whose saves write every section (and both values of an experiment's
// conditions line); the sample fluids are of older layouts.
bool current_layout(RecordSource& src);

// Every tag the project file holds, in the order the writer writes them.
extern const std::array<std::string_view, 17> kProjectTags;

// ---- Writers and readers of the sections ----------------------------------

// What a reader found: its section read, no section (the fallback applies
// quietly), or a section that is there but could not be read or held a value
// out of range (the fallback applies and the load names the section).
enum class SectionOutcome { read, missing, unreadable };

void write_lbc(RecordWriter& out);
void write_shift_data(RecordWriter& out);
void write_parachor(RecordWriter& out);
void write_crit_visc(RecordWriter& out);
void write_res_specs(RecordWriter& out);  // "[res_specs]" and "[pres]"
void write_units(RecordWriter& out);
void write_std(RecordWriter& out);
void write_cid(RecordWriter& out);
void write_hyd(RecordWriter& out);
void write_wat(RecordWriter& out);
void write_rpore(RecordWriter& out);

SectionOutcome read_lbc(RecordSource& src);
SectionOutcome read_shift_data(RecordSource& src);
SectionOutcome read_parachor(RecordSource& src);
SectionOutcome read_crit_visc(RecordSource& src);
SectionOutcome read_res_specs(RecordSource& src);
SectionOutcome read_pres(RecordSource& src);
SectionOutcome read_units(RecordSource& src);
SectionOutcome read_std(RecordSource& src);
SectionOutcome read_cid(RecordSource& src);
SectionOutcome read_hyd(RecordSource& src);
SectionOutcome read_wat(RecordSource& src);
SectionOutcome read_rpore(RecordSource& src);

// Appends the records of one free-format write (the project file writes
// its reals with ListWriter(true): the digits that read back as the same
// double).
void add_list(RecordWriter& out, const ListWriter& write);

}  // namespace varnok
