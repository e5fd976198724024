// The system's own boxes: the plain message box and the open and save file
// dialogs. In scripted mode the message box takes a message reply and the
// file dialogs a file answer from the script.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// Icons and buttons of the plain message box.
constexpr int PLAIN_ICON_NONE = 0;
constexpr int PLAIN_ICON_ERROR = 1;
constexpr int PLAIN_ICON_QUESTION = 2;
constexpr int PLAIN_ICON_EXCLAMATION = 3;
constexpr int PLAIN_ICON_INFORMATION = 4;
constexpr int PLAIN_BUTTONS_OK = 0;
constexpr int PLAIN_BUTTONS_OK_CANCEL = 1;
constexpr int PLAIN_BUTTONS_YES_NO = 3;
constexpr int PLAIN_BUTTONS_YES_NO_CANCEL = 4;

// Returns the reply as the kit's boxes do: 4 OK, 6 Yes, 1 Cancel, 7 No.
int plain_message_box(std::string_view title, std::string_view text, int icon, int buttons);

// While one lives, a box with OK alone whose title and text were already
// shown is not shown again (a search that repeats a check warns once).
struct repeated_boxes_once {
  repeated_boxes_once();
  ~repeated_boxes_once();
  repeated_boxes_once(const repeated_boxes_once&) = delete;
  repeated_boxes_once& operator=(const repeated_boxes_once&) = delete;
};

// filter: description and pattern pairs joined by "|" ("E300 Files|*.data|All
// Files|*.*"); default_extension is added to a name typed without one; path is
// in (the proposed name) and out. Returns 0 when a file was chosen, -1 when
// the user cancelled. The open dialog asks that the folder exist.
int open_file_dialog(std::string_view title, std::string_view filter,
                     std::string_view default_extension, std::string& path);
int save_file_dialog(std::string_view title, std::string_view filter,
                     std::string_view default_extension, std::string& path);

}  // namespace varnok
