#include "project/e300_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "project/e300_read_helpers.h"
#include "project/project_file.h"
#include "project/units.h"
#include "project/value_floors.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace e300_read {

// 0, -1 (not a number) or kE300NonFinite.
int to_real(const std::string& text, double& v) {
  const int rc = parse_fortran_real(text, 0, v);
  if (rc == 0) return std::isfinite(v) ? 0 : kE300NonFinite;
  return rc == kReadNonFinite ? kE300NonFinite : -1;
}

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string times_word(int times) {
  return times == 2 ? std::string("twice") : std::to_string(times) + " times";
}

int refuse(e300_fluid& rec, std::string why) {
  rec.problem = std::move(why);
  return kE300Refused;
}

// The keyword of a reader, the deck's last one where it is given more than
// once (as a simulator reads it), said in the notes.
const e300_keyword* lookup(const e300_deck& deck, std::initializer_list<std::string_view> variants,
                           e300_fluid& rec) {
  int matched = -1, times = 0;
  const e300_keyword* kw = e300_find_keyword(deck, variants, matched, times);
  if (kw != nullptr && times > 1)
    rec.notes.push_back(kw->name + " is given " + times_word(times) + "; the last one is used.");
  return kw;
}

// The first record of a keyword, checked as a whole: 0, -1 (none, or one
// that is not closed by its slash or has a bad repeat count) or
// kE300Refused. `tables` records may follow (equation-of-state regions);
// values beyond them are values left after the closing slash.
int first_record(const e300_keyword& kw, int tables, e300_fluid& rec) {
  if (kw.records.empty()) return -1;
  const e300_record& r = kw.records.front();
  if (!r.closed) {
    rec.problem = "The keyword " + kw.name +
                  " is present but cannot be read. Its record is not closed by a /.";
    return kE300Refused;
  }
  if (r.bad) return -1;
  if (static_cast<int>(kw.records.size()) > tables)
    return refuse(rec, "Values follow the closing / of " + kw.name +
                           ": its record ends too early or holds too few values.");
  if (kw.records.size() > 1) rec.further_regions.push_back(kw.name);
  return 0;
}

// The values of a record as reals; a null gives NaN. 0, -1 or kE300NonFinite.
int record_reals(const e300_record& r, std::vector<double>& v) {
  v.clear();
  v.reserve(static_cast<std::size_t>(r.count));
  for (const e300_item& item : r.items) {
    double x = std::nan("");
    if (!item.null) {
      const int rc = to_real(item.text, x);
      if (rc != 0) return rc;
    }
    v.insert(v.end(), static_cast<std::size_t>(item.repeat), x);
  }
  return 0;
}

}  // namespace e300_read

namespace {

using namespace e300_read;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Relative difference of VCRIT's and ZCRIT's Z-factors that the rounding of
// written values explains.
constexpr double kZcritAgreement = 1e-3;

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

// One value of a keyword that takes one (RTEMP, NCOMPS, COMPS, EOS):
// 0 with the item, 1 when its record gives none, or -1 / kE300Refused.
int single_value(const e300_keyword& kw, e300_fluid& rec, const e300_item*& item, int tables = 1) {
  item = nullptr;
  const int rc = first_record(kw, tables, rec);
  if (rc != 0) return rc;
  const e300_record& r = kw.records.front();
  if (r.count > 1)
    return refuse(rec, kw.name + " holds " + std::to_string(r.count) + " values where it takes 1.");
  if (r.given() == 0) return 1;
  item = &r.items.front();
  return 0;
}

// "TCRIT gives 2 values for 3 components" (with the nulls it leaves).
std::string short_table(const std::string& keyword, const e300_record& r, int n, const char* one,
                        const char* many) {
  std::string s = keyword + " gives " + plural(r.given(), one, many) + " for " +
                  plural(n, "component", "components");
  if (r.nulls > 0) s += " (" + std::to_string(r.nulls) + " left to default)";
  return s;
}

// The family rule: one value per component, exactly. Without a default
// (`what` names the property) a short table is refused; with one the
// missing values are 0 and the notes say so.
int read_family(const e300_deck& deck, std::initializer_list<std::string_view> variants,
                e300_fluid& rec, const char* what, bool zero_default, DynVec<double>& list) {
  const e300_keyword* kw = lookup(deck, variants, rec);
  if (kw == nullptr) return -1;
  const int rc = first_record(*kw, deck.eos_regions(), rec);
  if (rc != 0) return rc;
  const e300_record& r = kw->records.front();
  const int n = rec.ncomp;
  if (r.count > n)
    return refuse(rec, kw->name + " holds " + std::to_string(r.count) + " values for " +
                           plural(n, "component", "components") + ".");
  std::vector<double> v;
  const int vr = record_reals(r, v);
  if (vr != 0) return vr;
  if (r.given() < n) {
    if (!zero_default)
      return refuse(
          rec, short_table(kw->name, r, n, "value", "values") + "; " + what + " have no default.");
    rec.notes.push_back(short_table(kw->name, r, n, "value", "values") + "; the others are 0.");
  }
  list.resize(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    const double x = i <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i - 1)] : 0.0;
    list(i) = std::isnan(x) ? 0.0 : x;
  }
  return 0;
}

// Both VCRIT and ZCRIT given: the Z-factors come from VCRIT, and where the
// two disagree beyond the rounding of their digits the notice says by how much.
void note_zcrit_beside_vcrit(const e300_deck& deck, e300_fluid& rec) {
  if (e300_find_keyword(deck, {"ZCRIT", "Zcrit", "zcrit"}) == nullptr) return;
  e300_fluid scratch = rec;  // the ZCRIT record's own notes and refusals are not the import's
  DynVec<double> given;
  if (read_family(deck, {"ZCRIT", "Zcrit", "zcrit"}, scratch, "critical compressibility factors",
                  false, given) != 0) {
    rec.notes.push_back(
        "VCRIT and ZCRIT are both given; the critical Z-factors are formed from "
        "VCRIT (ZCRIT is not read).");
    return;
  }
  int worst = 0;
  double largest = 0.0;
  for (int i = 1; i <= rec.ncomp; ++i) {
    const double gap = std::fabs(rec.zcrit(i) - given(i)) / std::max(std::fabs(given(i)), 1e-12);
    if (gap > largest) largest = gap, worst = i;
  }
  if (!(largest > kZcritAgreement)) return;
  char gap[32], values[96];
  std::snprintf(gap, sizeof gap, "%.2g %%", 100.0 * largest);
  std::snprintf(values, sizeof values, ": %.4f from VCRIT, %g in ZCRIT)", rec.zcrit(worst),
                given(worst));
  rec.notes.push_back("VCRIT and ZCRIT are both given and disagree by up to " + std::string(gap) +
                      " (component " + std::to_string(worst) + ", " + rec.names(worst) + values +
                      "; the critical Z-factors are formed from VCRIT.");
}

void store_if(int rc, const DynVec<double>& list, DynVec<double>& field, bool& given, int& status) {
  status = rc;
  if (rc != 0) return;
  field = list;
  given = true;
}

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

void read_e300_cnames(const e300_deck& deck, e300_fluid& rec, int& status) {
  status = -1;
  const e300_keyword* kw = lookup(deck, {"CNAMES", "Cnames", "cnames"}, rec);
  if (kw == nullptr) return;
  status = first_record(*kw, 1, rec);
  if (status != 0) return;
  const e300_record& r = kw->records.front();
  const int n = rec.ncomp;
  if (r.count > n) {
    status = refuse(rec, kw->name + " holds " + std::to_string(r.count) + " names for " +
                             plural(n, "component", "components") + ".");
    return;
  }
  DynVec<std::string> names(n);
  std::vector<bool> given(static_cast<std::size_t>(n), false);
  int k = 1;
  for (const e300_item& item : r.items)
    for (long long c = 0; c < item.repeat; ++c, ++k) {
      if (item.null) continue;
      names(k) = item.text;
      given[static_cast<std::size_t>(k - 1)] = true;
    }
  // A name left out keeps the default name of its component.
  std::string others;
  for (int i = 1; i <= n; ++i) {
    if (given[static_cast<std::size_t>(i - 1)]) continue;
    names(i) = default_name(i);
    others += (others.empty() ? "" : ", ") + names(i);
  }
  if (!others.empty())
    rec.notes.push_back(short_table(kw->name, r, n, "name", "names") + "; the others are named " +
                        others + ".");
  // Shortened and made distinct by the rule the export writes them with.
  const std::vector<std::string> fitted =
      e300_component_names(std::vector<std::string>(names.begin(), names.end()));
  for (int i = 1; i <= n; ++i) {
    const std::string& name = fitted[static_cast<std::size_t>(i - 1)];
    const std::string own = trimmed(names(i));
    if (own.size() > static_cast<std::size_t>(kE300NameWidth))
      rec.notes.push_back("The name of component " + std::to_string(i) + ", " + own +
                          ", is longer than the " + std::to_string(kE300NameWidth) +
                          " characters kept: it is shortened to " + name + ".");
    else if (own != name)
      rec.notes.push_back("The name " + own + " is given more than once: component " +
                          std::to_string(i) + " is named " + name + ".");
    names(i) = name;
  }
  rec.names = names;
  rec.has_names = true;
  status = 0;
}

double e300_rankine_to_kelvin(double t_r) { return t_r / 1.8; }

void read_e300_tcrit(const e300_deck& deck, e300_fluid& rec, int& status) {
  DynVec<double> t;
  const int rc =
      read_family(deck, {"TCRIT", "Tcrit", "tcrit"}, rec, "critical temperatures", false, t);
  if (rc == 0 && rec.units == e300_field)
    for (double& v : t) v = e300_rankine_to_kelvin(v);
  store_if(rc, t, rec.tc, rec.has_tc, status);
}

void read_e300_pcrit(const e300_deck& deck, e300_fluid& rec, int& status) {
  DynVec<double> p;
  const int rc =
      read_family(deck, {"PCRIT", "Pcrit", "pcrit"}, rec, "critical pressures", false, p);
  if (rc == 0 && (rec.units == e300_metric || rec.units == e300_field)) {
    const int code = rec.units == e300_metric ? 3 : 2;
    for (double& v : p) p_from_disp(code, v, v);
  }
  store_if(rc, p, rec.pc, rec.has_pc, status);
}

void read_e300_acf(const e300_deck& deck, e300_fluid& rec, int& status) {
  DynVec<double> w;
  store_if(read_family(deck, {"ACF", "Acf", "acf"}, rec, "acentric factors", false, w), w,
           rec.omega, rec.has_omega, status);
}

void read_e300_mw(const e300_deck& deck, e300_fluid& rec, int& status) {
  DynVec<double> m;
  store_if(read_family(deck, {"MW", "Mw", "mw"}, rec, "molar masses", false, m), m, rec.mw,
           rec.has_mw, status);
}

void read_e300_vcrit_zcrit(const e300_deck& deck, e300_fluid& rec, int& status) {
  DynVec<double> z;
  if (e300_find_keyword(deck, {"VCRIT", "Vcrit", "vcrit"}) != nullptr) {
    const int rc =
        read_family(deck, {"VCRIT", "Vcrit", "vcrit"}, rec, "critical volumes", false, z);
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
    if (rc == 0) {
      rec.zcrit_keyword = "VCRIT";
      note_zcrit_beside_vcrit(deck, rec);
    }
    return;
  }
  store_if(read_family(deck, {"ZCRIT", "Zcrit", "zcrit"}, rec, "critical compressibility factors",
                       false, z),
           z, rec.zcrit, rec.has_zcrit, status);
  if (status == 0) rec.zcrit_keyword = "ZCRIT";
}

void read_e300_sshift(const e300_deck& deck, e300_fluid& rec, int& status) {
  DynVec<double> s;
  store_if(read_family(deck, {"SSHIFT", "Sshift", "sshift", "SSH", "Ssh", "ssh"}, rec,
                       "volume shifts", true, s),
           s, rec.vshift, rec.has_vshift, status);
}

void read_e300_bic(const e300_deck& deck, e300_fluid& rec, int& status) {
  status = -1;
  const e300_keyword* kw = lookup(deck, {"BIC"}, rec);
  if (kw == nullptr) return;
  const int n = rec.ncomp;
  const long long triangle = static_cast<long long>(n) * (n - 1) / 2;
  const std::vector<e300_record>& recs = kw->records;
  if (recs.empty()) return;
  // The lower triangle as one record, or one record a row (row 2 holding
  // at most one value).
  const bool by_rows = n >= 3 && recs.front().count <= 1;
  const std::size_t per_table = by_rows ? static_cast<std::size_t>(n - 1) : 1;
  const std::size_t used = std::min(per_table, recs.size());
  for (std::size_t k = 0; k < used; ++k) {
    if (!recs[k].closed) {
      status = refuse(rec,
                      "The keyword BIC is present but cannot be read. Its record is not "
                      "closed by a /.");
      return;
    }
    if (recs[k].bad) return;
  }
  if (recs.size() > per_table) {
    const std::size_t tables = (recs.size() + per_table - 1) / per_table;
    if (recs.size() % per_table != 0 || static_cast<int>(tables) > deck.eos_regions()) {
      status = refuse(rec, std::string("Values follow the closing / of BIC: ") +
                               (by_rows ? "a row" : "its record") +
                               " ends too early or holds too few values.");
      return;
    }
    rec.further_regions.push_back("BIC");
  }
  DynMat<double> bic(n, n, 0.0);
  long long given = 0, nulls = 0;
  std::vector<double> v;
  for (std::size_t k = 0; k < used; ++k) {
    const e300_record& r = recs[k];
    const int row = static_cast<int>(k) + 2;  // by rows: the row of record k
    const long long room = by_rows ? row - 1 : triangle;
    if (r.count > room) {
      status = refuse(rec, by_rows ? "BIC row " + std::to_string(row) + " holds " +
                                         std::to_string(r.count) + " values where it takes " +
                                         std::to_string(room) + "."
                                   : "BIC holds " + std::to_string(r.count) + " values for " +
                                         plural(n, "component", "components") + ", whose " +
                                         "lower triangle takes " + std::to_string(triangle) + ".");
      return;
    }
    const int rc = record_reals(r, v);
    if (rc != 0) {
      status = rc;
      return;
    }
    given += r.given();
    nulls += r.nulls;
    // Position p of the triangle, row by row: (2,1), (3,1), (3,2), ...
    long long p = by_rows ? static_cast<long long>(row - 1) * (row - 2) / 2 : 0;
    for (double x : v) {
      int i = 2;
      while (static_cast<long long>(i) * (i - 1) / 2 <= p) ++i;
      const int j = static_cast<int>(p - static_cast<long long>(i - 1) * (i - 2) / 2) + 1;
      bic(i, j) = bic(j, i) = std::isnan(x) ? 0.0 : x;
      ++p;
    }
  }
  if (given < triangle) {
    std::string note = "BIC gives " + std::to_string(given) + " of the " +
                       std::to_string(triangle) + " interaction coefficients of " +
                       plural(n, "component", "components");
    if (nulls > 0) note += " (" + std::to_string(nulls) + " left to default)";
    rec.notes.push_back(note + "; the others are 0.");
  }
  rec.bic = bic;
  rec.has_bic = true;
  status = 0;
}

namespace {

// The component count of NCOMPS or COMPS: 0 with n, 1 when the keyword is
// not given, or -1 with reason.
int read_count(const e300_deck& deck, std::string_view keyword, e300_fluid& rec, long long& n,
               std::string& reason) {
  const e300_keyword* kw = lookup(deck, {keyword}, rec);
  if (kw == nullptr) return 1;
  const e300_item* item = nullptr;
  const int rc = single_value(*kw, rec, item);
  if (rc == kE300Refused) {
    reason = rec.problem;
    return -1;
  }
  if (rc != 0 || parse_fortran_integer(item->text, n) != 0) {
    reason = "The component count (" + kw->name + ") cannot be read.";
    return -1;
  }
  return 0;
}

}  // namespace

namespace {

// One import of a deck: the deck, the record it fills and what the steps
// leave for the notice. Each step answers false when the import is refused
// (reason then says why).
struct deck_import {
  const e300_deck& deck;
  e300_fluid& rec;
  std::string& reason;
  std::string absent;    // optional keywords the file does not give, for the notice
  std::string past_end;  // those it gives only after an END that cut it short
  std::string eos_note;  // the equation of state taken without an EOS

  // An optional keyword not read; one that stands after an END that ended
  // the file inside a record is named apart, never as missing.
  void note_absent(std::string_view keyword,
                   std::initializer_list<std::string_view> variants = {}) {
    bool after_end = false;
    for (const std::string& u : deck.unread()) {
      after_end = after_end || same_keyword(u, keyword);
      for (std::string_view v : variants) after_end = after_end || same_keyword(u, v);
    }
    std::string& list = after_end ? past_end : absent;
    list += (list.empty() ? "" : ", ") + std::string(keyword);
  }
  static bool same_keyword(const std::string& u, std::string_view v) {
    if (u.size() != v.size()) return false;
    for (std::size_t i = 0; i < u.size(); ++i)
      if (u[i] != std::toupper(static_cast<unsigned char>(v[i]))) return false;
    return true;
  }
  bool unreadable(std::string_view keyword) {
    reason = "The keyword " + std::string(keyword) + " is present but cannot be read.";
    return false;
  }
  bool refused() {
    reason = rec.problem;
    return false;
  }
};

// A deck that can be read at all, and read from its own copy (only the deck
// reader puts an included file in its place).
bool open_deck(deck_import& im) {
  if (!im.deck.reason().empty()) {
    im.reason = im.deck.reason();
    return false;
  }
  if (e300_find_keyword(im.deck, {"INCLUDE"}) != nullptr) {
    im.reason =
        "The file includes another file (INCLUDE), which is read only from the deck's folder.";
    return false;
  }
  return true;
}

bool read_unit_set(deck_import& im) {
  int which = -1;
  if (e300_find_first_keyword(im.deck, {"METRIC", "LAB", "FIELD", "PVT-M", "PVTM", "PVT"},
                              which) == nullptr) {
    im.reason = "The file names no unit set (METRIC, FIELD, LAB or PVT-M).";
    return false;
  }
  constexpr int kUnits[] = {e300_metric, e300_lab, e300_field, e300_pvt, e300_pvt, e300_pvt};
  im.rec.units = kUnits[which];
  return true;
}

// DIMENS, for the grid form of the composition; a record that cannot be
// read leaves the grid size unknown.
bool read_grid_size(deck_import& im) {
  const e300_keyword* dimens = e300_find_keyword(im.deck, {"DIMENS"});
  if (dimens == nullptr || dimens->records.empty()) return true;
  const e300_record& r = dimens->records.front();
  long long nxyz[3] = {0, 0, 0};
  int k = 0;
  bool read = r.closed && r.count == 3;
  for (const e300_item& item : r.items)
    for (long long c = 0; read && c < item.repeat; ++c)
      read = !item.null && parse_fortran_integer(item.text, nxyz[k++]) == 0;
  if (!read) return true;
  long long cells = 1;
  for (long long v : nxyz) {
    if (v <= 0 || v > kE300MaxCells || cells * v > kE300MaxCells) {
      im.reason = "The grid size in DIMENS is out of range.";
      return false;
    }
    cells *= v;
  }
  im.rec.cells = static_cast<int>(cells);
  return true;
}

// NCOMPS and COMPS, which must agree.
bool read_component_count(deck_import& im) {
  long long ncomps = 0, comps = 0;
  const int has_ncomps = read_count(im.deck, "NCOMPS", im.rec, ncomps, im.reason);
  if (has_ncomps < 0) return false;
  const int has_comps = read_count(im.deck, "COMPS", im.rec, comps, im.reason);
  if (has_comps < 0) return false;
  if (has_ncomps != 0 && has_comps != 0) {
    im.reason = "The file gives no component count (NCOMPS or COMPS).";
    return false;
  }
  if (has_ncomps == 0 && has_comps == 0 && ncomps != comps) {
    im.reason = "NCOMPS gives " + std::to_string(ncomps) + " components and COMPS " +
                std::to_string(comps) + ": the file's component counts disagree.";
    return false;
  }
  const long long count = has_ncomps == 0 ? ncomps : comps;
  if (count < 1 || count > MAXNC) {
    im.reason = "The component count " + std::to_string(count) + " is outside 1 to 40.";
    return false;
  }
  im.rec.ncomp = static_cast<int>(count);
  return true;
}

// What stands for whatever the file does not give.
void set_defaults(e300_fluid& rec) {
  const int nc = rec.ncomp;
  rec.names.resize(nc);
  for (int i = 1; i <= nc; ++i) rec.names(i) = default_name(i);
  rec.tc.resize(nc, 0.0);
  rec.pc.resize(nc, 0.0);
  rec.omega.resize(nc, 0.0);
  rec.mw.resize(nc, 0.0);
  rec.zcrit.resize(nc, 0.0);
  rec.vshift.resize(nc, 0.0);
  rec.bic.resize(nc, nc, 0.0);
  rec.z_oil.resize(nc, 1.0 / nc);
  rec.z_gas.resize(nc, 0.0);
  rec.z_gas(1) = 1.0;
  rec.eos_code = 2;
  rec.t_res = kE300DefaultTres;
}

// RTEMP. A keyword that is present but cannot be read refuses the import;
// an absent one keeps its default and is named in the notice.
bool read_temperature(deck_import& im) {
  e300_fluid& rec = im.rec;
  const e300_keyword* rtemp = lookup(im.deck, {"RTEMP"}, rec);
  if (rtemp == nullptr) {
    im.note_absent("RTEMP");
    return true;
  }
  const e300_item* item = nullptr;
  const int rc = single_value(*rtemp, rec, item);
  if (rc == kE300Refused) return im.refused();
  if (rc < 0) return im.unreadable("RTEMP");
  if (rc == 1) {
    char k[32];
    std::snprintf(k, sizeof k, "%g K", kE300DefaultTres);
    rec.notes.push_back(std::string("RTEMP gives no value; the reservoir temperature is ") + k +
                        ".");
    return true;
  }
  double t = 0.0;
  const int vr = to_real(item->text, t);
  if (vr == kE300NonFinite) {
    im.reason = "The reservoir temperature (RTEMP) is not a finite number.";
    return false;
  }
  if (vr != 0) return im.unreadable("RTEMP");
  temp_from_disp(rec.units == e300_field ? 2 : 3, t, rec.t_res);
  rec.has_t_res = true;
  return true;
}

// The record after EOS names the equation (one record for each region, the
// first region's stands). Without one it is Peng-Robinson, as the format
// has it, whatever equation the program is set to.
bool read_equation_of_state(deck_import& im) {
  e300_fluid& rec = im.rec;
  const bool prcorr = e300_find_keyword(im.deck, {"PRCORR"}) != nullptr;
  const e300_keyword* eos = lookup(im.deck, {"EOS"}, rec);
  if (eos == nullptr) {
    rec.eos_code = prcorr ? 3 : 2;
    im.eos_note = prcorr ? "The file gives no EOS: the equation of state is Peng-Robinson, the "
                           "format's default, with the PRCORR correction (PR78)."
                         : "The file gives no EOS: the equation of state is Peng-Robinson (PR76), "
                           "the format's default.";
    return true;
  }
  const e300_item* item = nullptr;
  const int rc = single_value(*eos, rec, item, im.deck.eos_regions());
  if (rc == kE300Refused) return im.refused();
  const std::string name = rc == 0 ? item->text : std::string();
  if (name == "SRK") {
    rec.eos_code = 1;
  } else if (name == "PR") {
    rec.eos_code = prcorr ? 3 : 2;
  } else {
    return im.unreadable("EOS");
  }
  rec.has_eos = true;
  return true;
}

// The property readers, in the order the critical volumes need. TCRIT,
// PCRIT and MW are required: the final check names them when they are
// missing or unreadable.
bool read_properties(deck_import& im) {
  struct Step {
    void (*reader)(const e300_deck&, e300_fluid&, int&);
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
      {read_e300_bic, "BIC", {"BIC"}},
      {read_e300_composition,
       "the composition",
       {"ZMF", "ZMFVD", "XMF", "XMFVD", "YMF", "YMFVD", "ZI", "COMPVD", "NEI"}},
      {read_e300_wellstre, "WELLSTRE", {"WELLSTRE"}},
  };
  for (const Step& step : kSteps) {
    int rc = 0;
    step.reader(im.deck, im.rec, rc);
    if (rc == kE300NonFinite) {
      im.reason = std::string("A value of ") + step.keyword + " is not a finite number.";
      return false;
    }
    if (rc == kE300Refused) return im.refused();
    if (rc == 0 || step.variants.size() == 0) continue;
    int matched = -1, times = 0;
    if (e300_find_keyword(im.deck, step.variants, matched, times) == nullptr) {
      im.note_absent(std::string_view(step.keyword) == "the composition" ? "ZMF" : step.keyword,
                     step.variants);
      continue;
    }
    return im.unreadable(*(step.variants.begin() + matched));
  }
  return true;
}

// LBCCOEF, where the file sets the viscosity correlation's coefficients,
// and the equation's OMEGAA and OMEGAB.
bool read_model_constants(deck_import& im) {
  int lbc_status = 0;
  read_e300_lbccoef(im.deck, im.rec, lbc_status);
  if (lbc_status == kE300NonFinite) {
    im.reason = "A value of LBCCOEF is not a finite number.";
    return false;
  }
  if (lbc_status == kE300Refused) return im.refused();
  if (lbc_status != 0 && e300_find_keyword(im.deck, {"LBCCOEF"}) != nullptr)
    return im.unreadable("LBCCOEF");
  note_e300_omegas(im.deck, im.rec);
  return true;
}

// The notice: what the file does not give, then what the readers tell; and
// the critical Z-factors of the acentric factors where the file gives none.
void compose_notice(deck_import& im) {
  e300_fluid& rec = im.rec;
  const e300_deck& deck = im.deck;
  std::vector<std::string> notice;
  if (!im.absent.empty())
    notice.push_back("The file gives no " + im.absent + "; their defaults are used.");
  if (!im.eos_note.empty()) notice.push_back(im.eos_note);
  // A per-cell temperature is the file's own, but not a fluid's.
  if (!rec.has_t_res && e300_find_keyword(deck, {"TEMPI"}) != nullptr)
    notice.push_back(
        "The file's TEMPI (a temperature for each grid cell) is not read as the fluid's "
        "temperature.");
  // Included files the deck passed over where no fluid keyword can stand.
  notice.insert(notice.end(), deck.notices().begin(), deck.notices().end());
  if (!im.past_end.empty())
    notice.push_back("The file gives " + im.past_end +
                     " only after that END; their defaults are used.");
  notice.insert(notice.end(), rec.notes.begin(), rec.notes.end());
  if (!rec.further_regions.empty()) {
    std::string names;
    for (std::size_t i = 0; i < rec.further_regions.size(); ++i)
      names += (i == 0                                ? ""
                : i + 1 == rec.further_regions.size() ? " and "
                                                      : ", ") +
               rec.further_regions[i];
    notice.push_back("The file gives " + std::to_string(deck.eos_regions()) +
                     " equation-of-state regions (TABDIMS): " + names +
                     (rec.further_regions.size() == 1 ? " is" : " are") +
                     " taken from the first region's tables.");
  }
  if (!rec.z_oil_note.empty()) notice.push_back(rec.z_oil_note);
  if (!rec.has_zcrit)
    for (int i = 1; i <= rec.ncomp; ++i) rec.zcrit(i) = zc_from_acentric(rec.omega(i));
  for (const std::string& line : notice) rec.notice += (rec.notice.empty() ? "" : "|") + line;
}

bool all_values_finite(deck_import& im) {
  const e300_fluid& rec = im.rec;
  for (const DynVec<double>* v : {&rec.tc, &rec.pc, &rec.omega, &rec.mw, &rec.zcrit, &rec.vshift,
                                  &rec.z_oil, &rec.z_gas}) {
    if (!all_finite(*v)) {
      im.reason = "The file holds a value that is not a finite number.";
      return false;
    }
  }
  return true;
}

void parse_deck(const e300_lines& lines, e300_fluid& rec, std::string& reason, int& status) {
  status = -1;
  rec = e300_fluid();
  const e300_deck deck(lines);
  deck_import im{deck, rec, reason, {}, {}, {}};
  if (!open_deck(im) || !read_unit_set(im) || !read_grid_size(im) || !read_component_count(im))
    return;
  set_defaults(rec);
  if (!read_temperature(im) || !read_equation_of_state(im) || !read_properties(im) ||
      !read_model_constants(im))
    return;
  compose_notice(im);
  if (!all_values_finite(im)) return;
  status = 0;
}

// What ended an import that threw, for its refusal.
std::string failure_text(const std::string& what, const std::exception* e) {
  std::string why = "an unexpected failure";
  if (dynamic_cast<const std::bad_alloc*>(e) != nullptr)
    why = "there is not enough memory for it";
  else if (dynamic_cast<const std::length_error*>(e) != nullptr)
    why = "it holds a table too long to keep";
  else if (e != nullptr && *e->what() != '\0')
    why = e->what();
  return what + " could not be read: " + why + ".";
}

// Runs an import step; whatever it throws refuses the import (the record
// is then emptied, so that nothing half-read is of use).
template <typename Step>
void guarded(const std::string& what, e300_fluid& rec, std::string& reason, int& status,
             Step&& step) {
  try {
    step();
    return;
  } catch (const std::exception& e) {
    reason = failure_text(what, &e);
  } catch (...) {
    reason = failure_text(what, nullptr);
  }
  status = -1;
  rec = e300_fluid();
}

// The working copy as the program imports it: the deck read, then the
// check that the fluid can be used.
void import_copy(const e300_lines& lines, e300_fluid& rec, std::string& reason, int& status) {
  parse_deck(lines, rec, reason, status);
  if (status == 0 && !check_e300_fluid(rec, reason)) status = -1;
}

}  // namespace

void parse_e300(const e300_lines& lines, e300_fluid& rec, std::string& reason, int& status) {
  guarded("The file", rec, reason, status, [&] { import_copy(lines, rec, reason, status); });
}

void parse_e300_file(const std::filesystem::path& path, e300_fluid& rec, std::string& reason,
                     int& status) {
  guarded("The file " + path.filename().string(), rec, reason, status, [&] {
    e300_lines lines;
    e300_read_deck(path, lines, reason, status);
    if (status != 0) return;
    import_copy(lines, rec, reason, status);
  });
}

}  // namespace varnok
