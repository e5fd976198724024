// Phase envelope lines by continuation.
//
// phase_envelope traces one line of constant vapour fraction (0 bubble-point
// line, 1 dew-point line, in between a quality line) in the T-P plane from
// p_start up and around the critical point and down again, storing every
// converged point and, between two points, the labelled special points and
// the crossings of the listed temperatures and pressures in curve order.
// The caller sets `fluid` up with eos_setup first. There is no status: a
// line that cannot be traced has count 0, and a trace that stops early keeps
// the points stored so far (its outcome says where and why it ended).
// Every point stored satisfies the equations of the line: a point whose
// correction does not converge is never stored; a feed with no amount also has count 0, with
// " Please check your input composition " in message_buffer. No non-finite value is ever stored.
// The envelope result stores that the tasks fill live in stores/task_stores.h.
#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kEnvelopeMaxPoints = 999;     // points one trace stores at most
inline constexpr int kEnvelopeArrayPoints = 2000;  // points of the envelope work arrays
inline constexpr int kEnvelopeLines = 20;          // lines of envelope_result
inline constexpr int kEnvelopeListMax = 20;        // listed temperatures or pressures used

// How a line ended, and the last point it stored (T in K, P in atm; 0 when
// it converged none). The ordinary ends are the line back at its start
// pressure, a prediction above the maximum pressure or at or below 50 K,
// the point limit and the 0.5 line at its critical point; the others say
// that the line could not be continued beyond that point. No point is
// stored with a phase on a root of the cubic that is not its root of lowest
// Gibbs energy: where the line would run on such a root, it takes the other
// root when that converges, else it ends at the last point it finds on
// stable roots before that (in a stretch where the feed splits on both
// sides, at its last point). A line is never ended where the feed splits on
// both sides of it: it is traced on through such a stretch, whose points
// are marked in split.
enum class envelope_end {
  start_pressure,   // back down at the start pressure
  max_pressure,     // a prediction above the maximum pressure
  min_temperature,  // a prediction at or below 50 K
  point_limit,      // the output arrays are full
  critical_point,   // the 0.5 line ends at its critical point
  no_first_point,   // no first point at the start pressure
  no_convergence,   // no point beyond converges, whatever the step or specified variable
  no_progress,      // the points beyond no longer move
  no_prediction,    // no prediction beyond could be placed
  metastable_root,  // beyond it a phase would lie on a root that is not its stable one
  turned_back,      // the line turned and ran back over the stretch it had traced
  // Ends of lines traced by earlier versions, still read from their reports.
  left_boundary,  // beyond it the feed splits on both sides of the line
  stable_beside,  // beyond it the feed is stable on both sides of the line
};
struct envelope_outcome {
  envelope_end reason = envelope_end::no_first_point;
  double t = 0.0, p = 0.0;
  // split[j] for the points j = 1..count as returned: 1 where the point lies
  // in a stretch of the line where the feed splits into two phases on both
  // sides of it (no phase boundary, and without a label), else 0.
  std::vector<int> split;
  bool split_at(int j) const {
    return j >= 1 && j < static_cast<int>(split.size()) && split[static_cast<std::size_t>(j)] != 0;
  }
};

// Whether the line stopped short: it could not be continued beyond its
// last point.
bool envelope_ended_short(envelope_end reason);

// nc: components 1..40; z: feed over 1..nc (not normalised here);
// beta: vapour fraction of the line; p_start: pressure of the first point
// and the pressure at which the line ends on its way down, atm; p_max: the
// line ends when a prediction lies above it, atm; max_step: largest step in
// the specified variable (natural-log units);
// n_t: 0 the default temperatures 120, 140, ..., 500 K, < 0 none, 1..20 the
// first n_t of t_list (K; a longer count uses the first 20); n_p, p_list the
// same for pressures (default 20, 40, ..., 400 atm).
// Out: count; t_out (K), p_out (atm) and labels of points 1..count, labels
// "CRIT", "TMAX", "PMAX", "TMIN", "PMIN" or "" (blank); column k of k_out
// (leading dimension 40) holds K_i = y_i / x_i of point k. The output arrays
// must hold 999 points (a shorter view limits the trace to its length).
void phase_envelope(int nc, VecView<const double> z, double beta, double p_start, double p_max,
                    double max_step, int n_t, VecView<const double> t_list, int n_p,
                    VecView<const double> p_list, int& count, VecView<double> t_out,
                    VecView<double> p_out, VecView<std::string> labels, MatView<double> k_out);

// phase_envelope, returning how the line ended and which of its points lie
// where the feed splits on both sides of it (tangent-plane test).
envelope_outcome phase_envelope_line(int nc, VecView<const double> z, double beta, double p_start,
                                     double p_max, double max_step, int n_t,
                                     VecView<const double> t_list, int n_p,
                                     VecView<const double> p_list, int& count,
                                     VecView<double> t_out, VecView<double> p_out,
                                     VecView<std::string> labels, MatView<double> k_out);

// Wilson-based first estimate: the temperature T (K) at which the feed z at
// pressure P (atm) has vapour fraction beta by Wilson K-values, and those
// K-values (taken at the temperature before the last Newton step). Gives a
// non-positive or non-finite T only when no estimate could be made.
void envelope_initial_point(int nc, VecView<const double> z, double beta, double& t, double p,
                            VecView<double> k);

// The Wilson temperature search of the envelope lines' first estimates,
// with the caller's constant in K_i = (Pc_i / P) exp(c (1 + omega_i)
// (1 - Tc_i / T)): Newton on T from 100 K in steps of at most 20 K, kept
// positive, stopped on a non-finite step (that estimate kept) or after 500
// steps. T in K, p in atm; k receives the K-values of the last evaluation.
void wilson_line_temperature(int nc, VecView<const double> z, double beta, double p,
                             double wilson_constant, double& t, VecView<double> k);

// The LU pair of the envelope and tie-line solvers: the algorithm and
// arguments of lu_factor and lu_solve; no status, a zero pivot leaves
// infinite or undefined factors for the caller's step norms to catch.
void lu_factor_env(int lda, int n, VecView<int> ipvt, MatView<double> a);
void lu_solve_env(int lda, int n, VecView<const int> ipvt, MatView<const double> a,
                  VecView<double> b);

}  // namespace varnok
