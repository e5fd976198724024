// Values the project file does not take back. The reader refuses them (a
// value of the main body refuses the file, a value of a section is dropped
// or the section falls back, with a notice naming its line), and Save
// refuses to write them, through the same checks.
//
// Each check returns why the value is refused, as words that follow a
// place ("line 812: ", "component 3 (C7): "), or empty when it is taken.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/app_settings.h"
#include "project/characterization_section.h"
#include "project/project_file.h"

namespace varnok {

// Main body.
bool comp_tc_ok(double tc_k);
bool comp_pc_ok(double pc_atm);
bool comp_mw_ok(double mw);
std::string slimtube_refusal(const slimtube_config& s);

// Tagged sections.
std::string crit_visc_refusal(double mu_c);  // critical viscosity; 0: not given
std::string std_t_refusal(double t_k);
std::string std_p_refusal(double p_atm);
std::string pore_radius_refusal(double r_m);
std::string amount_refusal(double z);  // a mole amount
std::string finite_refusal(double v);

// Reservoir temperature and pressures are absolute: zero or below is no
// value, and so is one that F12.3 would write as zero.
inline constexpr double kMinResT = 1.0;    // K
inline constexpr double kMinResP = 0.001;  // atm
std::string res_t_refusal(double t_k);
std::string res_p_refusal(double p_atm);

// "[pvt_exp]": a list pressure (any pressure unit; all are absolute) and a
// separator temperature in K.
std::string pvt_pressure_refusal(double p);
std::string pvt_temperature_refusal(double t_k);

// Characterization section: entry k of the wizard's input as it stands.
std::string char_entry_refusal(const char_input_record& c, int k);

// The first thing in the stores of this layer that the reader would refuse
// (main body, characterization section, "[pvt_exp]" and the tagged
// sections), as a sentence for the user; empty when all of it would open.
std::string project_save_refusal();

}  // namespace varnok
