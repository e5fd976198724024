#include "miscibility/mme_calculation.h"

#include <algorithm>
#include <cmath>

#include "core/text_buffers.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "platform/gui_kit.h"
#include "thermo/eos_setup.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

mme_progress_calls mme_progress_hooks;

namespace {

constexpr int kLevelsZeroed = 100;
constexpr double kRetryShift = 2.0;     // K
constexpr double kLevelOffset = 1e-5;   // atm per level, keeps the stored curve strictly ordered
constexpr char kTerminatedText[] = "MME calculation terminated by user";

void progress_open() {
  if (mme_progress_hooks.open) mme_progress_hooks.open(1);
}
void progress_set(int& status) {
  if (mme_progress_hooks.set) mme_progress_hooks.set(1.0, status);
}
void progress_overall(int levels) {
  if (mme_progress_hooks.overall) mme_progress_hooks.overall(levels);
}
void progress_close() {
  if (mme_progress_hooks.close) mme_progress_hooks.close();
}

double molar_mass(int nc, const CompVec& y, double t) {
  double z = 1.0, density = 0.0, mw = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, y.head(nc), z, t, 1.0, density, mw, volume, st);
  return mw;
}

}  // namespace

bool mme_gases_identical(int nc, const CompVec& gas_a, const CompVec& gas_b) {
  CompVec y_a, y_b;
  floor_composition(nc, gas_a.head(nc), y_a.head(nc));
  floor_composition(nc, gas_b.head(nc), y_b.head(nc));
  double d2 = 0.0;
  for (int j = 1; j <= nc; ++j) d2 += (y_a(j) - y_b(j)) * (y_a(j) - y_b(j));
  return std::sqrt(d2) < 1e-15;
}

bool mme_refuses_gases(int nc, const CompVec& gas_a, const CompVec& gas_b) {
  if (!mme_gases_identical(nc, gas_a, gas_b)) return false;
  GMDISPLAYINFOBOX("Select another enrichment gas",
                   "Selected injection and enrichment gas are identical");
  return true;
}

void mme_calculation(int nc, double& t, const CompVec& oil, const CompVec& gas_a,
                     const CompVec& gas_b, DynVec<double>& enrichment, DynVec<double>& mmp,
                     DynVec<double>& mass_fraction, int& count, int& status,
                     VecView<int> below_oil_psat) {
  if (mme_refuses_gases(nc, gas_a, gas_b)) {
    status = -1;
    return;
  }
  CompVec y_a, y_b;
  floor_composition(nc, gas_a.head(nc), y_a.head(nc));
  floor_composition(nc, gas_b.head(nc), y_b.head(nc));

  progress_open();
  for (DynVec<double>* v : {&enrichment, &mmp, &mass_fraction})
    for (std::ptrdiff_t j = 1; j <= std::min<std::ptrdiff_t>(kLevelsZeroed, v->size()); ++j)
      (*v)(j) = 0.0;
  for (int& w : below_oil_psat) w = 0;
  const std::ptrdiff_t room = std::min({enrichment.size(), mmp.size(), mass_fraction.size()});

  CompVec y_mix = y_a, x_oil = oil;
  double sum = 0.0;
  normalize_comp(nc, x_oil.head(nc), sum);
  const double mw_a = molar_mass(nc, y_a, t), mw_b = molar_mass(nc, y_b, t);

  double x = 0.0, p_last = 0.0;
  int m = 1, done = 0, attempts = 0;
  const double t0 = t;
  bool terminated = false;

  // Before each MMP: the dialog's bar, and its terminate request.
  auto asked_to_stop = [&] {
    progress_set(status);
    return status == -2;
  };

  bool retry = true;  // enter at the retry entry
  for (;;) {
    if (retry) {
      if (asked_to_stop()) {
        terminated = true;
        break;
      }
      ++attempts;
      retry = false;
    }
    status = 0;
    double p_mmp = 0.0, distance = 0.0;
    int gas_warning = 0, oil_warning = 0, crit = 0;
    allocate_mmp(nc);
    mmp_key_tielines(nc, t, x_oil, y_mix, p_mmp, status, gas_warning, oil_warning, distance,
                     crit);
    deallocate_mmp();

    if (status == 1 || status == -10) {
      GMDISPLAYINFOBOX("Aborting MME simulation",
                       "Next enrichment level forms a bubble point system");
      p_last = 0.0;
      break;
    }
    if (status < 0) {
      if (attempts >= 3) {
        p_last = 0.0;
        break;
      }
      t = attempts == 1 ? t0 - kRetryShift : t0 + kRetryShift;
      retry = true;
      continue;
    }
    if (m > room) {
      p_last = 0.0;
      break;
    }
    enrichment(m) = x;
    mmp(m) = p_mmp + (m - 1) * kLevelOffset;
    mass_fraction(m) = x * mw_b / ((1.0 - x) * mw_a + x * mw_b);
    if (m <= below_oil_psat.size()) below_oil_psat(m) = oil_warning;
    if (x >= 0.95) {
      p_last = p_mmp;
      break;
    }

    ++done;
    ++m;
    x += 0.1;
    double s = 0.0;
    for (int j = 1; j <= nc; ++j) {
      y_mix(j) = (1.0 - x) * y_a(j) + x * y_b(j);
      s += y_mix(j);
    }
    for (int j = 1; j <= nc; ++j) y_mix(j) /= s;
    progress_overall(done);
    if (asked_to_stop()) {
      terminated = true;
      break;
    }
  }

  if (terminated) {
    count = done;
  } else {
    count = p_last >= 1.0 ? m : done;
  }
  status = count > 0 ? 0 : -1;
  if (terminated && count == 0) set_message(kTerminatedText);
  progress_close();
}

}  // namespace varnok
