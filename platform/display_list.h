// The display list of a graphics frame: what the graphics and chart kits drew
// into it, in the frame's world coordinates (y upwards). Frames are named by
// their widget handle. The widget kit selects the current frame; tests read
// the lists back. No Qt type here.
#pragma once

#include <string>
#include <vector>

namespace varnok {

struct WorldPoint {
  double x = 0.0;
  double y = 0.0;
};

// One tick of an axis: its place on the axis line and its label.
struct AxisTick {
  WorldPoint at;
  double value = 0.0;
  std::string label;
};

enum class TextAlign { left, centre, right };

struct Primitive {
  enum class Kind {
    line,       // points: two
    polyline,   // points: the vertices
    markers,    // points: one marker at each
    text,       // at, text, align, angle
    fill_rect,  // points: two opposite corners
    axis,       // axis, points: start and end of the axis line, ticks
    grid,       // points: pairs, one grid line each
  };
  Kind kind = Kind::line;
  int colour = 1;            // colour index of the kit
  int dash = 0;              // dash style: 0 solid
  double pen_width = 0.0;    // pixels; 0: the kind's own width
  double char_height = 0.0;  // world units
  double char_width = 0.0;   // world units
  std::vector<WorldPoint> points;
  int marker = 0;  // marker symbol
  std::string text;
  WorldPoint at;
  TextAlign align = TextAlign::left;
  bool vertical_centre = false;  // text centred on `at` vertically, else on its baseline
  double angle = 0.0;            // text direction, degrees anticlockwise
  // Axes.
  int axis = 0;  // 1 x, 2 y
  double axis_min = 0.0, axis_max = 1.0;
  int intervals = 10;
  int tick_side = 0, label_side = 0;  // +1 left of the axis direction, -1 right
  std::vector<AxisTick> ticks;
  // The frame's size in pixels and the character size when this was drawn:
  // a resized frame scales its characters from these.
  int drawn_width = 0, drawn_height = 0;
  double drawn_char_height = 0.0, drawn_char_width = 0.0;
};

struct DisplayList {
  int frame = 0;
  int width = 0, height = 0;  // pixels, as the widget kit last reported
  double x1 = 0.0, x2 = 1.0;  // world window
  double y1 = 0.0, y2 = 1.0;
  std::vector<Primitive> items;
};

// Current output of the kits; 0 or an unknown frame selects none, and drawing
// then goes nowhere.
void graphics_select_frame(int frame);
int graphics_current_frame();
// Null when the frame does not exist.
const DisplayList* display_list(int frame);
void graphics_clear_frame(int frame);
// World window of a frame; the frame is created with 1..width and 1..height.
void graphics_set_frame_limits(int frame, double x1, double x2, double y1, double y2);
bool graphics_frame_limits(int frame, double& x1, double& x2, double& y1, double& y2);
// Paints the frame into a PNG file of the given size (0: the frame's own size).
// Returns 0 on success.
int save_frame_png(int frame, const std::string& path, int width = 0, int height = 0);
// The painted frame as 0xRRGGBB pixels, row by row from the top (0: the
// frame's own size). False when the frame does not exist.
bool render_frame_pixels(int frame, int width, int height, std::vector<unsigned int>& rgb,
                         int& out_width, int& out_height);

// RGB of a colour index of the kit (0xRRGGBB).
unsigned int graphics_colour_rgb(int colour);

// Shared by the graphics and chart kits; not for callers outside platform/.
namespace graphics_internal {

// Null when no frame is current.
DisplayList* current_list();
// Appends to the current frame's list; reports an error when there is none.
void add(Primitive p, const char* asked_by);
// Tells the widget kit that the frame's picture changed.
void repaint(int frame);
// World units per pixel of the current frame, horizontally and vertically.
double world_per_pixel_x();
double world_per_pixel_y();
// Writes one line to the kit's error file while the trap is on.
void report_error(const std::string& message);
// A primitive with the graphics kit's current colour, dash style and
// character size.
Primitive styled(Primitive::Kind kind);
// The pen moves to the end of what the chart kit draws.
void set_pen(WorldPoint at);

}  // namespace graphics_internal

}  // namespace varnok
