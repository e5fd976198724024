// "Select grouping of components": the user assigns every component of the
// fluid to one of the groups 1..ncomp, which the lumping then replaces by
// one pseudo-component each.
#pragma once

#include "characterization/lumping.h"
#include "core/arrays.h"

namespace varnok {

// lump_groups (characterization/lumping.h) is kept for the whole run and
// refilled by each accepted grouping.

// Action codes of the form.
inline constexpr int kLumpOk = 20;
inline constexpr int kLumpCancel = -1;
inline constexpr int kLumpClearAll = 30;
inline constexpr int kLumpClose = 5;  // the box's close request

// The widgets of the form shown last (stale handles once it is closed).
struct lump_form_widgets {
  int box = 0, tab_box = 0, page = 0;
  Mat<int, 40, 40> toggles{};  // (component, group)
};
extern lump_form_widgets lump_form;

enum class lump_check { ok, not_all_selected, empty_group };

// The checks of "Ok" on a grouping of n components: each component in
// exactly one group, and the used groups numbered 1, 2, 3, ... without gaps.
lump_check check_lump_groups(const Mat<int, 40, 40>& groups, int n);

// status out: 0 "Ok" with a valid grouping (lump_groups filled), -1
// cancelled (lump_groups unchanged). Sets fluid.eos_model to eos_code.
void lump_fluid(int& status);

}  // namespace varnok
