// Sweep of the two-phase flash over a (T, P) grid for a 15-component oil and
// a random 40-component fluid: every call ends, two-phase results balance
// and have equal fugacities, one-phase results are stable by an independent
// tangent-plane search.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "equilibrium/pt_flash.h"
#include "flash_test_fluids.h"

namespace varnok {
namespace {

using namespace flash_test;

// One fluid, its EOS code and its grid, both ends included. nt and np must be at least 2, since
// the steps divide by nt - 1 and np - 1.
struct SweepCase {
  TestFluid tf;
  int code;
  double t_lo, t_hi;
  int nt;
  double p_lo, p_hi;
  int np;
};

// The worst values only rise from 0 and lowest_tm only falls from 1.0, so 1.0 at the end means no
// one-phase point gave a lower tm.
struct SweepTally {
  int points = 0, two_phase = 0, bad = 0;
  double worst_balance = 0.0, worst_fugacity = 0.0, lowest_tm = 1.0;
};

// Adds to the tally without clearing it, and counts a failed point in bad instead of stopping, so
// the whole grid is visited.
void run_sweep(const SweepCase& sc, SweepTally& tally) {
  const CompVec z = feed_of(sc.tf);
  const int nc = sc.tf.nc();
  CompVec zn;  // the feed as pt_flash normalises it
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += z(i);
  // The one-phase check compares with these by ==, so the order of summing and the 1e-50 matter to
  // the last bit.
  for (int i = 1; i <= nc; ++i) zn(i) = z(i) / (sum + 1e-50);
  for (int it = 0; it < sc.nt; ++it) {
    // For 200 to 700 K in 80 points the step is 500 / 79, about 6.33 K.
    const double t = sc.t_lo + (sc.t_hi - sc.t_lo) * it / (sc.nt - 1);
    setup(sc.tf, sc.code, t);
    for (int ip = 0; ip < sc.np; ++ip) {
      // Pressures spaced geometrically, so low pressures are well covered.
      const double p = sc.p_lo * std::pow(sc.p_hi / sc.p_lo, static_cast<double>(ip) / (sc.np - 1));
      CompVec x, y;
      double beta = 0.0, zx = 0.0, zy = 0.0;
      int flag = -1, mode = 0;
      pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
      ++tally.points;
      std::ostringstream where;
      where << sc.tf.name << " at " << t << " K, " << p << " atm";
      // flag starts at -1, so a call that leaves it unset fails here, and the checks below are
      // then skipped.
      bool ok = std::isfinite(beta) && std::isfinite(zx) && std::isfinite(zy) && zx > 0.0 &&
                zy > 0.0 && (flag == 0 || flag == 1) && mode == 0;
      for (int i = 1; i <= nc; ++i) ok = ok && std::isfinite(x(i)) && std::isfinite(y(i));
      if (ok && flag == 1) {
        ++tally.two_phase;
        const double mb = balance_error(z, x, y, beta);
        const double fe = fugacity_error(t, p, z, x, y);
        tally.worst_balance = std::max(tally.worst_balance, mb);
        tally.worst_fugacity = std::max(tally.worst_fugacity, fe);
        // The bounds on beta are strict: a split with one phase empty counts as bad.
        ok = beta > 0.0 && beta < 1.0 && mb <= 1e-12 && fe <= 1e-8;
      } else if (ok) {
        for (int i = 1; i <= nc; ++i) ok = ok && x(i) == zn(i) && y(i) == zn(i);
        ok = ok && zx == zy;
        const double tm = lowest_tm(t, p, z);
        tally.lowest_tm = std::min(tally.lowest_tm, tm);
        // A tm of -1e-7 still passes as stable, while -1e-5 fails.
        if (tm < -1e-6) {
          ok = false;
          where << " (one phase, but tm reaches " << tm << ")";
        }
      }
      // bad goes up at every failure but only the first ten are printed: 25 failures give ten
      // messages and a count of 25.
      if (!ok && ++tally.bad <= 10) ADD_FAILURE() << where.str() << " flag " << flag << " beta " << beta;
    }
  }
}

TEST(PtFlashSweep, OilAndRandomFluidOverTheTPPlane) {
  const SweepCase cases[] = {
      {oil15(), 1, 200.0, 700.0, 80, 0.5, 500.0, 80},
      {random40(), 3, 180.0, 800.0, 64, 0.5, 500.0, 64},
  };
  int total = 0;
  for (const SweepCase& sc : cases) {
    SweepTally tally;
    run_sweep(sc, tally);
    total += tally.points;
    EXPECT_EQ(tally.bad, 0) << sc.tf.name;
    RecordProperty(sc.tf.name + "_two_phase", tally.two_phase);
    std::printf("%s: %d points, %d two-phase, worst balance %.2e, worst dlnf %.2e, lowest tm of one-phase %.2e\n",
                sc.tf.name.c_str(), tally.points, tally.two_phase, tally.worst_balance,
                tally.worst_fugacity, tally.lowest_tm);
  }
  // The grids give 80 * 80 + 64 * 64 = 10496 points, so this fails if either is thinned much.
  EXPECT_GE(total, 10000);
}

}  // namespace
}  // namespace varnok
