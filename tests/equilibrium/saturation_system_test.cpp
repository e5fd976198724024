// The saturation equations and their Jacobian, in the bulk and with the
// incipient phase at its own pressure, against the equations written out
// here and their central differences.
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/phase_basics.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "thermo/fugacity.h"

namespace varnok {
namespace {

struct sat_state {
  const char* name;
  envelope_test::reservoir_fluid (*fluid)();
  int eos_code;    // 1 SRK, 3 PR78
  double t;        // K
  double p;        // atm, the feed's pressure
  bool dew;        // the incipient phase is the liquid
  double k_share;  // ln K as this share of Wilson's: near 0 next to the critical point
  double pcap;     // atm, the incipient phase's pressure less the feed's
};

// u = (ln K, ln P) of the state, K from Wilson's estimate.
SatVec start(const sat_state& s, const CompVec& z) {
  const int nc = fluid.nc;
  CompVec lnk;
  wilson_ln_k(nc, s.t, s.p, 5.373, lnk);
  SatVec u;
  for (int i = 1; i <= nc; ++i)
    u(i) = (z(i) > 0.0 ? 1.0 : 0.0) * s.k_share * (s.dew ? -lnk(i) : lnk(i));
  u(nc + 1) = std::log(s.p);
  return u;
}

// The incipient phase w = z K of u and its sum.
double incipient(const CompVec& z, const SatVec& u, CompVec& w) {
  double sw = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) {
    w(i) = z(i) * std::exp(u(i));
    sw += w(i);
  }
  return sw;
}

// F_i = ln K_i + ln phi_i(w, P + pcap) + ln((P + pcap) / P) - ln phi_i(z, P),
// F_n+1 = sum w - 1, with w = z K and P = exp(u_n+1).
SatVec residual(const CompVec& z, double t, double pcap, const SatVec& u) {
  const int nc = fluid.nc;
  const double p = std::exp(u(nc + 1)), p_w = p + pcap;
  CompVec w, lnphi_w, lnphi_z, dt, dp, aux;
  CompMat dn;
  const double sw = incipient(z, u, w);
  double zw = 0.0, zz = 0.0;
  int flag = 0;
  fugacity_dispatch(nc, 1, 0, flag, t, p_w, zw, w, lnphi_w, dt, dp, dn, aux);
  fugacity_dispatch(nc, 1, 0, flag, t, p, zz, z, lnphi_z, dt, dp, dn, aux);
  EXPECT_GT(zw, 0.0);
  EXPECT_GT(zz, 0.0);
  SatVec f;
  for (int i = 1; i <= nc; ++i) f(i) = u(i) + lnphi_w(i) + std::log(p_w / p) - lnphi_z(i);
  f(nc + 1) = sw - 1.0;
  return f;
}

class SaturationSystem : public ::testing::TestWithParam<sat_state> {};

TEST_P(SaturationSystem, JacobianIsTheCentralDifferenceOfTheEquations) {
  const sat_state& s = GetParam();
  const envelope_test::reservoir_fluid rf = s.fluid();
  const CompVec z = envelope_test::load(rf, s.eos_code, s.t);
  const int nc = fluid.nc, n1 = nc + 1;
  const SatVec u = start(s, z);

  // The system as the solvers form it, from the fugacity routine's outputs.
  const double p = s.p, p_w = p + s.pcap;
  CompVec w, lnphi_w, dt_w, dp_w, aux_w, lnphi_z, dt_z, dp_z, aux_z;
  CompMat dn_w, dn_z;
  const double sw = incipient(z, u, w);
  double zw = 0.0, zz = 0.0;
  int flag = 0;
  fugacity_dispatch(nc, 2, 0, flag, s.t, p_w, zw, w, lnphi_w, dt_w, dp_w, dn_w, aux_w);
  fugacity_dispatch(nc, 2, 0, flag, s.t, p, zz, z, lnphi_z, dt_z, dp_z, dn_z, aux_z);
  static SatMat jac;
  SatVec f;
  saturation_system(nc, u, w, sw, p, p_w, {lnphi_w, dp_w, &dn_w}, {lnphi_z, dp_z}, jac, f);

  const SatVec f_here = residual(z, s.t, s.pcap, u);
  for (int i = 1; i <= n1; ++i) EXPECT_NEAR(f(i), -f_here(i), 1e-12) << "equation " << i;

  // Central differences, the capillary pressure held as the system holds it.
  const double h = 1e-5;
  for (int j = 1; j <= n1; ++j) {
    SatVec up = u, um = u;
    up(j) += h;
    um(j) -= h;
    const SatVec fp = residual(z, s.t, s.pcap, up), fm = residual(z, s.t, s.pcap, um);
    for (int i = 1; i <= n1; ++i) {
      const double fd = (fp(i) - fm(i)) / (2.0 * h);
      EXPECT_NEAR(jac(i, j), fd, 1e-6 * (1.0 + std::fabs(fd))) << "d F" << i << " / d u" << j;
    }
  }
}

// Bubble and dew points, ordinary and next to the critical point (the
// incipient phase within a few per cent of the feed), in the bulk and in a
// pore: the incipient vapour above the liquid feed, the incipient liquid
// below the vapour feed.
INSTANTIATE_TEST_SUITE_P(
    States, SaturationSystem,
    ::testing::Values(
        sat_state{"oil15_bubble_pr", envelope_test::oil15, 3, 370.0, 150.0, false, 1.0, 0.0},
        sat_state{"oil15_bubble_srk", envelope_test::oil15, 1, 370.0, 150.0, false, 1.0, 0.0},
        sat_state{"gas4_dew_srk", envelope_test::gas4, 1, 250.0, 60.0, true, 1.0, 0.0},
        sat_state{"condensate_dew_pr", envelope_test::lean_condensate, 3, 300.0, 120.0, true, 0.8,
                  0.0},
        sat_state{"oil15_near_critical_pr", envelope_test::oil15, 3, 560.0, 200.0, false, 0.03,
                  0.0},
        sat_state{"condensate_near_critical_srk", envelope_test::lean_condensate, 1, 250.0, 150.0,
                  true, 0.05, 0.0},
        sat_state{"oil15_bubble_pore_pr", envelope_test::oil15, 3, 370.0, 150.0, false, 1.0, 4.0},
        sat_state{"gas4_dew_pore_srk", envelope_test::gas4, 1, 250.0, 60.0, true, 1.0, -3.0},
        sat_state{"condensate_near_critical_pore_pr", envelope_test::lean_condensate, 3, 250.0,
                  150.0, true, 0.05, -0.5}),
    [](const ::testing::TestParamInfo<sat_state>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnok
