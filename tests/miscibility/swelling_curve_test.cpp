#include "miscibility/swelling_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "tests/miscibility/swelling_fixtures.h"
#include "thermo/numerics.h"

namespace varnok {
namespace {

using namespace mmp_test;
using namespace swelling_test;

// Every converged mixing-line point of a curve, in order.
struct solved_point {
  mixing_vec x;
  int mode;
  double spec;
};
std::vector<solved_point> solved;
int newton_budget = -1;  // successes allowed before every attempt fails; -1 no limit

void recording_newton(int nc, double t, const CompVec& z, const CompVec& d, mixing_vec& x, int mode,
                      double s_spec, int idx, int& status) {
  if (newton_budget == 0) {
    status = -2;
    return;
  }
  mixing_psat_newton(nc, t, z, d, x, mode, s_spec, idx, status);
  if (status > 0) {
    solved.push_back({x, mode, s_spec});
    if (newton_budget > 0) --newton_budget;
  }
}

class SwellingCurve : public ::testing::Test {
 protected:
  void SetUp() override {
    solved.clear();
    newton_budget = -1;
    saved_ = swelling_calls;
    swelling_calls.newton = &recording_newton;
    psat_.resize(2000);
    vsat_.resize(2000);
    frac_.resize(2000);
    labels_.resize(2000);
    message_buffer.clear();
  }
  void TearDown() override { swelling_calls = saved_; }

  void run(int nc, double t, const CompVec& oil, const CompVec& gas) {
    swelling_psat_curve(nc, t, oil, gas, n_, psat_.view(), vsat_.view(), frac_.view(),
                        labels_.view(), found_, fcmp_, crit_, status_);
  }

  swelling_calls_record saved_{};
  CompVec oil_, gas_;
  DynVec<double> psat_, vsat_, frac_;
  DynVec<std::string> labels_;
  int n_ = 0, found_ = 0, crit_ = 0, status_ = 0;
  double fcmp_ = 0.0;
};

struct curve_case {
  const char* name;
  std::vector<int> codes;
  std::vector<double> oil, gas;
  double t;  // K
};

// Loads the case under PR78 at its temperature.
void load_curve_case(const curve_case& c, CompVec& oil, CompVec& gas) {
  load_case({c.name, c.codes, c.oil, c.t, 100.0});
  deallocate_mmp();
  oil = from(c.oil);
  gas = from(c.gas);
}

// Oils that reach the critical mixture with the gas: bubble points up to
// the "crit" row, dew points after it, and a pressure maximum inside.
TEST_F(SwellingCurve, CurveThroughTheCriticalMixture) {
  const curve_case cases[] = {
      {"C1-nC4-nC10 oil with CO2",
       {kCO2, kC1, kNC4, kNC10},
       {0.0, 0.2, 0.4, 0.4},
       {1, 0, 0, 0},
       344.26},
      {"five-component oil with a rich gas",
       {kC1, kC3, kNC4, kNC7, kNC10},
       {0.3, 0.1, 0.2, 0.2, 0.2},
       {0.7, 0.2, 0.1, 0.0, 0.0},
       350.0},
  };
  for (const curve_case& c : cases) {
    SCOPED_TRACE(c.name);
    solved.clear();
    CompVec oil, gas;
    load_curve_case(c, oil, gas);
    const int nc = int(c.codes.size());
    run(nc, c.t, oil, gas);
    ASSERT_EQ(status_, 0) << message_buffer;

    // The oil's row
    CompVec z;
    for (int i = 1; i <= nc; ++i) z(i) = oil(i) + 1e-15;
    const saturation ref_oil = reference_saturation(nc, z, c.t);
    ASSERT_EQ(ref_oil.status, 0);
    EXPECT_EQ(frac_(1), 0.0);
    EXPECT_NEAR(psat_(1), ref_oil.p, 1e-4);
    EXPECT_NEAR(vsat_(1), ref_oil.v, 1e-6 * ref_oil.v);  // cm3/mol

    // Every computed point is a saturation point of its mixture; its kind
    // changes once, at the crossing
    double sum = 0.0;
    normalize_comp(nc, z.head(nc), sum);
    CompVec d;
    for (int i = 1; i <= nc; ++i) d(i) = gas(i) - z(i);
    double p_max = 0.0;
    int crossings = 0, compared = 0, dew_points = 0;
    for (std::size_t k = 0; k < solved.size(); ++k) {
      const mixing_vec& x = solved[k].x;
      const double s = x(nc + 2), p = std::exp(x(nc + 1));
      SCOPED_TRACE("s = " + std::to_string(s));
      p_max = std::max(p_max, p);
      if (k > 0 && (x(nc) > 0.0) != (solved[k - 1].x(nc) > 0.0)) ++crossings;
      CompVec zmix;
      mixing_vec f;
      double norm = 0.0;
      mixing_psat_residual(nc, c.t, z, d, x, zmix, 0, s, nc, f, norm);
      for (int i = 1; i <= nc + 1; ++i) EXPECT_NEAR(f(i), 0.0, 1e-8) << "equation " << i;
      if (std::fabs(x(nc)) < 0.3 || k % 4 != 0) continue;  // near the critical mixture; a sample
      CompVec mix;
      for (int i = 1; i <= nc; ++i) mix(i) = s * gas(i) + (1.0 - s) * z(i);
      const saturation ref = reference_saturation(nc, mix, c.t);
      ASSERT_EQ(ref.status, 0);
      EXPECT_NEAR(p, ref.p, 1e-4);
      EXPECT_EQ(ref.dew, x(nc) > 0.0 ? 1 : 0);
      ++compared;
      dew_points += ref.dew;
    }
    EXPECT_EQ(crossings, 1);
    EXPECT_GT(compared, 20);
    EXPECT_GT(dew_points, 3);

    // The table: 51 grid rows and the crit row in its place
    ASSERT_EQ(n_, 52);
    ASSERT_GT(crit_, 1);
    ASSERT_LT(crit_, n_);
    EXPECT_EQ(labels_(crit_), "crit");
    for (int r = 1; r <= n_; ++r) {
      if (r != crit_) {
        EXPECT_EQ(labels_(r), "") << "row " << r;
      }
    }
    EXPECT_GT(frac_(crit_), frac_(crit_ - 1));
    EXPECT_LT(frac_(crit_), frac_(crit_ + 1));
    for (int r = 2; r <= n_; ++r) EXPECT_GT(frac_(r), frac_(r - 1)) << "row " << r;
    EXPECT_EQ(found_, 1);
    EXPECT_DOUBLE_EQ(fcmp_, p_max);
    EXPECT_LT(p_max, psat_(1) * 10.0);
  }
}

// A gas as the initial fluid: dew points from the start, no crossing.
TEST_F(SwellingCurve, GasLikeInitialFluid) {
  const curve_case c{"lean gas with N2",
                     {kN2, kC1, kC2, kC3, kNC4},
                     {0.0, 0.8, 0.1, 0.05, 0.05},
                     {1, 0, 0, 0, 0},
                     250.0};
  CompVec oil, gas;
  load_curve_case(c, oil, gas);
  const int nc = 5;
  run(nc, c.t, oil, gas);
  ASSERT_EQ(status_, 0) << message_buffer;
  ASSERT_FALSE(solved.empty());
  for (const solved_point& p : solved) EXPECT_GT(p.x(nc), 0.0);  // ln K of the heavy end
  CompVec z = oil;
  for (int i = 1; i <= nc; ++i) z(i) += 1e-15;
  EXPECT_EQ(reference_saturation(nc, z, c.t).dew, 1);
  EXPECT_EQ(crit_, 0);
  for (int r = 1; r <= n_; ++r) EXPECT_EQ(labels_(r), "") << "row " << r;
}

// An oil or a gas with no amount is refused before any saturation search:
// the other routines' message and the curve's failure status, no rows.
TEST_F(SwellingCurve, FluidWithNoAmountIsRefused) {
  const curve_case c{"C1-nC4-nC10 oil with CO2",
                     {kCO2, kC1, kNC4, kNC10},
                     {0.0, 0.2, 0.4, 0.4},
                     {1, 0, 0, 0},
                     344.26};
  CompVec oil, gas;
  load_curve_case(c, oil, gas);
  const CompVec zero;
  struct refusal_case {
    const char* name;
    const CompVec &oil, &gas;
  };
  for (const refusal_case& r : {refusal_case{"all-zero oil", zero, gas},
                                refusal_case{"all-zero gas", oil, zero}}) {
    SCOPED_TRACE(r.name);
    message_buffer.clear();
    fcmp_ = -1.0;
    run(4, c.t, r.oil, r.gas);
    EXPECT_EQ(status_, -1);
    EXPECT_EQ(message_buffer, " Please check your input composition ");
    EXPECT_EQ(n_, 0);
    EXPECT_EQ(found_, 0);
    EXPECT_EQ(fcmp_, 0.0);
    EXPECT_TRUE(solved.empty());
  }
}

// An oil whose curve bends back in gas fraction: gridded in pressure, no FCMP.
TEST_F(SwellingCurve, CurveThatTurnsBack) {
  CompVec oil, gas;
  const double t = 370.0;
  load_oil15_co2(t, oil, gas);
  run(15, t, oil, gas);
  ASSERT_EQ(status_, 0) << message_buffer;
  EXPECT_EQ(found_, 0);
  EXPECT_EQ(fcmp_, 0.0);
  ASSERT_EQ(n_, 51);
  const double h = (psat_(51) - psat_(1)) / 50.0;
  ASSERT_GT(h, 0.0);
  for (int r = 2; r <= 50; ++r) EXPECT_NEAR(psat_(r), psat_(1) + (r - 1) * h, 1e-9 * psat_(r));
}

TEST_F(SwellingCurve, FailureBeforeTenRowsAndAfter) {
  const curve_case c{"C1-nC4-nC10 oil with CO2",
                     {kCO2, kC1, kNC4, kNC10},
                     {0.0, 0.2, 0.4, 0.4},
                     {1, 0, 0, 0},
                     344.26};
  CompVec oil, gas;
  load_curve_case(c, oil, gas);
  newton_budget = 8;  // rows 2 to 9, then every attempt fails
  run(4, c.t, oil, gas);
  EXPECT_EQ(status_, -2);
  EXPECT_EQ(message_buffer,
            "An error occured during the calculation|Check input and phase envelopes and rerun "
            "task");

  message_buffer.clear();
  newton_budget = 9;
  run(4, c.t, oil, gas);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(message_buffer, "");
  EXPECT_EQ(n_, 51);
  EXPECT_EQ(found_, 0);  // the pressure still rises at the last row
}

// Resampling of hand-made rows: (gas fraction, pressure, volume, label).
struct row {
  double s, p, v;
  const char* label;
};
struct table {
  int n = 0, found = 0, crit = 0;
  double fcmp = 0.0;
  DynVec<double> s, p, v;
  DynVec<std::string> labels;
  explicit table(const std::vector<row>& rows) : s(1000), p(1000), v(1000), labels(1000) {
    for (const row& r : rows) {
      ++n;
      s(n) = r.s;
      p(n) = r.p;
      v(n) = r.v;
      labels(n) = r.label;
    }
  }
  void resample() {
    resample_swelling_curve(n, s.view(), p.view(), v.view(), labels.view(), found, fcmp, crit);
  }
};

TEST(ResampleSwellingCurve, GridInGasFractionWithTheCritRow) {
  // Bubble points up to 0.6, the crossing at 0.62, dew points falling to 0.9
  table t({{0.0, 100.0, 200.0, ""},
           {0.3, 150.0, 150.0, ""},
           {0.6, 200.0, 100.0, ""},
           {0.62, 201.0, 98.0, "crit"},
           {0.9, 120.0, 60.0, ""}});
  t.resample();
  ASSERT_EQ(t.n, 52);
  EXPECT_EQ(t.found, 1);
  EXPECT_EQ(t.fcmp, 201.0);
  // Grid rows every 0.018 in gas fraction; the crit row after 0.612
  ASSERT_EQ(t.crit, 36);
  EXPECT_EQ(t.labels(36), "crit");
  EXPECT_EQ(t.s(36), 0.62);
  EXPECT_EQ(t.p(36), 201.0);
  EXPECT_EQ(t.v(36), 98.0);
  EXPECT_NEAR(t.s(35), 34 * 0.018, 1e-12);
  EXPECT_NEAR(t.s(37), 35 * 0.018, 1e-12);
  // Interpolated linearly between the rows that bracket the grid value
  EXPECT_NEAR(t.p(2), 100.0 + 0.018 / 0.3 * 50.0, 1e-9);
  EXPECT_NEAR(t.v(2), 200.0 - 0.018 / 0.3 * 50.0, 1e-9);
  const double s37 = 35 * 0.018, w = (s37 - 0.62) / 0.28;
  EXPECT_NEAR(t.p(37), 201.0 + w * (120.0 - 201.0), 1e-9);
  EXPECT_EQ(t.s(52), 0.9);
  EXPECT_EQ(t.p(52), 120.0);
  EXPECT_EQ(t.s(1), 0.0);
  EXPECT_EQ(t.p(1), 100.0);
  for (int r = 1; r <= 52; ++r) {
    if (r != 36) {
      EXPECT_EQ(t.labels(r), "") << r;
    }
  }
}

TEST(ResampleSwellingCurve, EdgeCases) {
  // A crit row that is the last computed row is not inserted
  {
    table t({{0.0, 100.0, 200.0, ""}, {0.5, 180.0, 120.0, ""}, {0.6, 200.0, 100.0, "crit"}});
    t.resample();
    EXPECT_EQ(t.n, 51);
    EXPECT_EQ(t.crit, 0);
    EXPECT_EQ(t.found, 0);  // the largest pressure is the last row
    for (int r = 1; r <= 51; ++r) EXPECT_EQ(t.labels(r), "") << r;
  }
  // A curve that turns back in gas fraction: gridded in pressure, the FCMP
  // left as it was
  {
    table t({{0.0, 100.0, 200.0, ""}, {0.8, 300.0, 90.0, ""}, {0.7, 400.0, 80.0, ""}});
    t.resample();
    ASSERT_EQ(t.n, 51);
    EXPECT_EQ(t.found, 0);
    EXPECT_EQ(t.fcmp, 0.0);
    EXPECT_NEAR(t.p(2), 106.0, 1e-9);
    EXPECT_NEAR(t.s(2), 6.0 / 200.0 * 0.8, 1e-12);
    EXPECT_NEAR(t.p(50), 394.0, 1e-9);
    EXPECT_NEAR(t.s(50), 0.8 - 94.0 / 100.0 * 0.1, 1e-12);
    EXPECT_EQ(t.p(51), 400.0);
  }
  // A falling pressure grid ends at once: row 1, the crit row, row n
  {
    table t({{0.0, 300.0, 100.0, ""}, {0.8, 250.0, 70.0, "crit"}, {0.7, 200.0, 60.0, ""}});
    t.resample();
    ASSERT_EQ(t.n, 3);
    EXPECT_EQ(t.crit, 2);
    EXPECT_EQ(t.p(1), 300.0);
    EXPECT_EQ(t.labels(2), "crit");
    EXPECT_EQ(t.p(3), 200.0);
  }
  // One row, or a zero grid step: the rows stay, with no FCMP
  {
    table t({{0.0, 3000.0, 50.0, ""}});
    t.found = 1;
    t.fcmp = 5.0;
    t.resample();
    EXPECT_EQ(t.n, 1);
    EXPECT_EQ(t.p(1), 3000.0);
    EXPECT_EQ(t.found, 0);
    EXPECT_EQ(t.fcmp, 0.0);
    EXPECT_EQ(t.crit, 0);
  }
  {
    table t({{0.0, 200.0, 100.0, ""}, {0.5, 260.0, 80.0, "crit"}, {0.4, 200.0, 70.0, ""}});
    t.resample();
    EXPECT_EQ(t.n, 3);
    EXPECT_EQ(t.s(2), 0.5);
    EXPECT_EQ(t.labels(2), "crit");
    EXPECT_EQ(t.crit, 2);
    EXPECT_EQ(t.found, 0);
  }
}

// For a binary the minimum miscibility pressure is the critical pressure of
// the mixtures at T: the highest pressure at which some mixture on the line
// splits, found here by bisection over flash scans of the line.
double binary_mmp_by_flashes(double t, const CompVec& oil, const CompVec& gas, double lo,
                             double hi) {
  auto splits = [&](double p) {
    for (int i = 1; i < 1000; ++i) {
      const double s = i * 0.001;
      CompVec z, x, y;
      for (int k = 1; k <= 2; ++k) z(k) = (1.0 - s) * oil(k) + s * gas(k);
      double beta = 0.0, zx = 0.0, zy = 0.0;
      int flag = 0, mode = 0;
      pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
      if (flag == 1) return true;
    }
    return false;
  };
  EXPECT_TRUE(splits(lo));
  EXPECT_FALSE(splits(hi));
  while (hi - lo > 1e-3 * lo) {
    const double mid = 0.5 * (lo + hi);
    (splits(mid) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST_F(SwellingCurve, BinaryFcmpIsTheMmp) {
  const curve_case c{"CO2 into nC10", {kCO2, kNC10}, {0.05, 0.95}, {1, 0}, 344.26};
  CompVec oil, gas;
  load_curve_case(c, oil, gas);
  run(2, c.t, oil, gas);
  ASSERT_EQ(status_, 0) << message_buffer;
  ASSERT_EQ(found_, 1);
  const double mmp = binary_mmp_by_flashes(c.t, oil, gas, 50.0, 400.0);
  EXPECT_NEAR(fcmp_, mmp, 1e-3 * mmp);
}

// The key tie-line MMP of the same pair: equal to the FCMP for a binary, at
// most the FCMP for multicomponent fluids (multiple contacts help).
double key_tieline_mmp(int nc, double t, const CompVec& oil, const CompVec& gas) {
  double p = 0.0, distance = 0.0;
  int status = 0, gas_warn = 0, oil_warn = 0, crit = 0;
  allocate_mmp(nc);
  mmp_key_tielines(nc, t, oil, gas, p, status, gas_warn, oil_warn, distance, crit);
  deallocate_mmp();
  EXPECT_EQ(status, 0) << message_buffer;
  return p;
}

TEST_F(SwellingCurve, FcmpAgainstTheKeyTieLineMmp) {
  const curve_case cases[] = {
      {"CO2 into nC10", {kCO2, kNC10}, {0.05, 0.95}, {1, 0}, 344.26},
      {"C1-nC4-nC10 oil with CO2", {kCO2, kC1, kNC4, kNC10}, {0.0, 0.2, 0.4, 0.4}, {1, 0, 0, 0},
       344.26},
      {"five-component oil with a rich gas",
       {kC1, kC3, kNC4, kNC7, kNC10},
       {0.3, 0.1, 0.2, 0.2, 0.2},
       {0.7, 0.2, 0.1, 0.0, 0.0},
       350.0},
  };
  for (const curve_case& c : cases) {
    SCOPED_TRACE(c.name);
    CompVec oil, gas;
    load_curve_case(c, oil, gas);
    const int nc = int(c.codes.size());
    run(nc, c.t, oil, gas);
    ASSERT_EQ(status_, 0) << message_buffer;
    ASSERT_EQ(found_, 1);
    load_curve_case(c, oil, gas);
    const double mmp = key_tieline_mmp(nc, c.t, oil, gas);
    if (nc == 2)
      EXPECT_NEAR(mmp, fcmp_, 1e-3 * fcmp_);
    else
      EXPECT_LE(mmp, fcmp_ * (1.0 + 1e-6));
  }
}

// The saturation-pressure search of the initial fluid on stand-in envelopes
// and flashes.
int flash_two_from = 0, flash_two_to = 0;  // two phases between these pressures, atm
void no_envelope(int, VecView<const double>, double, double, double, double, int,
                 VecView<const double>, int, VecView<const double>, int& count, VecView<double>,
                 VecView<double>, VecView<std::string>, MatView<double>) {
  count = 0;
}
void banded_flash(double, double p, VecView<const double> z, VecView<double> x, VecView<double> y,
                  double& beta, double&, double&, int& flag, int&) {
  flag = (p >= flash_two_from && p <= flash_two_to) ? 1 : 0;
  for (std::ptrdiff_t i = 1; i <= z.size(); ++i) {
    x(i) = z(i) * (flag ? 1.0 + 0.1 * double(i) : 1.0);
    y(i) = z(i) * (flag ? 2.0 : 1.0);
  }
  beta = 0.5;
}

TEST_F(SwellingCurve, InitialSaturationPressureByFlashes) {
  load_curve_case({"oil", {kC1, kNC4, kNC10}, {0.3, 0.3, 0.4}, {1, 0, 0}, 344.26}, oil_, gas_);
  swelling_calls.envelope = &no_envelope;
  swelling_calls.flash = &banded_flash;
  CompVec z, k;
  double p = -1.0;
  int status = 1;

  // The top of the two-phase range
  flash_two_from = 40;
  flash_two_to = 60;
  z = oil_;
  psat_from_envelope(3, 344.26, p, z, k, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(p, (59.91 + 60.01) / 2.0, 1e-9);  // 1 atm steps from 0.01, then 0.1 atm
  EXPECT_NEAR(k(1), 2.0 / 1.1, 1e-12);

  // No two phases below 1000 atm, and two phases still at 1000 atm; the
  // earlier result does not come back
  for (const auto& [from, to] : {std::pair{2000, 3000}, std::pair{500, 5000}}) {
    flash_two_from = from;
    flash_two_to = to;
    message_buffer.clear();
    z = oil_;
    psat_from_envelope(3, 344.26, p, z, k, status);
    EXPECT_EQ(status, -1) << from;
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(message_buffer,
              "Unable to locate saturation pressure of initial fluid.|Please check phase envelope");
  }

  // The curve then ends before its first row
  message_buffer.clear();
  run(3, 344.26, oil_, gas_);
  EXPECT_EQ(status_, -1);
  EXPECT_EQ(n_, 0);
  EXPECT_EQ(message_buffer,
            "Unable to locate saturation pressure of initial fluid.|Please check phase envelope");
}

}  // namespace
}  // namespace varnok
