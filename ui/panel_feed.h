// The task panel's feed and conditions: the saturation pressure of the feed
// chosen, at the panel's temperature, as the PVT-simulation and viscosity
// dialogs show it, and the reading of the panel's T and P.
#pragma once

namespace varnok {

// psat: atm (0 when none is found); kind: 1 an oil feed (bubble point), 0 a
// gas feed (dew point); status: 0 found, 1 the oil or the gas composition
// is empty (message_buffer says so), -1 no saturation point. Shows nothing.
void get_feed_psat(double& psat, int& kind, int& status);

// False, after naming it in the box Process task shows (the entry takes the
// cursor), when the task panel's entry holds a text that is not one number;
// where names it ("(T)").
bool panel_entry_good(int entry, const char* where);
// The task panel's T and P into task_t and task_p, as before a save; false,
// with nothing read, when either holds a text that is not one number.
bool read_panel_entries();

}  // namespace varnok
