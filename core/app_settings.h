// The program-wide settings of the main panel and the feed tables, shared by
// the numerics, the project files and the user interface.
#pragma once

#include <array>
#include <string>

#include "core/arrays.h"

namespace varnok {

struct slimtube_config {
  int cells = 0;          // number of cells
  double pvi = 0.0;       // pore volumes to inject
  double vmax = 0.0;      // maximum wave speed
  double sor = 0.0;       // residual oil saturation
  double krge = 0.0;      // end-point relative permeability of gas
  double kroe = 0.0;      // end-point relative permeability of oil
};

struct app_settings_record {
  int ncomp = 0;        // the project's component count, 1..40
  int eos_code = 0;     // 1 SRK, 2 PR76, 3 PR78, 4 sCPA, 5 water and salt model
  int task_index = 0;   // 1..12
  int feed_type = 0;    // 1 oil, 2 gas
  int project_open = 0; // 1 while a project is open
  // Display unit codes.
  int t_unit = 0;   // 1 K, 2 degF, 3 degC, 4 degR
  int p_unit = 0;   // 1 atm, 2 psi, 3 bar, 4 MPa
  int v_unit = 0;   // 1 m3, 2 cm3, 3 ft3
  int m_unit = 0;   // 1 kg, 2 g, 3 lb
  int n_unit = 0;   // 1 kmole, 2 g-mole, 3 lb-mole
  int bo_unit = 0;  // 1 Rm3/Sm3, 2 Rbl/Stb
  int bg_unit = 0;  // 1 Rm3/Sm3, 2 Rcf/Stb
  int rs_unit = 0;  // 1 Sm3/Sm3, 2 Scf/Stb
  int prev_unit = 0;  // the temperature or pressure code in force before the last change
  slimtube_config slimtube_cfg;
  double env_p_start = 0.0;  // envelope start pressure, atm
  double env_p_max = 0.0;    // envelope maximum pressure, atm
  bool env_from_bubble = false;  // start the envelope on the bubble-point side
  double task_t = 0.0;       // task temperature, display unit
  double task_p = 0.0;       // task pressure, display unit
  double t_std = 0.0;        // standard temperature, K
  double p_std = 0.0;        // standard pressure, atm
};

extern app_settings_record app_settings;

// Project options kept beside the settings.
extern double pore_radius;      // m; at least 5e-9
extern bool capillary_switch;   // on when pore_radius <= kCapillaryRadius
extern bool hydrate_option;     // "[HYD]": hydrate curve with the envelope under sCPA
extern int hydrate_type;

// Above this radius the capillary pressure is too small to be felt.
inline constexpr double kCapillaryRadius = 0.1;  // m

// The one writer of pore_radius (m): capillary_switch follows it.
void set_pore_radius(double radius);

// Quality lines added to the phase envelope (not saved with the project).
inline constexpr int kMaxQualityLines = 10;
struct envelope_quality_lines_record {
  int n_quality_lines = 0;                      // 0..10
  Vec<double, kMaxQualityLines> quality_values;  // vapour fraction of each line, 0..1
};
extern envelope_quality_lines_record envelope_quality_lines;

inline constexpr int kMaxGas = 10;
inline constexpr int kFeedCols = 11;

struct feed_tables_record {
  Mat<double, 40, kFeedCols> oil_compositions;      // mole fractions by column
  Mat<double, 40, kFeedCols> gas_compositions;
  Mat<double, 40, kFeedCols> aqueous_compositions;
  std::array<std::string, kFeedCols> gas_names;     // [k], k = 1..10: "Gas 1" .. "Gas 10"
  std::array<std::string, kFeedCols> oil_names;
  int n_gas = 0, sel_gas = 0;   // gases in use (at most 10), the injection gas (Gas A)
  int sel_gas_b = 0;            // the enrichment gas (Gas B)
  int n_oil = 0, sel_oil = 0;
  int n_aq = 0, sel_aq = 0;
};

extern feed_tables_record feed_tables;

}  // namespace varnok
