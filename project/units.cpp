/*
 * Names the display units and converts values between them and the internal units: atm, kelvin,
 * cm3 per mole and kg per m3. Codes start at 1, and the converters leave a value unchanged for a
 * code they do not know. A change from one display unit to another goes through the internal unit,
 * both for the panel temperature and for the lists of pvt_exp. The panel handles and hooks are
 * shared globals that start as zero or null, meaning absent, so callers test them before use.
 */
#include "project/units.h"

#include <array>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "project/pvt_sim_input.h"

namespace varnok {
namespace {

// Unit names by code (entry k is code k).
constexpr std::array<std::string_view, 4> kTempLetters = {"K", "F", "C", "R"};
constexpr std::array<std::string_view, 4> kPressureNames = {"atm", "psi", "bar", "MPa"};
constexpr std::array<std::string_view, 3> kVolumeNames = {"m^3", "cm^3", "ft^3"};
constexpr std::array<std::string_view, 3> kMassNames = {"kg", "g", "lb"};
constexpr std::array<std::string_view, 3> kMoleNames = {"kmole", "g-mole", "lb-mole"};
// Both names state the same ratio of volumes, so a Bo value has the same number in either unit and
// needs no factor.
constexpr std::array<std::string_view, 2> kBoNames = {"Rm3/Sm3", "Rbl/Stb"};
constexpr std::array<std::string_view, 2> kBgNames = {"Rm3/Sm3", "Rcf/Stb"};
constexpr std::array<std::string_view, 2> kRsNames = {"Sm3/Sm3", "Scf/Stb"};

constexpr double kPsiPerAtm = 14.69595;
// Given the other way round from kPsiPerAtm: going to display units divides by this one but
// multiplies by that one.
constexpr double kAtmPerBar = 0.986923;
constexpr double kFiveNinths = 0.5555555555555556;
constexpr double kRcfPerRm3 = 5.614326;      // ft3/bbl: Rcf/Stb and Scf/Stb per m3/m3
constexpr double kCm3PerFt3 = 28316.846592;  // molar volume
constexpr double kM3PerFt3 = 0.02832;        // density keeps its own rounded constant
constexpr double kKgPerLb = 0.45359237;
constexpr double kMolPerLbMole = 453.59237;

// Code 1 is element 0; a code outside the table gives an empty name instead of reading past the
// end.
template <std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& table, int code) {
  return code >= 1 && code <= int(N) ? table[std::size_t(code - 1)] : std::string_view();
}

// M must be at least N. With five slots and four names the last slot stays an empty string.
template <std::size_t M, std::size_t N>
Vec<std::string, M> working_copy(const std::array<std::string_view, N>& table) {
  Vec<std::string, M> v;
  for (std::size_t k = 0; k < N; ++k) v.a[k] = std::string(table[k]);
  return v;
}

// Entries 1..21 of a list from one code to another, through the internal unit.
constexpr int kConvertedEntries = 21;

// Each element is both input and output, first holding atm and then the new unit: 100 bar becomes
// 98.6923 atm and then about 1450.38 psi.
void convert_pressures(Vec<double, kPvtListLen>& list, int from, int to) {
  for (int i = 1; i <= kConvertedEntries; ++i) {
    p_from_disp(from, list(i), list(i));
    p_to_disp(to, list(i), list(i));
  }
}

}  // namespace

// Changeable copies of the fixed tables; unit_name and unit_count read the tables, so altering a
// copy does not affect them.
Vec<std::string, 5> t_unit_letters = working_copy<5>(kTempLetters);
Vec<std::string, 5> p_unit_names = working_copy<5>(kPressureNames);
Vec<std::string, 2> bo_unit_names = working_copy<2>(kBoNames);
Vec<std::string, 2> bg_unit_names = working_copy<2>(kBgNames);
Vec<std::string, 2> rs_unit_names = working_copy<2>(kRsNames);

int panel_t_entry = 0;
int panel_p_entry = 0;
int panel_t_unit_list = 0;
int panel_p_unit_list = 0;
void (*convert_panel_pressure_hook)() = nullptr;
// A status of -1 from this hook means the grid could not be read and stops the unit change,
// whereas the settings store routines use -1 for success.
void (*read_crit_grid_hook)(int& status) = nullptr;
void (*redisplay_crit_grid)() = nullptr;

// Taken from the table sizes, so adding a name also widens the range that read_unit_code and the
// units dialog accept. The matching converter then needs a case of its own, or the new code would
// show internal values under the new name.
int unit_count(unit_kind kind) {
  switch (kind) {
    case unit_kind::temperature:
      return int(kTempLetters.size());
    case unit_kind::pressure:
      return int(kPressureNames.size());
    case unit_kind::volume:
      return int(kVolumeNames.size());
    case unit_kind::mass:
      return int(kMassNames.size());
    case unit_kind::moles:
      return int(kMoleNames.size());
    case unit_kind::bo:
      return int(kBoNames.size());
    case unit_kind::bg:
      return int(kBgNames.size());
    case unit_kind::rs:
      return int(kRsNames.size());
  }
  return 0;
}

std::string_view unit_name(unit_kind kind, int code) {
  switch (kind) {
    case unit_kind::temperature:
      return name_of(kTempLetters, code);
    case unit_kind::pressure:
      return name_of(kPressureNames, code);
    case unit_kind::volume:
      return name_of(kVolumeNames, code);
    case unit_kind::mass:
      return name_of(kMassNames, code);
    case unit_kind::moles:
      return name_of(kMoleNames, code);
    case unit_kind::bo:
      return name_of(kBoNames, code);
    case unit_kind::bg:
      return name_of(kBgNames, code);
    case unit_kind::rs:
      return name_of(kRsNames, code);
  }
  return {};
}

std::string_view shown_unit(unit_kind kind) {
  const app_settings_record& s = app_settings;
  switch (kind) {
    case unit_kind::temperature:
      return unit_name(kind, s.t_unit);
    case unit_kind::pressure:
      return unit_name(kind, s.p_unit);
    case unit_kind::volume:
      return unit_name(kind, s.v_unit);
    case unit_kind::mass:
      return unit_name(kind, s.m_unit);
    case unit_kind::moles:
      return unit_name(kind, s.n_unit);
    case unit_kind::bo:
      return unit_name(kind, s.bo_unit);
    case unit_kind::bg:
      return unit_name(kind, s.bg_unit);
    case unit_kind::rs:
      return unit_name(kind, s.rs_unit);
  }
  return {};
}

// Input and output may be the same variable, as in convert_pressures, because the input is read
// before the output is written. This holds for the three converters below too.
void p_to_disp(const int& code, const double& p_atm, double& p_disp) {
  const double p = p_atm;
  switch (code) {
    case 2:
      p_disp = p * kPsiPerAtm;
      break;
    case 3:
      p_disp = p / kAtmPerBar;
      break;
    case 4:
      // MPa goes by way of bar: 10 atm is 10.1325 bar and so 1.01325 MPa. The inverse in
      // p_from_disp uses the same constant, so a value survives the round trip apart from
      // rounding.
      p_disp = (p / kAtmPerBar) * 0.1;
      break;
    default:
      p_disp = p;
      break;
  }
}

void p_from_disp(const int& code, const double& p_disp, double& p_atm) {
  const double p = p_disp;
  switch (code) {
    case 2:
      p_atm = p / kPsiPerAtm;
      break;
    case 3:
      p_atm = p * kAtmPerBar;
      break;
    case 4:
      p_atm = (p * kAtmPerBar) * 10.0;
      break;
    default:
      p_atm = p;
      break;
  }
}

// Takes temperatures, not differences, because the offsets are applied: 288.15 K gives 15 C, 59 F
// or 518.67 R, but a difference of 10 K would come out as -263.15 in C.
void temp_to_disp(const int& code, const double& t_k, double& t_disp) {
  const double t = t_k;
  switch (code) {
    case 2:
      t_disp = (t - 273.15) * 1.8 + 32.0;
      break;
    case 3:
      t_disp = t - 273.15;
      break;
    case 4:
      t_disp = (t - 273.15) * 1.8 + 491.67;
      break;
    default:
      t_disp = t;
      break;
  }
}

void temp_from_disp(const int& code, const double& t_disp, double& t_k) {
  const double t = t_disp;
  switch (code) {
    case 2:
      t_k = (t - 32.0) * kFiveNinths + 273.15;
      break;
    case 3:
      t_k = t + 273.15;
      break;
    case 4:
      // Takes R to F with 459.67 and then follows the F formula: 518.67 becomes 59, then 27 above
      // freezing, 15 C and 288.15 K.
      t_k = (t - 459.67 - 32.0) * kFiveNinths + 273.15;
      break;
    default:
      t_k = t;
      break;
  }
}

double disp_p(double p_atm) {
  double out = 0.0;
  p_to_disp(app_settings.p_unit, p_atm, out);
  return out;
}

double disp_t(double t_k) {
  double out = 0.0;
  temp_to_disp(app_settings.t_unit, t_k, out);
  return out;
}

void bg_to_disp(const double& value, double& out) {
  out = value * (app_settings.bg_unit == 2 ? kRcfPerRm3 : 1.0);
}

void bg_from_disp(const double& value, double& out) {
  out = value / (app_settings.bg_unit == 2 ? kRcfPerRm3 : 1.0);
}

// Shares the Bg factor because both turn a ratio of m3 to m3 into cubic feet per barrel: 100
// Sm3/Sm3 is shown as 561.4326 Scf/Stb.
void rs_to_disp(const double& value, double& out) {
  out = value * (app_settings.rs_unit == 2 ? kRcfPerRm3 : 1.0);
}

void rs_from_disp(const double& value, double& out) {
  out = value / (app_settings.rs_unit == 2 ? kRcfPerRm3 : 1.0);
}

void molvol_to_disp(const int& n_code, const int& v_code, const double& v_cm3_mol, double& out,
                    std::string& label) {
  double v = v_cm3_mol;
  std::string text;
  switch (v_code) {
    case 1:
      v = v / 1e6;
      text = "m3/";
      break;
    case 2:
      text = "ccm/";
      break;
    case 3:
      v = v / kCm3PerFt3;
      text = "cft/";
      break;
    default:
      break;
  }
  switch (n_code) {
    case 1:
      v = v * 1000.0;
      text += "kmole";
      break;
    case 2:
      text += "mole";
      break;
    case 3:
      v = v * kMolPerLbMole;
      text += "lb-mole";
      break;
    default:
      break;
  }
  out = v;
  label = text;
}

// Unknown codes fall back to kg and m3 here, so the label is complete for any input. For 800
// kg/m3, code 2 for both gives 0.8 g/ccm and code 3 for both gives about 49.95 lb/cft.
void density_to_disp(const int& m_code, const int& v_code, const double& rho_kg_m3, double& out,
                     std::string& label) {
  double rho = rho_kg_m3;
  std::string text;
  switch (m_code) {
    case 2:
      rho = rho * 1000.0;
      text = "g/";
      break;
    case 3:
      rho = rho / kKgPerLb;
      text = "lb/";
      break;
    default:
      text = "kg/";
      break;
  }
  switch (v_code) {
    case 2:
      rho = rho * 1e-6;
      text += "ccm";
      break;
    case 3:
      rho = rho * kM3PerFt3;
      text += "cft";
      break;
    default:
      text += "m3";
      break;
  }
  out = rho;
  label = text;
}

// Needs prev_unit to hold the old temperature code and t_unit the new one, as apply_panel_unit
// arranges. With 15 in the entry and a change from C to F, task_t becomes 59. A second call with
// the same codes would convert the value again.
void convert_panel_temperature() {
  double shown = app_settings.task_t;
  if (panel_t_entry != 0) GMENQVALUESETTING(panel_t_entry, shown);
  double t_k = 0.0;
  temp_from_disp(app_settings.prev_unit, shown, t_k);
  temp_to_disp(app_settings.t_unit, t_k, app_settings.task_t);
  if (panel_t_entry != 0) GMSETVALUESETTING(panel_t_entry, app_settings.task_t);
}

// The lists carry their own unit codes, so this does not depend on prev_unit, and a repeated call
// changes nothing. A code of 0 means not yet set: the current unit is adopted and the numbers stay
// as they are.
void convert_pvt_sim_units() {
  if (!pvt_exp.defined) return;
  if (pvt_exp.list_p_unit == 0) pvt_exp.list_p_unit = app_settings.p_unit;
  if (pvt_exp.list_t_unit == 0) pvt_exp.list_t_unit = app_settings.t_unit;
  if (pvt_exp.list_p_unit == app_settings.p_unit && pvt_exp.list_t_unit == app_settings.t_unit)
    return;
  const int p_from = pvt_exp.list_p_unit, p_to = app_settings.p_unit;
  convert_pressures(pvt_exp.sep_p, p_from, p_to);
  convert_pressures(pvt_exp.cme_oil_p, p_from, p_to);
  convert_pressures(pvt_exp.dde_p, p_from, p_to);
  convert_pressures(pvt_exp.cvd_p, p_from, p_to);
  convert_pressures(pvt_exp.cme_gas_p, p_from, p_to);
  for (int i = 1; i <= kConvertedEntries; ++i) {
    temp_from_disp(pvt_exp.list_t_unit, pvt_exp.sep_t(i), pvt_exp.sep_t(i));
    temp_to_disp(app_settings.t_unit, pvt_exp.sep_t(i), pvt_exp.sep_t(i));
  }
  // Updated only after the loops, since the stage temperatures above still read list_t_unit as
  // their source unit.
  pvt_exp.list_p_unit = app_settings.p_unit;
  pvt_exp.list_t_unit = app_settings.t_unit;
}

// Hands out the storage inside feed_tables, not a copy, so writing through the pointer changes the
// shared table.
void oil_table_address(double*& address) { address = feed_tables.oil_compositions.data(); }

}  // namespace varnok
