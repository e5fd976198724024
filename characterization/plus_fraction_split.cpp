#include "characterization/plus_fraction_split.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "characterization/gamma_split.h"
#include "project/characterization_section.h"

namespace varnok {

const Vec<double, kLightCuts> light_mw{
    {28.016, 44.01, 34.076, 16.043, 30.069, 44.096, 58.123, 58.123, 72.15, 72.15, 86.177}};

namespace {

constexpr int kC7Column = 12;

// Columns CO2 .. C7+ (2..12) of the rows N2, CO2 and H2S; entries with
// column <= row are not used.
kij_reference_table reference_table(const double (&rows)[3][11]) {
  kij_reference_table t;
  for (int r = 1; r <= 3; ++r) {
    for (int c = 2; c <= kC7Column; ++c) t(r, c) = rows[r - 1][c - 2];
  }
  return t;
}

constexpr double kSrkRows[3][11] = {
    {-0.0315, 0.1696, 0.0278, 0.0407, 0.0763, 0.0944, 0.07, 0.0867, 0.0878, 0.08, 0.08},
    {0.0, 0.0989, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12, 0.1},
    {0.0, 0.0, 0.08, 0.0852, 0.0885, 0.0511, 0.06, 0.06, 0.0689, 0.05, 0.0},
};
constexpr double kPrRows[3][11] = {
    {0.017, 0.1767, 0.0311, 0.0515, 0.0852, 0.1033, 0.08, 0.0922, 0.1, 0.08, 0.08},
    {0.0, 0.0974, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12, 0.1},
    {0.0, 0.0, 0.08, 0.0833, 0.0878, 0.0474, 0.06, 0.06, 0.063, 0.05, 0.0},
};

int last_carbon_number(int method) { return method == 2 || method == 3 ? 200 : 80; }

// The coefficient set of the method and equation of state; false when
// there is none.
bool coefficient_set(int method, int char_eos, cut_coefficients& set) {
  set.fill(0.0);
  if (method == 3) return true;
  if (char_eos != 1 && char_eos != 2 && char_eos != 3) return false;
  const int base = method == 2 ? 2 : 0;
  set = cut_correlation_sets[static_cast<std::size_t>(base + (char_eos == 1 ? 0 : 1))];
  return true;
}

// rho_n = d ln n + c through d_last at nplus - 1, holding the plus
// fraction's volume over the cuts nplus..n_max. false when not converged.
bool fit_density_trend(int nplus, int n_max, double volume, double d_last,
                       const char_cut_arrays& cuts, double& c, double& d) {
  const double l = std::log(nplus - 1.0);
  for (int pass = 1; pass <= 30; ++pass) {
    double u = 0.0, a = 0.0, b = 0.0;
    for (int n = nplus; n <= n_max; ++n) {
      const double rho = d * std::log(static_cast<double>(n)) + c;
      const double v_n = cuts.cut_z(n + 5) * cuts.cut_mw(n + 5) / rho;
      u += v_n;
      a -= v_n / rho;
      b -= std::log(static_cast<double>(n)) * v_n / rho;
    }
    const double r1 = u - volume;
    const double r2 = c + d * l - d_last;
    const double det = a * l - b;
    const double dc = (l * r1 - b * r2) / det;
    const double dd = (a * r2 - r1) / det;
    c -= dc;
    d -= dd;
    if (!std::isfinite(c) || !std::isfinite(d)) return false;
    if (dc * dc + dd * dd + std::fabs(r1) + std::fabs(r2) <= 1e-7) return true;
  }
  return false;
}

void add_member(char_cut_arrays& cuts, int g, int k) {
  cuts.cut_group(k) = g;
  cuts.group_size(g) += 1;
  cuts.group_members(g, cuts.group_size(g)) = k;
}

// The cuts nobody grouped into pseudo-components n_user_groups+1..n_total
// of equal mass; false when the cuts run out before the last one.
bool group_equal_mass(int n_total, int n_user_groups, int n_grouped, int last_cut,
                      char_cut_arrays& cuts) {
  std::vector<int> order;
  for (int k = 1; k <= std::min(n_grouped, last_cut); ++k) {
    if (cuts.cut_group(k) == 0) order.push_back(k);
  }
  for (int k = std::max(n_grouped, 0) + 1; k <= last_cut; ++k) order.push_back(k);
  double mass = 0.0;
  for (int k : order) mass += cuts.cut_z(k) * cuts.cut_mw(k);
  const double target = mass / (n_total - n_user_groups);
  int g = n_user_groups + 1;
  double cumulative = 0.0;
  for (int k : order) {
    add_member(cuts, g, k);
    cumulative += cuts.cut_z(k) * cuts.cut_mw(k);
    // The cut that crosses a boundary closes its group, one group per cut.
    if (g < n_total && cumulative >= (g - n_user_groups) * target) ++g;
  }
  for (int p = n_user_groups + 1; p <= n_total; ++p) {
    if (cuts.group_size(p) < 1) return false;
  }
  return true;
}

bool usable_results(int n_total, const CompVec& z_out, const CompVec& tc_out,
                    const CompVec& pc_out, const CompVec& omega_out, const CompVec& mw_out,
                    const CompMat& kij_out, const CompVec& dens_out) {
  for (int i = 1; i <= n_total; ++i) {
    for (double v : {z_out(i), tc_out(i), pc_out(i), omega_out(i), mw_out(i), dens_out(i)}) {
      if (!std::isfinite(v)) return false;
    }
    // The equation of state divides by all three.
    if (!(tc_out(i) > 0.0 && pc_out(i) > 0.0 && mw_out(i) > 0.0)) return false;
    for (int j = 1; j <= n_total; ++j) {
      if (!std::isfinite(kij_out(i, j))) return false;
    }
  }
  return true;
}

}  // namespace

const kij_reference_table char_kij_reference_srk = reference_table(kSrkRows);
const kij_reference_table char_kij_reference_pr = reference_table(kPrRows);

void fit_exponential_distribution(int n_first, int n_max, double z_sum, double q_sum,
                                  const DynVec<double>& cut_mw, double& a, double& b, int& passes,
                                  int& status) {
  a = -1.0;
  b = -0.05;
  status = 101;
  for (passes = 1; passes <= 100; ++passes) {
    double s0 = 0.0, s1 = 0.0, sm = 0.0, snm = 0.0;
    for (int n = n_first; n <= n_max; ++n) {
      const double zn = std::exp(std::clamp(a + b * n, -50.0, 50.0));
      const double mn = cut_mw(n + 5);
      s0 += zn;
      s1 += n * zn;
      sm += mn * zn;
      snm += n * mn * zn;
    }
    const double r1 = z_sum - s0;
    const double r2 = q_sum - sm;
    const double det = s0 * snm - s1 * sm;
    a -= (s1 * r2 - snm * r1) / det;
    b -= (sm * r1 - s0 * r2) / det;
    if (std::isnan(a) || std::isnan(b)) return;
    if (std::fabs(r1) <= 1e-8 && std::fabs(r2) <= 1e-8) {
      status = 0;
      return;
    }
  }
  passes = 100;
}

void plus_fraction_split(int n_total, int& n_user_groups, int nplus, int nchrom, int use_chrom,
                         int est_density, char_cut_arrays& cuts, int n_grouped, int char_eos,
                         int use_kij, double& z_plus, double m_plus, double d_plus, double d_last,
                         CompVec& z_out, CompVec& tc_out, CompVec& pc_out, CompVec& omega_out,
                         CompVec& mw_out, CompMat& kij_out, CompVec& dens_out,
                         std::array<std::string, MAXNC>& names_out, int& status) {
  const int method = char_input.char_method;
  const int n_max = last_carbon_number(method);
  const int last_cut = n_max + 5;
  const int n_pp = n_total - n_user_groups;
  kij_out.fill(0.0);

  // Coefficient set, and the inputs that give no usable pseudo-components.
  cut_coefficients set{};
  if (!coefficient_set(method, char_eos, set)) {
    status = 100;
    return;
  }
  status = kFailedSplit;
  if (method < 1 || method > 4 || cuts.cut_z.size() < last_cut) return;
  if (n_total < 1 || n_total > MAXNC || n_user_groups < 0 || n_pp < 0 || nplus < 7) return;
  // Method 3 has no correlation for the program's pseudo-components.
  if (method == 3 && std::min(n_user_groups, kLightCuts) < n_total) return;
  // Method 4 gives each pseudo-component a reference column of its own.
  if (method == 4 && kLightCuts + n_pp > kKijRefColumns) return;

  // Normalisation over the rows below the plus fraction and the plus
  // fraction; the cuts beyond it are parts of it.
  double sum = z_plus;
  for (int k = 1; k <= nplus + 4; ++k) sum += cuts.cut_z(k);
  const int last_given = std::min(std::max(nchrom, nplus - 1) + 5, last_cut);
  for (int k = 1; k <= last_given; ++k) cuts.cut_z(k) /= sum;
  z_plus /= sum;
  std::vector<double> input_z(cuts.cut_z.begin(), cuts.cut_z.begin() + (nplus + 4));
  std::vector<double> input_mw(cuts.cut_mw.begin(), cuts.cut_mw.begin() + (nplus + 4));
  std::vector<double> input_dens(cuts.cut_dens.begin(), cuts.cut_dens.begin() + (nplus + 4));

  if (n_user_groups < n_total) {
    // Molar masses of the distribution.
    for (int n = nplus; n <= n_max; ++n) cuts.cut_mw(n + 5) = 14.0 * n - 4.0;

    // Exponential distribution, beyond the chromatographic cuts when used.
    int n_first = nplus;
    double z_rest = z_plus, q_rest = z_plus * m_plus;
    if (use_chrom == 1) {
      n_first = nchrom + 1;
      for (int n = nplus; n <= nchrom; ++n) {
        z_rest -= cuts.cut_z(n + 5);
        q_rest -= cuts.cut_z(n + 5) * cuts.cut_mw(n + 5);
      }
    }
    double a = 0.0, b = 0.0;
    int passes = 0, fit_status = 0;
    fit_exponential_distribution(n_first, n_max, z_rest, q_rest, cuts.cut_mw, a, b, passes,
                                 fit_status);
    if (fit_status != 0) {
      status = fit_status;
      return;
    }
    for (int n = n_first; n <= n_max; ++n) cuts.cut_z(n + 5) = std::exp(a + b * n);

    // Densities: a logarithmic trend in carbon number.
    if (cuts.cut_mw(nplus + 5) + 1.0 <= m_plus) {
      double c = 0.169, d = 0.2734;
      if (est_density == 0 &&
          !fit_density_trend(nplus, n_max, z_plus * m_plus / d_plus, d_last, cuts, c, d)) {
        status = 102;
        return;
      }
      for (int n = nplus; n <= n_max; ++n) {
        cuts.cut_dens(n + 5) = d * std::log(static_cast<double>(n)) + c;
      }
    } else {
      cuts.cut_dens(nplus + 5) = d_plus;
      for (int k = nplus + 6; k <= last_cut; ++k) cuts.cut_dens(k) = 1.0;
    }
  }

  for (int k = 1; k <= kLightCuts; ++k) cuts.cut_mw(k) = light_mw(k);

  if (n_pp > 0 && !group_equal_mass(n_total, n_user_groups, n_grouped, last_cut, cuts)) return;

  pseudo_component_properties(n_total, cuts.group_size, cuts.group_members, char_eos, cuts.cut_z,
                              cuts.cut_mw, cuts.cut_dens, set, z_out, mw_out, tc_out, pc_out,
                              omega_out, dens_out, cuts.cut_names, names_out, n_user_groups);

  // Method 4: the gamma split replaces the program's pseudo-components.
  DynVec<double> kij_c1(std::max(n_pp, 1));
  if (method == 4 && n_pp > 0) {
    const int n_fit = nplus - 6;
    DynVec<double> fit_z(n_fit), fit_mw(n_fit), fit_dens(n_fit);
    for (int i = 1; i < n_fit; ++i) {
      fit_z(i) = input_z[static_cast<std::size_t>(i + 10)];
      fit_mw(i) = input_mw[static_cast<std::size_t>(i + 10)];
      fit_dens(i) = input_dens[static_cast<std::size_t>(i + 10)];
    }
    fit_z(n_fit) = z_plus, fit_mw(n_fit) = m_plus, fit_dens(n_fit) = d_plus;
    gamma_fit.split_equal_mass = char_input.split_equal_mass;
    const int first = n_user_groups + 1;
    int gamma_status = 0;
    plus_fraction_gamma(n_fit, n_pp, fit_z.view(), fit_mw.view(), fit_dens.view(),
                        z_out.view().sub(first, n_total), tc_out.view().sub(first, n_total),
                        pc_out.view().sub(first, n_total), omega_out.view().sub(first, n_total),
                        mw_out.view().sub(first, n_total), dens_out.view().sub(first, n_total),
                        kij_c1.view(), gamma_status);
    if (gamma_status != 0) return;
    for (int j = 1; j <= n_pp; ++j) {
      cuts.cut_z(kLightCuts + j) = z_out(n_user_groups + j);
      names_out[static_cast<std::size_t>(n_user_groups + j - 1)] = std::string("F").append(std::to_string(j));
    }
  }

  // Interaction parameters from the light components' reference table.
  if (use_kij != 0) {
    kij_reference_table t = char_eos == 1 ? char_kij_reference_srk : char_kij_reference_pr;
    int nk = kC7Column;
    if (method == 4 && n_pp > 0) {
      // Each pseudo-component pairs as a C7+ cut, and with methane by its own kij.
      for (int j = 1; j <= n_pp; ++j) {
        const int g = n_user_groups + j;
        cuts.group_size(g) = 1;
        cuts.group_members(g, 1) = kLightCuts + j;
        for (int r = 1; r <= 3; ++r) t(r, kLightCuts + j) = t(r, kC7Column);
        t(4, kLightCuts + j) = kij_c1(j);
      }
      nk = kLightCuts + n_pp;
    }
    CompMat ref;
    for (int r = 1; r <= 4; ++r) {
      for (int c = r + 1; c <= nk; ++c) ref(r, c) = ref(c, r) = t(r, c);
    }
    for (int p = 1; p <= n_total; ++p) {
      for (int q = p + 1; q <= n_total; ++q) {
        double zp = 0.0, zq = 0.0, pair = 0.0;
        for (int u = 1; u <= cuts.group_size(p); ++u) zp += cuts.cut_z(cuts.group_members(p, u));
        for (int v = 1; v <= cuts.group_size(q); ++v) zq += cuts.cut_z(cuts.group_members(q, v));
        for (int u = 1; u <= cuts.group_size(p); ++u) {
          const int a = cuts.group_members(p, u);
          for (int v = 1; v <= cuts.group_size(q); ++v) {
            const int b = cuts.group_members(q, v);
            pair += cuts.cut_z(a) * cuts.cut_z(b) * ref(std::min(a, nk), std::min(b, nk));
          }
        }
        const double k = zp == 0.0 || zq == 0.0 ? 0.0 : pair / (zp * zq);
        kij_out(p, q) = kij_out(q, p) = k;
      }
    }
  }

  if (!usable_results(n_total, z_out, tc_out, pc_out, omega_out, mw_out, kij_out, dens_out)) {
    return;
  }
  status = 0;
}

}  // namespace varnok
