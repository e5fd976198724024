// The C7+ part of a fluid as a three-parameter gamma distribution of molar
// mass, fitted to the measured cuts and split into pseudo-components of
// equal mass or at Gauss-Laguerre points, each with Soreide specific
// gravity and boiling point, Twu critical properties, Lee-Kesler or
// Kesler-Lee acentric factor and an interaction parameter with methane.
#pragma once

#include "core/arrays.h"

namespace varnok {

inline constexpr int kGammaFitCuts = 50;
// Status of a split that cannot give usable pseudo-components.
inline constexpr int kFailedSplit = 103;

// The fit state, shared with the residual function and the integrand.
struct gamma_fit_state {
  Vec<double, kGammaFitCuts> gamma_cut_z;     // mole fraction of fit cut i (whole fluid)
  Vec<double, kGammaFitCuts> gamma_cut_mw;    // molar mass of fit cut i, g/mol
  Vec<double, kGammaFitCuts> gamma_cut_dens;  // density of fit cut i, g/cm3
  double gamma_alpha = 0.0;                   // shape
  double gamma_beta = 0.0;                    // scale, g/mol
  double gamma_eta = 0.0;                     // origin (smallest molar mass), g/mol
  bool split_equal_mass = true;               // the split choice of the current call
};
extern gamma_fit_state gamma_fit;

// n_fit cuts (C7 .. C(nplus-1), then the plus fraction) split into n_pseudo
// pseudo-components: mole fraction (whole fluid), Tc K, Pc atm, acentric
// factor, molar mass g/mol, specific gravity, kij with methane. Reads the
// split choice from gamma_fit. status: 0, or kFailedSplit when n_fit is
// outside 1..50, n_pseudo below 1, the last equal-mass pseudo-component has
// no amount left, or a result is not a finite number.
void plus_fraction_gamma(int n_fit, int n_pseudo, VecView<const double> fit_z,
                         VecView<const double> fit_mw, VecView<const double> fit_dens,
                         VecView<double> z_out, VecView<double> tc_out, VecView<double> pc_out,
                         VecView<double> omega_out, VecView<double> mw_out, VecView<double> sg_out,
                         VecView<double> kij_c1_out, int& status);

// Residuals of the fit at x = (alpha, eta): the relative error of each cut's
// molar mass; stores alpha, beta and eta in gamma_fit. iflag is left alone.
void gamma_residual_cb(int m, int n, VecView<const double> x, VecView<double> fvec, int& iflag);

// M p(M) of the current distribution (0 at and below eta).
double gamma_mass_integrand(double mw);

// The two splits of the current distribution into n pseudo-components of
// total mole fraction sz and average molar mass mavg (g/mol). bounds_out:
// the upper molar-mass bounds of pseudo-components 1..n-1 (equal mass).
// status: kFailedSplit when the last equal-mass pseudo-component has no
// amount left.
void gamma_equal_mass_split(int n, double sz, double mavg, VecView<double> z_out,
                            VecView<double> mw_out, VecView<double> bounds_out, int& status);
void gamma_quadrature_split(int n, double sz, double mavg, VecView<double> z_out,
                            VecView<double> mw_out);

// Soreide normal boiling point (degR), Twu critical temperature (K) and
// pressure (atm), and the acentric factor, from molar mass (g/mol) and
// specific gravity.
void gamma_cut_properties(double mw, double sg, double& tb_rankine, double& tc, double& pc,
                          double& omega);

// Interaction parameter with methane of a pseudo-component of molar mass mw.
double methane_kij(double mw);

}  // namespace varnok
