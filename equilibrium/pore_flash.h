// Two-phase flash inside a pore of radius r: the vapour stands above the
// liquid by the capillary pressure Pcap = 2 sigma / r (Macleod-Sugden sigma
// of the two phases at their own pressures and volume-shifted densities).
// Units: T K, pressures atm, r m. The caller sets `fluid` up first.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// z: feed, normalised in place. Out: x liquid, y vapour, Zx, Zy their
// unshifted compressibility factors, Px, Py the phase pressures, beta the
// vapour fraction, flag 1 two phases, 0 one phase.
// A split has its liquid at P, except where the liquid-like stability trial
// found it with its vapour held at P, or no split with the liquid at P
// converges (held liquid, the default).
// status: 0 result found (one phase: x = y = z, beta 0, Px = Py = P);
// -1 the stability test found the feed unstable but no split was found (the
// last substitution ended on identical phases or on the feed itself); -2 the
// last substitution reached its pass limit (both with flag 0, Px = Py = P);
// 1 the radius is zero, negative or not finite: the result is the plain
// flash at P with Px = Py = P.
// held: the phase that stands at P. vapour: a gas in a cell at P, its
// liquid 2 sigma / r below; one phase where the feed at P passes the pore
// test of the saturation search (pore_feed_unstable) or no split with the
// vapour at P converges.
enum class pore_held { liquid, vapour };
void pore_flash(int nc, double t, double p, CompVec& z, double r, CompVec& x, CompVec& y,
                double& z_x, double& z_y, double& p_x, double& p_y, double& beta, int& flag,
                int& status, pore_held held = pore_held::liquid);

// Tangent-plane test of the feed against a trial phase standing at P plus
// (vapour trial) or minus (liquid trial) the capillary pressure: the Wilson
// vapour and liquid trials, then, where both leave the feed stable, the
// heaviest component nearly pure (a second liquid), on the side its
// density gives. flag 1 unstable: ln_k the start ln K-values and Px, Py the
// pressures of the unstable trial; flag 0 stable: ln_k all 0, Px and Py
// untouched.
void pore_stability(int nc, const CompVec& z, double t, double p, double r, CompVec& ln_k,
                    double& p_x, double& p_y, int& flag);

// Damped Newton on ln(beta y_i) and the ln of the solved pressure; mode 1
// holds Px and solves Py = Px + Pcap, mode 0 holds Py. Starts from y, beta,
// Px, Py. When that fails it starts again from the same point with a line
// search on the undamped Newton step, in the ln mole numbers of the smaller
// phase. The Jacobian is analytic under the cubic models and differenced
// under the others. status 0 converged, 1 not (identical phases at the
// start, the iteration limit, or a damping or factorisation that found no
// step).
void pore_flash_newton(int nc, double t, double p, const CompVec& z, double r, CompVec& x,
                       CompVec& y, double& z_x, double& z_y, double& p_x, double& p_y, double& beta,
                       int mode, int& flag, int& status);

// Phase pressures and unshifted compressibility factors of one evaluated
// point of the Newton.
struct pore_point {
  double p_x = 0.0, p_y = 0.0;  // liquid and vapour pressure, atm
  double z_x = 0.0, z_y = 0.0;  // their Z factors before the volume shift
};

// Residuals at u (nc + 2 values): F_i = ln f_x,i - ln f_y,i and
// F_nc+1 = Px + Pcap - Py; norm the sum of their squares; point the phase
// pressures and Z factors there. report is set to -1 (and F, norm, point
// left) when the two phases are identical.
void pore_flash_step(int nc, int mode, double t, double r, const CompVec& z,
                     VecView<const double> u, CompVec& x, CompVec& y, double& beta,
                     VecView<double> f, double& norm, pore_point& point, int& report);

// The same with the Jacobian dF_i/du_j, j = 1..nc + 1 (jac n x n, n = nc + 1),
// formed from the two phases' d ln phi/dn and d ln phi/dP and the
// derivatives of their molar densities in the capillary term. With
// liquid_vars u_1..u_nc are the logarithms of the liquid mole numbers
// instead of the vapour ones. False, with jac left, under a model whose
// fugacity routine gives no dP/dV (sCPA, the water-and-salt model).
bool pore_flash_step_jacobian(int nc, int mode, bool liquid_vars, double t, double r,
                              const CompVec& z, VecView<const double> u, CompVec& x, CompVec& y,
                              double& beta, VecView<double> f, DynMat<double>& jac, double& norm,
                              pore_point& point, int& report);

// Capillary pressure (atm) between x at Px and y at Py from their unshifted
// Z factors.
double pore_capillary_pressure(int nc, double t, double r, const CompVec& x, double z_x, double p_x,
                               const CompVec& y, double z_y, double p_y);

}  // namespace varnok
