// Services of the desktop: printing a text, the clipboard, and opening a
// document or a web page. Nothing here starts a shell or a command line.
//
// Scripted mode (platform/script.h): the print dialog takes a print_answer
// item (reply 1 prints to a PDF at its path, 0 cancels), and each print and
// open request is recorded in the transcript ("print", "print_cancelled",
// "open") instead of reaching a printer or another program.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// Layout of a printed text page.
struct PrintLayout {
  double margin_inch = 0.5;  // left and top
  int tab_stop = 4;          // columns
  int max_line = 512;        // characters kept of a line
  double font_points = 10.0;
};

// A line as printed: tabs expanded to the next tab stop, cut at max_line
// characters; an empty line prints as one blank.
std::string print_line(std::string_view line, const PrintLayout& layout = {});

// Prints the lines of `text` ('\n' ends a line) on the printer chosen in the
// print dialog, in the monospace font `font_family` ("Courier New" falls back
// to the system's monospace font), wrapping long lines and breaking pages.
// Returns the job number (1 or more), 0 when the dialog was cancelled, -2
// when the dialog failed and -3 when the document could not be started.
int print_text(std::string_view doc_name, std::string_view text,
               std::string_view font_family = "Courier New", const PrintLayout& layout = {});

// The clipboard.
void copy_text_to_clipboard(std::string_view text);
// The frame's picture at its own size; false when the frame does not exist.
bool copy_frame_to_clipboard(int frame);
std::string clipboard_text();
bool clipboard_has_image();

// Opens a local document with its desktop application, or an http or https
// address in the web browser. False when it cannot be opened (or the address
// is not a web address).
bool open_document(std::string_view path);
bool open_web_page(std::string_view url);

}  // namespace varnok
