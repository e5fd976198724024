#include "tasks/replay_text.h"

#include <algorithm>

#include "core/free_format.h"
#include "core/text_buffers.h"

namespace varnok {

bool ReplayLines::next(std::string_view& line) {
  while (pos_ < text_.size()) {
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    std::string_view l = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.find_first_not_of(" \t") != std::string_view::npos) {
      line = l;
      return true;
    }
  }
  return false;
}

bool first_word_begins(std::string_view line, std::string_view prefix) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start != std::string_view::npos && line.substr(start).starts_with(prefix);
}

bool leading_numbers(std::string_view line, int k, double* values) {
  std::vector<ListTarget> targets;
  for (int i = 0; i < k; ++i) targets.emplace_back(values[i]);
  return read_list_text(line, targets) == 0;
}

int replay_unit_code(std::string_view text, std::string_view marker, std::size_t offset,
                     const Vec<std::string, 5>& names, std::size_t width) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos || at + offset + width > text.size()) return 1;
  const std::string_view unit = text.substr(at + offset, width);
  for (int code = 1; code <= 4; ++code) {
    std::string name(trim(names(code)));
    name.resize(width, ' ');
    if (unit == name) return code;
  }
  return 1;
}

bool read_replay_table(std::string_view text, std::string_view header, int k,
                       std::vector<std::vector<double>>& columns) {
  columns.assign(static_cast<std::size_t>(k), {});
  ReplayLines lines(text);
  std::string_view line;
  bool found = false;
  for (int i = 0; i < kReplayHeaderLines && !found; ++i) {
    if (!lines.next(line)) return false;
    found = first_word_begins(line, header);
  }
  std::vector<double> row(static_cast<std::size_t>(k), 0.0);
  for (int r = 0; r < kReplayRows; ++r) {
    if (!lines.next(line)) return false;  // the text ends inside the table
    std::fill(row.begin(), row.end(), 0.0);
    if (!leading_numbers(line, k, row.data())) break;
    for (int j = 0; j < k; ++j) columns[static_cast<std::size_t>(j)].push_back(row[static_cast<std::size_t>(j)]);
  }
  return true;
}

}  // namespace varnok
