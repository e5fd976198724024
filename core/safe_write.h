// Replacing a file so that a failed write never damages the old one: the new
// content goes to a temporary file in the target's folder, is flushed to the
// disk, and is renamed over the target only when all of it was written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr int kSafeWriteFailed = 1;

// What a write does with a link at the target's name: a file the user named
// has the file the link points to replaced; the program's own files of fixed
// names replace whatever holds the name, the link itself, never its target.
enum class LinkAtTarget { follow, replace_name };

// Writes content as the whole file at target. Returns 0, or kSafeWriteFailed
// with the old file (if any) untouched and no temporary file left behind. A
// target that is a symbolic link is handled as links says. A device, a
// pipe, a socket or a folder (or, links followed, one at a link's end) is
// never replaced: the write fails, reason naming it. The new
// file keeps the old one's permissions; a read-only target is refused, as a
// write into it would be. On a failure *reason (when given) says which step
// failed and why, in the system's words ("writing the file failed: No space
// left on device").
//
// The temporary file is ".<name>.tmp-<process tag>-XXXXXX" beside the
// target, locked (FileLock's kind of lock) for as long as it is written; a
// process killed meanwhile leaves it unlocked. Where the file system has no
// locks, the process tag (see process_tag) tells whether its writer ended.
//
// kept_lock (when given): on success, a descriptor of the file written that
// goes on holding its lock (where the file system has locks), with no moment
// unlocked since the file was made; the caller closes it to let go.
int safe_write_file(const std::filesystem::path& target, std::string_view content,
                    std::string* reason = nullptr, LinkAtTarget links = LinkAtTarget::follow,
                    int* kept_lock = nullptr);

// What holds a name when it is not a plain file, the links at it followed:
// "a folder", "a named pipe (FIFO)", "a device", "a socket", or "a link to"
// one of these when the name is a link. Empty when the name holds a plain
// file, a link to one or to nothing (a write makes the file), or nothing.
std::string not_plain_file(const std::filesystem::path& path);

// A file that may not be written: no write permission for this process, or
// none for anyone (which root would otherwise pass over).
bool is_read_only_file(const std::filesystem::path& path);

// Removes from folder the temporary files safe_write_file left behind when
// a process was killed while writing: names of its pattern whose target
// name ours() accepts and that no process holds locked (without file locks:
// whose tag names a process of this host that has ended). Returns how many
// were removed.
int remove_stale_temporaries(const std::filesystem::path& folder,
                             bool (*ours)(std::string_view target_name));

// Collects the records of one file and writes them, each ended by '\n', in
// one safe write. A part of the file that could not be composed marks the
// writer failed; a failed writer commits nothing, so the old file stays.
class RecordWriter {
 public:
  void add(std::string_view record);
  void add(const std::vector<std::string>& records);
  const std::string& text() const { return text_; }
  std::size_t size() const { return count_; }
  void fail() { failed_ = true; }
  bool failed() const { return failed_; }
  // 0, or kSafeWriteFailed (also when the writer was marked failed), with
  // *reason as for safe_write_file.
  int commit(const std::filesystem::path& target, std::string* reason = nullptr,
             LinkAtTarget links = LinkAtTarget::follow, int* kept_lock = nullptr) const;

 private:
  std::string text_;
  std::size_t count_ = 0;
  bool failed_ = false;
};

// Test hook: makes the next safe writes fail at one stage (0 none, 1 while
// writing, as on a full disk; 2 at the flush, as on an input/output error;
// 3 at the rename, as when permission is denied), to show that the old file
// stays; 4 ends the process by SIGKILL halfway through the writing, as a
// kill during a save does.
void set_safe_write_fault(int stage);

}  // namespace varnok
