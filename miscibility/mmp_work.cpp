#include "miscibility/mmp_work.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/text_buffers.h"

namespace varnok {

mmp_work_record mmp_work;
double mmp_dp_dlnk = 0.0;
CompVec mmp_oil_z;
CompVec mmp_gas_z;
int mmp_light_comp = 0;
CompVec mmp_light_gas;
std::ptrdiff_t mmp_alloc_limit = std::numeric_limits<std::ptrdiff_t>::max();

namespace {

constexpr const char* kNoMemoryText = "Not enough memory for the calculation";

// Takes one array; a failure leaves it empty and marks the record.
template <class F>
void take(mmp_work_record& w, std::ptrdiff_t values, F&& make) {
  try {
    if (values > mmp_alloc_limit) throw std::bad_alloc();
    make();
  } catch (const std::bad_alloc&) {
    w.alloc_failed = true;
  } catch (const std::length_error&) {
    w.alloc_failed = true;
  }
}

void release(mmp_work_record& w) {
  w.tl_unknowns.clear();
  w.tl_unknowns_work.clear();
  w.tl_unknowns_saved.clear();
  w.tl_alpha.clear();
  w.tl_alpha_work.clear();
  w.tl_alpha_saved.clear();
  w.tl_dxdp.clear();
  w.tl_secant.clear();
  w.tl_start_x.clear();
  w.tl_start_y.clear();
  w.tl_dfdp.clear();
  w.tl_block_jac.clear();
  w.tl_block_sens.clear();
  w.tl_dfdalpha.clear();
  w.tl_coupling.clear();
  w.tl_resid.clear();
  w.tl_step.clear();
  w.tl_pivots.clear();
  w.tl_step_sq.clear();
  w.tl_start_beta.fill(0.0);
}

}  // namespace

void allocate_mmp(int nc) {
  mmp_work_record& w = mmp_work;
  release(w);
  w.alloc_failed = false;
  w.mmp_nb = 2 * nc + 1;
  w.mmp_ntl = nc - 1;
  w.mmp_nunk = (2 * nc + 1) * (nc - 1);
  w.mmp_ntot = 2 * nc * nc - 2;
  w.mmp_ld = 3 * nc;
  const std::ptrdiff_t n = std::max(nc, 0);
  const std::ptrdiff_t nunk = std::max(w.mmp_nunk, 0);
  const std::ptrdiff_t ntot = std::max(w.mmp_ntot, 0);
  const std::ptrdiff_t ld = std::max(w.mmp_ld, 0);
  take(w, nunk, [&] { w.tl_unknowns.resize(nunk); });
  take(w, nunk, [&] { w.tl_unknowns_work.resize(nunk); });
  take(w, nunk, [&] { w.tl_unknowns_saved.resize(nunk); });
  take(w, n, [&] { w.tl_alpha.resize(n); });
  take(w, n, [&] { w.tl_alpha_work.resize(n); });
  take(w, n, [&] { w.tl_alpha_saved.resize(n); });
  take(w, ntot, [&] { w.tl_dxdp.resize(ntot); });
  take(w, nunk, [&] { w.tl_secant.resize(nunk); });
  take(w, n * n, [&] { w.tl_start_x.resize(n, n); });
  take(w, n * n, [&] { w.tl_start_y.resize(n, n); });
  take(w, ld * n, [&] { w.tl_dfdp.resize(ld, n); });
  take(w, ld * ld * n, [&] { w.tl_block_jac.resize(ld, n); });
  take(w, ld * ld * n, [&] { w.tl_block_sens.resize(ld, n); });
  take(w, ld * n, [&] { w.tl_dfdalpha.resize(ld, n); });
  take(w, n * 2, [&] { w.tl_coupling.resize(n, 2); });
  take(w, ld * MAXNC, [&] { w.tl_resid.resize(ld, MAXNC); });
  take(w, ld * MAXNC, [&] { w.tl_step.resize(ld, MAXNC); });
  take(w, ld * MAXNC, [&] { w.tl_pivots.resize(ld, MAXNC); });
  take(w, ld, [&] { w.tl_step_sq.resize(ld); });
  w.allocated = true;
}

void deallocate_mmp() {
  release(mmp_work);
  mmp_work.allocated = false;
  mmp_work.alloc_failed = false;
}

bool mmp_arrays_ready(int& status) {
  if (mmp_work.allocated && !mmp_work.alloc_failed) return true;
  status = -1;
  set_message(kNoMemoryText);
  return false;
}

void mmp_save_state(double p, double& p_saved) {
  mmp_work_record& w = mmp_work;
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns_saved(j) = w.tl_unknowns(j);
  for (int t = 1; t <= w.mmp_ntl; ++t) w.tl_alpha_saved(t) = w.tl_alpha(t);
  p_saved = p;
}

}  // namespace varnok
