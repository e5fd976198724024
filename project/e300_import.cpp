#include "project/e300_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "core/free_format.h"
#include "project/project_file.h"
#include "project/units.h"
#include "project/value_floors.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {

namespace {

constexpr long long kMaxRepeat = 1000000000000000LL;
constexpr long long kMaxTableRows = 10000;  // rows of a composition table

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool is_separator(char c) { return is_blank(c) || c == ','; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// One item of a free-format value list.
struct Item {
  enum Kind { value, null, slash, line_end, file_end, bad };
  Kind kind = file_end;
  long long repeat = 1;
  std::string text;
};

// Walks the items of the lines from a given line on; the end of each line
// is an item of its own so that the readers can apply their line rules.
class Cursor {
 public:
  Cursor(const e300_lines& lines, std::size_t line) : lines_(lines), line_(line) {}

  Item next() {
    Item item;
    if (line_ >= lines_.size()) return item;
    const std::string& s = lines_[line_];
    while (pos_ < s.size() && is_separator(s[pos_])) ++pos_;
    if (pos_ >= s.size()) {
      skip_line();
      item.kind = Item::line_end;
      return item;
    }
    if (s[pos_] == '/') {
      ++pos_;
      item.kind = Item::slash;
      return item;
    }
    item.kind = Item::value;
    if (is_quote(s[pos_])) {
      const char q = s[pos_++];
      const std::size_t end = s.find(q, pos_);
      item.text = s.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
      pos_ = end == std::string::npos ? s.size() : end + 1;
      return item;
    }
    const std::size_t start = pos_;
    while (pos_ < s.size() && !is_separator(s[pos_]) && s[pos_] != '/') ++pos_;
    std::string word = s.substr(start, pos_ - start);
    const std::size_t star = word.find('*');
    if (star != std::string::npos && star > 0 && word.find_first_not_of("0123456789") == star) {
      long long r = 0;
      for (std::size_t i = 0; i < star; ++i) {
        r = r * 10 + (word[i] - '0');
        if (r > kMaxRepeat) break;
      }
      if (r <= 0 || r > kMaxRepeat) {
        item.kind = Item::bad;
        return item;
      }
      item.repeat = r;
      word.erase(0, star + 1);
      if (word.empty())
        item.kind = Item::null;
      else if (is_quote(word.front())) {
        word.erase(0, 1);
        if (!word.empty() && is_quote(word.back())) word.pop_back();
      }
    }
    item.text = std::move(word);
    return item;
  }

  // Whether nothing but separators remain on the line, or a slash with
  // whatever note follows it (the line is then taken).
  bool finish_line() {
    if (line_ >= lines_.size()) return true;
    const std::string& s = lines_[line_];
    std::size_t p = pos_;
    while (p < s.size() && is_separator(s[p])) ++p;
    if (p < s.size() && s[p] == '/') {
      skip_line();
      return true;
    }
    if (p < s.size()) return false;
    skip_line();
    return true;
  }

  void skip_line() {
    ++line_;
    pos_ = 0;
  }

  // The line the next item comes from.
  std::size_t line() const { return line_; }

 private:
  const e300_lines& lines_;
  std::size_t line_;
  std::size_t pos_ = 0;
};

// 0, -1 (not a number) or kE300NonFinite.
int to_real(const std::string& text, double& v) {
  const int rc = parse_fortran_real(text, 0, v);
  if (rc == 0) return std::isfinite(v) ? 0 : kE300NonFinite;
  return rc == kReadNonFinite ? kE300NonFinite : -1;
}

// n reals into out(1..n) as one list over as many lines as it needs; a
// slash ends it with the rest unchanged.
int read_reals(Cursor& cur, DynVec<double>& out, int n) {
  int k = 1;
  while (k <= n) {
    Item item = cur.next();
    switch (item.kind) {
      case Item::file_end:
      case Item::bad:
        return -1;
      case Item::line_end:
        break;
      case Item::slash:
        return 0;
      case Item::null:
        k += static_cast<int>(std::min<long long>(item.repeat, n - k + 1));
        break;
      case Item::value: {
        double v = 0;
        const int rc = to_real(item.text, v);
        if (rc != 0) return rc;
        for (long long r = 0; r < item.repeat && k <= n; ++r) out(k++) = v;
        break;
      }
    }
  }
  return 0;
}

int read_integers(Cursor& cur, DynVec<long long>& out, int n, bool one_line) {
  int k = 1;
  while (k <= n) {
    Item item = cur.next();
    if (item.kind == Item::line_end && !one_line) continue;
    if (item.kind != Item::value) return -1;
    long long v = 0;
    if (parse_fortran_integer(item.text, v) != 0) return -1;
    for (long long r = 0; r < item.repeat && k <= n; ++r) out(k++) = v;
  }
  return 0;
}

// The values of a table up to its closing slash, at most `limit` of them
// (kE300Refused beyond); 0, -1 (not a number, or the end of the lines
// first) or kE300NonFinite. A null item "r*" stands for r zeros.
int read_table(Cursor& cur, std::vector<double>& values, long long limit) {
  values.clear();
  for (;;) {
    Item item = cur.next();
    switch (item.kind) {
      case Item::file_end:
      case Item::bad:
        return -1;
      case Item::line_end:
        break;
      case Item::slash:
        return 0;
      case Item::null:
      case Item::value: {
        double v = 0;
        if (item.kind == Item::value) {
          const int rc = to_real(item.text, v);
          if (rc != 0) return rc;
        }
        if (item.repeat > limit - static_cast<long long>(values.size())) return kE300Refused;
        values.insert(values.end(), static_cast<std::size_t>(item.repeat), v);
        break;
      }
    }
  }
}

// The family rule: ncomp reals after the keyword line, into a cleared list.
int read_family(const e300_lines& lines, std::initializer_list<std::string_view> variants,
                int ncomp, DynVec<double>& list) {
  const int at = e300_find_keyword(lines, variants);
  if (at < 0) return -1;
  list.resize(ncomp, 0.0);
  Cursor cur(lines, static_cast<std::size_t>(at) + 1);
  return read_reals(cur, list, ncomp);
}

void store_if(int rc, const DynVec<double>& list, DynVec<double>& field, bool& given, int& status) {
  status = rc;
  if (rc != 0) return;
  field = list;
  given = true;
}

std::string strip_comment(std::string line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (is_quote(c)) {
      quote = c;
    } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-' &&
               (i == 0 || is_separator(line[i - 1]) || line[i - 1] == '/')) {
      line.resize(i);
      break;
    }
  }
  return line;
}

void add_line(e300_lines& lines, std::string line) {
  if (line.size() > static_cast<std::size_t>(kE300LineWidth)) line.resize(kE300LineWidth);
  line = strip_comment(std::move(line));
  if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) return;
  lines.push_back(std::move(line));
}

std::string default_name(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%d", i);
  return std::string(buf);
}

double zc_from_acentric(double omega) { return 0.29056 - 0.08775 * omega; }

bool all_finite(const DynVec<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Editors on Windows often start a text file with a UTF-8 byte-order mark;
// it would glue itself to the first keyword.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

e300_lines e300_working_copy(std::string_view text) {
  e300_lines lines;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    add_line(lines, std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

namespace {

// The lines of one file of a deck; an INCLUDE record is replaced by the
// lines of the file it names.
class DeckReader {
 public:
  DeckReader(std::filesystem::path folder, std::string& reason)
      : folder_(std::move(folder)), reason_(reason) {}

  // shown: how messages name the file (empty for the deck itself).
  bool read(const std::filesystem::path& path, const std::string& shown, e300_lines& out) {
    std::error_code ec;
    const std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path& id = ec ? path : key;
    if (!shown.empty()) {
      if (std::find(open_.begin(), open_.end(), id) != open_.end()) {
        reason_ = "The file " + shown + " that INCLUDE names includes itself.";
        return false;
      }
      if (static_cast<int>(open_.size()) > kE300MaxIncludeDepth) {
        reason_ = "The INCLUDE files nest more than " + std::to_string(kE300MaxIncludeDepth) +
                  " deep (at " + shown + ").";
        return false;
      }
    }
    // Only a plain file: a folder, a device or a pipe is not read.
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
      reason_ = shown.empty() ? "The file cannot be opened."
                              : "The file " + shown + " that INCLUDE names cannot be opened.";
      return false;
    }
    e300_lines raw;
    std::string line;
    for (bool first = true; std::getline(in, line); first = false) {
      if (first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        line.erase(0, kByteOrderMark.size());
      add_line(raw, std::move(line));
    }
    in.close();
    open_.push_back(id);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const std::string token = e300_first_token(raw[i]);
      if (token == "TITLE" && i + 1 < raw.size()) {
        // The title is free text, whatever word it starts with.
        out.push_back(raw[i]);
        out.push_back(raw[++i]);
        continue;
      }
      if (token != "INCLUDE") {
        out.push_back(raw[i]);
        continue;
      }
      const std::string name = i + 1 < raw.size() ? include_name(raw[++i]) : std::string();
      if (name.empty()) {
        reason_ = "An INCLUDE record" + (shown.empty() ? std::string() : " of " + shown) +
                  " names no file.";
        return false;
      }
      if (!read(folder_ / name, name, out)) return false;
    }
    open_.pop_back();
    return true;
  }

 private:
  // The file name of an INCLUDE record: quoted, or the first word without
  // the slash that ends the record.
  static std::string include_name(const std::string& line) {
    std::size_t p = 0;
    while (p < line.size() && is_blank(line[p])) ++p;
    if (p < line.size() && is_quote(line[p])) return e300_first_token(line);
    std::size_t end = p;
    while (end < line.size() && !is_blank(line[end])) ++end;
    std::string word = line.substr(p, end - p);
    while (!word.empty() && word.back() == '/') word.pop_back();
    return word;
  }

  std::filesystem::path folder_;
  std::string& reason_;
  std::vector<std::filesystem::path> open_;  // the files being read, the deck first
};

}  // namespace

void e300_read_deck(const std::filesystem::path& path, e300_lines& lines, std::string& reason,
                    int& status) {
  lines.clear();
  DeckReader reader(path.parent_path(), reason);
  status = reader.read(path, std::string(), lines) ? 0 : -1;
  if (status != 0) lines.clear();
}

std::string e300_first_token(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  if (p < line.size() && is_quote(line[p])) {
    const char q = line[p++];
    const std::size_t end = line.find(q, p);
    return std::string(line.substr(p, end == std::string_view::npos ? line.npos : end - p));
  }
  const std::size_t start = p;
  while (p < line.size() && !is_separator(line[p]) && line[p] != '/') ++p;
  return std::string(line.substr(start, p - start));
}

int e300_find_keyword(const e300_lines& lines, std::initializer_list<std::string_view> variants,
                      int& matched) {
  matched = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string token = e300_first_token(lines[i]);
    // The line after TITLE is free text, whatever word it starts with.
    if (token == "TITLE") {
      ++i;
      continue;
    }
    int k = 0;
    for (std::string_view v : variants) {
      if (token == v) {
        matched = k;
        return static_cast<int>(i);
      }
      ++k;
    }
  }
  return -1;
}

int e300_find_keyword(const e300_lines& lines, std::initializer_list<std::string_view> variants) {
  int matched = -1;
  return e300_find_keyword(lines, variants, matched);
}

namespace {

std::string trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && is_blank(text[first])) ++first;
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// A name longer than kE300NameWidth made to fit. A group name keeps as many
// leading members as fit with its last one ("C7\C8\..\C12"); with members
// too long for that, the first and the last are cut to share the room.
std::string shortened_name(const std::string& name) {
  const std::size_t width = kE300NameWidth;
  if (name.size() <= width) return name;
  std::vector<std::string> members;
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('\\', start);
    members.push_back(
        name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (members.size() < 2) return name.substr(0, width);
  const std::string& last = members.back();
  const std::string gap = "\\..\\";
  std::string head = members.front();
  std::string best;
  for (std::size_t keep = 1; keep + 1 < members.size(); ++keep) {
    if (keep > 1) head += "\\" + members[keep - 1];
    if (head.size() + gap.size() + last.size() > width) break;
    best = head + gap + last;
  }
  if (!best.empty()) return best;
  const std::string sep = members.size() > 2 ? gap : std::string("\\");
  const std::size_t room = width - sep.size();
  const std::string& first = members.front();
  const std::size_t tail =
      std::min(last.size(), std::max(room / 2, room - std::min(first.size(), room)));
  return first.substr(0, room - tail) + sep + last.substr(0, tail);
}

}  // namespace

std::vector<std::string> e300_component_names(const std::vector<std::string>& names) {
  const std::size_t width = kE300NameWidth;
  std::vector<std::string> out(names.size());
  std::vector<bool> placed(names.size(), false);
  std::set<std::string> taken;
  // Names that fit keep them (the first of equal ones), before any shortened
  // name can take them.
  for (std::size_t i = 0; i < names.size(); ++i) {
    out[i] = trimmed(names[i]);
    if (out[i].empty() || (out[i].size() <= width && taken.insert(out[i]).second)) placed[i] = true;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (placed[i]) continue;
    const std::string base = shortened_name(out[i]);
    std::string name = base;
    for (int k = 2; taken.count(name) != 0; ++k) {
      std::string suffix(1, '~');
      suffix += std::to_string(k);
      name = base.substr(0, width - suffix.size()) + suffix;
    }
    taken.insert(name);
    out[i] = name;
  }
  return out;
}

void read_e300_cnames(const e300_lines& lines, e300_fluid& rec, int& status) {
  status = -1;
  const int at = e300_find_keyword(lines, {"CNAMES", "Cnames", "cnames"});
  if (at < 0) return;
  DynVec<std::string> names(rec.ncomp);
  Cursor cur(lines, static_cast<std::size_t>(at) + 1);
  int k = 1;
  while (k <= rec.ncomp) {
    Item item = cur.next();
    if (item.kind == Item::line_end) continue;
    if (item.kind == Item::slash) break;
    if (item.kind == Item::null) {
      k += static_cast<int>(std::min<long long>(item.repeat, rec.ncomp - k + 1));
      continue;
    }
    if (item.kind != Item::value) return;
    for (long long r = 0; r < item.repeat && k <= rec.ncomp; ++r) names(k++) = item.text;
  }
  // Shortened and made distinct by the rule the export writes them with.
  const std::vector<std::string> fitted =
      e300_component_names(std::vector<std::string>(names.begin(), names.end()));
  for (int i = 1; i <= rec.ncomp; ++i) names(i) = fitted[static_cast<std::size_t>(i - 1)];
  rec.names = names;
  rec.has_names = true;
  status = 0;
}

void read_e300_tcrit(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> t;
  const int rc = read_family(lines, {"TCRIT", "Tcrit", "tcrit"}, rec.ncomp, t);
  if (rc == 0 && rec.units == e300_field)
    for (double& v : t) temp_from_disp(4, v, v);
  store_if(rc, t, rec.tc, rec.has_tc, status);
}

void read_e300_pcrit(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> p;
  const int rc = read_family(lines, {"PCRIT", "Pcrit", "pcrit"}, rec.ncomp, p);
  if (rc == 0 && (rec.units == e300_metric || rec.units == e300_field)) {
    const int code = rec.units == e300_metric ? 3 : 2;
    for (double& v : p) p_from_disp(code, v, v);
  }
  store_if(rc, p, rec.pc, rec.has_pc, status);
}

void read_e300_acf(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> w;
  store_if(read_family(lines, {"ACF", "Acf", "acf"}, rec.ncomp, w), w, rec.omega, rec.has_omega,
           status);
}

void read_e300_mw(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> m;
  store_if(read_family(lines, {"MW", "Mw", "mw"}, rec.ncomp, m), m, rec.mw, rec.has_mw, status);
}

void read_e300_vcrit_zcrit(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> z;
  if (e300_find_keyword(lines, {"VCRIT", "Vcrit", "vcrit"}) >= 0) {
    const int rc = read_family(lines, {"VCRIT", "Vcrit", "vcrit"}, rec.ncomp, z);
    if (rc == 0) {
      // Critical volumes to cm3/mol.
      const double factor = rec.units == e300_lab     ? 1.0
                            : rec.units == e300_field ? 62.4484351099851
                                                      : 1000.0;
      for (int i = 1; i <= rec.ncomp; ++i) {
        const double vc = z(i) * factor;
        // Without a critical temperature Zc cannot be formed from Vc.
        z(i) = rec.tc(i) > 0.0 ? vc * rec.pc(i) / kGasConstant / rec.tc(i)
                               : zc_from_acentric(rec.omega(i));
      }
      if (!all_finite(z)) {
        status = kE300NonFinite;
        return;
      }
    }
    store_if(rc, z, rec.zcrit, rec.has_zcrit, status);
    if (rc == 0) rec.zcrit_keyword = "VCRIT";
    return;
  }
  store_if(read_family(lines, {"ZCRIT", "Zcrit", "zcrit"}, rec.ncomp, z), z, rec.zcrit,
           rec.has_zcrit, status);
  if (status == 0) rec.zcrit_keyword = "ZCRIT";
}

void read_e300_sshift(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> s;
  store_if(read_family(lines, {"SSHIFT", "Sshift", "sshift", "SSH", "Ssh", "ssh"}, rec.ncomp, s), s,
           rec.vshift, rec.has_vshift, status);
}

void read_e300_parachor(const e300_lines& lines, e300_fluid& rec, int& status) {
  DynVec<double> p;
  store_if(read_family(lines, {"PARACHOR", "Parachor", "parachor"}, rec.ncomp, p), p, rec.parachor,
           rec.has_parachor, status);
}

void read_e300_bic(const e300_lines& lines, e300_fluid& rec, int& status) {
  status = -1;
  const int at = e300_find_keyword(lines, {"BIC"});
  if (at < 0) return;
  const int n = rec.ncomp;
  DynMat<double> bic(n, n, 0.0);
  Cursor cur(lines, static_cast<std::size_t>(at) + 1);
  for (int i = 2; i <= n; ++i) {
    // A row may run over lines; a slash ends it early and the next row
    // starts on a new line. Rows packed on one line follow each other.
    DynVec<double> row(i - 1, 0.0);
    int k = 1;
    bool ended = false;
    while (k <= i - 1 && !ended) {
      Item item = cur.next();
      switch (item.kind) {
        case Item::file_end:
        case Item::bad:
          return;
        case Item::line_end:
          break;
        case Item::slash:
          ended = true;
          break;
        case Item::null:
          k += static_cast<int>(std::min<long long>(item.repeat, i - k));
          break;
        case Item::value: {
          double v = 0;
          const int rc = to_real(item.text, v);
          if (rc != 0) {
            status = rc;
            return;
          }
          for (long long r = 0; r < item.repeat && k <= i - 1; ++r) row(k++) = v;
          break;
        }
      }
    }
    // After a slash the next row starts on a new line; after a full row it
    // goes on along the line unless only its closing slash (and a note
    // after it) is left there.
    if (ended)
      cur.skip_line();
    else
      cur.finish_line();
    for (int j = 1; j < i; ++j) {
      bic(i, j) = row(j);
      bic(j, i) = row(j);
    }
  }
  rec.bic = bic;
  rec.has_bic = true;
  status = 0;
}

void read_e300_composition(const e300_lines& lines, e300_fluid& rec, int& status) {
  status = -1;
  int form = -1;
  const int at = e300_find_keyword(
      lines, {"ZMF", "ZMFVD", "XMF", "XMFVD", "YMF", "YMFVD", "ZI", "COMPVD", "NEI"}, form);
  if (at < 0) return;
  static constexpr const char* kForms[] = {"ZMF",   "ZMFVD", "XMF",    "XMFVD", "YMF",
                                           "YMFVD", "ZI",    "COMPVD", "NEI"};
  const std::string keyword = kForms[form];
  const int n = rec.ncomp;
  DynVec<double> z(n, 0.0);
  Cursor cur(lines, static_cast<std::size_t>(at) + 1);
  auto refuse = [&](std::string why) {
    rec.problem = std::move(why);
    status = kE300Refused;
  };
  const bool grid = form == 0 || form == 2 || form == 4;
  const bool compvd = form == 7;
  const bool depth_table = form == 1 || form == 3 || form == 5 || compvd;
  std::string note;
  if (grid) {
    // One value per cell, component after component: the first cell of each
    // component is kept.
    if (rec.cells <= 0) return;
    const long long cells = rec.cells;
    const long long wanted = (n - 1) * cells + 1;
    long long p = 0;
    while (p < wanted) {
      Item item = cur.next();
      if (item.kind == Item::line_end) continue;
      if (item.kind == Item::slash) {
        const long long given = (p + cells - 1) / cells;
        return refuse(keyword + " ends before it gives component " + std::to_string(given + 1) +
                      " (one value for each of the " + std::to_string(cells) + " grid cells).");
      }
      if (item.kind == Item::null) {
        p += item.repeat;
        continue;
      }
      if (item.kind != Item::value) return;
      double v = 0;
      const int rc = to_real(item.text, v);
      if (rc != 0) {
        status = rc;
        return;
      }
      for (long long k = (p + cells - 1) / cells; k < n && k * cells < p + item.repeat; ++k)
        z(static_cast<int>(k) + 1) = v;
      p += item.repeat;
    }
  } else {
    // A row: the depth (depth tables), the mole fractions and, in COMPVD, the
    // phase flag (1 liquid, 0 vapour) and the saturation pressure.
    const int lead = depth_table ? 1 : 0;
    const int row_size = lead + n + (compvd ? 2 : 0);
    std::vector<double> v;
    const int rc = read_table(cur, v, kMaxTableRows * row_size);
    if (rc == kE300Refused)
      return refuse(keyword + " holds more than " + std::to_string(kMaxTableRows) + " rows.");
    if (rc != 0) {
      status = rc;
      return;
    }
    const std::size_t size = static_cast<std::size_t>(row_size);
    const std::size_t rows = v.size() / size;
    auto value = [&](std::size_t row, int k) {
      return v[row * size + static_cast<std::size_t>(k)];
    };
    auto flag_ok = [&](std::size_t row) {
      return !compvd || value(row, lead + n) == 0.0 || value(row, lead + n) == 1.0;
    };
    std::string row_holds = std::to_string(n) + " mole fractions";
    if (compvd)
      row_holds = "a depth, " + row_holds + ", a phase flag and a saturation pressure";
    else if (depth_table)
      row_holds = "a depth and " + row_holds;
    if (!depth_table && v.size() > size)
      return refuse(keyword + " gives " + std::to_string(v.size()) +
                    " values where its one row holds " + row_holds + ".");
    if (v.empty() || v.size() % size != 0) {
      // The row that is short is the first whose fractions take in the next
      // row's depth (or whose flag is no flag); else the last.
      std::size_t shortrow = rows;
      for (std::size_t r = 0; r < rows && shortrow == rows; ++r) {
        bool fits = flag_ok(r);
        for (int k = lead; k < lead + n; ++k)
          fits = fits && value(r, k) >= 0.0 && value(r, k) <= 1.0;
        if (!fits) shortrow = r;
      }
      return refuse(keyword + " row " + std::to_string(shortrow + 1) +
                    " has too few values: a row holds " + row_holds + ".");
    }
    std::size_t oil_row = 0;
    if (compvd) {
      for (std::size_t r = 0; r < rows; ++r) {
        if (!flag_ok(r)) {
          char flag[32];
          std::snprintf(flag, sizeof flag, "%g", value(r, lead + n));
          return refuse("COMPVD row " + std::to_string(r + 1) + " gives the phase flag " + flag +
                        ", not 1 (liquid) or 0 (vapour).");
        }
      }
      // The oil is the first liquid row; rows of a gas cap above it are vapour.
      while (oil_row < rows && value(oil_row, lead + n) != 1.0) ++oil_row;
      if (oil_row == rows) {
        oil_row = 0;
        note = "COMPVD gives no liquid row (phase flag 1): the oil is the vapour of its first row.";
      } else if (oil_row > 0) {
        note = "COMPVD: the oil is row " + std::to_string(oil_row + 1) +
               ", the first liquid row; the vapour rows above it are not used.";
      }
    }
    for (int k = 1; k <= n; ++k) z(k) = value(oil_row, lead + k - 1);
    // Tables of further equilibration regions follow, each starting with a
    // number where a keyword would start.
    int tables = 1;
    std::size_t next = cur.line() + 1;
    std::vector<double> more;
    while (next < lines.size()) {
      double first = 0.0;
      if (to_real(e300_first_token(lines[next]), first) != 0) break;
      Cursor region(lines, next);
      if (read_table(region, more, kMaxTableRows * row_size) != 0) break;
      ++tables;
      next = region.line() + 1;
    }
    if (tables > 1) {
      const std::string regions = keyword + " gives " + std::to_string(tables) +
                                  " tables, one per equilibration region; the oil is taken from "
                                  "the first region's.";
      note = note.empty() ? regions : note + "|" + regions;
    }
  }
  rec.z_oil = z;
  rec.has_z_oil = true;
  rec.z_oil_keyword = keyword;
  rec.z_oil_note = note;
  status = 0;
}

void read_e300_wellstre(const e300_lines& lines, e300_fluid& rec, int& status) {
  status = -1;
  const int at = e300_find_keyword(lines, {"WELLSTRE"});
  if (at < 0) return;
  const int n = rec.ncomp;
  DynVec<double> w(n, 0.0);
  Cursor cur(lines, static_cast<std::size_t>(at) + 1);
  // The stream name comes first and is dropped.
  Item item = cur.next();
  while (item.kind == Item::line_end) item = cur.next();
  if (item.kind != Item::value) return;
  const std::string stream = item.text;
  // The n mole fractions follow, over as many lines as they need.
  int k = 1;
  while (k <= n) {
    item = cur.next();
    if (item.kind == Item::file_end || item.kind == Item::bad) return;
    if (item.kind == Item::line_end) continue;
    if (item.kind == Item::slash) {
      rec.problem = "WELLSTRE row 1 (stream " + stream +
                    ") has too few values: a row holds a stream name and " + std::to_string(n) +
                    " mole fractions.";
      status = kE300Refused;
      return;
    }
    if (item.kind == Item::null) {
      k += static_cast<int>(std::min<long long>(item.repeat, n - k + 1));
      continue;
    }
    double v = 0;
    const int rc = to_real(item.text, v);
    if (rc != 0) {
      status = rc;
      return;
    }
    for (long long r = 0; r < item.repeat && k <= n; ++r) w(k++) = v;
  }
  rec.z_gas = w;
  rec.has_z_gas = true;
  status = 0;
}

void parse_e300(const e300_lines& lines, int current_eos, e300_fluid& rec, std::string& reason,
                int& status) {
  status = -1;
  rec = e300_fluid();
  // Only the deck reader puts an included file in its place.
  if (e300_find_keyword(lines, {"INCLUDE"}) >= 0) {
    reason = "The file includes another file (INCLUDE), which is read only from the deck's folder.";
    return;
  }
  // Unit set.
  int which = -1;
  if (e300_find_keyword(lines, {"METRIC", "LAB", "FIELD", "PVT-M", "PVTM", "PVT"}, which) < 0) {
    reason = "The file names no unit set (METRIC, FIELD, LAB or PVT-M).";
    return;
  }
  constexpr int kUnits[] = {e300_metric, e300_lab, e300_field, e300_pvt, e300_pvt, e300_pvt};
  rec.units = kUnits[which];
  // Grid size, for the grid form of the composition.
  const int dimens = e300_find_keyword(lines, {"DIMENS"});
  if (dimens >= 0) {
    DynVec<long long> nxyz(3, 0);
    Cursor cur(lines, static_cast<std::size_t>(dimens) + 1);
    if (read_integers(cur, nxyz, 3, true) == 0) {
      long long cells = 1;
      for (long long v : nxyz) {
        if (v <= 0 || v > kE300MaxCells || cells * v > kE300MaxCells) {
          reason = "The grid size in DIMENS is out of range.";
          return;
        }
        cells *= v;
      }
      rec.cells = static_cast<int>(cells);
    }
  }
  // Component count: the first NCOMPS or COMPS record stands.
  const int count_line = e300_find_keyword(lines, {"NCOMPS", "COMPS"});
  if (count_line < 0) {
    reason = "The file gives no component count (NCOMPS or COMPS).";
    return;
  }
  {
    DynVec<long long> n(1, 0);
    Cursor cur(lines, static_cast<std::size_t>(count_line) + 1);
    if (read_integers(cur, n, 1, false) != 0) {
      reason = "The component count cannot be read.";
      return;
    }
    if (n(1) < 1 || n(1) > MAXNC) {
      reason = "The component count " + std::to_string(n(1)) + " is outside 1 to 40.";
      return;
    }
    rec.ncomp = static_cast<int>(n(1));
  }
  const int nc = rec.ncomp;
  // Defaults for whatever the file does not give.
  rec.names.resize(nc);
  for (int i = 1; i <= nc; ++i) rec.names(i) = default_name(i);
  rec.tc.resize(nc, 0.0);
  rec.pc.resize(nc, 0.0);
  rec.omega.resize(nc, 0.0);
  rec.mw.resize(nc, 0.0);
  rec.zcrit.resize(nc, 0.0);
  rec.vshift.resize(nc, 0.0);
  rec.parachor.resize(nc, 0.0);
  rec.bic.resize(nc, nc, 0.0);
  rec.z_oil.resize(nc, 1.0 / nc);
  rec.z_gas.resize(nc, 0.0);
  rec.z_gas(1) = 1.0;
  rec.eos_code = current_eos >= 1 && current_eos <= 5 ? current_eos : 1;
  rec.t_res = kE300DefaultTres;
  // A keyword that is present but cannot be read refuses the import; an
  // absent one keeps its default and is named in the notice.
  std::string absent;
  auto note_absent = [&](std::string_view keyword) {
    absent += (absent.empty() ? "" : ", ") + std::string(keyword);
  };
  auto unreadable = [&](std::string_view keyword) {
    reason = "The keyword " + std::string(keyword) + " is present but cannot be read.";
  };
  // Reservoir temperature.
  const int rtemp = e300_find_keyword(lines, {"RTEMP"});
  if (rtemp >= 0) {
    DynVec<double> t(1, 0.0);
    Cursor cur(lines, static_cast<std::size_t>(rtemp) + 1);
    const int rc = read_reals(cur, t, 1);
    if (rc == kE300NonFinite) {
      reason = "The reservoir temperature (RTEMP) is not a finite number.";
      return;
    }
    if (rc != 0) return unreadable("RTEMP");
    temp_from_disp(rec.units == e300_field ? 2 : 3, t(1), rec.t_res);
    rec.has_t_res = true;
  } else {
    note_absent("RTEMP");
  }
  // Equation of state: the first record after EOS names it.
  const int eos = e300_find_keyword(lines, {"EOS"});
  if (eos >= 0) {
    const std::string name = eos + 1 < static_cast<int>(lines.size())
                                 ? e300_first_token(lines[static_cast<std::size_t>(eos) + 1])
                                 : std::string();
    if (name == "SRK") {
      rec.eos_code = 1;
      rec.has_eos = true;
    } else if (name == "PR") {
      rec.eos_code = e300_find_keyword(lines, {"PRCORR"}) >= 0 ? 3 : 2;
      rec.has_eos = true;
    } else {
      return unreadable("EOS");
    }
  } else {
    note_absent("EOS");
  }
  // Properties, in the order the critical volumes need. TCRIT, PCRIT and MW
  // are required: the check names them when they are missing or unreadable.
  struct Step {
    void (*reader)(const e300_lines&, e300_fluid&, int&);
    const char* keyword;
    std::initializer_list<std::string_view> variants;  // empty: required
  };
  static const Step kSteps[] = {
      {read_e300_cnames, "CNAMES", {"CNAMES", "Cnames", "cnames"}},
      {read_e300_tcrit, "TCRIT", {}},
      {read_e300_pcrit, "PCRIT", {}},
      {read_e300_acf, "ACF", {"ACF", "Acf", "acf"}},
      {read_e300_mw, "MW", {}},
      {read_e300_vcrit_zcrit,
       "VCRIT/ZCRIT",
       {"VCRIT", "Vcrit", "vcrit", "ZCRIT", "Zcrit", "zcrit"}},
      {read_e300_sshift, "SSHIFT", {"SSHIFT", "Sshift", "sshift", "SSH", "Ssh", "ssh"}},
      {read_e300_parachor, "PARACHOR", {"PARACHOR", "Parachor", "parachor"}},
      {read_e300_bic, "BIC", {"BIC"}},
      {read_e300_composition,
       "the composition",
       {"ZMF", "ZMFVD", "XMF", "XMFVD", "YMF", "YMFVD", "ZI", "COMPVD", "NEI"}},
      {read_e300_wellstre, "WELLSTRE", {"WELLSTRE"}},
  };
  for (const Step& step : kSteps) {
    int rc = 0;
    step.reader(lines, rec, rc);
    if (rc == kE300NonFinite) {
      reason = std::string("A value of ") + step.keyword + " is not a finite number.";
      return;
    }
    if (rc == kE300Refused) {
      reason = rec.problem;
      return;
    }
    if (rc == 0 || step.variants.size() == 0) continue;
    int matched = -1;
    if (e300_find_keyword(lines, step.variants, matched) < 0) {
      note_absent(std::string_view(step.keyword) == "the composition" ? "ZMF" : step.keyword);
      continue;
    }
    return unreadable(*(step.variants.begin() + matched));
  }
  if (!absent.empty()) rec.notice = "The file gives no " + absent + "; their defaults are used.";
  if (!rec.z_oil_note.empty())
    rec.notice = rec.notice.empty() ? rec.z_oil_note : rec.notice + "|" + rec.z_oil_note;
  if (!rec.has_zcrit)
    for (int i = 1; i <= nc; ++i) rec.zcrit(i) = zc_from_acentric(rec.omega(i));
  for (const DynVec<double>* v : {&rec.tc, &rec.pc, &rec.omega, &rec.mw, &rec.zcrit, &rec.vshift,
                                  &rec.parachor, &rec.z_oil, &rec.z_gas}) {
    if (!all_finite(*v)) {
      reason = "The file holds a value that is not a finite number.";
      return;
    }
  }
  status = 0;
}

void parse_e300_file(const std::filesystem::path& path, int current_eos, e300_fluid& rec,
                     std::string& reason, int& status) {
  e300_lines lines;
  e300_read_deck(path, lines, reason, status);
  if (status != 0) return;
  parse_e300(lines, current_eos, rec, reason, status);
  if (status == 0 && !check_e300_fluid(rec, reason)) status = -1;
}

bool check_e300_fluid(const e300_fluid& rec, std::string& reason) {
  const int n = rec.ncomp;
  // The checks a project file is read and saved with, so that the project
  // can be saved.
  struct Given {
    bool given;
    const DynVec<double>& values;
    bool (*ok)(double);
    const char* keyword;
    const char* what;
    const char* whats;
    const char* below;
    const char* above;  // empty: no bound above
  };
  const Given needed[] = {
      {rec.has_tc, rec.tc, comp_tc_ok, "TCRIT", "critical temperature", "critical temperatures",
       "1 K", ""},
      {rec.has_pc, rec.pc, comp_pc_ok, "PCRIT", "critical pressure", "critical pressures",
       "0.1 atm", ""},
      {rec.has_mw, rec.mw, comp_mw_ok, "MW", "molar mass", "molar masses", "1 g/mol",
       "100000 g/mol"}};
  for (const Given& g : needed) {
    if (!g.given) {
      reason = std::string("The file gives no ") + g.whats + " (" + g.keyword +
               "), or they cannot be read.";
      return false;
    }
    for (int i = 1; i <= n; ++i) {
      if (g.ok(g.values(i))) continue;
      const bool high = *g.above != '\0' && g.values(i) > kMinCompMw;
      const std::string bound =
          high ? std::string("above ") + g.above : std::string("below ") + g.below;
      reason = std::string(g.keyword) + " gives component " + std::to_string(i) + " a " + g.what +
               " " + bound + ".";
      return false;
    }
  }
  for (int i = 1; i <= n; ++i) {
    if (!(rec.zcrit(i) > 0.0 && rec.zcrit(i) < kMaxCompZc)) {
      const std::string from =
          rec.has_zcrit ? rec.zcrit_keyword : std::string("ACF (Zc from the acentric factor)");
      reason = from + " gives component " + std::to_string(i) +
               " a critical compressibility factor outside 0 to 1.5.";
      return false;
    }
  }
  struct Feed {
    const DynVec<double>& z;
    std::string keyword;
  };
  const Feed feeds[] = {{rec.z_oil, rec.has_z_oil ? rec.z_oil_keyword : "the oil composition"},
                        {rec.z_gas, "WELLSTRE"}};
  for (const Feed& f : feeds) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (f.z(i) < 0.0) {
        reason = f.keyword + " gives component " + std::to_string(i) + " a negative mole fraction.";
        return false;
      }
      if (f.z(i) > 1.0) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", f.z(i));
        reason = f.keyword + " gives component " + std::to_string(i) + " a mole fraction of " +
                 value + ", above 1.";
        return false;
      }
      sum += f.z(i);
    }
    if (!(sum > 0.0)) {
      reason = "The mole fractions of " + f.keyword + " sum to zero.";
      return false;
    }
  }
  if (!(rec.t_res > 0.0)) {
    reason = "RTEMP gives a reservoir temperature at or below 0 K.";
    return false;
  }
  return true;
}

}  // namespace varnok
