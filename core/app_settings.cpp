#include "core/app_settings.h"

namespace varnok {

app_settings_record app_settings;
double pore_radius = 0.0;
bool capillary_switch = false;
bool hydrate_option = false;
int hydrate_type = 0;
envelope_quality_lines_record envelope_quality_lines;
feed_tables_record feed_tables;

void set_pore_radius(double radius) {
  pore_radius = radius;
  capillary_switch = radius <= kCapillaryRadius;
}

}  // namespace varnok
