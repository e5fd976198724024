#include "resources/template_tables.h"

namespace varnok {

std::vector<DialogTemplate> main_dialog_templates() { return {}; }

}  // namespace varnok
