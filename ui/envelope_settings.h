// The phase-envelope settings ("Phase envelope calculation") and the pore
// radius of the capillary calculations ("Set pore radius (meters)").
#pragma once

#include <string>
#include <string_view>

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kEnvelopeDialogId = 121;
inline constexpr int kPoreRadiusDialogId = 249;

// Controls of the envelope dialog.
inline constexpr int kEnvDefaultButton = 3;
inline constexpr int kEnvFromBubble = 1029;
inline constexpr int kEnvStartEdit = 1032;
inline constexpr int kEnvStartUnit = 1033;
inline constexpr int kEnvMaxEdit = 1034;
inline constexpr int kEnvMaxUnit = 1035;
inline constexpr int kEnvQualitySlider = 1082;
// Edit boxes of quality lines 1 to 10.
inline constexpr int kEnvQualityEdits[10] = {1083, 1093, 1094, 1095, 1096,
                                             1097, 1098, 1099, 1100, 1101};
// Control of the pore-radius dialog.
inline constexpr int kPoreRadiusEdit = 1145;

inline constexpr double kMinPoreRadius = 5e-9;  // m

// Both return at once without an open project. The envelope dialog sets
// app_settings.env_from_bubble, env_p_start and env_p_max (atm) and
// envelope_quality_lines; the pore-radius dialog sets pore_radius.
// The texts the dialogs show: a pressure in the display unit (F9.2, trailing
// blanks cut) and the pore radius (E12.4).
std::string envelope_pressure_text(double p_atm);
std::string pore_radius_text(double r);
inline constexpr std::string_view kPoreRadiusBelowLimit =
    "rpore must be greater than 5nm (Software not tested below 5nm)";

void envelope_dialog();
void envelope_slider_cb(DialogRecord& dialog, int control, int event);
void envelope_defaults_cb(DialogRecord& dialog, int control, int event);
void pore_radius_dialog();
// The toolbar's pore-radius field after the user typed into it: a text that
// is not one number, or a radius below the limit, is refused in a box and
// the field shows the radius in use again.
void pore_radius_field_entered();

}  // namespace varnok
