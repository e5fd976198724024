#include "equilibrium/split_stability.h"

#include "equilibrium/multiphase_flash.h"

namespace varnok {

bool two_phase_split_stable(int nc, double t, double p, const CompVec& z, const CompVec& x,
                            const CompVec& y, double beta) {
  Vec<bool, MAXNC> pure_trial;
  pure_trial.fill(true);
  int np = 2, vapour_index = 0, status = 0;
  // A third phase that survives its split is enough to tell.
  const int mode = 1, max_phases = 3;
  double vapour_amount = 0.0;
  Vec<double, MP_MAXPH> amounts, zfac;
  Vec<int, MP_MAXPH> selectors;  // root of lowest Gibbs energy for both phases
  Mat<double, MAXNC, MP_MAXPH> phases;
  amounts(1) = 1.0 - beta;
  amounts(2) = beta;
  for (int i = 1; i <= MAXNC; ++i) {
    phases(i, 1) = i <= nc ? x(i) : 0.0;
    phases(i, 2) = i <= nc ? y(i) : 0.0;
  }
  DynVec<double> work;
  // A trial the model cannot evaluate must not fail the caller's run.
  const int saved_error = fluid.eos_error;
  fluid.eos_error = 0;
  multiphase_flash(mode, nc, pure_trial, t, p, z, np, amounts, vapour_index, max_phases,
                   vapour_amount, phases, zfac, selectors, status, work);
  const bool failed = fluid.eos_error != 0;
  fluid.eos_error = saved_error;
  return failed || np <= 2;
}

}  // namespace varnok
