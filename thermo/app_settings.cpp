#include "thermo/app_settings.h"

namespace varnok {

app_settings_record app_settings;

}  // namespace varnok
