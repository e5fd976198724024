// The sCPA dialogs: the association parameters of the fluid's associating
// components, and the combining rule for water with methanol or glycols.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace varnok {

inline constexpr int kCpaRulesDialogId = 244;
inline constexpr int kCpaElliotRadio = 1139;
inline constexpr int kCpaCr1Radio = 1140;

// True: "Elliot (Water - MeOH)", false: "CR1 (Water - MEG, DEG, TEG)". Kept
// for the whole run; not saved.
extern bool cpa_combining_rule;

// Rows of the "CPA parameters" grid: the unit row, then one row per
// associating component (code above 35) in fluid order: name, a0, b, c1,
// eps, beta. Only the unit row when there is none.
std::vector<std::array<std::string, 6>> cpa_parameter_rows();

void cpa_parameters_dialog();
void cpa_combining_rules_dialog();

}  // namespace varnok
