// Cell records of the slimtube simulator: the state of every cell of the
// tube, three ghost cells on each side included, and the operations that
// allocate, release, swap and copy them.
#pragma once

#include <vector>

#include "core/arrays.h"

namespace varnok {

// Reals over the cells lo..hi.
struct cell_vec {
  std::vector<double> data;
  int lo = 0, hi = -1;
  bool allocated = false;
  double& operator()(int i) {
    VARNOK_BOUNDS(i >= lo && i <= hi);
    return data[static_cast<std::size_t>(i - lo)];
  }
  double operator()(int i) const {
    VARNOK_BOUNDS(i >= lo && i <= hi);
    return data[static_cast<std::size_t>(i - lo)];
  }
};

// Reals over the components 1..nc and the cells lo..hi, a cell's components
// next to each other in memory.
struct cell_mat {
  std::vector<double> data;
  int nc = 0, lo = 0, hi = -1;
  bool allocated = false;
  double& operator()(int c, int i) {
    VARNOK_BOUNDS(c >= 1 && c <= nc && i >= lo && i <= hi);
    return data[static_cast<std::size_t>((i - lo) * nc + c - 1)];
  }
  double operator()(int c, int i) const {
    VARNOK_BOUNDS(c >= 1 && c <= nc && i >= lo && i <= hi);
    return data[static_cast<std::size_t>((i - lo) * nc + c - 1)];
  }
  VecView<double> col(int i) { return VecView<double>(data.data() + (i - lo) * nc, nc); }
  VecView<const double> col(int i) const {
    return VecView<const double>(data.data() + (i - lo) * nc, nc);
  }
};

struct cell_record {
  cell_mat conc;      // amount per unit pore volume, in reference molar densities
  cell_mat x_liq;     // liquid mole fractions
  cell_mat y_vap;     // vapour mole fractions
  cell_mat flux;      // component flux through the downstream face per unit total velocity
  cell_vec sg;        // gas saturation, fraction of the pore volume
  cell_vec fg;        // gas fractional flow
  cell_vec mu_ratio;  // vapour over liquid viscosity; 1 in one phase
  cell_vec u_total;   // total velocity relative to the injection rate
  cell_vec rho_liq;   // liquid molar density over the reference molar density
  cell_vec rho_vap;   // vapour molar density over the reference molar density
  cell_vec pressure;  // atm
  double dx = 0.0;      // cell length, fraction of the tube length
  double temp = 0.0;    // K
  double dt = 0.0;      // last time step, pore volumes injected
  double inv_rt = 0.0;  // 1 / (R T), mol per litre-atm
  int nc = 0;
  int first = 0;
  int last = 0;
};

// Cells first - 3 .. last + 3 and components 1..nc (none when nc < 0).
// conc, x_liq, y_vap, flux, sg, fg and mu_ratio start at 0, u_total at 1,
// rho_liq, rho_vap and pressure at 0 until the set-up fills them. A failed
// allocation leaves the record released (cell_record_allocated false).
void allocate_cell_record(cell_record& rec, int nc, int first, int last, double dx);
void deallocate_cell_record(cell_record& rec);
// True when all eleven state arrays are allocated.
bool cell_record_allocated(const cell_record& rec);
// Exchanges the storage of the eleven state arrays; the scalars stay.
void swap_cell_records(cell_record& a, cell_record& b);
// Cell src into cell dst of the same record; pressure only when src > 0.
void copy_cell_column(cell_record& rec, int src, int dst);
// temp, then the state arrays over the common cells (ghost cells included)
// when the smaller last is at least the larger first.
void copy_cell_record(cell_record& dst, const cell_record& src);

}  // namespace varnok
