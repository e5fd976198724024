/*
 * Assigns six program-wide stores to members and back again; both directions dereference
 * crit_grid_link, so it must already point to a grid.
 */
#include "project/project_stores.h"

#include "core/text_buffers.h"

namespace varnok {

void project_body_stores::take() {
  name = project_name;
  settings = app_settings;
  fl = fluid;
  shown = fluid_shown;
  feeds = feed_tables;
  grid = *crit_grid_link;
}

void project_body_stores::put_back() const {
  project_name = name;
  app_settings = settings;
  fluid = fl;
  fluid_shown = shown;
  feed_tables = feeds;
  *crit_grid_link = grid;
}

}  // namespace varnok
