/*
 * Exercises the settings store, printing, document opening and the clipboard against real files in
 * per-test folders. The settings tests run one shared round trip over the memory and INI backends,
 * then reopen the INI file or start it on unusable input in a child process. The print and open
 * tests load a script first, so that the answers come from it and the transcript can be compared.
 * Backend, script, environment variable and clipboard are process-wide, so the tests that change
 * the backend or the script put them back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_dirs.h"
#include "platform/display_list.h"
#include "platform/frame_bridge.h"
#include "platform/graphics_kit.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Clears what an earlier run may have left under the same name, so the existence checks start from
// an empty folder. The caller removes the folder at its end.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir = test::unique_test_dir(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Binary mode keeps the bytes as they are on disk, which the PDF signature and marker searches
// rely on.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Texts a settings file must give back exactly: blanks, paths, INI syntax.
const char* const kTexts[] = {"",
                              " ",
                              "    288.15",
                              "1.00",
                              "/home/pvt/My Projects/oil 1.vnk",
                              "C:\\Work\\doc\\man.pdf",
                              "a, b, c",
                              "@start",
                              "say \"hi\"",
                              "semi;colon=equals#hash",
                              "line\nbreak",
                              "\xc3\x98lje"};
// The two limits catch a parser that goes through a narrower type or cannot read back the most
// negative value.
const int kInts[] = {1, 0, -1, 32596, INT_MAX, INT_MIN};

// Needs a store without the key Varnok/folders, because its absence is checked before it is
// created. It leaves that key and the recent files behind, and the INI test later looks for the
// folders key after reopening.
void check_round_trip() {
  for (const char* text : kTexts) {
    ASSERT_TRUE(settings_set_text("Varnok/recent files", "file1", text));
    // A start value that is not in kTexts exposes a getter that reports success without writing,
    // which an initially empty string would hide for the empty text.
    std::string back = "unchanged";
    ASSERT_TRUE(settings_get_text("Varnok/recent files", "file1", back)) << text;
    EXPECT_EQ(back, text);
  }
  for (int v : kInts) {
    ASSERT_TRUE(settings_set_int("Varnok/units", "pressure", v));
    int back = 12345;
    ASSERT_TRUE(settings_get_int("Varnok/units", "pressure", back)) << v;
    EXPECT_EQ(back, v);
  }
  // The unnamed value of a key.
  ASSERT_TRUE(settings_set_text("Varnok/version", "", ""));
  EXPECT_TRUE(settings_value_exists("Varnok/version", ""));

  // Missing values leave the output alone; a text is no integer.
  std::string text = "kept";
  EXPECT_FALSE(settings_get_text("Varnok/units", "Tstd", text));
  EXPECT_EQ(text, "kept");
  ASSERT_TRUE(settings_set_text("Varnok/units", "Tstd", "    288.15"));
  // The start value differs from the stored 288.15 and from its whole part, so even a partial
  // parse of the text would show.
  int value = 7;
  EXPECT_FALSE(settings_get_int("Varnok/units", "Tstd", value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(settings_get_int("Varnok/units", "pressure", value));

  // Keys exist on their own, with the keys above them.
  EXPECT_FALSE(settings_key_exists("Varnok/folders"));
  ASSERT_TRUE(settings_create_key("Varnok/folders"));
  EXPECT_TRUE(settings_key_exists("Varnok/folders"));
  // Both slash directions must lead to the same key.
  EXPECT_TRUE(settings_key_exists("Varnok\\folders"));
  EXPECT_TRUE(settings_key_exists("Varnok"));
  EXPECT_FALSE(settings_value_exists("Varnok/folders", "start dir"));

  EXPECT_TRUE(settings_remove_value("Varnok/units", "Tstd"));
  EXPECT_FALSE(settings_value_exists("Varnok/units", "Tstd"));
  // Removing a key takes its values with it, here the pressure left by the integer loop, while the
  // sibling key of recent files stays.
  EXPECT_TRUE(settings_remove_key("Varnok/units"));
  EXPECT_FALSE(settings_key_exists("Varnok/units"));
  EXPECT_FALSE(settings_value_exists("Varnok/units", "pressure"));
  EXPECT_TRUE(settings_key_exists("Varnok/recent files"));
}

TEST(SettingsStore, MemoryBackendRoundTrips) {
  use_memory_settings();
  EXPECT_EQ(settings_file_path(), "");
  check_round_trip();
  // Choosing the memory backend again must start an empty store; other tests depend on this to
  // drop what was written.
  use_memory_settings();
  EXPECT_FALSE(settings_key_exists("Varnok"));
}

TEST(SettingsStore, IniBackendRoundTripsInTheConfigDir) {
  // Only the parent folder is created here. The config folder is left for the store to make when
  // it first writes.
  const fs::path dir = fresh_dir("varnok_settings_test") / "config";
  const char* old = std::getenv("VARNOK_CONFIG_DIR");
  // The value is copied because a later setenv may invalidate the text getenv points to;
  // afterwards the pointer only tells whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("VARNOK_CONFIG_DIR", dir.c_str(), 1);
  use_ini_settings();
  EXPECT_EQ(fs::path(settings_file_path()), dir / "varnok.ini");
  check_round_trip();
  EXPECT_TRUE(fs::exists(dir / "varnok.ini"));

  // A new start reads what the last one wrote, empty keys included.
  ASSERT_TRUE(settings_set_text("Varnok/recent files", "file2", " "));
  ASSERT_TRUE(settings_set_int("Varnok/units", "eos", 4));
  // Reopens without calling settings_flush(), so the two values just set must reach the file
  // without the caller asking for it.
  use_ini_settings();
  std::string text;
  int eos = 0;
  EXPECT_TRUE(settings_get_text("Varnok/recent files", "file2", text));
  EXPECT_EQ(text, " ");
  EXPECT_TRUE(settings_get_int("Varnok/units", "eos", eos));
  EXPECT_EQ(eos, 4);
  EXPECT_TRUE(settings_key_exists("Varnok/folders"));

  // Leaves the INI backend before the variable is restored and the folder deleted, so that later
  // settings calls do not go to a file in a removed folder.
  use_memory_settings();
  if (old)
    setenv("VARNOK_CONFIG_DIR", saved.c_str(), 1);
  else
    unsetenv("VARNOK_CONFIG_DIR");
  fs::remove_all(dir.parent_path());
}

// A settings file that is a pipe, a link to one, or far larger than settings
// are: set aside unread (a link itself, never what it leads to) with a
// notice naming it, the store starting empty and writing a new plain file.
// Each start runs in a child that an alarm ends, so a read that waits fails.
TEST(SettingsStore, AFileThatCannotBeSettingsIsSetAside) {
  // In this style gtest runs the test binary again for each child instead of continuing from a
  // fork, so the code above the death test is repeated there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = fresh_dir("varnok_settings_aside") / "config";
  fs::create_directories(dir);
  const fs::path ini = dir / "varnok.ini", pipe = dir / "pipe";
  const char* old = std::getenv("VARNOK_CONFIG_DIR");
  const std::string saved = old ? old : "";
  setenv("VARNOK_CONFIG_DIR", dir.c_str(), 1);
  struct Case {
    const char* name;
    std::string said;
  };
  // The expected wording also selects the setup and the final check. "larger" and "link" are
  // tested and the plain pipe is what remains, since the link's text mentions a named pipe as
  // well.
  const std::vector<Case> cases = {
      {"a pipe", "is a named pipe (FIFO)"},
      {"a link to a pipe", "is a link to a named pipe (FIFO)"},
      {"a 2 MB line", "is larger than 1 MB, far more than settings hold"}};
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The value is 2 << 20, or 2097152 characters, which is twice the limit named in the notice.
    if (c.said.find("larger") != std::string::npos) {
      std::ofstream(ini) << "[Varnok]\nx=" << std::string(2 << 20, 'x') << "\n";
    } else if (c.said.find("link") != std::string::npos) {
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
      fs::create_symlink(pipe, ini);
    } else {
      // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
      // wait until the alarm.
      ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
    }
    // Failed expectations inside the child would not reach the parent, so the results are folded
    // into the exit code and the notice goes to stderr for the failure report. The notice is taken
    // twice: the second take must be empty, as taking it clears it.
    EXPECT_EXIT(
        {
          ::alarm(20);
          use_ini_settings();
          const std::string notice = take_settings_notice();
          const bool told = notice == "The settings file " + ini.string() + " " + c.said +
                                          "; it is kept as " + ini.string() +
                                          ".unusable and the defaults are used";
          const bool empty = !settings_key_exists("Varnok");
          const bool written = settings_set_int("Varnok/units", "eos", 2) && settings_flush() &&
                               fs::is_regular_file(fs::symlink_status(ini));
          // The name moved whole: a link stays a link and its pipe a pipe.
          const fs::file_status aside = fs::symlink_status(dir / "varnok.ini.unusable");
          const bool kept = c.said.find("link") != std::string::npos
                                ? fs::is_symlink(aside) && fs::is_fifo(pipe)
                            : c.said.find("larger") != std::string::npos
                                ? fs::is_regular_file(aside)
                                : fs::is_fifo(aside);
          if (!told || !empty || !written || !kept) std::fprintf(stderr, "%s\n", notice.c_str());
          const bool ok = told && empty && written && kept && take_settings_notice().empty();
          // The child ran the test from its start in a folder of its own.
          use_memory_settings();
          fs::remove_all(dir.parent_path());
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
  use_memory_settings();
  if (old)
    setenv("VARNOK_CONFIG_DIR", saved.c_str(), 1);
  else
    unsetenv("VARNOK_CONFIG_DIR");
  fs::remove_all(dir.parent_path());
}

// One line per text line, a new page when the printable height is used up.
std::vector<PrintedLine> simple_layout(std::string_view text, const PrintDevice& device) {
  std::vector<PrintedLine> lines;
  // At least 1, so that a line height below one unit still moves down the page.
  const int step = std::max(1, static_cast<int>(device.ay_height));
  int page = 1, y = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // With a step of 10 and a height of 25, lines go to 0 and 10; the third would end at 30 and
    // starts page 2 at 0.
    if (y + step > device.printable_height) {
      ++page;
      y = 0;
    }
    lines.push_back({page, 0, y, std::string(text.substr(start, end - start))});
    y += step;
    // Skips the line break. For a last line without one, start passes the size and the loop ends;
    // a final line break adds no empty line.
    start = end + 1;
  }
  return lines;
}

TEST(Printing, ScriptedPrintWritesAPdfAndRecordsIt) {
  const fs::path dir = fresh_dir("varnok_print_test");
  const fs::path pdf = dir / "out.pdf";
  // Reply 1 accepts the print and 0 cancels it. The cancelled answer carries a path too, so the
  // missing file later proves that the reply decides, not the path.
  ScriptItem print;
  print.kind = ScriptItem::Kind::print_answer;
  print.reply = 1;
  print.path = pdf.string();
  ScriptItem cancel;
  cancel.kind = ScriptItem::Kind::print_answer;
  cancel.reply = 0;
  cancel.path = (dir / "cancelled.pdf").string();
  script_set({print, cancel});

  std::string text;
  for (int i = 1; i <= 150; ++i) text += " Line " + std::to_string(i) + "\tvalue\n";
  text += std::string(600, 'w') + "\n";
  const int job = print_text("C:\\Work\\report.txt", text, "Courier New", 10.0, simple_layout);
  EXPECT_GT(job, 0);
  ASSERT_TRUE(fs::exists(pdf));
  const std::string bytes = file_text(pdf);
  // Searching backwards from position 0 can match only there, so this tests the prefix.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  // 151 lines do not fit one page.
  EXPECT_GE(count_of(bytes, "/Type /Page\n") + count_of(bytes, "/Type /Page\r") +
                count_of(bytes, "/Type /Page "),
            2u);

  EXPECT_EQ(print_text("report.txt", "x", "Courier New", 10.0, simple_layout), 0);
  EXPECT_FALSE(fs::exists(dir / "cancelled.pdf"));
  // The script is used up: the dialog fails fast as cancelled.
  EXPECT_EQ(print_text("report.txt", "x", "Courier New", 10.0, simple_layout), 0);
  EXPECT_TRUE(script_failed());

  const auto lines = transcript_lines();
  // Only the first two lines are fixed; whether the call that found no answer adds one is left
  // open.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("print: C:\\Work\\report.txt | ", 0), 0u);
  EXPECT_EQ(lines[1], "print_cancelled: report.txt");
  script_clear();
  fs::remove_all(dir);
}

TEST(DesktopServices, ScriptedOpenRecordsAndOpensNothing) {
  const fs::path dir = fresh_dir("varnok_open_test");
  const fs::path manual = dir / "man.pdf";
  std::ofstream(manual) << "%PDF-1.4\n";
  // An empty script is enough, because opening takes no answer; script_failed() staying false
  // below confirms it.
  script_set({});
  EXPECT_TRUE(open_document(manual.string()));
  EXPECT_FALSE(open_document((dir / "man_ch.pdf").string()));  // missing
  EXPECT_TRUE(open_web_page("https://www.example.com/varnok"));
  EXPECT_FALSE(open_web_page("file:///etc/passwd"));
  EXPECT_FALSE(script_failed());
  const auto lines = transcript_lines();
  // Four calls give four lines: an open that returns false is recorded as well, as the missing
  // manual in the second line shows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "open: " + manual.string());
  EXPECT_EQ(lines[1], "open: " + (dir / "man_ch.pdf").string());
  EXPECT_EQ(lines[2], "open: https://www.example.com/varnok");
  script_clear();
  fs::remove_all(dir);
}

TEST(DesktopServices, ClipboardTakesTextAndFramePictures) {
  copy_text_to_clipboard("Name\tTc(K)\nC1\t190.56");
  EXPECT_EQ(clipboard_text(), "Name\tTc(K)\nC1\t190.56");
  // No frame has this number, so the copy must report failure.
  EXPECT_FALSE(copy_frame_to_clipboard(777777));
  // The drawing calls carry no frame number, so the frame has to be created and selected before
  // them.
  graphics_frame_created(9201, 200, 100);
  graphics_select_frame(9201);
  GSETLINECOLOUR(7);
  GFILLRECT(1, 1, 200, 100, 0, 0);
  EXPECT_TRUE(copy_frame_to_clipboard(9201));
  EXPECT_TRUE(clipboard_has_image());
  // Erases the frame so that its number and drawing do not stay behind for other tests in the
  // process.
  graphics_frame_erased(9201);
}

}  // namespace
}  // namespace varnok
