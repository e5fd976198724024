#include "resources/template_tables.h"

namespace varnok {

std::vector<DialogTemplate> units_dialog_templates() { return {}; }

}  // namespace varnok
