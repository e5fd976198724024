// Printing the "Text output" page: the page layout (margins, tab stops, the
// line cut, wrapping and page breaks) and the "Print" command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system_services.h"

namespace varnok {

inline constexpr std::size_t kPrintTextCap = 50000;  // characters taken from the field
inline constexpr std::size_t kPrintFontNameCap = 32;

struct PrintGeometry {
  int left = 0, top = 0;  // margins
  int line_height = 0;
  int last_line = 0;  // the last y at which a line still starts on the page
  int text_width = 0;
};

PrintGeometry print_geometry(const PrintDevice& device);
// The printed lines of text ('\n' ends a line): each line cut at 512
// characters, tabs expanded to every 4th column, an empty line a blank,
// wrapped at the text width and continued on a new page past the last line.
std::vector<PrintedLine> print_layout(std::string_view text, const PrintDevice& device);

// Prints text on the printer chosen in the print dialog in the monospaced
// font font_name: the job number (1 or more), 0 when the dialog was
// cancelled, -2 when it failed, below -2 when the document did not start.
int print_text_file(std::string_view doc_name, std::string_view text, std::string_view font_name);

// Command "Print": the text of the "Text output" field, in "Courier New";
// nothing while the field does not exist.
void print_text_window(int code);

}  // namespace varnok
