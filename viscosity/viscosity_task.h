// Task 12, the viscosity calculation: its input store, the runner, the
// result record read by the report, and the "[visc_data]" project section.
#pragma once

#include <string>

#include "core/arrays.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kViscMaxPoints = 40;
inline constexpr double kFtKcDefault = 7.9483;  // Kc of the friction theory
using ViscPointVec = Vec<double, kViscMaxPoints>;

struct viscosity_input_record {
  bool defined = false;         // the input is complete and the task may run
  bool compare_exp = false;     // measured viscosities are present
  bool plot_results = false;    // draw the result chart
  bool regress_exp = false;     // fit the model to the measured viscosities
  bool dde_mode = false;        // differential-depletion order
  int model = 1;                // 1 friction theory, 2 LBC
  int p_unit = 1;               // unit code of p (1 atm, 2 psi, 3 bar, 4 MPa); 0: display unit
  int npts = 0;                 // number of pressures
  double run_t = 0.0;           // temperature of the last run, K
  ViscPointVec p;               // pressures in p_unit, strictly decreasing
  ViscPointVec mu_exp;          // measured viscosities, cP (0 = not measured)
  double ft_kc = kFtKcDefault;  // Kc of the friction theory
  double ft_kc_default = kFtKcDefault;  // default Kc restored by the advanced dialog
  CompVec run_z;                        // feed of the last run, mole fractions
  ViscPointVec run_p_atm;               // pressures of the last run, atm
};

struct viscosity_results_record {
  int npts = 0;          // number of points
  bool compare = false;  // copy of compare_exp
  bool plot = false;     // copy of plot_results
  double t = 0.0;        // temperature, K
  CompVec z;             // feed; friction theory in differential-depletion order: last phase
  ViscPointVec p_atm;    // pressures, atm
  ViscPointVec mu_exp;   // measured viscosities, cP
  ViscPointVec mu_calc;  // calculated viscosities, cP
};

extern viscosity_input_record viscosity_input;
extern viscosity_results_record viscosity_results;

// Back to the initial values; called when a project is closed or a new one
// is made, so nothing of the old project's viscosity input survives.
void reset_viscosity_input();

// True while run_viscosity_calc runs with dde_mode set: the only time the
// models apply differential-depletion order (never for the experiments or
// the reports, which ask for one phase at a time).
bool viscosity_dde_in_force();

// Keeps the stored pressures in the current pressure display unit (only
// when the input is defined).
void convert_visc_pressures();

// The calculation of task 12 at t (K) for the feed z (nc mole fractions,
// not changed). status: 0, or 1 for a model code other than 1 or 2
// (message_buffer holds the text).
void run_viscosity_calc(int nc, double t, const CompVec& z, int& status);
// The same for the first npts stored pressures (0..40) in place of the
// stored count, which stays; the coefficient fit uses that count too.
void run_viscosity_calc(int nc, double t, const CompVec& z, int& status, int npts);

// The "[visc_data]" section. The reader starts just after the tag record;
// status 0 when the section was read whole (defined true); 2 when points
// with a pressure at or below 0 or a negative viscosity were dropped
// (defined true, the others kept, section_note says how many and
// value_refusals where); otherwise the read status or 1 for a count, model or unit code
// out of range (defined false).
void read_visc_data(RecordSource& src, int& status);
// Writes the section, tag included, when the input is defined.
void write_visc_data(RecordWriter& out);
// Why the section would not take a point back (pressure in any unit, all
// absolute; viscosity in cP, 0 not measured); empty when it would.
std::string visc_point_refusal(double p, double mu);
// Why the section as it stands would not read back whole, as a sentence
// for the user; empty when it would or when it is not written.
std::string visc_input_refusal();

}  // namespace varnok
