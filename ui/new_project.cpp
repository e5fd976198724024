#include "ui/new_project.h"

#include <filesystem>
#include <string>

#include "core/text_buffers.h"
#include "platform/resource_dialog.h"
#include "ui/master_window.h"
#include "ui/program_start.h"
#include "ui/text_page.h"

namespace varnok {

void newproject() {
  // 1. Closing an open project comes with the project commands.
  create_text_window();
  init_project_data();
  // 2. The proposed file in the working folder, shown in the title.
  file_path = (std::filesystem::path(folder_buffer) / "New.vnk").string();
  title_buffer = std::string(trim_right(program_title)) + "  -  " + file_path;
  set_main_title(title_buffer, static_cast<int>(title_buffer.size()));
  // 3. How the project is made.
  DialogRecord dialog;
  if (!dialog_init(kNewProjectDialog, dialog)) return;
  const int closed_by = dialog_modal(dialog);
  dialog_uninit(dialog);
  if (closed_by != 1) return;
  // The six ways of making a project (components, characterization, E300
  // import, sample fluid, sCPA from a fluid, hydrates) come with their
  // dialogs; until then OK, like Cancel, leaves the program without a project.
}

}  // namespace varnok
