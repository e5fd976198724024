// The project commands: open, show, save, save under a new name and close a
// project, the recent-file entries of the File menu and the save question
// asked before a command that closes the open project.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// Shows the project now in the stores as the open one; status is handed to
// the grid builders as their display mode.
void disp_new_proj(int& status);

// Empties every project store (fluid, per-component data, aqueous feed, pore
// radius, characterization, PVT input, hydrate option), erases the project's
// widgets, marks no project open and greys what needs a project. Does
// nothing while none is open.
void close_project();

// Erases the widgets that show a project on the pages (grids, text field,
// charts, trees) without reading them back; the stores stay as they are.
void erase_project_pages();


// Opens the project file at path; an empty path asks with the file browser.
// True when the file was read: it is then the open project (not yet shown).
// A cancelled browse, a missing file or one that does not read leave the
// project open before, and its stores, as they were.
bool open_project(std::string_view path = {});

// Opens remembered project file code - 8999 (codes 9000 to 9003) and shows
// it; the project open before stays unless the file reads.
void open_recent_file(int code);
// A project just opened and shown is as its file holds it: the save question
// is asked only once something that is saved has changed.
void note_project_as_on_disk();
// "Not saved: ..." leaves the status bar at the next save, open or task
// that succeeds.
void clear_not_saved_notice();
// Whether remembered project file code - 8999 exists, checked before the open
// project is closed for it.
bool recent_file_exists(int code);

// Builds the recent-file entries of the File menu anew from the settings.
void rebuild_recent_menu();

// Writes the open project to file_path. status 0 saved, -1 not saved (the
// reason has been shown or the user refused to replace a file). A read-only
// file is refused; a file changed on disk since this copy read or wrote it
// is replaced only when the user says so.
void save_project(int& status);

// Asks for a new file (".vnk" added to a name that does not end in it) and
// writes the project there; name, path, title and log root change only when
// the file was written.
void save_project_as();

// The save question before a command that closes the project (Yes, No,
// Cancel). Returns 6 saved, 7 answered No, 0 the command stops (Cancel, or
// Yes and the save failed). Not asked (7) while the project and its grids
// are as the last Save or Save as wrote them.
int save_question(std::string_view title, std::string_view text);

// Sets file_path and project_name to path and shows it in the window title;
// the project counts as not yet saved there.
void set_project_path(std::string_view path);

// After a project was loaded from elsewhere (a sample fluid or an imported
// file): file_path := the working folder and the file part of project_name
// (at most 79 characters), and the title from it, so that a later Save
// never writes over the file of the project open before.
void name_loaded_project();

// Empties the project stores and reads the project file at file_path;
// status 0 loaded, -1 not (the reader has shown why).
void load_project_file(int& status);

// As load_project_file, from the records of a project file held in text.
void load_project_text(std::string_view text, int& status);

// The window title of an open project: program_title, "  -  ", path.
void set_project_title(std::string_view path);

// The file last read or written as this project (empty for a new one);
// Save asks before replacing any other existing file.
extern std::string project_file_on_disk;

}  // namespace varnok
