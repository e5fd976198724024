#include "project/e300_export.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "project/e300_import.h"
#include "project/project_file.h"
#include "project/units.h"
#include "project/value_floors.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

struct UnitSet {
  const char* header;   // 8 characters
  const char* keyword;  // 8 characters
  int t_code;           // temp_to_disp code of RTEMP
  const char* t_label;
  int tc_code;  // temp_to_disp code of TCRIT
  const char* tc_label;
  int p_code;           // p_to_disp code of PCRIT
  const char* p_label;  // 7 characters
};

// Deck parsers know the fourth set only as "PVT-M"; the import still reads
// the "PVTM" of files written before.
constexpr UnitSet kSets[] = {
    {"(Metric)", "METRIC  ", 3, "(C)", 1, "(K)", 3, "(Barsa)"},
    {"(Field) ", "FIELD   ", 2, "(F)", 4, "(R)", 2, "(Psia) "},
    {"(Lab)   ", "LAB     ", 3, "(C)", 1, "(K)", 1, "(Atma) "},
    {"(PVT-M) ", "PVT-M   ", 3, "(C)", 1, "(K)", 1, "(Atma) "},
};

// How far a value read back may lie from the stored one: about four
// significant digits.
constexpr double kE300ReadBackTolerance = 5e-4;

// How the import reads a written number back: the stored value it makes of
// it, and the range it takes (none: any value).
struct ReadBack {
  std::function<double(double)> stored = [](double v) { return v; };
  std::function<bool(double)> taken = nullptr;
};

// The text of a value written in its field w.d, with the digits the value
// needs: the first of w.d, w.(d+1), ... (while the value fits the width)
// and then exponent forms of more and more digits that the import reads
// back within kE300ReadBackTolerance of the stored value, and inside the
// range it takes where the value is inside it (1.49996 is not 1.5000, a Zc
// of 0.00004 not 0.0000). A value that fits no form stays in w.d.
std::string value_text(double stored, double written, int w, int d, const ReadBack& back) {
  const bool in_range = !back.taken || back.taken(stored);
  const auto carries = [&](const std::string& text) {
    const std::size_t at = text.find_first_not_of(' ');
    double read = 0.0;
    if (at == std::string::npos || text.find('*') != std::string::npos ||
        parse_fortran_real(std::string_view(text).substr(at), 0, read) != 0)
      return false;
    const double s = back.stored(read);
    if (!(std::fabs(s - stored) <= kE300ReadBackTolerance * std::fabs(stored))) return false;
    return !back.taken || !in_range || back.taken(s);
  };
  std::string f = fmt_f(written, w, d);
  // A value too wide for its field is written wider, never as asterisks.
  if (f.find('*') != std::string::npos) f = fmt_f(written, 0, d);
  if (carries(f)) return f;
  for (int more = d + 1; more <= 17; ++more) {
    const std::string g = fmt_f(written, w, more);
    if (g.find('*') != std::string::npos) break;
    if (carries(g)) return g;
  }
  for (int digits = 1; digits <= 16; ++digits) {
    std::string e = fmt_es(written, digits + 9, digits);
    e.erase(0, e.find_first_not_of(' '));
    if (carries(e)) return std::string(e.size() < std::size_t(w) ? w - e.size() : 0, ' ') + e;
  }
  return f;
}

// A value's text after what the line holds already. A value that fills its
// whole field (a negative coefficient in 8.5) gets a blank in front, or a
// reader would take it and the value before it for one word.
std::string number_field(const std::string& line, double stored, double written, int w, int d,
                         const ReadBack& back) {
  std::string f = value_text(stored, written, w, d, back);
  if (!line.empty() && !f.empty() && f.front() != ' ') f.insert(0, 1, ' ');
  return f;
}

// Values four to a line; `last` is written straight after the final value.
// written[k] is stored[k] in the file's unit.
void four_per_line(std::vector<std::string>& out, const std::vector<double>& stored,
                   const std::vector<double>& written, int w, int d, const ReadBack& back,
                   const std::string& last = {}) {
  std::string line;
  for (std::size_t k = 0; k < stored.size(); ++k) {
    line += number_field(line, stored[k], written[k], w, d, back);
    if (k + 1 == stored.size()) line += last;
    if ((k + 1) % 4 == 0 || k + 1 == stored.size()) {
      out.push_back(line);
      line.clear();
    }
  }
}

void four_per_line(std::vector<std::string>& out, const std::vector<double>& values, int w, int d,
                   const ReadBack& back, const std::string& last = {}) {
  four_per_line(out, values, values, w, d, back, last);
}

// A name the importer reads back as one word stays bare; others are quoted.
std::string name_item(const std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t");
  const std::size_t last = name.find_last_not_of(" \t");
  const std::string n =
      first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  const bool plain =
      !n.empty() && n.find_first_of(" \t,/'\"*") == std::string::npos && n.rfind("--", 0) != 0;
  if (plain) return n;
  const char q = n.find('\'') == std::string::npos ? '\'' : '"';
  return q + n + q;
}

std::vector<double> column(int n, auto&& value) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = value(i);
  return v;
}

}  // namespace

bool e300_eos_exportable(int eos_code) { return eos_code >= 1 && eos_code <= 3; }

void build_e300_records(const std::vector<std::string>& names, int unit_set,
                        std::vector<std::string>& records, int& status) {
  status = -1;
  records.clear();
  const int eos = app_settings.eos_code;
  if (unit_set < 1 || unit_set > 4 || !e300_eos_exportable(eos)) return;
  if (app_settings.ncomp < 1 || app_settings.ncomp > MAXNC) return;
  const UnitSet& u = kSets[unit_set - 1];
  const int n = app_settings.ncomp;
  auto& r = records;
  const std::string count = fmt_i(n, 4) + "/";

  r.insert(r.end(), {"",
                     "",
                     std::string("-- Fluid data exported from Varnok ") + u.header + " --",
                     "",
                     u.keyword,
                     "",
                     "-- Belongs in RUNSPEC section --",
                     "",
                     "COMPS",
                     count,
                     "",
                     "",
                     "-- Belongs in PROPS section --",
                     "",
                     "-- Number of components --",
                     "NCOMPS",
                     count,
                     "",
                     "-- Equation of state --",
                     "EOS"});
  r.push_back(eos == 1 ? "  SRK/" : "  PR/");
  if (eos == 3) r.insert(r.end(), {"", "PRCORR"});

  double t_k = 0.0, t_out = 0.0;
  temp_from_disp(app_settings.t_unit, app_settings.task_t, t_k);
  temp_to_disp(u.t_code, t_k, t_out);
  // The readers' conversions and ranges, by the import's unit set.
  const bool field = unit_set == kE300ExportField;
  const ReadBack any;
  const ReadBack rtemp{[field](double t) {
                         double k = 0.0;
                         temp_from_disp(field ? 2 : 3, t, k);
                         return k;
                       },
                       [](double k) { return k > 0.0; }};
  const ReadBack tcrit{[field](double t) { return field ? e300_rankine_to_kelvin(t) : t; },
                       comp_tc_ok};
  const ReadBack pcrit{[u](double p) {
                         double atm = 0.0;
                         p_from_disp(u.p_code, p, atm);
                         return atm;
                       },
                       comp_pc_ok};
  const ReadBack molar_mass{[](double m) { return m; }, comp_mw_ok};
  const ReadBack zc{[](double z) { return z; }, [](double z) { return z > 0.0 && z < kMaxCompZc; }};
  const ReadBack fraction{[](double z) { return z; },
                          [](double z) { return z >= 0.0 && z <= 1.0; }};
  r.insert(r.end(),
           {"", std::string("-- Reservoir temperature ") + u.t_label + " --", "RTEMP",
            value_text(t_k, t_out, 10, 3, rtemp) + "/", "", "-- Component names --", "CNAMES"});
  // Names the import reads back whole and distinct, by the rule it reads with.
  std::vector<std::string> fitted(names.begin(),
                                  names.begin() + std::min<std::ptrdiff_t>(n, std::ssize(names)));
  fitted.resize(static_cast<std::size_t>(n));
  fitted = e300_component_names(fitted);
  std::string line;
  int on_line = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string item = name_item(fitted[static_cast<std::size_t>(i - 1)]);
    if (on_line == 4 ||
        (on_line > 0 && line.size() + 2 + item.size() > static_cast<std::size_t>(kE300MaxLine))) {
      r.push_back(line);
      line.clear();
      on_line = 0;
    }
    line += (on_line > 0 ? "  " : "") + item;
    ++on_line;
  }
  if (on_line > 0) r.push_back(line);
  r.insert(r.end(),
           {"/", "", std::string("-- Critical temperature ") + u.tc_label + " --", "TCRIT"});
  four_per_line(r, column(n, [](int i) { return fluid.tc(i); }),
                column(n,
                       [&](int i) {
                         double v = 0;
                         temp_to_disp(u.tc_code, fluid.tc(i), v);
                         return v;
                       }),
                10, 3, tcrit);
  r.insert(r.end(), {"/", "", std::string("-- Critical pressure ") + u.p_label + " --", "PCRIT"});
  four_per_line(r, column(n, [](int i) { return fluid.pc(i); }),
                column(n,
                       [&](int i) {
                         double v = 0;
                         p_to_disp(u.p_code, fluid.pc(i), v);
                         return v;
                       }),
                10, 3, pcrit);
  r.insert(r.end(), {"/", "", "-- Acentric factor --", "ACF"});
  four_per_line(r, column(n, [](int i) { return fluid.omega(i); }), 10, 4, any);
  r.insert(r.end(), {"/", "", "-- Molecular weight (g/mole) --", "MW"});
  four_per_line(r, column(n, [](int i) { return fluid.mw(i); }), 10, 3, molar_mass);
  r.insert(r.end(), {"/", "", "-- Critical compressibility factor --", "ZCRIT"});
  four_per_line(r, column(n, [](int i) { return fluid.zcrit(i); }), 10, 4, zc);
  r.insert(r.end(), {"/", "", "-- Volume shift parameter --", "SSHIFT"});
  four_per_line(r, column(n, [](int i) { return fluid.vshift(i); }), 10, 4, any);
  r.insert(r.end(), {"/", "", "-- Parachor for IFT calculation (dynes^(1/4)*cm^(11/4)/moles --",
                     "PARACHOR"});
  // The file gets the correlation's parachors; the fluid keeps its own.
  const CompVec own = fluid.parachor;
  estimate_parachors();
  const std::vector<double> parachors = column(n, [](int i) { return fluid.parachor(i); });
  fluid.parachor = own;
  four_per_line(r, parachors, 10, 4, any);
  r.insert(r.end(), {"/", "", "-- Binary interaction coefficients --", "BIC"});
  for (int i = 2; i <= n; ++i) {
    line.clear();
    for (int j = 1; j < i; ++j) {
      const double k = fluid.kij(i, j);
      const std::string text = number_field(line, k, k, 8, 5, any);
      if (line.size() + text.size() > static_cast<std::size_t>(kE300MaxLine)) {
        r.push_back(line);
        line.clear();
        line = number_field(line, k, k, 8, 5, any);
      } else {
        line += text;
      }
    }
    r.push_back(line);
  }
  // ZMFVD is a PROPS keyword: a deck put together by the hints must pass a
  // parser's section check.
  r.insert(r.end(), {"/", "", "", "-- Belongs in PROPS section --", "", "-- Oil composition --",
                     "ZMFVD", "100.0"});
  const std::vector<double> oil =
      column(n, [](int i) { return feed_tables.oil_compositions(i, 1); });
  four_per_line(r, oil, 10, 4, fraction);
  r.push_back("1000.0");
  four_per_line(r, oil, 10, 4, fraction);
  r.insert(r.end(), {"/", "", "", "-- Belongs in SCHEDULE section --", "",
                     "-- Injection gas compositions --", "WELLSTRE"});
  const int n_gas = std::min(std::max(feed_tables.n_gas, 0), kMaxGas);
  for (int g = 1; g <= n_gas; ++g) {
    r.push_back(" Gas" + std::to_string(g));
    four_per_line(r, column(n, [g](int i) { return feed_tables.gas_compositions(i, g); }), 10, 4,
                  fraction, "/");
  }
  r.insert(r.end(), {"/", ""});
  status = 0;
}

std::string e300_records_refusal(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + "\n";
  e300_fluid back;
  std::string reason;
  int status = -1;
  parse_e300(e300_working_copy(text), back, reason, status);
  return status == 0 ? std::string() : reason;
}

}  // namespace varnok
