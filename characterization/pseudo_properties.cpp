#include "characterization/pseudo_properties.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "project/characterization_section.h"

namespace varnok {

// Critical constants of the light components, K and atm.
const std::array<light_component, kLightCuts> light_component_table = {{
    {"N2", 126.2, 33.6, 0.04},
    {"CO2", 304.2, 72.9, 0.228},
    {"H2S", 373.5, 88.5, 0.08},
    {"C1", 190.6, 45.4, 0.008},
    {"C2", 305.4, 48.2, 0.098},
    {"C3", 369.8, 41.9, 0.152},
    {"iC4", 408.1, 36.0, 0.176},
    {"nC4", 425.2, 37.5, 0.193},
    {"iC5", 460.4, 33.4, 0.227},
    {"nC5", 469.6, 33.3, 0.251},
    {"C6", 507.4, 29.3, 0.296},
}};

// Tc = c1 rho + c2 ln M + c3 M + c4 / M; Pc = exp(d1 + d2 rho^d5 + d3 / M + d4 / M^2);
// m = e1 + e2 M + e3 rho + e4 M^2 (M g/mol, rho g/cm3, Tc K, Pc atm).
const std::array<cut_coefficients, 4> cut_correlation_sets = {{
    {163.12, 86.052, 0.43475, -1877.4, -0.13408, 2.5019, 208.46, -3987.2, 1.0, 0.7431, 0.0048122,
     0.0096707, -3.7184e-06},
    {73.4043, 97.3562, 0.618744, -2059.32, 0.0728462, 2.18811, 163.91, -4043.23, 0.25, 0.373765,
     0.00549269, 0.0117934, -4.93049e-06},
    {304.143, 48.4052, 0.710774, 3800.73, 3.05081, -0.903352, 233.768, -12715.4, 0.25, 0.496902,
     0.00558442, 0.0101564, -5.243e-06},
    {326.725, 52.3447, 0.577248, 1774.98, 2.68058, -0.532274, 204.507, -9454.34, 0.25, 0.189723,
     0.00742901, 0.0328795, -7.36151e-06},
}};

double m_ref_900 = 0.0;

namespace {

constexpr const char* kLightCutNames[kLightCuts] = {
    "Nitrogen", "CO2",      "H2S",       "Methane",   "Ethane", "Propane",
    "i-Butane", "n-Butane", "i-Pentane", "n-Pentane", "C6"};

std::string label_of(int k, const DynVec<std::string>& cut_names) {
  if (k <= kLightCuts) return std::string(light_component_table[k - 1].short_name);
  std::string name = cut_names(k);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

struct cut_props {
  double tc = 0.0, pc = 0.0, omega = 0.0;
};

cut_props properties_of_cut(int k, int method, int eos_code, const cut_coefficients& c,
                            const DynVec<double>& cut_mw, const DynVec<double>& cut_dens) {
  cut_props p;
  if (k <= kLightCuts) {
    const light_component& l = light_component_table[k - 1];
    p.tc = l.tc, p.pc = l.pc, p.omega = l.omega;
  } else {
    cut_critical_properties(method, eos_code, c, cut_mw(k), cut_dens(k), p.tc, p.pc, p.omega);
  }
  return p;
}

std::string group_name(int g, int n_user_groups, int size, const DynMat<int>& members,
                       const DynVec<double>& cut_z, const DynVec<std::string>& cut_names) {
  const int first = members(g, 1);
  if (size == 1) return cut_names(first).substr(0, 16);
  if (size <= 3 && g <= n_user_groups) {
    std::string text = label_of(first, cut_names);
    for (int n = 2; n <= size; ++n) {
      const int k = members(g, n);
      const std::string joined = text + "\\" + label_of(k, cut_names);
      if (cut_z(k) > 1e-15 && joined.size() < 100) text = joined;
    }
    return text.substr(0, 16);
  }
  const std::string name =
      label_of(first, cut_names) + "-" + label_of(members(g, size), cut_names);
  return name.substr(0, 16);
}

}  // namespace

void take_cut_arrays(int ncuts, char_cut_arrays& cuts) {
  cuts.cut_z.resize(ncuts, 0.0);
  cuts.cut_mw.resize(ncuts, 0.0);
  cuts.cut_dens.resize(ncuts, 0.0);
  cuts.cut_names.resize(ncuts);
  cuts.cut_group.resize(ncuts, 0);
  cuts.group_size.fill(0);
  cuts.group_members.resize(MAXNC, ncuts, 0);
  for (int k = 1; k <= ncuts; ++k) {
    cuts.cut_names(k) = k <= kLightCuts ? kLightCutNames[k - 1] : std::string("C").append(std::to_string(k - 5));
  }
}

void release_cut_arrays(char_cut_arrays& cuts) {
  cuts.cut_z.clear();
  cuts.cut_mw.clear();
  cuts.cut_dens.clear();
  cuts.cut_names.clear();
  cuts.cut_group.clear();
  cuts.group_size.fill(0);
  cuts.group_members.clear();
}

double omega_from_m(int eos_code, double m) {
  // Smaller root of m = 0.48 + 1.574 w - 0.176 w^2 (SRK) or
  // m = 0.37464 + 1.5422 w - 0.26992 w^2 (PR).
  if (eos_code == 1) {
    return (1.574 - std::sqrt(std::max(0.0, 2.477476 + 0.704 * (0.48 - m)))) / 0.352;
  }
  return (1.5422 - std::sqrt(std::max(0.0, 2.37838084 + 1.07968 * (0.37464 - m)))) / 0.53984;
}

void cut_critical_properties(int method, int eos_code, const cut_coefficients& c, double mw,
                             double rho, double& tc, double& pc, double& omega) {
  if (method == 3) {
    tc = 206.721 * std::log(mw) - 404.147;
    pc = 1.3 * std::exp(8.3314 - 2.84628 * std::pow(mw, 0.125));
    omega = 0.00310901 * mw + 0.02278;
    return;
  }
  tc = c[0] * rho + c[1] * std::log(mw) + c[2] * mw + c[3] / mw;
  pc = std::exp(c[4] + c[5] * std::pow(rho, c[8]) + c[6] / mw + c[7] / (mw * mw));
  double m = c[9] + c[10] * mw + c[11] * rho + c[12] * mw * mw;
  if (method == 2) {
    // Above 900 g/mol the correlation turns over; m falls as 1/M from there.
    if (mw < 900.0) {
      m_ref_900 = m;
    } else {
      m = m_ref_900 * 1000.0 / mw;
    }
  }
  omega = omega_from_m(eos_code, m);
}

void pseudo_component_properties(int n_groups, const CompIntVec& group_size,
                                 const DynMat<int>& group_members, int eos_code,
                                 const DynVec<double>& cut_z, const DynVec<double>& cut_mw,
                                 const DynVec<double>& cut_dens,
                                 const cut_coefficients& coefficients, CompVec& z_out,
                                 CompVec& mw_out, CompVec& tc_out, CompVec& pc_out,
                                 CompVec& omega_out, CompVec& dens_out,
                                 const DynVec<std::string>& cut_names,
                                 std::array<std::string, MAXNC>& names_out, int n_user_groups) {
  const int method = char_input.char_method;
  for (int g = 1; g <= n_groups; ++g) {
    const int size = group_size(g);
    double z_sum = 0.0, mass = 0.0, mass_tc = 0.0, mass_pc = 0.0, mass_omega = 0.0, volume = 0.0;
    bool heavy_only = true;
    cut_props first;
    for (int n = 1; n <= size; ++n) {
      const int k = group_members(g, n);
      const cut_props p = properties_of_cut(k, method, eos_code, coefficients, cut_mw, cut_dens);
      if (n == 1) first = p;
      const double m_k = cut_z(k) * cut_mw(k);
      z_sum += cut_z(k);
      if (k <= kLightCuts) heavy_only = false;
      if (m_k == 0.0) continue;  // adds nothing, not even a 0/0 volume
      mass += m_k;
      mass_tc += m_k * p.tc;
      mass_pc += m_k * p.pc;
      mass_omega += m_k * p.omega;
      if (k > kLightCuts) volume += m_k / cut_dens(k);
    }
    z_out(g) = z_sum;
    if (z_sum > 0.0) {
      mw_out(g) = mass / z_sum;
      tc_out(g) = mass_tc / mass;
      pc_out(g) = mass_pc / mass;
      omega_out(g) = mass_omega / mass;
    } else {
      // No amount to weight by: the first member stands for the group.
      mw_out(g) = size > 0 ? cut_mw(group_members(g, 1)) : 0.0;
      tc_out(g) = first.tc;
      pc_out(g) = first.pc;
      omega_out(g) = first.omega;
    }
    dens_out(g) = heavy_only && volume > 0.0 ? mass / volume : 0.0;
    names_out[g - 1] =
        size > 0 ? group_name(g, n_user_groups, size, group_members, cut_z, cut_names) : "";
  }
}

}  // namespace varnok
