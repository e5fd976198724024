/*
 * Composes the pore header line of a report from the shared capillary_switch and pore_radius
 * settings.
 */
#include "core/pore_lines.h"

#include <cmath>

#include "core/app_settings.h"
#include "core/fortran_format.h"

namespace varnok {

std::string pore_radius_text() {
  // Nine asterisks fill the same width as the E9.3 number they stand for.
  const std::string radius = std::isfinite(pore_radius) ? fmt_e(pore_radius, 9, 3) : "*********";
  return " Pore radius (m) = " + radius;
}

std::string pore_header_line(PorePressures pressures) {
  if (!capillary_switch) return {};
  return pore_radius_text() + (pressures == PorePressures::liquid
                                   ? "  P = Pressure (liq), gas at P + Pcap|"
                                   : "  not applied: bulk phases, no Pcap|");
}

}  // namespace varnok
