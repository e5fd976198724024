/*
 * Finds the manuals and the web address and hands them to the desktop to open. The command
 * handlers turn a menu code into a manual or the web page, and a target that cannot be opened ends
 * in an information box.
 */
#include "ui/doc_commands.h"

#include <filesystem>
#include <system_error>

#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"
#include "project/registry_settings.h"
#include "stores/command_codes.h"

namespace varnok {

std::string manual_path(int which) {
  std::string folder = start_folder;
  int status = 0;
  get_start_dir_reg(folder, status);
  // For an all-blank folder the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  folder.erase(folder.find_last_not_of(' ') + 1);
  const char* name = which == 1 ? "man.pdf" : "man_ch.pdf";
  const std::filesystem::path in_start = std::filesystem::path(folder) / "doc" / name;
  // The manual is installed beside the program; the start folder is looked
  // at first, as before.
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing.
  if (std::filesystem::is_regular_file(in_start, error)) return in_start.string();
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = program.parent_path() / "doc" / name;
    if (std::filesystem::is_regular_file(beside, error)) return beside.string();
  }
  // Neither place has the manual: this path is returned so that open_manual can name it in its
  // message.
  return in_start.string();
}

void open_manual(int which) {
  const std::string path = manual_path(which);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    GMDISPLAYINFOBOX("Documentation", "The manual " + path + " was not found.");
    return;
  }
  if (!open_document(path))
    GMDISPLAYINFOBOX("Documentation", "No program was found to show the manual " + path + ".");
}

std::string web_page_address() {
  // Preset so that the default stands while no address is stored.
  std::string address = kDefaultWebPage;
  settings_get_text(kWebPageKey, kWebPageValue, address);
  return address;
}

void visit_website() {
  const std::string address = web_page_address();
  if (!open_web_page(address))
    GMDISPLAYINFOBOX("Web page", "No web browser was found to open " + address + ".");
}

void documentation_command(int code) { open_manual(code == kCmdDocumentationEn ? 1 : 2); }

void web_page_command(int /*code*/) { visit_website(); }

}  // namespace varnok
