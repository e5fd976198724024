// The input of the PVT-simulation task (task 11): the experiment to run and
// its lists, held in display units, and its project section "[pvt_exp]".
#pragma once

#include "core/arrays.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "project/project_sections.h"

namespace varnok {

inline constexpr int kPvtListLen = 40;  // entries of each list; the dialog uses 1..21

// Experiment codes, in the order of the dialog's toggles: 2 CME of an oil,
// 3 differential depletion, 4 constant volume depletion, 5 CME of a gas
// condensate, 1 separator test, 6 iso-baric cooling.
inline constexpr int kPvtSeparator = 1;
inline constexpr int kPvtCmeOil = 2;
inline constexpr int kPvtDde = 3;
inline constexpr int kPvtCvd = 4;
inline constexpr int kPvtCmeGas = 5;
inline constexpr int kPvtCooling = 6;

using PvtList = Vec<double, kPvtListLen>;

struct pvt_exp_record {
  Vec<int, kPvtListLen> pvt_counts;  // points in the list of each code (1..6 used)
  bool defined = false;              // confirmed with OK or loaded from a project
  int code = 0;                      // experiment code 1..6
  int list_p_unit = 0;               // pressure unit code of the pressure lists; 0 not yet set
  int list_t_unit = 0;               // temperature unit code of sep_t; 0 not yet set
  int npts = 0;                      // points confirmed with OK for code
  PvtList work_p;                    // grid pressures on OK (codes 2-5, display unit);
                                     // codes 1, 6: element 1 the feed pressure, atm
  double feed_t = 0.0;               // feed temperature of codes 1 and 6, K
  PvtList sep_p;                     // separator stage pressures, list_p_unit
  PvtList sep_t;                     // separator stage temperatures, list_t_unit
  PvtList ibc_t;                     // cooling temperatures, display unit; not saved
  PvtList cme_oil_p;                 // oil constant-mass-expansion pressures, list_p_unit
  PvtList dde_p;                     // differential-depletion pressures, list_p_unit
  PvtList cvd_p;                     // constant-volume-depletion pressures, list_p_unit
  PvtList cme_gas_p;                 // gas constant-mass-expansion pressures, list_p_unit
};

extern pvt_exp_record pvt_exp;

// The pressure list of codes 2 to 5 (null for any other code).
PvtList* pvt_pressure_list(int code);

// "[pvt_exp]": code, the two unit codes, then the counted lists of codes 1
// to 5 (code 1 as pairs of pressure and temperature), in the units held.
// Writes nothing unless defined.
void write_pvt_exp(RecordWriter& out);

// Finds "[pvt_exp]" from the first record and reads it. The lists of codes
// 1 to 5, the counts, code and units are reset first; on success defined is
// set and npts is the count of code. A missing section, a record that
// cannot be read, a code outside 1..6, a unit code outside 0..4, a count
// outside 0..40, or a pressure or stage temperature at or below 0 (named in
// value_refusals) leave defined false (no message); the outcome tells a
// missing section from one that could not be read.
SectionOutcome read_pvt_exp(RecordSource& src);

}  // namespace varnok
