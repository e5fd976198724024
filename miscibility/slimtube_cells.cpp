/*
 * Storage and bulk operations for a tube record of four component-by-cell matrices and seven cell
 * vectors, all spanning first - 3 to last + 3. Allocation, release and the allocated test visit
 * the arrays through two shared helpers, while swapping and copying name each array, so a new
 * array has to be added in both places. Allocation must succeed before cells are indexed or
 * copied, and its outcome is read from the allocated flags because nothing is returned.
 */
#include "miscibility/slimtube_cells.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace varnok {

namespace {

// Bounds are inclusive, and hi < lo gives an empty array that still counts as allocated. The flag
// is set last, so a throwing assign never sets it.
void allocate_vec(cell_vec& v, int lo, int hi, double init) {
  v.lo = lo;
  v.hi = hi;
  v.data.assign(static_cast<std::size_t>(std::max(hi - lo + 1, 0)), init);
  v.allocated = true;
}

void allocate_mat(cell_mat& m, int nc, int lo, int hi) {
  m.nc = std::max(nc, 0);
  m.lo = lo;
  m.hi = hi;
  m.data.assign(static_cast<std::size_t>(m.nc) * std::max(hi - lo + 1, 0), 0.0);
  m.allocated = true;
}

// Swapping with an empty temporary gives the memory back, which clear() need not do. The bounds
// keep their old values, so only the flag tells that the storage is gone.
void release(cell_vec& v) {
  std::vector<double>().swap(v.data);
  v.allocated = false;
}

void release(cell_mat& m) {
  std::vector<double>().swap(m.data);
  m.allocated = false;
}

template <class F>
void for_each_mat(cell_record& r, F f) {
  f(r.conc);
  f(r.x_liq);
  f(r.y_vap);
  f(r.flux);
}

template <class F>
void for_each_vec(cell_record& r, F f) {
  f(r.sg);
  f(r.fg);
  f(r.mu_ratio);
  f(r.u_total);
  f(r.rho_liq);
  f(r.rho_vap);
  f(r.pressure);
}

}  // namespace

void allocate_cell_record(cell_record& rec, int nc, int first, int last, double dx) {
  rec.nc = nc;
  rec.first = first;
  rec.last = last;
  rec.dx = dx;
  // For first = 1 and last = 100 the arrays run from -2 to 103, which is 106 cells.
  const int lo = first - 3, hi = last + 3;
  try {
    for_each_mat(rec, [&](cell_mat& m) { allocate_mat(m, nc, lo, hi); });
    for_each_vec(rec, [&](cell_vec& v) { allocate_vec(v, lo, hi, 0.0); });
    std::fill(rec.u_total.data.begin(), rec.u_total.data.end(), 1.0);
  } catch (const std::bad_alloc&) {
    // Some arrays may already be filled when one throws; releasing them all keeps the record from
    // staying half allocated.
    deallocate_cell_record(rec);
  } catch (const std::length_error&) {
    deallocate_cell_record(rec);
  }
}

void deallocate_cell_record(cell_record& rec) {
  for_each_mat(rec, [](cell_mat& m) { release(m); });
  for_each_vec(rec, [](cell_vec& v) { release(v); });
}

bool cell_record_allocated(const cell_record& rec) {
  // The helpers take a mutable record; the lambdas here only read the flags.
  auto& r = const_cast<cell_record&>(rec);
  bool all = true;
  for_each_mat(r, [&](cell_mat& m) { all = all && m.allocated; });
  for_each_vec(r, [&](cell_vec& v) { all = all && v.allocated; });
  return all;
}

void swap_cell_records(cell_record& a, cell_record& b) {
  std::swap(a.conc, b.conc);
  std::swap(a.x_liq, b.x_liq);
  std::swap(a.y_vap, b.y_vap);
  std::swap(a.flux, b.flux);
  std::swap(a.sg, b.sg);
  std::swap(a.fg, b.fg);
  std::swap(a.mu_ratio, b.mu_ratio);
  std::swap(a.u_total, b.u_total);
  std::swap(a.rho_liq, b.rho_liq);
  std::swap(a.rho_vap, b.rho_vap);
  std::swap(a.pressure, b.pressure);
}

// With first = 1, copying cell 0 to -1 leaves the pressure of -1 alone, while copying the last
// cell outward carries its pressure along.
void copy_cell_column(cell_record& rec, int src, int dst) {
  for (int c = 1; c <= rec.conc.nc; ++c) {
    rec.conc(c, dst) = rec.conc(c, src);
    rec.x_liq(c, dst) = rec.x_liq(c, src);
    rec.y_vap(c, dst) = rec.y_vap(c, src);
    rec.flux(c, dst) = rec.flux(c, src);
  }
  rec.sg(dst) = rec.sg(src);
  rec.fg(dst) = rec.fg(src);
  rec.mu_ratio(dst) = rec.mu_ratio(src);
  rec.u_total(dst) = rec.u_total(src);
  rec.rho_vap(dst) = rec.rho_vap(src);
  rec.rho_liq(dst) = rec.rho_liq(src);
  // The injection cell's pressure stays where the set-up put it.
  if (src > 0) rec.pressure(dst) = rec.pressure(src);
}

void copy_cell_record(cell_record& dst, const cell_record& src) {
  dst.temp = src.temp;
  // With dst over 1..10 and src over 1..20 the common cells are 1..10, and -2..13 once ghosts are
  // added, which lies inside both allocations.
  const int first = std::max(dst.first, src.first);
  const int last = std::min(dst.last, src.last);
  // A single cell (last == first) is a tube too.
  if (last < first) return;
  const int lo = first - 3, hi = last + 3;
  const int nc = std::min(dst.conc.nc, src.conc.nc);
  auto copy_mat = [&](cell_mat& d, const cell_mat& s) {
    if (nc <= 0) return;
    // One block copy is valid only when both matrices have the same column length; otherwise the
    // strides differ and elements are copied one by one.
    if (d.nc == nc && s.nc == nc) {
      // The cells' columns lie end to end: one block.
      const std::size_t n = std::size_t(nc);
      std::memcpy(d.data.data() + std::size_t(lo - d.lo) * n, s.data.data() + std::size_t(lo - s.lo) * n,
                  sizeof(double) * n * std::size_t(hi - lo + 1));
      return;
    }
    for (int i = lo; i <= hi; ++i)
      for (int c = 1; c <= nc; ++c) d(c, i) = s(c, i);
  };
  auto copy_vec = [&](cell_vec& d, const cell_vec& s) {
    std::memcpy(d.data.data() + (lo - d.lo), s.data.data() + (lo - s.lo),
                sizeof(double) * std::size_t(hi - lo + 1));
  };
  copy_mat(dst.conc, src.conc);
  copy_mat(dst.x_liq, src.x_liq);
  copy_mat(dst.y_vap, src.y_vap);
  copy_mat(dst.flux, src.flux);
  copy_vec(dst.sg, src.sg);
  copy_vec(dst.fg, src.fg);
  copy_vec(dst.mu_ratio, src.mu_ratio);
  copy_vec(dst.u_total, src.u_total);
  copy_vec(dst.rho_liq, src.rho_liq);
  copy_vec(dst.rho_vap, src.rho_vap);
  copy_vec(dst.pressure, src.pressure);
}

}  // namespace varnok
