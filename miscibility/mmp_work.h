// Work arrays and calculation state of the key tie-line MMP.
//
// One MMP calculation at a time: allocate_mmp(nc), the calculation, then
// deallocate_mmp() whatever its status. The routines address the record
// directly. Block vectors hold, per key tie-line t = 1..nc-1, the values
// x^t_1..x^t_nc, y^t_1..y^t_nc, s_t at elements (t-1)(2nc+1)+1..t(2nc+1);
// the crossing parameters alpha_1..alpha_{nc-1} are kept apart.
#pragma once

#include <cstddef>
#include <memory>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// A 1-based stack of ld x ld column-major slices. The storage is left
// uninitialised: every user writes a slice before it reads it, and zeroing
// two such stacks cost more than a tenth of an MMP calculation.
class DynSlices {
 public:
  void resize(std::ptrdiff_t ld, std::ptrdiff_t slices) {
    clear();
    const std::ptrdiff_t n = ld * ld * slices;
    if (n > 0) v_ = std::make_unique_for_overwrite<double[]>(std::size_t(n));
    size_ = n;
    ld_ = ld;
    slices_ = slices;
  }
  void clear() {
    v_.reset();
    size_ = ld_ = slices_ = 0;
  }
  MatView<double> slice(std::ptrdiff_t t) {
    VARNOK_BOUNDS(t >= 1 && t <= slices_);
    return MatView<double>(v_.get() + (t - 1) * ld_ * ld_, ld_, ld_, ld_);
  }
  std::ptrdiff_t size() const { return size_; }
  std::ptrdiff_t slices() const { return slices_; }

 private:
  std::unique_ptr<double[]> v_;
  std::ptrdiff_t size_ = 0, ld_ = 0, slices_ = 0;
};

struct mmp_work_record {
  // Sizes from nc
  int mmp_nb = 0;    // 2nc+1, unknowns and equations per key tie-line block
  int mmp_ntl = 0;   // nc-1, key tie-lines
  int mmp_nunk = 0;  // (2nc+1)(nc-1), block unknowns of all tie-lines
  int mmp_ntot = 0;  // 2nc^2-2, block unknowns and crossing parameters
  int mmp_ld = 0;    // 3nc, leading dimension of the block arrays and solver buffers

  DynVec<double> tl_unknowns;        // accepted block unknowns (mole fractions, s_t)
  DynVec<double> tl_unknowns_work;   // block unknowns of a Newton solution in progress
  DynVec<double> tl_unknowns_saved;  // the driver's copy for a retreat
  DynVec<double> tl_alpha;           // accepted crossing parameters (element nc unused)
  DynVec<double> tl_alpha_work;      // working crossing parameters
  DynVec<double> tl_alpha_saved;     // the driver's copy
  DynVec<double> tl_dxdp;            // d(unknowns)/dP, 1/atm: blocks, then d alpha_t/dP
  DynVec<double> tl_secant;          // the driver's scaled state difference
  DynMat<double> tl_start_x;         // (nc, nc) liquid of starting tie-line j in column j
  DynMat<double> tl_start_y;         // (nc, nc) vapour of starting tie-line j
  DynMat<double> tl_dfdp;            // (3nc, nc) dF_t/dP in column t, 1/atm
  DynSlices tl_block_jac;            // (3nc, 3nc, nc) diagonal blocks, then their LU factors
  DynSlices tl_block_sens;           // sensitivities S_t; slice nc the reduced system
  DynMat<double> tl_dfdalpha;        // (3nc, nc) dF_t/d alpha_{t-1}; column nc the gas balance
  DynMat<double> tl_coupling;        // (nc, 2) coefficients of x^k and y^k in the next balance
  CompVec tl_start_beta;             // phase fractions of the starting tie-lines

  // Solver buffers, zeroed at the start of every solver call
  DynMat<double> tl_resid;  // (3nc, 40) residuals: column t block t, column nc gas balance
  DynMat<double> tl_step;   // (3nc, 40) Newton step: column t block t, column nc the alphas
  DynMat<int> tl_pivots;    // (3nc, 40) pivots: column t block t, column nc reduced system
  DynVec<double> tl_step_sq;  // (3nc) squared steps accumulated by row

  bool allocated = false;     // between allocate_mmp and deallocate_mmp
  bool alloc_failed = false;  // some array of the last allocate_mmp could not be taken

  // Block t (1..nc-1) of a block vector as a view of 2nc+1 values.
  VecView<double> block(DynVec<double>& v, int t) const {
    return VecView<double>(v.data() + std::ptrdiff_t(t - 1) * mmp_nb, mmp_nb);
  }
};

extern mmp_work_record mmp_work;

// dP/d(ln K) of the last converged fixed-ln K solution, atm; lives for the
// whole run (the next calculation reads the previous value until it has its own).
extern double mmp_dp_dlnk;

// Calculation state, rewritten by the driver at the start of every calculation
extern CompVec mmp_oil_z;      // oil of the calculation, mole fractions
extern CompVec mmp_gas_z;      // injection gas of the calculation, mole fractions
extern int mmp_light_comp;     // index of the light component
extern CompVec mmp_light_gas;  // gas for which the key tie-line system is solved

// Arrays larger than this many values fail as if memory ran out; a test
// seam for the out-of-memory path, unlimited by default.
extern std::ptrdiff_t mmp_alloc_limit;

// Sets the sizes and takes every array afresh (arrays already held are
// released first); an array that cannot be taken does not stop the others.
void allocate_mmp(int nc);
// Releases every array; nothing when already released. mmp_dp_dlnk stays.
void deallocate_mmp();

// True when the arrays of the last allocate_mmp are all there; otherwise
// status := -1 and the shared message text reports the lack of memory.
bool mmp_arrays_ready(int& status);

// tl_unknowns_saved := tl_unknowns, tl_alpha_saved := tl_alpha, p_saved := p (atm).
void mmp_save_state(double p, double& p_saved);

}  // namespace varnok
