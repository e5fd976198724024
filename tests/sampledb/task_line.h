// A bubble or dew line of a feed as the envelope task traces its main line
// with a new project's settings: step 1.75, one temperature listed, the
// start and maximum pressures of the envelope settings.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/arrays.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok::test {

struct task_line {
  int n = 0;
  DynVec<double> t{kEnvelopeMaxPoints}, p{kEnvelopeMaxPoints};
  DynVec<std::string> labels{kEnvelopeMaxPoints};
  DynMat<double> k{MAXNC, kEnvelopeMaxPoints};
  envelope_outcome end;
  // The first point from `from` on with this label, 0 if none.
  int find(const std::string& label, int from = 1) const {
    for (int j = from; j <= n; ++j)
      if (labels(j) == label) return j;
    return 0;
  }
};

// The line traced into `line` from p_start to p_max (atm) at step 1.75, the
// temperature t_listed (K) listed and n_p pressures (0 none, -1 the task's
// none); beta 0 the bubble line, 1 the dew line.
inline void trace_line_into(task_line& line, int nc, const CompVec& z, double beta, double p_start,
                            double p_max, double t_listed, int n_p) {
  Vec<double, 1> t_list, p_list;
  t_list(1) = t_listed;
  line.end = phase_envelope_line(nc, z.head(nc), beta, p_start, p_max, 1.75, 1, t_list.view(), n_p,
                                 p_list.view(), line.n, line.t.view(), line.p.view(),
                                 line.labels.view(), line.k.view());
}

// beta 0 the bubble line, 1 the dew line; t_listed in K.
inline task_line trace_task_line(int nc, const CompVec& z, double beta, double t_listed) {
  eos_setup(nc, app_settings.eos_code, t_listed);
  task_line line;
  trace_line_into(line, nc, z, beta, app_settings.env_p_start, app_settings.env_p_max, t_listed, 0);
  return line;
}

// A capillary line of a feed as the envelope task traces it at the pore
// radius set, the temperature t_listed (K) listed; beta 0 the bubble line,
// 1 the dew line. p(j) is the liquid's pressure at point j, p(n + j) the
// vapour's.
struct capillary_task_line {
  int n = 0, status = 0;
  DynVec<double> t{1001}, p{2002};
  DynMat<double> k{MAXNC, 1001};
  envelope_outcome end;
};

inline capillary_task_line trace_capillary_task_line(int nc, const CompVec& z, double beta,
                                                     double t_listed) {
  eos_setup(nc, app_settings.eos_code, t_listed);
  capillary_task_line line;
  Vec<double, 1> t_list;
  t_list(1) = t_listed;
  double r = pore_radius;
  line.end = phase_envelope_capillary(nc, r, z.head(nc), beta, t_list.view(), line.n, line.t.view(),
                                      line.p.view(), line.k.view(), line.status);
  return line;
}

// Distance in (ln T, ln P) from (t, p) to the polyline of a line's points
// c.t(1..c.n), c.p(1..c.n).
template <class Line>
double distance_to_line(const Line& c, double t, double p) {
  double best = 1e300;
  for (int j = 1; j < c.n; ++j) {
    const double ax = std::log(c.t(j) / t), ay = std::log(c.p(j) / p);
    const double dx = std::log(c.t(j + 1) / t) - ax, dy = std::log(c.p(j + 1) / p) - ay;
    const double l2 = dx * dx + dy * dy;
    const double w = l2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / l2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(ax + w * dx, ay + w * dy));
  }
  return best;
}

}  // namespace varnok::test
