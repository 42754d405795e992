// The scripted back end: answers in order, matched against caption or text, a transcript of
// everything shown, and a failure that names an unexpected question instead of blocking.
#include <gtest/gtest.h>

#include <algorithm>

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
  b.expectMessageBox("", plat::IDOK);  // a scripted answer is still taken first
  EXPECT_EQ(plat::MessageBox("note", "INFO"), plat::IDOK);
  EXPECT_EQ(b.pendingAnswers(), 0u);
  b.expectMessageBox("", plat::IDCANCEL);  // ... and must be one the box offers
  EXPECT_THROW(plat::MessageBox("note", "INFO"), UnexpectedQuestion);
}

// A box returns one of its own buttons only: every answer word against every box type, each
// answer the box offers returned as given, every other one failing with the box's caption and
// text and the answers it offers.
TEST_F(Headless, AnAnswerTheBoxDoesNotOfferFails) {
  const struct {
    unsigned style;
    std::vector<int> offered;
    const char* words;
  } boxes[] = {
      {plat::MB_OK | plat::MB_ICONERROR, {plat::IDOK}, "OK"},
      {plat::MB_OKCANCEL, {plat::IDOK, plat::IDCANCEL}, "OK or Cancel"},
      {plat::MB_ABORTRETRYIGNORE, {plat::IDABORT, plat::IDRETRY, plat::IDIGNORE}, "Abort, Retry or Ignore"},
      {plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION, {plat::IDYES, plat::IDNO, plat::IDCANCEL}, "Yes, No or Cancel"},
      {plat::MB_YESNO, {plat::IDYES, plat::IDNO}, "Yes or No"},
      {plat::MB_RETRYCANCEL, {plat::IDRETRY, plat::IDCANCEL}, "Retry or Cancel"},
  };
  const int answers[] = {plat::IDOK,    plat::IDCANCEL, plat::IDABORT, plat::IDRETRY,
                         plat::IDIGNORE, plat::IDYES,   plat::IDNO,    0};
  for (const auto& box : boxes)
    for (int answer : answers) {
      SCOPED_TRACE(std::string(box.words) + " answered " + plat::AnswerName(answer));
      b.clear();
      b.expectMessageBox("", answer);
      const bool offered = std::count(box.offered.begin(), box.offered.end(), answer) > 0;
      try {
        EXPECT_EQ(plat::MessageBox("keep the fit?", "CAPTION", box.style), answer);
        EXPECT_TRUE(offered);
      } catch (const UnexpectedQuestion& q) {
        EXPECT_FALSE(offered);
        EXPECT_EQ(std::string(q.what()), "the answer " + plat::AnswerName(answer) +
                                             " is not offered by the message box \"CAPTION\": keep the fit? (it offers " +
                                             box.words + ")");
      }
      ASSERT_EQ(b.transcript().size(), 1u);
      EXPECT_EQ(b.transcript()[0].answer,
                offered ? plat::AnswerName(answer) : "<not offered: " + plat::AnswerName(answer) + ">");
    }
}
