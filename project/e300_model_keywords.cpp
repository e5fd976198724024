// The E300 keywords beside the fluid's table: the LBC viscosity
// coefficients (LBCCOEF), the temperature given cell by cell (TEMPI) and the
// per-component Omega constants (OMEGAA, OMEGAB), which the program's
// equation does not take.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "project/e300_import.h"
#include "project/e300_read_helpers.h"
#include "project/units.h"
#include "thermo/eos_setup.h"

namespace varnok {

using namespace e300_read;

namespace {

// Omega_a of SRK and of the Peng-Robinson forms, from the cubics' roots as
// the equation-of-state set-up forms them (Omega_b is in eos_setup.h).
constexpr double kOmegaASrk = 0.4274802335403414;
constexpr double kOmegaAPr = 0.4572355289213821;

constexpr int kLbcCount = 5;

// Half a unit of the last digit a number is written with: "0.45724" and
// "4.5724E-01" 5e-6, "12" 0.5. A value within it of a constant is that
// constant as far as the file can tell.
double half_last_digit(const std::string& text) {
  std::size_t exp = text.find_first_of("eEdDqQ");
  if (exp == std::string::npos) exp = text.find_first_of("+-", 1);
  const std::size_t mantissa = exp == std::string::npos ? text.size() : exp;
  const std::size_t dot = text.find('.');
  const long decimals = dot < mantissa ? static_cast<long>(mantissa - dot - 1) : 0;
  long power = 0;
  if (exp != std::string::npos) {
    const std::size_t digits = std::isalpha(static_cast<unsigned char>(text[exp])) ? exp + 1 : exp;
    power = std::strtol(text.c_str() + digits, nullptr, 10);
  }
  return 0.5 * std::pow(10.0, static_cast<double>(power - decimals));
}

std::string number_text(const char* format, double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string percent_text(double fraction) {
  const double pct = 100.0 * fraction;
  return number_text(pct >= 10.0 ? "%.0f" : "%.2g", pct) + " %";
}

}  // namespace

void e300_read::note_e300_omegas(const e300_deck& deck, e300_fluid& rec) {
  const bool srk = rec.eos_code == 1;
  const double constants[2] = {srk ? kOmegaASrk : kOmegaAPr, srk ? kOmegaBSrk : kOmegaBPr};
  const char* const keywords[2] = {"OMEGAA", "OMEGAB"};
  std::vector<std::string> departing, unreadable;
  double largest = 0.0;
  std::string worst;
  for (int k = 0; k < 2; ++k) {
    const e300_keyword* kw = e300_find_keyword(deck, {keywords[k]});
    if (kw == nullptr) continue;
    // The record's regions and refusals are not the import's: its values do
    // not reach the fluid.
    e300_fluid scratch;
    std::vector<double> v;
    if (first_record(*kw, deck.eos_regions(), scratch) != 0 ||
        kw->records.front().count > rec.ncomp || record_reals(kw->records.front(), v) != 0) {
      unreadable.push_back(kw->name);
      continue;
    }
    bool departs = false;
    int i = 1;
    for (const e300_item& item : kw->records.front().items) {
      const double x = item.null ? constants[k] : v[static_cast<std::size_t>(i - 1)];
      const double gap = std::fabs(x - constants[k]);
      if (!item.null && gap > half_last_digit(item.text) * (1.0 + 1e-9)) {
        departs = true;
        if (gap / constants[k] > largest) {
          largest = gap / constants[k];
          worst = kw->name + " of component " + std::to_string(i) + ", " + rec.names(i) + ": " +
                  item.text;
        }
      }
      i += static_cast<int>(item.repeat);
    }
    if (departs) departing.push_back(kw->name);
  }
  if (departing.empty() && unreadable.empty()) return;
  auto listed = [](const std::vector<std::string>& names) {
    return names.size() == 2 ? names[0] + " and " + names[1] : names[0];
  };
  std::string note;
  if (!departing.empty())
    note = listed(departing) + (departing.size() == 2 ? " depart" : " departs") +
           " from the equation's constants by up to " + percent_text(largest) + " (" + worst + ")";
  if (!unreadable.empty())
    note += (note.empty() ? "" : "; ") + listed(unreadable) + " cannot be read";
  note += "; the program's equation uses \u03a9a = " + number_text("%.5f", constants[0]) +
          " and \u03a9b = " + number_text("%.5f", constants[1]) + " for every component";
  if (!departing.empty()) note += "; phase behaviour will differ from the file's";
  rec.notes.push_back(note + ".");
}

void read_e300_lbccoef(const e300_deck& deck, e300_fluid& rec, int& status) {
  status = -1;
  const e300_keyword* kw = lookup(deck, {"LBCCOEF"}, rec);
  if (kw == nullptr) return;
  status = first_record(*kw, 1, rec);
  if (status != 0) return;
  const e300_record& r = kw->records.front();
  if (r.count > kLbcCount) {
    status = refuse(rec, kw->name + " holds " + std::to_string(r.count) +
                             " values where it takes " + std::to_string(kLbcCount) + ".");
    return;
  }
  std::vector<double> v;
  status = record_reals(r, v);
  if (status != 0) return;
  // A coefficient not given is the correlation's own, as the format has it.
  LbcCoefficients c = lbc_default_coefficients;
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isnan(v[k])) c(static_cast<int>(k) + 1) = v[k];
  std::string values;
  for (int k = 1; k <= kLbcCount; ++k) values += (k == 1 ? "" : ", ") + number_text("%g", c(k));
  std::string note = "The LBC viscosity coefficients a1 to a5 are " + kw->name + "'s: " + values;
  if (r.given() < kLbcCount)
    note += " (" + kw->name + " gives " + std::to_string(r.given()) + " of the " +
            std::to_string(kLbcCount) + "; the others are the correlation's own)";
  rec.notes.push_back(note + ".");
  rec.lbc = c;
  rec.has_lbc = true;
}

}  // namespace varnok
