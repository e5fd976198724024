// Commands that hand the window's content to the system: "Copy" puts the
// visible tab page on the clipboard, "Save text to file" writes the "Text
// output" page to a text file. Neither changes project data.
#pragma once

#include <string>

namespace varnok {

inline constexpr int kCopiedResultPages = 50;
inline constexpr double kCopyBoundsInset = 50.0;  // frame bounds moved in while copying
inline constexpr std::size_t kTextPathCap = 512;

// The path chosen by the last "Save text to file".
extern std::string text_file_path;

void edit_copy(int code);
void save_text_file(int code);

}  // namespace varnok
