#include "thermo/phase_properties.h"

#include <cmath>

#include "core/app_settings.h"
#include "thermo/eos_setup.h"

namespace varnok {

bool use_volume_translation = true;
CompVec slimtube_shift_table;

namespace {

// Omega_b of the two cubic families, as the set-up computes them.

// Molar mass, shifted volume and density of a phase, with the mixture shift c given.
void shifted_density(int nc, VecView<const double> x, double& z_factor, double t, double p,
                     double c, double& density, double& molar_mass, double& volume, int& status) {
  const double rtp = kGasConstant * t / p;
  double mm = 0.0;
  for (int i = 1; i <= nc; ++i) mm += x(i) * fluid.mw(i);
  molar_mass = mm;
  const double v = z_factor * rtp - c;
  if (!(v > 0.0) || !std::isfinite(v) || !std::isfinite(mm)) {
    // A shift beyond the volume, or no volume at all: no density to report.
    z_factor = 0.0;
    volume = 0.0;
    density = 0.0;
    status = 1;
    return;
  }
  z_factor = v / rtp;
  volume = v;
  density = mm / v * 1000.0;
  status = 0;
}

// Omega_b of the shift's formula, 0 with the shift off or under a model without one.
double shift_omega_b() {
  const int code = app_settings.eos_code;
  if (!use_volume_translation || code < 1 || code > 5) return 0.0;
  return (code == 1 || code == 4) ? kOmegaBSrk : kOmegaBPr;
}

inline double shift_of(int i, double amount, double omega_b) {
  return amount * fluid.vshift(i) * omega_b * kGasConstant * fluid.tc(i) / fluid.pc(i);
}

}  // namespace

double volume_shift(int i, double amount) {
  const double omega_b = shift_omega_b();
  return omega_b == 0.0 ? 0.0 : shift_of(i, amount, omega_b);
}

void volume_translated_density(int nc, VecView<const double> x, double& z_factor, double t,
                               double p, double& density, double& molar_mass, double& volume,
                               int& status) {
  double c = 0.0;
  const double omega_b = shift_omega_b();
  if (omega_b != 0.0)
    for (int i = 1; i <= nc; ++i) c += shift_of(i, x(i), omega_b);
  shifted_density(nc, x, z_factor, t, p, c, density, molar_mass, volume, status);
}

void volume_translated_density(int nc, VecView<const double> x, double& z_factor, double t,
                               double p, double& density, double& molar_mass, double& volume) {
  int status = 0;
  volume_translated_density(nc, x, z_factor, t, p, density, molar_mass, volume, status);
}

void phase_density(int nc, VecView<const double> x, double& z_factor, double t, double p,
                   double& density, double& molar_mass, double& volume, int& status) {
  double c = 0.0;
  for (int i = 1; i <= nc; ++i) c += x(i) * slimtube_shift_table(i);
  shifted_density(nc, x, z_factor, t, p, c, density, molar_mass, volume, status);
}

void phase_density(int nc, VecView<const double> x, double& z_factor, double t, double p,
                   double& density, double& molar_mass, double& volume) {
  int status = 0;
  phase_density(nc, x, z_factor, t, p, density, molar_mass, volume, status);
}

void estimate_parachors() {
  fluid_record& f = fluid;
  for (int i = 1; i <= app_settings.ncomp; ++i) {
    const double mw = f.mw(i);
    const double linear = 69.9 + 2.3 * mw;
    if (mw >= 142.0) {
      f.parachor(i) = linear;
      continue;
    }
    // critical volume in L/mol from zcrit; without it the set-up's critical
    // volume (molar-mass correlation)
    double vc = f.zcrit(i) * kGasConstant * f.tc(i) / f.pc(i) * 0.001;
    if (!(vc > 0.0) || !std::isfinite(vc))
      vc = critical_volume(f.zcrit(i), f.tc(i), f.pc(i), mw) * 0.001;
    double par = linear;
    if (vc > 0.0 && std::isfinite(vc)) {
      const double d = std::pow(f.tc(i), 0.25) * std::pow(vc, 5.0 / 6.0);
      par = 176.05005 - 0.87458088 * f.tc(i) - 7472.9807 * vc - 25.691718 / d +
            d * (1560.4793 + d * (19.309439 + 0.05013801 * d));
    }
    // The correlation turns negative for small polar molecules (water gives
    // about -149): a parachor is positive, so the linear form stands in.
    if (!std::isfinite(par) || par <= 0.0) par = linear;
    f.parachor(i) = std::isfinite(par) && par > 0.0 ? par : 0.0;
  }
}

void ift_macleod_sugden(int nc, VecView<const double> x, double rho_x, VecView<const double> y,
                        double rho_y, double& sigma) {
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += fluid.parachor(i) * (rho_x * x(i) - rho_y * y(i));
  const double s2 = s * s;
  sigma = s2 * s2;
}

}  // namespace varnok
