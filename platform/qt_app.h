// The one Qt application object of the process. Internal to platform/.
#pragma once

class QApplication;

namespace varnok {

// Creates the application on first use (offscreen in tests) and returns it.
QApplication* qt_app();

}  // namespace varnok
