// The graphics kit: pen, colours, dash styles, character size, fills and
// markers drawn into the current graphics frame (see display_list.h). World
// coordinates are the frame's: x from left to right, y upwards; a frame made
// with the limits 1..w and 1..h has one world unit per pixel.
//
// Colour indices: 0 white, 1 black, 2 red, 3 orange, 4 yellow, 5 green,
// 6 cyan, 7 blue, 8 magenta, 9 brown, 10 white (background fill), 11 to 40
// further distinct colours (14 is a very light grey). Dash styles: 0 solid,
// 1 dotted, 2 dashed, 3 dash-dot, 4 long dashes. Markers: 0 filled circle,
// 1 dot, 2 plus, 3 asterisk, 4 circle, 5 cross, 6 square, 7 filled square,
// 8 triangle, 9 diamond. Errors (no current frame, bad values) go to the
// error file while the trap is on.
#pragma once

#include <string_view>

namespace varnok {

struct CharAttribs {
  double width = 0.0;   // character cell width, world units
  double height = 0.0;  // character height, world units
};

void GINO_F90_mp_GOPENGINO();
void GINO_F90_mp_GCLOSEGINO();
// Drawing goes into the widget kit's graphics frames (the only driver here).
void GINO_F90_mp_GGUIWIN();
void GINO_F90_mp_GSETERRORTRAP(int trap);  // 1 on
void GINO_F90_mp_GSETERRORFILENAME(std::string_view path);
void GINO_F90_mp_GSETMAXERRORLIMIT(int limit);  // -1 no limit

void GINO_F90_mp_GSETLINECOLOUR(int colour);
void GINO_F90_mp_GSETBROKENLINE(int style);
// Width of the lines drawn after it, pixels; 0 or less: each kind's default.
void GINO_F90_mp_GSETLINEWIDTH(double pixels);
void GINO_F90_mp_GSETCHARSIZEPOINT_INT(int points);
void GINO_F90_mp_GSETCHARSIZEPOINT(double points);
void GINO_F90_mp_GENQCHARATTRIBS(double& width, double& height);
void GINO_F90_mp_GENQCHARATTRIBS(CharAttribs& attribs);

// Rectangle between two corners, filled in the line colour. A fill that
// covers the whole frame clears what was drawn before it.
void GINO_F90_mp_GFILLRECT(double x1, double y1, double x2, double y2, int fill, int edge);
void GINO_F90_mp_GMOVETO2D(double x, double y);
void GINO_F90_mp_GLINETO2D(double x, double y);
// Marker at the pen position, sized by the character height.
void GINO_F90_mp_GDRAWMARKER(int marker);
// Text starting at the pen position, trailing blanks dropped.
void GINO_F90_mp_GDRAWTEXT(std::string_view text);
// Shows what was drawn into the current frame.
void GINO_F90_mp_GFLUSHGRAPHICS();

// Width of a text at the current character size, in the current frame's
// world units, as the frame paints it at its own size; trailing blanks do
// not count.
double graphics_text_width(std::string_view text);

// Short names.
inline void GOPENGINO() { GINO_F90_mp_GOPENGINO(); }
inline void GCLOSEGINO() { GINO_F90_mp_GCLOSEGINO(); }
inline void GGUIWIN() { GINO_F90_mp_GGUIWIN(); }
inline void GSETERRORTRAP(int trap) { GINO_F90_mp_GSETERRORTRAP(trap); }
inline void GSETERRORFILENAME(std::string_view path) { GINO_F90_mp_GSETERRORFILENAME(path); }
inline void GSETMAXERRORLIMIT(int limit) { GINO_F90_mp_GSETMAXERRORLIMIT(limit); }
inline void GSETLINECOLOUR(int colour) { GINO_F90_mp_GSETLINECOLOUR(colour); }
inline void GSETBROKENLINE(int style) { GINO_F90_mp_GSETBROKENLINE(style); }
inline void GSETLINEWIDTH(double pixels) { GINO_F90_mp_GSETLINEWIDTH(pixels); }
inline void GSETCHARSIZEPOINT_INT(int points) { GINO_F90_mp_GSETCHARSIZEPOINT_INT(points); }
inline void GSETCHARSIZEPOINT(double points) { GINO_F90_mp_GSETCHARSIZEPOINT(points); }
inline void GENQCHARATTRIBS(double& width, double& height) {
  GINO_F90_mp_GENQCHARATTRIBS(width, height);
}
inline void GENQCHARATTRIBS(CharAttribs& attribs) { GINO_F90_mp_GENQCHARATTRIBS(attribs); }
inline void GFILLRECT(double x1, double y1, double x2, double y2, int fill, int edge) {
  GINO_F90_mp_GFILLRECT(x1, y1, x2, y2, fill, edge);
}
inline void GMOVETO2D(double x, double y) { GINO_F90_mp_GMOVETO2D(x, y); }
inline void GLINETO2D(double x, double y) { GINO_F90_mp_GLINETO2D(x, y); }
inline void GDRAWMARKER(int marker) { GINO_F90_mp_GDRAWMARKER(marker); }
inline void GDRAWTEXT(std::string_view text) { GINO_F90_mp_GDRAWTEXT(text); }
inline void GFLUSHGRAPHICS() { GINO_F90_mp_GFLUSHGRAPHICS(); }

}  // namespace varnok
