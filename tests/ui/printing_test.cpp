#include "ui/printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/script.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

// 600 pixels per inch, physical offsets of 25: margins of 275 pixels, lines
// 50 high, 30 pixels a character, 141 characters to a printed line.
PrintDevice device(int printable_height = 6400) {
  PrintDevice d;
  d.offset_x = d.offset_y = 25;
  d.printable_width = 4800;
  d.printable_height = printable_height;
  d.dpi_x = d.dpi_y = 600;
  d.ay_height = 49.6;
  d.char_width = 30.0;
  return d;
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(PrintLayout, GeometryFromTheDeviceContext) {
  const PrintGeometry g = print_geometry(device());
  EXPECT_EQ(g.left, 275);
  EXPECT_EQ(g.top, 275);
  EXPECT_EQ(g.line_height, 50);
  EXPECT_EQ(g.last_line, 6400 - 275 - 50);
  EXPECT_EQ(g.text_width, 4800 - 2 * 275);

  // A margin wider than the printable area starts at its edge.
  PrintDevice narrow = device();
  narrow.offset_x = narrow.offset_y = 0;
  narrow.printable_width = 299;
  narrow.printable_height = 299;
  const PrintGeometry n = print_geometry(narrow);
  EXPECT_EQ(n.left, 0);
  EXPECT_EQ(n.top, 0);
  EXPECT_EQ(n.text_width, 299);
}

TEST(PrintLayout, ThreeLinesFromTheTopLeftMargin) {
  const std::vector<PrintedLine> printed = print_layout("one\ntwo\nthree\n", device());
  ASSERT_EQ(printed.size(), 3u);
  const char* texts[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(printed[i].page, 1);
    EXPECT_EQ(printed[i].x, 275);
    EXPECT_EQ(printed[i].y, 275 + 50 * i);
    EXPECT_EQ(printed[i].text, texts[i]);
  }
}

TEST(PrintLayout, TabsCutWrapAndEmptyLines) {
  // A tab goes to the next stop of 4: "b" in column 5.
  std::vector<PrintedLine> printed = print_layout("a\tb", device());
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, "a   b");
  EXPECT_EQ(printed[0].text.find('b'), 4u);
  EXPECT_EQ(print_layout("abcd\tx", device())[0].text, "abcd    x");

  // 600 characters: the first 512, over 141 + 141 + 141 + 89 printed lines.
  std::string long_line;
  for (int i = 0; i < 600; ++i) long_line.push_back(char('a' + i % 26));
  printed = print_layout(long_line + "\nnext", device());
  ASSERT_EQ(printed.size(), 5u);
  std::string joined;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(printed[i].y, 275 + 50 * i);
    joined += printed[i].text;
  }
  EXPECT_EQ(printed[0].text.size(), 141u);
  EXPECT_EQ(printed[3].text.size(), 89u);
  EXPECT_EQ(joined, long_line.substr(0, 512));
  EXPECT_EQ(printed[4].text, "next");

  // An empty line leaves one blank printed line.
  printed = print_layout("x\n\ny", device());
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[1].text, " ");
  EXPECT_EQ(printed[2].y, 275 + 100);

  // Narrower than one character: one character a line still.
  PrintDevice tiny = device();
  tiny.char_width = 5000.0;
  EXPECT_EQ(print_layout("abc", tiny).size(), 3u);
}

TEST(PrintLayout, PageBreaksPastTheLastLinePosition) {
  struct Case {
    int printable_height;
    std::size_t lines_on_first_page;
  };
  // Height 3575: lines start at 275 .. 3225 (last line 3250), 60 to a page.
  // Height 3600: the 61st line starts exactly at the last line position and
  // still fits; the 62nd starts page 2.
  const Case cases[] = {{3575, 60}, {3600, 61}};
  for (const Case& c : cases) {
    const std::vector<PrintedLine> printed =
        print_layout(numbered_lines(100), device(c.printable_height));
    ASSERT_EQ(printed.size(), 100u);
    const std::size_t first = c.lines_on_first_page;
    EXPECT_EQ(printed[first - 1].page, 1) << "height " << c.printable_height;
    EXPECT_EQ(printed[first].page, 2) << "height " << c.printable_height;
    EXPECT_EQ(printed[first].y, 275) << "height " << c.printable_height;
    EXPECT_EQ(printed[first].text, "line " + std::to_string(first + 1));
    EXPECT_EQ(printed[99].page, 2) << "height " << c.printable_height;
  }
}

class PrintCommand : public testing::UiTest {
 protected:
  ScriptItem print_answer(int reply, const std::filesystem::path& pdf) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::print_answer;
    item.reply = reply;
    item.path = pdf.string();
    return item;
  }
  void show_text(const std::string& text) { set_text_window(text, -2, int(text.size())); }
};

TEST_F(PrintCommand, PrintsTheTextOutputPageToAReadablePdf) {
  open_window();
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + "|";
  show_text(text);
  const std::filesystem::path pdf = dir_ / "out.pdf";
  script_set({print_answer(1, pdf)});
  run_command(300);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(testing::count_prefix(transcript_lines(), "print: Text output | line 1\nline 2\n"), 1)
      << testing::joined(transcript_lines());

  std::ifstream in(pdf, std::ios::binary);
  ASSERT_TRUE(in) << pdf;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  const std::regex page(R"(/Type\s*/Page[^s])");
  const auto pages =
      std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator());
  EXPECT_GE(pages, 2) << "150 lines need more than one page";
}

TEST_F(PrintCommand, CancelPrintsNothingAndShowsNothing) {
  open_window();
  show_text("one|two");
  const std::filesystem::path pdf = dir_ / "cancelled.pdf";
  script_set({print_answer(0, pdf)});
  run_command(300);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(testing::count_lines(lines, "print_cancelled: Text output"), 1)
      << testing::joined(lines);
  EXPECT_EQ(testing::count_prefix(lines, "print:"), 0);
  EXPECT_EQ(testing::count_prefix(lines, "info:") + testing::count_prefix(lines, "message:"), 0);
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintCommand, NothingWithoutTheTextField) {
  open_window();
  main_widgets.tabs.text_field = 0;
  script_set({});
  print_text_window(300);
  EXPECT_EQ(testing::count_prefix(transcript_lines(), "print"), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
}

}  // namespace
}  // namespace varnok
