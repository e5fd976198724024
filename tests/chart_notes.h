// The notes the envelope chart draws where a line ends short, read from the
// frame's display list: each its red texts after " The line ends here:".
#pragma once

#include <string>
#include <vector>

#include "platform/display_list.h"
#include "stores/main_widgets.h"

namespace varnok::testing {

struct drawn_end_note {
  std::string text;                     // its lines joined
  std::vector<const Primitive*> lines;  // its texts, in drawing order
};

// The notes of the chart's frame, in drawing order.
inline std::vector<drawn_end_note> drawn_end_notes() {
  std::vector<drawn_end_note> notes;
  const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
  if (list == nullptr) return notes;
  bool in_note = false;
  for (const Primitive& p : list->items) {
    if (p.kind != Primitive::Kind::text) continue;
    if (p.text.rfind(" The line ends here:", 0) == 0) {
      notes.emplace_back();
      in_note = true;
    }
    if (!in_note || p.colour != 2) {
      in_note = false;
      continue;
    }
    notes.back().text += p.text;
    notes.back().lines.push_back(&p);
  }
  return notes;
}

}  // namespace varnok::testing
