/*
 * Keeps one display list per frame handle and remembers which frame is current. Drawing is
 * appended to the current frame's list; emptying a list or changing its world window asks the
 * installed hook for a repaint, while appending and resizing do not. A frame must be created
 * before it can be selected, and erasing the current one leaves none current, so that later
 * drawing is reported as an error and dropped. The state is shared and has no lock, so calls must
 * not overlap across threads.
 */
#include "platform/display_list.h"

#include <algorithm>
#include <map>

#include "platform/frame_bridge.h"

namespace varnok {
namespace {

struct Frames {
  // Map nodes stay put, so a pointer from find() holds until that same frame is erased.
  std::map<int, DisplayList> lists;
  int current = 0;
  FrameRepaintHook hook = nullptr;
};

Frames& frames() {
  static Frames f;
  return f;
}

DisplayList* find(int frame) {
  auto& lists = frames().lists;
  auto it = lists.find(frame);
  return it == lists.end() ? nullptr : &it->second;
}

// Colours 0 to 40; 10 is the background fill, 14 nearly invisible on it.
constexpr unsigned int kPalette[41] = {
    0xFFFFFF, 0x000000, 0xFF0000, 0xFF8000, 0xE0C000, 0x00A000, 0x00C0C0, 0x0000FF, 0xFF00FF,
    0x8B4513, 0xFFFFFF, 0x800000, 0x006400, 0x000080, 0xF0F0F0, 0x800080, 0x008080, 0x808000,
    0x808080, 0xFF69B4, 0x6495ED, 0xDAA520, 0x32CD32, 0x4B0082, 0xFA8072, 0xD2691E, 0x4682B4,
    0x556B2F, 0xBA55D3, 0xDC143C, 0x2E8B57, 0x6A5ACD, 0xA0522D, 0x20B2AA, 0xB03060, 0x228B22,
    0x4169E0, 0x7B3F00, 0x9400D3, 0x5F9EA0, 0x696969};

}  // namespace

unsigned int graphics_colour_rgb(int colour) {
  if (colour < 0) return kPalette[1];
  // Higher colours repeat 1 to 40 and skip 0: 41 gives 1, 50 gives 10, 80 gives 40.
  if (colour > 40) colour = (colour - 1) % 40 + 1;
  return kPalette[colour];
}

void graphics_frame_created(int frame, int width, int height) {
  if (frame <= 0) return;
  DisplayList list;
  list.frame = frame;
  list.width = width > 0 ? width : 1;
  list.height = height > 0 ? height : 1;
  list.x1 = 1.0;
  // One pixel would give the window 1 to 1, which has no extent, so it ends at 2.
  list.x2 = list.width > 1 ? list.width : 2.0;
  list.y1 = 1.0;
  list.y2 = list.height > 1 ? list.height : 2.0;
  // A handle already present gets a fresh, empty list; the selection stays as it was.
  frames().lists[frame] = std::move(list);
}

void graphics_frame_resized(int frame, int width, int height) {
  if (DisplayList* list = find(frame)) {
    const int w = width > 0 ? width : 1;
    const int h = height > 0 ? height : 1;
    // The picture stretches with its frame; its characters, marks and ticks
    // grow or shrink by the smaller of the two stretches, so that a label
    // never comes nearer to its neighbours than it was drawn.
    for (Primitive& p : list->items) {
      if (p.drawn_width <= 0 || p.drawn_height <= 0) continue;
      const double rx = double(w) / p.drawn_width, ry = double(h) / p.drawn_height;
      const double s = std::min(rx, ry);
      // Sizes are in world units, which stretch with the frame. Drawn at 400 by 300 and resized to
      // 800 by 300, rx is 2 and ry and s are 1: the width halves and the height stays, so the
      // characters keep their pixel size. Starting from the drawn sizes keeps repeated resizes
      // from adding up.
      p.char_width = p.drawn_char_width * s / rx;
      p.char_height = p.drawn_char_height * s / ry;
    }
    list->width = w;
    list->height = h;
  }
}

void graphics_frame_erased(int frame) {
  Frames& f = frames();
  f.lists.erase(frame);
  if (f.current == frame) f.current = 0;
}

void graphics_frame_activated(int frame) { graphics_select_frame(frame); }

void set_frame_repaint_hook(FrameRepaintHook hook) { frames().hook = hook; }

void graphics_select_frame(int frame) { frames().current = find(frame) ? frame : 0; }

int graphics_current_frame() { return frames().current; }

const DisplayList* display_list(int frame) { return find(frame); }

void graphics_clear_frame(int frame) {
  if (DisplayList* list = find(frame)) {
    list->items.clear();
    graphics_internal::repaint(frame);
  }
}

void graphics_set_frame_limits(int frame, double x1, double x2, double y1, double y2) {
  DisplayList* list = find(frame);
  // A window of no extent would map every point to infinity.
  if (!list || !(x1 != x2) || !(y1 != y2)) return;
  list->x1 = x1;
  list->x2 = x2;
  list->y1 = y1;
  list->y2 = y2;
  graphics_internal::repaint(frame);
}

bool graphics_frame_limits(int frame, double& x1, double& x2, double& y1, double& y2) {
  const DisplayList* list = find(frame);
  if (!list) return false;
  x1 = list->x1;
  x2 = list->x2;
  y1 = list->y1;
  y2 = list->y2;
  return true;
}

namespace graphics_internal {

DisplayList* current_list() { return find(frames().current); }

void add(Primitive p, const char* asked_by) {
  DisplayList* list = current_list();
  if (!list) {
    report_error(std::string(asked_by) + ": no graphics frame is active");
    return;
  }
  // Recorded here for graphics_frame_resized, overwriting what the caller set.
  p.drawn_width = list->width;
  p.drawn_height = list->height;
  p.drawn_char_height = p.char_height;
  p.drawn_char_width = p.char_width;
  list->items.push_back(std::move(p));
}

void repaint(int frame) {
  if (frame > 0 && frames().hook) frames().hook(frame);
}

double world_per_pixel_x() {
  const DisplayList* list = current_list();
  if (!list) return 1.0;
  double d = list->x2 - list->x1;
  // A reversed window still gives a positive size; creation and resizing keep the width at least
  // 1, so the divisor is not zero.
  return (d < 0 ? -d : d) / list->width;
}

double world_per_pixel_y() {
  const DisplayList* list = current_list();
  if (!list) return 1.0;
  double d = list->y2 - list->y1;
  return (d < 0 ? -d : d) / list->height;
}

}  // namespace graphics_internal
}  // namespace varnok
