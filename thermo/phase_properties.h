// Phase properties from an equation-of-state result: volume-translated
// density, parachors and the Macleod-Sugden interfacial tension.
// Units: T K, P atm, molar volume cm3/mol, density kg/m3, molar density
// mol/cm3, interfacial tension mN/m.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Peneloux shift on or off; set by the "Peneloux correction" dialog and the
// PVT-simulation toggle, not saved with the project.
extern bool use_volume_translation;

// Per-component shifts c_i (cm3/mol) of the slimtube's density routine,
// filled by the slimtube viscosity set-up.
extern CompVec slimtube_shift_table;

// Peneloux shift (cm3/mol) of an amount (mol) of component i as
// volume_translated_density takes it: 0 with the shift off or under a model
// without one.
double volume_shift(int i, double amount);

// Shifted molar volume, molar mass and density of one phase; x is used as
// given (not normalised); z_factor in: EOS compressibility factor, out:
// V/(R T/P). A shift that leaves no positive finite volume is a failed
// property: status 1, density, volume and z_factor 0 (molar_mass is valid).
void volume_translated_density(int nc, VecView<const double> x, double& z_factor, double t,
                               double p, double& density, double& molar_mass, double& volume,
                               int& status);
void volume_translated_density(int nc, VecView<const double> x, double& z_factor, double t,
                               double p, double& density, double& molar_mass, double& volume);

// The same with the shifts of slimtube_shift_table.
void phase_density(int nc, VecView<const double> x, double& z_factor, double t, double p,
                   double& density, double& molar_mass, double& volume, int& status);
void phase_density(int nc, VecView<const double> x, double& z_factor, double t, double p,
                   double& density, double& molar_mass, double& volume);

// Rewrites fluid.parachor for components 1..app_settings.ncomp.
void estimate_parachors();

// sigma = |sum parachor_i (rho_x x_i - rho_y y_i)|^4, mN/m; rho in mol/cm3.
void ift_macleod_sugden(int nc, VecView<const double> x, double rho_x, VecView<const double> y,
                        double rho_y, double& sigma);

}  // namespace varnok
