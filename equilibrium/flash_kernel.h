// Inner routines of the two-phase PT flash: one step of successive
// substitution, the warm-start Newton kernel on the vapour amounts and its
// two-phase cubic evaluation, plus the guarded phase evaluation that every
// stage of the flash goes through.
//
// All compositions are 1-based over 1..fluid.nc; T in K, P in atm.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Largest ln-fugacity residual of a converged split, in substitution and
// in the second-order stage. Phases returned after substitution carry about
// the residual times its contraction rate, so this keeps their fugacities
// equal to well within 1e-8; the second-order stage returns the phases it
// evaluated, so this is their residual.
inline constexpr double kSplitConverged = 1e-9;
// ln z_i taken for a component the feed does not hold (z_i <= 1e-15).
inline constexpr double kLnZeroFraction = -30.0;
// Rejected steps of one trust-region pass (the flash's second-order stage
// and the stability test's): each rejection shrinks the radius.
inline constexpr int kStepRejections = 40;

// One phase through fugacity_dispatch (root of lowest Gibbs energy) with
// eos_out1 or eos_out2 of fluid as scratch (block 1 or 2). The composition
// is checked first: a non-finite element or a sum that is not positive is
// not evaluated. Returns false when the phase could not be evaluated (such
// a composition, Z = 0 from the model, or a non-finite Z or ln phi); lnphi
// is then not to be used.
bool flash_phase_eval(int level, int block, double t, double p, const CompVec& x, double& z,
                      CompVec& lnphi);

// feed_a_sum_i = sum_j z_j aij2(i, j) (terms in the order of j) and
// feed_b = sum_i z_i eos_b_i of fluid for the flash feed z, the sums the
// kernel reads.
void flash_feed_sums(int nc, const CompVec& z);

// True when elements 1..n of v are all finite. Inline: the kernel asks it
// several times per flash.
inline bool flash_all_finite(int n, const CompVec& v) {
  // v_i x 0 is 0 for a finite v_i and NaN otherwise; four sums side by side
  // rather than one chain of dependent additions.
  const double* const a = v.data();
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  for (; i + 3 < n; i += 4) {
    s0 += a[i] * 0.0;
    s1 += a[i + 1] * 0.0;
    s2 += a[i + 2] * 0.0;
    s3 += a[i + 3] * 0.0;
  }
  for (; i < n; ++i) s0 += a[i] * 0.0;
  return (s0 + s1) + (s2 + s3) == 0.0;
}

// Rachford-Rice split for K_i = exp(lnk_i) (rachford_rice, beta in as the
// start) followed by one more Newton step on beta when the split is not
// trivial: rachford_rice stops within 1e-8 in beta, which would leave the
// phase sums, and so the fugacities at a fixed point of substitution, off by
// that much.
void flash_split(int nc, CompVec& x, CompVec& y, const CompVec& z, const CompVec& lnk,
                 double& beta);

// One substitution step for the given ln K: split, ln phi of both phases,
// lnk_new_i = ln phi_i(x) - ln phi_i(y), residuals r = lnk_new - lnk with
// s = sum z_i r_i^2 and rmax = max |r_i|, the phase sums tpd_x and tpd_y and
// dg = (1 - beta) tpd_x + beta tpd_y. When the split is trivial (beta 0 or
// 1), or a phase cannot be evaluated, trivial is true and only x, y and beta
// are written.
void flash_ss_step(double t, double p, CompVec& x, CompVec& y, const CompVec& z,
                   const CompVec& lnk, CompVec& lnk_new, double& beta, CompVec& r, double& s,
                   double& rmax, const CompVec& d, double& tpd_x, double& tpd_y, double& dg,
                   double& z_x, double& z_y, bool& trivial);

// Warm-start kernel for the generalised cubic. In: x and y phase amounts
// with x_i + y_i = z_i, beta the start of the split. Out on success (err 0):
// mole fractions x, y, the vapour fraction beta, Zx (liquid root) and Zy
// (vapour root). Zx, Zy in: when positive, liquid and vapour roots of a
// nearby split (an earlier flash of the same cell), from which the first
// evaluation's root iterations start; the root is still the one requested.
// err: 1 zero pivot or non-finite linear solution, 2 an
// amount zero or negative (a feed component with z_i = 0 is refused before
// the first step), 3 not converged in six Newton steps or a failed cubic
// root, 4 a trivial split in the substitution steps. Reads feed_a_sum and
// feed_b of fluid, which must hold the sums of z.
void flash_newton(int nc, double t, double p, CompVec& x, CompVec& y, const CompVec& z,
                  double& z_x, double& z_y, double& beta, int& err, int& count);

// Solves H d = g, g replaced by d, for the symmetric H of the lower triangle
// (the upper one may be overwritten): by LDL^T while the pivots stay safely
// positive, as near a stable split, else by elimination without pivoting.
// status 1 on an exactly zero pivot of the elimination.
void flash_newton_solve(int n, CompMat& h, CompVec& g, int& status);

// Both phases of a split by the generalised cubic on aij2: liquid root for
// the amounts x, vapour root for y (x + y = the flash feed, V = sum y,
// L = sum x). g_i = ln phi_i(y) - ln phi_i(x). Level 2 adds, lower triangle,
// h_ij = V D^L_ij + L D^V_ij - 1 with D = n d ln phi_i/d n_j of each phase
// (the entries just above the diagonal are used as scratch).
// Zx, Zy in: when positive, the roots of the previous evaluation, from which
// the root iterations start (cubic_z_root_from); out: the roots. A failed
// cubic root gives Zx or Zy = 0.
void two_phase_z(int level, double t, double p, double& z_x, double& z_y, const CompVec& y,
                 const CompVec& x, double v, double l, CompVec& g, CompMat& h);

// Trust radius after an accepted step, from the ratio of the actual to the
// predicted change: shrink when the model was poor, grow when it was good and
// the step was restricted (mu > 0), else the step length.
inline double trust_radius(double ratio, double len, double mu, double radius) {
  if (ratio < 0.25) return 0.5 * len;
  if (ratio <= 0.75) return len;
  if (ratio > 0.75 && mu > 0.0) return 2.0 * len;
  return radius;
}

}  // namespace varnok
