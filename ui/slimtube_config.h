// "Slimtube configuration": cells, injected pore volumes, wave speed, the
// relative-permeability end points and the pressure sweep of the slimtube run.
#pragma once

#include <string>

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kSlimtubeDialogId = 106;
// Controls.
inline constexpr int kSlimDefaultButton = 4;
inline constexpr int kSlimCellsEdit = 1004;
inline constexpr int kSlimPviEdit = 1007;
inline constexpr int kSlimVmaxEdit = 1012;
inline constexpr int kSlimSingleRadio = 1057;
inline constexpr int kSlimSweepRadio = 1058;
inline constexpr int kSlimPLowEdit = 1005;
inline constexpr int kSlimPHighEdit = 1006;
inline constexpr int kSlimPLowUnit = 1059;
inline constexpr int kSlimPHighUnit = 1060;
inline constexpr int kSlimSorEdit = 1008;
inline constexpr int kSlimKrgeEdit = 1009;
inline constexpr int kSlimKroeEdit = 1010;

// Returns at once without an open project; writes app_settings.slimtube_cfg
// and slimtube_p_range on a valid OK.
// A sweep pressure as the dialog shows it: display unit, F12.3.
std::string slimtube_pressure_text(double p_atm);

void slimtube_config_dialog();
void slimtube_radio_cb(DialogRecord& dialog, int control, int event);
void slimtube_defaults_cb(DialogRecord& dialog, int control, int event);

}  // namespace varnok
