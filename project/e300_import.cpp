#include "project/e300_import.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/free_format.h"
#include "project/units.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {

namespace {

constexpr long long kMaxRepeat = 1000000000000000LL;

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
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    add_line(lines, std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

void e300_read_lines(const std::filesystem::path& path, e300_lines& lines, int& status) {
  lines.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    status = -1;
    return;
  }
  std::string line;
  for (bool first = true; std::getline(in, line); first = false) {
    if (first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
      line.erase(0, kByteOrderMark.size());
    add_line(lines, std::move(line));
  }
  status = 0;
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
    std::string name = item.text.substr(0, kE300NameWidth);
    while (!name.empty() && is_blank(name.back())) name.pop_back();
    for (long long r = 0; r < item.repeat && k <= rec.ncomp; ++r) names(k++) = name;
  }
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
  const int n = rec.ncomp;
  DynVec<double> z(n, 0.0);
  Cursor cur(lines, static_cast<std::size_t>(at) + 1);
  const bool grid = form == 0 || form == 2 || form == 4;
  const bool depth_table = form == 1 || form == 3 || form == 5 || form == 7;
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
      if (item.kind == Item::slash) break;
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
    // Depth tables give the depth of their first row first; it is dropped.
    const int lead = depth_table ? 1 : 0;
    DynVec<double> row(n + lead, 0.0);
    const int rc = read_reals(cur, row, n + lead);
    if (rc != 0) {
      status = rc;
      return;
    }
    for (int k = 1; k <= n; ++k) z(k) = row(k + lead);
  }
  static constexpr const char* kForms[] = {"ZMF",   "ZMFVD", "XMF",    "XMFVD", "YMF",
                                           "YMFVD", "ZI",    "COMPVD", "NEI"};
  rec.z_oil = z;
  rec.has_z_oil = true;
  rec.z_oil_keyword = kForms[form];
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
  int k = 1;
  double sum = 0.0;
  while (k <= n) {
    item = cur.next();
    if (item.kind == Item::file_end) return;
    if (item.kind == Item::slash || item.kind == Item::bad) break;
    if (item.kind == Item::line_end) {
      // A line whose fractions already make up the stream ends it.
      if (sum >= 0.999) break;
      continue;
    }
    if (item.kind == Item::null) {
      k += static_cast<int>(std::min<long long>(item.repeat, n - k + 1));
      continue;
    }
    double v = 0;
    const int rc = to_real(item.text, v);
    if (rc == kE300NonFinite) {
      status = rc;
      return;
    }
    if (rc != 0) break;
    for (long long r = 0; r < item.repeat && k <= n; ++r) {
      w(k++) = v;
      sum += v;
    }
  }
  rec.z_gas = w;
  rec.has_z_gas = true;
  status = 0;
}

void parse_e300(const e300_lines& lines, int current_eos, e300_fluid& rec, std::string& reason,
                int& status) {
  status = -1;
  rec = e300_fluid();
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
    if (rc == 0 || step.variants.size() == 0) continue;
    int matched = -1;
    if (e300_find_keyword(lines, step.variants, matched) < 0) {
      note_absent(std::string_view(step.keyword) == "the composition" ? "ZMF" : step.keyword);
      continue;
    }
    return unreadable(*(step.variants.begin() + matched));
  }
  if (!absent.empty()) rec.notice = "The file gives no " + absent + "; their defaults are used.";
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
  e300_read_lines(path, lines, status);
  if (status != 0) {
    reason = "The file cannot be opened.";
    return;
  }
  parse_e300(lines, current_eos, rec, reason, status);
  if (status == 0 && !check_e300_fluid(rec, reason)) status = -1;
}

bool check_e300_fluid(const e300_fluid& rec, std::string& reason) {
  const int n = rec.ncomp;
  struct Given {
    bool given;
    const DynVec<double>& values;
    const char* keyword;
    const char* what;
    const char* whats;
  };
  const Given needed[] = {
      {rec.has_tc, rec.tc, "TCRIT", "critical temperature", "critical temperatures"},
      {rec.has_pc, rec.pc, "PCRIT", "critical pressure", "critical pressures"},
      {rec.has_mw, rec.mw, "MW", "molar mass", "molar masses"}};
  for (const Given& g : needed) {
    if (!g.given) {
      reason = std::string("The file gives no ") + g.whats + " (" + g.keyword +
               "), or they cannot be read.";
      return false;
    }
    for (int i = 1; i <= n; ++i) {
      if (!(g.values(i) > 0.0)) {
        reason = std::string(g.keyword) + " gives component " + std::to_string(i) + " a " +
                 g.what + " of zero or below.";
        return false;
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    if (!(rec.zcrit(i) > 0.0 && rec.zcrit(i) < 1.5)) {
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
        reason = f.keyword + " gives component " + std::to_string(i) +
                 " a negative mole fraction.";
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
