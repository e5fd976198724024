// Reading records: free-format (list-directed) value lists, whole records as
// text, and fixed-width fields by a Fortran format, from any stream of
// records (a file, a text in memory, a scratch text).
//
// Status codes follow Fortran's iostat: 0 success, -1 end of file, a
// positive code for a record or value that cannot be read. Bad input never
// crashes a read; the targets read before a failure keep their new values,
// the others stay unchanged.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr int kReadEnd = -1;       // end of the records before all values were read
inline constexpr int kReadBadValue = 1;   // a value that does not convert to its target's type
inline constexpr int kReadBadRepeat = 2;  // repeat count 0, above 1e6 or above the values wanted
inline constexpr int kReadNonFinite = 3;  // NaN, infinity, or a number beyond the double range
inline constexpr int kReadTruncated = 4;  // a quoted text still open at the end of the records
inline constexpr int kReadIoError = 5;    // the file cannot be opened or read
inline constexpr int kReadLayout = 6;     // a record holds more than its read, or "/" for a value
// Formatted reads may also return kFormatBad and kFormatMismatch (fortran_format.h).

// A sequential stream of records (lines without their line ends).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Gives the next record: 0, kReadEnd after the last one, or a positive code.
  virtual int next_record(std::string& record) = 0;
  // Goes back to the first record.
  virtual void rewind() = 0;
  // Records given since the start or the last rewind.
  virtual std::size_t records_read() const = 0;
  // True when the last record has no line end after it (it may be cut).
  virtual bool last_record_unended() const { return false; }
};

// Records of a text in memory: split at '\n', a '\r' before it dropped; a
// final line end does not start another record. The text is held once,
// with where each record starts (a few bytes a record).
class TextRecords : public RecordSource {
 public:
  TextRecords() = default;
  explicit TextRecords(std::string_view text);
  explicit TextRecords(const std::vector<std::string>& records);

  int next_record(std::string& record) override;
  void rewind() override { next_ = 0; }
  std::size_t records_read() const override { return next_; }
  bool last_record_unended() const override { return unended_; }
  std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }

 protected:
  // Takes text as the records (moved in, not copied).
  void assign_text(std::string text);

 private:
  std::string text_;
  // starts_[k]: where record k begins; the last entry is one past the end
  // of the last record's line end.
  std::vector<std::size_t> starts_;
  bool strip_cr_ = true;
  std::size_t next_ = 0;
  bool unended_ = false;
};

// What a file read whole may hold; a file beyond them is not read.
struct FileBounds {
  std::uintmax_t bytes = 256u * 1024u * 1024u;
  std::size_t lines = static_cast<std::size_t>(-1);
  std::size_t line_bytes = static_cast<std::size_t>(-1);  // line end not counted
};

// Records of a text file, read whole when it is opened. Only a plain file
// is read (a link to one included); a pipe or a device is never opened.
class FileRecords : public TextRecords {
 public:
  explicit FileRecords(const std::filesystem::path& path, const FileBounds& bounds = {});
  // 0 when the file was read, kReadIoError otherwise (then every read fails).
  int open_status() const { return open_status_; }
  // Why it was not read ("it holds more than 4000000 lines"); empty when it
  // was read, or when it could not be opened or read at all.
  const std::string& refusal() const { return refusal_; }
  // True when the refusal is a bound the file goes beyond.
  bool beyond_bounds() const { return beyond_bounds_; }
  int next_record(std::string& record) override;

 private:
  int open_status_ = 0;
  std::string refusal_;
  bool beyond_bounds_ = false;
};

// One target of a read: an integer, a real, a logical or a text. A text keeps
// at most width characters and no trailing blanks.
class ListTarget {
 public:
  enum class Kind { integer, real, logical, text };

  ListTarget(int& v) : kind_(Kind::integer), p_(&v) {}
  ListTarget(double& v) : kind_(Kind::real), p_(&v) {}
  ListTarget(bool& v) : kind_(Kind::logical), p_(&v) {}
  ListTarget(std::string& v, std::size_t width = std::string::npos)
      : kind_(Kind::text), p_(&v), width_(width) {}

  Kind kind() const { return kind_; }
  std::size_t width() const { return width_; }
  // Converts one value (quoted: it came as a quoted text) into the target.
  int assign(std::string_view value, bool quoted) const;
  // Stores a text read by a fixed-width A field.
  void assign_text(std::string_view value) const;
  int assign_integer(long long v) const;
  void assign_real(double v) const { *static_cast<double*>(p_) = v; }
  void assign_logical(bool v) const { *static_cast<bool*>(p_) = v; }

 private:
  Kind kind_;
  void* p_;
  std::size_t width_ = std::string::npos;
};

// Targets for every element of a range (std::vector, Vec, VecView, ...).
template <class Range>
void append_targets(std::vector<ListTarget>& targets, Range& values) {
  for (auto& v : values) targets.emplace_back(v);
}

// One free-format read. It starts at the next record; values are separated
// by blanks, TABs, a comma or the end of a record; "r*v" gives r copies of v
// and "r*" r null values; two commas enclose a null value (its target stays
// unchanged); a slash ends the read with the remaining targets unchanged;
// texts are quoted ('...' or "...", the quote doubled inside) or bare words;
// numbers take E, D or Q exponents; blank records are passed over while
// values are wanted; what remains of the last record used is skipped. A read
// without targets skips exactly one record.
int read_list(RecordSource& source, std::span<const ListTarget> targets);
inline int read_list(RecordSource& source, std::initializer_list<ListTarget> targets) {
  return read_list(source, std::span<const ListTarget>(targets.begin(), targets.size()));
}

// How one free-format read met its records, for readers that check that a
// file still has the layout its writer gave it.
struct ListLayout {
  int records = 0;           // records used, blank ones passed over included
  bool values_left = false;  // the last record used holds more than the read took
  bool slash = false;        // a slash ended the read before every value was read
  bool mismatch() const { return values_left || slash; }
};
// The read above, telling how it met the records (also when it fails).
int read_list(RecordSource& source, std::span<const ListTarget> targets, ListLayout& layout);
inline int read_list(RecordSource& source, std::initializer_list<ListTarget> targets,
                     ListLayout& layout) {
  return read_list(source, std::span<const ListTarget>(targets.begin(), targets.size()), layout);
}
// A free-format read of one written record: kReadLayout when its last line
// holds more than the read takes (values the plain read would drop) or a
// slash leaves a value unread. Values may still run on over several lines
// and blank lines are passed over, as neither loses a value.
int read_whole_list(RecordSource& source, std::span<const ListTarget> targets);
inline int read_whole_list(RecordSource& source, std::initializer_list<ListTarget> targets) {
  return read_whole_list(source, std::span<const ListTarget>(targets.begin(), targets.size()));
}
// A free-format read of one text (a typed value, a grid cell).
int read_list_text(std::string_view text, std::span<const ListTarget> targets);
inline int read_list_text(std::string_view text, std::initializer_list<ListTarget> targets) {
  return read_list_text(text, std::span<const ListTarget>(targets.begin(), targets.size()));
}

// The next whole record as it stands.
int read_record(RecordSource& source, std::string& record);

// One formatted read by a Fortran format of A, I, F, E, ES, D, G, L, nX and
// "/" items, e.g. "(A50)", "(I4)", "(F12.3)", "(I1,1X,I1)". A record shorter
// than its fields reads as if padded with blanks; blanks inside a numeric
// field are ignored and a blank field reads as zero; a real field without a
// decimal point has d implied decimals.
int read_formatted(RecordSource& source, std::string_view format,
                   std::span<const ListTarget> targets);
inline int read_formatted(RecordSource& source, std::string_view format,
                          std::initializer_list<ListTarget> targets) {
  return read_formatted(source, format,
                        std::span<const ListTarget>(targets.begin(), targets.size()));
}

// Number conversions of the readers, for single fields. parse_fortran_real
// takes a text without blanks; implied_decimals applies when it has no point.
int parse_fortran_integer(std::string_view text, long long& value);
int parse_fortran_real(std::string_view text, int implied_decimals, double& value);

}  // namespace varnok
