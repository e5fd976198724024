// Phase envelope lines in a pore: the vapour stands above the liquid by the
// capillary pressure 2 sigma / r (Macleod-Sugden sigma). Units: T K,
// pressures atm, r m. The caller sets `fluid` up with eos_setup first.
#pragma once

#include <string>

#include "core/arrays.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Wilson estimate (constant 5.373) of the temperature at which the feed has
// y-phase fraction beta at pressure p, and the K-values of the last pass.
void capillary_initial_point(int nc, VecView<const double> z, double beta, double& t, double p,
                             VecView<double> k);

// u = (ln K_1..ln K_nc, ln T, ln Px, ln Py); q 0: x is the liquid, else the
// vapour; specified variable u_s = S. F receives nc + 3 residuals; status is set
// to -1 (F not written) when Px or Py exceeds 2000 atm, T exceeds 1000 K or
// the radius is not finite and positive, else left as it was.
void capillary_envelope_residual(int nc, int q, VecView<const double> u, double r, int s,
                                 double spec, VecView<const double> z, double beta,
                                 VecView<double> f, int& status);

// Roots of the two phases taken apart from their roles: selector 1 the
// liquid root, -1 the vapour root; the flags fugacity_dispatch returned at
// the last evaluation (1 a root of the kind asked for, -1 of the other kind).
// z_last_x, z_last_y: where a phase stood in the vapour's role on a
// liquid-like root at the line's last point, its Z there (else 0): asked
// for its vapour root where its cubic has two roots, such a phase stays on
// its liquid root where z_last lay nearer that root (held), so that a line
// between two liquids is not thrown off by the vapour root the feed's cubic
// gains. At the last evaluation: z_liquid_x, z_liquid_y the same Z (else
// 0), held_x, held_y whether the phase was held so, and stable_x, stable_y
// whether a held phase lay on its root of lowest Gibbs energy (true when
// not held).
struct capillary_roots {
  int sel_x = 1, sel_y = -1;
  int flag_x = 1, flag_y = 1;
  double z_last_x = 0.0, z_last_y = 0.0;
  double z_liquid_x = 0.0, z_liquid_y = 0.0;
  bool held_x = false, held_y = false;
  bool stable_x = true, stable_y = true;
};

// The roots of phase roles q: the liquid on its liquid root, the vapour on
// its vapour root.
inline capillary_roots capillary_roots_of(int q) {
  capillary_roots roots;
  roots.sel_x = q == 0 ? 1 : -1;
  roots.sel_y = -roots.sel_x;
  return roots;
}

// The residual with each phase on the root roots asks for, whatever q; the
// flags of the evaluation are written to roots.
void capillary_envelope_residual(int nc, int q, capillary_roots& roots, VecView<const double> u,
                                 double r, int s, double spec, VecView<const double> z, double beta,
                                 VecView<double> f, int& status);

// Newton corrector with a central-difference Jacobian. status 1..7 the
// iterations used; -1 a residual out of range; -2 the divergence check
// failed (check 1); -3 no convergence in 7 iterations; -4 a non-finite error
// measure. On success u holds the point (u_s = S) and t the tangent du/du_s.
void capillary_envelope_newton(int nc, int q, VecView<const double> u_in, double r, int s,
                               double spec, VecView<const double> z, double beta, VecView<double> u,
                               VecView<double> t, double& err, int& status, int check);

// The corrector with each phase on the root roots asks for; on success
// roots holds the flags at the converged point.
void capillary_envelope_newton(int nc, int q, capillary_roots& roots, VecView<const double> u_in,
                               double r, int s, double spec, VecView<const double> z, double beta,
                               VecView<double> u, VecView<double> t, double& err, int& status,
                               int check);

// Radius-continuation solves made by the last phase_envelope_capillary call.
extern int capillary_continuation_solves;

// One line of phase fraction beta from 1.01 atm. r is restored on return.
// t_list(1) is the temperature at which one point is inserted.
// Out: count; t_out (count values, K); p_out: liquid pressures 1..count and
// vapour pressures count+1..2 count (atm); k_out(i, j) = K_i of point j.
// Capacity: 1001 temperatures, 2002 pressures, 40 x 1001 K-values.
// status 0 done; 1 no first point (or an unusable radius, or no working
// storage), with message_buffer set and no output written. A feed with no
// amount (or one that is not finite) has count 0, with " Please check your
// input composition " in message_buffer. Returns how the line ended and
// which of its points lie where the feed splits on both sides of it in the
// pore.
envelope_outcome phase_envelope_capillary(int nc, double& r, VecView<const double> z, double beta,
                                          VecView<const double> t_list, int& count,
                                          VecView<double> t_out, VecView<double> p_out,
                                          MatView<double> k_out, int& status);

// The insertion step: with npts points (t, y) and a temperature strictly
// inside interval m, the interpolated value at t_ins from the cubic through
// four neighbouring points (the window shifted to stay inside 1..npts; with
// 2 or 3 points the polynomial through all of them).
double capillary_insert_value(int npts, VecView<const double> t, VecView<const double> y, int m,
                              double t_ins);

}  // namespace varnok
