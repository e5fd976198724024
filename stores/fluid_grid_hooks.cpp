#include "stores/fluid_grid_hooks.h"

namespace varnok {

fluid_grid_services fluid_grid_hooks;

}  // namespace varnok
