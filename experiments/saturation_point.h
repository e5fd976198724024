// Saturation pressure of a feed at a temperature, with the two coexisting
// phases ordered by density.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The message text of a feed that is two-phase at the maximum pressure.
inline constexpr char kUnstableAtMaximumText[] =
    " The feed is two-phase at the maximum pressure of the envelope settings ";

// The caller has set `fluid` up with eos_setup (any temperature).
// nc: components; z: feed, normalised in place (also when nothing is found);
// t: temperature, K.
// Out: p_sat, the pressure of the denser phase (atm); p_other, that of the
// lighter phase (equal to p_sat unless capillary_switch is on); v_dense,
// the shifted molar volume of the denser phase (cm3/mol); v_feed, that of
// the feed at its own pressure (equal to v_dense at a bubble point); x_dense and
// y_light the compositions of the denser and the lighter phase (y_light is
// also work space); incipient_dense 1 when the incipient phase is the denser
// (a dew point), 0 when the feed is (a bubble point).
// status: 0 found; 10 when no saturation point is found: the feed is
// stable at every pressure up to the envelope settings' maximum, or (with
// kUnstableAtMaximumText in the message text) it is already unstable at
// that maximum; with the capillary switch on, also when no point in the
// pore passes its checks (a pressure above 0, the feed stable in the pore
// just above it). On 10 p_sat .. incipient_dense
// are not written. -1 with the composition or temperature message when the
// feed has no positive amount or t is not above 0 K (nothing written,
// nothing traced).
// The point is the highest pressure at which the feed is unstable, solved
// at t (equilibrium/saturation_pressure.h); with the capillary switch on it
// is continued from there to the pore radius (equilibrium/
// capillary_saturation.h), the feed's pressure being the one at which it is
// unstable in the pore. The envelope is traced only where the feed cannot
// be evaluated or the continuation fails, and its last crossing of t is
// then taken (in the pore: solved again there and checked).
// A caller that holds the task-4 work arrays finds them released on return.
void saturation_point(int nc, CompVec& z, double t, double& p_sat, double& p_other,
                      double& v_dense, double& v_feed, CompVec& x_dense, CompVec& y_light,
                      int& incipient_dense, int& status);

// The same from the traced envelope alone, the form saturation_point falls
// back to; it takes the task-4 work arrays and releases them before return.
void saturation_point_traced(int nc, CompVec& z, double t, double& p_sat, double& p_other,
                             double& v_dense, double& v_feed, CompVec& x_dense, CompVec& y_light,
                             int& incipient_dense, int& status);

}  // namespace varnok
