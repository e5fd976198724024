// Iso-baric cooling cycles: depletion and re-injection of a cell of fixed
// volume, with every step written to the output files.
#include "experiments/cooling_cycles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "experiments/experiment_work.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"

namespace varnok {

cooling_cycle_output cooling_output;

namespace {

// Total fluid volume (cm3) of n_moles of z at (t, p), with the flash's
// phases; start_mode as pt_flash takes it.
double cell_volume(int nc, double t, double p, double n_moles, const CompVec& z, CompVec& x,
                   CompVec& y, double& beta, double& s_liq, int& flag, int& start_mode) {
  double z_x = 0.0, z_y = 0.0, rho = 0.0, mw = 0.0;
  pt_flash(t, p, z, x, y, beta, z_x, z_y, flag, start_mode);
  if (flag != 1) {
    double v = 0.0;
    volume_translated_density(nc, z.head(nc), z_x, t, p, rho, mw, v);
    s_liq = 0.0;
    return v * n_moles;
  }
  double v_x = 0.0, v_y = 0.0;
  volume_translated_density(nc, x.head(nc), z_x, t, p, rho, mw, v_x);
  volume_translated_density(nc, y.head(nc), z_y, t, p, rho, mw, v_y);
  const double v_tot = ((1.0 - beta) * v_x + beta * v_y) * n_moles;
  s_liq = (1.0 - beta) * v_x * n_moles / v_tot;
  return v_tot;
}

// Molar volume (cm3/mol) at standard conditions of the gas of composition
// g: the feed itself with one phase (its Z of lowest Gibbs energy), else its
// vapour.
double standard_gas_volume(int nc, const CompVec& g) {
  standard_condition_flash(nc, g);
  return experiment_work.std_props(6);
}

void normalise_plain(int nc, CompVec& z) {
  double sum = 0.0;
  for (int k = 1; k <= nc; ++k) sum += z(k);
  for (int k = 1; k <= nc; ++k) z(k) /= sum;
}

// The state of the cell between steps.
struct cell_state {
  CompVec z;       // mole fractions
  double n = 0.0;  // moles
  double p = 0.0;  // atm
  double beta = 0.0, s_liq = 0.0;
  int flag = 0;
  CompVec x, y;  // phases of the last pressure search
};

// An output file opened for one phase of the run, its records checked as
// they are written.
class output_file {
 public:
  explicit output_file(std::string name) : name_(std::move(name)), out_(name_) {}
  bool ok() const { return static_cast<bool>(out_); }
  void record(const std::string& text) { out_ << text << '\n'; }
  // Closes the file; false (with the message) when any of it failed.
  bool close(int& status) {
    out_.close();
    if (!out_) return fail(status);
    cooling_output.files.push_back(name_);
    return true;
  }
  bool fail(int& status) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    set_message("Could not write the file " + name_ + " in " + folder.string());
    status = -1;
    return false;
  }

 private:
  std::string name_;
  std::ofstream out_;
};

std::string f16(double v, int d) { return fmt_f(v, 16, d); }

// "produce", c, ".dat" as A7, I2, A4; the blanks around the word are not
// kept in the file name.
std::string cycle_file(const char* word, int c) {
  return std::string(trim(fmt_a(word, 7) + fmt_i(c, 2) + fmt_a(".dat", 4)));
}

bool search(int nc, cell_state& s, const cooling_cycle_settings& cfg) {
  int st = 0;
  cell_pressure_for_volume(nc, cfg.v_cell, s.n, cfg.t_cell, s.p, s.z, s.x, s.y, s.beta, s.s_liq,
                           s.flag, st, cfg);
  return std::isfinite(s.p) && s.p > 0.0;  // the search status itself is not examined
}

void run_failed(int& status, const char* why) {
  set_message(std::string("The iso-baric cooling cycles stopped: ") + why);
  status = -1;
}

// Injection of z_inj until q_limit of standard gas went in; each record
// holds the injected volume, pressure, liquid volume fraction and vapour
// fraction, with the cell's components 2 and 3 when with_comp.
bool inject(int nc, cell_state& s, const CompVec& z_inj, output_file& file, bool with_comp,
            const cooling_cycle_settings& cfg, int& status) {
  const double v_g = standard_gas_volume(nc, z_inj);
  if (!std::isfinite(v_g) || v_g <= 0.0) {
    run_failed(status, "the injection gas has no positive volume at standard conditions");
    return false;
  }
  double q = 0.0;
  for (int step = 1; q < cfg.q_limit; ++step) {
    if (step > cfg.phase_step_cap) {
      run_failed(status, "an injection did not reach its gas volume");
      return false;
    }
    double dn = cfg.inject_step * s.n;
    double q_new = q + v_g * dn;
    if (q_new > cfg.q_limit) {
      q_new = cfg.q_limit;
      dn = (cfg.q_limit - q) / v_g;
    }
    for (int k = 1; k <= nc; ++k) s.z(k) = s.z(k) * s.n + z_inj(k) * dn;
    s.n += dn;
    normalise_plain(nc, s.z);
    if (!search(nc, s, cfg)) {
      run_failed(status, "the cell pressure could not be found");
      return false;
    }
    std::string rec =
        f16(q_new * 1e-12, 6) + f16(s.p * cfg.psi_per_atm, 6) + f16(s.s_liq, 6) + f16(s.beta, 6);
    if (with_comp) rec += "  " + f16(s.z(2), 10) + f16(s.z(3), 10);
    file.record(rec);
    if (!file.ok()) return file.fail(status);
    q = q_new;
  }
  return true;
}

// Production of the stream w through the separator until q_limit of
// standard gas came out.
bool produce(int nc, cell_state& s, const CompVec& w, output_file& file,
             const cooling_cycle_settings& cfg, int& status) {
  double liquid = 0.0, gas = 0.0;  // separator liquid and standard gas volumes, cm3
  CompVec xs, ys;
  for (int step = 1;; ++step) {
    if (step > cfg.phase_step_cap) {
      run_failed(status, "a production did not reach its gas volume");
      return false;
    }
    const double dn = cfg.produce_step * s.n;
    file.record(f16(s.p * cfg.psi_per_atm, 6) + f16(s.s_liq, 6) + f16(liquid * 1e-6, 6) +
                f16(gas * 1e-12, 6) + f16(w(2), 6) + "  " + f16(w(3), 10));
    if (!file.ok()) return file.fail(status);

    // Separator.
    double beta_s = 0.0, z_x = 0.0, z_y = 0.0, rho = 0.0, mw = 0.0, v_liq = 0.0;
    int flag = 0, start_mode = 0;
    pt_flash(cfg.t_sep, cfg.p_sep, w, xs, ys, beta_s, z_x, z_y, flag, start_mode);
    if (flag != 1) {
      beta_s = 1.0;
      ys = w;
    }
    const double n_liq = (1.0 - beta_s) * dn, n_gas = dn - n_liq;
    if (n_liq > 0.0) {
      volume_translated_density(nc, xs.head(nc), z_x, cfg.t_sep, cfg.p_sep, rho, mw, v_liq);
      liquid += v_liq * n_liq;
    }
    gas += standard_gas_volume(nc, ys) * n_gas;
    if (!std::isfinite(liquid) || !std::isfinite(gas)) {
      run_failed(status, "a produced volume is not finite");
      return false;
    }

    // Never more of a component than the cell holds.
    double removed = 0.0;
    for (int k = 1; k <= nc; ++k) {
      const double held = s.z(k) * s.n;
      const double r = std::min(w(k) * dn, held);
      s.z(k) = held - r;
      removed += r;
    }
    s.n -= removed;
    normalise_plain(nc, s.z);
    if (!search(nc, s, cfg)) {
      run_failed(status, "the cell pressure could not be found");
      return false;
    }
    if (gas >= cfg.q_limit) return true;
  }
}

bool write_composition(int nc, const CompVec& z, const std::string& name, int& status) {
  output_file file(name);
  if (!file.ok()) return file.fail(status);
  for (int k = 1; k <= nc; ++k) {
    ListWriter w(true);
    w.put(z(k));
    for (const std::string& r : w.records()) file.record(r);
  }
  return file.close(status);
}

}  // namespace

void cell_pressure_for_volume(int nc, double v_target, double n_moles, double t, double& p,
                              const CompVec& z, CompVec& x, CompVec& y, double& beta, double& s_liq,
                              int& flag, int& status, const cooling_cycle_settings& cfg) {
  status = 0;
  int start_mode = 0;
  const double dp = cfg.search_dp;
  CompVec x_up, y_up, x_down, y_down;
  for (int k = 1; k <= cfg.search_steps; ++k) {
    const double v_tot = cell_volume(nc, t, p, n_moles, z, x, y, beta, s_liq, flag, start_mode);
    if (flag == 1) start_mode = 3;
    const double d = v_tot - v_target;
    // The neighbours start from this point's phases.
    x_up = x_down = x;
    y_up = y_down = y;
    double beta_up = beta, beta_down = beta, s_up = 0.0, s_down = 0.0;
    int flag_up = 0, flag_down = 0;
    const double v_up =
        cell_volume(nc, t, p + dp, n_moles, z, x_up, y_up, beta_up, s_up, flag_up, start_mode);
    const double v_down = cell_volume(nc, t, p - dp, n_moles, z, x_down, y_down, beta_down, s_down,
                                      flag_down, start_mode);
    double p_new = p - d / ((v_up - v_down) / (2.0 * dp));
    if (!std::isfinite(p_new) || !std::isfinite(d)) {
      status = -1;
      return;
    }
    if (p_new < 0.0) p_new = p / 2.0;
    p = p_new;
    if (std::abs(d) <= cfg.search_tol || k == cfg.search_steps) {
      if (k == cfg.search_steps) status = -1;
      return;
    }
  }
}

void run_injection_cycles(int nc, const CompVec& z, const CompVec& z_inj, int& status,
                          const cooling_cycle_settings& cfg) {
  status = 0;
  cooling_output = cooling_cycle_output{};
  std::error_code ec;
  cooling_output.folder = std::filesystem::current_path(ec).string();
  cell_state s;
  s.p = cfg.p_start;
  s.n = cfg.n_start;
  s.z = z;
  if (!search(nc, s, cfg)) return run_failed(status, "the cell pressure could not be found");

  // Re-pressurisation.
  {
    output_file file("repres.dat");
    if (!file.ok()) return (void)file.fail(status);
    if (!inject(nc, s, z_inj, file, false, cfg, status)) return;
    if (!file.close(status)) return;
  }

  for (int c = 1; c <= cfg.cycles; ++c) {
    output_file produce_file(cycle_file("produce", c));
    if (!produce_file.ok()) return (void)produce_file.fail(status);
    if (!write_composition(nc, s.z, cycle_file("tot_gas", c), status)) return;

    // The produced stream: mostly injection gas with some cell vapour; in
    // cycle 1 a fixed composition for the first 19 components.
    CompVec w;
    const CompVec& other = c == 1 ? z : s.y;
    for (int k = 1; k <= nc; ++k)
      w(k) = (1.0 - cfg.inject_share) * other(k) + cfg.inject_share * z_inj(k);
    if (c == 1)
      for (int k = 1; k <= std::min(nc, 19); ++k) w(k) = cfg.cycle1_stream(k);

    if (!produce(nc, s, w, produce_file, cfg, status)) return;
    if (!produce_file.close(status)) return;

    output_file inject_file(cycle_file("inject", c));
    if (!inject_file.ok()) return (void)inject_file.fail(status);
    if (!inject(nc, s, z_inj, inject_file, true, cfg, status)) return;
    if (!inject_file.close(status)) return;
  }
  write_composition(nc, s.z, "final_comp.dat", status);
}

}  // namespace varnok
