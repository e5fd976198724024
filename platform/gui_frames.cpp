// Graphics frames: the widgets the graphics kit's display lists are painted
// into.

#include "platform/gui_kit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/display_list.h"
#include "platform/frame_bridge.h"
#include "platform/graphics_paint.h"
#include "platform/gui_widgets.h"
#include "platform/vector_state.h"

namespace varnok {
namespace gui {
namespace {

// Paints display lists into widgets, passes clicks on as actions and copies a frame's picture to
// the clipboard. The handle ties the Qt widget to its record and its display list, so the events
// do little more than hand it on with a size or a position. A record holds two sets of limits,
// equal at creation: world stays as the scale of the whole picture, while bounds may be changed to
// choose the part that is copied.
class FrameWidget : public QWidget {
 public:
  int handle = 0;
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_display_list(painter, handle, width(), height());
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // Also the first event of a frame resized while its page was hidden.
    graphics_frame_resized(handle, width(), height());
  }
  void mousePressEvent(QMouseEvent* e) override {
    Widget* rec = gui::find(handle);
    if (rec && rec->code != 0 && e->button() == Qt::LeftButton)
      queue_action({.code = rec->code,
                    .widget = handle,
                    .pointer_x = int(e->position().x()),
                    .pointer_y = int(e->position().y())});
  }
};

}  // namespace

void repaint_frame(int frame) {
  // update() only asks for a repaint; Qt paints later and joins several requests into one.
  if (Widget* rec = find_kind(frame, {Kind::graphics_frame}))
    if (rec->w) rec->w->update();
}

}  // namespace gui

using namespace gui;

int GMCREATEGRAPHICSFRAME(int parent, int x, int y, int width, int height, double x1, double x2,
                          double y1, double y2, int, int, int, int, int code) {
  auto* frame = new FrameWidget(container_of(parent));
  frame->setAutoFillBackground(false);
  auto rec = placed(Kind::graphics_frame, parent, frame, x, y, width, height);
  rec->code = code;
  // The order x1, x2, y1, y2 is the one in which bounds and world are read by index below.
  double limits[4] = {x1, x2, y1, y2};
  std::copy(limits, limits + 4, rec->bounds);
  std::copy(limits, limits + 4, rec->world);
  int h = add(std::move(rec));
  // The handle is known only after add(); until then the widget's events would carry 0.
  frame->handle = h;
  Geometry g = to_pixels(x, y, width, height);
  graphics_frame_created(h, std::max(g.width, 0), std::max(g.height, 0));
  graphics_set_frame_limits(h, x1, x2, y1, y2);
  return h;
}

void GMACTIVATEGRAPHICSFRAME(int frame) {
  if (find_kind(frame, {Kind::graphics_frame})) graphics_frame_activated(frame);
}

void GMENQGRAPHICSFRAMEBOUNDS(int frame, double& x1, double& x2, double& y1, double& y2) {
  Widget* f = find_kind(frame, {Kind::graphics_frame});
  x1 = f ? f->bounds[0] : 0;
  x2 = f ? f->bounds[1] : 0;
  y1 = f ? f->bounds[2] : 0;
  y2 = f ? f->bounds[3] : 0;
}

// Neither repaints nor rescales the frame; the new bounds matter when the picture is copied.
void GMSETGRAPHICSFRAMEBOUNDS(int frame, double x1, double x2, double y1, double y2) {
  if (Widget* f = find_kind(frame, {Kind::graphics_frame})) {
    f->bounds[0] = x1;
    f->bounds[1] = x2;
    f->bounds[2] = y1;
    f->bounds[3] = y2;
  }
}

void GMCOPYGRAPHICSTOCLIPBOARD(int frame) {
  VectorStateGuard clean_on_return;
  Widget* f = find_kind(frame, {Kind::graphics_frame});
  if (!f || !f->w) return;
  QImage picture;
  if (!render_frame_image(frame, 0, 0, picture)) return;
  // The bounds cut the picture, in the frame's world coordinates (y upwards).
  double wx = f->world[1] - f->world[0], wy = f->world[3] - f->world[2];
  // A world without width or height gives no scale to divide by; the whole picture is then copied.
  if (wx != 0 && wy != 0) {
    int w = picture.width(), h = picture.height();
    // With a world from 0 to 100 and 500 pixels across, bounds of 20 to 60 give 100 and 300.
    int left = int(std::lround((f->bounds[0] - f->world[0]) / wx * w));
    int right = int(std::lround((f->bounds[1] - f->world[0]) / wx * w));
    // Rows count downwards, so the upper bound gives the top: 25 to 75 in a world of 0 to 100, 400
    // pixels high, gives top 100 and bottom 300.
    int top = int(std::lround((f->world[3] - f->bounds[3]) / wy * h));
    int bottom = int(std::lround((f->world[3] - f->bounds[2]) / wy * h));
    // Reversed bounds are put in order and the part beyond the picture falls away. If nothing is
    // left, the picture stays uncut.
    QRect cut = QRect(QPoint(left, top), QPoint(right, bottom)).normalized() & picture.rect();
    if (!cut.isEmpty()) picture = picture.copy(cut);
  }
  QApplication::clipboard()->setImage(picture);
}

}  // namespace varnok
