// The box "Loading Project" stands on the screen while a project is read,
// through File > Open and the sample database alike, and is gone when the
// load ends, also when the file is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <fstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/script.h"
#include "project/project_sections.h"
#include "project_session.h"
#include "sampledb/sample_chooser.h"
#include "tests/script_items.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::action;
using testing::count_lines;
using testing::file_answer;
using testing::joined;
using testing::reply;

// What a look at the screen finds of the box.
struct LoadingSeen {
  int shown = 0;     // visible boxes titled "Loading Project"
  std::string text;  // the text of the one shown
  int labels = 0;    // its static texts
};

LoadingSeen look() {
  LoadingSeen seen;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<QDialog*>(w);
    if (!d || !d->isVisible() || d->windowTitle() != "Loading Project") continue;
    ++seen.shown;
    const QList<QLabel*> labels = d->findChildren<QLabel*>();
    seen.labels = static_cast<int>(labels.size());
    if (!labels.isEmpty()) seen.text = labels.front()->text().toStdString();
  }
  return seen;
}

// A section reader that looks at the screen and reads on as before: it runs
// in the middle of every load.
SectionReader reader_before = nullptr;
std::vector<LoadingSeen> seen_during;
void looking_reader(RecordSource& src, int& status) {
  seen_during.push_back(look());
  if (reader_before) reader_before(src, status);
}

class LoadingBox : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reader_before = read_visc_data_hook;
    read_visc_data_hook = looking_reader;
    seen_during.clear();
  }
  void TearDown() override {
    read_visc_data_hook = reader_before;
    UiTest::TearDown();
  }
  // The load's look at the screen: the box with its text, alone.
  static void expect_box_during() {
    ASSERT_EQ(seen_during.size(), 1u);
    EXPECT_EQ(seen_during[0].shown, 1);
    EXPECT_EQ(seen_during[0].labels, 1);
    EXPECT_EQ(seen_during[0].text, "Loading project. Please wait.......");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(LoadingBox, ShownWhileTheSampleDatabaseAndOpenReadAProject) {
  // A sample fluid from "Create a new project".
  script_set({testing::new_project_choice(1051),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 3)}, 1)});
  newproject();
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  expect_box_during();
  EXPECT_EQ(look().shown, 0);
  EXPECT_EQ(count_lines(transcript_lines(), "dialog: Loading Project | 236"), 1)
      << joined(transcript_lines());

  // Saved, closed and opened again with File > Open.
  file_path = path("tv3.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  close_project();
  seen_during.clear();
  script_set({action(100), file_answer(path("tv3.vnk"))});
  run_command(GMACTION());
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  expect_box_during();
  EXPECT_EQ(look().shown, 0);
  EXPECT_EQ(count_lines(transcript_lines(), "dialog: Loading Project | 236"), 1)
      << joined(transcript_lines());
}

// A body that cannot be read: the reader's box comes while the loading box
// stands, and both are gone after.
TEST_F(LoadingBox, StandsUnderTheRefusalAndGoesWithIt) {
  {
    std::ofstream out(path("bad.vnk"));
    out << "bad.vnk\n           3\n abc\n";
  }
  std::vector<LoadingSeen> seen_at_refusal;
  script_set({action(100), file_answer(path("bad.vnk")), reply(4)});
  script_watch_transcript([&](const TranscriptEntry& e) {
    if (e.kind == "message" && e.title == "Error while loading file")
      seen_at_refusal.push_back(look());
  });
  run_command(GMACTION());
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 0);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "message: Error while loading file | Invalid input format       "),
            1)
      << joined(lines);
  // The exclamation icon.
  for (const TranscriptEntry& e : transcript())
    if (e.title == "Error while loading file") {
      EXPECT_EQ(e.icon, BOX_ICON_WARNING);
    }
  ASSERT_EQ(seen_at_refusal.size(), 1u);
  EXPECT_EQ(seen_at_refusal[0].shown, 1);
  EXPECT_EQ(seen_at_refusal[0].text, "Loading project. Please wait.......");
  EXPECT_EQ(look().shown, 0);
}

}  // namespace
}  // namespace varnok
