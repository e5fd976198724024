// Results of the simulated laboratory experiments, one record per family,
// read by the PVT-simulation report. A record keeps the last run of its
// family. Units: K, atm, cm3/mol, kg/m3, cP.
#pragma once

#include <array>
#include <string>

#include "core/arrays.h"
#include "experiments/exp_store.h"
#include "thermo/fluid_record.h"

namespace varnok {

// kExpRows (exp_store.h): also the pressures, stages or separator rows of one simulated experiment.

using ExpVec = Vec<double, kExpRows>;  // one value per row
using ExpIntVec = Vec<int, kExpRows>;
using ExpTable = Mat<double, kExpRows, kExpRows>;  // (row, quantity) result table
using ExpCompMat = Mat<double, MAXNC, kExpRows>;   // compositions; shape as each routine states

// Constant mass expansion (oil and gas condensate).
struct cme_result_record {
  int count = 0;          // pressures
  ExpIntVec phases;       // two-phase flag per pressure
  CompVec feed;           // the feed as the run left it (normalised)
  double t = 0.0;         // K
  double p_sat = 0.0;     // atm; 0 when none was found
  double v_ref = 0.0;     // reference volume, cm3/mol
  double v_first = 0.0;   // feed molar volume at the first pressure, cm3/mol
  int sat_kind = -1;      // the saturation point found: 0 a bubble point, 1 a dew point, -1 none
  ExpVec p;               // atm
  ExpVec row_values;      // vapour mole fraction per pressure
  ExpVec mu_liq, mu_vap;  // cP
  ExpTable table;
  ExpCompMat y, x;  // (component, pressure)
};

// Differential depletion.
struct dde_result_record {
  int count = 0;
  ExpIntVec phases;
  CompVec feed;  // the last stage's liquid
  double t = 0.0;
  double p_sat = 0.0;  // atm
  double v_sat = 0.0;  // feed molar volume at saturation, cm3/mol
  int sat_kind = -1;   // the saturation point found: 0 a bubble point, 1 a dew point, -1 none
  ExpVec p;
  ExpVec row_values;  // moles released per mole charged
  ExpVec mu_liq, mu_vap;
  ExpTable table;
  ExpCompMat y, x;  // (component, stage)
};

// Constant volume depletion.
struct cvd_result_record {
  int count = 0;
  ExpIntVec phases;
  CompVec feed;  // the final cell contents
  double t = 0.0;
  double v_cell = 0.0;  // cm3 per mole charged
  double v_sat = 0.0;   // feed molar volume at saturation, cm3/mol
  double p_sat = 0.0;   // atm
  int sat_kind = -1;    // the saturation point found: 0 a bubble point, 1 a dew point, -1 none
  ExpVec p;
  ExpVec row_values;  // moles produced per mole charged
  ExpVec mu_liq, mu_vap;
  ExpTable table;
  ExpCompMat y, x;  // (component, stage)
};

// Sequential separator test: reservoir row, saturation row, stages, stock tank.
struct separator_result_record {
  int count = 0;          // rows: stages + 3
  ExpIntVec phases;       // phases per row (1 or 2)
  double t = 0.0;         // temperature of the saturation search, K
  double p_first = 0.0;   // reservoir pressure, atm
  ExpVec p_rows, t_rows;  // atm, K
  ExpVec bo, rs;
  ExpVec mu_liq, mu_vap;
  ExpTable table;                            // row count + 1 holds Bo and Rs of row 1
  ExpCompMat y, x;                           // (component, row)
  std::array<std::string, kExpRows> labels;  // "Res", "Sat", " 1 " .. "20 ", "Std"
};

struct pvt_results_record {
  cme_result_record cme;
  dde_result_record dde;
  cvd_result_record cvd;
  separator_result_record sep;
};

extern pvt_results_record pvt_results;

}  // namespace varnok
