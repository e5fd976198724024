#include "characterization/lumping.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/numerical_library.h"
#include "thermo/eos_setup.h"

namespace varnok {

Mat<int, 40, 40> lump_groups{};
lump_work_record lump_work;

namespace {

constexpr double kTcTolerance = 1e-10;  // |f| of the critical-temperature Newton, K
constexpr int kTcSteps = 21;
constexpr double kOmegaLow = 0.0, kOmegaHigh = 3.0;
constexpr double kOmegaTolerance = 1e-4;
constexpr std::size_t kNameWidth = 50;

// sqrt(alpha) of one member and its temperature derivative.
struct root_alpha {
  double r = 0.0;      // |1 + m (1 - sqrt(T / Tc))|
  double dr_dt = 0.0;  // 1/K
};

root_alpha member_root_alpha(double t, double tc, double m) {
  const double r = 1.0 + m * (1.0 - std::sqrt(t / tc));
  const double dr_dt = -m / (2.0 * std::sqrt(t * tc));
  return r >= 0.0 ? root_alpha{r, dr_dt} : root_alpha{-r, -dr_dt};
}

// A(T) = sum (1 - kij) s_c s_d sqrt(alpha_c alpha_d) over the members, and dA/dT.
void mixture_a(double t, int n, const int* members, const CompVec& s, const CompVec& m, double& a,
               double& da_dt) {
  const lump_work_record& w = lump_work;
  a = 0.0;
  da_dt = 0.0;
  for (int p = 0; p < n; ++p) {
    const int c = members[p];
    const root_alpha rc = member_root_alpha(t, w.tc(c), m(c));
    for (int q = 0; q < n; ++q) {
      const int d = members[q];
      const root_alpha rd = member_root_alpha(t, w.tc(d), m(d));
      const double f = (1.0 - w.kij(d, c)) * s(c) * s(d);
      a += f * rc.r * rd.r;
      da_dt += f * (rc.dr_dt * rd.r + rc.r * rd.dr_dt);
    }
  }
}

// One group: amount, molar mass, Tc by Newton, Pc, the alpha target and the
// fitted acentric factor. False when the Tc iteration fails.
bool mix_one_group(int n, const int* members, const CompVec& z, const CompVec& mw, double& z_g,
                   double& mw_g, double& tc_g, double& pc_g, double& omega_g) {
  lump_work_record& w = lump_work;
  z_g = 0.0;
  double zm = 0.0, zmt = 0.0;
  for (int p = 0; p < n; ++p) {
    const int c = members[p];
    z_g += z(c);
    zm += z(c) * mw(c);
    zmt += z(c) * mw(c) * w.tc(c);
  }
  if (!(z_g > 0.0)) return true;  // nothing to mix
  mw_g = zm / z_g;

  CompVec m, s;
  double b = 0.0;
  for (int p = 0; p < n; ++p) {
    const int c = members[p];
    m(c) = lump_alpha_slope(w.eos_code, w.omega(c));
    const double x = z(c) / z_g;
    s(c) = x * w.tc(c) / std::sqrt(w.pc(c));
    b += x * w.tc(c) / w.pc(c);
  }

  // Critical temperature: T = A(T) / B, from the mass-weighted mean Tc.
  double t = zmt / zm;
  bool converged = false;
  for (int step = 1; step <= kTcSteps && !converged; ++step) {
    double a = 0.0, da_dt = 0.0;
    mixture_a(t, n, members, s, m, a, da_dt);
    const double f = t - a / b;
    const double df_dt = 1.0 - da_dt / b;
    t -= f / df_dt;
    if (!std::isfinite(t) || !(t > 0.0)) return false;
    converged = std::fabs(f) < kTcTolerance;
  }
  if (!converged) return false;
  tc_g = t;
  pc_g = tc_g / b;

  // Alpha target of the member mixture from 0.5 Tc to Tc.
  const double dt = (tc_g - 0.5 * tc_g) / (kLumpAlphaPoints - 1);
  w.t_grid(1) = 0.5 * tc_g;
  for (int j = 1; j < kLumpAlphaPoints; ++j) w.t_grid(j + 1) = w.t_grid(j) + dt;
  for (int j = 1; j <= kLumpAlphaPoints; ++j) {
    double a = 0.0, da_dt = 0.0;
    mixture_a(w.t_grid(j), n, members, s, m, a, da_dt);
    w.alpha_target(j) = pc_g / (tc_g * tc_g) * a;
  }
  w.tc_fit = tc_g;

  ERSET(0, 0, 0);
  double lo = kOmegaLow, hi = kOmegaHigh, omega_min = 0.0;
  DUVMGS([](double x) { return lump_alpha_residual(x); }, lo, hi, kOmegaTolerance, omega_min);
  omega_g = omega_min;
  return true;
}

bool interacting(const lump_member_lists& lists, int i, int j) {
  for (int p = 1; p <= lists.count(i); ++p)
    for (int q = 1; q <= lists.count(j); ++q)
      if (lump_work.kij(lists.member(j, q), lists.member(i, p)) != 0.0) return true;
  return false;
}

std::string joined_name(const lump_member_lists& lists, int g) {
  std::string name;
  for (int p = 1; p <= lists.count(g); ++p) {
    if (p > 1) name += '\\';
    name +=
        std::string(trim_right(fluid.comp_names[static_cast<std::size_t>(lists.member(g, p) - 1)]));
  }
  if (name.size() > kNameWidth) name.resize(kNameWidth);
  return name;
}

// Sums of the members' fractions in one composition column.
void lump_column(const lump_member_lists& lists, int n_groups, const CompVec& before,
                 CompVec& after) {
  after.fill(0.0);
  for (int g = 1; g <= n_groups; ++g)
    for (int p = 1; p <= lists.count(g); ++p) after(g) += before(lists.member(g, p));
}

}  // namespace

double lump_alpha_slope(int eos_code, double omega) {
  if (eos_code == 1) return 0.48 + 1.574 * omega - 0.176 * omega * omega;
  return 0.37464 + 1.54226 * omega - 0.26992 * omega * omega;
}

double lump_alpha_residual(double& omega) {
  const lump_work_record& w = lump_work;
  const double m = lump_alpha_slope(w.eos_code, omega);
  double sum = 0.0;
  for (int j = 1; j <= kLumpAlphaPoints; ++j) {
    const double r = 1.0 + m * (1.0 - std::sqrt(w.t_grid(j) / w.tc_fit));
    const double d = w.alpha_target(j) - r * r;
    sum += d * d;
  }
  return sum;
}

void lump_group_mix(int n_groups, const CompVec& z, const CompVec& mw,
                    const lump_member_lists& members, lump_group_props& out, int& status) {
  status = 0;
  std::array<int, 2 * MAXNC> list{};
  for (int g = 1; g <= n_groups; ++g) {
    const int n = std::clamp(members.count(g), 0, 2 * MAXNC);
    for (int p = 1; p <= n; ++p) list[static_cast<std::size_t>(p - 1)] = members.member(g, p);
    if (!mix_one_group(n, list.data(), z, mw, out.z(g), out.mw(g), out.tc(g), out.pc(g),
                       out.omega(g))) {
      status = -1;
      return;
    }
  }
}

void lump_components(int& status) {
  lump_work_record& w = lump_work;
  // The grouping form works on the project's component count.
  const int nc = std::clamp(app_settings.ncomp, 0, MAXNC);
  const int eos = app_settings.eos_code;
  // The association models have no alpha function to fit the groups to.
  if (eos < 1 || eos > 3) {
    GMDISPLAYMESSAGEBOX("Lump fluid",
                        "Lumping needs an alpha function of SRK, PR76 or PR78:|"
                        "the components of this fluid cannot be lumped",
                        BOX_ICON_ERROR, 0);
    status = -1;
    return;
  }
  w.eos_code = eos;
  w.tc = fluid.tc;
  w.pc = fluid.pc;
  w.omega = fluid.omega;
  w.mw = fluid.mw;
  w.zcrit = fluid.zcrit;
  w.vshift = fluid.vshift;
  w.parachor = fluid.parachor;
  w.kij = fluid.kij;
  const int sel_oil = std::clamp(feed_tables.sel_oil, 1, kFeedCols);
  for (int c = 1; c <= MAXNC; ++c) w.z(c) = feed_tables.oil_compositions(c, sel_oil);

  // Member lists of the non-empty groups, in group order.
  lump_member_lists lists;
  CompIntVec memberships;
  int n_groups = 0;
  for (int g = 1; g <= nc; ++g) {
    int n = 0;
    for (int c = 1; c <= nc; ++c)
      if (lump_groups(c, g) != 0) {
        lists.member(n_groups + 1, ++n) = c;
        ++memberships(c);
      }
    if (n > 0) lists.count(++n_groups) = n;
  }
  if (n_groups == 0) {
    status = -1;
    return;
  }
  // A component in no group or in two would be lost or counted twice.
  for (int c = 1; c <= nc; ++c)
    if (memberships(c) != 1) {
      status = -1;
      return;
    }
  // A group absent from the selected oil has no amounts to mix by.
  for (int g = 1; g <= n_groups; ++g) {
    double z_g = 0.0;
    for (int p = 1; p <= lists.count(g); ++p) z_g += w.z(lists.member(g, p));
    if (!(z_g > 0.0)) {
      GMDISPLAYMESSAGEBOX("Lump fluid",
                          "Group " + std::to_string(g) + " (" + joined_name(lists, g) +
                              ") is absent from the selected oil:|its components cannot be lumped "
                              "by their amounts",
                          BOX_ICON_ERROR, 0);
      status = -1;
      return;
    }
  }

  lump_group_props groups;
  int mix_status = 0;
  lump_group_mix(n_groups, w.z, w.mw, lists, groups, mix_status);
  if (mix_status != 0) {
    status = -1;
    return;
  }

  // Interactions: two groups together as their union.
  CompMat group_kij;
  for (int i = 1; i <= n_groups; ++i)
    for (int j = i + 1; j <= n_groups; ++j) {
      if (!interacting(lists, i, j)) continue;
      lump_member_lists pair;
      pair.count(1) = lists.count(i) + lists.count(j);
      for (int p = 1; p <= lists.count(i); ++p) pair.member(1, p) = lists.member(i, p);
      for (int q = 1; q <= lists.count(j); ++q)
        pair.member(1, lists.count(i) + q) = lists.member(j, q);
      lump_group_props u;
      lump_group_mix(1, w.z, w.mw, pair, u, mix_status);
      if (mix_status != 0) {
        status = -1;
        return;
      }
      const double tc_u = u.tc(1), pc_u = u.pc(1), z_u = u.z(1);
      const auto a_part = [&](int g) {
        const double m = lump_alpha_slope(w.eos_code, groups.omega(g));
        const double r = 1.0 + m * (1.0 - std::sqrt(tc_u / groups.tc(g)));
        const double alpha = r * r;
        return groups.tc(g) * std::sqrt(alpha / groups.pc(g)) * groups.z(g) / z_u;
      };
      const double a_i = a_part(i), a_j = a_part(j);
      const double a_u = tc_u * tc_u / pc_u;
      const double k = 1.0 - (a_u - a_i * a_i - a_j * a_j) / (2.0 * a_i * a_j);
      if (!std::isfinite(k)) {
        status = -1;
        return;
      }
      group_kij(i, j) = k;
      group_kij(j, i) = k;
    }

  // Mass-weighted Zc, volume shift and parachor.
  CompVec zcrit, vshift, parachor;
  for (int g = 1; g <= n_groups; ++g) {
    double mass = 0.0;
    for (int p = 1; p <= lists.count(g); ++p) {
      const int c = lists.member(g, p);
      const double wc = w.z(c) * w.mw(c);
      mass += wc;
      zcrit(g) += wc * w.zcrit(c);
      vshift(g) += wc * w.vshift(c);
      parachor(g) += wc * w.parachor(c);
    }
    if (!(mass > 0.0)) {
      status = -1;
      return;
    }
    zcrit(g) /= mass;
    vshift(g) /= mass;
    parachor(g) /= mass;
  }

  // Compositions and names from the fluid before the lumping.
  feed_tables_record& feed = feed_tables;
  const int n_oil = std::clamp(std::max(feed.n_oil, sel_oil), 1, kFeedCols);
  const int n_gas = std::clamp(feed.n_gas, 0, kFeedCols);
  Mat<double, 40, kFeedCols> oils = feed.oil_compositions, gases = feed.gas_compositions;
  for (int col = 1; col <= n_oil; ++col) {
    CompVec before, after;
    for (int c = 1; c <= MAXNC; ++c) before(c) = feed.oil_compositions(c, col);
    lump_column(lists, n_groups, before, after);
    if (col == sel_oil)
      for (int g = 1; g <= n_groups; ++g) after(g) = groups.z(g);
    for (int c = 1; c <= MAXNC; ++c) oils(c, col) = after(c);
  }
  for (int col = 1; col <= n_gas; ++col) {
    CompVec before, after;
    for (int c = 1; c <= MAXNC; ++c) before(c) = feed.gas_compositions(c, col);
    lump_column(lists, n_groups, before, after);
    for (int c = 1; c <= MAXNC; ++c) gases(c, col) = after(c);
  }
  std::array<std::string, MAXNC> names;
  for (int g = 1; g <= n_groups; ++g)
    names[static_cast<std::size_t>(g - 1)] = joined_name(lists, g);

  // Identity and critical viscosity: a group of one keeps its member's; a
  // larger group is a pseudo-component whose critical viscosity is estimated
  // (0), as for the characterized ones.
  CompIntVec cid;
  CompVec crit_visc;
  for (int g = 1; g <= n_groups; ++g) {
    if (lists.count(g) != 1) continue;
    cid(g) = fluid.cid(lists.member(g, 1));
    crit_visc(g) = fluid.crit_visc(lists.member(g, 1));
  }

  // Install the groups.
  for (int g = 1; g <= n_groups; ++g) {
    fluid.cid(g) = cid(g);
    fluid.crit_visc(g) = crit_visc(g);
    fluid.vc(g) = critical_volume(zcrit(g), groups.tc(g), groups.pc(g), groups.mw(g));
    fluid.comp_names[static_cast<std::size_t>(g - 1)] = names[static_cast<std::size_t>(g - 1)];
    fluid.tc(g) = groups.tc(g);
    fluid.pc(g) = groups.pc(g);
    fluid.omega(g) = groups.omega(g);
    fluid.mw(g) = groups.mw(g);
    fluid.zcrit(g) = zcrit(g);
    fluid.vshift(g) = vshift(g);
    fluid.parachor(g) = parachor(g);
  }
  fluid.kij = group_kij;
  fluid.nc = n_groups;
  feed.oil_compositions = oils;
  feed.gas_compositions = gases;
}

}  // namespace varnok
