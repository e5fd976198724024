#include "platform/window_snapshot.h"

#include <QPixmap>
#include <QWidget>

#include "platform/gui_widgets.h"
#include "platform/vector_state.h"

namespace varnok {

bool save_window_snapshot(int widget, std::string_view png_path) {
  VectorStateGuard clean_on_return;
  gui::Widget* rec = gui::find(widget);
  if (!rec || !rec->w) return false;
  QWidget* w = rec->w;
  // A hidden window has no layout yet: lay it out at its own size first.
  if (!w->isVisible()) w->ensurePolished();
  const QPixmap picture = w->grab();
  return !picture.isNull() && picture.save(gui::qs(png_path), "PNG");
}

}  // namespace varnok
