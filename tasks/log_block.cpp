#include "tasks/log_block.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "project/project_sections.h"
#include "tasks/report_fields.h"
#include "tasks/results_log.h"

namespace varnok {

namespace {

constexpr std::string_view kStop = " STOP";
constexpr std::string_view kStopLog = " STOPLOG";
constexpr std::size_t kTitleReadLen = 100;  // characters of a title line read
constexpr char kEscape = '|';
constexpr std::size_t kKeywordSpan = 29;    // a keyword must begin within these

// Category keywords, in category order; the first that begins early enough wins.
constexpr std::array<std::string_view, kLogCategories> kKeywords = {
    "Phas", "PT-", "Mul", "Bub", "Dew", "Swel", "MMP", "MME", "istance", "Slim", "PVT", "Visc"};

int fault_record = 0;

class BlockWriter {
 public:
  explicit BlockWriter(RecordWriter& out) : out_(out) {}
  bool put(std::string_view record) {
    if (++written_ == fault_record) return false;
    out_.add(record);
    return true;
  }

 private:
  RecordWriter& out_;
  int written_ = 0;
};

// A line that would read as an entry's or the block's end, or as such a line
// escaped, is written with one more escape in front and read with one less.
// Files written before hold no escaped lines, so they read as they did.
bool reads_as_end(std::string_view line) {
  for (;;) {
    const std::string_view t = trim_blanks(line);
    if (t == kStop || t == kStopLog) return true;
    if (line.empty() || line.front() != kEscape) return false;
    line.remove_prefix(1);
  }
}

std::string escaped(std::string_view line) {
  std::string s;
  if (reads_as_end(line)) s += kEscape;
  s += line;
  return s;
}

std::string unescaped(std::string_view line) {
  if (!line.empty() && line.front() == kEscape && reads_as_end(line.substr(1))) {
    line.remove_prefix(1);
  }
  return std::string(line);
}

bool write_block(BlockWriter& w) {
  const results_log_record& lg = results_log;
  auto entries = [&](int c) { return std::clamp(lg.log_counts(c), 0, kLogEntries); };
  // An empty line, then the counts six to a line.
  if (!w.put("")) return false;
  for (int first = 1; first <= kLogCategories; first += 6) {
    std::string line;
    for (int c = first; c < first + 6; ++c) line += fmt_i(entries(c), 12);
    if (!w.put(line)) return false;
  }
  // The entries; a text's line feeds end the lines of the file.
  for (int c = 1; c <= kLogCategories; ++c) {
    for (int e = 1; e <= entries(c); ++e) {
      std::string_view title = lg.log_titles(c, e);
      title = title.substr(0, title.find_first_of("\r\n"));  // one line, whatever it holds
      if (!w.put(escaped(trim_blanks(title)))) return false;
      const std::string_view text = trim_blanks(lg.log_texts(c, e));
      for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        if (!w.put(escaped(text.substr(from, end == std::string_view::npos ? end : end - from))))
          return false;
        if (end == std::string_view::npos) break;
        from = end + 1;
      }
      if (!w.put(kStop)) return false;
    }
  }
  // The block's end mark
  return w.put(kStopLog);
}

// Category (1..12) of a rebuilt text, 0 when no keyword begins early enough.
int text_category(std::string_view text) {
  for (int i = 1; i <= kLogCategories; ++i) {
    const std::size_t at = text.find(kKeywords[static_cast<std::size_t>(i - 1)]);
    if (at != std::string_view::npos && at < kKeywordSpan) return i;
  }
  return 0;
}

std::string_view first(std::string_view text, std::size_t n) {
  return text.substr(0, std::min(n, text.size()));
}

}  // namespace

void set_log_write_fault(int record) { fault_record = record; }

void write_log(RecordWriter& out) {
  BlockWriter w(out);
  bool ok = false;
  try {
    ok = write_block(w);
  } catch (const std::exception&) {
    ok = false;  // out of memory while composing: no block rather than half a one
  }
  if (!ok) out.fail();
}

void read_log(RecordSource& src, int& status) {
  status = 0;
  results_log_record& lg = results_log;
  // Category names, and no counts yet
  list_log_categories();
  for (int c = 1; c <= kLogCategories; ++c) lg.log_counts(c) = 0;
  // The empty line. A file saved without the block (by an earlier build)
  // has none: status 1 tells the reader that nothing was taken.
  std::string record;
  if (read_record(src, record) != 0 || !trim(record).empty()) {
    status = 1;
    return;
  }
  // The counts give only the total; those not read stay 0.
  std::array<int, kLogCategories> counts{};
  std::vector<ListTarget> targets;
  append_targets(targets, counts);
  const int counts_status = read_list(src, targets);
  const bool counts_read = counts_status == 0;
  // The first line that does not fit the block's layout (a line put in,
  // taken out or doubled) is named in the load's notice; the end of the
  // file is not such a line.
  auto misfit_at = [](std::size_t line) {
    if (section_layout_line == 0) section_layout_line = line;
  };
  if (counts_status > 0) misfit_at(src.records_read());
  long long total = 0;
  for (int n : counts) total += std::max(n, 0);

  // The entries. Whatever ends the block before its total, and every
  // entry that cannot be stored, is told in the notice.
  int stored = 0;
  long long dropped = 0, cut = 0;
  auto finish = [&](bool block_whole) {
    if (block_whole && dropped == 0 && cut == 0) return;
    status = 2;
    section_note = std::to_string(stored) + " entries are kept";
    if (dropped > 0) section_note += ", " + std::to_string(dropped) + " could not be stored";
    if (cut > 0) section_note += ", " + std::to_string(cut) + " texts are cut to their capacity";
  };
  bool stray = false;  // a line put in where a title is wanted
  for (long long k = 1; k <= total; ++k) {
    std::string title;
    if (read_record(src, title) != 0) return finish(false);
    // The writer escapes a title that reads as an entry's end, so such a
    // line here was put in (or doubled) before the title: it is passed
    // over, or the entry would take it for its title and its own title for
    // a line of its text.
    while (trim_blanks(first(title, kTitleReadLen)) == kStop) {
      misfit_at(src.records_read());
      stray = true;
      if (read_record(src, title) != 0) return finish(false);
    }
    // A block whose counts exceed its entries ends at its closing line.
    if (trim_blanks(first(title, kTitleReadLen)) == kStopLog) {
      misfit_at(src.records_read());
      return finish(false);
    }
    title = unescaped(trim_blanks(first(title, kTitleReadLen)));
    std::string work;
    bool log_ended = false, entry_cut = false;
    for (;;) {
      if (read_record(src, record) != 0) return finish(false);
      const std::string_view raw = record;
      const std::string_view end_test = trim_blanks(raw);
      if (end_test == kStop) break;
      if (end_test == kStopLog) {
        log_ended = true;
        break;
      }
      // Lines are kept whole, trailing blanks included. Empty lines before
      // the first line with a character are dropped. A text beyond the work
      // text's capacity (a file edited by hand) is cut.
      const std::string line = unescaped(raw);
      if (work.empty()) {
        if (!trim_blanks(line).empty()) work = line;
      } else if (work.size() < kTextBufferLen) {
        work += '\n';
        work += line;
        if (work.size() > kTextBufferLen) work.resize(kTextBufferLen), entry_cut = true;
      } else {
        entry_cut = true;
      }
    }
    if (entry_cut || work.size() > kLogTextLen) ++cut;
    const int c = text_category(work);
    // Capacities: a tree item per entry of a category and a code the main
    // loop accepts per entry of the log; the rest is read and dropped.
    if (c != 0 && lg.log_counts(c) < kLogTreeItems && stored < kLogMaxRunning) {
      const int n = ++lg.log_counts(c);
      ++stored;
      lg.log_texts(c, n) = std::string(trim_blanks(first(work, kLogTextLen)));
      lg.log_titles(c, n) = std::string(trim_blanks(first(title, kNameLen)));
    } else {
      ++dropped;
    }
    if (log_ended) {
      if (k != total) misfit_at(src.records_read());
      return finish(k == total && !stray);
    }
  }
  // The closing line follows the last entry; it is looked at and left for
  // the characterization scan.
  const std::size_t at = src.records_read();
  const bool closed = read_record(src, record) == 0 && trim_blanks(record) == kStopLog;
  if (!closed && src.records_read() > at) misfit_at(at + 1);
  src.rewind();
  for (std::size_t i = 0; i < at && src.next_record(record) == 0;) ++i;
  finish(closed && counts_read && !stray);
}

}  // namespace varnok
