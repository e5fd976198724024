/*
 * Defines the three global fluid records that the header declares extern.
 */
#include "thermo/fluid_record.h"

namespace varnok {

fluid_record fluid;
fluid_record fluid_saved;
fluid_record fluid_shown;

}  // namespace varnok
