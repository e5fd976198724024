// "Select strategy" of the "Regression" menu: free or lumped regression of
// the selected fluid properties.
#pragma once

namespace varnok {

inline constexpr int kStrategyDialogId = 194;
inline constexpr int kStrategyFreeRadio = 1074;
inline constexpr int kStrategyLumpedRadio = 1075;

// Shows dialog 194 while a project is open; OK stores 0 (free) or 1
// (lumped) in reg_strategy, Cancel keeps it.
void regr_strategy_dialog();

}  // namespace varnok
