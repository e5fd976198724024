// Anonymous scratch files of text records, by channel number, and the reader
// that turns one into the text of the "Text output" page. Reports and
// iteration logs are written here line statement by line statement; a
// scratch file lives in memory and is gone when it is closed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr int kReportChannel = 11;        // the report writer's file
inline constexpr int kScratchRecordLen = 50000;  // longest record a write keeps
inline constexpr int kScratchLineLen = 80;       // what the reader takes of a record

// Opens an empty scratch file on channel (one already open there is emptied).
void open_scratch(int channel);
bool scratch_is_open(int channel);
// Appends one record; nothing happens when the channel is not open. A record
// beyond the record length keeps its first 50000 characters.
void write_scratch(int channel, std::string_view record);
// The records of the file on channel; null when none is open.
const std::vector<std::string>* scratch_records(int channel);
// Closes and deletes the file.
void close_scratch(int channel);

// Reads the whole file on channel from its start into text_buffer (each
// record cut to 80 characters and stripped of trailing blanks, joined without
// a separator, stopping before a record that would pass 50000 characters) and
// gives the length of the text. The file is closed at the end unless keep is
// given as 0. A text of more than 32768 characters becomes "Output to large".
void load_scratch_text(const int& channel, int& length);
void load_scratch_text(const int& channel, int& length, const int& keep);

// The reading steps alone: text_buffer and length as load_scratch_text
// leaves them before the stand-in, the file still open. For a caller that
// keeps the report text behind "Output to large".
void load_scratch_text_raw(const int& channel, int& length);

// Replaces a text of more than 32768 characters by "Output to large".
void apply_report_limit(int& length);

}  // namespace varnok
