#include "equilibrium/multiphase_state.h"

#include <cmath>

#include "thermo/fugacity.h"

namespace varnok {

multiphase_state_record multiphase_state;

namespace mp_detail {

namespace {
// Outputs of the dispatcher that the engine does not use.
MpCompVec scratch_dt, scratch_dp, scratch_aux;
}  // namespace

void evaluate_phase_at(int level, int sel, double p, const MpCompVec& x, PhaseEval& out) {
  const multiphase_state_record& st = multiphase_state;
  // A non-finite or empty composition is never handed to the dispatcher; the
  // result then reads as the dispatcher's own failure (Z = 0, ln phi = 0).
  double sum = 0.0;
  for (int i = 1; i <= st.nc; ++i) sum += x(i);
  if (!std::isfinite(sum) || !(sum > 0.0)) {
    out.z = 0.0;
    out.flag = 0;
    for (int i = 1; i <= st.nc; ++i) out.lnphi(i) = 0.0;
    return;
  }
  fugacity_dispatch(st.nc, level, sel, out.flag, st.t, p, out.z, x, out.lnphi, scratch_dt,
                    scratch_dp, out.n_dlnphi_dn, scratch_aux);
}

void evaluate_phase(int level, int sel, const MpCompVec& x, PhaseEval& out) {
  evaluate_phase_at(level, sel, multiphase_state.p, x, out);
}

void copy_phase(int from, int to, MpPhaseMat& x) {
  multiphase_state_record& st = multiphase_state;
  if (from == to) return;
  st.sel(to) = st.sel(from);
  st.beta(to) = st.beta(from);
  st.zfac(to) = st.zfac(from);
  for (int i = 1; i <= MAXNC; ++i) {
    x(i, to) = x(i, from);
    st.n(i, to) = st.n(i, from);
    st.n_best(i, to) = st.n_best(i, from);
  }
}

}  // namespace mp_detail

}  // namespace varnok
