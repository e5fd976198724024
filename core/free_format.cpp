/*
 * Turns records of text into typed values. A source hands out one record per call; read_list scans
 * records for separators, repeat counts and quotes with ListScanner, while read_formatted lets
 * walk_format drive FormatReader, which cuts fixed-width fields. Both paths store through
 * ListTarget, and their numbers go through parse_fortran_integer and parse_fortran_real.
 * FileRecords loads and checks its whole file in the constructor, then serves it from memory as
 * TextRecords does.
 */
#include "core/free_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/fortran_format.h"
#include "core/text_buffers.h"

namespace varnok {
namespace {

constexpr long long kMaxRepeat = 1'000'000;
// Digits are added to an exponent only while it is below this, so it stays under a million and
// cannot overflow a long.
constexpr long kMaxExponent = 100'000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (lower(a[k]) != lower(b[k])) return false;
  return true;
}

bool is_non_finite_word(std::string_view s) {
  return equals_nocase(s, "nan") || equals_nocase(s, "inf") || equals_nocase(s, "infinity") ||
         (s.size() > 3 && equals_nocase(s.substr(0, 4), "nan("));
}

}  // namespace

// ---- Number conversion ---------------------------------------------------------

int parse_fortran_integer(std::string_view s, long long& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // An empty text or a lone sign has no digits.
  if (i == s.size()) return kReadBadValue;
  unsigned long long mag = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return kReadBadValue;
    mag = mag * 10 + static_cast<unsigned>(s[i] - '0');
    if (mag > static_cast<unsigned long long>(LLONG_MAX)) return kReadBadValue;
  }
  value = neg ? -static_cast<long long>(mag) : static_cast<long long>(mag);
  return 0;
}

int parse_fortran_real(std::string_view s, int implied_decimals, double& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // Tested before the digits are scanned, as these words would otherwise end as kReadBadValue for
  // want of a mantissa.
  if (is_non_finite_word(s.substr(i))) return kReadNonFinite;
  std::string mant;
  // Number of mantissa digits before the point, -1 while none was seen. A second point ends the
  // scan and is refused below, as in "1.2.3".
  long point = -1;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      mant += s[i];
    } else if (s[i] == '.' && point < 0) {
      point = static_cast<long>(mant.size());
    } else {
      break;
    }
  }
  if (mant.empty()) return kReadBadValue;
  long ex = 0;
  if (i < s.size()) {
    const char c = lower(s[i]);
    // An exponent may also begin with its sign alone: "1.5-3" is 0.0015. The sign is then left for
    // the next step to take.
    if (c == 'e' || c == 'd' || c == 'q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return kReadBadValue;
    }
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == s.size()) return kReadBadValue;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return kReadBadValue;
      if (ex < kMaxExponent) ex = ex * 10 + (s[i] - '0');
    }
    if (eneg) ex = -ex;
  }
  // Implied decimals count only without a point: "12345" with 2 of them gives ex = -2 and the text
  // "12345e-2", which is 123.45.
  if (point < 0) {
    point = static_cast<long>(mant.size());
    ex -= implied_decimals;
  }
  // value = 0.mant x 10^(point + ex), written for from_chars as an integer mantissa.
  const long scale = ex + point - static_cast<long>(mant.size());
  // For "12.5e3" mant is "125", point 2 and ex 3, so scale is 3 + 2 - 3 = 2 and the text "125e2".
  const std::string text = mant + "e" + std::to_string(scale);
  double v = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars gives one code for too large and too small, so the place of the first non-zero
    // digit decides. "1e400" gives 1 - 0 + 400 = 401, too large; "0.001e-400" gives 1 - 3 - 400 =
    // -402, which reads as zero.
    const auto first = mant.find_first_not_of('0');
    const long magnitude = point - static_cast<long>(first) + ex;
    if (magnitude > 0) return kReadNonFinite;
    v = 0.0;  // below the smallest double
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return kReadBadValue;
  }
  if (!std::isfinite(v)) return kReadNonFinite;
  // The sign goes on last, so "-0" keeps its negative zero. value is written on success only.
  value = neg ? -v : v;
  return 0;
}

// ---- Record sources ---------------------------------------------------------------

TextRecords::TextRecords(std::string_view text) { assign_text(std::string(text)); }

// The records come already split, so a '\r' or '\n' inside one belongs to it: starts_ sets the
// limits, and next_record drops just the '\n' added here.
TextRecords::TextRecords(const std::vector<std::string>& records) : strip_cr_(false) {
  std::size_t size = 0;
  for (const std::string& r : records) size += r.size() + 1;
  text_.reserve(size);
  starts_.reserve(records.size() + 1);
  for (const std::string& r : records) {
    starts_.push_back(text_.size());
    text_ += r;
    text_ += '\n';
  }
  starts_.push_back(text_.size());
}

void TextRecords::assign_text(std::string text) {
  text_ = std::move(text);
  starts_.clear();
  strip_cr_ = true;
  next_ = 0;
  unended_ = !text_.empty() && text_.back() != '\n';
  // Lines are counted first so that starts_ is allocated once, at its final size.
  std::size_t lines = unended_ ? 1 : 0;
  for (const char* p = text_.data(), *end = p + text_.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
       ++p)
    ++lines;
  starts_.reserve(lines + 1);
  std::size_t start = 0;
  // "a\nb" gives the starts 0 and 2 and the closing entry 3. An empty text gives the closing entry
  // alone, so the first read returns kReadEnd.
  while (start < text_.size()) {
    starts_.push_back(start);
    const std::size_t end = text_.find('\n', start);
    start = end == std::string::npos ? text_.size() : end + 1;
  }
  starts_.push_back(text_.size());
}

int TextRecords::next_record(std::string& record) {
  // Adding to next_ instead of subtracting from size() also covers a default-made object, whose
  // starts_ is empty.
  if (next_ + 1 >= starts_.size()) return kReadEnd;
  const std::size_t from = starts_[next_];
  std::size_t to = starts_[next_ + 1];
  ++next_;
  // The to > from tests keep a blank record from looking at, or losing, characters of the record
  // before it.
  if (to > from && text_[to - 1] == '\n') --to;
  if (strip_cr_ && to > from && text_[to - 1] == '\r') --to;
  record.assign(text_, from, to - from);
  return 0;
}

namespace {

// Whole multiples are shortened and others stay exact: 268435456 gives "256 MB", 1572864 gives
// "1572864 bytes".
std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMiB = 1024u * 1024u;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
  return std::to_string(bytes) + " bytes";
}

// Why text lies beyond bounds; empty when it does not.
std::string first_bound_passed(std::string_view text, const FileBounds& bounds) {
  std::size_t lines = 0, start = 0;
  while (start < text.size()) {
    const char* at =
        static_cast<const char*>(std::memchr(text.data() + start, '\n', text.size() - start));
    const std::size_t end = at ? static_cast<std::size_t>(at - text.data()) : text.size();
    // The count is tested before the length, so a line that breaks both bounds is reported for the
    // count. Lines are split as in assign_text: a final '\n' starts no further line.
    if (++lines > bounds.lines)
      return "it holds more than " + std::to_string(bounds.lines) + " lines";
    if (end - start > bounds.line_bytes)
      return "its line " + std::to_string(lines) + " is longer than " +
             std::to_string(bounds.line_bytes) + " characters";
    start = end + 1;
  }
  return {};
}

}  // namespace

FileRecords::FileRecords(const std::filesystem::path& path, const FileBounds& bounds) {
  // Failure is assumed until the last statement, so every early return leaves an object whose
  // reads fail.
  open_status_ = kReadIoError;
  // Not blocking: a pipe at the name would wait for a writer. What is
  // opened is then checked to be a plain file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A mode still 0 means fstat told nothing about the file, and refusal_ stays empty.
    if (st.st_mode != 0) refusal_ = "it is not a plain file";
    ::close(fd);
    return;
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  // Compared before the buffer is made, so an oversized file costs no memory.
  if (size > bounds.bytes) {
    refusal_ = "it is larger than " + size_text(bounds.bytes);
    beyond_bounds_ = true;
    ::close(fd);
    return;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  // read may give fewer bytes than asked, so it is repeated. A file that shrank meanwhile ends the
  // loop early and is refused below as an I/O error.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != text.size()) return;
  refusal_ = first_bound_passed(text, bounds);
  beyond_bounds_ = !refusal_.empty();
  if (beyond_bounds_) return;
  assign_text(std::move(text));
  open_status_ = 0;
}

int FileRecords::next_record(std::string& record) {
  // Without this an unread file would look like an empty one, as the base class would return
  // kReadEnd.
  if (open_status_ != 0) return open_status_;
  return TextRecords::next_record(record);
}

// ---- Targets ----------------------------------------------------------------------

void ListTarget::assign_text(std::string_view value) const {
  // Cut first, then trimmed, so blanks left at the end by the cut go too: "ab  cd" at width 4
  // stores "ab".
  if (value.size() > width_) value = value.substr(0, width_);
  static_cast<std::string*>(p_)->assign(trim_right(value));
}

int ListTarget::assign_integer(long long v) const {
  // A number may fit long long and still be refused here, such as 3000000000 with a 32-bit int.
  if (v < INT_MIN || v > INT_MAX) return kReadBadValue;
  *static_cast<int*>(p_) = static_cast<int>(v);
  return 0;
}

int ListTarget::assign(std::string_view value, bool quoted) const {
  if (kind_ == Kind::text) {
    assign_text(value);
    return 0;
  }
  // Only a text target takes a quoted value: '5' in quotes is no number.
  if (quoted) return kReadBadValue;
  switch (kind_) {
    case Kind::integer: {
      long long v = 0;
      const int s = parse_fortran_integer(value, v);
      return s != 0 ? s : assign_integer(v);
    }
    case Kind::real: {
      double v = 0.0;
      const int s = parse_fortran_real(value, 0, v);
      if (s == 0) assign_real(v);
      return s;
    }
    case Kind::logical: {
      // One leading point is dropped and the next letter decides, so ".TRUE.", "T" and "true" are
      // all true.
      if (!value.empty() && value.front() == '.') value.remove_prefix(1);
      if (value.empty()) return kReadBadValue;
      const char c = lower(value.front());
      if (c != 't' && c != 'f') return kReadBadValue;
      assign_logical(c == 't');
      return 0;
    }
    case Kind::text:
      break;
  }
  return kReadBadValue;
}

// ---- Free-format reading -------------------------------------------------------------

namespace {

// A cursor over the current record. current(), quoted() and advance() need a character at pos_,
// which a successful skip_blanks() ensures.
class ListScanner {
 public:
  ListScanner(RecordSource& source, ListLayout& layout) : source_(source), layout_(layout) {}

  int fetch() {
    pos_ = 0;
    const int s = source_.next_record(rec_);
    if (s == 0) ++layout_.records;
    return s;
  }
  // Anything but blanks and commas after the values read.
  bool values_left() const {
    for (std::size_t k = pos_; k < rec_.size(); ++k) {
      if (!is_blank(rec_[k]) && rec_[k] != ',') return true;
    }
    return false;
  }
  bool at_end_of_record() const { return pos_ >= rec_.size(); }
  char current() const { return rec_[pos_]; }
  bool at_separator() const {
    // The end of the record is tested first, which keeps the indexing after it in range.
    return at_end_of_record() || is_blank(rec_[pos_]) || rec_[pos_] == ',' || rec_[pos_] == '/';
  }

  // Passes blanks and record ends up to the next character.
  int skip_blanks() {
    for (;;) {
      while (!at_end_of_record() && is_blank(rec_[pos_])) ++pos_;
      if (!at_end_of_record()) return 0;
      const int s = fetch();
      if (s != 0) return s;
    }
  }

  // "r*" at the current position: 0 with repeat = 1 when there is none.
  int repeat_count(std::size_t wanted, long long& repeat) {
    repeat = 1;
    // j looks ahead while pos_ stays, so digits without a '*' are left whole for bare().
    std::size_t j = pos_;
    while (j < rec_.size() && is_digit(rec_[j])) ++j;
    if (j == pos_ || j >= rec_.size() || rec_[j] != '*') return 0;
    long long r = 0;
    for (std::size_t k = pos_; k < j; ++k) {
      r = r * 10 + (rec_[k] - '0');
      // Tested at each digit, so r never passes 10000009 before a long count is refused.
      if (r > kMaxRepeat) return kReadBadRepeat;
    }
    // A count above the targets left is refused, which keeps read_list from indexing past them.
    if (r == 0 || r > static_cast<long long>(wanted)) return kReadBadRepeat;
    repeat = r;
    pos_ = j + 1;
    return 0;
  }

  // A quoted text; a record end inside it joins the records.
  int quoted(std::string& value) {
    const char quote = rec_[pos_++];
    value.clear();
    for (;;) {
      if (at_end_of_record()) {
        const int s = fetch();
        // The end of the records inside quotes gets its own code, to differ from a list that
        // merely ran out.
        if (s == kReadEnd) return kReadTruncated;
        if (s != 0) return s;
        continue;
      }
      const char c = rec_[pos_++];
      if (c == quote) {
        // A doubled quote must lie within one record; a quote that ends the record closes the
        // text.
        if (!at_end_of_record() && rec_[pos_] == quote) {
          value += quote;
          ++pos_;
          continue;
        }
        // The closing quote needs a separator after it: 'a'b is a bad value.
        return at_separator() ? 0 : kReadBadValue;
      }
      value += c;
    }
  }

  // A '/' ends a bare word too, so a/b gives "a", and the slash then ends a read that wants more
  // values.
  void bare(std::string& value) {
    const std::size_t start = pos_;
    while (!at_separator()) ++pos_;
    value.assign(rec_, start, pos_ - start);
  }

  void advance() { ++pos_; }

 private:
  RecordSource& source_;
  ListLayout& layout_;
  std::string rec_;
  std::size_t pos_ = 0;
};

}  // namespace

int read_list(RecordSource& source, std::span<const ListTarget> targets) {
  ListLayout layout;
  return read_list(source, targets, layout);
}

int read_list(RecordSource& source, std::span<const ListTarget> targets, ListLayout& layout) {
  // Cleared first, so a layout used for an earlier read carries nothing over.
  layout = ListLayout{};
  ListScanner scan(source, layout);
  int s = scan.fetch();
  if (s != 0) return s;
  std::size_t k = 0;
  bool after_value = false;  // a comma right after a value is its separator
  std::string value;
  while (k < targets.size()) {
    s = scan.skip_blanks();
    if (s != 0) return s;
    const char c = scan.current();
    if (c == ',') {
      scan.advance();
      // In "1,,3" the first comma closes the 1 and the second skips a target, so 3 goes to the
      // third. The flag outlives a record end, so a comma opening the next record still belongs to
      // the value before.
      if (after_value) {
        after_value = false;
      } else {
        ++k;  // null value
      }
      continue;
    }
    if (c == '/') {
      layout.slash = true;
      return 0;
    }
    long long repeat = 1;
    s = scan.repeat_count(targets.size() - k, repeat);
    if (s != 0) return s;
    bool null = false, is_quoted = false;
    if (scan.at_separator()) {
      null = true;  // "r*" without a value
    } else if (scan.current() == '\'' || scan.current() == '"') {
      is_quoted = true;
      s = scan.quoted(value);
      if (s != 0) return s;
    } else {
      scan.bare(value);
    }
    // The text is converted anew for each target, so "2*5" can fill an integer and then a real.
    for (long long r = 0; r < repeat; ++r, ++k) {
      if (null) continue;
      s = targets[k].assign(value, is_quoted);
      if (s != 0) return s;
    }
    // Set after null values too: in "2*,5" the comma closes the nulls and 5 goes to the third
    // target.
    after_value = true;
  }
  layout.values_left = scan.values_left();
  return 0;
}

int read_whole_list(RecordSource& source, std::span<const ListTarget> targets) {
  ListLayout layout;
  const int s = read_list(source, targets, layout);
  if (s != 0) return s;
  return layout.mismatch() ? kReadLayout : 0;
}

int read_list_text(std::string_view text, std::span<const ListTarget> targets) {
  // Built from a vector, so the text is one record whatever line ends it holds.
  TextRecords source(std::vector<std::string>{std::string(text)});
  return read_list(source, targets);
}

int read_record(RecordSource& source, std::string& record) { return source.next_record(record); }

// ---- Formatted reading -----------------------------------------------------------------

namespace {

class FormatReader {
 public:
  FormatReader(RecordSource& source, std::span<const ListTarget> targets)
      : source_(source), targets_(targets) {}

  int run(const std::vector<FormatNode>& top) {
    status_ = fetch();
    if (status_ != 0) return status_;
    std::size_t revert = 0;
    // When targets outlast the format, later passes start at its last top-level group, or at the
    // first item if it has none.
    for (std::size_t k = 0; k < top.size(); ++k)
      if (top[k].kind == FormatNode::Kind::group) revert = k;
    std::size_t from = 0;
    for (;;) {
      const std::size_t before = next_;
      // A false walk is no failure in itself: status_ stays 0 when the targets simply ran out.
      if (!walk(top, from)) break;
      if (next_ == targets_.size()) break;
      // A pass that filled no target would repeat until the records ran out.
      if (next_ == before) return kFormatNoData;
      status_ = fetch();
      if (status_ != 0) break;
      from = revert;
    }
    return status_;
  }

 private:
  int fetch() {
    pos_ = 0;
    return source_.next_record(rec_);
  }

  // The next w characters of the record, blank-padded past its end.
  std::string field(std::size_t w) {
    std::string f;
    // pos_ may lie past the end after a skip or a wide field, where assign would throw.
    if (pos_ < rec_.size()) f.assign(rec_, pos_, w);
    if (f.size() < w) f.append(w - f.size(), ' ');
    pos_ += w;
    return f;
  }

  bool walk(const std::vector<FormatNode>& nodes, std::size_t from) {
    bool runaway = false;
    auto visit = [this](const FormatNode& n) { return read_item(n); };
    const bool done = walk_format(nodes, from, ops_, runaway, visit);
    if (runaway) status_ = kFormatBad;
    return done;
  }

  bool read_item(const FormatNode& n) {
    switch (n.kind) {
      case FormatNode::Kind::data:
        // No target left for a data item ends the read as a success.
        if (next_ == targets_.size()) return false;
        status_ = edit(n, targets_[next_++]);
        return status_ == 0;
      case FormatNode::Kind::literal:
        status_ = kFormatBad;
        return false;
      case FormatNode::Kind::skip:
        pos_ += static_cast<std::size_t>(n.w);
        return true;
      case FormatNode::Kind::slash:
        status_ = fetch();
        return status_ == 0;
      case FormatNode::Kind::colon:
        return next_ != targets_.size();
      case FormatNode::Kind::scale:
      case FormatNode::Kind::group:  // the walker descends into groups
        return true;
    }
    return true;
  }

  int edit(const FormatNode& n, const ListTarget& t) {
    using K = ListTarget::Kind;
    // The width comes from the format, else from the target, else from the rest of the record.
    if (n.code == 'A') {
      if (t.kind() != K::text) return kFormatMismatch;
      std::size_t w;
      if (n.w >= 0) {
        w = static_cast<std::size_t>(n.w);
      } else if (t.width() != std::string::npos) {
        w = t.width();
      } else {
        w = pos_ < rec_.size() ? rec_.size() - pos_ : 0;
      }
      std::string f = field(w);
      // A field wider than its text keeps the rightmost characters.
      if (t.width() != std::string::npos && f.size() > t.width()) f.erase(0, f.size() - t.width());
      // f now fits the target, so assign_text cuts nothing more: "abcde" into a width of 3 stores
      // "cde".
      t.assign_text(f);
      return 0;
    }
    if (n.w <= 0) return kFormatBad;
    const std::string raw = field(static_cast<std::size_t>(n.w));
    // G takes its meaning from the kind of the target, here and below.
    if (n.code == 'L' || (n.code == 'G' && t.kind() == K::logical)) {
      if (t.kind() != K::logical) return kFormatMismatch;
      return t.assign(trim(raw), false);
    }
    std::string digits;
    for (char c : raw)
      if (!is_blank(c)) digits += c;
    if (n.code == 'I' || (n.code == 'G' && t.kind() == K::integer)) {
      if (t.kind() != K::integer) return kFormatMismatch;
      long long v = 0;
      if (!digits.empty()) {
        const int s = parse_fortran_integer(digits, v);
        if (s != 0) return s;
      }
      return t.assign_integer(v);
    }
    if (t.kind() == K::text && n.code == 'G') {
      t.assign_text(raw);
      return 0;
    }
    if (t.kind() != K::real) return kFormatMismatch;
    double v = 0.0;
    if (!digits.empty()) {
      // With F6.2 the field "  1234" reads as 12.34; a negative n.d counts as no decimals.
      const int s = parse_fortran_real(digits, n.d < 0 ? 0 : n.d, v);
      if (s != 0) return s;
    }
    t.assign_real(v);
    return 0;
  }

  RecordSource& source_;
  std::span<const ListTarget> targets_;
  std::string rec_;
  std::size_t pos_ = 0;
  std::size_t next_ = 0;
  int status_ = 0;
  long long ops_ = 0;
};

}  // namespace

int read_formatted(RecordSource& source, std::string_view format,
                   std::span<const ListTarget> targets) {
  std::vector<FormatNode> top;
  // Parsed before any fetch, so a bad format uses up no record.
  if (parse_format(format, top) != 0) return kFormatBad;
  FormatReader reader(source, targets);
  return reader.run(top);
}

}  // namespace varnok
