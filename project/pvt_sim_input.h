// The input of the PVT-simulation task, as far as the unit re-conversion
// needs it; the experiments subsystem completes the record.
#pragma once

#include "core/arrays.h"

namespace varnok {

inline constexpr int kPvtListLen = 40;  // entries of each list; the dialog uses 1..21

struct pvt_exp_record {
  bool defined = false;                // confirmed with OK or loaded from a project
  int list_p_unit = 0;                 // pressure unit code of the pressure lists; 0 not yet set
  int list_t_unit = 0;                 // temperature unit code of sep_t; 0 not yet set
  Vec<double, kPvtListLen> sep_p;      // separator stage pressures, list_p_unit
  Vec<double, kPvtListLen> sep_t;      // separator stage temperatures, list_t_unit
  Vec<double, kPvtListLen> cme_oil_p;  // oil constant-mass-expansion pressures, list_p_unit
  Vec<double, kPvtListLen> dde_p;      // differential-depletion pressures, list_p_unit
  Vec<double, kPvtListLen> cvd_p;      // constant-volume-depletion pressures, list_p_unit
  Vec<double, kPvtListLen> cme_gas_p;  // gas constant-mass-expansion pressures, list_p_unit
};

extern pvt_exp_record pvt_exp;

}  // namespace varnok
