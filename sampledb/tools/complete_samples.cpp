// Completes the sample texts: reads resources/sample_fluids/src/fluidNN.txt,
// where a "?" stands for each value the laboratory tables do not give, fills
// those values and writes resources/sample_fluids/fluidNN.txt, and the list
// of every completed value to completed_values.md beside them.
//
// Carbon-number rows C8..C18: molar mass and density from the default
// single-carbon-number table, scaled linearly in carbon number to meet the
// fluid's own C7 and C19 rows; amounts falling exponentially in carbon
// number, each run of rows making up its pseudo-component's oil fraction
// (and, where a positive decay allows, its molar mass), the rows that no
// pseudo-component up to C19 covers sharing what the section total leaves.
//
// Experiment rows: pressures from the "[pvt_exp]" list of the experiment's
// kind where it holds the listed rows and exactly the missing pressures,
// otherwise evenly spaced between the listed rows. In a CME the relative
// volume and total density come from the program's own CME of the feed
// (the oil, or the oil mixed with its gas) over the whole row list, each
// column times a factor linear in pressure that meets the listed rows on
// either side; where that breaks the order of the listed rows, and in the
// other kinds, the columns are interpolated linearly in the first column.
// Every value is rounded to the decimals the listed rows of its column
// carry.
//
// Usage: complete_samples <folder of the sample texts> [fluid numbers...]
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "characterization/char_input.h"
#include "core/app_settings.h"
#include "experiments/cme.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "project/units.h"

namespace {

using Records = std::vector<std::string>;

std::vector<std::string> tokens(const std::string& record) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : record) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

double number(const std::string& record, std::size_t k = 0) {
  return std::stod(tokens(record).at(k));
}

bool open_values(const std::string& record) {
  for (const std::string& t : tokens(record))
    if (t == "?") return true;
  return false;
}

// The number form of the texts: 15 significant digits, fixed for 0.1 <= |x|
// < 1e15, otherwise d.ddddddddddddddddE+ddd; zero as 0.000000000000000E+000.
std::string fortran_g(double x) {
  char buf[64];
  const double a = std::fabs(x);
  if (a >= 0.1 && a < 1e15) {
    int k = int(std::floor(std::log10(a))) + 1;
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 15 - k), x);
    // Rounding may carry into a further digit (0.99999.. -> 1.0000..).
    std::string s = buf;
    const std::size_t digits = std::count_if(s.begin(), s.end(), ::isdigit) - (a < 1 ? 1 : 0);
    if (digits > 15 && s.find('.') != std::string::npos && s.back() == '0') s.pop_back();
    return s;
  }
  std::snprintf(buf, sizeof buf, "%.15E", x);
  std::string s = buf;
  const std::size_t e = s.find('E');
  std::string mant = s.substr(0, e);
  const char sign = s[e + 1];
  int exp = std::stoi(s.substr(e + 2));
  std::snprintf(buf, sizeof buf, "%sE%c%03d", mant.c_str(), sign, exp);
  return buf;
}

std::string record_of(const std::vector<std::string>& values) {
  std::string r;
  for (const std::string& v : values) r += (r.empty() ? " " : "  ") + v;
  return r;
}

// Decimals the written value carries as meaningful digits: trailing zeros
// and the noise past the tenth significant digit do not count.
int meaningful_decimals(const std::string& text) {
  const double v = std::stod(text);
  if (v == 0.0) return 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  std::string s = buf;
  if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
    const int e = int(std::floor(std::log10(std::fabs(v))));
    std::snprintf(buf, sizeof buf, "%.9e", v);
    std::string m = buf;
    m = m.substr(0, m.find('e'));
    while (!m.empty() && m.back() == '0') m.pop_back();
    const std::size_t dot = m.find('.');
    const int mdec = dot == std::string::npos ? 0 : int(m.size() - dot - 1);
    return std::max(0, mdec - e);
  }
  const std::size_t dot = s.find('.');
  return dot == std::string::npos ? 0 : int(s.size() - dot - 1);
}

double rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

struct Note {
  std::vector<std::string> lines;
};

// ---- carbon-number rows ------------------------------------------------

struct Pseudo {
  int first = 0, last = 0;  // carbon numbers
  double amount = 0.0;      // in the section's amount unit
  double mw = 0.0;          // g/mol
};

std::optional<std::pair<int, int>> carbon_range(const std::string& name) {
  static const std::regex re("^C(\\d+)-C?(\\d+)$");
  std::smatch m;
  if (!std::regex_match(name, m, re)) return std::nullopt;
  return std::make_pair(std::stoi(m[1]), std::stoi(m[2]));
}

// Amounts a_c = A exp(-b c), c in [c0, c1], summing to s; b solves the
// mole-weighted molar mass when target_mw is given and reachable.
std::vector<double> exponential_run(int c0, int c1, double s, const std::vector<double>& mw,
                                    std::optional<double> target_mw, double fallback_b,
                                    bool& mean_met) {
  auto amounts = [&](double b) {
    std::vector<double> a;
    double sum = 0.0;
    for (int c = c0; c <= c1; ++c) sum += std::exp(-b * (c - c0));
    for (int c = c0; c <= c1; ++c) a.push_back(s * std::exp(-b * (c - c0)) / sum);
    return a;
  };
  auto mean = [&](double b) {
    std::vector<double> a = amounts(b);
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m += a[i] * mw[i];
    return m / s;
  };
  mean_met = false;
  if (target_mw && c1 > c0) {
    // The mean falls as b grows; amounts fall with c for b > 0.
    double lo = 1e-6, hi = 5.0;
    if (mean(lo) > *target_mw && mean(hi) < *target_mw) {
      for (int it = 0; it < 200; ++it) {
        const double mid = 0.5 * (lo + hi);
        (mean(mid) > *target_mw ? lo : hi) = mid;
      }
      mean_met = true;
      return amounts(0.5 * (lo + hi));
    }
  }
  return amounts(fallback_b);
}

void complete_carbon_rows(Records& r, int fluid, Note& note) {
  std::size_t s = 0;
  while (s < r.size() && r[s].rfind("START CHAR", 0) != 0) ++s;
  if (s == r.size()) return;
  const std::size_t defined0 = s + 20, scn0 = s + 31, plus_row = s + 44;
  bool any = false;
  for (std::size_t i = scn0; i < plus_row; ++i) any = any || open_values(r[i]);
  if (!any) return;
  const int ncomp = std::stoi(tokens(r[1]).at(0));
  // Section amounts and their unit.
  double defined_sum = 0.0;
  for (std::size_t i = defined0; i < defined0 + 11; ++i) defined_sum += number(r[i]);
  const double a7 = number(r[scn0]), m7 = number(r[scn0], 1), d7 = number(r[scn0], 2);
  const double a19 = number(r[scn0 + 12]), m19 = number(r[scn0 + 12], 1),
               d19 = number(r[scn0 + 12], 2);
  const double plus = number(r[plus_row]);
  // The section total each fluid's characterization states; the oil
  // fractions of its pseudo-components are their rows' amounts divided by it.
  double total = 1.0;
  if (fluid == 5) total = 100.0;  // mole percent
  if (fluid == 6) total = 1.00001;
  if (fluid == 13) total = 1.000010000000011;
  const double scale = total;
  // Molar mass and density C7..C19.
  std::vector<double> mw(13), dens(13);
  auto def_mw = [](int c) { return varnok::default_scn_mw(c + 5); };
  auto def_d = [](int c) { return varnok::default_scn_density(c + 5); };
  const double fm7 = m7 / def_mw(7), fm19 = m19 / def_mw(19);
  const double fd7 = d7 / def_d(7), fd19 = d19 / def_d(19);
  for (int c = 7; c <= 19; ++c) {
    const double w = (c - 7) / 12.0;
    mw[c - 7] = rounded(def_mw(c) * (fm7 + w * (fm19 - fm7)), 1);
    dens[c - 7] = rounded(def_d(c) * (fd7 + w * (fd19 - fd7)), 4);
  }
  mw[0] = m7, mw[12] = m19, dens[0] = d7, dens[12] = d19;
  // Pseudo-components that end at or before C19.
  std::vector<Pseudo> pseudos;
  for (int i = 1; i <= ncomp; ++i) {
    const std::string name = tokens(r[9 + 2 * (i - 1)]).at(0);
    const auto range = carbon_range(name);
    if (!range || range->second > 19 || range->first < 7) continue;
    Pseudo p;
    p.first = range->first;
    p.last = range->second;
    p.amount = number(r[81 + (i - 1)]) * scale;
    p.mw = number(r[9 + 2 * (i - 1) + 1], 1);
    pseudos.push_back(p);
  }
  std::vector<double> a(13, 0.0);
  std::vector<bool> fixed(13, false);
  a[0] = a7, a[12] = a19, fixed[0] = fixed[12] = true;
  const double overall_b = std::log(a7 / a19) / 12.0;
  double covered = 0.0;
  std::vector<std::string> sums;
  for (const Pseudo& p : pseudos) {
    // Rows of the run still to fill.
    int c0 = p.first, c1 = p.last;
    double s_open = p.amount;
    double fixed_m = 0.0;
    if (c0 == 7) s_open -= a7, fixed_m += a7 * m7, c0 = 8;
    if (c1 == 19) s_open -= a19, fixed_m += a19 * m19, c1 = 18;
    std::vector<double> mws(mw.begin() + (c0 - 7), mw.begin() + (c1 - 7) + 1);
    const double target = (p.mw * p.amount - fixed_m) / s_open;
    bool met = false;
    const std::vector<double> run =
        exponential_run(c0, c1, s_open, mws, target, overall_b, met);
    for (int c = c0; c <= c1; ++c) a[c - 7] = run[c - c0], fixed[c - 7] = true;
    covered += p.amount;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "C%d-C%d make up the oil fraction of pseudo-component C%d-%d (%s)%s", p.first,
                  p.last, p.first, p.last, fortran_g(p.amount).c_str(),
                  met ? ", with its molar mass as their mean"
                      : "; its molar mass is out of reach of amounts falling with carbon number");
    sums.push_back(buf);
  }
  // Rows no such pseudo-component covers share what the total leaves.
  double fixed_sum = 0.0;
  for (int c = 7; c <= 19; ++c)
    if (fixed[c - 7]) fixed_sum += a[c - 7];
  const double leave = total - defined_sum - plus - fixed_sum;
  int open0 = 0, open1 = 0;
  for (int c = 8; c <= 18; ++c)
    if (!fixed[c - 7]) {
      if (!open0) open0 = c;
      open1 = c;
    }
  if (open0) {
    std::vector<double> mws(mw.begin() + (open0 - 7), mw.begin() + (open1 - 7) + 1);
    bool met = false;
    const std::vector<double> run =
        exponential_run(open0, open1, leave, mws, std::nullopt, overall_b, met);
    for (int c = open0; c <= open1; ++c) a[c - 7] = run[c - open0];
    char buf[256];
    std::snprintf(buf, sizeof buf, "C%d-C%d share what the section total leaves (%s)", open0,
                  open1, fortran_g(leave).c_str());
    sums.push_back(buf);
  } else if (std::fabs(leave) > 0.0) {
    // Every row is bound to a pseudo-component: the total holds, the last
    // run takes the difference.
    for (int c = 18; c >= 8; --c) {
      a[c - 7] += leave;
      char buf[256];
      std::snprintf(buf, sizeof buf,
                    "the written fractions leave %s of the section total; C%d takes it", 
                    fortran_g(leave).c_str(), c);
      sums.push_back(buf);
      break;
    }
  }
  std::ostringstream head;
  head << "- Fluid " << fluid << ": carbon-number rows C8-C18 (records " << scn0 + 2 << "-"
       << scn0 + 12 << "), section total " << (total > 1.5 ? std::string("100 (mole percent)") : fortran_g(total))
       << "; ";
  for (std::size_t i = 0; i < sums.size(); ++i) head << (i ? "; " : "") << sums[i];
  head << ".";
  note.lines.push_back(head.str());
  for (int c = 8; c <= 18; ++c) {
    if (a[c - 7] <= 0.0) {
      std::cerr << "fluid " << fluid << ": C" << c << " amount not positive\n";
    }
    r[scn0 + (c - 7)] = record_of({fortran_g(a[c - 7]), fortran_g(mw[c - 7]),
                                   fortran_g(dens[c - 7])});
  }
}

// ---- experiment rows ---------------------------------------------------

struct PvtLists {
  std::vector<std::vector<double>> lists;  // lists 2..5 in atm
};

PvtLists read_pvt_lists(const Records& r) {
  PvtLists out;
  std::size_t i = 0;
  while (i < r.size() && r[i].rfind("[pvt_exp]", 0) != 0) ++i;
  if (i == r.size()) return out;
  const int p_unit = int(number(r[i + 2]));
  std::size_t k = i + 4;
  const int n1 = int(number(r[k]));
  k += 1 + std::size_t(n1);
  for (int list = 2; list <= 5; ++list) {
    const int n = int(number(r[k]));
    std::vector<double> v;
    for (int j = 1; j <= n; ++j) {
      double atm = 0.0;
      varnok::p_from_disp(p_unit, number(r[k + std::size_t(j)]), atm);
      v.push_back(atm);
    }
    out.lists.push_back(v);
    k += 1 + std::size_t(n);
  }
  return out;
}

// A listed pressure (atm) and a list value converted to atm agree to the
// digits the list carries.
bool close_to(double a, double b) { return std::fabs(a - b) <= 2e-5 * std::fabs(b) + 1e-6; }

// The sample's fluid from its main body: critical data (Tc K, Pc atm),
// interaction parameters, volume shifts, the oil and the gases.
struct SampleFluid {
  int nc = 0, n_gas = 0;
  varnok::CompVec oil;
  std::vector<varnok::CompVec> gases;
};

SampleFluid set_up_fluid(const Records& r) {
  using varnok::fluid;
  SampleFluid s;
  s.nc = int(number(r[1]));
  const int t_unit = int(number(r[6])), p_unit = int(number(r[7]));
  for (int i = 1; i <= s.nc; ++i) {
    const std::string& a = r[9 + 2 * (i - 1)];
    const std::string& b = r[10 + 2 * (i - 1)];
    double tk = 0.0, patm = 0.0;
    varnok::temp_from_disp(t_unit, number(a, 1), tk);
    varnok::p_from_disp(p_unit, number(a, 2), patm);
    fluid.tc(i) = tk, fluid.pc(i) = patm;
    fluid.omega(i) = number(b), fluid.mw(i) = number(b, 1), fluid.zcrit(i) = number(b, 2);
    if (fluid.zcrit(i) < 1e-15) fluid.zcrit(i) = 0.29056 - 0.08775 * fluid.omega(i);
    fluid.cid(i) = 0;
    fluid.comp_flag(i) = 0;
  }
  std::vector<double> k;
  std::size_t i = 40;
  for (int row = 2; row <= s.nc; ++row)
    for (int rec = 0; rec < (row + 1) / 3; ++rec, ++i)
      for (const std::string& t : tokens(r[i])) k.push_back(std::stod(t));
  std::size_t n = 0;
  for (int a = 1; a <= s.nc; ++a) fluid.kij(a, a) = 0.0;
  for (int a = 2; a <= s.nc; ++a)
    for (int b = 1; b < a; ++b) fluid.kij(a, b) = fluid.kij(b, a) = k.at(n++);
  for (int a = 1; a <= s.nc; ++a) s.oil(a) = number(r[81 + std::size_t(a - 1)]);
  s.n_gas = int(number(r[81 + std::size_t(s.nc)]));
  s.gases.assign(std::size_t(s.n_gas), varnok::CompVec{});
  std::size_t g0 = 82 + std::size_t(s.nc);
  const std::size_t per = std::size_t((s.n_gas + 2) / 3);
  for (int a = 1; a <= s.nc; ++a) {
    std::vector<double> vals;
    for (std::size_t q = 0; q < per; ++q)
      for (const std::string& t : tokens(r[g0 + std::size_t(a - 1) * per + q]))
        vals.push_back(std::stod(t));
    for (int g = 0; g < s.n_gas; ++g) s.gases[std::size_t(g)](a) = vals.at(std::size_t(g));
  }
  std::size_t sh = 0;
  while (sh < r.size() && r[sh].rfind("[shift_data]", 0) != 0) ++sh;
  for (int a = 1; a <= s.nc; ++a) fluid.vshift(a) = number(r[sh + std::size_t(a)]);
  return s;
}

// The CME of the feed at t over the pressures (atm): relative volume and
// total density (kg/m3) per row, and the saturation pressure (atm); false
// when it does not run through.
bool simulated_cme(const SampleFluid& s, varnok::CompVec z, double t,
                   const std::vector<double>& p_rows, std::vector<double>& rel_vol,
                   std::vector<double>& density, double* p_sat_out = nullptr) {
  using namespace varnok;
  const int n = int(p_rows.size());
  if (n > kExpRows) return false;
  eos_setup(s.nc, 1, t);
  ExpVec p, p_phase, beta;
  for (int i = 1; i <= n; ++i) p(i) = p_rows[std::size_t(i - 1)];
  ExpIntVec phases;
  ExpTable x_rows, y_rows, table;
  double p_sat = 0.0, v_ref = 0.0;
  CompVec x_sat, y_sat;
  int gas_flag = 0, status = 0;
  simulate_cme(s.nc, z, t, n, p, p_phase, phases, x_rows, y_rows, beta, table, p_sat, v_ref,
               x_sat, y_sat, gas_flag, status);
  if (status != 0 || !(v_ref > 0.0)) return false;
  if (p_sat_out != nullptr) *p_sat_out = p_sat;
  double mw = 0.0;
  for (int i = 1; i <= s.nc; ++i) mw += z(i) * fluid.mw(i);
  rel_vol.assign(std::size_t(n), 0.0);
  density.assign(std::size_t(n), 0.0);
  for (int i = 1; i <= n; ++i) {
    rel_vol[std::size_t(i - 1)] = table(i, 11);
    density[std::size_t(i - 1)] = 1000.0 * mw / (table(i, 11) * v_ref);
    if (!std::isfinite(rel_vol[std::size_t(i - 1)]) || !(rel_vol[std::size_t(i - 1)] > 0.0))
      return false;
  }
  return true;
}

struct CmeFeed {
  const SampleFluid* fluid = nullptr;
  varnok::CompVec z;
  double t = 0.0;
  std::vector<int> codes;
};

void complete_experiment(Records& r, std::size_t row0, int rows, int cols, const PvtLists& pvt,
                         int kind, const CmeFeed* cme, int fluid, int exp_no, const std::string& title, Note& note) {
  std::vector<std::vector<std::optional<double>>> v{std::size_t(rows)};
  std::vector<std::vector<std::string>> text{std::size_t(rows)};
  bool any = false;
  for (int i = 0; i < rows; ++i) {
    text[i] = tokens(r[row0 + std::size_t(i)]);
    for (int j = 0; j < cols; ++j) {
      if (text[i].at(j) == "?") {
        v[i].push_back(std::nullopt);
        any = true;
      } else {
        v[i].push_back(std::stod(text[i][j]));
      }
    }
  }
  if (!any) return;
  // Decimals by column from the listed values.
  std::vector<int> dec(std::size_t(cols), 0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (v[i][j]) dec[j] = std::max(dec[j], meaningful_decimals(text[i][j]));
  // First column: a matching pvt list, else evenly spaced.
  std::vector<int> listed;
  for (int i = 0; i < rows; ++i)
    if (v[i][0]) listed.push_back(i);
  bool pressures_from_list = false;
  for (std::size_t g = 0; g + 1 < listed.size(); ++g) {
    const int i0 = listed[g], i1 = listed[g + 1];
    if (i1 - i0 < 2) continue;
    // A list that holds listed rows of this experiment and exactly as many
    // pressures between the two listed rows as are missing there.
    bool from_list = false;
    // The lists of the experiment's own kind: CME of the oil or of the gas,
    // differential depletion.
    std::vector<std::size_t> own;
    if (kind == 1) own = {0, 3};
    if (kind == 2) own = {1};
    for (std::size_t which : own) {
      if (which >= pvt.lists.size()) continue;
      const std::vector<double>& list = pvt.lists[which];
      bool holds_listed = false;
      for (int i : listed)
        for (double l : list) holds_listed = holds_listed || close_to(*v[i][0], l);
      if (!holds_listed) continue;
      const double hi = std::max(*v[i0][0], *v[i1][0]), lo = std::min(*v[i0][0], *v[i1][0]);
      std::vector<double> inside;
      for (double l : list)
        if (l < hi && l > lo && !close_to(l, hi) && !close_to(l, lo)) inside.push_back(l);
      if (int(inside.size()) != i1 - i0 - 1) continue;
      if (*v[i0][0] > *v[i1][0]) std::sort(inside.rbegin(), inside.rend());
      else std::sort(inside.begin(), inside.end());
      for (int i = i0 + 1; i < i1; ++i) v[i][0] = rounded(inside[std::size_t(i - i0 - 1)], dec[0]);
      from_list = true;
      pressures_from_list = true;
      break;
    }
    if (!from_list) {
      for (int i = i0 + 1; i < i1; ++i)
        v[i][0] = rounded(*v[i0][0] + (*v[i1][0] - *v[i0][0]) * (i - i0) / double(i1 - i0),
                          dec[0]);
    }
  }
  // A CME whose listed rows pass relative volume 1 in a gap gets its
  // saturation row there: the open row nearest the program's own saturation
  // pressure of the feed takes that pressure and relative volume 1, and the
  // experiment is completed again around it.
  if (cme && cols == 3 && cme->codes.at(1) == 5 && cme->codes.at(2) == 3) {
    bool has_saturation_row = false;
    for (int i = 0; i < rows; ++i)
      has_saturation_row = has_saturation_row || (v[i][1] && std::fabs(*v[i][1] - 1.0) < 1e-12);
    std::vector<double> p_rows, rel_vol, density;
    for (int i = 0; i < rows; ++i) p_rows.push_back(*v[i][0]);
    double p_sat = 0.0;
    if (!has_saturation_row &&
        simulated_cme(*cme->fluid, cme->z, cme->t, p_rows, rel_vol, density, &p_sat)) {
      for (std::size_t g = 0; g + 1 < listed.size(); ++g) {
        const int i0 = listed[g], i1 = listed[g + 1];
        if (!v[i0][1] || !v[i1][1] || (*v[i0][1] - 1.0) * (*v[i1][1] - 1.0) >= 0.0) continue;
        if (i1 - i0 < 2 || (p_sat - *v[i0][0]) * (p_sat - *v[i1][0]) >= 0.0) continue;
        int nearest = i0 + 1;
        for (int i = i0 + 1; i < i1; ++i)
          if (std::fabs(*v[i][0] - p_sat) < std::fabs(*v[nearest][0] - p_sat)) nearest = i;
        r[row0 + std::size_t(nearest)] =
            record_of({fortran_g(rounded(p_sat, dec[0])), fortran_g(1.0), "?"});
        std::ostringstream line;
        line << "- Fluid " << fluid << ", experiment " << exp_no << " \"" << title << "\": row "
             << nearest + 1 << " (record " << row0 + std::size_t(nearest) + 1
             << ") is the saturation row: the program's own saturation pressure of the feed, "
                "relative volume 1.";
        note.lines.push_back(line.str());
        complete_experiment(r, row0, rows, cols, pvt, kind, cme, fluid, exp_no, title, note);
        return;
      }
    }
  }
  // Other columns: linear in the first column between the listed values.
  for (int j = 1; j < cols; ++j) {
    std::vector<int> known;
    for (int i = 0; i < rows; ++i)
      if (v[i][j]) known.push_back(i);
    for (std::size_t g = 0; g + 1 < known.size(); ++g) {
      const int i0 = known[g], i1 = known[g + 1];
      const double x0 = *v[i0][0], x1 = *v[i1][0];
      for (int i = i0 + 1; i < i1; ++i) {
        const double w = (*v[i][0] - x0) / (x1 - x0);
        v[i][j] = rounded(*v[i0][j] + w * (*v[i1][j] - *v[i0][j]), dec[j]);
      }
    }
  }
  // In a CME the mass stays: total density times relative volume is the
  // saturation density. Interpolated densities follow from that product
  // (interpolated between the listed rows) and the row's relative volume.
  if (cme && cols == 3 && cme->codes.at(1) == 5 && cme->codes.at(2) == 3) {
    std::vector<int> both;
    for (int i = 0; i < rows; ++i)
      if (text[i][1] != "?" && text[i][2] != "?") both.push_back(i);
    for (std::size_t g = 0; g + 1 < both.size(); ++g) {
      const int i0 = both[g], i1 = both[g + 1];
      const double c0 = *v[i0][1] * *v[i0][2], c1 = *v[i1][1] * *v[i1][2];
      for (int i = i0 + 1; i < i1; ++i) {
        if (text[i][2] != "?") continue;
        const double w = (*v[i][0] - *v[i0][0]) / (*v[i1][0] - *v[i0][0]);
        v[i][2] = rounded((c0 + w * (c1 - c0)) / *v[i][1], dec[2]);
      }
    }
  }
  // A CME: the simulated columns, each scaled by a factor linear in pressure
  // that meets the listed rows on either side; kept only when the rows then
  // keep the order of the listed ones.
  std::string how = "interpolated between the listed rows";
  if (cme) {
    std::vector<double> p_rows, rel_vol, density;
    for (int i = 0; i < rows; ++i) p_rows.push_back(*v[i][0]);
    if (simulated_cme(*cme->fluid, cme->z, cme->t, p_rows, rel_vol, density)) {
      auto trial = v;
      bool ordered = true;
      for (int j = 1; j < cols; ++j) {
        const int code = cme->codes.at(std::size_t(j));
        const std::vector<double>* sim = code == 5 ? &rel_vol : code == 3 ? &density : nullptr;
        if (!sim) continue;
        std::vector<int> known;
        for (int i = 0; i < rows; ++i)
          if (text[i][j] != "?") known.push_back(i);
        for (std::size_t g = 0; g + 1 < known.size(); ++g) {
          const int i0 = known[g], i1 = known[g + 1];
          const double f0 = *v[i0][j] / (*sim)[std::size_t(i0)];
          const double f1 = *v[i1][j] / (*sim)[std::size_t(i1)];
          for (int i = i0 + 1; i < i1; ++i) {
            const double w = (*v[i][0] - *v[i0][0]) / (*v[i1][0] - *v[i0][0]);
            trial[i][j] = rounded((*sim)[std::size_t(i)] * (f0 + w * (f1 - f0)), dec[j]);
          }
          // Between the two listed rows the column runs the way they do.
          const double d = *v[i1][j] - *v[i0][j];
          for (int i = i0; i < i1; ++i)
            if ((*trial[i + 1][j] - *trial[i][j]) * d < 0.0) ordered = false;
        }
      }
      if (ordered) {
        v = trial;
        how = "simulated (CME), scaled to the listed rows";
      } else {
        how = "interpolated between the listed rows (the simulated CME broke their order)";
      }
    } else {
      how = "interpolated between the listed rows (the simulated CME did not run through)";
    }
  }
  std::vector<int> done;
  for (int i = 0; i < rows; ++i) {
    bool was_open = false;
    std::vector<std::string> out;
    for (int j = 0; j < cols; ++j) {
      if (text[i][j] == "?") {
        was_open = true;
        out.push_back(fortran_g(v[i][j].value()));
      } else {
        out.push_back(text[i][j]);
      }
    }
    if (was_open) {
      r[row0 + std::size_t(i)] = record_of(out);
      done.push_back(i + 1);
    }
  }
  std::ostringstream line;
  line << "- Fluid " << fluid << ", experiment " << exp_no << " \"" << title << "\": rows ";
  for (std::size_t k = 0; k < done.size(); ++k) {
    std::size_t e = k;
    while (e + 1 < done.size() && done[e + 1] == done[e] + 1) ++e;
    line << (k ? ", " : "") << done[k];
    if (e > k) line << "-" << done[e];
    k = e;
  }
  line << " (records " << row0 + std::size_t(done.front()) << "-"
       << row0 + std::size_t(done.back()) << "): pressures "
       << (pressures_from_list ? "from the \"[pvt_exp]\" list of the same kind"
                               : "evenly spaced between the listed rows")
       << "; the other columns " << how << ".";
  note.lines.push_back(line.str());
}

void complete_experiments(Records& r, int fluid, Note& note) {
  std::size_t i = 0;
  while (i < r.size() && r[i].rfind("[Exp_data]", 0) != 0) ++i;
  if (i == r.size()) return;
  const PvtLists pvt = read_pvt_lists(r);
  const SampleFluid sample = set_up_fluid(r);
  const int count = int(number(r[i + 1]));
  std::size_t k = i + 2;
  for (int e = 1; e <= count; ++e) {
    const int kind = int(number(r[k]));
    CmeFeed feed;
    feed.fluid = &sample;
    feed.z = sample.oil;
    if (kind > 100) {
      // The oil mixed with a mole fraction x of one gas.
      const int gas = int(number(r[k + 1]));
      const double x = number(r[k + 1], 1);
      double oil_sum = 0.0, gas_sum = 0.0;
      for (int a = 1; a <= sample.nc; ++a)
        oil_sum += sample.oil(a), gas_sum += sample.gases.at(std::size_t(gas - 1))(a);
      for (int a = 1; a <= sample.nc; ++a)
        feed.z(a) = (1.0 - x) * sample.oil(a) / oil_sum +
                    x * sample.gases.at(std::size_t(gas - 1))(a) / gas_sum;
    }
    k += kind > 100 ? 2 : 1;
    const std::string title = r[k];
    feed.t = number(r[k + 1]);
    k += 2;  // title, temperature
    const int rows = int(number(r[k])), cols = int(number(r[k], 1));
    for (const std::string& t : tokens(r[k + 1])) feed.codes.push_back(std::stoi(t));
    k += 2;  // rows and columns, column codes
    const int base = kind > 100 ? kind - 100 : kind;
    const bool is_cme = base == 1 && !feed.codes.empty() && feed.codes[0] == 1;
    complete_experiment(r, k, rows, cols, pvt, base, is_cme ? &feed : nullptr, fluid, e, title,
                        note);
    k += std::size_t(rows) + 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  varnok::sim_quiet = true;
  // The settings of a new project that the simulations read.
  varnok::app_settings.ncomp = 15;
  varnok::app_settings.eos_code = 1;
  varnok::app_settings.env_p_start = 1.0;
  varnok::app_settings.env_p_max = 1000.0;
  if (argc < 2) {
    std::cerr << "usage: complete_samples <sample folder> [fluid numbers]\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::vector<int> fluids;
  for (int a = 2; a < argc; ++a) fluids.push_back(std::stoi(argv[a]));
  if (fluids.empty())
    for (int f = 1; f <= 13; ++f) fluids.push_back(f);
  Note note;
  int status = 0;
  for (int f : fluids) {
    char name[32];
    std::snprintf(name, sizeof name, "fluid%02d.txt", f);
    std::ifstream in(dir / "src" / name, std::ios::binary);
    if (!in) {
      std::cerr << "no raw text for fluid " << f << "\n";
      status = 1;
      continue;
    }
    Records r;
    std::string line;
    while (std::getline(in, line)) r.push_back(line);
    complete_carbon_rows(r, f, note);
    complete_experiments(r, f, note);
    for (const std::string& rec : r)
      if (open_values(rec)) {
        std::cerr << "fluid " << f << ": a value is still open: " << rec << "\n";
        status = 1;
      }
    std::ofstream out(dir / name, std::ios::binary);
    for (const std::string& rec : r) out << rec << '\n';
  }
  std::ofstream md(dir / "completed_values.md", std::ios::binary);
  md << "# Completed values of the sample texts\n\n"
        "Written by sampledb/tools/complete_samples from the texts in src/. These values are "
        "not laboratory data.\n\n";
  for (const std::string& l : note.lines) md << l << "\n";
  return status;
}
