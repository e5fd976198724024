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
#include <vector>

namespace varnok {

// What the chosen printer and font report, in device pixels.
struct PrintDevice {
  int offset_x = 0, offset_y = 0;  // physical offsets of the printable area
  int printable_width = 0, printable_height = 0;
  int dpi_x = 0, dpi_y = 0;  // pixels per inch
  double ay_height = 0.0;    // height of the text "Ay"
  double char_width = 0.0;   // advance of one character
};

// One printed line, drawn with its top at (x, y) of the printable area on
// page 1, 2, ...
struct PrintedLine {
  int page = 1;
  int x = 0, y = 0;
  std::string text;
};

// Lays out a text for a device; the caller owns the page layout.
using PrintLayoutFn = std::vector<PrintedLine> (*)(std::string_view text,
                                                  const PrintDevice& device);

// Prints `text` on the printer chosen in the print dialog, in the monospace
// font `font_family` ("Courier New" falls back to the system's monospace
// font) of font_points points, at the places `layout` gives. Returns the job
// number (1 or more), 0 when the dialog was cancelled, -2 when the dialog
// failed and -3 when the document could not be started.
int print_text(std::string_view doc_name, std::string_view text, std::string_view font_family,
               double font_points, PrintLayoutFn layout);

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
