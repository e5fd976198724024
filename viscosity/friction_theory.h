// One-parameter friction-theory viscosity: Chung dilute gas plus friction
// terms from the repulsive and attractive pressures of the current cubic.
// Arguments in K, atm and cP; inside, bar with R = 83.145 cm3 bar/(mol K).
#pragma once

#include <functional>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Viscosities mu(1..npts) of the composition z (nc, not changed) at t(k),
// p(k). mode 2: mu holds the measured viscosities on entry and Kc
// (viscosity_input.ft_kc) is fitted to the measured ones (above 1e-8)
// first. mode 3: z is a phase a flash has already split off and is taken as
// it is at every point (a flash of it may split it again and give another
// phase's viscosity). In differential-depletion order
// (viscosity_dde_in_force) each two-phase point's phase replaces the working
// composition; z_last, when given, receives the working composition at the
// end. status is 0.
void viscosity_friction_theory(int nc, int npts, int mode, VecView<const double> t,
                               VecView<const double> p, VecView<const double> z, VecView<double> mu,
                               int& status, CompVec* z_last = nullptr);

// The flash inside a pore, used above 1.1 atm when capillary_switch is on:
// (t K, p atm, z, pore radius m, x, y, beta in/out, phase_flag). The pore
// flash of the phase equilibrium unless a test puts another in; null puts
// the pore flash back.
using ft_pore_flash_fn = std::function<void(double t, double p, const CompVec& z, double radius,
                                            CompVec& x, CompVec& y, double& beta, int& phase_flag)>;
void set_ft_pore_flash(ft_pore_flash_fn fn);

}  // namespace varnok
