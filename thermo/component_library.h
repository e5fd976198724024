// The built-in component library: pure-component data of the association
// model, the water and salt model and the hydrate curve, by identification
// code (cid). The cubic models never read it.
#pragma once

#include <string>

#include "core/arrays.h"

namespace varnok {

inline constexpr int kLibSize = 50;     // dimension of every column
inline constexpr int kLibEntries = 40;  // entries 1..40 filled, 41..50 empty

struct component_library {
  Vec<std::string, kLibSize> lib_name;    // component name
  Vec<std::string, kLibSize> lib_scheme;  // association scheme: "NA", "SV", "4C", "2B" ("1A", "3B")
  Vec<int, kLibSize> lib_assoc;           // 1 for a self-associating entry
  Vec<int, kLibSize> lib_hyd_former1;     // hydrate former of structure 1
  Vec<int, kLibSize> lib_hyd_former2;     // hydrate former of structure 2
  Vec<int, kLibSize> lib_kij_i;           // interaction pairs by cid (either order)
  Vec<int, kLibSize> lib_kij_j;
  Vec<int, kLibSize> lib_rule_i;          // cross-association rule overrides by cid pair
  Vec<int, kLibSize> lib_rule_j;
  Vec<int, kLibSize> lib_rule_code;       // rule code 1..4
  Vec<double, kLibSize> lib_kij_val;      // kij of pair k
  Vec<double, kLibSize> lib_rule_p1;      // first rule parameter
  Vec<double, kLibSize> lib_rule_p2;      // second rule parameter
  Vec<double, kLibSize> lib_cpa_a0;       // sCPA a0, bar L2/mol2
  Vec<double, kLibSize> lib_cpa_c1;       // sCPA c1
  Vec<double, kLibSize> lib_cpa_eps;      // association energy, bar L/mol
  Vec<double, kLibSize> lib_cpa_beta;     // association volume
  Vec<double, kLibSize> lib_cpa_b;        // sCPA co-volume, L/mol
  Vec<double, kLibSize> lib_tc;           // critical temperature, K
  Vec<double, kLibSize> lib_pc;           // critical pressure, bar
  Vec<double, kLibSize> lib_omega;        // acentric factor
  // Hydrate parameters, used in pairs: structure 1 takes (p1, p3), (p5, p7),
  // structure 2 takes (p2, p4), (p6, p8).
  Vec<double, kLibSize> lib_hyd_p1, lib_hyd_p2, lib_hyd_p3, lib_hyd_p4;
  Vec<double, kLibSize> lib_hyd_p5, lib_hyd_p6, lib_hyd_p7, lib_hyd_p8;
  int lib_nkij = 0;                       // interaction pairs in use (7 built in)
};

// Filled with the built-in data at start; the override file may replace the
// pairs and rules once, afterwards it is read only.
extern component_library complib;
extern int lib_nrule;  // cross-association rule overrides in use (0 built in)

}  // namespace varnok
