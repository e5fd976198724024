/*
 * Keeps one set of drawing settings for the whole program and turns each drawing call into a
 * Primitive on the current frame's display list; nothing is painted here. Setters change the
 * shared state, styled() copies it into a new Primitive, and add() receives the result, so a
 * setting must be made before the call it should affect. Positions and character sizes are stored
 * in world units, which the painter converts to pixels. Refused values are reported to the error
 * file and leave the setting as it was.
 */
#include "platform/graphics_kit.h"

#include <cmath>
#include <fstream>
#include <string>

#include "platform/display_list.h"
#include "platform/graphics_paint.h"

namespace varnok {
namespace {

// At 96 pixels and 72 points to the inch, 12 points make 16 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

struct KitState {
  bool open = false;
  bool error_trap = false;
  std::string error_file;
  int error_limit = -1;
  // Compared with error_limit; naming an error file sets it back to 0.
  int errors_written = 0;
  int colour = 1;
  int dash = 0;
  double pen_width = 0.0;  // pixels, 0: the default
  double char_points = 12.0;
  // World units. Lines move it to their end; markers and texts leave it where it is.
  WorldPoint pen;
};

KitState& kit() {
  static KitState s;
  return s;
}

// The result is a view into the caller's characters, so it must be copied before they go away.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace

namespace graphics_internal {

// The Primitive carries its own copy of the settings, so later setter calls do not restyle what is
// already drawn.
Primitive styled(Primitive::Kind kind) {
  Primitive p;
  p.kind = kind;
  p.colour = kit().colour;
  p.dash = kit().dash;
  p.pen_width = kit().pen_width;
  GINO_F90_mp_GENQCHARATTRIBS(p.char_width, p.char_height);
  return p;
}

void set_pen(WorldPoint at) { kit().pen = at; }

// The file is opened for appending at each message, and a failed open does not count towards the
// limit. With a limit of 2 the third message is dropped; a negative limit drops none.
void report_error(const std::string& message) {
  KitState& s = kit();
  if (!s.error_trap || s.error_file.empty()) return;
  if (s.error_limit >= 0 && s.errors_written >= s.error_limit) return;
  std::ofstream out(s.error_file, std::ios::app);
  if (!out) return;
  out << message << '\n';
  ++s.errors_written;
}

}  // namespace graphics_internal

// Only the drawing settings go back to their defaults. The error trap, file and limit survive, so
// they may be set before this call.
void GINO_F90_mp_GOPENGINO() {
  KitState& s = kit();
  s.open = true;
  s.colour = 1;
  s.dash = 0;
  s.pen_width = 0.0;
  s.char_points = 12.0;
  s.pen = WorldPoint{};
}

void GINO_F90_mp_GCLOSEGINO() {
  kit().open = false;
  graphics_select_frame(0);
}

void GINO_F90_mp_GGUIWIN() {}

void GINO_F90_mp_GSETERRORTRAP(int trap) { kit().error_trap = trap == 1; }

void GINO_F90_mp_GSETERRORFILENAME(std::string_view path) {
  kit().error_file = std::string(trimmed(path));
  kit().errors_written = 0;
}

void GINO_F90_mp_GSETMAXERRORLIMIT(int limit) { kit().error_limit = limit; }

void GINO_F90_mp_GSETLINECOLOUR(int colour) {
  if (colour < 0) {
    graphics_internal::report_error("GSETLINECOLOUR: invalid colour " + std::to_string(colour));
    return;
  }
  kit().colour = colour;
}

void GINO_F90_mp_GSETBROKENLINE(int style) { kit().dash = style < 0 ? 0 : style; }

void GINO_F90_mp_GSETLINEWIDTH(double pixels) {
  kit().pen_width = std::isfinite(pixels) && pixels > 0.0 ? pixels : 0.0;
}

void GINO_F90_mp_GSETCHARSIZEPOINT_INT(int points) { GINO_F90_mp_GSETCHARSIZEPOINT(points); }

// The negated comparison also catches NaN, which a plain points <= 0.0 would let through.
void GINO_F90_mp_GSETCHARSIZEPOINT(double points) {
  if (!(points > 0.0) || !std::isfinite(points)) {
    graphics_internal::report_error("GSETCHARSIZEPOINT: invalid size");
    return;
  }
  kit().char_points = points;
}

// The answer depends on the current frame's scale: 12 points are 16 pixels, which at 0.5 world
// units per pixel gives 8.
void GINO_F90_mp_GENQCHARATTRIBS(double& width, double& height) {
  // Square character cells: the cell width equals the height.
  const double pixels = kit().char_points * kPixelsPerPoint;
  width = pixels * graphics_internal::world_per_pixel_x();
  height = pixels * graphics_internal::world_per_pixel_y();
}

void GINO_F90_mp_GENQCHARATTRIBS(CharAttribs& attribs) {
  GINO_F90_mp_GENQCHARATTRIBS(attribs.width, attribs.height);
}

void GINO_F90_mp_GFILLRECT(double x1, double y1, double x2, double y2, int, int) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    graphics_internal::report_error("GFILLRECT: invalid rectangle");
    return;
  }
  DisplayList* list = graphics_internal::current_list();
  if (list) {
    // A fill over the whole window hides everything before it: drop it, so
    // that a frame redrawn in place does not grow without end.
    const double wx_lo = std::fmin(list->x1, list->x2), wx_hi = std::fmax(list->x1, list->x2);
    const double wy_lo = std::fmin(list->y1, list->y2), wy_hi = std::fmax(list->y1, list->y2);
    // The corners may come in either order, hence the minimum and maximum on both sides of the
    // test.
    if (std::fmin(x1, x2) <= wx_lo && std::fmax(x1, x2) >= wx_hi && std::fmin(y1, y2) <= wy_lo &&
        std::fmax(y1, y2) >= wy_hi)
      list->items.clear();
  }
  Primitive p = graphics_internal::styled(Primitive::Kind::fill_rect);
  p.points = {{x1, y1}, {x2, y2}};
  graphics_internal::add(std::move(p), "GFILLRECT");
}

void GINO_F90_mp_GMOVETO2D(double x, double y) { kit().pen = {x, y}; }

void GINO_F90_mp_GLINETO2D(double x, double y) {
  Primitive p = graphics_internal::styled(Primitive::Kind::line);
  // The old pen position is the line's start, so it must be read before the next statement moves
  // the pen; successive calls thus chain into a path.
  p.points = {kit().pen, {x, y}};
  kit().pen = {x, y};
  graphics_internal::add(std::move(p), "GLINETO2D");
}

void GINO_F90_mp_GDRAWMARKER(int marker) {
  Primitive p = graphics_internal::styled(Primitive::Kind::markers);
  p.marker = marker;
  p.points = {kit().pen};
  graphics_internal::add(std::move(p), "GDRAWMARKER");
}

void GINO_F90_mp_GDRAWTEXT(std::string_view text) {
  Primitive p = graphics_internal::styled(Primitive::Kind::text);
  std::string_view t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  p.text = std::string(t);
  p.at = kit().pen;
  graphics_internal::add(std::move(p), "GDRAWTEXT");
}

// Measured in pixels with the painter's own font, then scaled: 100 pixels at 0.5 world units per
// pixel give 50.
double graphics_text_width(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  const double pixels = kit().char_points * kPixelsPerPoint;
  return painted_text_pixels(text, pixels) * graphics_internal::world_per_pixel_x();
}

void GINO_F90_mp_GFLUSHGRAPHICS() { graphics_internal::repaint(graphics_current_frame()); }

}  // namespace varnok
