// Writing the current fluid as an E300 fluid file (keyword deck of a
// compositional simulator). The records are built here from the stores; the
// command with its boxes lives in the user interface.
//
// No line is longer than kE300MaxLine, so that the simulator and our own
// import read every value: names go up to four to a line and long rows of
// interaction coefficients are broken over several lines.
#pragma once

#include <string>
#include <vector>

namespace varnok {

// Export unit sets (numbered apart from the import's e300_unit_set).
inline constexpr int kE300ExportMetric = 1;
inline constexpr int kE300ExportField = 2;
inline constexpr int kE300ExportLab = 3;
inline constexpr int kE300ExportPvtm = 4;

inline constexpr int kE300MaxLine = 132;

// Whether an equation of state can be written (SRK, PR76, PR78).
bool e300_eos_exportable(int eos_code);

// The records of the file for app_settings.ncomp components: names[k - 1]
// the name of component k (written by e300_component_names: blanks around
// it dropped, at most 20 characters, distinct), the
// critical data and kij of `fluid`, parachors from the correlation (fluid
// keeps its own), oil 1 and gases 1..n_gas of feed_tables, the task
// temperature of app_settings. status 0, or -1 (nothing built) for a unit
// set outside 1..4 or an equation of state that cannot be written.
void build_e300_records(const std::vector<std::string>& names, int unit_set,
                        std::vector<std::string>& records, int& status);

// Why the program's own import would refuse a file of these records, as the
// import says it; empty when it reads them. Each value is written with the
// digits it needs to read back inside the range the import takes, so only a
// value already outside that range is refused.
std::string e300_records_refusal(const std::vector<std::string>& records);

}  // namespace varnok
