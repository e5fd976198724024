#include "platform/qt_app.h"

#include <QApplication>

#include <clocale>

#include "platform/vector_state.h"

namespace varnok {

QApplication* qt_app() {
  VectorStateGuard clean_on_return;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static int argc = 1;
  static char name[] = "varnok";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  // Qt takes the C library's locale from the environment; the numbers in
  // files, dialogs and charts and the status date are always written and
  // read with a point and English month names.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "C");
  return app;
}

}  // namespace varnok
