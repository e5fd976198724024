// Scripted mode: a queue of what a person would do, for tests.
//
// When a script is set, GMACTION, the boxes, the file browser, the resource
// dialogs, the non-blocking check and the print dialog take their answers
// from it, in order, instead of waiting for a person. Everything the user
// would have seen is appended to the transcript. A script that is exhausted,
// or whose next item is of another kind than asked for, fails at once: the
// failure and its diagnostic are kept, GMACTION answers the exit code -1 and
// the boxes answer Cancel from then on, so a test can never hang.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// A change a person makes to a widget before the action it causes.
struct WidgetChange {
  enum class Kind {
    none,
    choose_list_entry,  // index: entry (1-based) of a list or combo box
    type_text,          // text: typed into a text or value entry
    click_toggle,       // toggle or radio button flips
    choose_tab,         // index: tab page (1-based)
    edit_cell,          // column, row, text: a grid cell typed
    right_click,        // pointer on the widget
    click_tree_entry,   // tree entry's widget
    resize,             // width, height of a window
    close_window,       // the window's close box
  };
  Kind kind = Kind::none;
  int widget = 0;
  int index = 0;
  int column = 0;
  int row = 0;
  int width = 0;
  int height = 0;
  std::string text;
};

// One step inside a resource dialog or a run-time dialogue box.
struct DialogStep {
  enum class Kind { set_text, set_int, set_logical, press };
  Kind kind = Kind::press;
  int control = 0;
  std::string text;
  int value = 0;  // integer value, or 0/1 for a logical
};

struct ScriptItem {
  enum class Kind {
    action,         // GMACTION: code, with its widget change and action state
    message_reply,  // a message or information box: reply (4 OK, 6 Yes, 1 Cancel, 7 No)
    file_answer,    // the file browser or a file dialog: path (empty: cancelled)
    dialog,         // one showing of a resource dialog or dialogue box
    check,          // consumed only by the non-blocking check: code (Pause, Abort, ...)
    print_answer,   // the print dialog: reply 1 print (to path, a PDF), 0 cancel
    crash,          // end the process at once, without the exit sequence
    open_answer,    // taken only by the desktop service when next: reply 1 opened, 0 nothing
                    // on the system can open it
  };
  Kind kind = Kind::action;
  int code = 0;                 // action or check code
  int widget = 0;               // action state: widget
  int column = 0, row = 0;      // action state: cell
  int pointer_x = 0, pointer_y = 0;
  WidgetChange change;          // made before the action is delivered
  int reply = 0;                // message_reply, print_answer, open_answer
  std::string path;             // file_answer, print_answer
  int template_id = 0;          // dialog: the template expected (0: any)
  std::vector<DialogStep> steps;
  int close_id = 1;             // dialog: closing button (1 OK, 2 Cancel)
};

struct TranscriptEntry {
  std::string kind;  // "message", "info", "dialog", "title", "status", "page", "print", "open", ...
  std::string title;
  std::string text;
  int icon = 0;  // a box's icon, as the widget kit's icon codes (0 none)
};

void script_set(std::vector<ScriptItem> items);
void script_clear();  // leaves scripted mode and empties the transcript
bool script_active();
bool script_failed();
const std::string& script_diagnostic();
bool script_exhausted();
// Peeks at the next item without taking it; null when none is left.
const ScriptItem* script_peek();
// Takes the next item if it is of the kind asked for; otherwise records the
// failure (with what asked for it) and returns null.
const ScriptItem* script_take(ScriptItem::Kind kind, std::string_view asked_by);
void script_fail(std::string_view diagnostic);

void transcript_add(std::string_view kind, std::string_view title, std::string_view text = {},
                    int icon = 0);
const std::vector<TranscriptEntry>& transcript();
// Called with every entry as it is added, so that a test can read the
// widgets back at the moment a box is shown; cleared by script_set and
// script_clear.
void script_watch_transcript(std::function<void(const TranscriptEntry&)> watcher);
// The transcript as lines "kind: title | text", for comparing in tests.
std::vector<std::string> transcript_lines();

}  // namespace varnok
