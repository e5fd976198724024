#include "ui/printing.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/gui_kit.h"
#include "platform/system_services.h"
#include "stores/main_widgets.h"

namespace varnok {
namespace {

constexpr double kMarginInch = 0.5;
constexpr double kLineSpacing = 1.0;

constexpr std::size_t kMaxLine = 512;  // characters kept of a line
constexpr int kTabStop = 4;            // columns
constexpr double kFontPoints = 10.0;   // the printer's default size is unreadably small

// A line as printed: cut at 512 characters, tabs expanded to the next stop
// (and cut again), an empty line one blank.
std::string printed_text(std::string_view line) {
  if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
  std::string out;
  for (char c : line) {
    if (c == '\t')
      out.append(kTabStop - out.size() % kTabStop, ' ');
    else
      out.push_back(c);
  }
  if (out.size() > kMaxLine) out.resize(kMaxLine);
  if (out.empty()) out.push_back(' ');
  return out;
}

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

PrintGeometry print_geometry(const PrintDevice& device) {
  PrintGeometry g;
  g.left = int(std::lround(kMarginInch * device.dpi_x)) - device.offset_x;
  if (g.left > device.printable_width) g.left = 0;
  g.top = int(std::lround(kMarginInch * device.dpi_y)) - device.offset_y;
  if (g.top > device.printable_height) g.top = 0;
  g.line_height = int(std::lround(device.ay_height * kLineSpacing));
  g.last_line = device.printable_height - g.top - g.line_height;
  g.text_width = device.printable_width - 2 * g.left;
  return g;
}

std::vector<PrintedLine> print_layout(std::string_view text, const PrintDevice& device) {
  const PrintGeometry g = print_geometry(device);
  std::vector<PrintedLine> printed;
  int page = 1;
  int y = g.top;
  for (std::string_view raw : text_lines(text)) {
    const std::string line = printed_text(raw);
    std::size_t from = 0;
    while (from < line.size()) {
      if (y > g.last_line) {
        ++page;
        y = g.top;
      }
      std::size_t fit =
          device.char_width > 0.0
              ? std::size_t(std::max(0.0, std::floor(g.text_width / device.char_width)))
              : line.size();
      fit = std::clamp<std::size_t>(fit, 1, line.size() - from);
      printed.push_back({page, g.left, y, line.substr(from, fit)});
      from += fit;
      y += g.line_height;
    }
  }
  return printed;
}

int print_text_file(std::string_view doc_name, std::string_view text, std::string_view font_name) {
  const std::size_t cut = doc_name.find_last_of("/\\:");
  if (cut != std::string_view::npos) doc_name = doc_name.substr(cut + 1);
  font_name = font_name.substr(0, std::min(font_name.size(), kPrintFontNameCap));
  const int result = print_text(doc_name, text, font_name, kFontPoints, print_layout);
  // A GUI program has no visible standard output: the error stream at least
  // reaches a terminal that started it.
  if (result < -2) std::cerr << "StartDoc failed, code=" << result << '\n';
  return result;
}

void print_text_window(int /*code*/) {
  const int field = main_widgets.tabs.text_field;
  if (field == 0) return;
  std::string text;
  GMENQTEXTSETTING(field, text);
  if (text.size() > kPrintTextCap) text.resize(kPrintTextCap);
  text.erase(text.find_last_not_of(' ') + 1);
  print_text_file("Text output", text, "Courier New");
}

}  // namespace varnok
