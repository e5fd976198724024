// Fortran-style output editing: the edit descriptors of reports, grids,
// dialogs and files, a small interpreter for Fortran format strings, and the
// free-format (list-directed) records of project files.
//
// Numbers are rounded correctly from their exact binary value (ties to even),
// a value too wide for its field fills it with asterisks, negative values
// that round to zero keep their minus sign, and NaN and infinities print as
// "NaN", "Inf"/"Infinity" right-aligned in the field (asterisks when they do
// not fit). Nothing here throws or allocates beyond the returned text.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace varnok {

// ---- Single edit descriptors -------------------------------------------------

// Iw and Iw.m (m < 0: no minimum digit count). w = 0 gives the minimal width.
std::string fmt_i(long long v, int w, int m = -1);
// Fw.d; w = 0 gives the minimal width (with a zero before the point).
std::string fmt_f(double v, int w, int d);
// Ew.d and Ew.dEe (e <= 0: two exponent digits, three without the letter E
// beyond 99). scale is the kP factor in effect.
std::string fmt_e(double v, int w, int d, int e = 0, int scale = 0);
// Dw.d: as Ew.d with the letter D.
std::string fmt_d(double v, int w, int d);
// ESw.d and ESw.dEe.
std::string fmt_es(double v, int w, int d, int e = 0);
// Gw.d and Gw.dEe for reals: F editing for magnitudes 0.1 to 10^d, else E.
std::string fmt_g(double v, int w, int d, int e = 0);
// Aw (w < 0: the text as it is); a shorter text is right-aligned behind
// blanks, a longer one cut to its leftmost w characters.
std::string fmt_a(std::string_view text, int w = -1);
// Lw.
std::string fmt_l(bool v, int w);
// nX.
std::string fmt_x(int n);

// ---- Format strings ------------------------------------------------------------

// One output item of a formatted write.
struct FortranItem {
  enum class Kind { integer, real, logical, text };
  Kind kind;
  long long i = 0;
  double r = 0.0;
  bool l = false;
  std::string_view t;

  template <class T>
  requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)FortranItem(T v)
      : kind(Kind::integer), i(static_cast<long long>(v)) {}
  FortranItem(double v) : kind(Kind::real), r(v) {}
  FortranItem(float v) : kind(Kind::real), r(v) {}
  FortranItem(bool v) : kind(Kind::logical), l(v) {}
  FortranItem(std::string_view v) : kind(Kind::text), t(v) {}
  FortranItem(const std::string& v) : kind(Kind::text), t(v) {}
  FortranItem(const char* v) : kind(Kind::text), t(v) {}
};

// Status of a formatted write or read that the format itself caused.
inline constexpr int kFormatBad = 20;       // the format string does not parse
inline constexpr int kFormatMismatch = 21;  // an item does not suit its descriptor
inline constexpr int kFormatNoData = 22;    // items left but no data descriptor

// Writes items by a Fortran format such as "(A,F10.4,2X,I5)" or
// "(1X,A12,3(2X,E12.4))": repeat counts, nested groups, quoted literals, "/"
// (new record), ":", nX, kP and format reversion. The records are appended to
// records (one string per record). Returns 0 or a kFormat* status; on a
// failure the records written so far are kept, and a mismatched item shows as
// asterisks in its field.
int fortran_write_records(std::string_view format, std::span<const FortranItem> items,
                          std::vector<std::string>& records);

// The records of one formatted write joined by '\n' (no final newline).
std::string fortran_write_items(std::string_view format, std::span<const FortranItem> items);

// Arguments may be scalars or contiguous ranges of numbers (std::vector,
// Vec, VecView, spans), which contribute their elements in order.
template <class... Args>
std::string fortran_write(std::string_view format, const Args&... args);

// ---- Free-format (list-directed) records -------------------------------------

// Magnitudes in [0.1, 1e15) are written with 15 significant digits in fixed
// form, others with 16 digits in exponent form with a three-digit exponent
// ("1.251987480125285E-002", zero as "0.000000000000000E+000"). round_trip
// uses 17 digits where that form would not read back as the same double.
std::string list_real_text(double v, bool round_trip = false);
// Integer right-aligned in 11 characters (12 with its separating blank).
std::string list_int_text(long long v);

// One free-format write: every record begins with a blank, values are
// separated by one blank, a record holds at most 80 characters and a value
// that does not fit starts a new record (a value is never split). A write
// without values is one empty record. Texts are written as given, unquoted.
class ListWriter {
 public:
  explicit ListWriter(bool round_trip = false) : round_trip_(round_trip) {}

  template <class T>
  requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)ListWriter& put(T v) {
    return put_integer(static_cast<long long>(v));
  }
  ListWriter& put(double v);
  ListWriter& put(bool v);
  ListWriter& put(std::string_view text);
  ListWriter& put(const char* text) { return put(std::string_view(text)); }
  ListWriter& put(const std::string& text) { return put(std::string_view(text)); }
  template <class Range>
  requires requires(const Range& r) {
    std::begin(r);
    std::end(r);
  } &&(!std::is_convertible_v<const Range&, std::string_view>)ListWriter& put(const Range& values) {
    for (const auto& v : values) put(v);
    return *this;
  }

  // The records of this write (at least one).
  std::vector<std::string> records() const;
  // The records joined by '\n' (no final newline).
  std::string text() const;

 private:
  ListWriter& put_integer(long long v);
  void add_value(std::string_view value);

  bool round_trip_;
  std::vector<std::string> lines_;
};

// ---- Format parsing, shared with the formatted reader ----------------------

struct FormatNode {
  enum class Kind { group, data, literal, skip, slash, colon, scale };
  Kind kind = Kind::data;
  int repeat = 1;
  char code = 0;                     // data: 'I', 'F', 'E', 'D', 'G', 'A', 'L', 'S' (ES)
  int w = -1, d = -1, e = -1;        // -1: not given
  std::string text;                  // literal
  std::vector<FormatNode> children;  // group
};

// Parses "(...)" into its top-level items. Returns 0 or kFormatBad.
int parse_format(std::string_view format, std::vector<FormatNode>& items);

// The longest walk through a format before it counts as runaway (huge
// repeat counts), shared by the writer and the formatted reader.
inline constexpr long long kMaxFormatOps = 10'000'000;

// Walks the items from `from` on with their repeats, descending into groups;
// `visit(node)` handles every other item and returns false to stop. False
// when stopped; `runaway` is set when the walk passed kMaxFormatOps steps.
template <class Visit>
bool walk_format(const std::vector<FormatNode>& nodes, std::size_t from, long long& ops,
                 bool& runaway, Visit& visit) {
  for (std::size_t k = from; k < nodes.size(); ++k) {
    const FormatNode& n = nodes[k];
    for (int rep = 0; rep < n.repeat; ++rep) {
      if (++ops > kMaxFormatOps) {
        runaway = true;
        return false;
      }
      if (n.kind == FormatNode::Kind::group) {
        if (!walk_format(n.children, 0, ops, runaway, visit)) return false;
      } else if (!visit(n)) {
        return false;
      }
    }
  }
  return true;
}

// ---- Template implementation -------------------------------------------------

namespace format_detail {
template <class T>
void append_item(std::vector<FortranItem>& out, const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view> || std::is_arithmetic_v<T>) {
    out.emplace_back(v);
  } else {
    for (const auto& x : v) out.emplace_back(x);
  }
}
}  // namespace format_detail

template <class... Args>
std::string fortran_write(std::string_view format, const Args&... args) {
  std::vector<FortranItem> items;
  (format_detail::append_item(items, args), ...);
  return fortran_write_items(format, items);
}

}  // namespace varnok
