/*
 * Finds the first stored project value that the reader would turn down and puts the reason into
 * words. The small checks each judge one value and give back a lower-case reason without a place,
 * or an empty string when the value is taken. The larger ones walk the global stores, stop at the
 * first reason they meet and attach the place through one shared helper. A save check runs them in
 * a fixed order, main body first, because the component count tested there bounds the loops that
 * come later. The stores are read and left unchanged.
 */
#include "project/value_floors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "core/text_buffers.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "thermo/fluid_record.h"
#include "thermo/lbc_coefficients.h"

namespace varnok {

namespace {

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

// With no place, an empty reason comes back empty, so a check's result can be passed straight
// through as "accepted". With a place given, the result is non-empty even for an empty reason, so
// callers that name a place must test the reason first.
std::string sentence(std::string_view place, std::string why) {
  if (!place.empty()) return std::string(place) + ": " + why;
  if (!why.empty())
    why.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(why.front())));
  return why;
}

// Takes the 1-based component number that the rest of the code uses; the name list is indexed from
// 0, hence the i - 1.
std::string component(int i) {
  return "component " + std::to_string(i) + " (" +
         std::string(trim(fluid.comp_names[std::size_t(i - 1)])) + ")";
}

std::string Component(int i) { return sentence({}, component(i)); }

// The critical data, as the reader's floors have always been worded.
std::string component_refusal(int i) {
  const fluid_record& f = fluid;
  const std::string which = component(i);
  if (!comp_tc_ok(f.tc(i))) return "The critical temperature of " + which + " is below 1 K";
  if (!comp_pc_ok(f.pc(i))) return "The critical pressure of " + which + " is below 0.1 atm";
  if (!std::isfinite(f.omega(i))) return "The acentric factor of " + which + " is not a number";
  // A molar mass that is not a number fails this test but not the comparison with the upper limit,
  // so it gets the "below 1" wording; infinity gets the "above" one.
  if (!comp_mw_ok(f.mw(i))) {
    if (f.mw(i) > kMaxCompMw) return "The molecular weight of " + which + " is above 100000 g/mol";
    return "The molecular weight of " + which + " is below 1";
  }
  // The negated comparison catches a NaN, which would slip through a plain "at or above the limit"
  // test. Zero is taken, the upper limit itself is not.
  if (f.zcrit(i) < 0.0 || !(f.zcrit(i) < kMaxCompZc))
    return "The critical compressibility of " + which + " is outside 0 to 1.5";
  return {};
}

template <class Table>
std::string feed_refusal(const Table& table, int k, const std::string& name) {
  // Amounts need not add up to 1 or 100: the feed is taken when no entry is negative or NaN and
  // the sum is positive and finite. An infinite amount passes the entry test and is caught by the
  // sum.
  double sum = 0.0;
  for (int i = 1; i <= app_settings.ncomp; ++i) {
    if (!(table(i, k) >= 0.0)) return name + " holds a negative or unreadable amount";
    sum += table(i, k);
  }
  return positive_finite(sum) ? std::string() : name + " holds no component";
}

std::string main_body_refusal() {
  const app_settings_record& a = app_settings;
  // Must stay ahead of the loops below, which use ncomp as their bound on the component tables.
  if (a.ncomp < 1 || a.ncomp > MAXNC) return "The project holds no components";
  if (a.eos_code < 1 || a.eos_code > 5 || a.t_unit < 1 || a.t_unit > 4 || a.p_unit < 1 ||
      a.p_unit > 4)
    return "The equation of state or a unit is not set";
  if (!std::isfinite(a.task_t) || !std::isfinite(a.task_p))
    return "The task temperature or pressure is not a number";
  for (int i = 1; i <= a.ncomp; ++i)
    if (std::string why = component_refusal(i); !why.empty()) return why;
  // Reads the pairs with i > j, so for three components these are (2,1), (3,1) and (3,2); the
  // diagonal and the other triangle are not examined.
  for (int i = 2; i <= a.ncomp; ++i)
    for (int j = 1; j < i; ++j)
      if (!std::isfinite(fluid.kij(i, j)))
        return "An interaction parameter of " + component(i) + " is not a number";
  const feed_tables_record& ft = feed_tables;
  if (std::string why = feed_refusal(ft.oil_compositions, 1, "Oil 1"); !why.empty()) return why;
  // The gas count is checked before it drives the loop over the gas columns. Zero gases is
  // accepted, whereas Oil 1 must hold something.
  if (ft.n_gas < 0 || ft.n_gas > kMaxGas) return "The project holds more gases than it can keep";
  for (int g = 1; g <= ft.n_gas; ++g)
    if (std::string why = feed_refusal(ft.gas_compositions, g, "Gas " + std::to_string(g));
        !why.empty())
      return why;
  return sentence({}, slimtube_refusal(a.slimtube_cfg));
}

constexpr std::array<std::string_view, 11> kDefinedEntries = {
    "N2", "CO2", "H2S", "C1", "C2", "C3", "iC4", "nC4", "iC5", "nC5", "C6"};

// Entries 1 to 11 have fixed names; from 12 on, the carbon number is the entry number less 5, so
// entry 12 is C7 and entry 20 is C15.
std::string char_entry_name(int k) {
  if (k <= 11) return std::string(kDefinedEntries[std::size_t(k - 1)]);
  return "C" + std::to_string(k - 5);
}

// The entries the writer writes: the eleven defined components, and the
// others unless the user defined every component.
int char_entries_written(const char_input_record& c) {
  // Keeps both candidate last entries within the table, so that the caller's loop cannot run past
  // kCharEntries. When the counts do not fit, or no characterization was made, 0 is returned and
  // no entry is checked.
  const bool fits = c.n_grouped >= 0 && c.n_grouped <= kCharGroups && c.nplus >= 7 &&
                    c.nplus + 5 <= kCharEntries && c.nchrom + 6 <= kCharEntries;
  if (c.characterized != 1 || !fits) return 0;
  // For nplus 10 and nchrom 12 the candidates are entries 15 and 18, so 18 entries count, the last
  // being C13.
  return c.n_user_groups >= c.n_total ? 11 : std::max(c.nplus + 5, c.nchrom + 6);
}

std::string char_refusal() {
  const char_input_record& c = char_input;
  for (int k = 1; k <= char_entries_written(c); ++k)
    if (std::string why = char_entry_refusal(c, k); !why.empty())
      return sentence("The characterization input, " + char_entry_name(k), why);
  return {};
}

constexpr std::array<std::string_view, 4> kListNames = {
    "CME for an oil", "DDE for an oil", "CVD for gas/condensate", "CME for gas/condensate"};

std::string pvt_refusal() {
  const pvt_exp_record& e = pvt_exp;
  if (!e.defined) return {};
  // Code 0 is allowed for the list units, unlike the project's own units; the temperature
  // conversion below leaves a value with that code as it is.
  if (e.code < kPvtSeparator || e.code > kPvtCooling || e.list_p_unit < 0 || e.list_p_unit > 4 ||
      e.list_t_unit < 0 || e.list_t_unit > 4)
    return "The PVT-simulation experiment or its units are not set";
  const std::string place = "The PVT-simulation input, ";
  // Limits each stored count to the list length, so a negative count checks nothing and one that
  // is too large stays inside the list.
  auto count = [](int n) { return std::clamp(n, 0, kPvtListLen); };
  for (int i = 1; i <= count(e.pvt_counts(kPvtSeparator)); ++i) {
    const std::string stage = place + "separator stage " + std::to_string(i);
    if (std::string why = pvt_pressure_refusal(e.sep_p(i)); !why.empty())
      return sentence(stage, why);
    // The temperature is converted before the check because its zero depends on the unit: 0 degC
    // is about 273 K and is taken. Pressures need no conversion, since zero is the same point in
    // each absolute unit.
    double t_k = 0.0;
    temp_from_disp(e.list_t_unit, e.sep_t(i), t_k);
    if (std::string why = pvt_temperature_refusal(t_k); !why.empty()) return sentence(stage, why);
  }
  // The four list codes must be consecutive and in the order of kListNames, because the name is
  // picked by the distance from kPvtCmeOil.
  for (int code = kPvtCmeOil; code <= kPvtCmeGas; ++code) {
    const PvtList& list = *pvt_pressure_list(code);
    for (int i = 1; i <= count(e.pvt_counts(code)); ++i)
      if (std::string why = pvt_pressure_refusal(list(i)); !why.empty())
        return sentence(place + std::string(kListNames[std::size_t(code - kPvtCmeOil)]) +
                            ", point " + std::to_string(i),
                        why);
  }
  return {};
}

std::string section_refusal() {
  // The clamp keeps the loops inside the tables even if this were called without the main body
  // check before it.
  const int n = std::clamp(app_settings.ncomp, 0, MAXNC);
  const fluid_record& f = fluid;
  for (int k = 1; k <= 5; ++k)
    if (!std::isfinite(lbc_coefficients(k))) return "An LBC coefficient is not a number";
  for (int i = 1; i <= n; ++i) {
    if (!std::isfinite(f.vshift(i)))
      return "The volume shift of " + component(i) + " is not a number";
    if (!std::isfinite(f.parachor(i)))
      return "The parachor of " + component(i) + " is not a number";
    if (std::string why = crit_visc_refusal(f.crit_visc(i)); !why.empty())
      return sentence(Component(i), why);
  }
  const app_settings_record& a = app_settings;
  const auto in = [](int code, int count) { return code >= 1 && code <= count; };
  if (!in(a.bo_unit, 2) || !in(a.bg_unit, 2) || !in(a.rs_unit, 2) || !in(a.v_unit, 3) ||
      !in(a.n_unit, 3) || !in(a.m_unit, 3))
    return "A unit of the project is not set";
  // The measured temperature and saturation pressure share one flag, and the reservoir pressure
  // has its own. Without its flag a value is not looked at, so whatever the field holds cannot
  // block a save.
  if (res_specs.has_t_psat) {
    if (std::string why = res_t_refusal(res_specs.t_res); !why.empty()) return sentence({}, why);
    // The shared pressure check serves only as a yes or no here; its own words do not say which
    // pressure is meant.
    if (!res_p_refusal(res_specs.psat_exp).empty())
      return "The measured saturation pressure is below 0.001 atm";
  }
  if (res_specs.has_pres && !res_p_refusal(res_specs.p_res).empty())
    return "The reservoir pressure is below 0.001 atm";
  if (std::string why = std_t_refusal(app_settings.t_std); !why.empty()) return sentence({}, why);
  if (std::string why = std_p_refusal(app_settings.p_std); !why.empty()) return sentence({}, why);
  for (int i = 1; i <= n; ++i) {
    if (f.cid(i) < 0 || f.cid(i) > 40)
      return "The library code of " + component(i) + " is outside 0 to 40";
    // Amounts are checked one by one with no test of their sum, so an aqueous feed of all zeros is
    // accepted, unlike an oil or a gas.
    if (std::string why = amount_refusal(feed_tables.aqueous_compositions(i, 1)); !why.empty())
      return sentence("The aqueous feed, " + component(i), why);
  }
  return sentence({}, pore_radius_refusal(pore_radius));
}

}  // namespace

// The finite test matters for infinity, which would otherwise pass a check that has a lower limit
// alone.
bool comp_tc_ok(double tc_k) { return positive_finite(tc_k) && tc_k >= kMinCompTc; }
bool comp_pc_ok(double pc_atm) { return positive_finite(pc_atm) && pc_atm >= kMinCompPc; }
bool comp_mw_ok(double mw) { return positive_finite(mw) && mw >= kMinCompMw && mw <= kMaxCompMw; }

// The ranges of the slimtube dialog.
std::string slimtube_refusal(const slimtube_config& s) {
  // A NaN fails both comparisons, so this range test needs no separate finite test.
  auto fraction = [](double v) { return v >= 0.0 && v <= 1.0; };
  if (s.cells < 1 || s.cells > 10000) return "the number of slimtube cells is outside 1 to 10000";
  if (!fraction(s.sor)) return "the residual oil saturation is outside 0 to 1";
  if (!fraction(s.kroe) || !fraction(s.krge))
    return "an end-point relative permeability is outside 0 to 1";
  if (!positive_finite(s.vmax)) return "the maximum wave speed is at or below 0";
  if (!positive_finite(s.pvi)) return "the pore volumes injected are at or below 0";
  return {};
}

std::string finite_refusal(double v) {
  return std::isfinite(v) ? std::string() : "the value is not a number";
}

std::string crit_visc_refusal(double mu_c) {
  if (!std::isfinite(mu_c)) return "the critical viscosity is not a number";
  return mu_c < 0.0 ? "the critical viscosity is below 0" : std::string();
}

std::string std_t_refusal(double t_k) {
  return positive_finite(t_k) ? std::string() : "the standard temperature is at or below 0 K";
}

std::string std_p_refusal(double p_atm) {
  return positive_finite(p_atm) ? std::string() : "the standard pressure is at or below 0";
}

std::string pore_radius_refusal(double r_m) {
  return positive_finite(r_m) ? std::string() : "the pore radius is at or below 0 m";
}

std::string amount_refusal(double z) {
  // Tested first because a NaN is not below zero and would otherwise be accepted.
  if (!std::isfinite(z)) return "the amount is not a number";
  return z < 0.0 ? "the amount is negative" : std::string();
}

std::string res_t_refusal(double t_k) {
  return std::isfinite(t_k) && t_k >= kMinResT ? std::string()
                                               : "the reservoir temperature is below 1 K";
}

std::string res_p_refusal(double p_atm) {
  return std::isfinite(p_atm) && p_atm >= kMinResP ? std::string()
                                                   : "the pressure is below 0.001 atm";
}

std::string pvt_pressure_refusal(double p) {
  return positive_finite(p) ? std::string() : "the pressure is at or below 0";
}

std::string pvt_temperature_refusal(double t_k) {
  return positive_finite(t_k) ? std::string() : "the temperature is at or below 0 K";
}

// Amounts are never negative, molar masses lie between 0 and the
// component bound, and a density is given for every entry present when
// densities are given.
std::string char_entry_refusal(const char_input_record& c, int k) {
  if (std::string why = amount_refusal(c.cz(k)); !why.empty()) return why;
  // Molar mass and density are examined for entries 12 to nplus + 5 alone; with nplus 10 that is
  // 12 to 15, C7 to C10. Entries outside that range are judged by their amount.
  if (k < 12 || k > c.nplus + 5) return {};
  if (!std::isfinite(c.cmw(k)) || !(c.cmw(k) > 0.0)) return "the molar mass is at or below 0";
  if (c.cmw(k) > kMaxCompMw) return "the molar mass is above 100000 g/mol";
  // A nonzero est_density ends the check here, so stored densities are then not looked at.
  if (c.est_density != 0) return {};
  if (!std::isfinite(c.cdens(k)) || c.cdens(k) < 0.0) return "the density is negative";
  // A zero density is tolerated where the amount is zero as well, since that entry is not present
  // in the mixture.
  if (c.cz(k) > 0.0 && c.cdens(k) == 0.0) return "the density is missing";
  return {};
}

std::string project_save_refusal() {
  if (std::string why = main_body_refusal(); !why.empty()) return why;
  if (std::string why = char_refusal(); !why.empty()) return why;
  if (std::string why = pvt_refusal(); !why.empty()) return why;
  return section_refusal();
}

}  // namespace varnok
