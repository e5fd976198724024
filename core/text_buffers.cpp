#include "core/text_buffers.h"

namespace varnok {

std::string text_buffer;
std::string message_buffer;
std::string file_path;
std::string project_name;
std::string folder_buffer;
std::string start_folder;
std::string title_buffer;
std::string program_title;
std::string command_line;

void assign_cut(std::string& dst, std::string_view text, std::size_t cap) {
  dst.assign(text.substr(0, cap));
}

void set_message(std::string_view text) { assign_cut(message_buffer, text); }

void clear_text_buffers() {
  for (std::string* s : {&text_buffer, &message_buffer, &file_path, &project_name,
                         &folder_buffer, &start_folder, &title_buffer})
    s->clear();
}

std::string_view trim_right(std::string_view text) {
  const auto last = text.find_last_not_of(" \t\r\n");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trim(std::string_view text) {
  text = trim_right(text);
  const auto first = text.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace varnok
