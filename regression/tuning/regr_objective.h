// The residual function of the regression of selected data: turns a vector
// of multipliers into a trial fluid, re-simulates every measured value of
// the experiments marked for the regression and returns one weighted
// relative deviation per data point.
#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "experiments/exp_store.h"

namespace varnok {

// The residuals the objective forms at most for a selected record (its
// table's compared columns by the type's codes, one MMP, Bo and Rs of a
// separator test, the viscosity rows).
int regr_record_residuals(const exp_record& record);

// The column codes that form residuals of a CME (type 1), DDE (2) and CVD
// (3) record. Left out: CVD "Bo" (column 10 of that simulation is the
// liquid dropout) and DDE "L-drop(Vt)" (Bo over Bg is no dropout).
bool regr_depletion_code_formed(int type, int code);

// One regression-log line for each column of a selected CME, DDE or CVD
// record whose code forms no residual for its type (its places stay 0).
std::vector<std::string> regr_unformed_columns();

// MINPACK residual function. m: the data-point count of the regression;
// x(1..n): multipliers in the layout of the regression settings; fvec: at
// least m places (nothing is written past m or past its end).
// iflag: 1 after a rejected evaluation (every residual 1.0); the status a
// simulation leaves (0, 1, 10, or -1 with the shared message text); -1 when
// the oil sums to nothing, the MMP is refused at the first evaluation of a
// run, or a simulated value compared is not a finite number (the
// calculation error text), with the shared message text set.
// fluid holds the trial fluid on return; sim_quiet is false on every return.
void regr_objective(int m, int n, VecView<const double> x, VecView<double> fvec, int& iflag);

}  // namespace varnok
