/*
 * Runs scripted mode from one process-wide state: a queue of items, the index of the next one, a
 * failure flag and the transcript. script_take moves the index on only when the kind matches;
 * otherwise script_fail records the fault, and peek and take answer null until script_set or
 * script_clear replaces the state. The transcript is filled whether or not a script is active.
 */
#include "platform/script.h"

#include <cstdio>
#include <functional>

namespace varnok {
namespace {

struct ScriptState {
  bool active = false;
  bool failed = false;
  std::string diagnostic;
  std::vector<ScriptItem> items;
  std::size_t next = 0;
  std::vector<TranscriptEntry> transcript;
  std::function<void(const TranscriptEntry&)> watcher;
};

ScriptState& state() {
  static ScriptState s;
  return s;
}

const char* kind_name(ScriptItem::Kind k) {
  switch (k) {
    case ScriptItem::Kind::action: return "action";
    case ScriptItem::Kind::message_reply: return "message reply";
    case ScriptItem::Kind::file_answer: return "file answer";
    case ScriptItem::Kind::dialog: return "dialog";
    case ScriptItem::Kind::check: return "check";
    case ScriptItem::Kind::print_answer: return "print answer";
    case ScriptItem::Kind::crash: return "crash";
    case ScriptItem::Kind::open_answer: return "open answer";
  }
  return "?";
}

}  // namespace

void script_set(std::vector<ScriptItem> items) {
  ScriptState& s = state();
  // A fresh state also drops the watcher and the transcript, so a watcher has to be installed
  // after this call.
  s = ScriptState{};
  s.active = true;
  s.items = std::move(items);
}

void script_clear() { state() = ScriptState{}; }

bool script_active() { return state().active; }
bool script_failed() { return state().failed; }
const std::string& script_diagnostic() { return state().diagnostic; }
// Also true with no script set, since 0 >= 0.
bool script_exhausted() { return state().next >= state().items.size(); }

const ScriptItem* script_peek() {
  ScriptState& s = state();
  if (!s.active || s.failed || s.next >= s.items.size()) return nullptr;
  return &s.items[s.next];
}

// The pointer refers into the queue and holds until script_set or script_clear replaces it.
const ScriptItem* script_take(ScriptItem::Kind kind, std::string_view asked_by) {
  ScriptState& s = state();
  if (!s.active || s.failed) return nullptr;
  if (s.next >= s.items.size()) {
    script_fail(std::string("script exhausted; ") + std::string(asked_by) + " wanted a " +
                kind_name(kind));
    return nullptr;
  }
  const ScriptItem& item = s.items[s.next];
  if (item.kind != kind) {
    // The index stays where it is; the message counts from 1, so next == 0 is reported as script
    // item 1.
    script_fail(std::string(asked_by) + " wanted a " + kind_name(kind) + ", script item " +
                std::to_string(s.next + 1) + " is a " + kind_name(item.kind));
    return nullptr;
  }
  ++s.next;
  return &item;
}

void script_fail(std::string_view diagnostic) {
  ScriptState& s = state();
  // The first failure is kept, since later ones are usually its consequences.
  if (s.failed) return;
  s.failed = true;
  s.diagnostic = diagnostic;
  std::fprintf(stderr, "script failure: %s\n", s.diagnostic.c_str());
}

void transcript_add(std::string_view kind, std::string_view title, std::string_view text,
                    int icon) {
  ScriptState& s = state();
  s.transcript.push_back({std::string(kind), std::string(title), std::string(text), icon});
  if (!s.watcher) return;
  // Adding an entry can reallocate the vector, which would leave a reference to its last element
  // dangling. The watcher is called again for entries it adds, so it must not add one
  // unconditionally.
  const TranscriptEntry entry = s.transcript.back();  // the watcher may add more
  s.watcher(entry);
}

void script_watch_transcript(std::function<void(const TranscriptEntry&)> watcher) {
  state().watcher = std::move(watcher);
}

const std::vector<TranscriptEntry>& transcript() { return state().transcript; }

std::vector<std::string> transcript_lines() {
  std::vector<std::string> lines;
  for (const TranscriptEntry& e : state().transcript)
    lines.push_back(e.kind + ": " + e.title + (e.text.empty() ? "" : " | " + e.text));
  return lines;
}

}  // namespace varnok
