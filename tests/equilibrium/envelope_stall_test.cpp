// Lines of a black oil with much methane added, where the tracer once
// stored points off the line and repeated points: the bubble lines run
// into the end of the methane-rich incipient phase's vapour root near
// 180 K, the dew line of the 0.75 mixture into a place it cannot pass.
// Every point stored holds equal fugacities with its incipient phase, no
// point repeats the one before, and a line that stops short says where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "equilibrium/phase_envelope.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/equilibrium/envelope_fugacity_gap.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/sampledb/task_line.h"
#include "thermo/eos_setup.h"

namespace varnok {
namespace {

TEST(EnvelopeStall, OilWithMethaneLinesHoldEqualFugacitiesAndNeverRepeat) {
  struct mix {
    double methane, beta;  // methane added per mole of oil, vapour fraction of the line
  };
  const mix cases[] = {{1.0, 0.0}, {1.5, 0.0}, {5.7, 0.0}, {1.5, 1.0}, {3.0, 1.0}};
  for (const mix& m : cases) {
    SCOPED_TRACE(::testing::Message() << "methane " << m.methane << ", vapour fraction " << m.beta);
    envelope_test::reservoir_fluid rf = envelope_test::oil15();
    rf.z[2] += m.methane;  // code 4, methane
    double sum = 0.0;
    for (double v : rf.z) sum += v;
    for (double& v : rf.z) v /= sum;
    const CompVec z = envelope_test::load(rf, 3);
    const int nc = rf.nc();
    test::task_line line;
    test::trace_line_into(line, nc, z, m.beta, 1.0, 1000.0, 350.0, 0);
    const envelope_outcome& end = line.end;
    const int n = line.n;
    const DynVec<double>&t = line.t, &p = line.p;
    const DynVec<std::string>& labels = line.labels;
    const DynMat<double>& k = line.k;
    ASSERT_GE(n, 20);
    int repeats = 0, off = 0;
    for (int j = 1; j <= n; ++j) {
      CompVec kj;
      for (int i = 1; i <= nc; ++i) kj(i) = k(i, j);
      const double gap = test::envelope_fugacity_gap(nc, z, m.beta, t(j), p(j), kj);
      if (!(gap <= 1e-6) && ++off <= 3)
        ADD_FAILURE() << "point " << j << " at " << t(j) << " K, " << p(j)
                      << " atm: ln f differ by " << gap;
      // The same T and P to the report's four decimals; labelled points may
      // coincide (extremes of T and P at one cusp).
      if (j > 1 && labels(j).empty() && labels(j - 1).empty() &&
          std::round(t(j) * 1e4) == std::round(t(j - 1) * 1e4) &&
          std::round(p(j) * 1e4) == std::round(p(j - 1) * 1e4))
        ++repeats;
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(repeats, 0);
    if (envelope_ended_short(end.reason)) {
      int last = n;
      while (last > 1 && !labels(last).empty()) --last;
      EXPECT_EQ(end.t, t(last));
      EXPECT_EQ(end.p, p(last));
    } else {
      // An ordinary end: back at the start pressure, or above the maximum.
      EXPECT_TRUE(end.reason == envelope_end::start_pressure ||
                  end.reason == envelope_end::max_pressure)
          << static_cast<int>(end.reason);
    }
  }
}

// Bubble lines whose first point would hold the incipient vapour on a root
// that is not its stable one, and whose other root does not converge, have
// no first point. Nothing is lost there: at the start pressure the feed
// splits at every temperature from the tracer's floor up to its dew point
// (a tangent-plane scan every 2 K), so there is no bubble point to start
// from.
TEST(EnvelopeStart, BubbleLineWithNoFirstPointHasNoBubblePointAtItsStartPressure) {
  struct mix {
    envelope_test::reservoir_fluid rf;
    int code;  // equation of state
  };
  mix cases[] = {{envelope_test::lean_condensate(), 3}, {envelope_test::oil15(), 2}};
  cases[0].rf.z = {0.4649, 0.000946, 0.08772, 0, 0.01371, 0, 0, 0, 0, 0, 0, 0.346, 0.08672};
  cases[1].rf.z = {0.3169, 0,      0.01755, 0.00217, 0.007829, 0,      0,     0.03364,
                   0,      0.1434, 0,       0.002867, 0.1877,  0.07917, 0.2088};
  for (mix& m : cases) {
    SCOPED_TRACE(m.rf.name);
    double sum = 0.0;
    for (double v : m.rf.z) sum += v;
    for (double& v : m.rf.z) v /= sum;
    const CompVec z = envelope_test::load(m.rf, m.code);
    const int nc = m.rf.nc();
    test::task_line line;
    test::trace_line_into(line, nc, z, 0.0, 1.0, 1000.0, 350.0, -1);
    ASSERT_EQ(line.end.reason, envelope_end::no_first_point);
    EXPECT_EQ(line.n, 0);
    bool split_below = true, dew_seen = false;
    for (double t = 50.0; t <= 900.0; t += 2.0) {
      eos_setup(nc, m.code, t);
      eos_temp_matrix(t);
      const bool split = test::reference_stability(nc, z, t, 1.0).unstable;
      EXPECT_FALSE(split && !split_below) << "a bubble point at 1 atm below " << t << " K";
      dew_seen = dew_seen || (split_below && !split);
      split_below = split;
    }
    EXPECT_TRUE(dew_seen);
  }
}

}  // namespace
}  // namespace varnok
