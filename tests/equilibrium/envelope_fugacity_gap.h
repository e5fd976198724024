// The check every traced envelope point must pass in the tests: equal
// fugacities of the feed and its incipient phase.
#pragma once

#include <algorithm>
#include <cmath>

#include "thermo/fugacity.h"

namespace varnok::test {

// Largest |ln f_i(feed) - ln f_i(incipient)| at a point, with each phase
// on whichever of its two roots fits best; the incipient phase's amount
// must close to 1.
inline double envelope_fugacity_gap(int nc, const CompVec& z, double beta, double t, double p,
                                    const CompVec& k) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    x(i) = beta > 0.5 ? z(i) / k(i) : z(i);
    y(i) = beta > 0.5 ? z(i) : z(i) * k(i);
    sx += x(i);
    sy += y(i);
  }
  double best = 1e300;
  for (const int sel_x : {1, -1}) {
    for (const int sel_y : {1, -1}) {
      CompVec lx, ly, dt, dp, aux;
      static CompMat dn;
      int flag = 0;
      double zx = 0.0, zy = 0.0;
      fugacity_dispatch(nc, 1, sel_x, flag, t, p, zx, x, lx, dt, dp, dn, aux);
      fugacity_dispatch(nc, 1, sel_y, flag, t, p, zy, y, ly, dt, dp, dn, aux);
      double gap = 0.0;
      for (int i = 1; i <= nc; ++i)
        gap = std::max(gap, std::fabs(lx(i) + std::log(x(i) / sx) - ly(i) - std::log(y(i) / sy)));
      best = std::min(best, gap);
    }
  }
  return std::max(best, std::fabs((beta > 0.5 ? sx : sy) - 1.0));
}

}  // namespace varnok::test
