// The program-wide stores a project's main body fills (its name, settings,
// fluid, feeds and component grid texts), named once: a load that fails puts
// them back, the open-project snapshot of the user interface holds them
// beside the stores of the layers above, and the saturation-pressure match
// gives them back when it is not kept.
#pragma once

#include <string>

#include "core/app_settings.h"
#include "project/project_sections.h"
#include "thermo/fluid_record.h"

namespace varnok {

struct project_body_stores {
  std::string name;  // project_name
  app_settings_record settings;
  fluid_record fl;
  fluid_record shown;  // fluid_shown
  feed_tables_record feeds;
  GridTexts grid;  // *crit_grid_link

  void take();
  void put_back() const;
};

}  // namespace varnok
