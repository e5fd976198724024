#include "miscibility/mmp_key_tielines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/pt_flash.h"
#include "miscibility/mmp_saturation.h"
#include "tests/miscibility/mmp_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;

constexpr char kFailureText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";

struct mmp_outcome {
  double p = -1.0, distance = -1.0;
  int status = 0, gas_warn = -1, oil_warn = -1, crit = -1;
};

mmp_outcome run_mmp(int nc, double t, const CompVec& oil, const CompVec& gas, int status_in = 0) {
  mmp_outcome r;
  r.status = status_in;
  message_buffer.clear();
  allocate_mmp(nc);
  mmp_key_tielines(nc, t, oil, gas, r.p, r.status, r.gas_warn, r.oil_warn, r.distance, r.crit);
  deallocate_mmp();
  return r;
}

CompVec comp(std::initializer_list<double> z) {
  CompVec v;
  int i = 0;
  for (double a : z) v(++i) = a;
  return v;
}

// Top of the isothermal P-x loop of a binary by flashes: each pressure is
// flashed at the middle of the last split found, and the pressure bisected
// between the last split and the first single phase.
double binary_critical_pressure(double t, double p_low, double z1) {
  CompVec z = comp({z1, 1.0 - z1}), x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0, mode = 0;
  pt_flash(t, p_low, z, x, y, beta, zx, zy, flag, mode);
  EXPECT_EQ(flag, 1) << "no split at the lower pressure";
  double lo = p_low, hi = p_low;
  for (;;) {  // bracket
    hi += 20.0;
    CompVec mid = comp({0.5 * (x(1) + y(1)), 0.5 * (x(2) + y(2))}), xn, yn;
    mode = 0;
    pt_flash(t, hi, mid, xn, yn, beta, zx, zy, flag, mode);
    if (flag != 1 || std::fabs(xn(1) - yn(1)) < 1e-6) break;
    lo = hi, x = xn, y = yn;
  }
  while (hi - lo > 1e-4 * lo) {
    const double p = 0.5 * (lo + hi);
    CompVec mid = comp({0.5 * (x(1) + y(1)), 0.5 * (x(2) + y(2))}), xn, yn;
    mode = 0;
    pt_flash(t, p, mid, xn, yn, beta, zx, zy, flag, mode);
    if (flag == 1 && std::fabs(xn(1) - yn(1)) > 1e-6) {
      lo = p, x = xn, y = yn;
    } else {
      hi = p;
    }
  }
  return 0.5 * (lo + hi);
}

TEST(MmpKeyTielines, BinaryMmpIsTheCriticalPressure) {
  const double t = 344.26;
  CompVec oil = load({kC1, kNC10}, {0.3, 0.7}, 3, t);
  const CompVec gas = comp({1.0, 0.0});
  const double pc = binary_critical_pressure(t, 100.0, 0.6);
  const mmp_outcome r = run_mmp(2, t, oil, gas, 7);
  std::printf("pc %.4f mmp %.4f d %.5f ow %d\n", pc, r.p, r.distance, r.oil_warn);
  EXPECT_EQ(r.status, 7) << message_buffer;  // a success leaves the status alone
  EXPECT_NEAR(r.p, pc, 1e-3 * pc);
  EXPECT_EQ(r.crit, 1);
  EXPECT_TRUE(std::isfinite(r.distance));
  EXPECT_EQ(r.gas_warn, 0);
}

}  // namespace
}  // namespace varnok
