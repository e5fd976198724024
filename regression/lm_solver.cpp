/*
 * Fits n parameters to m residuals by the Levenberg-Marquardt method, optionally inside a box of
 * limits. Each outer iteration builds a forward-difference Jacobian, factors it with column
 * pivoting and tests the gradient. The inner loop then asks for a damped step no longer than the
 * step bound, tries it, and compares the real drop of the residual norm with the predicted one.
 * That ratio decides whether the step is kept and how the bound and the damping change. Limits act
 * by zeroing Jacobian columns and by shortening steps. Indices are 1-based, and the progress hook
 * is shared by all runs.
 */
#include "regression/lm_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnok {

namespace {

// The double-precision rounding unit, 2 to the power -52. It is the floor for the difference step
// and the threshold of the last stop tests. The constant after it is the smallest normal double
// and keeps the damping parameter off zero.
constexpr double kEpsMch = 2.220446049250313e-16;
constexpr double kDwarf = 2.2250738585072014e-308;

lm_iteration_report iteration_report;

// enorm over n contiguous values.
double enorm_raw(std::ptrdiff_t n, const double* x) {
  // Values are sorted into small, middle and large. Middle ones are squared directly; the other
  // two groups are summed as ratios to their largest member, so that squaring neither underflows
  // nor overflows.
  constexpr double rdwarf = 3.834e-20;
  constexpr double rgiant = 1.304e19;
  double s1 = 0.0, s2 = 0.0, s3 = 0.0, x1max = 0.0, x3max = 0.0;
  if (n <= 0) return 0.0;
  // Dividing by n leaves room for the sum of n squares, not just for one.
  const double agiant = rgiant / static_cast<double>(n);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double xabs = std::fabs(x[i]);
    if (xabs > rdwarf && xabs < agiant) {
      s2 += xabs * xabs;
    } else if (xabs <= rdwarf) {
      // A new largest value rescales the sum so far. For 1e-20 and then 2e-20, s3 goes from 1 to 1
      // + 0.25 and the norm is 2e-20 times the root of 1.25, about 2.24e-20. Zeros are skipped
      // below, as the first would otherwise give 0/0.
      if (xabs > x3max) {
        const double r = x3max / xabs;
        s3 = 1.0 + s3 * r * r;
        x3max = xabs;
      } else if (xabs != 0.0) {
        const double r = xabs / x3max;
        s3 += r * r;
      }
    } else {
      // A NaN fails both range tests and lands here, where it turns s1, and with it the result,
      // into NaN.
      if (xabs > x1max) {
        const double r = x1max / xabs;
        s1 = 1.0 + s1 * r * r;
        x1max = xabs;
      } else {
        const double r = xabs / x1max;
        s1 += r * r;
      }
    }
  }
  // With large values present, the small group is too tiny to matter and is dropped. Dividing by
  // x1max twice avoids forming its square.
  if (s1 != 0.0) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0.0) {
    if (s2 >= x3max) return std::sqrt(s2 * (1.0 + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * std::sqrt(s3);
}

// Solves the least-squares system with the diagonal matrix diag appended
// to the QR data (published qrsolv); r's strict lower triangle receives S.
void qrsolv(int n, MatView<double> r, VecView<const int> ipvt, VecView<const double> diag,
            VecView<const double> qtb, VecView<double> x, VecView<double> sdiag,
            VecView<double> wa) {
  // Copies R into the lower triangle, which is the working area, and saves its diagonal in x. The
  // upper triangle is thereby left intact for the next call with another damping value.
  for (int j = 1; j <= n; ++j) {
    for (int i = j; i <= n; ++i) r(i, j) = r(j, i);
    x(j) = r(j, j);
    wa(j) = qtb(j);
  }
  for (int j = 1; j <= n; ++j) {
    // The diagonal is stored by original parameter number while R has pivoted columns, hence the
    // lookup.
    const int l = ipvt(j);
    if (diag(l) != 0.0) {
      for (int k = j; k <= n; ++k) sdiag(k) = 0.0;
      sdiag(j) = diag(l);
      double qtbpj = 0.0;
      for (int k = j; k <= n; ++k) {
        if (sdiag(k) == 0.0) continue;
        double sn, cs;
        // The smaller magnitude is divided by the larger, so the ratio cannot overflow. For r = 3
        // and sdiag = 4, cotan is 0.75, sn 0.8 and cs 0.6, and the new diagonal is 1.8 + 3.2 = 5.
        if (std::fabs(r(k, k)) < std::fabs(sdiag(k))) {
          const double cotan = r(k, k) / sdiag(k);
          sn = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
          cs = sn * cotan;
        } else {
          const double tn = sdiag(k) / r(k, k);
          cs = 0.5 / std::sqrt(0.25 + 0.25 * tn * tn);
          sn = cs * tn;
        }
        r(k, k) = cs * r(k, k) + sn * sdiag(k);
        const double temp = cs * wa(k) + sn * qtbpj;
        qtbpj = -sn * wa(k) + cs * qtbpj;
        wa(k) = temp;
        for (int i = k + 1; i <= n; ++i) {
          const double t = cs * r(i, k) + sn * sdiag(i);
          sdiag(i) = -sn * r(i, k) + cs * sdiag(i);
          r(i, k) = t;
        }
      }
    }
    // The diagonal of S moves to sdiag and that of R goes back to its place, so the caller finds R
    // unchanged.
    sdiag(j) = r(j, j);
    r(j, j) = x(j);
  }
  // From the first zero on the diagonal of S onwards the unknowns are set to zero, which gives a
  // least-squares answer without dividing by zero.
  int nsing = n;
  for (int j = 1; j <= n; ++j) {
    if (sdiag(j) == 0.0 && nsing == n) nsing = j - 1;
    if (nsing < n) wa(j) = 0.0;
  }
  for (int k = 1; k <= nsing; ++k) {
    const int j = nsing - k + 1;
    double sum = 0.0;
    // S is held transposed in the lower triangle, so r(i, j) with i > j is its element in row j,
    // column i.
    for (int i = j + 1; i <= nsing; ++i) sum += r(i, j) * wa(i);
    wa(j) = (wa(j) - sum) / sdiag(j);
  }
  for (int j = 1; j <= n; ++j) x(ipvt(j)) = wa(j);
}

// Bounds, when given, hold n limits each with lower <= upper.
bool bounds_proper(const lm_bounds* bounds, int n) {
  // No bounds is a proper case. The negated comparison below also refuses a NaN limit, while equal
  // limits pass and pin the parameter.
  if (!bounds) return true;
  if (bounds->lower.size() < n || bounds->upper.size() < n) return false;
  for (int j = 1; j <= n; ++j)
    if (!(bounds->lower(j) <= bounds->upper(j))) return false;
  return true;
}

// A parameter on a limit whose gradient J'f points out of the box can only
// leave it: its column is left out of the iteration (zeroed), so that the
// step, the gradient test and the step bound are those of the others.
void hold_columns(int m, int n, const lm_bounds& bounds, const DynVec<double>& x,
                  const DynVec<double>& fvec, DynMat<double>& fjac, DynVec<int>& held) {
  for (int j = 1; j <= n; ++j) {
    // The mark is cleared on each call, so a parameter held in one iteration is free again once
    // its gradient points into the box.
    held(j) = 0;
    const bool at_lower = x(j) <= bounds.lower(j), at_upper = x(j) >= bounds.upper(j);
    if (!at_lower && !at_upper) continue;
    double g = 0.0;
    // This is the slope of half the sum of squares, and descent goes against it. At a lower limit
    // with g = 3 the parameter would have to decrease, so it is held; with g = -3 it may move
    // inward.
    for (int i = 1; i <= m; ++i) g += fjac(i, j) * fvec(i);
    if ((at_lower && g > 0.0) || (at_upper && g < 0.0)) {
      held(j) = 1;
      for (int i = 1; i <= m; ++i) fjac(i, j) = 0.0;
    }
  }
}

// Holds every parameter on a limit that the step p would take out of the
// box; returns whether one was newly held.
bool hold_outward(int n, const lm_bounds& bounds, const DynVec<double>& x, const DynVec<double>& p,
                  DynVec<int>& held) {
  // Already held parameters are passed over, so each true result means at least one fewer free
  // parameter. This is why the caller's refactoring loop ends after at most n repeats.
  bool any = false;
  for (int j = 1; j <= n; ++j) {
    if (held(j) == 1) continue;
    if ((x(j) >= bounds.upper(j) && p(j) > 0.0) || (x(j) <= bounds.lower(j) && p(j) < 0.0)) {
      held(j) = 1;
      any = true;
    }
  }
  return any;
}

// Keeps the step p from x inside the box: no move of a held parameter or
// out of a limit it is on, and a step that would cross a limit shortened to
// it (the parameter that meets it lands on it exactly). trial := x + p.
// Returns whether the step was changed.
bool keep_step_inside(int n, const lm_bounds& bounds, const DynVec<int>& held,
                      const DynVec<double>& x, DynVec<double>& p, DynVec<double>& trial) {
  bool cut = false;
  for (int j = 1; j <= n; ++j) {
    // Moves out of a limit are removed before the step is scaled. Left in, such a move would give
    // a fraction of 0 and bring the whole step to a halt.
    const bool out =
        (x(j) >= bounds.upper(j) && p(j) > 0.0) || (x(j) <= bounds.lower(j) && p(j) < 0.0);
    if ((held(j) == 1 || out) && p(j) != 0.0) {
      p(j) = 0.0;
      cut = true;
    }
  }
  double alpha = 1.0;
  int meets = 0;
  for (int j = 1; j <= n; ++j) {
    double a = 1.0;
    // The smallest fraction wins and scales every component, which keeps the direction. With x =
    // 8, p = 4 and an upper limit of 10 the fraction is 0.5, so the whole step is halved.
    if (p(j) > 0.0 && x(j) + p(j) > bounds.upper(j)) a = (bounds.upper(j) - x(j)) / p(j);
    if (p(j) < 0.0 && x(j) + p(j) < bounds.lower(j)) a = (bounds.lower(j) - x(j)) / p(j);
    if (a < alpha) {
      alpha = a;
      meets = j;
    }
  }
  if (meets > 0) cut = true;
  for (int j = 1; j <= n; ++j) {
    if (meets > 0) p(j) *= alpha;
    trial(j) = std::clamp(x(j) + p(j), bounds.lower(j), bounds.upper(j));
  }
  // Rounding in x + alpha * p could miss the limit by a hair, and the later tests for being on a
  // limit compare exactly.
  if (meets > 0) trial(meets) = p(meets) > 0.0 ? bounds.upper(meets) : bounds.lower(meets);
  // After a cut, p is taken again from the trial point, so that the predicted reduction refers to
  // the move really tried.
  if (cut)
    for (int j = 1; j <= n; ++j) p(j) = trial(j) - x(j);
  return cut;
}
}  // namespace

// The hook stays in force for later runs until it is replaced; an empty one turns reporting off.
void set_lm_iteration_report(lm_iteration_report hook) { iteration_report = std::move(hook); }

double lm_enorm(int n, VecView<const double> x) {
  return enorm_raw(std::min<std::ptrdiff_t>(n, x.size()), x.data());
}

// On return the part of a above the diagonal holds R without its diagonal, which is in rdiag, and
// the rest holds the Householder vectors. acnorm keeps the original column norms in the original
// order, even after pivoting. Columns must be contiguous in memory, as norms are taken from a
// pointer to their first element.
void lm_qrfac(int m, int n, MatView<double> a, bool pivot, VecView<int> ipvt, VecView<double> rdiag,
              VecView<double> acnorm) {
  DynVec<double> wa(n);
  for (int j = 1; j <= n; ++j) {
    acnorm(j) = enorm_raw(m, &a(1, j));
    rdiag(j) = acnorm(j);
    wa(j) = rdiag(j);
    if (pivot) ipvt(j) = j;
  }
  const int minmn = std::min(m, n);
  for (int j = 1; j <= minmn; ++j) {
    if (pivot) {
      int kmax = j;
      for (int k = j; k <= n; ++k)
        if (rdiag(k) > rdiag(kmax)) kmax = k;
      if (kmax != j) {
        for (int i = 1; i <= m; ++i) std::swap(a(i, j), a(i, kmax));
        // A one-way copy is enough, because entry j of rdiag is overwritten at the end of this
        // step and entry j of wa is not read again.
        rdiag(kmax) = rdiag(j);
        wa(kmax) = wa(j);
        std::swap(ipvt(j), ipvt(kmax));
      }
    }
    // Householder transformation that zeroes column j below the diagonal.
    double ajnorm = enorm_raw(m - j + 1, &a(j, j));
    if (ajnorm != 0.0) {
      // Giving ajnorm the sign of the diagonal element makes the scaled element non-negative, so
      // adding 1 cannot cancel. The column (-3, 4) gives ajnorm -5, the vector (1.6, -0.8) and the
      // R diagonal 5.
      if (a(j, j) < 0.0) ajnorm = -ajnorm;
      for (int i = j; i <= m; ++i) a(i, j) /= ajnorm;
      a(j, j) += 1.0;
      for (int k = j + 1; k <= n; ++k) {
        double sum = 0.0;
        for (int i = j; i <= m; ++i) sum += a(i, j) * a(i, k);
        const double temp = sum / a(j, j);
        for (int i = j; i <= m; ++i) a(i, k) -= temp * a(i, j);
        if (pivot && rdiag(k) != 0.0) {
          // The norm of what remains of column k is updated rather than summed again. Once it has
          // fallen to about 7e-8 of its reference value too few digits are left, and it is
          // computed afresh.
          const double t = a(j, k) / rdiag(k);
          rdiag(k) *= std::sqrt(std::max(0.0, 1.0 - t * t));
          const double ratio = rdiag(k) / wa(k);
          if (0.05 * ratio * ratio <= kEpsMch) {
            rdiag(k) = j < m ? enorm_raw(m - j, &a(j + 1, k)) : 0.0;
            wa(k) = rdiag(k);
          }
        }
      }
    }
    rdiag(j) = -ajnorm;
  }
}

// Finds the damping par for which the scaled step length is within 10 percent of delta, or 0 if
// the undamped step already fits. The incoming par is the first guess. x solves for +f, so the
// caller must change its sign. The strict lower triangle of r is overwritten; delta and the
// entries of diag must be nonzero.
void lm_lmpar(int n, MatView<double> r, VecView<const int> ipvt, VecView<const double> diag,
              VecView<const double> qtb, double delta, double& par, VecView<double> x,
              VecView<double> sdiag) {
  DynVec<double> wa1(n), wa2(n);
  // Gauss-Newton direction; least squares when the Jacobian is rank deficient.
  int nsing = n;
  for (int j = 1; j <= n; ++j) {
    wa1(j) = qtb(j);
    if (r(j, j) == 0.0 && nsing == n) nsing = j - 1;
    if (nsing < n) wa1(j) = 0.0;
  }
  for (int k = 1; k <= nsing; ++k) {
    const int j = nsing - k + 1;
    wa1(j) /= r(j, j);
    const double temp = wa1(j);
    for (int i = 1; i <= j - 1; ++i) wa1(i) -= r(i, j) * temp;
  }
  for (int j = 1; j <= n; ++j) x(ipvt(j)) = wa1(j);

  int iter = 0;
  for (int j = 1; j <= n; ++j) wa2(j) = diag(j) * x(j);
  // fp is the excess of the scaled length over delta. With delta 2, a length of 2.1 gives 0.1,
  // below the 0.2 allowed, and the undamped step is taken.
  double dxnorm = enorm_raw(n, wa2.data());
  double fp = dxnorm - delta;
  if (fp > 0.1 * delta) {
    // Lower bound parl (zero when the Jacobian is rank deficient).
    double parl = 0.0;
    // The bound comes from a Newton step at par = 0, which needs a solve with R and so works for
    // full rank only.
    if (nsing >= n) {
      for (int j = 1; j <= n; ++j) {
        const int l = ipvt(j);
        wa1(j) = diag(l) * (wa2(l) / dxnorm);
      }
      for (int j = 1; j <= n; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= j - 1; ++i) sum += r(i, j) * wa1(i);
        wa1(j) = (wa1(j) - sum) / r(j, j);
      }
      const double temp = enorm_raw(n, wa1.data());
      parl = ((fp / delta) / temp) / temp;
    }
    // Upper bound paru.
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (int i = 1; i <= j; ++i) sum += r(i, j) * qtb(i);
      wa1(j) = sum / diag(ipvt(j));
    }
    const double gnorm = enorm_raw(n, wa1.data());
    double paru = gnorm / delta;
    // A zero gradient would make the upper bound zero too; a tiny positive one keeps the bracket
    // usable.
    if (paru == 0.0) paru = kDwarf / std::min(delta, 0.1);
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == 0.0) par = gnorm / dxnorm;
    for (;;) {
      ++iter;
      if (par == 0.0) par = std::max(kDwarf, 0.001 * paru);
      const double sp = std::sqrt(par);
      // The square root is used because the appended rows enter the least-squares problem squared.
      for (int j = 1; j <= n; ++j) wa1(j) = sp * diag(j);
      qrsolv(n, r, ipvt, wa1.view(), qtb, x, sdiag, wa2.view());
      for (int j = 1; j <= n; ++j) wa2(j) = diag(j) * x(j);
      dxnorm = enorm_raw(n, wa2.data());
      const double fp_old = fp;
      fp = dxnorm - delta;
      // Stops when the length is close enough, when no lower bound exists and an already short
      // step is not growing, or after ten rounds.
      if (std::fabs(fp) <= 0.1 * delta || (parl == 0.0 && fp <= fp_old && fp_old < 0.0) ||
          iter == 10)
        break;
      // Newton correction.
      for (int j = 1; j <= n; ++j) {
        const int l = ipvt(j);
        wa1(j) = diag(l) * (wa2(l) / dxnorm);
      }
      for (int j = 1; j <= n; ++j) {
        wa1(j) /= sdiag(j);
        const double temp = wa1(j);
        for (int i = j + 1; i <= n; ++i) wa1(i) -= r(i, j) * temp;
      }
      const double temp = enorm_raw(n, wa1.data());
      const double parc = ((fp / delta) / temp) / temp;
      // A step that is too long shows that par must grow, so par becomes the lower bound; one that
      // is too short makes it the upper bound. The new guess is kept from falling below the lower
      // bound.
      if (fp > 0.0) parl = std::max(parl, par);
      if (fp < 0.0) paru = std::min(paru, par);
      par = std::max(parl, par + parc);
    }
  }
  if (iter == 0) par = 0.0;
}

void lm_minimize(const lm_residual& fcn, int m, int n, DynVec<double>& x, DynVec<double>& fvec,
                 double ftol, double xtol, double gtol, int maxfev, double epsfcn, int mode,
                 double factor, int nprint, int& info, int& nfev, int& njev, DynMat<double>& fjac,
                 DynVec<int>& ipvt, const lm_bounds* bounds) {
  // Improper arguments leave info at 0 and the parameters unchanged. Otherwise 1 to 3 report the
  // ftol and xtol tests, 4 the gradient test, 5 the iteration or call limit, 6 to 8 the same tests
  // at rounding level, and a negative value a stop by the residual function.
  info = 0;
  nfev = 0;
  njev = 0;
  int iflag = 0;
  const bool proper = n >= 1 && m >= n && x.size() >= n && ftol >= 0.0 && xtol >= 0.0 &&
                      gtol >= 0.0 && maxfev > 0 && factor > 0.0 && mode != 2 &&
                      bounds_proper(bounds, n);
  if (proper) {
    fvec.resize(m);
    fjac.resize(m, n);
    ipvt.resize(n);
    if (bounds)
      for (int j = 1; j <= n; ++j) x(j) = std::clamp(x(j), bounds->lower(j), bounds->upper(j));
  }
  auto xv = [&]() { return VecView<const double>(x.data(), n); };
  // The residual function can stop the run by setting iflag negative. On entry it reads 1 for
  // plain residuals, 2 while the Jacobian is built and 0 in the closing call.
  auto call = [&](VecView<const double> at, VecView<double> out) {
    try {
      fcn(m, n, at, out, iflag);
    } catch (...) {
      iflag = -1;  // a throwing residual function stops the run
    }
  };

  if (proper) {
    DynVec<double> diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(m), wpert(m);
    DynVec<int> held(n);      // 1: on a limit, its column left out of this iteration
    DynMat<double> jac_kept;  // the Jacobian with the held columns of the gradient test
    double par = 0.0, delta = 0.0, xnorm = 0.0;
    // Start point.
    iflag = 1;
    call(xv(), fvec.view());
    nfev = 1;
    if (iflag >= 0) {
      double fnorm = enorm_raw(m, fvec.data());
      int iter = 1;
      bool done = false;
      while (!done) {
        // Iteration report.
        if (iteration_report) iteration_report(iter, fnorm, xv());
        // Forward-difference Jacobian.
        iflag = 2;
        // With epsfcn 0 the relative step is about 1.5e-8, so a parameter of 200 is moved by about
        // 3e-6. A parameter at exactly 0 is moved by eps itself.
        const double eps = std::sqrt(std::max(epsfcn, kEpsMch));
        for (int j = 1; j <= n; ++j) {
          const double temp = x(j);
          double h = eps * std::fabs(temp);
          if (h == 0.0) h = eps;
          // At an upper limit the difference is taken into the box: a point
          // past it reads the limit's residuals again.
          if (bounds && temp + h > bounds->upper(j)) h = -h;
          x(j) = temp + h;
          call(xv(), wpert.view());
          if (iflag < 0) break;
          x(j) = temp;
          for (int i = 1; i <= m; ++i) fjac(i, j) = (wpert(i) - fvec(i)) / h;
        }
        nfev += n;
        ++njev;
        if (iflag < 0) break;
        if (bounds) {
          hold_columns(m, n, *bounds, x, fvec, fjac, held);
          // The factorization overwrites fjac, so a copy is needed in case the step has to be made
          // again with more columns held.
          jac_kept = fjac;
        }
        // A parameter on a limit that the step would take out of the box is
        // held too, and the step made again without it.
        bool first_factor = true;
        for (bool factor_again = true; factor_again && !done;) {
          factor_again = false;
          if (!first_factor) {
            fjac = jac_kept;
            for (int j = 1; j <= n; ++j)
              if (held(j) == 1)
                for (int i = 1; i <= m; ++i) fjac(i, j) = 0.0;
          }
          // QR with pivoting.
          lm_qrfac(m, n, fjac.view(), true, ipvt.view(), wa1.view(), wa2.view());
          // Scaling and step bound on the first iteration.
          if (iter == 1 && first_factor) {
            // The scale of each parameter is the norm of its Jacobian column, and 1 for a zero
            // column so that later divisions work.
            for (int j = 1; j <= n; ++j) diag(j) = wa2(j) == 0.0 ? 1.0 : wa2(j);
            for (int j = 1; j <= n; ++j) wa3(j) = diag(j) * x(j);
            xnorm = enorm_raw(n, wa3.data());
            delta = factor * xnorm;
            if (delta == 0.0) delta = factor;
          }
          // Cleared after the block above, so a repeat within the first iteration keeps the scale
          // and the step bound already set.
          first_factor = false;
          // Q' fvec, scaled gradient norm.
          for (int i = 1; i <= m; ++i) wa4(i) = fvec(i);
          // Applies Q' through the stored vectors one column at a time. The diagonal of R may go
          // into fjac only after its column has been applied, since it replaces the vector's first
          // element.
          for (int j = 1; j <= n; ++j) {
            if (fjac(j, j) != 0.0) {
              double sum = 0.0;
              for (int i = j; i <= m; ++i) sum += fjac(i, j) * wa4(i);
              const double temp = -sum / fjac(j, j);
              for (int i = j; i <= m; ++i) wa4(i) += fjac(i, j) * temp;
            }
            fjac(j, j) = wa1(j);
            qtf(j) = wa4(j);
          }
          double gnorm = 0.0;
          // The largest cosine between the residuals and a Jacobian column, free of units. Zero
          // columns are skipped, so with every parameter held, or with zero residuals, gnorm is 0
          // and the run ends with info 4.
          if (fnorm != 0.0) {
            for (int j = 1; j <= n; ++j) {
              const int l = ipvt(j);
              if (wa2(l) != 0.0) {
                double sum = 0.0;
                for (int i = 1; i <= j; ++i) sum += fjac(i, j) * (qtf(i) / fnorm);
                gnorm = std::max(gnorm, std::fabs(sum / wa2(l)));
              }
            }
          }
          if (gnorm <= gtol) info = 4;
          if (info != 0) {
            done = true;
            break;
          }
          // Rescale; restart the parameter.
          for (int j = 1; j <= n; ++j) diag(j) = std::max(diag(j), wa2(j));
          par = 10.0;
          // Inner iteration until a step is accepted.
          for (;;) {
            lm_lmpar(n, fjac.view(), ipvt.view(), diag.view(), qtf.view(), delta, par, wa1.view(),
                     wa2.view());
            // From here wa1 is the step, wa2 the trial point and wa3 the scaled step whose length
            // is compared with delta.
            for (int j = 1; j <= n; ++j) {
              wa1(j) = -wa1(j);
              wa2(j) = x(j) + wa1(j);
              wa3(j) = diag(j) * wa1(j);
            }
            // Done before the trial evaluation, so making the step again costs a factorization but
            // no call of the residual function.
            if (bounds && hold_outward(n, *bounds, x, wa1, held)) {
              factor_again = true;
              break;
            }
            const bool cut = bounds && keep_step_inside(n, *bounds, held, x, wa1, wa2);
            if (cut)
              for (int j = 1; j <= n; ++j) wa3(j) = diag(j) * wa1(j);
            const double pnorm = enorm_raw(n, wa3.data());
            // Until a first step is accepted, the bound is pulled down to the length of the step
            // really tried.
            if (iter == 1) delta = std::min(delta, pnorm);
            iflag = 1;
            call(VecView<const double>(wa2.data(), n), wa4.view());
            ++nfev;
            if (iflag < 0) {
              done = true;
              break;
            }
            const double fnorm1 = enorm_raw(m, wa4.data());
            // Stays at -1 when the norm grows tenfold or more, or is NaN, so such a trial is
            // refused. A fall from 10 to 8 gives 1 - 0.64 = 0.36.
            double actred = -1.0;
            if (0.1 * fnorm1 < fnorm) {
              const double r = fnorm1 / fnorm;
              actred = 1.0 - r * r;
            }
            for (int j = 1; j <= n; ++j) {
              wa3(j) = 0.0;
              const double temp = wa1(ipvt(j));
              // Multiplies R by the permuted step, which has the same length as J p because Q
              // keeps lengths.
              for (int i = 1; i <= j; ++i) wa3(i) += fjac(i, j) * temp;
            }
            const double temp1 = enorm_raw(n, wa3.data()) / fnorm;
            const double temp2 = (std::sqrt(par) * pnorm) / fnorm;
            double prered = temp1 * temp1 + temp2 * temp2 / 0.5;
            double dirder = -(temp1 * temp1 + temp2 * temp2);
            if (cut) {
              // A cut step is no Levenberg-Marquardt step: the reduction the
              // linear model predicts, |f|^2 - |f + J p|^2, from Q'f and R P'p.
              double dot = 0.0;
              for (int i = 1; i <= n; ++i) dot += (qtf(i) / fnorm) * wa3(i);
              dot /= fnorm;
              dirder = dot;
              prered = -(2.0 * dot + temp1 * temp1);
            }
            // A cut step the model does not see going down is refused.
            const double ratio = prered != 0.0 && !(cut && prered < 0.0) ? actred / prered : 0.0;
            // A poor match shrinks the bound and raises the damping. With actred -0.5 and dirder
            // -0.2 the factor is 0.1 / 0.45, about 0.22; it is not allowed below 0.1.
            if (ratio <= 0.25) {
              double temp = actred >= 0.0 ? 0.5 : 0.5 * dirder / (dirder + 0.5 * actred);
              if (0.1 * fnorm1 >= fnorm || temp < 0.1) temp = 0.1;
              delta = temp * std::min(delta, pnorm / 0.1);
              par = par / temp;
            } else if (par == 0.0 || ratio >= 0.75) {
              // A good match sets the bound to twice the step length and halves the damping.
              // Ratios between 0.25 and 0.75 with nonzero damping leave both alone.
              delta = pnorm / 0.5;
              par = 0.5 * par;
            }
            const bool rejected = ratio < 1e-4;  // NaN counts as accepted
            if (!rejected) {
              // x must be taken from wa2 before wa2 is reused for the scaled parameters.
              for (int j = 1; j <= n; ++j) {
                x(j) = wa2(j);
                wa2(j) = diag(j) * x(j);
              }
              for (int i = 1; i <= m; ++i) fvec(i) = wa4(i);
              xnorm = enorm_raw(n, wa2.data());
              fnorm = fnorm1;
              ++iter;
            }
            if (std::fabs(actred) <= ftol && prered <= ftol && 0.5 * ratio <= 1.0) info = 1;
            if (delta <= xtol * xnorm) info = 2;
            // Repeats the first test because info = 2 has by now overwritten a possible 1.
            if (std::fabs(actred) <= ftol && prered <= ftol && 0.5 * ratio <= 1.0 && info == 2)
              info = 3;
            // Leaving here lets convergence take precedence over the limits below, among which the
            // last test that holds sets info.
            if (info != 0) {
              done = true;
              break;
            }
            if (iter >= 100) info = 5;
            if (nfev >= maxfev) info = 5;
            if (std::fabs(actred) <= kEpsMch && prered <= kEpsMch && 0.5 * ratio <= 1.0) info = 6;
            if (delta <= kEpsMch * xnorm) info = 7;
            if (gnorm <= kEpsMch) info = 8;
            if (info != 0) {
              done = true;
              break;
            }
            // After a rejected step the same factors serve again with the smaller bound; an
            // accepted one needs a new Jacobian.
            if (!rejected) break;
          }
        }
      }
    }
  }
  // End: a stop by the residual function is the outcome, then the print call.
  if (iflag < 0) info = iflag;
  // The closing call comes after info is settled, so a stop or exception in it does not alter the
  // outcome. It refreshes fvec at the final x if fvec holds m values, and otherwise writes to a
  // scratch vector.
  iflag = 0;
  if (nprint > 0 && x.size() >= std::max(n, 0) && n >= 1) {
    DynVec<double> out(std::max(m, 0));
    if (fvec.size() >= m && m >= 1) {
      call(xv(), VecView<double>(fvec.data(), m));
    } else {
      call(xv(), out.view());
    }
  }
}

// One tolerance serves for both the residual and the step test, the gradient tolerance is 0, and
// no limits apply. The call budget is 200 * (n + 1), so 800 for three parameters. Improper sizes
// or a negative tolerance return info 0 without a call.
void lm_minimize_simple(const lm_residual& fcn, int m, int n, DynVec<double>& x,
                        DynVec<double>& fvec, double tol, int& info, DynVec<int>& ipvt) {
  info = 0;
  if (n < 1 || m < n || tol < 0.0) return;
  DynMat<double> fjac(m, n);
  int nfev = 0, njev = 0;
  lm_minimize(fcn, m, n, x, fvec, tol, tol, 0.0, 200 * (n + 1), 0.0, 1, 100.0, 0, info, nfev, njev,
              fjac, ipvt);
  // A gradient that is zero to rounding is reported to this caller as the ordinary gradient
  // outcome.
  if (info == 8) info = 4;
}

}  // namespace varnok
