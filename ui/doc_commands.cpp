#include "ui/doc_commands.h"

#include <filesystem>
#include <system_error>

#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"
#include "project/registry_settings.h"

namespace varnok {

std::string manual_path(int which) {
  std::string folder = start_folder;
  int status = 0;
  get_start_dir_reg(folder, status);
  folder.erase(folder.find_last_not_of(' ') + 1);
  return (std::filesystem::path(folder) / "doc" / (which == 1 ? "man.pdf" : "man_ch.pdf")).string();
}

void open_manual(int which) {
  const std::string path = manual_path(which);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    GMDISPLAYINFOBOX("Documentation", "The manual " + path + " was not found.");
    return;
  }
  open_document(path);
}

std::string web_page_address() {
  std::string address = kDefaultWebPage;
  settings_get_text(kWebPageKey, kWebPageValue, address);
  return address;
}

void visit_website() { open_web_page(web_page_address()); }

void documentation_command(int code) { open_manual(code == 280 ? 1 : 2); }

void web_page_command(int /*code*/) { visit_website(); }

}  // namespace varnok
