// Pictures of the icon bar, drawn by the program. Internal to platform/.
#pragma once

#include <QIcon>
#include <string_view>

namespace varnok {

// The icon of a kit standard icon ("Mstd1001" ...) or of one of the
// program's own icons ("process", "pvt", ...); null for an unknown name.
QIcon icon_picture(std::string_view name);

}  // namespace varnok
