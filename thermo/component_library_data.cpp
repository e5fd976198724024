// Built-in component library. Critical data in K and bar, sCPA data in bar
// and litre units (R = 0.08314 L bar/(mol K)); hydrate parameters as fitted
// for the two hydrate structures.
#include <string_view>

#include "thermo/component_library.h"

namespace varnok {
namespace {

// Holds the built-in component data as constant tables and copies them once, during static
// initialisation, into the global complib. The main table is addressed by position, so a row's
// place is its cid; the association, pair and hydrate tables name their cids explicitly and fill
// only those entries. read_cmr_file_at may later overwrite the pair and rule lists in place, so
// the values here are starting values for those two lists.
struct LibRow {
  std::string_view name;
  double tc;  // K
  double pc;  // bar
  double omega;
  std::string_view scheme;
  // assoc marks self-association only: CO2 has scheme "SV" yet carries 0, while water, MeOH and
  // MEG carry 1.
  int assoc, hyd1, hyd2;
};

// Row order is the cid: the 36th row, Water, becomes entry 36, the code that kWaterCid and the
// tables below rely on. Inserting or moving a row would shift every later cid.
constexpr LibRow kLibRows[kLibEntries] = {
    {"N2", 126.2, 34.0, 0.0377, "NA", 0, 1, 1},
    {"CO2", 304.21, 73.83, 0.2236, "SV", 0, 1, 1},
    {"H2S", 373.53, 89.629, 0.0942, "NA", 0, 1, 1},
    {"METHANE", 190.56, 45.99, 0.0115, "NA", 0, 1, 1},
    {"ETHANE", 305.32, 48.72, 0.0995, "NA", 0, 1, 1},
    {"PROPANE", 369.83, 42.48, 0.1523, "NA", 0, 0, 1},
    {"i-Butane", 408.14, 36.48, 0.1808, "NA", 0, 0, 1},
    {"n-BUTANE", 425.12, 37.96, 0.2002, "NA", 0, 0, 1},
    {"i-PENTANE", 460.43, 33.81, 0.2275, "NA", 0, 0, 0},
    {"n-PENTANE", 469.7, 33.7, 0.2515, "NA", 0, 0, 0},
    {"n-HEXANE", 507.6, 30.25, 0.3013, "NA", 0, 0, 0},
    {"nC7", 540.2, 27.4, 0.3495, "NA", 0, 0, 0},
    {"nC8", 568.7, 24.9, 0.3996, "NA", 0, 0, 0},
    {"nC9", 594.6, 22.9, 0.4435, "NA", 0, 0, 0},
    {"nC10", 617.7, 21.1, 0.4923, "NA", 0, 0, 0},
    {"nC11", 639.0, 19.5, 0.5303, "NA", 0, 0, 0},
    {"nC12", 658.0, 18.2, 0.5764, "NA", 0, 0, 0},
    {"nC13", 675.0, 16.8, 0.6174, "NA", 0, 0, 0},
    {"nC14", 693.0, 15.7, 0.643, "NA", 0, 0, 0},
    {"nC15", 708.0, 14.8, 0.6863, "NA", 0, 0, 0},
    {"nC16", 723.0, 14.0, 0.7174, "NA", 0, 0, 0},
    {"nC17", 736.0, 13.4, 0.7697, "NA", 0, 0, 0},
    {"nC18", 747.0, 12.7, 0.8114, "NA", 0, 0, 0},
    {"nC19", 758.0, 12.1, 0.8522, "NA", 0, 0, 0},
    {"nC20", 768.0, 11.6, 0.9069, "NA", 0, 0, 0},
    {"nC21", 778.0, 11.1, 0.942, "NA", 0, 0, 0},
    {"nC22", 787.0, 10.6, 0.973, "NA", 0, 0, 0},
    {"nC23", 796.0, 10.2, 1.0262, "NA", 0, 0, 0},
    {"nC24", 804.0, 9.8, 1.071, "NA", 0, 0, 0},
    {"nC25", 812.0, 9.5, 1.1053, "NA", 0, 0, 0},
    {"nC26", 819.0, 9.1, 1.1544, "NA", 0, 0, 0},
    {"nC27", 832.0, 8.5, 1.2375, "NA", 0, 0, 0},
    {"nC28", 844.0, 8.0, 1.2986, "NA", 0, 0, 0},
    {"nC29", 855.0, 7.5, 1.3765, "NA", 0, 0, 0},
    {"nC30", 874.0, 6.8, 1.526, "NA", 0, 0, 0},
    {"Water", 647.13, 220.55, 0.3449, "4C", 1, 0, 0},
    {"MeOH", 512.64, 80.97, 0.564, "2B", 1, 0, 0},
    {"MEG", 719.7, 77.0, 0.4868, "4C", 1, 0, 0},
    {"IPA", 508.3, 47.64, 0.6677, "NA", 0, 0, 0},
    {"IC8", 543.96, 25.7, 0.2661, "NA", 0, 0, 0},
};

// Rows are filled by position, and b comes before c1 here, unlike the field order in
// component_library.
struct CpaRow {
  int cid;
  double a0;    // bar L2/mol2
  double b;     // L/mol
  double c1;
  double eps;   // bar L/mol
  double beta;
};

constexpr CpaRow kCpaRows[] = {
    {36, 1.2277, 0.014515, 0.67359, 166.55, 0.0692},
    {37, 4.0531, 0.03098, 0.431, 245.91, 0.0161},
    {38, 10.819, 0.0514, 0.6744, 197.52, 0.0141},
};

struct PairRow {
  int i, j;
  double kij;
};

// The water row of cpa_kij is rewritten at each new temperature, so the CO2-water value here gives
// way to the correlation, about -0.0484 at 300 K.
constexpr PairRow kPairRows[] = {
    {2, 36, -0.0341187}, {4, 37, 0.05}, {5, 37, 0.05}, {6, 37, 0.05},
    {7, 37, 0.05},       {8, 37, 0.05}, {36, 37, -0.15},
};

struct HydrateRow {
  int cid;
  double p[8];
};

// Odd-numbered parameters serve structure 1 and even-numbered ones structure 2. Propane (cid 6)
// forms only structure 2, so only p6 = 79.9 and p8 = 3886.0 are nonzero.
constexpr HydrateRow kHydrateRows[] = {
    {1, {11.64, 7.18, 2159.0, 2091.0, 400.1, 300.0, 1037.0, 1150.0}},
    {2, {0.91914103, 1.10872, 3272.1748, 2834.7663, 3.1306188, 0.23612377, 3408.202, 4526.3}},
    {3, {1998.98, 4.05, 3282.1, 2637.0, 11.7777, 295.2, 3211.508, 900.0}},
    {4, {0.621, 4.05, 2760.0, 2637.0, 421.2, 295.2, 1963.0, 900.0}},
    {5, {0, 0, 0, 0, 109.8, 89.4, 2855.0, 3363.0}},
    {6, {0, 0, 0, 0, 0, 79.9, 0, 3886.0}},
    {7, {0, 0, 0, 0, 0, 81.6, 0, 4000.0}},
    {8, {0, 0, 0, 0, 0, 1053.0, 0, 2691.0}},
};

component_library build_library() {
  component_library lib;
  for (int k = 1; k <= kLibEntries; ++k) {
    // The library counts from 1 and the C array from 0, hence k - 1.
    const LibRow& r = kLibRows[k - 1];
    lib.lib_name(k) = std::string(r.name);
    lib.lib_scheme(k) = std::string(r.scheme);
    lib.lib_assoc(k) = r.assoc;
    lib.lib_hyd_former1(k) = r.hyd1;
    lib.lib_hyd_former2(k) = r.hyd2;
    lib.lib_tc(k) = r.tc;
    lib.lib_pc(k) = r.pc;
    lib.lib_omega(k) = r.omega;
  }
  for (const CpaRow& r : kCpaRows) {
    lib.lib_cpa_a0(r.cid) = r.a0;
    lib.lib_cpa_b(r.cid) = r.b;
    lib.lib_cpa_c1(r.cid) = r.c1;
    lib.lib_cpa_eps(r.cid) = r.eps;
    lib.lib_cpa_beta(r.cid) = r.beta;
  }
  int k = 0;
  for (const PairRow& r : kPairRows) {
    // Incremented before use, so pairs fill slots 1 to 7 without gaps and k ends as the count
    // stored in lib_nkij.
    ++k;
    lib.lib_kij_i(k) = r.i;
    lib.lib_kij_j(k) = r.j;
    lib.lib_kij_val(k) = r.kij;
  }
  lib.lib_nkij = k;
  for (const HydrateRow& r : kHydrateRows) {
    lib.lib_hyd_p1(r.cid) = r.p[0];
    lib.lib_hyd_p2(r.cid) = r.p[1];
    lib.lib_hyd_p3(r.cid) = r.p[2];
    lib.lib_hyd_p4(r.cid) = r.p[3];
    lib.lib_hyd_p5(r.cid) = r.p[4];
    lib.lib_hyd_p6(r.cid) = r.p[5];
    lib.lib_hyd_p7(r.cid) = r.p[6];
    lib.lib_hyd_p8(r.cid) = r.p[7];
  }
  return lib;
}

}  // namespace

// Built at run time, so static initialisers in other source files must not read it: their order
// relative to this one is unspecified.
component_library complib = build_library();
// Kept outside component_library, so a copy of complib does not carry the rule count.
int lib_nrule = 0;

}  // namespace varnok
