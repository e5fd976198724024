#include "ui/clipboard_commands.h"

#include <filesystem>

#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/system_dialogs.h"
#include "stores/main_widgets.h"

namespace varnok {

std::string text_file_path;

namespace {

bool on_view(int page) {
  if (page == 0) return false;
  WidgetInfo info;
  GMENQWIDGETINFO(page, info);
  return info.on_view == 1;
}

// The picture is taken with the bounds moved in by 50 on each side; the
// frame gets its own bounds back, so repeated copies give the same picture.
void copy_chart(int frame) {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  GMENQGRAPHICSFRAMEBOUNDS(frame, x1, x2, y1, y2);
  GMSETGRAPHICSFRAMEBOUNDS(frame, x1 + kCopyBoundsInset, x2 - kCopyBoundsInset,
                           y1 + kCopyBoundsInset, y2 - kCopyBoundsInset);
  GMCOPYGRAPHICSTOCLIPBOARD(frame);
  GMSETGRAPHICSFRAMEBOUNDS(frame, x1, x2, y1, y2);
}

}  // namespace

void edit_copy(int /*code*/) {
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  const std::pair<int, int> grids[] = {{tabs.crit_page, tabs.crit_grid},
                                       {tabs.kij_page, tabs.kij_grid},
                                       {tabs.oil_page, tabs.oil_grid},
                                       {tabs.gas_page, tabs.gas_grid},
                                       {tabs.water_page, tabs.water_grid}};
  for (const auto& [page, grid] : grids) {
    if (!on_view(page)) continue;
    if (grid != 0) GMCOPYTEXTTOCLIPBOARD(grid);
    return;
  }
  if (on_view(tabs.text_page)) {
    if (tabs.text_field != 0) GMCOPYTEXTTOCLIPBOARD(tabs.text_field);
    return;
  }
  const int graphics = on_view(tabs.graphics_page_1)   ? tabs.graphics_frame_1
                       : on_view(tabs.graphics_page_2) ? tabs.graphics_frame_2
                                                       : -1;
  if (graphics >= 0) {
    if (graphics != 0) copy_chart(graphics);
    return;
  }
  for (int k = 1; k <= kCopiedResultPages; ++k) {
    const int frame = main_widgets.result_frames(k);
    if (frame != 0 && on_view(main_widgets.result_widgets(k))) GMCOPYGRAPHICSTOCLIPBOARD(frame);
  }
}

void save_text_file(int /*code*/) {
  std::string path =
      folder_buffer.empty() ? std::string() : (std::filesystem::path(folder_buffer) / "").string();
  if (save_file_dialog("Save text as ", "Text Files|*.txt|All Files|*.*", "txt", path) != 0) return;
  std::filesystem::path chosen(path);
  if (!chosen.has_extension()) chosen += ".txt";
  if (chosen.is_relative() && !folder_buffer.empty())
    chosen = std::filesystem::path(folder_buffer) / chosen;
  text_file_path = chosen.string();
  int status = -1;
  if (text_file_path.size() <= kTextPathCap)
    GMSAVETEXTTOFILE(main_widgets.tabs.text_field, text_file_path, status);
  if (status != 0) GMDISPLAYINFOBOX("Error", "Could not write the text file " + text_file_path);
}

}  // namespace varnok
