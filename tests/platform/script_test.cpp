/*
 * Checks the queue of prepared answers that dialogs consume in tests, and the transcript of what
 * they showed. Each test loads answers with script_set(), takes them through script_take() or a
 * message box call, then reads the failure state and the transcript lines. That state is shared by
 * the whole process, so each test ends with script_clear() to keep a failure or leftover answer
 * out of the next one.
 */
#include "platform/script.h"

#include <gtest/gtest.h>

#include "platform/gui_kit.h"
#include "platform/system_dialogs.h"

namespace varnok {
namespace {

TEST(Script, TakesItemsInOrderAndFailsFastOnTheWrongKind) {
  ScriptItem a;
  a.kind = ScriptItem::Kind::action;
  a.code = 7001;
  ScriptItem r;
  r.kind = ScriptItem::Kind::message_reply;
  r.reply = 6;
  script_set({a, r});
  const ScriptItem* got = script_take(ScriptItem::Kind::action, "test");
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->code, 7001);
  // The reply item is now at the front, so asking for an action again is a mismatch, not an empty
  // queue.
  EXPECT_EQ(script_take(ScriptItem::Kind::action, "test"), nullptr);
  EXPECT_TRUE(script_failed());
  EXPECT_NE(script_diagnostic().find("message reply"), std::string::npos);
  // Once failed, nothing more is handed out.
  EXPECT_EQ(script_take(ScriptItem::Kind::message_reply, "test"), nullptr);
  script_clear();
}

TEST(Script, ExhaustedScriptFails) {
  script_set({});
  EXPECT_EQ(script_take(ScriptItem::Kind::action, "GMACTION"), nullptr);
  EXPECT_TRUE(script_failed());
  EXPECT_NE(script_diagnostic().find("exhausted"), std::string::npos);
  script_clear();
  EXPECT_FALSE(script_active());
}

TEST(Script, TranscriptKeepsWhatWasShown) {
  script_set({});
  transcript_add("message", "Error", "Invalid temperature");
  transcript_add("status", "Ready");
  ASSERT_EQ(transcript_lines().size(), 2u);
  EXPECT_EQ(transcript_lines()[0], "message: Error | Invalid temperature");
  EXPECT_EQ(transcript_lines()[1], "status: Ready");
  script_clear();
}

// Within a repeated_boxes_once scope an OK box already shown is not shown
// again; a question still is, and the scope's end forgets what it saw.
TEST(Script, RepeatedBoxesInOneScopeAreShownOnce) {
  ScriptItem ok;
  ok.kind = ScriptItem::Kind::message_reply;
  ok.reply = 4;
  ScriptItem yes = ok;
  yes.reply = 6;
  // Eight box calls use five answers: one for three warnings, one for two errors, two for the
  // questions and one after the scope. Hence five transcript lines too.
  script_set({ok, ok, yes, yes, ok});
  {
    const repeated_boxes_once once;
    for (int k = 0; k < 3; ++k) plain_message_box("Continuity problem", "warning", 0, 0);
    GMDISPLAYMESSAGEBOX("Error", "other", 3, 0);
    GMDISPLAYMESSAGEBOX("Error", "other", 3, 0);
    EXPECT_EQ(GMDISPLAYMESSAGEBOX("Question", "again?", 3, 3), 6);
    EXPECT_EQ(GMDISPLAYMESSAGEBOX("Question", "again?", 3, 3), 6);
  }
  plain_message_box("Continuity problem", "warning", 0, 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(transcript_lines().size(), 5u);
  script_clear();
}

}  // namespace
}  // namespace varnok
