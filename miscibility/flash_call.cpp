/*
 * Forwards its arguments unchanged to pt_flash, giving the hooks a plain function whose address
 * fits the view_flash_call pointer type.
 */
#include "miscibility/flash_call.h"

#include "equilibrium/pt_flash.h"

namespace varnok {

void view_pt_flash(double t, double p, VecView<const double> z, VecView<double> x,
                   VecView<double> y, double& beta, double& z_x, double& z_y, int& phase_flag,
                   int& start_mode) {
  pt_flash(t, p, z, x, y, beta, z_x, z_y, phase_flag, start_mode);
}

}  // namespace varnok
