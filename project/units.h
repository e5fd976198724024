// Display units: the unit codes' names and the conversions between the
// internal units (K, atm, cm3/mol, kg/m3, Rm3/Sm3, Sm3/Sm3) and the units the
// user sees. The conversions never fail; a code outside its range (0, 7, ...)
// leaves a pressure or temperature unchanged. The output may be the input
// variable itself.
#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"

namespace varnok {

// Kinds of unit code kept in app_settings.
enum class unit_kind { temperature, pressure, volume, mass, moles, bo, bg, rs };

// Number of codes of a kind (temperature 4, pressure 4, volume 3, ...).
int unit_count(unit_kind kind);
// Name of code `code` of a kind, as the lists and labels show it ("K",
// "psi", "cm^3", "lb-mole", "Rbl/Stb", ...); blank outside 1..unit_count.
std::string_view unit_name(unit_kind kind, int code);
// Name of the code of a kind that app_settings holds now (t_unit, p_unit,
// ...): the one text every unit label and report head is built from; blank
// for a code outside 1..unit_count.
std::string_view shown_unit(unit_kind kind);

// Working copies used to label panel values: t_unit_letters(k) and
// p_unit_names(k) for the codes 1..4 and a blank fifth entry; the volume-ratio
// names for codes 1..2.
extern Vec<std::string, 5> t_unit_letters;
extern Vec<std::string, 5> p_unit_names;
extern Vec<std::string, 2> bo_unit_names;
extern Vec<std::string, 2> bg_unit_names;
extern Vec<std::string, 2> rs_unit_names;

// Pressure: atm <-> display unit of `code` (1 atm, 2 psi, 3 bar, 4 MPa).
void p_to_disp(const int& code, const double& p_atm, double& p_disp);
void p_from_disp(const int& code, const double& p_disp, double& p_atm);
// Temperature: K <-> display unit of `code` (1 K, 2 degF, 3 degC, 4 degR).
void temp_to_disp(const int& code, const double& t_k, double& t_disp);
void temp_from_disp(const int& code, const double& t_disp, double& t_k);
// A pressure (atm) or temperature (K) in the display unit of app_settings.
double disp_p(double p_atm);
double disp_t(double t_k);

// Bg (Rm3/Sm3) and Rs (Sm3/Sm3) by app_settings.bg_unit and .rs_unit.
void bg_to_disp(const double& value, double& out);
void bg_from_disp(const double& value, double& out);
void rs_to_disp(const double& value, double& out);
void rs_from_disp(const double& value, double& out);

// Molar volume from cm3/mol, with its label ("m3/kmole", "cft/lb-mole", ...).
void molvol_to_disp(const int& n_code, const int& v_code, const double& v_cm3_mol, double& out,
                    std::string& label);
// Density from kg/m3, with its label ("kg/m3", "g/ccm", "lb/cft", ...).
void density_to_disp(const int& m_code, const int& v_code, const double& rho_kg_m3, double& out,
                     std::string& label);

// Links to the main panel, set by the user interface when it builds the
// panel; a handle of 0 or a null routine is skipped.
extern int panel_t_entry;      // the task temperature value entry
extern int panel_p_entry;      // the task pressure value entry
extern int panel_t_unit_list;  // the temperature unit drop-down list
extern int panel_p_unit_list;  // the pressure unit drop-down list
extern void (
    *convert_panel_pressure_hook)();   // re-expresses the panel pressure (p_unit, prev_unit)
extern void (*read_crit_grid_hook)(int& status);  // reads the "Critical prop." grid back; -1 failed
extern void (*redisplay_crit_grid)();  // shows the grid again in the current units

// Re-expresses the panel temperature after t_unit changed from prev_unit;
// the result is stored as task_t. Without a panel entry, task_t itself is
// re-expressed.
void convert_panel_temperature();

// Re-expresses the stored PVT-simulation lists (entries 1..21) in the
// current p_unit and t_unit, when the input is defined.
void convert_pvt_sim_units();

// First element of the oil composition table (oil 1, component 1; 40 values
// per oil, column after column).
void oil_table_address(double*& address);

}  // namespace varnok
