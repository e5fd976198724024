#include "stores/text_page.h"

#include <algorithm>
#include <string>

#include "platform/gui_kit.h"
#include "stores/main_widgets.h"

namespace varnok {

void create_text_window() {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  tabs.text_field = GMCREATETEXTENTRY(tabs.text_page, 10, 10, 500, 400, "",
                                      static_cast<int>(kTextFieldCap), GTEXT_MULTILINE);
}

void set_text_window(std::string_view text, int mode, int length) {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  if (tabs.text_field == 0) create_text_window();
  const int field = tabs.text_field;

  std::size_t n = 0;
  if (mode != 0 && length > 0)
    n = std::min({static_cast<std::size_t>(length), text.size(), kTextFieldCap});
  const std::string shown(text.substr(0, n));
  GMSETTEXTSETTING(field, shown);

  // The whole text in the monospace report font; bold off, a 720-twip
  // (half-inch) left indent as the reports were laid out for.
  GMSETSELECTEDTEXTRANGE(field, 0, static_cast<int>(shown.size()) + 1);
  FontAttribs font;
  GMENQFONTATTRIBS(field, font);
  font.name = "Courier New";
  font.size = 11;
  font.bold = 0;
  font.paragraph = 720;
  GMSETFONTATTRIBS(field, font);
  GMSETSELECTEDTEXTRANGE(field, 0, 0);

  if (mode == -1)
    GMSETSELECTEDTEXTRANGE(field, 99999, 100000);
  else if (mode == -2)
    GMSETSELECTEDTEXTRANGE(field, 0, 1);
}

}  // namespace varnok
