// "Calculation in progress": a modeless window with a line of text and a bar
// that the long runs without a progress dialog of their own (the simulation
// of stored experiments, the regression of selected data, the Psat match)
// show while they compute, so that the program does not look hung.
#pragma once

#include <string_view>

namespace varnok {

inline constexpr int kWorkProgressDialogId = 237;
inline constexpr int kWorkProgressText = 1131;
inline constexpr int kWorkProgressBar = 1132;

// Shows the window with text; steps is the length of the bar (0 or less: a
// run whose length is not known, shown as a busy bar). A window already open
// is reused.
void open_work_progress(std::string_view text, int steps);
// Steps done so far and the text to show; nothing when no window is open.
void step_work_progress(int done, std::string_view text);
void close_work_progress();
bool work_progress_open();

// Opens the window for a scope and closes it on every way out; a scope
// inside another one leaves the outer window to close it.
class work_progress_scope {
 public:
  work_progress_scope(std::string_view text, int steps);
  ~work_progress_scope();
  work_progress_scope(const work_progress_scope&) = delete;
  work_progress_scope& operator=(const work_progress_scope&) = delete;

 private:
  bool opened_ = false;
};

}  // namespace varnok
