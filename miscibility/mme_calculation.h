// Minimum miscibility enrichment: the MMP of the oil with mixtures of the
// injection gas (Gas A) and the enrichment gas (Gas B) at eleven levels.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The progress dialog the series shows; the user interface binds it (each
// call is skipped while unbound). set reports a terminate request by
// setting status to -2 and lets only the dialog's own button through.
struct mme_progress_calls {
  void (*open)(int kind) = nullptr;
  void (*set)(double value, int& status) = nullptr;
  void (*overall)(int levels_done) = nullptr;  // the "Overall:" bar
  void (*close)() = nullptr;
};
extern mme_progress_calls mme_progress_hooks;

// nc components; t: K, in/out: a failing MMP is retried once at t - 2 K and
// once at t + 2 K per run, and the shifted temperature holds for the later
// levels and is returned. oil, gas_a, gas_b: normalised mole fractions.
// enrichment, mmp (atm), mass_fraction: per level, the first 100 elements
// zeroed first; count: the valid levels. status: 0 when at least one level
// is valid, else -1; -1 without a dialog when the gases are identical.
// below_oil_psat, when given: per level, 1 when its MMP lies below the
// oil's saturation pressure, as the MMP calculation of that level tells it
// (the MMP task's warning), else 0; zeroed first.
void mme_calculation(int nc, double& t, const CompVec& oil, const CompVec& gas_a,
                     const CompVec& gas_b, DynVec<double>& enrichment, DynVec<double>& mmp,
                     DynVec<double>& mass_fraction, int& count, int& status,
                     VecView<int> below_oil_psat = {});

// Gases that would make every level the same injection gas: floored as the
// series floors them, nearer than 1e-15 (a distance that is not a number
// counts as different). The series then shows "Select another enrichment
// gas" and does nothing else; mme_refuses_gases shows that notice and
// returns true for such gases, so that a caller can refuse before it starts.
bool mme_gases_identical(int nc, const CompVec& gas_a, const CompVec& gas_b);
bool mme_refuses_gases(int nc, const CompVec& gas_a, const CompVec& gas_b);

}  // namespace varnok
