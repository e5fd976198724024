// The resource-dialog module's record of a dialog while it is in use, shared
// by the module and its layout (dialog_layout.cpp); nothing outside
// platform/ includes it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_dialog.h"
#include "resources/dialog_templates.h"

namespace varnok::dialog_detail {

// Dialog units to pixels.
constexpr double kDialogUnitPixels = 1.5;

struct ControlState {
  const DialogControl* def = nullptr;
  std::string text;
  bool checked = false;
  bool enabled = true;
  int position = 0, min = 0, max = 100, small_step = 1, big_step = 10;
  std::vector<std::string> entries;
  std::vector<int> selected;  // entries, 1-based, in order
  DialogCallback callback = nullptr;
  QPointer<QWidget> widget;
};

struct DialogState {
  std::unique_ptr<DialogTemplate> tmpl;  // a copy: the record outlives a re-registration
  std::vector<ControlState> controls;
  QPointer<QDialog> dialog;
  bool running = false;  // modal or modeless, on show
  bool modeless = false;
  bool exited = false;
  bool placed = false;  // shown before: shown again where it was left
  QPoint place;
  int result = 2;
  int syncing = 0;  // the program sets a widget: its signals are not the user's
  int focus = 0;    // the control that takes the cursor on show (0: the first)
};

inline int to_px(int units) { return int(std::lround(units * kDialogUnitPixels)); }

// Places the controls and sizes the dialog so that every text shows whole.
void fit_texts(DialogState& d);

}  // namespace varnok::dialog_detail
