// The program-wide text buffers and their capacities.
//
// Texts are kept trimmed in memory; a capacity is applied where a text is
// stored into a buffer (assign_cut), never by padding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok {

inline constexpr std::size_t kTextBufferLen = 50000;   // report and message texts
inline constexpr std::size_t kProgramTitleLen = 25;
inline constexpr std::size_t kCommandLineLen = 240;
inline constexpr std::size_t kNameLen = 50;            // component, gas and log titles
inline constexpr std::size_t kLogTextLen = 20000;      // one results-log text
inline constexpr std::size_t kReportLimit = 32768;     // longer reports become "Output to large"

// The shared message text of a calculation that failed inside the models.
inline constexpr char kCalculationErrorText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";

extern std::string text_buffer;     // report and "Text output" page text
extern std::string message_buffer;  // the shared message text of a failing routine
extern std::string file_path;       // path of the open project
extern std::string project_name;    // file name of the open project
extern std::string folder_buffer;   // working folder
extern std::string start_folder;    // the settings' "start dir"
extern std::string title_buffer;    // scratch for window and dialog titles
extern std::string program_title;   // " Varnok v3.0"
extern std::string command_line;    // first program argument, at most 240 characters

// Stores text into dst, cut at cap characters.
void assign_cut(std::string& dst, std::string_view text, std::size_t cap = kTextBufferLen);

// Sets the shared message text (cut at its capacity).
void set_message(std::string_view text);

// Blanks the buffers that init_program resets.
void clear_text_buffers();

// Text without trailing blanks, as a fixed-width field is read back.
std::string_view trim_right(std::string_view text);
// Text without trailing blanks (line feeds and other characters stay).
inline std::string_view trim_blanks(std::string_view text) {
  const std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : text.substr(0, n + 1);
}
// Text without leading and trailing blanks.
std::string_view trim(std::string_view text);

}  // namespace varnok
