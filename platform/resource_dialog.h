// The resource-dialog module: the program's fixed dialogs, built from their
// templates (resources/dialog_templates.h), shown modally or modeless, with
// their controls set and read by resource id.
//
// The values live in the record: they can be set before the dialog is shown
// and read after it closed, and a record can be shown again. In scripted mode
// dialog_modal takes a dialog item from the script (expected template, control
// changes, presses that run the bound routines, closing button) and enters no
// Qt modal loop.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// One dialog template while it is in use; copies name the same dialog.
struct DialogRecord {
  int template_id = 0;
  int slot = 0;  // 0: not loaded
};

// Kinds of event passed to a bound routine.
constexpr int DIALOG_EVENT_CLICKED = 1;  // a button pressed
constexpr int DIALOG_EVENT_CHANGED = 2;  // a choice, slider, box or text changed

using DialogCallback = void (*)(DialogRecord& dialog, int control, int event);

// Selectors of the set and get operations (0: the control's main value).
constexpr int DIALOG_ADD_ENTRY = -21;  // text: add as the new last entry of a list
constexpr int DIALOG_STATE = -5;       // check state, or the selected entry of a drop-down list
constexpr int DIALOG_ENABLED = -3;
constexpr int DIALOG_RANGE_MIN = -16;
constexpr int DIALOG_RANGE_MAX = -8;
constexpr int DIALOG_POSITION = -9;
constexpr int DIALOG_SMALL_STEP = -12;
constexpr int DIALOG_BIG_STEP = -11;
constexpr int DIALOG_ENTRY_COUNT = -13;
// A selector n >= 1: the text of entry n, or (integers) the n-th selected
// entry of a list (0 after the last).

// Loads the template and its list entries; false when there is no such template.
bool dialog_init(int template_id, DialogRecord& dialog);
void dialog_uninit(DialogRecord& dialog);
// Shows the dialog and returns when it closes: the closing button (1 OK,
// 2 Cancel), -1 when it cannot be shown.
int dialog_modal(DialogRecord& dialog);
// Shows the dialog and returns at once; dialog_exit closes it.
int dialog_modeless(DialogRecord& dialog);
// Closes the dialog; a modal run returns result.
void dialog_exit(DialogRecord& dialog, int result = 2);

// Each returns false when the dialog or the control does not exist or the
// selector does not apply to it.
bool dialog_set_text(DialogRecord& dialog, int control, std::string_view text, int selector = 0);
bool dialog_set_int(DialogRecord& dialog, int control, int value, int selector = 0);
bool dialog_set_logical(DialogRecord& dialog, int control, bool value, int selector = 0);
bool dialog_get_text(const DialogRecord& dialog, int control, std::string& text,
                     int selector = 0);
bool dialog_get_int(const DialogRecord& dialog, int control, int& value, int selector = 0);
bool dialog_get_logical(const DialogRecord& dialog, int control, bool& value, int selector = 0);
// The control that takes the cursor when the dialog is next shown (0: the
// first, as the template orders them); false when there is no such control.
// In scripted mode each showing with a control asked for adds a "focus"
// entry to the transcript: the id of the control that holds the cursor.
bool dialog_set_focus(DialogRecord& dialog, int control);
// While the dialog runs, routine is called each time the control is used.
bool dialog_set_callback(DialogRecord& dialog, int control, DialogCallback routine);

// What a numeric control held when it was read.
enum class dialog_number { ok, blank, bad };
// Every numeric control of every dialog is read here, by the kit's rule for
// typed numbers (read_number): exactly one finite number; a comma or a blank
// never ends a number. value changes only for ok. A text of blanks is blank
// and shows nothing: the caller decides what an empty field means. Any other
// text is bad: the box "Error in input data <where>|<the fault>|Please
// correct and retry" (title "Input error", where naming the field, e.g.
// "(Pore volumes to inject)") is shown and the control takes the cursor when
// the dialog is next shown; the caller shows it again with the text kept.
dialog_number dialog_get_number(DialogRecord& dialog, int control, std::string_view where,
                                double& value);
// The same for a count: one number, and a whole one ("2.5" is bad).
dialog_number dialog_get_count(DialogRecord& dialog, int control, std::string_view where,
                               int& value);

}  // namespace varnok
