#include "stores/text_page.h"

#include <algorithm>
#include <string>

#include "platform/gui_kit.h"
#include "stores/main_widgets.h"

namespace varnok {

namespace {

// The field's size on its page: the tab box less the page margins of 10
// pixels, the frame and the row of tabs, so that report tables show whole.
void field_size(int& width, int& height) {
  WidgetProp box;
  GMENQWIDGETPROP(main_widgets.tabs.tab_box, box);
  width = std::max(500, box.width - 26);
  height = std::max(400, box.height - 60);
}

}  // namespace

void create_text_window() {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  int width = 0, height = 0;
  field_size(width, height);
  tabs.text_field = GMCREATETEXTENTRY(tabs.text_page, 10, 10, width, height, "",
                                      static_cast<int>(kTextFieldCap), GTEXT_MULTILINE);
}

void fit_text_window() {
  const int field = main_widgets.tabs.text_field;
  if (field == 0) return;
  WidgetProp prop;
  GMENQWIDGETPROP(field, prop);
  field_size(prop.width, prop.height);
  GMSETWIDGETPROP(field, prop);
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
    GMSETSELECTEDTEXTRANGE(field, 0, 0);  // the top, nothing selected
}

}  // namespace varnok
