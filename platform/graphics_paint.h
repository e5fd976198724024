// Painting a graphics frame's display list. Internal to platform/: the
// widget kit's frame widget calls it from its paint event.
#pragma once

class QPainter;

namespace varnok {

void paint_display_list(QPainter& painter, int frame, int width, int height);

}  // namespace varnok
