// Lumping of components: each group of the grouping becomes one
// pseudo-component whose critical temperature and pressure mix its members
// by their amounts in the selected oil, whose acentric factor is fitted so
// that its alpha function follows the members' mixture, and whose
// interaction with another group makes the two behave like their union.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// (component c, group g) = c when component c belongs to group g, else 0.
// Filled by the grouping form "Select grouping of components".
extern Mat<int, 40, 40> lump_groups;

inline constexpr int kLumpAlphaPoints = 120;

// Members of each group in increasing component order.
struct lump_member_lists {
  CompIntVec count;                   // members of group g
  Mat<int, MAXNC, 2 * MAXNC> member;  // (g, n): the n-th member; room for a union of two groups
};

// Mixed properties of groups 1..G.
struct lump_group_props {
  CompVec z;      // amount in the selected oil, mole fraction
  CompVec mw;     // molar mass, g/mol
  CompVec tc;     // critical temperature, K
  CompVec pc;     // critical pressure, atm
  CompVec omega;  // fitted acentric factor
};

// The component data as they stood before the lumping, and the alpha target
// of the group being fitted.
struct lump_work_record {
  int eos_code = 1;                                    // 1 SRK, 2 PR76, 3 PR78
  CompVec tc, pc, omega, mw, zcrit, vshift, parachor;  // K, atm, -, g/mol, -, -, -
  CompMat kij;
  CompVec z;                                   // the selected oil, mole fraction
  Vec<double, kLumpAlphaPoints> t_grid;        // K
  Vec<double, kLumpAlphaPoints> alpha_target;  // alpha of the member mixture at t_grid
  double tc_fit = 0.0;                         // critical temperature of that group, K
};
extern lump_work_record lump_work;

// Slope of the alpha function by equation-of-state code (1 SRK, 2 and 3 PR).
double lump_alpha_slope(int eos_code, double omega);

// status: -1 when the lumping fails or is refused (no store but the work
// data changed), else left as set by the caller. Reads lump_groups, fluid,
// the selected oil, the other oils and the gases; writes them on success.
void lump_components(int& status);

// Groups 1..n_groups of the member lists, from the work copy of the
// component data; status -1 when a critical-temperature iteration fails.
void lump_group_mix(int n_groups, const CompVec& z, const CompVec& mw,
                    const lump_member_lists& members, lump_group_props& out, int& status);

// Sum over the alpha grid of (target - alpha(omega))^2 at the fitted
// group's critical temperature.
double lump_alpha_residual(double& omega);

}  // namespace varnok
