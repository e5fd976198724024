/*
 * Turns numbers, logicals and text into the fields of Fortran output. Real values pass through two
 * stages: std::to_chars supplies correctly rounded digits, then the layout code places sign, point
 * and exponent, or fills the field with asterisks when they do not fit. A format string is parsed
 * whole into a tree of nodes before a writer walks that tree, takes the next item at each data
 * node and hands it to the same editing functions. List-directed output goes a separate way,
 * choosing its own number forms and packing the values into records.
 */
#include "core/fortran_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace varnok {
namespace {

// Digit counts beyond this carry no information for a double.
constexpr int kMaxDigits = 400;

// A width of 0 or less still yields one asterisk, so a failure shows even in a minimal-width
// field.
std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// A negative n counts as 0, which lets callers pass a difference such as w - 1 unchecked.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

// Text longer than the field comes back whole, not cut, so fmt_i tests the width before it calls
// this.
std::string right_align(const std::string& s, int w) {
  if (w <= 0 || static_cast<int>(s.size()) >= w) return s;
  return blanks(w - static_cast<int>(s.size())) + s;
}

// NaN and infinities in a field of width w, as the Fortran run time shows them.
std::string inf_nan(double v, int w) {
  const bool nan = std::isnan(v);
  const bool neg = !nan && std::signbit(v);
  int nb = w;
  if (nb <= 0) nb = nan ? 3 : (neg ? 4 : 3);
  if (nb < 3) return stars(nb);
  std::string s = blanks(nb);
  if (nan) {
    s.replace(static_cast<std::size_t>(nb - 3), 3, "NaN");
    return s;
  }
  if (neg && nb == 3) return stars(nb);
  // The long form needs 8 columns, or 9 with the minus sign: in a field of 8, positive infinity
  // prints as "Infinity" but negative infinity as "-Inf" behind four blanks.
  const int mark = neg ? 8 : 7;
  if (nb > mark) {
    s.replace(static_cast<std::size_t>(nb - 8), 8, "Infinity");
    if (neg) s[static_cast<std::size_t>(nb - 9)] = '-';
  } else {
    s.replace(static_cast<std::size_t>(nb - 3), 3, "Inf");
    if (neg) s[static_cast<std::size_t>(nb - 4)] = '-';
  }
  return s;
}

// n significant digits of a > 0, correctly rounded: a ~ 0.d1d2...dn x 10^x.
void sig_digits(double a, int n, std::string& digits, int& x) {
  if (n < 1) n = 1;
  if (n > kMaxDigits) n = kMaxDigits;
  char buf[kMaxDigits + 32];
  // One digit stands before the point, so n - 1 decimals give n significant digits. For a = 0.05
  // and n = 3 the text is "5.00e-02": digits becomes "500" and x becomes -1, as 0.05 = 0.500 x
  // 10^-1.
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, n - 1);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  digits.clear();
  std::size_t k = 0;
  for (; k < s.size() && s[k] != 'e'; ++k)
    if (s[k] != '.') digits.push_back(s[k]);
  int ex = 0;
  // std::from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is
  // left for it to read.
  if (k + 1 < s.size())
    std::from_chars(s.data() + k + (s[k + 1] == '+' ? 2 : 1), s.data() + s.size(), ex);
  x = ex + 1;
}

// Fixed-point digits of a >= 0 with d decimals, split at the point.
void fixed_digits(double a, int d, std::string& ip, std::string& fp) {
  if (d > kMaxDigits) d = kMaxDigits;
  // The largest double has 309 digits before the point; 340 holds them and the point besides the d
  // decimals.
  std::string buf(static_cast<std::size_t>(d) + 340, '\0');
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, d);
  const std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const auto dot = s.find('.');
  ip.assign(s.substr(0, dot));
  fp.assign(dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1));
}

// Sign, optional leading zero, point and fraction in w (0: minimal) columns.
std::string assemble(bool neg, const std::string& before, const std::string& after,
                     const std::string& exponent, int w) {
  const int nsign = neg ? 1 : 0;
  const int len = nsign + static_cast<int>(before.size() + 1 + after.size() + exponent.size());
  bool lead = false;
  int nblanks = 0;
  if (w <= 0) {
    lead = before.empty();
  } else {
    nblanks = w - len;
    // One column, or two with a minus sign, could hold no digit beside the point, so such a field
    // counts as too narrow.
    if (nblanks < 0 || w == 1 || (w == 2 && neg)) return stars(w);
    // The zero before the point is printed only when a column is free: 0.5 with one decimal is
    // "0.5" in 3 columns but ".5" in 2.
    lead = before.empty() && nblanks > 0;
    if (lead) --nblanks;
  }
  std::string s = blanks(nblanks);
  if (neg) s += '-';
  if (lead) s += '0';
  s += before;
  s += '.';
  s += after;
  s += exponent;
  return s;
}

// Returns an empty string when the exponent does not fit, which edit_e turns into asterisks. With
// e = 0, -5 gives "E-05" and 120 gives "+120": the letter gives up its column to the third digit,
// so both take four. With e = 3, 120 gives "E+120".
std::string exponent_text(int ex, int e, char letter) {
  const int mag = std::abs(ex);
  const std::string digits = std::to_string(mag);
  std::size_t width = static_cast<std::size_t>(e);
  std::string s;
  if (e <= 0) {
    if (mag > 999) return s;  // does not fit
    if (mag <= 99) {
      s.push_back(letter);
      width = 2;
    } else {
      width = 3;
    }
  } else {
    if (digits.size() > width) return s;
    s.push_back(letter);
  }
  s.push_back(ex < 0 ? '-' : '+');
  s.append(width - digits.size(), '0');
  s.append(digits);
  return s;
}

// E editing with scale factor k (ES is k = 1).
std::string edit_e(double v, int w, int d, int e, int k, char letter) {
  if (!std::isfinite(v)) return inf_nan(v, w);
  if (d < 0) d = 0;
  if (d > kMaxDigits) d = kMaxDigits;
  // At least one significant digit must remain after the -k leading zeros of a negative scale, and
  // a positive one may put at most d + 1 digits before the point, which is all that nsig supplies.
  if (!((k <= 0 && k > -d) || (k > 0 && k < d + 2))) return stars(w);
  // For 12345.678 and d = 4, k = 0 takes 4 digits and gives 0.1235E+05, k = 1 takes 5 and gives
  // 1.2346E+04, and k = -1 takes 3 and gives 0.0123E+06.
  const int nsig = k > 0 ? d + 1 : d + k;
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  std::string digits;
  int x = 0;
  if (a == 0.0) {
    digits.assign(static_cast<std::size_t>(nsig), '0');
    x = k;  // prints exponent 0
  } else {
    sig_digits(a, nsig, digits, x);
  }
  std::string before, after;
  if (k <= 0) {
    after = std::string(static_cast<std::size_t>(-k), '0') + digits;
  } else {
    before = digits.substr(0, static_cast<std::size_t>(k));
    after = digits.substr(static_cast<std::size_t>(k));
  }
  const std::string ex = exponent_text(x - k, e, letter);
  if (ex.empty()) return stars(w);
  return assemble(neg, before, after, ex, w);
}

}  // namespace

std::string fmt_i(long long v, int w, int m) {
  const bool neg = v < 0;
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest long long,
  // whose signed negation would overflow.
  const unsigned long long mag =
      neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(mag);
  // With m = 0 a zero prints as blanks only; at minimal width one blank is left.
  if (m == 0 && v == 0) digits.clear();
  // m counts digits without the sign: -7 with w = 5 and m = 3 gives "-007" behind one blank.
  if (m > 0 && static_cast<int>(digits.size()) < m) {
    if (m > kMaxDigits) return stars(w);
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  }
  std::string s = (neg ? "-" : "") + digits;
  if (w <= 0) return s.empty() ? std::string(" ") : s;
  if (static_cast<int>(s.size()) > w) return stars(w);
  return right_align(s, w);
}

std::string fmt_f(double v, int w, int d) {
  if (!std::isfinite(v)) return inf_nan(v, w);
  if (d < 0) d = 0;
  std::string ip, fp;
  fixed_digits(std::fabs(v), d, ip, fp);
  // A lone zero is dropped because assemble puts it back where there is room for it.
  if (ip == "0") ip.clear();
  // A negative value that rounds to zero keeps its sign, like -0.0 itself.
  return assemble(std::signbit(v), ip, fp, std::string(), w);
}

std::string fmt_e(double v, int w, int d, int e, int scale) {
  return edit_e(v, w, d, e, scale, 'E');
}

std::string fmt_d(double v, int w, int d) { return edit_e(v, w, d, 0, 0, 'D'); }

std::string fmt_es(double v, int w, int d, int e) { return edit_e(v, w, d, e, 1, 'E'); }

std::string fmt_g(double v, int w, int d, int e) {
  if (!std::isfinite(v)) return inf_nan(v, w);
  if (d <= 0) return edit_e(v, w, d, e, 0, 'E');
  // These columns stay blank where E editing would put its exponent, so that both forms line up.
  // With w = 10 and d = 3, 3.14159 is edited as F6.2 and followed by four blanks.
  const int n = e > 0 ? e + 2 : 4;
  const int wf = w > 0 ? w - n : 0;
  const std::string trail = w > 0 ? blanks(n) : std::string();
  if (w > 0 && wf <= 0) return stars(w);
  const double a = std::fabs(v);
  if (a == 0.0) {
    const std::string f = fmt_f(v, wf, d - 1);
    // Asterisks from the narrower F field are replaced by a full field of w.
    return f.find('*') != std::string::npos ? stars(w) : f + trail;
  }
  std::string digits;
  int x = 0;
  sig_digits(a, d, digits, x);
  // x is taken after rounding to d digits, so the choice follows the printed value: with d = 3,
  // 0.09996 rounds to 0.100 (x = 0) and keeps the F form, while 999.6 rounds to 1000 (x = 4) and
  // goes to E.
  if (x < 0 || x > d) return edit_e(v, w, d, e, 0, 'E');
  const std::string f = fmt_f(v, wf, d - x);
  return f.find('*') != std::string::npos ? stars(w) : f + trail;
}

std::string fmt_a(std::string_view text, int w) {
  // Only a negative w means no width; w = 0 cuts the text to nothing.
  if (w < 0) return std::string(text);
  if (text.size() >= static_cast<std::size_t>(w))
    return std::string(text.substr(0, static_cast<std::size_t>(w)));
  return blanks(w - static_cast<int>(text.size())) + std::string(text);
}

std::string fmt_l(bool v, int w) { return blanks(w - 1) + (v ? "T" : "F"); }

std::string fmt_x(int n) { return blanks(n); }

// ---- List-directed ---------------------------------------------------------------

namespace {

std::string list_real_form(double v, int sig_fixed, int sig_exp) {
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  std::string s = neg ? "-" : "";
  if (a == 0.0) {
    s += "0." + std::string(static_cast<std::size_t>(sig_exp - 1), '0') + "E+000";
    return s;
  }
  std::string digits;
  int x = 0;
  sig_digits(a, sig_fixed, digits, x);
  if (x >= 0 && x <= 15) {
    if (x == 0) {
      s += "0." + digits;
    } else {
      s += digits.substr(0, static_cast<std::size_t>(x));
      s += '.';
      s += digits.substr(static_cast<std::size_t>(x));
    }
    return s;
  }
  // The digits are made anew, and x may change with them: 999999999999999.9 rounds to 10^15 at 15
  // digits and so leaves the fixed form, but at 16 digits it prints as 9.999999999999999E+014.
  sig_digits(a, sig_exp, digits, x);
  s += digits.substr(0, 1) + "." + digits.substr(1);
  const int ex = x - 1;
  const std::string mag = std::to_string(std::abs(ex));
  s += ex < 0 ? "E-" : "E+";
  s += std::string(mag.size() < 3 ? 3 - mag.size() : 0, '0') + mag;
  return s;
}

}  // namespace

std::string list_real_text(double v, bool round_trip) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  std::string s = list_real_form(v, 15, 16);
  // 17 significant digits identify any double. The sum 0.1 + 0.2 first prints as
  // 0.300000000000000, which reads back as a different double, so it is redone as
  // 0.30000000000000004.
  if (round_trip) {
    double back = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), back);
    if (r.ec != std::errc() || back != v) s = list_real_form(v, 17, 17);
  }
  return s;
}

// Any 32-bit integer fits, as -2147483648 takes exactly 11 characters; a longer value becomes 11
// asterisks.
std::string list_int_text(long long v) { return fmt_i(v, 11); }

namespace {
constexpr std::size_t kListLine = 80;
// Holds the longest real form: sign, 17 digits, point and an exponent such as E-002. With their
// blanks, three reals take 75 columns of a record.
constexpr int kListRealField = 24;
}  // namespace

void ListWriter::add_value(std::string_view value) {
  // The 1 is the separating blank. A value of more than 79 characters gets a record of its own
  // that exceeds the limit, since values are not split.
  if (!lines_.empty() && lines_.back().size() + 1 + value.size() <= kListLine) {
    lines_.back() += ' ';
    lines_.back() += value;
    return;
  }
  std::string line(1, ' ');
  line += value;
  lines_.push_back(std::move(line));
}

ListWriter& ListWriter::put_integer(long long v) {
  add_value(list_int_text(v));
  return *this;
}

ListWriter& ListWriter::put(double v) {
  add_value(right_align(list_real_text(v, round_trip_), kListRealField));
  return *this;
}

ListWriter& ListWriter::put(bool v) {
  add_value(v ? "T" : "F");
  return *this;
}

ListWriter& ListWriter::put(std::string_view text) {
  add_value(text);
  return *this;
}

std::vector<std::string> ListWriter::records() const {
  if (lines_.empty()) return {std::string()};
  return lines_;
}

std::string ListWriter::text() const {
  std::string s;
  const auto recs = records();
  for (std::size_t k = 0; k < recs.size(); ++k) {
    if (k > 0) s += '\n';
    s += recs[k];
  }
  return s;
}

// ---- Format parsing ----------------------------------------------------------------

namespace {

constexpr int kMaxFormatNumber = 100000;
// Bounds the recursion here and in walk_format, which descends the same tree: up to 32 groups may
// nest inside the outer parentheses.
constexpr int kMaxFormatDepth = 32;
constexpr std::size_t kMaxRecord = 1'000'000;

// A recursive descent parser: list reads one parenthesis level, item one entry of it, and a group
// leads back to list. It keeps a view of the format, which must outlive it, and a failure may
// leave nodes half filled, which parse_format clears.
class FormatParser {
 public:
  explicit FormatParser(std::string_view f) : f_(f) {}

  int run(std::vector<FormatNode>& items) {
    skip_blanks();
    if (!eat('(')) return kFormatBad;
    if (!list(items, 0)) return kFormatBad;
    skip_blanks();
    return pos_ == f_.size() ? 0 : kFormatBad;
  }

 private:
  void skip_blanks() {
    while (pos_ < f_.size() && (f_[pos_] == ' ' || f_[pos_] == '\t')) ++pos_;
  }
  // Leaves pos_ on the character it returns, so a caller takes it with ++pos_. Blanks vanish even
  // inside a number: "F1 0.4" reads as F10.4.
  char peek() {
    skip_blanks();
    return pos_ < f_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(f_[pos_])))
                            : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  bool is_digit() {
    const char c = peek();
    return c >= '0' && c <= '9';
  }
  // Unsigned number; -1 when there is none or it is out of range.
  int number() {
    if (!is_digit()) return -1;
    long long n = 0;
    while (is_digit()) {
      n = n * 10 + (f_[pos_++] - '0');
      // A result apart from the -1 for no digits lets A and L, whose width is optional, refuse a
      // width out of range by testing w >= -1. Testing at each digit also keeps n from
      // overflowing.
      if (n > kMaxFormatNumber) return -2;
    }
    return static_cast<int>(n);
  }

  // Items up to and including the closing parenthesis of this level.
  bool list(std::vector<FormatNode>& items, int depth) {
    if (depth > kMaxFormatDepth) return false;
    for (;;) {
      const char c = peek();
      if (c == '\0') return false;
      if (c == ')') {
        ++pos_;
        return true;
      }
      // Commas are skipped but not required, so "1PE12.4" reads as a scale factor followed by
      // E12.4.
      if (c == ',') {
        ++pos_;
        continue;
      }
      FormatNode node;
      if (!item(node, depth)) return false;
      items.push_back(std::move(node));
    }
  }

  bool item(FormatNode& node, int depth) {
    char c = peek();
    if (c == '\'' || c == '"') return literal(node, c);
    if (c == '/') {
      ++pos_;
      node.kind = FormatNode::Kind::slash;
      return true;
    }
    if (c == ':') {
      ++pos_;
      node.kind = FormatNode::Kind::colon;
      return true;
    }
    bool negative = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++pos_;
      if (!is_digit()) return false;
    }
    int r = -1;
    if (is_digit()) {
      r = number();
      if (r < 0) return false;
    }
    c = peek();
    if (c == 'P') {
      if (r < 0) return false;
      ++pos_;
      node.kind = FormatNode::Kind::scale;
      node.w = negative ? -r : r;
      return true;
    }
    if (negative) return false;
    if (c == 'X') {
      ++pos_;
      node.kind = FormatNode::Kind::skip;
      node.w = r < 0 ? 1 : r;
      return true;
    }
    // Tested only after P and X, where 0 is a valid number: 0P ends an earlier scale factor. From
    // here on r is a repeat count.
    if (r == 0) return false;
    node.repeat = r < 0 ? 1 : r;
    if (c == '/') {
      ++pos_;
      node.kind = FormatNode::Kind::slash;
      return true;
    }
    if (c == '(') {
      ++pos_;
      node.kind = FormatNode::Kind::group;
      return list(node.children, depth + 1);
    }
    return data(node);
  }

  // Reads f_ directly, not through peek, so blanks and lower case are kept. A doubled quote stands
  // for one: 'it''s' gives it's. Without a closing quote the format is bad.
  bool literal(FormatNode& node, char quote) {
    ++pos_;
    node.kind = FormatNode::Kind::literal;
    while (pos_ < f_.size()) {
      const char c = f_[pos_++];
      if (c == quote) {
        if (pos_ < f_.size() && f_[pos_] == quote) {
          node.text += quote;
          ++pos_;
          continue;
        }
        return true;
      }
      node.text += c;
    }
    return false;
  }

  bool data(FormatNode& node) {
    node.kind = FormatNode::Kind::data;
    char c = peek();
    // At the end of the string this steps past it; peek allows for that, and the switch refuses
    // the '\0' left in c.
    ++pos_;
    if (c == 'E' && peek() == 'S') {
      ++pos_;
      c = 'S';
    }
    node.code = c;
    switch (c) {
      case 'A':
      case 'L':
        node.w = is_digit() ? number() : -1;
        return node.w >= -1;
      case 'I':
        node.w = number();
        if (node.w < 0) return false;
        if (eat('.')) {
          node.d = number();
          if (node.d < 0) return false;
        }
        return true;
      case 'F':
      case 'E':
      case 'S':
      case 'D':
      case 'G':
        node.w = number();
        if (node.w < 0 || !eat('.')) return false;
        node.d = number();
        if (node.d < 0) return false;
        // After F or D an E is left for the next item, as commas are optional: "F8.2E12.4" is two
        // descriptors, while the 3 in "E12.4E3" is an exponent width.
        if (c != 'F' && c != 'D' && peek() == 'E') {
          ++pos_;
          node.e = number();
          if (node.e <= 0) return false;
        }
        return true;
      default:
        return false;
    }
  }

  std::string_view f_;
  std::size_t pos_ = 0;
};

// Serves one run() only, as the position in the items, the scale factor and the status are not
// reset. It refers to the caller's items and records, which must outlive it.
class FormatWriter {
 public:
  FormatWriter(std::span<const FortranItem> items, std::vector<std::string>& records)
      : items_(items), records_(records) {}

  int run(const std::vector<FormatNode>& top) {
    // Items left after a full pass start a new record at the last top-level group, repeat count
    // included, or at the start when there is none. "(A,2(I5))" with a text and four integers puts
    // two integers on each of two records.
    std::size_t revert = 0;
    for (std::size_t k = 0; k < top.size(); ++k)
      if (top[k].kind == FormatNode::Kind::group) revert = k;
    std::size_t from = 0;
    for (;;) {
      const std::size_t before = next_;
      if (!walk(top, from)) break;
      if (next_ == items_.size()) break;
      // A pass that took no item would take none the next time either, and the loop would not end.
      if (next_ == before) {
        status_ = kFormatNoData;
        break;
      }
      end_record();
      from = revert;
    }
    // Reached on every path, so a write without output still gives one record and a failed one
    // keeps its partial record.
    records_.push_back(cur_);
    return status_;
  }

 private:
  bool walk(const std::vector<FormatNode>& nodes, std::size_t from) {
    bool runaway = false;
    auto visit = [this](const FormatNode& n) { return write_item(n); };
    // ops_ carries over from pass to pass, so the step limit covers the whole write with its
    // reversions.
    const bool done = walk_format(nodes, from, ops_, runaway, visit);
    if (runaway) status_ = kFormatBad;
    return done;
  }

  bool write_item(const FormatNode& n) {
    // A record that grows without end (huge blank skips) ends the write.
    if (cur_.size() + static_cast<std::size_t>(pending_) > kMaxRecord) {
      status_ = kFormatBad;
      return false;
    }
    switch (n.kind) {
      case FormatNode::Kind::data:
        if (next_ == items_.size()) return false;
        emit(edit(n, items_[next_++]));
        break;
      case FormatNode::Kind::literal:
        emit(n.text);
        break;
      case FormatNode::Kind::skip:
        // Blanks are only counted here and written by the next emit, so those at the end of a
        // record do not appear. The check above runs before each skip, and a skip is at most
        // kMaxFormatNumber wide, which keeps the int from overflowing.
        pending_ += n.w;
        break;
      case FormatNode::Kind::slash:
        end_record();
        break;
      case FormatNode::Kind::colon:
        // Stops text that should only stand between items: "(3(I2,:,','))" with 1 and 2 ends after
        // the 2, without a second comma.
        if (next_ == items_.size()) return false;
        break;
      case FormatNode::Kind::scale:
        // Stays in force across records and reversion until the next P.
        scale_ = n.w;
        break;
      case FormatNode::Kind::group:
        break;  // the walker descends into groups
    }
    return true;
  }

  // The item is used up and the write goes on with the next one; the status tells the caller
  // afterwards.
  std::string mismatch(const FormatNode& n) {
    status_ = kFormatMismatch;
    return stars(n.w > 0 ? n.w : 1);
  }

  std::string edit(const FormatNode& n, const FortranItem& it) {
    using K = FortranItem::Kind;
    const bool numeric = it.kind == K::real || it.kind == K::integer;
    const double r = it.kind == K::real ? it.r : static_cast<double>(it.i);
    switch (n.code) {
      case 'I':
        return it.kind == K::integer ? fmt_i(it.i, n.w, n.d) : mismatch(n);
      case 'F':
        if (!numeric) return mismatch(n);
        // F multiplies the value itself, so 0.123 under 1P prints as 1.2 in F6.1; under E the
        // exponent makes up for the moved point.
        if (scale_ != 0 && std::isfinite(r)) return fmt_f(r * std::pow(10.0, scale_), n.w, n.d);
        return fmt_f(r, n.w, n.d);
      case 'E':
        return numeric ? fmt_e(r, n.w, n.d, n.e, scale_) : mismatch(n);
      case 'D':
        return numeric ? edit_e(r, n.w, n.d, 0, scale_, 'D') : mismatch(n);
      case 'S':
        return numeric ? fmt_es(r, n.w, n.d, n.e) : mismatch(n);
      case 'G':
        switch (it.kind) {
          case K::integer:
            return fmt_i(it.i, n.w);
          case K::real:
            return fmt_g(it.r, n.w, n.d, n.e);
          case K::logical:
            return fmt_l(it.l, n.w);
          case K::text:
            return fmt_a(it.t, n.w);
        }
        return mismatch(n);
      case 'A':
        return it.kind == K::text ? fmt_a(it.t, n.w) : mismatch(n);
      case 'L':
        return it.kind == K::logical ? fmt_l(it.l, n.w < 0 ? 1 : n.w) : mismatch(n);
      default:
        return mismatch(n);
    }
  }

  void emit(std::string_view s) {
    cur_.append(static_cast<std::size_t>(pending_), ' ');
    pending_ = 0;
    cur_ += s;
  }
  void end_record() {
    records_.push_back(cur_);
    cur_.clear();
    pending_ = 0;
  }

  std::span<const FortranItem> items_;
  std::vector<std::string>& records_;
  std::string cur_;
  std::size_t next_ = 0;
  int pending_ = 0;
  int scale_ = 0;
  int status_ = 0;
  long long ops_ = 0;
};

}  // namespace

int parse_format(std::string_view format, std::vector<FormatNode>& items) {
  items.clear();
  FormatParser parser(format);
  const int status = parser.run(items);
  if (status != 0) items.clear();
  return status;
}

int fortran_write_records(std::string_view format, std::span<const FortranItem> items,
                          std::vector<std::string>& records) {
  std::vector<FormatNode> top;
  // Parsing comes before any output, so a format that does not parse adds nothing to records.
  if (parse_format(format, top) != 0) return kFormatBad;
  FormatWriter writer(items, records);
  return writer.run(top);
}

std::string fortran_write_items(std::string_view format, std::span<const FortranItem> items) {
  std::vector<std::string> records;
  // The status is dropped: a format that does not parse gives an empty string, and a mismatch
  // shows only as asterisks.
  fortran_write_records(format, items, records);
  std::string s;
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (k > 0) s += '\n';
    s += records[k];
  }
  return s;
}

}  // namespace varnok
