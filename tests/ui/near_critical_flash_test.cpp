// The PT flash of a feed next to its critical point, where the incipient
// liquid is so close to the feed that the tangent-plane distance of the
// split is of order 1e-6: sample 9's oil with 20 % of its first gas at 249
// and 250 K, opened as a user opens the sample. Where the tangent-plane
// distance of a trial phase, followed by plain substitution to its
// stationary point, lies below -1e-7, the flash must split the feed into
// two phases at equal fugacities with a lower Gibbs energy than the feed.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/pt_flash.h"
#include "project/project_sections.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

// Lowest tm that plain substitution reaches from the Wilson liquid estimate
// z_i / K_i, run to its stationary point (tm never rises on the way).
double substitution_tm(int nc, const CompVec& z, double t, double p) {
  CompVec lnphi_z, d, w;
  double zz = 0.0;
  test::reference_lnphi(nc, z, t, p, lnphi_z, zz);
  for (int i = 1; i <= nc; ++i) {
    d(i) = std::log(z(i)) + lnphi_z(i);
    const double k =
        fluid.pc(i) / p * std::exp(5.373 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t));
    w(i) = z(i) / k;
  }
  double lowest = HUGE_VAL;
  for (int it = 0; it < 100000; ++it) {
    CompVec lnphi;
    double zw = 0.0;
    if (!test::reference_lnphi(nc, w, t, p, lnphi, zw)) break;
    double tm = 1.0, change = 0.0;
    for (int i = 1; i <= nc; ++i) {
      tm += w(i) * (std::log(w(i)) + lnphi(i) - d(i) - 1.0);
      const double next = std::exp(d(i) - lnphi(i));
      change = std::fmax(change, std::fabs(std::log(next / w(i))));
      w(i) = next;
    }
    lowest = std::fmin(lowest, tm);
    if (change < 1e-12) break;
  }
  return lowest;
}

// Sum of n_i (ln x_i + ln phi_i(x)) per mole of phase x, roots of lowest
// Gibbs energy.
double reduced_gibbs(int nc, const CompVec& x, double t, double p, CompVec& lnf) {
  CompVec lnphi;
  double z = 0.0;
  test::reference_lnphi(nc, x, t, p, lnphi, z);
  double g = 0.0;
  for (int i = 1; i <= nc; ++i) {
    lnf(i) = std::log(x(i)) + lnphi(i);
    g += x(i) * lnf(i);
  }
  return g;
}

class NearCriticalFlash : public testing::UiTest {};

TEST_F(NearCriticalFlash, SplitsWhereTheTangentPlaneDistanceIsNegative) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(9));
  const int nc = app_settings.ncomp;
  const CompVec z = testing::typed_mixture(1, 0.2);

  struct Case {
    double t, p;  // K, atm
  };
  const Case cases[] = {{249.0, 249.5}, {249.0, 250.5}, {249.0, 252.0},
                        {250.0, 249.5}, {250.0, 250.5}, {250.0, 251.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.t << " K, " << c.p << " atm");
    eos_setup(nc, app_settings.eos_code, c.t);
    const double tm = substitution_tm(nc, z, c.t, c.p);
    ASSERT_LT(tm, -1e-7) << "the case must be unstable";
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, start = 0;
    pt_flash(c.t, c.p, z, x, y, beta, zx, zy, flag, start);
    ASSERT_EQ(flag, 1) << "one phase where the tangent-plane distance is " << tm;
    ASSERT_GT(beta, 0.0);
    ASSERT_LT(beta, 1.0);
    double miss = 0.0;
    for (int i = 1; i <= nc; ++i)
      miss = std::fmax(miss, std::fabs((1.0 - beta) * x(i) + beta * y(i) - z(i)));
    EXPECT_LT(miss, 1e-10);
    CompVec lnf_x, lnf_y, lnf_z;
    const double gx = reduced_gibbs(nc, x, c.t, c.p, lnf_x);
    const double gy = reduced_gibbs(nc, y, c.t, c.p, lnf_y);
    const double gz = reduced_gibbs(nc, z, c.t, c.p, lnf_z);
    double gap = 0.0;
    for (int i = 1; i <= nc; ++i) gap = std::fmax(gap, std::fabs(lnf_x(i) - lnf_y(i)));
    EXPECT_LT(gap, 1e-8);
    EXPECT_LT((1.0 - beta) * gx + beta * gy, gz);
  }
}

}  // namespace
}  // namespace varnok
