// The regression settings behind the "Regression" menu and the parameter
// vector the least-squares solver varies: which component properties and
// interaction coefficients are tuned, the strategy, the data weights, and
// the mapping of a multiplier vector onto a trial fluid.
#pragma once

#include <vector>

#include "core/arrays.h"
#include "regression/lm_solver.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kRegrKinds = 6;    // Tc, Pc, Omega, Mw, Zc, Si
inline constexpr int kRegrWeights = 8;

// Property kinds, in the order of the dialog columns and the parameters.
enum regr_kind { kRegrTc = 1, kRegrPc, kRegrOmega, kRegrMw, kRegrZc, kRegrSi };

// Lives for the whole run; not saved with the project and not reset when a
// project is closed, created or opened.
struct regression_setup_record {
  // Bg, Rs, relative volumes, Bo, Z factors, dropout, densities, pressures.
  Vec<double, kRegrWeights> reg_weights{{0.1, 1.0, 1.0, 10.0, 10.0, 300.0, 100.0, 1000.0}};
  Mat<int, MAXNC, kRegrKinds> reg_param_sel{};  // (component, kind) 1: tuned
  Mat<int, MAXNC, MAXNC> reg_kij_sel{};         // (j, i), j > i only: 1 tuned
  int reg_obj_calls = 0;                        // objective evaluations of the current regression
  int reg_strategy = 1;                         // 0 free, 1 lumped
  Vec<int, kRegrKinds> lump_sel{};              // lumped: 1 when some component selects kind k
  double regr_average_error = 0.0;              // percent, of the last objective evaluation
};

extern regression_setup_record regression_setup;

// True exactly while a regression of selected data runs.
extern bool regression_active;

// One element of the parameter vector: a property kind of one component
// (free), a kind for all selecting components (lumped, component 0), or an
// interaction pair (kind 0, components j > i).
struct regr_parameter {
  int kind = 0;
  int comp = 0;
  int comp_j = 0;
};

// The parameter vector's elements, in order, for ncomp components under the
// current strategy; lump_sel is recomputed for the lumped strategy.
std::vector<regr_parameter> regr_parameter_layout(int ncomp);

// Every selected pair whose kij is below 1e-6 in magnitude starts at 0.001
// in fluid (both elements), so that a multiplier can move it.
void seed_regr_kij(int ncomp);

// A multiplier of the kind, limited as the kind's rule gives (kij: kind 0).
double regr_multiplier(int kind, double x);

// The limits regr_multiplier holds a kind's element to (infinite: none).
void regr_multiplier_limits(int kind, double& lower, double& upper);

// The limits of the parameter vector's elements, in the layout's order.
lm_bounds regr_parameter_bounds(const std::vector<regr_parameter>& layout);

// Replaces fluid by fluid_saved and applies the multipliers x(1..n) in the
// order of regr_parameter_layout. rejected: a free-strategy rule refused the
// evaluation (a negative Tc, Pc or acentric factor); the walk stopped there
// with the offending value left in fluid.
void apply_regr_parameters(int ncomp, VecView<const double> x, bool& rejected);

}  // namespace varnok
