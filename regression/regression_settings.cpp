#include "regression/regression_settings.h"

#include <cmath>
#include <limits>

namespace varnok {

regression_setup_record regression_setup;
bool regression_active = false;

namespace {

template <class Fluid>
auto& property(Fluid& f, int kind) {
  switch (kind) {
    case kRegrTc: return f.tc;
    case kRegrPc: return f.pc;
    case kRegrOmega: return f.omega;
    case kRegrMw: return f.mw;
    case kRegrZc: return f.zcrit;
    default: return f.vshift;
  }
}

// x limited to lo .. hi; a NaN stays NaN.
double limited(double x, double lo, double hi) {
  if (x > hi) return hi;
  if (x < lo) return lo;
  return x;
}

// The free strategy's rules for component i after its new value is set:
// false rejects the evaluation.
bool free_rule(fluid_record& f, int kind, int i) {
  switch (kind) {
    case kRegrTc:
      if (f.tc(i) < 0.0) return false;
      if (i >= 2 && f.tc(i - 1) > f.tc(i)) f.tc(i) = f.tc(i - 1) + 5.0;
      return true;
    case kRegrPc:
      if (f.pc(i) < 0.0) return false;
      if (i >= 2 && f.pc(i - 1) < f.pc(i)) f.pc(i) = f.pc(i - 1) - 1.0;
      return true;
    case kRegrOmega: return !(f.omega(i) < 0.0);
    default: return true;
  }
}

}  // namespace

std::vector<regr_parameter> regr_parameter_layout(int ncomp) {
  regression_setup_record& s = regression_setup;
  const int nc = ncomp < 0 ? 0 : (ncomp > MAXNC ? MAXNC : ncomp);
  std::vector<regr_parameter> layout;
  if (s.reg_strategy == 0) {
    for (int k = 1; k <= kRegrKinds; ++k)
      for (int i = 1; i <= nc; ++i)
        if (s.reg_param_sel(i, k) == 1) layout.push_back({k, i, 0});
  } else if (s.reg_strategy == 1) {
    for (int k = 1; k <= kRegrKinds; ++k) {
      s.lump_sel(k) = 0;
      for (int i = 1; i <= nc; ++i)
        if (s.reg_param_sel(i, k) == 1) s.lump_sel(k) = 1;
      if (s.lump_sel(k) == 1) layout.push_back({k, 0, 0});
    }
  }
  for (int i = 1; i <= nc; ++i)
    for (int j = i; j <= nc; ++j)
      if (s.reg_kij_sel(j, i) == 1) layout.push_back({0, i, j});
  return layout;
}

void seed_regr_kij(int ncomp) {
  for (const regr_parameter& p : regr_parameter_layout(ncomp)) {
    if (p.kind != 0 || std::fabs(fluid.kij(p.comp_j, p.comp)) >= 1e-6) continue;
    fluid.kij(p.comp_j, p.comp) = 0.001;
    fluid.kij(p.comp, p.comp_j) = 0.001;
  }
}

void regr_multiplier_limits(int kind, double& lower, double& upper) {
  if (kind == 0) {
    lower = -10.0;
    upper = 10.0;
  } else if (kind == kRegrSi) {
    lower = -std::numeric_limits<double>::infinity();
    upper = std::numeric_limits<double>::infinity();
  } else {
    lower = 0.9;
    upper = 1.1;
  }
}

double regr_multiplier(int kind, double x) {
  if (kind == kRegrSi) return x;
  double lower = 0.0, upper = 0.0;
  regr_multiplier_limits(kind, lower, upper);
  return limited(x, lower, upper);
}

lm_bounds regr_parameter_bounds(const std::vector<regr_parameter>& layout) {
  const auto n = static_cast<std::ptrdiff_t>(layout.size());
  lm_bounds bounds{DynVec<double>(n), DynVec<double>(n)};
  for (std::ptrdiff_t j = 1; j <= n; ++j)
    regr_multiplier_limits(layout[std::size_t(j - 1)].kind, bounds.lower(j), bounds.upper(j));
  return bounds;
}

void apply_regr_parameters(int ncomp, VecView<const double> x, bool& rejected) {
  rejected = false;
  fluid = fluid_saved;
  const fluid_record& base = fluid_saved;
  const int strategy = regression_setup.reg_strategy;
  const int nc = ncomp < 0 ? 0 : (ncomp > MAXNC ? MAXNC : ncomp);
  std::ptrdiff_t next = 0;
  for (const regr_parameter& p : regr_parameter_layout(ncomp)) {
    if (++next > x.size()) return;
    const double m = regr_multiplier(p.kind, x(next));
    if (p.kind == 0) {
      fluid.kij(p.comp_j, p.comp) = base.kij(p.comp_j, p.comp) * m;
      fluid.kij(p.comp, p.comp_j) = base.kij(p.comp_j, p.comp) * m;
    } else if (strategy == 0) {
      property(fluid, p.kind)(p.comp) = property(base, p.kind)(p.comp) * m;
      if (!free_rule(fluid, p.kind, p.comp)) {
        rejected = true;
        return;
      }
    } else {
      for (int i = 1; i <= nc; ++i)
        if (regression_setup.reg_param_sel(i, p.kind) == 1)
          property(fluid, p.kind)(i) = property(base, p.kind)(i) * m;
    }
  }
}

}  // namespace varnok
