// The tagged sections of the project file ("[LBC]", "[shift_data]", ...):
// a tag line, then value records. Every writer appends to the file being
// built; every reader finds its own tag, so sections may stand in any order,
// and falls back to its defaults when the tag is missing or a value cannot
// be read. No reader fails the load and none shows a message.
//
// Also here: the links to stores and routines of later subsystems that the
// project file reads and writes (results log, experiments, PVT input,
// viscosity data, the "Critical prop." grid texts, the window title).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
// meets the end and the section's own fallback applies. Its status is not
// examined by the load.
using SectionReader = void (*)(RecordSource& src, int& status);
// A writer appends its whole section, tag included; it writes nothing when
// its store holds nothing to save.
using SectionWriter = void (*)(RecordWriter& out);

extern SectionReader read_log_hook;  // results-log block, after the main body
extern SectionWriter write_log_hook;
extern SectionReader read_pvt_exp_hook;  // "[pvt_exp]" (written only when pvt_exp.defined)
extern SectionWriter write_pvt_exp_hook;
extern SectionReader read_visc_data_hook;  // "[visc_data]"
extern SectionWriter write_visc_data_hook;
extern SectionReader read_exp_data_hook;  // "[Exp_data]": gets the whole file, finds its own tag
extern SectionWriter write_exp_data_hook;

// Sets the master window's title (text, length); null: no window.
extern void (*main_title_hook)(std::string_view text, int length);

// ---- Finding a section ----------------------------------------------------

// Goes back to the first record and reads forward to the record whose first
// W characters (blank padded) equal the tag padded to W, W = 11 for
// "[crit_visc]" and 12 otherwise. True when found; the values then follow.
bool find_section(RecordSource& src, std::string_view tag);

// ---- Writers and readers of the sections ----------------------------------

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

void read_lbc(RecordSource& src);
void read_shift_data(RecordSource& src);
void read_parachor(RecordSource& src);
void read_crit_visc(RecordSource& src);
void read_res_specs(RecordSource& src);
void read_pres(RecordSource& src);
void read_units(RecordSource& src);
void read_std(RecordSource& src);
void read_cid(RecordSource& src);
void read_hyd(RecordSource& src);
void read_wat(RecordSource& src);
void read_rpore(RecordSource& src);

// Appends the records of one free-format write (the project file writes
// its reals with ListWriter(true): the digits that read back as the same
// double).
void add_list(RecordWriter& out, const ListWriter& write);

}  // namespace varnok
