/*
 * Runs menu commands by number through run_command and checks their results on the clipboard, on
 * disk and in the transcript. The answers to file choosers, boxes and open requests are queued
 * with script_set before the command runs, and script_failed tells whether the run kept to them.
 * The main window has to be opened first, because the commands and the tests share the page
 * handles in main_widgets. Files are written under the fixture's dir_, apart from the manual that
 * one test puts beside the program.
 */
#include "ui/clipboard_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "ui/doc_commands.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::count_lines;
using testing::count_prefix;
using testing::file_answer;
using testing::joined;
using testing::window_title;

// What command 200 copies depends on the page in front, so a test selects the page here first.
// Only on_view is set; the other fields keep the values that WidgetInfo starts with.
void bring_to_front(int page) {
  WidgetInfo info;
  info.on_view = 1;
  GMSETWIDGETINFO(page, info);
}

class CopyCommand : public testing::UiTest {};

TEST_F(CopyCommand, OilsPagePutsTheGridTextOnTheClipboard) {
  open_window();
  gui_tab_handles_record& tabs = main_widgets.tabs;
  tabs.oil_grid =
      GMCREATETEXTARRAY(tabs.oil_page, 0, 0, 300, 200, 2, 2, 80, 20, "Comp|Oil 1", "1|2");
  // Cells are addressed column first, then row: (2, 1) is the amount beside C1, so row 1 has to be
  // copied as "C1", a tab and "0.25".
  GMSETCELLSETTING(tabs.oil_grid, 1, 1, "C1");
  GMSETCELLSETTING(tabs.oil_grid, 2, 1, "0.25");
  GMSETCELLSETTING(tabs.oil_grid, 1, 2, "C7+");
  GMSETCELLSETTING(tabs.oil_grid, 2, 2, "0.75");
  // A chart on the first graphics page must not be taken instead.
  tabs.graphics_frame_1 =
      GMCREATEGRAPHICSFRAME(tabs.graphics_page_1, 0, 0, 200, 150, 0, 1000, 0, 1000);
  bring_to_front(tabs.oil_page);
  // A known text goes in first, so a command that copies nothing leaves "before" behind and fails
  // the searches below.
  copy_text_to_clipboard("before");
  run_command(200);
  const std::string copied = clipboard_text();
  EXPECT_NE(copied.find("C1\t0.25"), std::string::npos) << copied;
  EXPECT_NE(copied.find("C7+\t0.75"), std::string::npos) << copied;
  EXPECT_FALSE(clipboard_has_image());
}

TEST_F(CopyCommand, GraphicsPageCopiesThePictureAndKeepsTheFrameBounds) {
  open_window();
  gui_tab_handles_record& tabs = main_widgets.tabs;
  tabs.graphics_frame_1 =
      GMCREATEGRAPHICSFRAME(tabs.graphics_page_1, 0, 0, 200, 150, 0, 1000, -10, 500);
  bring_to_front(tabs.graphics_page_1);
  // The second round starts from the frame the first one left, so bounds changed by a copy show up
  // in either round.
  for (int copy = 1; copy <= 2; ++copy) {
    // Puts text over the picture of the round before; otherwise the image check could pass on the
    // old picture.
    copy_text_to_clipboard("before");
    run_command(200);
    EXPECT_TRUE(clipboard_has_image()) << "copy " << copy;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    GMENQGRAPHICSFRAMEBOUNDS(tabs.graphics_frame_1, x1, x2, y1, y2);
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(x2, 1000.0);
    // With a lower bound of -10, a frame reset to start at 0 cannot pass for a kept one.
    EXPECT_EQ(y1, -10.0);
    EXPECT_EQ(y2, 500.0);
  }
}

TEST_F(CopyCommand, TextOutputCopiesTheTextAndTheLogPageNothing) {
  open_window();
  // The last argument is the length of the text with the bar counted: 5 + 1 + 6 = 12. The bar
  // separates lines and reaches the clipboard as a newline.
  set_text_window("first|second", -2, 12);
  bring_to_front(main_widgets.tabs.text_page);
  run_command(200);
  EXPECT_EQ(clipboard_text(), "first\nsecond");

  bring_to_front(main_widgets.tabs.log_page);
  // With the log page in front the command must leave the clipboard alone, not empty it.
  copy_text_to_clipboard("untouched");
  run_command(200);
  EXPECT_EQ(clipboard_text(), "untouched");
  EXPECT_FALSE(clipboard_has_image());
}

class SaveTextCommand : public testing::UiTest {};

TEST_F(SaveTextCommand, WritesResultTxtAndLeavesTheProjectAlone) {
  open_window();
  set_text_window("alpha|beta", -2, 10);
  // Name and title are taken before the command, to show that saving text does not rename the
  // project as saving a project might.
  const std::string name = project_name;
  const std::string title = window_title();
  // The name is given without an extension: the command has to add .txt, and no plain "result" may
  // appear beside it.
  script_set({file_answer("result")});
  run_command(175);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  std::ifstream in(dir_ / "result.txt");
  ASSERT_TRUE(in);
  std::stringstream content;
  content << in.rdbuf();
  // In the file the last line also ends in a newline, unlike the text copied to the clipboard.
  EXPECT_EQ(content.str(), "alpha\nbeta\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "result"));
  EXPECT_EQ(project_name, name);
  EXPECT_EQ(window_title(), title);
  EXPECT_EQ(count_prefix(transcript_lines(), "info:"), 0);
}

TEST_F(SaveTextCommand, AWriteFailureIsReportedAndCancelDoesNothing) {
  open_window();
  set_text_window("alpha", -2, 5);
  // The parent folder is never created, so the file cannot be opened for writing.
  const std::string target = (dir_ / "no_such_folder" / "out.txt").string();
  // One script serves both runs: the first two items answer the failing save and its box, and the
  // empty file name cancels the second.
  script_set({file_answer(target), testing::reply(4), file_answer("")});
  run_command(175);
  EXPECT_EQ(
      count_lines(transcript_lines(), "info: Error | Could not write the text file " + target), 1)
      << joined(transcript_lines());
  run_command(175);  // cancelled
  // The transcript covers both runs, so a count still at 1 means that the cancelled one showed no
  // box.
  EXPECT_EQ(count_prefix(transcript_lines(), "info:"), 1);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
}

class DocCommands : public testing::UiTest {};

TEST_F(DocCommands, ManualsOpenFromTheStartFolderAndAMissingOneIsReported) {
  open_window();
  std::filesystem::create_directories(dir_ / "doc");
  std::ofstream(dir_ / "doc" / "man.pdf") << "%PDF-1.4\n";
  // Expected paths start from start_folder while the file is made under dir_, so the test relies
  // on both being the same folder.
  const std::string english = (std::filesystem::path(start_folder) / "doc" / "man.pdf").string();
  const std::string chinese = (std::filesystem::path(start_folder) / "doc" / "man_ch.pdf").string();
  script_set({testing::reply(4)});
  run_command(280);
  run_command(293);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "open: " + english), 1) << joined(lines);
  EXPECT_EQ(count_lines(lines, "info: Documentation | The manual " + chinese + " was not found."),
            1)
      << joined(lines);
  // The missing manual must be reported without being handed to the system to open.
  EXPECT_EQ(count_prefix(lines, "open:"), 1);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
}

TEST_F(DocCommands, WebPageOpensTheStoredAddressOrTheDefault) {
  open_window();
  script_set({});
  // This run has to come before the address is stored, as it checks the default.
  run_command(285);
  settings_set_text(kWebPageKey, kWebPageValue, "https://pvt.example.org/varnok");
  run_command(285);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "open: https://www.varnok.example/"), 1) << joined(lines);
  EXPECT_EQ(count_lines(lines, "open: https://pvt.example.org/varnok"), 1) << joined(lines);
}

// Answers an open request with 0, which the commands report as no program found. Queue a reply for
// the resulting box right after it.
ScriptItem nothing_opens_it() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::open_answer;
  item.reply = 0;
  return item;
}

TEST_F(DocCommands, WithNothingToOpenThemABoxSaysSo) {
  open_window();
  std::filesystem::create_directories(dir_ / "doc");
  std::ofstream(dir_ / "doc" / "man.pdf") << "%PDF-1.4\n";
  const std::string english = (std::filesystem::path(start_folder) / "doc" / "man.pdf").string();
  settings_set_text(kWebPageKey, kWebPageValue, "https://pvt.example.org/varnok");
  script_set({nothing_opens_it(), testing::reply(4), nothing_opens_it(), testing::reply(4)});
  run_command(280);
  run_command(285);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "info: Documentation | No program was found to show the manual " +
                                   english + "."),
            1)
      << joined(lines);
  EXPECT_EQ(count_lines(lines, "info: Web page | No web browser was found to open "
                               "https://pvt.example.org/varnok."),
            1)
      << joined(lines);
}

// Installed beside the program, the manual is found when the start folder
// has none.
TEST_F(DocCommands, TheManualBesideTheProgramIsFound) {
  open_window();
  std::error_code error;
  // On Linux this link names the running executable, so the folder used is the one holding the
  // test program itself.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  ASSERT_FALSE(error);
  const std::filesystem::path doc = program.parent_path() / "doc";
  // What was there beforehand is remembered, so that the cleanup removes only what this test made.
  const bool had_doc = std::filesystem::exists(doc);
  std::filesystem::create_directories(doc);
  const std::filesystem::path manual = doc / "man.pdf";
  const bool had_manual = std::filesystem::exists(manual);
  if (!had_manual) std::ofstream(manual) << "%PDF-1.4\n";
  // The start folder must hold no manual, or the one beside the program would not be what is
  // tested.
  ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(start_folder) / "doc" / "man.pdf"));
  script_set({});
  run_command(280);
  if (!had_manual) std::filesystem::remove(manual);
  // Removes the folder only if it is empty; with the error argument a failure does not throw.
  if (!had_doc) std::filesystem::remove(doc, error);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "open: " + manual.string()), 1) << joined(lines);
  EXPECT_EQ(count_prefix(lines, "info:"), 0) << joined(lines);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
}

}  // namespace
}  // namespace varnok
