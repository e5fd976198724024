// Model options of the open project: the viscosity model and its advanced
// coefficients, the hydrate structure and the volume translation.
#pragma once

#include <string>

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kViscModelDialogId = 229;
inline constexpr int kViscAdvancedDialogId = 178;
inline constexpr int kHydrateTypeDialogId = 245;
inline constexpr int kVolumeTranslationDialogId = 176;

// Controls of "Select viscosity model".
inline constexpr int kViscLbcRadio = 1105;
inline constexpr int kViscFtRadio = 1106;
inline constexpr int kViscAdvancedButton = 1107;  // closes the dialog with its own id
// Controls of "Advanced settings".
inline constexpr int kKcDefaultButton = 3;
inline constexpr int kLbcDefaultButton = 4;
inline constexpr int kKcEdit = 1119;
inline constexpr int kKcDefaultEdit = 1120;
inline constexpr int kLbcEdits = 1108;         // 1108..1112: current coefficients 1..5
inline constexpr int kLbcDefaultEdits = 1114;  // 1114..1118: their defaults
// Controls of "Select Hydrate Type" and "Peneloux correction".
inline constexpr int kHydrateType1Radio = 1141;
inline constexpr int kHydrateType2Radio = 1142;
inline constexpr int kVolumeTranslationCheck = 1054;

// Kc as the dialog shows it: F9.6, trailing blanks cut (" 7.948300").
std::string kc_text(double kc);

// Each returns at once without an open project.
void visc_model_dialog();
void visc_advanced_dialog();
void visc_advanced_kc_cb(DialogRecord& dialog, int control, int event);
void visc_advanced_defaults_cb(DialogRecord& dialog, int control, int event);
void hydrate_type_dialog();
void volume_translation_dialog();

}  // namespace varnok
