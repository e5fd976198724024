// The data-entry dialogue of task 12, "Viscosity calculation": model,
// pressures in the display unit, measured viscosities and the options. It
// fills viscosity_input and has no other result.
#pragma once

namespace varnok {

inline constexpr int kViscosityDialogId = 5012;
// Controls of the template.
inline constexpr int kViscCount = 3;       // number of pressures (1 to 20)
inline constexpr int kViscCompare = 4;     // "Compare with exp. data"
inline constexpr int kViscPlot = 5;        // "Plot simulation results"
inline constexpr int kViscRegress = 6;     // "Regress exp. data"
inline constexpr int kViscOk = 8;          // checks, then closes
inline constexpr int kViscDde = 10;        // "Differential depletion"
inline constexpr int kViscChange = 11;     // model selection
inline constexpr int kViscModelName = 12;  // read-only model name
inline constexpr int kViscPsatLine = 13;   // saturation pressure line
inline constexpr int kViscPressureTitle = 14;
inline constexpr int kViscPressureTitle2 = 15;  // the title of rows 21 to 40
inline constexpr int kViscCancel = 2;           // closes without checks of its own
inline constexpr int kViscPressureCell = 100;   // + row (1..40): pressure, display unit
inline constexpr int kViscViscosityCell = 200;  // + row (1..40): measured viscosity, cP

// Services of the main loop and the task runner that the dialogue calls;
// the user interface installs them. Absent ones: the input check passes,
// the saturation line reads "Psat  N/A", the task arrays are left alone and
// "Change" reports that the model selection is not available yet.
struct viscosity_dialog_services {
  void (*check_run_input)(int& status) = nullptr;
  void (*get_feed_psat)(double& psat, int& kind, int& status) = nullptr;  // psat in atm
  void (*allocate_task)(int task_code) = nullptr;
  void (*deallocate_task)(int task_code) = nullptr;
  void (*visc_model_dialog)() = nullptr;  // sets viscosity_input.model
};
extern viscosity_dialog_services viscosity_dialog_hooks;

// Adds the dialogue's template to the program's templates (done at first
// use of the dialogue; repeating it is harmless).
void register_viscosity_templates();

// parent: the master window's handle. Returns when the dialogue closes.
void viscosity_dialog(const int& parent);

}  // namespace varnok
