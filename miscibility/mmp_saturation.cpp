#include "miscibility/mmp_saturation.h"

#include <cmath>

#include "equilibrium/phase_envelope.h"
#include "miscibility/flash_call.h"

namespace varnok {

namespace {

constexpr double kPStart = 0.001;   // atm, lowest pressure of the traces
constexpr double kPMax = 1500.0;    // atm, highest
constexpr double kMaxStep = 5.0;
constexpr double kMatchT = 0.001;   // K, a trace point at the temperature
constexpr double kSearchTop = 1000.0;  // atm, end of the flash search

// The traced envelope, sized for the longest trace.
struct saturation_work {
  int count = 0;
  DynVec<double> t, p;
  DynVec<std::string> labels;
  DynMat<double> k;
  CompVec x;
};

saturation_work& work() {
  static saturation_work w = [] {
    saturation_work s;
    s.t.resize(kEnvelopeMaxPoints);
    s.p.resize(kEnvelopeMaxPoints);
    s.labels.resize(kEnvelopeMaxPoints);
    s.k.resize(MAXNC, kEnvelopeMaxPoints);
    return s;
  }();
  return w;
}

void flash(double t, double p, const CompVec& z, CompVec& x, CompVec& y, double& beta,
           double& zx, double& zy, int& flag, int nc) {
  int mode = 0;
  mmp_sat_calls.flash(t, p, z.head(nc), x.head(nc), y.head(nc), beta, zx, zy, flag, mode);
}

}  // namespace

mmp_saturation_calls mmp_sat_calls{&phase_envelope, &view_pt_flash};

void mmp_saturation_pressure(int nc, double t, double& p, CompVec& z, CompVec& y, CompVec& k,
                             int& kind, int& status) {
  saturation_work& w = work();
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += z(i);
  sum += 1e-50;
  int present = 0;
  for (int i = 1; i <= nc; ++i) {
    z(i) /= sum;
    if (z(i) > 1e-8) ++present;
  }

  // Dew line first, the bubble line when the dew line has no point at t
  Vec<double, 1> t_list;
  t_list(1) = t;
  Vec<double, 1> p_list;
  double p_sat = 0.0;
  bool matched = false;
  for (int pass = 1; pass <= 2 && !matched; ++pass) {
    const double line = pass == 1 ? 1.0 : 0.0;
    w.count = 0;
    mmp_sat_calls.envelope(nc, z.head(nc), line, kPStart, kPMax, kMaxStep, 1, t_list.view(), 0,
                           p_list.view(), w.count, w.t.view(), w.p.view(), w.labels.view(),
                           MatView<double>(w.k.data(), MAXNC, kEnvelopeMaxPoints, MAXNC));
    if (w.count > kEnvelopeMaxPoints) w.count = kEnvelopeMaxPoints;
    for (int j = 1; j <= w.count; ++j) {
      if (std::fabs(w.t(j) - t) < kMatchT) {
        p_sat = w.p(j);
        matched = true;
      }
    }
  }

  // Kind from the first two-phase flash below p_sat: the lighter phase's fraction
  if (matched) {
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0;
    p = p_sat - 1.0;
    flash(t, p, z, w.x, y, beta, zx, zy, flag, nc);
    while (flag == 0 && p > 2.0) {
      p -= 1.0;
      flash(t, p, z, w.x, y, beta, zx, zy, flag, nc);
    }
    double mx = 0.0, my = 0.0;
    for (int i = 1; i <= nc; ++i) {
      mx += w.x(i) * fluid.mw(i);
      my += y(i) * fluid.mw(i);
    }
    if (my / zy > mx / zx) beta = 1.0 - beta;
    kind = beta > 0.5 ? 1 : 0;
  }

  // Above the cricondentherm the fluid is a gas
  for (int j = 1; j <= w.count; ++j) {
    if (w.labels(j) == "TMAX") {
      p = p_sat;
      if (t > w.t(j)) kind = 1;
      return;
    }
  }
  if (matched || present <= 1) {
    kind = 1;
    p = p_sat;
    return;
  }

  // No point at t: search up in pressure for the two-phase region's top
  p = 0.01;
  bool seen = false;
  double p_two = 0.0;
  for (;;) {
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0;
    flash(t, p, z, w.x, y, beta, zx, zy, flag, nc);
    if (flag == 1) {
      for (int i = 1; i <= nc; ++i) k(i) = y(i) / w.x(i);
      p_two = p;
      if (p + 0.1 >= kSearchTop) {
        p = 0.0;
        return;
      }
      p += 0.1;
      seen = true;
    } else if (seen) {
      p = (p_two + p) / 2.0;
      return;
    } else {
      if (p + 1.0 >= kSearchTop) {
        status = -1;
        p = 0.0;
        return;
      }
      p += 1.0;
    }
  }
}

}  // namespace varnok
