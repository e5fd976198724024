/*
 * Applies the scalar Wilson formula to the shared fluid record, and gets both densities from one
 * volume-translation call, turning a nonzero status into 0.
 */
#include "equilibrium/phase_basics.h"

#include "thermo/phase_properties.h"

namespace varnok {

void wilson_ln_k(int nc, double t, double p, double c, CompVec& ln_k) {
  // Entries of ln_k past nc keep their old values.
  for (int i = 1; i <= nc; ++i)
    ln_k(i) = wilson_ln_k(fluid.tc(i), fluid.pc(i), fluid.omega(i), t, p, c);
}

double molar_density(int nc, const CompVec& x, double z_factor, double t, double p) {
  double zs = z_factor, density = 0.0, mm = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume, st);
  // The volume test guards the reciprocal and also rejects NaN; a volume of 50 cm3/mol gives 0.02
  // mol/cm3.
  return (st == 0 && volume > 0.0) ? 1.0 / volume : 0.0;
}

double mass_density(int nc, const CompVec& x, double z_factor, double t, double p) {
  double zs = z_factor, density = 0.0, mm = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume, st);
  // Only the status decides here, as no reciprocal is taken.
  return st == 0 ? density : 0.0;
}

}  // namespace varnok
