#include "miscibility/slimtube_phase.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "equilibrium/pt_flash.h"
#include "miscibility/slimtube_relperm.h"
#include "miscibility/slimtube_run.h"
#include "thermo/fugacity.h"
#include "viscosity/lbc_viscosity.h"

namespace varnok {

double ref_z_over_p = 0.0;
double ref_p_over_z = 0.0;

namespace {

// Saturation limits of the fractional flow.
constexpr double kMobileOilLimit = 0.999999999999999;
constexpr double kNoGas = 1e-12;

// Compressibility factor of one phase, root of lowest Gibbs energy.
// Scratch of the one-phase evaluation, kept here: a fresh 40 x 40 matrix per
// cell costs more than the root itself.
CompVec single_lnphi;
CompMat single_dlnphi_dn;

double single_phase_z(double t, double p, VecView<const double> z) {
  CompVec& lnphi = single_lnphi;
  CompMat& dlnphi_dn = single_dlnphi_dn;
  double zf = 0.0;
  eos_phase(0, 0, 0, t, p, zf, z, lnphi, dlnphi_dn);
  return zf;
}

// The injection cell holds the same gas through a run and is flashed from
// scratch twice a step; a flash from scratch depends on T, P and the feed
// alone, so within a run its result is kept for that feed (bit for bit).
struct KeptFlash {
  bool on = false, valid = false;
  int nc = 0;
  double t = 0.0, p = 0.0;
  CompVec feed, x, y;
  double beta = 0.0, z_x = 0.0, z_y = 0.0;
  int two_phase = 0;
};
KeptFlash injection_flash;

bool same_bits(const double* a, const double* b, int n) {
  return std::memcmp(a, b, sizeof(double) * std::size_t(n)) == 0;
}

bool kept_flash_matches(int nc, double t, double p, VecView<const double> z) {
  const KeptFlash& k = injection_flash;
  if (!k.valid || k.nc != nc || !same_bits(&k.t, &t, 1) || !same_bits(&k.p, &p, 1)) return false;
  for (int c = 1; c <= nc; ++c)
    if (!same_bits(&k.feed(c), &z(c), 1)) return false;
  return true;
}

// pt_flash from scratch (start mode 0) of the injection cell, kept as above.
void injection_cell_flash(int nc, double t, double p, VecView<const double> z, VecView<double> x,
                          VecView<double> y, double& beta, double& z_x, double& z_y,
                          int& two_phase) {
  KeptFlash& k = injection_flash;
  if (!(k.on && kept_flash_matches(nc, t, p, z))) {
    int start = 0;
    pt_flash(t, p, z, x, y, beta, z_x, z_y, two_phase, start);
    if (!k.on) return;
    k.valid = true, k.nc = nc, k.t = t, k.p = p;
    for (int c = 1; c <= nc; ++c) k.feed(c) = z(c), k.x(c) = x(c), k.y(c) = y(c);
    k.beta = beta, k.z_x = z_x, k.z_y = z_y, k.two_phase = two_phase;
    return;
  }
  for (int c = 1; c <= nc; ++c) x(c) = k.x(c), y(c) = k.y(c);
  beta = k.beta, z_x = k.z_x, z_y = k.z_y, two_phase = k.two_phase;
}

// Within a run a one-phase cell often holds the same amounts, bit for bit,
// step after step (ahead of the front and in the swept gas), and Z of one
// phase depends on T, P and the composition alone: each cell keeps its last
// one-phase Z for them.
struct KeptOnePhase {
  int nc = 0, lo = 0;
  std::vector<unsigned char> valid;
  std::vector<double> t, p, z_one, feed;  // per cell; feed nc per cell
};
KeptOnePhase one_phase_kept;

double cell_one_phase_z(const cell_record& rec, int i, double t, double p,
                        VecView<const double> z) {
  KeptOnePhase& k = one_phase_kept;
  const int nc = rec.nc;
  if (!injection_flash.on || nc < 1 || i < rec.first - 3 || i > rec.last + 3)
    return single_phase_z(t, p, z);
  const int lo = rec.first - 3;
  const std::size_t cells = std::size_t(rec.last - rec.first + 7);
  if (k.nc != nc || k.lo != lo || k.valid.size() != cells) {
    k.nc = nc, k.lo = lo;
    k.valid.assign(cells, 0);
    k.t.assign(cells, 0.0), k.p.assign(cells, 0.0), k.z_one.assign(cells, 0.0);
    k.feed.assign(cells * std::size_t(nc), 0.0);
  }
  const std::size_t c = std::size_t(i - lo);
  double* const feed = k.feed.data() + c * std::size_t(nc);
  if (k.valid[c] && same_bits(&k.t[c], &t, 1) && same_bits(&k.p[c], &p, 1) &&
      same_bits(feed, z.data(), nc))
    return k.z_one[c];
  const double zf = single_phase_z(t, p, z);
  k.valid[c] = 1, k.t[c] = t, k.p[c] = p, k.z_one[c] = zf;
  std::memcpy(feed, z.data(), sizeof(double) * std::size_t(nc));
  return zf;
}

// Whether the ln K profile has a column for cell i (the run's charts).
bool profile_kept(int nc, int i) {
  const cell_mat& lk = lnk_profile;
  return lk.allocated && i >= lk.lo && i <= lk.hi && lk.nc == nc;
}

void write_profiles(int nc, int i, VecView<const double> lnk, double sg) {
  cell_mat& lk = lnk_profile;
  if (profile_kept(nc, i))
    for (int c = 1; c <= nc; ++c) lk(c, i) = lnk.data() ? lnk(c) : 0.0;
  cell_vec& sp = sg_profile;
  if (sp.allocated && i >= sp.lo && i <= sp.hi) sp(i) = sg;
}

// Phase split, densities, saturation and gas fractional flow of cell i on the
// normalised composition z; upstream_sg names the phase of a one-phase cell.
void evaluate(cell_record& rec, int i, VecView<const double> z, int mode, double upstream_sg) {
  const int nc = rec.nc;
  const double t = rec.temp;
  const double p = rec.pressure(i);
  double sg = rec.sg(i);
  const double vap = rec.rho_vap(i) * sg;
  double beta = vap / ((1.0 - sg) * rec.rho_liq(i) + vap);

  // Skip rule: a cell that was one phase, like its upstream neighbour, stays so
  bool flash = true;
  int start = mode;
  if (mode == 3 && (sg <= 0.0 || sg >= 1.0)) {
    if (i > rec.first && sg == rec.sg(i - 1))
      flash = false;
    else
      start = 0;
  }

  VecView<double> x = rec.x_liq.col(i);
  VecView<double> y = rec.y_vap.col(i);
  int two_phase = 0;
  if (flash) {
    double z_x = 0.0, z_y = 0.0;
    if (start == 3 && rec.rho_liq(i) > 0.0 && rec.rho_vap(i) > 0.0) {
      // The cell's last split, whose roots start the warm kernel's cubic.
      z_x = ref_z_over_p * p / rec.rho_liq(i);
      z_y = ref_z_over_p * p / rec.rho_vap(i);
    }
    if (i == rec.first - 1 && start == 0) {
      injection_cell_flash(nc, t, p, z, x, y, beta, z_x, z_y, two_phase);
    } else {
      pt_flash(t, p, z, x, y, beta, z_x, z_y, two_phase, start);
    }
    if (two_phase == 1) {
      const double rl = ref_z_over_p * p / z_x;
      const double rv = ref_z_over_p * p / z_y;
      rec.rho_liq(i) = rl;
      rec.rho_vap(i) = rv;
      sg = beta / (beta + (1.0 - beta) * rv / rl);
      rec.sg(i) = sg;
      CompVec lnk;
      if (profile_kept(nc, i))
        for (int c = 1; c <= nc; ++c) lnk(c) = std::log(y(c) / x(c));
      write_profiles(nc, i, lnk.head(nc), sg);
      double mu_liq = 0.0, mu_vap = 0.0, dens = 0.0;
      double zl = z_x, zv = z_y;
      lbc_phase_viscosity(1, nc, x, zl, t, p, mu_liq, dens);
      lbc_phase_viscosity(1, nc, y, zv, t, p, mu_vap, dens);
      rec.mu_ratio(i) = mu_vap / mu_liq;
      if (sg >= kMobileOilLimit - relperm_params.sor) {
        rec.fg(i) = 1.0;
      } else if (sg <= kNoGas) {
        rec.fg(i) = 0.0;
      } else {
        double krg = 0.0, kro = 0.0;
        relperm_gas(sg, krg);
        relperm_oil(1.0 - sg, kro);
        rec.fg(i) = krg / (rec.mu_ratio(i) * kro + krg);
      }
      return;
    }
  }

  // One phase, named by the cell upstream
  for (int c = 1; c <= nc; ++c) x(c) = y(c) = z(c);
  const double rho = ref_z_over_p * p / cell_one_phase_z(rec, i, t, p, z);
  rec.rho_liq(i) = rho;
  rec.rho_vap(i) = rho;
  rec.mu_ratio(i) = 1.0;
  const double s = upstream_sg > 0.99 ? 1.0 : 0.0;
  rec.sg(i) = s;
  rec.fg(i) = s;
  write_profiles(nc, i, VecView<const double>(), s);
}

void normalised(int nc, VecView<const double> src, CompVec& z) {
  double sum = 0.0;
  for (int c = 1; c <= nc; ++c) sum += src(c);
  sum += 1e-15;
  for (int c = 1; c <= nc; ++c) z(c) = src(c) / sum;
}

}  // namespace

void slimtube_flash_cell(cell_record& rec, int j, VecView<const double> z) {
  const double t = rec.temp;
  const double p = rec.pressure(j);
  double beta = 0.0, z_x = 0.0, z_y = 0.0;
  int flag = 0, mode = 0;
  pt_flash(t, p, z, rec.x_liq.col(j), rec.y_vap.col(j), beta, z_x, z_y, flag, mode);
  const double zf = (flag == 1) ? (1.0 - beta) * z_x + beta * z_y : single_phase_z(t, p, z);
  ref_p_over_z = p / zf;
  ref_z_over_p = 1.0 / ref_p_over_z;
}

void slimtube_keep_injection_flash(bool on) {
  injection_flash = KeptFlash{};
  one_phase_kept = KeptOnePhase{};
  injection_flash.on = on;
}

void slimtube_evaluate_cell(cell_record& rec, int i, VecView<const double> z, const int& mode) {
  CompVec zn;
  normalised(rec.nc, z, zn);
  evaluate(rec, i, zn.head(rec.nc), mode, rec.sg(i - 1));
}

void slimtube_evaluate_cells(cell_record& rec, const cell_mat& compositions, const int& mode) {
  const int first = rec.first, last = rec.last;
  for (int g = first - 3; g <= first - 1; ++g) rec.sg(g) = 1.0;
  CompVec zn;
  for (int i = first - 1; i <= last; ++i) {
    normalised(rec.nc, compositions.col(i), zn);
    evaluate(rec, i, zn.head(rec.nc), mode, rec.sg(i - 1));
  }
  copy_cell_column(rec, first - 1, first - 2);
  copy_cell_column(rec, first - 1, first - 3);
  for (int g = last + 1; g <= last + 3; ++g) copy_cell_column(rec, last, g);
}

}  // namespace varnok
