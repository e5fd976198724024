// Lohrenz-Bray-Clark viscosity: Stiel-Thodos dilute gas mixed by
// Herning-Zipperer plus a fourth-power polynomial in the reduced density.
// Units: T K, P atm, molar volume cm3/mol, density kg/m3, viscosity cP.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"
#include "thermo/lbc_coefficients.h"

namespace varnok {

// mode 1: fit the first min(m - 1, 5) coefficients to the measured points
// of viscosity_input's stored run (m points with mu_exp above 1e-8; t, p, z
// unused; status -1 when nothing can be fitted, else unchanged). Any other
// mode: viscosities mu(1..npts) at t(k), p(k) of the feed z (liquid when two
// phases form); status 0.
void lbc_viscosity(int mode, int nc, int npts, VecView<const double> t, VecView<const double> p,
                   VecView<const double> z, VecView<double> mu, int& status);

// Residual routine of the coefficient fit: calculated minus measured
// viscosity at each measured point of the stored run, with the trial
// coefficients x(1..n) written into lbc_coefficients.
void lbc_regression_residual(int m, int n, VecView<const double> x, VecView<double> fvec,
                             int& iflag);

// One phase x at t, p with EOS compressibility factor z_factor (out: the
// volume-shifted one).
void lbc_viscosity_eval(int nc, VecView<const double> x, double& z_factor, double t, double p,
                        double& mu);

// One phase x at t, p at its own root (the root of lowest Gibbs energy of x
// alone), without a flash: the viscosity of a phase a flash has already
// split off. A flash of such a phase may split it again (a water-bearing
// vapour into gas and water) and give another phase's viscosity.
void lbc_phase_viscosity_at_root(int nc, VecView<const double> x, double t, double p, double& mu);

// Slimtube cell routine with the standard coefficients: mode 0 sets up the
// per-component terms at t and slimtube_shift_table, other modes reuse them.
void lbc_phase_viscosity(int mode, int nc, VecView<const double> x, double& z_factor, double t,
                         double p, double& mu, double& density);

}  // namespace varnok
