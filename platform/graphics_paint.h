// Painting a graphics frame's display list. Internal to platform/: the
// widget kit's frame widget calls it from its paint event.
#pragma once

#include <string_view>

class QPainter;
class QImage;

namespace varnok {

void paint_display_list(QPainter& painter, int frame, int width, int height);
// The frame's picture at the given size (0: the frame's own size), for the
// clipboard and for saving. False when the frame does not exist.
bool render_frame_image(int frame, int width, int height, QImage& image);
// Pixels a text takes across in the font the frames paint texts in, at a
// character height of pixel_height pixels.
double painted_text_pixels(std::string_view text, double pixel_height);

}  // namespace varnok
