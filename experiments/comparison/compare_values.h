// The simulated value of every compared quantity of one stored experiment,
// formed once here so that the comparison report and the regression
// objective see the same number for the same measured point.
#pragma once

#include "core/arrays.h"
#include "experiments/exp_store.h"
#include "experiments/pvt_results.h"
#include "thermo/fluid_record.h"

namespace varnok {

// One compared quantity: a table column of a depletion or swelling
// experiment, the MMP, the separator's Bo or Rs, or the viscosity table.
struct compare_block {
  int column = 0;  // table column it comes from (1..cols)
  int code = 0;    // the column code; separator 8 Bo, 9 Rs; viscosity 17; MMP the code of column 1
  int rows = 0;    // rows compared, 1..rows used
  ExpVec x;        // per row: pressure, atm (types 1 to 3 and 7); injection-gas mole fraction (4)
  ExpVec meas;     // measured value, internal unit of the code (atm, kg/m3, Sm3/Sm3, Rm3/Sm3, cP)
  ExpVec calc;     // simulated value, same unit
  // Per row, 0 when the value rests on a saturation point that was not found
  // (swelling rows; DDE relative volume and remaining oil; the MMP when no
  // attempt succeeded), else 1.
  ExpIntVec found;
};

inline constexpr int kCompareMaxBlocks = kExpCodes;

struct compare_record_result {
  int type = 0;          // experiment type of the record (1..7; other types give no block)
  int status = 0;        // what the last saturation-point, MMP or viscosity calculation left
  bool stops = false;    // the MMP refused the input (status 1 or -10): the comparison ends
  // What the experiment simulation of types 1 to 3 and 6 left in its status:
  // 0, 1 (liquid used up), 10 (no saturation point), or -1 with the shared
  // message text (a refused input or a failed model evaluation).
  int sim_status = 0;
  double t = 0.0;        // temperature of the record, K
  CompVec z_feed;        // the feed simulated: the oil, or its mixture with mix_gas
  double v_feed = -1.0;  // cm3/mol: DDE codes 5 and 10, the feed's volume at saturation (-1 none)
  int n_blocks = 0;
  Vec<compare_block, kCompareMaxBlocks> blocks;  // in report order
  // Separator test: the row conditions as the simulation leaves them (row 2
  // the saturation pressure), K and atm, and the record's reservoir pressure.
  int sep_rows = 0;
  ExpVec sep_t, sep_p;
  double sep_p_res = 0.0;  // atm
  // A saturation-point, MMP or viscosity calculation ran and left status.
  bool status_set = false;
};

struct compare_options {
  int cme_kind = 4;  // simulation kind of a CME record: 4 oil expansion, 2 gas-condensate expansion
  // The depletion codes (record type 1 to 3, column code) that make a block;
  // null: the comparison's own.
  bool (*forms)(int type, int code) = nullptr;
};

// The selected oil (column sel_oil of the oil table, components 1..ncomp),
// normalised; sum is the divisor used (below 1e-6: no usable composition).
void comparison_oil(CompVec& z_oil, double& sum);

// Record a of the experiment store simulated with the current fluid for the
// feed z_oil (normalised): sets the equation of state up at the record's
// temperature (ncomp, eos_code), mixes the feed, runs the experiment and
// fills one block per compared quantity. Codes a type does not compare make
// no block. Depletion codes:
//   CME 3, 4, 5, 10, 11, 12, 13, 14; DDE 3, 4, 5, 8, 9, 10, 12, 13, 14, 15;
//   CVD 4, 10, 12, 13, 14; a caller's own set (compare_options::forms) may
//   also take CVD 3, 5 (over the feed's volume at saturation), 9 and 11.
// Phase weights: CME the row's vapour fraction; DDE codes 3 and 14 and CVD
// code 14 the stage's own vapour fraction. DDE 5 and 10 divide by the feed's
// volume at saturation (10 in % as the remaining oil). Swelling codes 2 and
// 4 (density: the mixture's mass over its own volume at saturation). MMP:
// attempts at T, T - 1 K, T + 1 K. Separator: Bo and Rs of the reservoir row
// against the last row of the record's Bo and Rs columns, only those it
// holds. Viscosity: the record's pressures (code 1, display unit) and
// measured viscosities (code 17) are written into viscosity_input and the
// calculation runs for the record's rows.
void compare_record_values(int a, const CompVec& z_oil, compare_record_result& out,
                           const compare_options& options = {});

// Saturation pressure (atm) of z_oil at the reservoir temperature t_res (K),
// with the equation of state set up there; 1000 atm when none is found.
// status: the saturation point's (0 found, 10 not).
void compare_psat_value(const CompVec& z_oil, double t_res, double& p_calc, int& status);

}  // namespace varnok
