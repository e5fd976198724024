// Reading a results-log entry's report text back for a chart replay: line
// by line, blank lines passed over, a table after its header line, rows that
// begin with numbers in free form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"

namespace varnok {

inline constexpr int kReplayHeaderLines = 1000;  // lines examined for a table's header
inline constexpr int kReplayRows = 1000;         // rows a replayed table holds

class ReplayLines {
 public:
  explicit ReplayLines(std::string_view text) : text_(text) {}
  // The next line that is not blank; false at the end of the text.
  bool next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Whether the first blank-delimited word of the line begins with prefix.
bool first_word_begins(std::string_view line, std::string_view prefix);

// The first k numbers of the line in free form into values; false when the
// line does not begin with k numbers.
bool leading_numbers(std::string_view line, int k, double* values);

// Unit code 1..4 of the `width` characters that begin `offset` characters
// after the first `marker` of the text, compared with the names 1..4; 1
// when the text has no marker or the characters match no name.
int replay_unit_code(std::string_view text, std::string_view marker, std::size_t offset,
                     const Vec<std::string, 5>& names, std::size_t width);

// A table of rows of k numbers after the first line whose first word begins
// with `header`. At most kReplayHeaderLines lines are examined for the
// header; when none of them is it, the rows start after the last one
// examined. The first line that does not begin with k numbers ends the table
// (at most kReplayRows rows, the first k numbers of each into columns[0..k-1]).
// False when the text ends before the header or inside the table.
bool read_replay_table(std::string_view text, std::string_view header, int k,
                       std::vector<std::vector<double>>& columns);

}  // namespace varnok
