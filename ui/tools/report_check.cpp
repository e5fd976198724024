// Runs every task of the panel, with its defaults, on one built-in sample
// fluid opened as a user opens it, and writes what the user gets to a
// folder: each task's "Text output" page, the boxes shown, the charts' display
// lists, the replay of the envelope's log entry and the saved project file.
// Two runs of two builds compare by a plain diff of their folders.
//
//   report_check <out dir> <sample entry 1..13> [task ...]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "tasks/envelope_chart.h"
#include "tasks/results_log.h"
#include "tests/script_items.h"
#include "ui/master_window.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/program_start.h"
#include "ui/project_commands.h"

namespace varnok {
namespace {

constexpr int kDatabaseToggle = 1051;  // "Load reservoir fluid from database"
constexpr int kMmeTask = 8;            // its identical gases are refused with a notice
constexpr int kViscosityTask = 12;     // asks for its input in a dialog
constexpr int kViscosityDialog = 5012;
constexpr int kPoreRadiusEntered = 2350;
constexpr double kSmallPore = 1e-7;  // m: the capillary branches and pore flashes

// The run's own date and folder are no part of what is compared.
std::string work_folder;

std::string masked(std::string text) {
  static const std::regex stamp(
      "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "[0-9]{4}");
  static const std::regex day("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{2}");
  text = std::regex_replace(text, stamp, "<date>");
  text = std::regex_replace(text, day, "<day>");
  for (std::size_t at = 0;
       !work_folder.empty() && (at = text.find(work_folder, at)) != std::string::npos;)
    text.replace(at, work_folder.size(), "<work>");
  return text;
}

// Numbers to the last bit, so that a diff sees any change.
std::string num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

void write_display_list(std::ostream& out, const char* name, int frame) {
  const DisplayList* list = frame != 0 ? display_list(frame) : nullptr;
  if (!list) return;
  out << "== frame " << name << " " << list->width << "x" << list->height << " x " << num(list->x1)
      << " " << num(list->x2) << " y " << num(list->y1) << " " << num(list->y2) << "\n";
  for (const Primitive& p : list->items) {
    out << int(p.kind) << " c" << p.colour << " d" << p.dash << " m" << p.marker << " h"
        << num(p.char_height) << " w" << num(p.char_width);
    if (!p.text.empty()) out << " '" << p.text << "' at " << num(p.at.x) << "," << num(p.at.y);
    out << " a" << int(p.align) << (p.vertical_centre ? "v" : "") << " r" << num(p.angle);
    if (p.kind == Primitive::Kind::axis)
      out << " axis" << p.axis << " " << num(p.axis_min) << " " << num(p.axis_max) << " "
          << p.intervals << " " << p.tick_side << " " << p.label_side;
    out << "\n";
    for (const WorldPoint& q : p.points) out << "  " << num(q.x) << " " << num(q.y) << "\n";
    for (const AxisTick& t : p.ticks)
      out << "  tick " << num(t.at.x) << " " << num(t.at.y) << " " << num(t.value) << " '"
          << t.label << "'\n";
  }
}

void write_charts(std::ostream& out) {
  const main_widgets_record& mw = main_widgets;
  write_display_list(out, "graphics 1", mw.tabs.graphics_frame_1);
  write_display_list(out, "graphics 2", mw.tabs.graphics_frame_2);
  for (int i = 1; i <= kResultSlots; ++i)
    write_display_list(out, ("result " + std::to_string(i)).c_str(), mw.result_frames(i));
}

void write_transcript(std::ostream& out) {
  for (const std::string& line : transcript_lines()) out << "| " << line << "\n";
  if (script_failed()) out << "| script: " << script_diagnostic() << "\n";
}

std::string page_text() {
  std::string text;
  if (main_widgets.tabs.text_field != 0) GMENQTEXTSETTING(main_widgets.tabs.text_field, text);
  return text;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << masked(text);
}

bool open_sample(int entry, std::ostream& out) {
  script_set({test::showing(kNewProjectDialog, {test::toggled(kDatabaseToggle, true)}, 1),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
  newproject();
  write_transcript(out);
  int status = 0;
  read_fluid_grids(false, status);
  out << "open " << app_settings.project_open << " grids " << status << "\n";
  return app_settings.project_open == 1 && status == 0;
}

// The task chosen by its toggle, then "Process task", as a user does.
void run_task(int task, std::ostream& out) {
  main_widgets_record& mw = main_widgets;
  for (int t = 1; t <= kTaskCount; ++t) GMSETTOGGLESWITCH(mw.task_toggles(t), t == task);
  script_set({});
  run_command(8000 + task);
  // Boxes and dialogs a task shows on its defaults are answered OK.
  std::vector<ScriptItem> answers;
  if (task == kMmeTask) answers.push_back(test::ok_reply());
  if (task == kViscosityTask) answers.push_back(test::showing(kViscosityDialog, {}, 1));
  script_set(answers);
  run_command(7001);
  out << "task " << task << " status " << mission_status << "\n";
  write_transcript(out);
  out << "== page\n" << page_text() << "\n";
  write_charts(out);
}

void run_tasks(const std::filesystem::path& dir, const char* prefix,
               const std::vector<int>& tasks) {
  for (int task : tasks) {
    char file[32];
    std::snprintf(file, sizeof file, "%s%02d.txt", prefix, task);
    std::ostringstream out;
    run_task(task, out);
    write_file(dir / file, out.str());
  }
}

void replay_entry(const std::filesystem::path& dir, const char* file, int entry) {
  if (results_log.log_counts(1) < entry) return;
  std::ostringstream out;
  replay_envelope_log(entry);
  write_charts(out);
  write_file(dir / file, out.str());
}

int run(const std::filesystem::path& out_dir, int entry, std::vector<int> tasks) {
  namespace fs = std::filesystem;
  fs::create_directories(out_dir);
  const fs::path work =
      fs::temp_directory_path() / ("varnok_report_check_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::current_path(work);
  work_folder = work.string();
  setenv("VARNOK_CONFIG_DIR", work.c_str(), 1);
  use_memory_settings();
  script_clear();
  init_program();
  init_project_data();
  open_master_window();

  char name[16];
  std::snprintf(name, sizeof name, "fluid%02d", entry);
  const fs::path dir = out_dir / name;
  fs::create_directories(dir);
  std::ostringstream open_log;
  const bool opened = open_sample(entry, open_log);
  write_file(dir / "open.txt", open_log.str());
  if (!opened) return 1;
  if (tasks.empty())
    for (int t = 1; t <= kTaskCount; ++t) tasks.push_back(t);
  run_tasks(dir, "task", tasks);
  // The envelope drawn again from its log entry.
  replay_entry(dir, "replay.txt", 1);
  // Again in a pore of 100 nm, the radius typed into the panel's entry.
  GMSETVALUESETTING(main_widgets.pore_entry, kSmallPore);
  script_set({});
  run_command(kPoreRadiusEntered);
  run_tasks(dir, "pore", tasks);
  replay_entry(dir, "pore_replay.txt", 2);
  // The project as saved, results log and all.
  file_path = (work / "check.vnk").string();
  script_set({});
  int status = -1;
  save_project(status);
  std::ostringstream saved;
  saved << "save " << status << "\n";
  write_transcript(saved);
  write_file(dir / "save.txt", saved.str());
  if (status == 0) {
    std::ifstream in(work / "check.vnk", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    write_file(dir / "project.vnk", text.str());
  }
  script_clear();
  close_master_window();
  fs::current_path(out_dir);
  fs::remove_all(work);
  return 0;
}

}  // namespace
}  // namespace varnok

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: report_check <out dir> <sample entry 1..13> [task ...]\n", stderr);
    return 2;
  }
  std::vector<int> tasks;
  for (int k = 3; k < argc; ++k) tasks.push_back(std::atoi(argv[k]));
  return varnok::run(std::filesystem::absolute(argv[1]), std::atoi(argv[2]), tasks);
}
