// Cuts and groups of a characterization and the properties of each group:
// the light components from a table, the carbon-number cuts from
// correlations in molar mass and density, a group as the mass-weighted mix
// of its cuts.
//
// Cuts are numbered like the input rows: 1..11 N2 .. C6, then carbon
// number + 5 (C7 is cut 12) up to the last carbon number of the
// distribution.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kLightCuts = 11;

// The work arrays of one characterization run, for ncuts cuts.
struct char_cut_arrays {
  DynVec<double> cut_z;            // mole fraction of the cut
  DynVec<double> cut_mw;           // molar mass, g/mol
  DynVec<double> cut_dens;         // liquid density, g/cm3 (cuts 12 and up)
  DynVec<std::string> cut_names;   // "Nitrogen" .. "C6", "C7", "C8", ..
  DynVec<int> cut_group;           // group of the cut, 0 while unassigned
  CompIntVec group_size;           // cuts in group g
  DynMat<int> group_members;       // (g, n): the n-th cut of group g
};

// Takes the arrays for ncuts cuts, cleared, with the cut names.
void take_cut_arrays(int ncuts, char_cut_arrays& cuts);
void release_cut_arrays(char_cut_arrays& cuts);

struct light_component {
  std::string_view short_name;  // label in group names
  double tc;                    // critical temperature, K
  double pc;                    // critical pressure, atm
  double omega;                 // acentric factor
};
extern const std::array<light_component, kLightCuts> light_component_table;

// c1..c4 (Tc), d1..d5 (Pc), e1..e4 (m of the alpha function).
using cut_coefficients = std::array<double, 13>;
// Sets A (methods 1, 4 with SRK), B (1, 4 with PR), C (2, SRK), D (2, PR).
extern const std::array<cut_coefficients, 4> cut_correlation_sets;

// m of the most recent method-2 cut below 900 g/mol; persists across calls.
extern double m_ref_900;

// The acentric factor of the smaller root of the m(omega) relation of the
// family (eos_code 1 SRK, else PR); beyond the range of real roots the
// parabola's vertex.
double omega_from_m(int eos_code, double m);

// Tc (K), Pc (atm) and the acentric factor of carbon-number cut of molar
// mass mw (g/mol) and density rho (g/cm3) by method (1..4); updates m_ref_900
// for method 2.
void cut_critical_properties(int method, int eos_code, const cut_coefficients& coefficients,
                             double mw, double rho, double& tc, double& pc, double& omega);

// Properties of groups 1..n_groups; names of 16 characters. Reads
// char_method of char_input.
void pseudo_component_properties(int n_groups, const CompIntVec& group_size,
                                 const DynMat<int>& group_members, int eos_code,
                                 const DynVec<double>& cut_z, const DynVec<double>& cut_mw,
                                 const DynVec<double>& cut_dens,
                                 const cut_coefficients& coefficients, CompVec& z_out,
                                 CompVec& mw_out, CompVec& tc_out, CompVec& pc_out,
                                 CompVec& omega_out, CompVec& dens_out,
                                 const DynVec<std::string>& cut_names,
                                 std::array<std::string, MAXNC>& names_out, int n_user_groups);

}  // namespace varnok
