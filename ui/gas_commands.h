// "Add new injection gas" and "Remove gas": the injection gases are the
// columns of gas_compositions, known by position ("Gas 1" to "Gas 10").
#pragma once

#include <vector>

#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kAddGasDialogId = 141;
inline constexpr int kRemoveGasDialogId = 112;
// Controls of "Add new injection gas".
inline constexpr int kAddGasNewRadio = 1038;
inline constexpr int kAddGasMixRadio = 1039;
inline constexpr int kAddGasAList = 1040;
inline constexpr int kAddGasBList = 1041;
inline constexpr int kAddGasFraction = 1042;
// The list of "Remove gas from project".
inline constexpr int kRemoveGasList = 1015;

// The name of gas k by its position: "Gas 1 " .. "Gas 10" (six characters).
std::string positional_gas_name(int k);

// Names the gases by position (gas_names[k], k = 1..10) and fills the task
// panel's "Gas A" and "Gas B" lists with them, "Gas 1" selected in both.
void fill_panel_gas_lists();

// source 0: the command, through its dialog; any other value: adds the
// kept vapour composition without a dialog (the mode of the grid rebuild).
void add_injection_gas(int source);
// status is passed on to the grid read-back.
void remove_gas(int& status);
// Removes the gases at these positions (1-based, any order): the others
// move down in order, freed columns become zeros, and the names follow the
// positions. Positions outside 1..n_gas are ignored; the last gas stays.
void remove_gases(const std::vector<int>& positions);

}  // namespace varnok
