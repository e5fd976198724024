// The key tie-line equations at fixed T and P, and the scan that measures
// the key tie-lines.
//
// Unknowns: the blocks of mmp_work.tl_unknowns_work (x^t, y^t, s_t) and the
// crossing parameters tl_alpha_work. Rows of block t: nc-1 balance rows
// (t = 1 the oil on tie-line 1 at s_1; t >= 2 the extensions of tie-lines
// t-1 and t meet, at s_t along x^t..y^{t-1} and alpha_{t-1} along
// x^{t-1}..y^t), sum x - 1, sum y - 1, then x_i phi^L_i - y_i phi^V_i.
// The gas balance puts the gas on tie-line nc-1 at alpha_{nc-1}. The
// Jacobian is kept as its diagonal blocks, two coupling scalars per block,
// the alpha columns and the pressure columns, never as one matrix.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// p: pressure, atm; t: temperature, K; z_oil, z_gas: mole fractions.
// resid: leading dimension 3nc, 40 columns; column t the 2nc+1 residuals of
// block t, column nc the nc-1 gas-balance residuals.
// Writes tl_block_jac, tl_coupling, tl_dfdalpha and tl_dfdp.
// status: 0 complete; -1 an equation-of-state failure or |ln phi| > 50 in
// some phase (residuals and Jacobian then incomplete).
void mmp_tieline_system(int nc, double p, double t, const CompVec& z_oil, const CompVec& z_gas,
                        MatView<double> resid, int& status);

// Lengths |x^t - y^t| of the accepted tie-lines (tl_unknowns) into
// lengths(1..nc-1); k the shortest (the first of equals) with its length;
// i the component of smallest K = y/x on tie-line k among those with
// y > 1e-15 (1 when none), lnk = ln K_i. t and p are not used.
void mmp_tieline_extremum(int nc, double t, double p, VecView<double> lengths, int& k,
                          double& length, int& i, double& lnk);

// The shortest accepted tie-line and its smallest K, without the lengths.
struct tieline_scan {
  int k = 1, i = 1;
  double length = 0.0, lnk = 0.0;
};
inline void scan_tielines(int nc, double t, double p, tieline_scan& s) {
  CompVec lengths;
  mmp_tieline_extremum(nc, t, p, lengths.view(), s.k, s.length, s.i, s.lnk);
}

// Mole fraction below which accepted tie-line k holds component j in
// neither phase: the tie-line lies on a face of the composition space.
constexpr double kOnFace = 1e-10;
bool mmp_tieline_lacks(int k, int j);
// Accepted tie-line k lacks some component.
bool mmp_tieline_on_face(int k);

}  // namespace varnok
