// First point of an envelope line: Wilson temperature search and its
// refinement with the equation of state at the starting pressure.
#include <array>
#include <cmath>

#include "equilibrium/envelope_work.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"

namespace varnok {

namespace {

constexpr int kWilsonIterations = 500;  // 20 K steps from 100 K reach 10000 K well within this
constexpr int kRefinementPasses = 200;

}  // namespace

// Newton iteration in T on g, the sum of z(i)(K(i) - 1)/D(i), with every K-value taken from the
// Wilson terms at the current T. The terms do not depend on T, so they are set up once.
void wilson_line_temperature(int nc, VecView<const double> z, double beta, double p,
                             double wilson_constant, double& t, VecView<double> k) {
  const bool dew = std::fabs(beta - 1.0) < 1e-20;
  std::array<wilson_term, MAXNC> terms;
  for (int i = 1; i <= nc; ++i) {
    double tc = 0.0, pc = 0.0, omega = 0.0;
    int flag = 0;
    get_component_props(i, tc, pc, omega, flag);
    terms[i - 1] = wilson_term_at(tc, pc, omega, p, wilson_constant);
  }
  t = 100.0;
  for (int it = 0; it < kWilsonIterations; ++it) {
    double g = 0.0, dg = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const wilson_term& w = terms[i - 1];
      const double ki = std::exp(w.ln_k(t));
      const double dki = ki * w.slope * w.tc / (t * t);
      const double di = dew ? ki : 1.0 + beta * (ki - 1.0);
      k(i) = ki;
      g += z(i) * (ki - 1.0) / di;
      dg += z(i) * dki / (di * di);
    }
    double dt = -g / dg;
    if (!std::isfinite(dt)) return;  // flat or overflowing g: keep this estimate
    // At most 20 K a step: a dt of -150 becomes -20.
    if (dt * dt > 400.0) dt = std::copysign(20.0, dt);
    // Keep T positive; the step limit alone allows 100 K -> 80 K -> ... -> 0.
    if (t + dt <= 0.0) dt = -0.5 * t;
    t += dt;
    // On this return k still holds the values from before the last step, at a temperature within
    // about 0.1 % of t.
    if (std::fabs(dt / t) <= 0.001) return;
  }
}

void envelope_initial_point(int nc, VecView<const double> z, double beta, double& t, double p,
                            VecView<double> k) {
  wilson_line_temperature(nc, z, beta, p, kWilsonEnvelope, t, k);
}

void refine_envelope_start(envelope_trace_state& st) {
  const int nc = st.nc, n1 = nc + 1;
  eos_output_block& ox = fluid.eos_out1;
  eos_output_block& oy = fluid.eos_out2;
  for (int pass = 0; pass < kRefinementPasses; ++pass) {
    int flag_x = 1, flag_y = 1;
    double z_x = 0.0, z_y = 0.0;
    fugacity_dispatch(nc, 2, 1, flag_x, st.t, st.p, z_x, st.x, ox.lnphi, ox.dlnphi_dt, ox.dlnphi_dp,
                      ox.dlnphi_dn, ox.aux);
    fugacity_dispatch(nc, 2, -1, flag_y, st.t, st.p, z_y, st.y, oy.lnphi, oy.dlnphi_dt,
                      oy.dlnphi_dp, oy.dlnphi_dn, oy.aux);
    // Written negated so that a NaN root also ends the refinement.
    if (!(z_x > 0.0) || !(z_y > 0.0)) return;  // no root: hand over what we have
    CompVec g, d;
    double s_sum = 0.0, a_sum = 0.0, b_sum = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const double ki = std::exp(st.u(i));
      const double di = st.beta * ki + (1.0 - st.beta);
      // wi is the derivative of y(i) - x(i) with respect to ln K(i).
      const double wi = st.z(i) * ki / (di * di);
      g(i) = st.u(i) + oy.lnphi(i) - ox.lnphi(i);
      d(i) = st.t * (oy.dlnphi_dt(i) - ox.dlnphi_dt(i));
      s_sum += st.y(i) - st.x(i);
      a_sum += wi * g(i);
      b_sum += wi * d(i);
    }
    // Putting each change of ln K(i), -(g(i) + d(i) delta), into the linearised sum of y - x = 0
    // gives s_sum - a_sum - b_sum delta = 0.
    double delta = (s_sum - a_sum) / b_sum;
    if (!std::isfinite(delta)) return;
    // The ln K update below uses the capped delta too, so K-values and T move together; 0.1 in ln
    // T is about 10 % of T.
    if (std::fabs(delta) > 0.1) delta = std::copysign(0.1, delta);
    // Built on a copy, so a pass given up leaves u in step with T, x and y.
    EnvVec next = st.u;
    next(n1) += delta;
    bool finite = std::isfinite(next(n1));
    for (int i = 1; i <= nc; ++i) {
      next(i) -= g(i) + d(i) * delta;
      finite = finite && std::isfinite(next(i));
    }
    if (!finite) return;
    st.u = next;
    refresh_envelope_phases(st);
    if (std::fabs(delta) <= 1e-8) return;
  }
}

}  // namespace varnok
