/*
 * Flashes a normalised copy of the feed, through the pore or the bulk route, and turns the result
 * into a property vector. The slot layout depends on the phase flag, so a caller must read flag
 * before props. A single phase is classed by density; two phases are ordered by density.
 */
#include "equilibrium/flash_with_props.h"

#include <utility>

#include "core/app_settings.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/pt_flash.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

void flash_with_props(int nc, int& start_mode, double t, double p, double& p_second,
                      const CompVec& z, CompVec& x, CompVec& y, double& beta, int& flag,
                      int /*option*/, phase_props& props, const flash_options& options) {
  CompVec feed = z;
  double sum = 0.0;
  normalize_comp(nc, feed.view(), sum);
  double z_x = 0.0, z_y = 0.0, p_x = p;
  if (capillary_switch && p > 1.1) {
    int status = 0;
    pore_flash(nc, t, p, feed, pore_radius, x, y, z_x, z_y, p_x, p_second, beta, flag, status,
               options.pore_vapour_held ? pore_held::vapour : pore_held::liquid);
  } else {
    pt_flash(t, p, feed.view(), x.view(), y.view(), beta, z_x, z_y, flag, start_mode, options);
    // The bulk route has one pressure; setting both lets the density calls below serve either
    // route.
    p_x = p_second = p;
  }
  // Cleared first because neither layout fills all ten slots.
  for (int i = 1; i <= 10; ++i) props(i) = 0.0;

  if (flag == 0) {
    double zf = 0.0, density = 0.0, mm = 0.0, volume = 0.0;
    CompVec lnphi, dt, dp, aux;
    CompMat dn;
    // eos_phase evaluates the cubic only; the association models need the dispatcher.
    if (fluid.eos_model <= 2) {
      eos_phase(0, 0, 0, t, p, zf, feed, lnphi, dn);
    } else {
      int phase = 0;
      fugacity_dispatch(nc, 1, 0, phase, t, p, zf, feed, lnphi, dt, dp, dn, aux);
    }
    volume_translated_density(nc, feed.view(), zf, t, p, density, mm, volume);
    // A density of 650 gives beta 0 and slots 5 and 6 of 0 and -2; exactly 500 still counts as
    // vapour-like.
    const bool vapour_like = density <= 500.0;
    props(1) = zf;
    props(2) = density;
    props(3) = volume;
    props(4) = mm;
    props(5) = vapour_like ? 1.0 : 0.0;
    props(6) = vapour_like ? 2.0 : -2.0;
    beta = vapour_like ? 1.0 : 0.0;
    x = feed;
    y = feed;
    return;
  }

  double rho_x = 0.0, mm_x = 0.0, v_x = 0.0, rho_y = 0.0, mm_y = 0.0, v_y = 0.0;
  volume_translated_density(nc, x.view(), z_x, t, p_x, rho_x, mm_x, v_x);
  volume_translated_density(nc, y.view(), z_y, t, p_second, rho_y, mm_y, v_y);
  // Beta follows y, so 0.3 becomes 0.7 on exchange; equal densities keep their order.
  if (rho_y > rho_x) {
    std::swap(x, y);
    std::swap(z_x, z_y);
    std::swap(rho_x, rho_y);
    std::swap(mm_x, mm_y);
    std::swap(v_x, v_y);
    beta = 1.0 - beta;
  }
  props(1) = z_x;
  props(2) = z_y;
  props(3) = rho_x;
  props(4) = rho_y;
  props(5) = v_x;
  props(6) = v_y;
  props(7) = mm_x;
  props(8) = mm_y;
  // Converts the mole fraction to mass: beta 0.4 with molar masses 100 for x and 20 for y gives 8
  // / (60 + 8), about 0.118.
  props(9) = mm_y * beta / (mm_x * (1.0 - beta) + mm_y * beta);
}

}  // namespace varnok
