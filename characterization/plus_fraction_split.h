// The plus fraction extended into single-carbon-number cuts by an
// exponential molar distribution with a logarithmic density trend, grouped
// into the program's pseudo-components of equal mass (or, for method 4,
// replaced by the gamma-distribution split), with the interaction
// parameters of every pair of groups.
#pragma once

#include <array>
#include <string>

#include "characterization/pseudo_properties.h"
#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kKijRefColumns = 40;

// Molar masses of the light cuts N2 .. C6, g/mol.
extern const Vec<double, kLightCuts> light_mw;

// Rows N2, CO2, H2S, methane by columns in cut numbering (1..11 the light
// components, 12 the C7+ cuts), for the SRK and the PR family.
using kij_reference_table = Mat<double, 4, kKijRefColumns>;
extern const kij_reference_table char_kij_reference_srk;
extern const kij_reference_table char_kij_reference_pr;

// z_n = exp(A + B n) over n = n_first..n_max (cut n + 5, molar masses from
// cut_mw) holding the mole fraction z_sum and the mass q_sum. A, B out;
// passes: Newton passes taken. status 0, or 101 when not converged.
void fit_exponential_distribution(int n_first, int n_max, double z_sum, double q_sum,
                                  const DynVec<double>& cut_mw, double& a, double& b, int& passes,
                                  int& status);

// status: 0; 100 no coefficient set for the equation of state; 101 the
// molar distribution, 102 the density trend did not converge; 103
// (kFailedSplit) the input gives no usable pseudo-components: method 3
// with program pseudo-components, method 4 with more than 29 of them, more
// pseudo-components than cuts, a failed gamma split, a result that is not
// a finite number or a component without a positive Tc, Pc and molar
// mass. Reads char_method and split_equal_mass of char_input.
void plus_fraction_split(int n_total, int& n_user_groups, int nplus, int nchrom, int use_chrom,
                         int est_density, char_cut_arrays& cuts, int n_grouped, int char_eos,
                         int use_kij, double& z_plus, double m_plus, double d_plus, double d_last,
                         CompVec& z_out, CompVec& tc_out, CompVec& pc_out, CompVec& omega_out,
                         CompVec& mw_out, CompMat& kij_out, CompVec& dens_out,
                         std::array<std::string, MAXNC>& names_out, int& status);

}  // namespace varnok
