// The scripted back end: answers in order, matched against caption or text, a transcript of
// everything shown, and a failure that names an unexpected question instead of blocking.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

using plat::headless::defaultBackend;
using plat::headless::UnexpectedQuestion;

namespace {
struct Headless : ::testing::Test {
  plat::headless::HeadlessBackend& b = defaultBackend();
  void SetUp() override { b.clear(); }
  void TearDown() override { b.clear(); }
};
}  // namespace

TEST_F(Headless, AnswersAreTakenInOrderAndRecorded) {
  b.expectMessageBox("LOADING", plat::IDYES);  // matches the caption
  b.expectMessageBox("reset?", plat::IDNO);    // matches the text
  b.expectInput("thread", "4");
  b.expectOpenFile("", {"/d/a.xp", "/d/b.xp"});
  b.expectSaveFile("", "");
  EXPECT_EQ(plat::MessageBox("could not read", "LOADING STARTUP CONFIGURATION", plat::MB_YESNO), plat::IDYES);
  EXPECT_EQ(plat::MessageBox("default configuration - reset?", "Q", plat::MB_YESNO, false), plat::IDNO);
  std::string text = "1";
  EXPECT_TRUE(plat::backend().inputDialog("SET PREFERENCE", "number of threads", text));
  EXPECT_EQ(text, "4");
  plat::OpenFileRequest open;
  open.multiple = false;
  EXPECT_EQ(plat::backend().openFileDialog(open), std::vector<std::string>{"/d/a.xp"});  // one file only
  EXPECT_EQ(plat::backend().saveFileDialog({}), "");  // cancelled
  EXPECT_EQ(b.pendingAnswers(), 0u);

  auto t = b.transcript();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].kind, "messagebox");
  EXPECT_EQ(t[0].caption, "LOADING STARTUP CONFIGURATION");
  EXPECT_EQ(t[0].answer, "Yes");
  EXPECT_FALSE(t[1].owned);
  EXPECT_EQ(t[2].answer, "4 (suggested 1)");
  EXPECT_EQ(t[4].answer, "Cancel");
}

TEST_F(Headless, AnUnexpectedQuestionFailsWithWhatItSaw) {
  try {
    plat::MessageBox("disk full", "Error");
    FAIL() << "no failure";
  } catch (const UnexpectedQuestion& q) {
    EXPECT_NE(std::string(q.what()).find("Error"), std::string::npos);
    EXPECT_NE(std::string(q.what()).find("disk full"), std::string::npos);
  }
  b.expectInput("", "x");  // the wrong kind of answer is next
  EXPECT_THROW(plat::MessageBox("?", "QUESTION", plat::MB_YESNO), UnexpectedQuestion);
  b.clear();
  b.expectMessageBox("other", plat::IDOK);  // the right kind, not matching
  EXPECT_THROW(plat::MessageBox("?", "QUESTION", plat::MB_YESNO), UnexpectedQuestion);
  EXPECT_EQ(b.transcript().back().answer, "<unexpected>");
}

TEST_F(Headless, AutoAcknowledgeTakesOnlyUnscriptedOkBoxes) {
  b.setAutoAcknowledge(true);
  EXPECT_EQ(plat::MessageBox("note", "INFO"), plat::IDOK);
  EXPECT_THROW(plat::MessageBox("?", "QUESTION", plat::MB_YESNO), UnexpectedQuestion);
  b.expectMessageBox("", plat::IDCANCEL);  // a scripted answer still wins
  EXPECT_EQ(plat::MessageBox("note", "INFO"), plat::IDCANCEL);
}
