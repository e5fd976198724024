// The crash-recovery copy "vkback.up" in the start folder: the whole open
// project, written before every user action, offered back at the next start
// and deleted at a normal end.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

inline constexpr const char* kBackupFileName = "vkback.up";
// A copy that could not be read is kept under its name and this suffix.
inline constexpr const char* kUnreadableSuffix = ".unreadable";
inline constexpr const char* kUnreadableBackupName = "vkback.up.unreadable";
// A copy restored with a notice (not whole: cut short, a section lost) is
// kept under its name and this suffix until the restored project is saved.
inline constexpr const char* kDamagedSuffix = ".damaged";
inline constexpr const char* kDamagedBackupName = "vkback.up.damaged";

// The copy's path: the settings' "start dir" and "vkback.up". Each running
// copy of the program has a copy of its own there, guarded by a lock it
// holds while it runs (".vkback.up.lock"): a second copy started in the
// folder writes "vkback-2.up", and so on. The first call takes this
// program's copy: one left by a copy that did not end normally, so that it
// is offered, or else a free one. Empty when every one is in use.
std::string backup_file_path();

// Looks for the copy and asks whether to restore it; flag := 1 when it was
// restored (then it is the open project's content), unchanged otherwise. A
// copy that does not read is the only copy of the unsaved work: it is kept
// as kUnreadableBackupName and a box says where.
void check_backupfile(int& flag);
// Writes the open project to the copy; nothing while no project is open. A
// copy that cannot be written is reported once (until a write succeeds); the
// older copy is kept, as it lacks only the last actions.
void generate_backupfile();
// Removes the copy (a missing one is no error) and lets its lock go.
void delete_backupfile();

// Removes the half-written temporary files of project files and recovery
// copies that a copy of the program killed while saving left in folder;
// those another running copy is writing stay.
void tidy_temporaries(const std::string& folder);

// The restored project has been saved: its damaged copy, when one was kept,
// is no longer needed and is removed.
void remove_damaged_backup();
// The restored project is closed unsaved: its damaged copy stays on disk
// and a later save of another project leaves it alone.
void forget_damaged_backup();

// The name a restored project takes: a trailing ".vnk" (any case) becomes
// "(Backup).vnk"; a name without it gets "(Backup).vnk" appended.
std::string backup_project_name(std::string_view name);

}  // namespace varnok
