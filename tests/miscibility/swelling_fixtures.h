// Oils and injection gases for the swelling-curve tests, and the saturation
// point of the PVT experiments as the independent reference.
#pragma once

#include <vector>

#include "core/app_settings.h"
#include "experiments/saturation_point.h"
#include "miscibility/mixing_line_psat.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/miscibility/mmp_fixtures.h"

namespace varnok::swelling_test {

inline CompVec from(const std::vector<double>& v) {
  CompVec c;
  for (std::size_t i = 0; i < v.size(); ++i) c(int(i) + 1) = v[i];
  return c;
}

// The 15-component black oil (CO2 is component 2) and pure CO2, PR78 at t.
inline void load_oil15_co2(double t, CompVec& oil, CompVec& gas) {
  oil = envelope_test::load(envelope_test::oil15(), 3, t);
  gas = CompVec{};
  gas(2) = 1.0;
}

struct saturation {
  int status = 0;
  double p = 0.0;  // atm
  double v = 0.0;  // feed's molar volume at p, cm3/mol
  int dew = 0;     // 1 dew point, 0 bubble point
};

// saturation_point of z at t over the envelope range 1 to 1000 atm.
inline saturation reference_saturation(int nc, CompVec z, double t) {
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  capillary_switch = false;
  saturation r;
  double p_other = 0.0, v_dense = 0.0;
  CompVec xd, yl;
  saturation_point(nc, z, t, r.p, p_other, v_dense, r.v, xd, yl, r.dew, r.status);
  return r;
}

// Variables of a state on the mixing line's saturation condition: ln K of
// the given shape shifted so that sum K_j zmix_j = 1.
inline mixing_vec state_on_condition(int nc, const CompVec& z, const CompVec& d, const CompVec& lnk,
                                     double p, double s) {
  mixing_vec x;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += std::exp(lnk(i)) * (z(i) + s * d(i));
  for (int i = 1; i <= nc; ++i) x(i) = lnk(i) - std::log(sum);
  x(nc + 1) = std::log(p);
  x(nc + 2) = s;
  return x;
}

}  // namespace varnok::swelling_test
