#include "platform/script.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace varnok
