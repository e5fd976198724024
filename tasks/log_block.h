// The results log's block in the project file (and in the crash-recovery
// copy), right after the main body:
//
//   an empty line
//   the twelve entry counts, six to a line, each in 12 characters
//   per entry: the title line, the text's lines, " STOP"
//   " STOPLOG"
//
// The project file reaches these through read_log_hook and write_log_hook,
// bound at start-up.
#pragma once

#include "core/free_format.h"
#include "core/safe_write.h"

namespace varnok {

// Appends the block of the whole log. A record that cannot be composed ends
// the block at once and marks out failed, so the save fails.
void write_log(RecordWriter& out);

// Replaces the entries of results_log by those of the block that starts at
// the next record of src; the tree fields stay. Each entry is sorted into the
// first category whose keyword begins within characters 1 to 29 of its text
// and dropped when none does, or when its category holds 100 entries or the
// log 999. The reading ends after the file's total of entries, at a title
// line " STOPLOG", at a text line " STOPLOG" (after that entry), or at a read
// that fails; what was read before stays. status is 0, or 1 when the first
// record is not the block's empty line (a file saved without a block): the
// caller then reads on from the start of that record; 2 when the block did
// not read whole or entries were dropped (section_note says how many were
// kept, section_layout_line the first line, counted as src counts them,
// that does not fit the block's layout, if one does). Text lines are kept
// whole, trailing blanks included; a line that would read as an end line is
// written with a leading "|" that the reader takes off again, so an end
// line " STOP" where a title is wanted was put in: it is passed over and
// named as a line out of place.
void read_log(RecordSource& src, int& status);

// Test hook: the n-th record of the next blocks written fails (0: none).
void set_log_write_fault(int record);

}  // namespace varnok
