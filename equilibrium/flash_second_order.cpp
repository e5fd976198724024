/*
 * Minimises the Gibbs energy of a two-phase split by trust-region Newton steps on the component
 * amounts, which stay tied to the feed by x + y = z. Each pass evaluates both phases with
 * derivatives, builds a scaled gradient and Hessian, then tries steps of shrinking radius until
 * one does not raise the energy. Leaving the pass loop by any route leads to the closing
 * conversion to mole fractions, so x and y must hold amounts until then.
 */
#include "equilibrium/flash_second_order.h"

#include <cmath>
#include <utility>

#include "equilibrium/flash_kernel.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

constexpr int kPasses = 40;

// Scaled Hessian of the Gibbs energy (both triangles) and newton_step's copy.
CompMat so_h, so_hs;

// The compressibility factors and the ln phi kept in fluid change only after both phases succeed;
// a failed first phase skips the second.
bool eval_phases(int level, double t, double p, const CompVec& x, const CompVec& y, double& z_x,
                 double& z_y, CompVec& lnphi_x, CompVec& lnphi_y) {
  double zx = 0.0, zy = 0.0;
  const bool ok = flash_phase_eval(level, 1, t, p, x, zx, lnphi_x) &&
                  flash_phase_eval(level, 2, t, p, y, zy, lnphi_y);
  if (!ok) return false;
  z_x = zx;
  z_y = zy;
  for (int i = 1; i <= fluid.nc; ++i) {
    fluid.flash_lnphi_x(i) = lnphi_x(i);
    fluid.flash_lnphi_y(i) = lnphi_y(i);
  }
  return true;
}

}  // namespace

void flash_second_order(double t, double p, const CompVec& z, CompVec& x, CompVec& y,
                        double& beta, double& z_x, double& z_y) {
  const int nc = fluid.nc;
  auto present = [&z](int i) { return z(i) > 0.0; };

  // Amounts per mole of feed
  double v = 1e-50;
  for (int i = 1; i <= nc; ++i) {
    x(i) *= 1.0 - beta;
    y(i) *= beta;
    v += y(i);
  }
  // Half the smaller phase amount, so the first step stays modest when one phase is nearly gone.
  double radius = 0.5 * std::fmin(v, 1.0 - v);

  CompVec lnphi_x, lnphi_y, xsave, ysave, s, rhs, u, d2, uu;
  CompMat& h = so_h;
  for (int pass = 1; pass <= kPasses; ++pass) {
    // Both phases with their composition derivatives
    if (!eval_phases(3, t, p, x, y, z_x, z_y, lnphi_x, lnphi_y)) break;
    const CompMat& dl = fluid.eos_out1.dlnphi_dn;
    const CompMat& dv = fluid.eos_out2.dlnphi_dn;
    // Scaled gradient at the current amounts
    double l = 0.0;
    v = 0.0;
    for (int i = 1; i <= nc; ++i) {
      l += x(i);
      v += y(i);
    }
    xsave = x;
    ysave = y;
    const double zx_save = z_x, zy_save = z_y;
    double e = 0.0, g = 0.0;
    const double lv = l * v;
    for (int i = 1; i <= nc; ++i) {
      if (!present(i)) {
        // An absent component gets a unit diagonal and zero gradient, which decouples it from the
        // step and keeps log(0) out of the sums.
        s(i) = 1.0;
        rhs(i) = 0.0;
        continue;
      }
      const double xf = x(i) / l, yf = y(i) / v;
      // s squared equals l v (1/x + 1/y), the curvature of ideal mixing times l v, hence the
      // identity added below.
      s(i) = std::sqrt(z(i) / (xf * yf));
      const double lnf_l = std::log(xf) + lnphi_x(i);
      const double lnf_v = std::log(yf) + lnphi_y(i);
      rhs(i) = -(lv / s(i)) * (lnf_v - lnf_l);
      e = std::fmax(e, std::fabs(lnf_v - lnf_l));
      g += x(i) * lnf_l + y(i) * lnf_v;
    }
    // Scaled Hessian: with this scaling the ideal-mixing part is the identity
    for (int j = 1; j <= nc; ++j) {
      for (int i = 1; i <= nc; ++i) {
        h(i, j) = (present(i) && present(j))
                      ? (v * dl(i, j) + l * dv(i, j) - 1.0) / (s(i) * s(j))
                      : 0.0;
      }
      h(j, j) += 1.0;
    }
    // Converged, or a state the step cannot use
    if (e < kSplitConverged) break;
    if (!std::isfinite(e) || !std::isfinite(g)) break;
    // Restricted step; a rise of G shrinks the radius
    double mu = 0.0, len = 0.0;
    bool accepted = false;
    for (int tries = 0; tries < kStepRejections && !accepted; ++tries) {
      newton_step(nc, MAXNC, h.view(), so_hs.view(), rhs.view(), radius, 0.1, mu, u.view(),
                  d2.view(), uu.view(), len);
      if (!std::isfinite(len)) break;
      double ln = 0.0, vn = 0.0;
      for (int i = 1; i <= nc; ++i) {
        if (!present(i)) {
          x(i) = 0.0;
          y(i) = 0.0;
          u(i) = 0.0;
          continue;
        }
        double di = u(i) / s(i);
        double yn = ysave(i) + di;
        double xn = xsave(i) - di;
        // The smaller amount is updated directly and the larger taken from z, which avoids
        // cancellation. No step removes more than half of the smaller amount: x = 0.1, y = 0.2 and
        // di = 0.08 would give x = 0.02, so x becomes 0.05 and y 0.25.
        if (xn <= yn) {  // the x amount is the smaller one
          if (xn <= xsave(i) / 2.0) {
            di = xsave(i) / 2.0;
            xn = xsave(i) / 2.0;
          }
          x(i) = xn;
          y(i) = z(i) - xn;
        } else {
          if (yn <= ysave(i) / 2.0) {
            di = -ysave(i) / 2.0;
            yn = ysave(i) / 2.0;
          }
          y(i) = yn;
          x(i) = z(i) - yn;
        }
        // The step after halving goes back into u, because the predicted change must describe the
        // move really made.
        u(i) = di * s(i);
        ln += x(i);
        vn += y(i);
      }
      double g_new = 0.0;
      bool ok = eval_phases(1, t, p, x, y, z_x, z_y, lnphi_x, lnphi_y);
      if (ok) {
        for (int i = 1; i <= nc; ++i) {
          if (!present(i)) continue;
          g_new += x(i) * (std::log(x(i) / ln) + lnphi_x(i)) +
                   y(i) * (std::log(y(i) / vn) + lnphi_y(i));
        }
        ok = std::isfinite(g_new);
      }
      // The 1e-10 margin lets a step through when the change in G is down at rounding level.
      if (ok && g_new <= g + 1e-10) {
        accepted = true;
        const double actual = g_new - g;
        double predicted = 0.0;
        for (int i = 1; i <= nc; ++i) {
          double hu = 0.0;
          for (int j = 1; j <= nc; ++j) hu += h(i, j) * u(j);
          predicted += (0.5 * hu - rhs(i)) * u(i);
        }
        // Gradient and Hessian both carry the factor l v; dividing it out makes the prediction
        // comparable with the actual change.
        predicted /= lv;
        const double ratio = actual / predicted;
        radius = trust_radius(ratio, len, mu, radius);
      } else {
        radius = 0.25 * len;
      }
    }
    if (!accepted) {
      // No step lowered G: keep the start of this pass.
      x = xsave;
      y = ysave;
      z_x = zx_save;
      z_y = zy_save;
      break;
    }
  }

  // Mole fractions, x the phase richer in the last component
  v = 0.0;
  for (int i = 1; i <= nc; ++i) v += y(i);
  for (int i = 1; i <= nc; ++i) {
    x(i) /= 1.0 - v;
    y(i) /= v;
  }
  // Beta belongs to y, so exchanging the phases turns v into 1 - v.
  if (y(nc) <= x(nc)) {
    beta = v;
  } else {
    std::swap(x, y);
    beta = 1.0 - v;
    std::swap(z_x, z_y);
  }
}

}  // namespace varnok
