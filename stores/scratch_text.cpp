#include "stores/scratch_text.h"

#include <map>
#include <string>
#include <vector>

#include "core/text_buffers.h"

namespace varnok {

namespace {

std::map<int, std::vector<std::string>>& scratch_files() {
  static std::map<int, std::vector<std::string>> files;
  return files;
}

}  // namespace

void open_scratch(int channel) { scratch_files()[channel].clear(); }

bool scratch_is_open(int channel) { return scratch_files().count(channel) != 0; }

void write_scratch(int channel, std::string_view record) {
  auto it = scratch_files().find(channel);
  if (it == scratch_files().end()) return;
  it->second.emplace_back(
      record.substr(0, std::min<std::size_t>(record.size(), kScratchRecordLen)));
}

const std::vector<std::string>* scratch_records(int channel) {
  auto it = scratch_files().find(channel);
  return it == scratch_files().end() ? nullptr : &it->second;
}

void close_scratch(int channel) { scratch_files().erase(channel); }

void load_scratch_text_raw(const int& channel, int& length) {
  length = 0;
  auto it = scratch_files().find(channel);
  if (it != scratch_files().end()) {
    for (const std::string& record : it->second) {
      const std::string_view line = trim_blanks(std::string_view(record).substr(
          0, std::min<std::size_t>(record.size(), kScratchLineLen)));
      const std::size_t n = line.size();
      if (static_cast<std::size_t>(length) + n > kTextBufferLen) break;
      // Written in place: text that stood beyond it in the buffer stays.
      if (text_buffer.size() < length + n) text_buffer.resize(length + n, ' ');
      text_buffer.replace(static_cast<std::size_t>(length), n, line);
      length += static_cast<int>(n);
    }
  }
  length = static_cast<int>(trim_blanks(text_buffer).size());
}

void apply_report_limit(int& length) {
  if (length > static_cast<int>(kReportLimit)) {
    text_buffer = "Output to large";
    length = 15;
  }
}

void load_scratch_text(const int& channel, int& length, const int& keep) {
  load_scratch_text_raw(channel, length);
  if (keep != 0) close_scratch(channel);
  apply_report_limit(length);
}

void load_scratch_text(const int& channel, int& length) { load_scratch_text(channel, length, 1); }

}  // namespace varnok
