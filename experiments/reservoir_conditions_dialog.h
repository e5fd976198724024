// The reservoir conditions of a project: reservoir temperature, the
// saturation pressure measured there and the reservoir pressure, typed in
// dialog 188 "Reservoir T, P and Psat" (display units) into res_specs (K,
// atm).
#pragma once

namespace varnok {

inline constexpr int kResSpecsDialog = 188;
inline constexpr int kResTempEdit = 1064;
inline constexpr int kResTempUnit = 1063;
inline constexpr int kResPsatEdit = 1065;
inline constexpr int kResPsatUnit = 1033;
inline constexpr int kResPresEdit = 1066;
inline constexpr int kResPresUnit = 1035;

// Nothing while no project is open. OK stores the fields in the order
// saturation pressure, temperature, reservoir pressure, each as soon as it
// is valid; an invalid one ("Invalid pressure" or "Invalid temperature" in
// a box titled "Error") shows
// the dialog again with what was typed and the cursor in that field. Cancel
// keeps what was stored before.
void res_temp_psat_dialog();

}  // namespace varnok
