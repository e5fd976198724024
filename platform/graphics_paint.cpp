/*
 * Paints a frame's display list with Qt, on a widget's painter or into an image that can be read
 * back as pixels or saved as PNG. Each path goes through paint_display_list, which clears the
 * background, builds a Mapper from the list's world limits to the pixel size asked for, and draws
 * the items in list order, so later ones cover earlier ones. Character heights arrive in world
 * units and are multiplied by the Mapper's scale, so texts and markers grow with the picture,
 * while default line widths stay fixed in pixels. Text measuring shares font_for with the
 * painting, so both use the same font.
 */
#include "platform/graphics_paint.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "platform/display_list.h"
#include "platform/qt_app.h"
#include "platform/vector_state.h"

namespace varnok {
namespace {

// Must match the chart kit's layout of ticks and labels.
constexpr double kTick = 0.5;
// Space between the end of a tick and its label, in character heights like kTick.
constexpr double kLabelGap = 0.3;
constexpr double kLimit = 1e5;  // pixels; far outside any frame

// The colour is packed as 0xRRGGBB: red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
QColor colour_of(int index) {
  const unsigned int rgb = graphics_colour_rgb(index);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Holds a reference to the list, so it must not outlive it; paint_display_list makes a new one for
// each painting.
class Mapper {
 public:
  Mapper(const DisplayList& list, int width, int height)
      : list_(list), width_(width), height_(height) {}

  QPointF operator()(const WorldPoint& p) const {
    const double x = (p.x - list_.x1) / (list_.x2 - list_.x1) * width_;
    // World y grows upwards and pixel y downwards, hence the subtraction from the height. With
    // limits 0 to 100 and a height of 200, y = 25 lands at 200 - 50 = 150.
    const double y = height_ - (p.y - list_.y1) / (list_.y2 - list_.y1) * height_;
    return {std::clamp(x, -kLimit, kLimit), std::clamp(y, -kLimit, kLimit)};
  }
  // Pixels per world unit.
  double sx() const { return width_ / std::fabs(list_.x2 - list_.x1); }
  // Absolute value, so that limits given in descending order still yield a positive text height.
  double sy() const { return height_ / std::fabs(list_.y2 - list_.y1); }

 private:
  const DisplayList& list_;
  int width_, height_;
};

QPen pen_for(const Primitive& p, double width) {
  QPen pen(colour_of(p.colour));
  pen.setWidthF(width);
  pen.setCapStyle(Qt::FlatCap);
  switch (p.dash) {
    case 0:
      pen.setStyle(Qt::SolidLine);
      break;
    case 1:
      pen.setStyle(Qt::DotLine);
      break;
    case 2:
      pen.setStyle(Qt::DashLine);
      break;
    case 3:
      pen.setStyle(Qt::DashDotLine);
      break;
    case 4:
      // Qt counts dash lengths in pen widths: a pen 2 pixels wide gets dashes of 16 pixels and
      // gaps of 8.
      pen.setDashPattern({8.0, 4.0});
      break;
    // Any style outside 0 to 4 ends here, so an unknown number still gives a visible line.
    default:
      pen.setStyle(Qt::DashDotDotLine);
      break;
  }
  return pen;
}

QFont font_for(double pixel_height) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Qt takes whole pixel sizes above zero, so the height is rounded and kept at 1 or more: 15.6
  // becomes 16 and 0.2 becomes 1.
  font.setPixelSize(std::max(1, int(std::lround(pixel_height))));
  return font;
}

// Draws the text around the point at. The alignment offsets are applied after the translation and
// rotation, so they run along and across the text itself, and a rotated label still turns about
// its anchor point.
void draw_text(QPainter& painter, const QString& text, QPointF at, double pixel_height,
               TextAlign align, bool vertical_centre, double angle, const QColor& colour) {
  if (text.isEmpty()) return;
  const QFont font = font_for(pixel_height);
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text);
  double dx = 0.0;
  if (align == TextAlign::centre) dx = -0.5 * w;
  if (align == TextAlign::right) dx = -w;
  // drawText places the baseline, so centring moves it down by half of ascent minus descent. With
  // ascent 12 and descent 4 it moves 4 pixels, and the text then reaches 8 pixels above and 8
  // below the point. Without centring the point lies on the baseline.
  const double dy = vertical_centre ? 0.5 * (metrics.ascent() - metrics.descent()) : 0.0;
  painter.save();
  painter.setFont(font);
  painter.setPen(colour);
  painter.translate(at);
  painter.rotate(-angle);  // anticlockwise on the screen
  painter.drawText(QPointF(dx, dy), text);
  painter.restore();
}

// Draws one marker centred on c, with size as its full width in pixels. The pen and brush changes
// are undone at the end, so a filled marker does not leave its brush to the next one.
void draw_marker(QPainter& painter, QPointF c, double size, int marker, const QColor& colour) {
  const double r = 0.5 * size;
  painter.save();
  painter.setPen(QPen(colour, 1.5));
  painter.setBrush(Qt::NoBrush);
  switch (marker) {
    case 0:
      painter.setBrush(colour);
      painter.drawEllipse(c, r, r);
      break;
    case 1:
      painter.setBrush(colour);
      // The dot has a fixed radius and ignores size, so it stays small at large character sizes.
      painter.drawEllipse(c, 1.5, 1.5);
      break;
    case 2:
      painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
      painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
      break;
    case 3:
      painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
      painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
      // The diagonal arms use 0.7 of r in each direction, about 0.99 r in length, so all the arms
      // of the asterisk look equally long.
      painter.drawLine(QPointF(c.x() - 0.7 * r, c.y() - 0.7 * r),
                       QPointF(c.x() + 0.7 * r, c.y() + 0.7 * r));
      painter.drawLine(QPointF(c.x() - 0.7 * r, c.y() + 0.7 * r),
                       QPointF(c.x() + 0.7 * r, c.y() - 0.7 * r));
      break;
    case 4:
      painter.drawEllipse(c, r, r);
      break;
    case 5:
      painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
      painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
      break;
    case 6:
      painter.drawRect(QRectF(c.x() - r, c.y() - r, size, size));
      break;
    case 7:
      // Without a pen the filled square covers exactly size by size; the outlined one extends by
      // half its line width on each side.
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawRect(QRectF(c.x() - r, c.y() - r, size, size));
      break;
    case 8:
      painter.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + r),
                                     QPointF(c.x() - r, c.y() + r)}));
      break;
    // Draws the diamond, for marker 9 and for any number without a case of its own.
    default:
      painter.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y()),
                                     QPointF(c.x(), c.y() + r), QPointF(c.x() - r, c.y())}));
      break;
  }
  painter.restore();
}

// Draws the axis line, then a tick and a label for each entry of p.ticks. The caller has checked
// that p.points holds at least two points.
void draw_axis(QPainter& painter, const Primitive& p, const Mapper& map) {
  painter.setPen(pen_for(p, 1.0));
  painter.drawLine(map(p.points[0]), map(p.points[1]));
  // Offsets across the axis are in character heights of the axis's own
  // direction: y units for an x axis, x units for a y axis.
  const bool x_axis = p.axis == 1;
  const double across = x_axis ? p.char_height : p.char_width;
  // Moves a tick's point off the axis in world units. A positive side means up for an x axis and
  // left for a y axis, which is why x is subtracted.
  auto shifted = [&](const WorldPoint& at, int side, double amount) {
    WorldPoint q = at;
    if (x_axis)
      q.y += side * amount * across;
    else
      q.x -= side * amount * across;
    return q;
  };
  const double pixel_height = p.char_height * map.sy();
  const QColor colour = colour_of(p.colour);
  for (const AxisTick& t : p.ticks) {
    painter.setPen(pen_for(p, 1.0));
    painter.drawLine(map(t.at), map(shifted(t.at, p.tick_side, kTick)));
    if (x_axis) {
      // The label is centred vertically on its point, so half a character height is added to keep
      // the gap clear. With a height of 10 units the tick ends at 5 and the label's centre lies at
      // 5 + 3 + 5 = 13.
      const WorldPoint at = shifted(t.at, p.label_side, kTick + kLabelGap + 0.5);
      draw_text(painter, QString::fromStdString(t.label), map(at), pixel_height, TextAlign::centre,
                true, 0.0, colour);
    } else {
      const WorldPoint at = shifted(t.at, p.label_side, kTick + kLabelGap);
      draw_text(painter, QString::fromStdString(t.label), map(at), pixel_height,
                p.label_side > 0 ? TextAlign::right : TextAlign::left, true, 0.0, colour);
    }
  }
}

void draw_primitive(QPainter& painter, const Primitive& p, const Mapper& map) {
  switch (p.kind) {
    case Primitive::Kind::fill_rect: {
      if (p.points.size() < 2) return;
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour_of(p.colour));
      // The flipped y axis can give the rectangle a negative height, and the corners may come in
      // any order; normalized() makes both sides positive.
      painter.drawRect(QRectF(map(p.points[0]), map(p.points[1])).normalized());
      painter.setBrush(Qt::NoBrush);
      return;
    }
    case Primitive::Kind::line:
    case Primitive::Kind::polyline: {
      QPolygonF poly;
      for (const WorldPoint& w : p.points) poly << map(w);
      // Default widths in pixels, used only when the Primitive carries no pen width of its own.
      const double width = p.kind == Primitive::Kind::polyline ? 2.0 : 1.0;
      painter.setPen(pen_for(p, p.pen_width > 0.0 ? p.pen_width : width));
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(poly);
      return;
    }
    case Primitive::Kind::markers: {
      // A character height of 20 pixels gives markers of 12; the floor of 3 keeps them visible in
      // a small picture.
      const double size = std::max(3.0, 0.6 * p.char_height * map.sy());
      for (const WorldPoint& w : p.points)
        draw_marker(painter, map(w), size, p.marker, colour_of(p.colour));
      return;
    }
    case Primitive::Kind::text:
      draw_text(painter, QString::fromStdString(p.text), map(p.at), p.char_height * map.sy(),
                p.align, p.vertical_centre, p.angle, colour_of(p.colour));
      return;
    case Primitive::Kind::axis:
      if (p.points.size() >= 2) draw_axis(painter, p, map);
      return;
    case Primitive::Kind::grid: {
      painter.setPen(pen_for(p, 1.0));
      // Points are taken in pairs, each pair one grid line; an odd point at the end is left out.
      for (std::size_t i = 0; i + 1 < p.points.size(); i += 2)
        painter.drawLine(map(p.points[i]), map(p.points[i + 1]));
      return;
    }
  }
}

}  // namespace

void paint_display_list(QPainter& painter, int frame, int width, int height) {
  if (width <= 0 || height <= 0) return;
  painter.save();
  // Done before the list is looked up, so a frame without one still shows an empty background.
  painter.fillRect(QRect(0, 0, width, height), colour_of(0));
  if (const DisplayList* list = display_list(frame)) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(QRect(0, 0, width, height));
    const Mapper map(*list, width, height);
    for (const Primitive& p : list->items) draw_primitive(painter, p, map);
  }
  painter.restore();
}

// Expects the height in pixels, not points or world units. font_for rounds it to a whole pixel
// size, so the width does not grow evenly with small changes of height.
double painted_text_pixels(std::string_view text, double pixel_height) {
  if (text.empty()) return 0.0;
  qt_app();  // fonts need the application object
  const QFontMetricsF metrics(font_for(pixel_height));
  return metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool render_frame_image(int frame, int width, int height, QImage& image) {
  VectorStateGuard clean_on_return;
  const DisplayList* list = display_list(frame);
  if (!list) return false;
  // Each dimension falls back to the frame's own by itself, so asking for 800 by 0 keeps the
  // frame's height and stretches the picture across.
  if (width <= 0) width = list->width;
  if (height <= 0) height = list->height;
  qt_app();  // fonts need the application object
  image = QImage(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  paint_display_list(painter, frame, width, height);
  return true;
}

// Fills rgb row by row from the top, the pixel at x, y being at y * out_width + x. In a picture 4
// wide, x = 1 and y = 2 is element 9. When the frame has no display list, the outputs are left
// untouched.
bool render_frame_pixels(int frame, int width, int height, std::vector<unsigned int>& rgb,
                         int& out_width, int& out_height) {
  QImage image;
  if (!render_frame_image(frame, width, height, image)) return false;
  out_width = image.width();
  out_height = image.height();
  rgb.resize(std::size_t(out_width) * std::size_t(out_height));
  for (int y = 0; y < out_height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The 32-bit format keeps 0xFF in the top byte; the mask removes it and leaves 0xRRGGBB.
    for (int x = 0; x < out_width; ++x) rgb[std::size_t(y) * out_width + x] = row[x] & 0xFFFFFFu;
  }
  return true;
}

// Returns 0 when saved, 1 when the frame has no display list and 2 when the file could not be
// written.
int save_frame_png(int frame, const std::string& path, int width, int height) {
  QImage image;
  if (!render_frame_image(frame, width, height, image)) return 1;
  return image.save(QString::fromStdString(path), "PNG") ? 0 : 2;
}

}  // namespace varnok
