// "Match Psat": one group of parameters of a characterized fluid scaled by a
// common factor, found by a golden-section search, so that the saturation
// pressure at the reservoir temperature meets the measured one
// (res_specs). The tuned fluid is reported in the window "Result of
// regression", where the user accepts or rejects it.
#pragma once

#include <string>

namespace varnok {

// Dialog 189 "Regression method": one radio button per tuning parameter.
inline constexpr int kPsatMethodDialog = 189;
inline constexpr int kTuneMwRadio = 1065;  // 1 Mw of the plus fraction (re-characterized)
inline constexpr int kTuneTcRadio = 1066;  // 2 Tc of the pseudo-components
inline constexpr int kTunePcRadio = 1067;  // 3 Pc of the pseudo-components
inline constexpr int kTuneKijRadio = 1068; // 4 kij methane - pseudo-components

// Actions of the result window; its close box counts as Reject.
inline constexpr int kPsatAccept = 919;
inline constexpr int kPsatReject = 918;
inline constexpr int kPsatResultChars = 32000;  // characters the window's text field holds

// The squared deviation at which a match counts as reached, atm^2.
inline constexpr double kPsatMatchLimit = 0.1;

// Handles of the showing result window (0 when none), for the tests.
struct psat_result_widgets {
  int window = 0, accept = 0, reject = 0, text = 0;
};
extern psat_result_widgets psat_result_window;

// Command 25000. Nothing without an open project.
void regress_psat();

// The squared deviation (psat_calc - psat_exp)^2, atm^2, of the fluid tuned
// by factor x (res_specs.tune_param picks what x scales). The first call of a
// match (obj_calls 0 on entry) keeps the fluid in fluid_saved and fixes
// saved_param or methane_index. status: 0, or 1 when the feed sums to almost
// nothing (0.0 is returned, " Please check your input composition " in
// message_buffer).
double psat_objective(const double& x, int& status);
double psat_objective(const double& x);

// The component taken as methane among 1..nc: critical temperature nearest
// 190 K, differences of 1000 K and more not counted, ties to the lower
// index; 0 when none counts.
int methane_component(int nc);

// The report of a match ended at factor x, as the result window shows it
// ("|" between lines).
std::string psat_match_report(double x);

}  // namespace varnok
