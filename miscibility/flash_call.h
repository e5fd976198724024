// The flash that the miscibility routines call through a hook, so that
// tests can put stand-ins in its place.
#pragma once

#include "core/arrays.h"

namespace varnok {

using view_flash_call = void (*)(double t, double p, VecView<const double> z, VecView<double> x,
                                 VecView<double> y, double& beta, double& z_x, double& z_y,
                                 int& phase_flag, int& start_mode);

// pt_flash on views: the default of every flash hook.
void view_pt_flash(double t, double p, VecView<const double> z, VecView<double> x,
                   VecView<double> y, double& beta, double& z_x, double& z_y, int& phase_flag,
                   int& start_mode);

}  // namespace varnok
