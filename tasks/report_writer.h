// The report writer's frame: the text of the task just run on the "Text
// output" page, the task's chart and widget states, and its results-log
// entry; or, after a failure, the shared message text in place of a report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/pore_lines.h"

namespace varnok {

// Date and time of the report being written, 24 characters
// ("Tue Dec 15 06:45:04 2026"); the bodies print it under their title.
extern std::string report_date;

// The current local date and time in the reports' form.
std::string report_date_now();

// status 0: the report of app_settings.task_index; any other value: the
// shared message text (message_buffer) is shown instead, with no chart and
// no log entry.
void write_task_report(const int& status);

// One record of the report being written (the scratch file on channel 11).
void report_line(std::string_view record);
// Characters of a line that the "Text output" page shows whole in the
// window's first size (1024 pixels wide, with its up-and-down bar): the
// notes and messages the program words itself break at it; the tables keep
// their layout.
inline constexpr std::size_t kPageLineChars = 66;
// The words of a text of one or more sentences (no "|"), broken at blanks
// into lines of at most kPageLineChars characters, each beginning with one
// blank; a value keeps its unit on its line.
std::vector<std::string> page_lines(std::string_view text);
// A note: one record per line of page_lines.
void report_note(std::string_view text);
// The head of a report body: its title and the report's date, each followed
// by a blank line.
void report_title(std::string_view title);
// " Temperature  = " and a temperature in the display unit with its letter;
// ends is "|" or "||".
void report_temperature(double t_disp, std::string_view ends);

// The pore header line (core/pore_lines.h) of a report whose task ran while
// the capillary switch is on; nothing while it is off.
void report_pore_line(PorePressures pressures);

// The viscosity task's chart ending: with plotting on and more than two
// pressures, the viscosity chart on the first "Graphics" page (the "Print"
// commands greyed) and true; otherwise nothing and false, and the task ends
// on the text page.
bool viscosity_chart_ending();

// The end of a report whose records stand in the open report file: read
// back, shown on the page, and added to the results log of task_index.
void show_and_log_report();

// Writes the body of a task to the open report file (no ending, no read-back).
void write_report_body(int task);

}  // namespace varnok
