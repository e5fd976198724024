// File > Open, and the recovery copy at start, given a file beyond what a
// project file can hold (millions of lines, a line of megabytes, a file of
// 65 MB) or no file at all (a pipe): the box names the bound, the project
// open before stays open, and the memory taken stays near the file's size.
// The largest files are made by each test, never kept.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/script.h"
#include "project/project_file.h"
#include "sample_project.h"
#include "tasks/results_log.h"
#include "tests/script_items.h"
#include "ui/backup_file.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/program_start.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::count_lines;
using testing::count_prefix;
using testing::file_answer;
using testing::joined;
using testing::reply;

using testing::slurp;

// The text with `lines` copies of `line` after its "[Exp_data]" line.
void write_padded(const fs::path& path, const std::string& text, long long lines,
                  const std::string& line = "") {
  const std::size_t after = text.find('\n', text.find("[Exp_data]")) + 1;
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(after));
  std::string block;
  for (int k = 0; k < 100000; ++k) block += line + "\n";
  for (long long done = 0; done < lines; done += 100000)
    out.write(block.data(), static_cast<std::streamsize>(std::min<long long>(100000, lines - done) *
                                                         static_cast<long long>(line.size() + 1)));
  out.write(text.data() + after, static_cast<std::streamsize>(text.size() - after));
}

// The address space this process has, and 1 GB more: reading 3e7 lines at a
// string each would need some 3 GB. Under the address sanitizer, whose own
// reservations pass any such cap, the refusal alone is checked.
void cap_address_space() {
#if !defined(__SANITIZE_ADDRESS__)
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  rlimit cap{};
  cap.rlim_cur = cap.rlim_max =
      static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + (1LL << 30));
  ::setrlimit(RLIMIT_AS, &cap);
#endif
}

// Where two long texts first differ (npos: nowhere), which gtest's diff of
// megabytes would not tell in reasonable memory.
std::size_t first_difference(const std::string& a, const std::string& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return ia == a.end() && ib == b.end() ? std::string::npos
                                        : static_cast<std::size_t>(ia - a.begin());
}

const std::string kRefused = "message: Error while loading file | Invalid input format       |";

class OpenBounds : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // Sample fluid 1 open and saved as saved_, as Save writes it.
  void open_saved_sample() {
    saved_ = dir_ / "sample.vnk";
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(1));
    file_path = saved_.string();
    script_set({});
    run_command(150);
    ASSERT_EQ(mission_status, 0);
    script_clear();
    ASSERT_NE(slurp(saved_).find("[Exp_data]"), std::string::npos);
  }
  // File > Open of path shows one box, line, and leaves the saved sample open.
  void open_is_refused(const fs::path& path, const std::string& line) {
    script_set({file_answer(path.string()), reply(4)});
    run_command(100);
    const std::vector<std::string> lines = transcript_lines();
    EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(lines);
    EXPECT_EQ(count_lines(lines, line), 1) << joined(lines);
    EXPECT_EQ(app_settings.project_open, 1);
    EXPECT_EQ(file_path, saved_.string());
    script_clear();
  }
  fs::path saved_;
};

// 3e7 blank lines (30 MB) under an address-space cap: refused at once with
// the bound named, the open project kept, in the memory of the file itself.
TEST_F(OpenBounds, MillionsOfLinesAreRefusedWithTheOpenProjectKept) {
  open_saved_sample();
  const fs::path big = dir_ / "blank lines.vnk";
  write_padded(big, slurp(saved_), 30'000'000);
  EXPECT_EXIT(
      {
        cap_address_space();
        open_is_refused(big, kRefused + big.string() + ": it holds more than " +
                                 std::to_string(kMaxProjectLines) +
                                 " lines, more than a project file holds; it is not read");
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The other bounds and what is no file: each named, the project kept. A
// pipe is never waited on.
TEST_F(OpenBounds, ALongLineAHugeFileAndAPipeAreNamed) {
  open_saved_sample();
  const std::string text = slurp(saved_);
  const fs::path long_line = dir_ / "long line.vnk", huge = dir_ / "huge.vnk",
                 pipe = dir_ / "pipe.vnk", link = dir_ / "link.vnk";
  std::ofstream(long_line, std::ios::binary) << std::string(kMaxProjectLineBytes + 1, 'x') + text;
  std::ofstream(huge, std::ios::binary) << text;
  fs::resize_file(huge, kMaxProjectBytes + 1);  // sparse: nothing is written
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_symlink(pipe, link);
  open_is_refused(long_line, kRefused + long_line.string() + ": its line 1 is longer than " +
                                 std::to_string(kMaxProjectLineBytes) +
                                 " characters, more than a project file holds; it is not read");
  open_is_refused(huge, kRefused + huge.string() +
                            ": it is larger than 64 MB, more than a project file holds; it is "
                            "not read");
  for (const fs::path& p : {pipe, link})
    open_is_refused(p, "message: Requested file is no project file | " + p.string() + "||is " +
                           (p == pipe ? "" : "a link to ") +
                           "a named pipe (FIFO), not a project file.");
}

// What the bounds keep: the fullest log a project can hold (999 entries of
// 20000 characters, here in lines of 16, far shorter than a report's) with
// 40 experiments' worth of padding opens whole, every entry read back.
TEST_F(OpenBounds, TheFullestLogAProjectHoldsOpensWhole) {
  open_saved_sample();
  results_log_record& lg = results_log;
  // Each text opens with its task's name, by which the reader files it.
  const char* tasks[] = {"Phase envelope", "PT-flash", "Multiphase flash", "Bubble point",
                         "Dew point",      "Swelling", "MMP",              "MME",
                         "Dispersive distance", "Slimtube"};
  int total = 0;
  for (int c = 1; c <= 10; ++c) {
    std::string entry = std::string(tasks[c - 1]) + "\n";
    while (entry.size() + 17 < 20000) entry += std::string(16, char('0' + entry.size() % 10)) + "\n";
    lg.log_counts(c) = std::min(100, kLogMaxRunning - total);
    for (int e = 1; e <= lg.log_counts(c); ++e) {
      lg.log_titles(c, e) = "Entry " + std::to_string(c) + "." + std::to_string(e);
      lg.log_texts(c, e) = entry.substr(0, entry.size() - 1);
    }
    total += lg.log_counts(c);
  }
  const std::string last_text = lg.log_texts(10, 99);
  ASSERT_EQ(log_entry_total(), 999);
  const fs::path full = dir_ / "full log.vnk";
  int status = 0;
  std::string reason;
  write_project_file(full.string(), project_name, status, reason);
  ASSERT_EQ(status, 0) << reason;
  std::size_t lines = 0;
  const std::string written = slurp(full);
  for (char ch : written) lines += ch == '\n';
  EXPECT_GT(lines, kMaxProjectLines / 2);
  ASSERT_LE(lines, kMaxProjectLines);
  close_project();
  script_set({file_answer(full.string())});
  run_command(100);
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(log_entry_total(), 999);
  EXPECT_EQ(first_difference(results_log.log_texts(10, 99), last_text), std::string::npos);
  write_project_file((dir_ / "again.vnk").string(), project_name, status, reason);
  // The log block as written first, byte for byte.
  const auto log_block = [](const std::string& text) {
    const std::size_t from = text.find("Entry 1.1"), to = text.find(" STOPLOG");
    return text.substr(from, to - from);
  };
  EXPECT_EQ(first_difference(log_block(slurp(dir_ / "again.vnk")), log_block(written)),
            std::string::npos);
}

// A recovery copy of 3e7 blank lines, answered Yes, under the cap: the box
// names the bound, the copy is set aside once with its box, and the next
// start asks nothing.
TEST_F(OpenBounds, AnOversizedRecoveryCopyIsSetAsideOnce) {
  open_saved_sample();
  const std::string text = slurp(saved_);
  close_project();
  close_master_window();
  const fs::path copy = dir_ / kBackupFileName;
  write_padded(copy, text, 30'000'000);
  EXPECT_EXIT(
      {
        cap_address_space();
        script_set(
            {reply(6), reply(4), reply(4), testing::dialog(kNewProjectDialog, 2), action(-1)});
        main_program("");
        const std::vector<std::string> lines = transcript_lines();
        const bool ok =
            !script_failed() &&
            count_prefix(lines, kRefused + copy.string() + ": it holds more than") == 1 &&
            count_lines(lines, "message: Backup file | The backup copy could not be read; it is "
                               "kept as " +
                                   (dir_ / kUnreadableBackupName).string()) == 1;
        if (!ok) std::fprintf(stderr, "%s\n%s", script_diagnostic().c_str(), joined(lines).c_str());
        // Set aside whole, and the next start asks nothing.
        const bool aside =
            !fs::exists(copy) &&
            fs::file_size(dir_ / kUnreadableBackupName) == text.size() + 30'000'000;
        script_set({testing::dialog(kNewProjectDialog, 2), action(-1)});
        main_program("");
        const bool asked = count_prefix(transcript_lines(), "message: Backup file exist") != 0;
        if (!aside || asked || script_failed()) std::fputs("not set aside once\n", stderr);
        std::exit(ok && aside && !asked && !script_failed() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varnok
