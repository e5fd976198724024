// First-contact miscibility screening of an oil and an injection gas at one
// temperature and pressure, before a slimtube run.
#pragma once

#include "core/arrays.h"
#include "miscibility/flash_call.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The flash that the screening calls; the default is pt_flash, tests put
// stand-ins here.
using first_contact_flash_call = view_flash_call;
extern first_contact_flash_call first_contact_flash;

// oil, gas: normalised compositions over 1..nc; t: K; p: atm. Flashes the
// mixtures of gas fraction 0.01, 0.02, ..., 1.00 and stops at the first that
// splits (proceed 1). When none splits, asks the user whether to simulate a
// first-contact miscible displacement anyway: proceed 1 on Yes, else 0.
// The fluid must be set up at t.
void first_contact_screen(int nc, const CompVec& oil, const CompVec& gas, double t, double p,
                          int& proceed);

}  // namespace varnok
