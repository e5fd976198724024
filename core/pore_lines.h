// The report lines that say a result was computed in a pore of the project's
// radius, and which phase's pressure its pressures are, in the words of the
// saturation-point reports.
#pragma once

#include <string>

namespace varnok {

// " Pore radius (m) = " and pore_radius (E9.3).
std::string pore_radius_text();

// What a report's pressures are in the pore: those of the liquid, the gas
// standing higher by the capillary pressure (the pore flash holds the
// liquid's pressure), or those of bulk phases, the calculation taking no
// capillary pressure.
enum class PorePressures { liquid, bulk };

// The header line of a report computed while the capillary switch is on,
// ending in "|", short enough for the text page's first width; empty while
// the switch is off.
std::string pore_header_line(PorePressures pressures);

}  // namespace varnok
