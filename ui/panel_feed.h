// The saturation pressure of the feed chosen on the task panel, at the
// panel's temperature, as the PVT-simulation and viscosity dialogs show it.
#pragma once

namespace varnok {

// psat: atm (0 when none is found); kind: 1 an oil feed (bubble point), 0 a
// gas feed (dew point); status: 0 found, 1 the oil or the gas composition
// is empty (message_buffer says so), -1 no saturation point. Shows nothing.
void get_feed_psat(double& psat, int& kind, int& status);

}  // namespace varnok
