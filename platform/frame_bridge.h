// Meeting point of the widget kit's graphics frames and the graphics kit's
// display lists. Frames are named by their widget handle. Internal to
// platform/ (the painter side lives in graphics_paint.h).
#pragma once

namespace varnok {

// Widget kit -> graphics kit: a frame was created, resized or erased.
void graphics_frame_created(int frame, int width, int height);
void graphics_frame_resized(int frame, int width, int height);
void graphics_frame_erased(int frame);
// Widget kit -> graphics kit: the frame becomes the current output.
void graphics_frame_activated(int frame);

// Graphics kit -> widget kit: the frame's display list changed; repaint it.
using FrameRepaintHook = void (*)(int frame);
void set_frame_repaint_hook(FrameRepaintHook hook);

}  // namespace varnok
