// The "Select Units" and "Standard Conditions" dialogs.
#pragma once

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kUnitsDialogId = 182;
inline constexpr int kStdConditionsDialogId = 247;

// Control ids of the "Select Units" dialog.
inline constexpr int kUnitsDefaultButton = 3;
inline constexpr int kTempUnitList = 1055;
inline constexpr int kPressureUnitList = 1056;
inline constexpr int kVolumeUnitList = 1057;
inline constexpr int kMassUnitList = 1058;
inline constexpr int kMoleUnitList = 1059;
inline constexpr int kBoUnitList = 1060;
inline constexpr int kBgUnitList = 1061;
inline constexpr int kRsUnitList = 1062;

// Control ids of the "Standard Conditions" dialog.
inline constexpr int kStdTempEdit = 1143;
inline constexpr int kStdTempUnitLabel = 1063;
inline constexpr int kStdPressureEdit = 1144;
inline constexpr int kStdPressureUnitLabel = 1033;

// Lets the user choose the eight display units of the open project; on OK
// the new codes are stored, the panel and the "Critical prop." grid are
// re-expressed, and the units are written to the settings store.
void units_dialog();
// "&Default" of the units dialog: every list back to its first unit.
void units_dialog_lists(DialogRecord& dialog, int control, int event);
// Lets the user set t_std and p_std in the display units; the unit settings
// are written to the settings store in every case.
void std_conditions_dialog();

}  // namespace varnok
