// Number prompts, their acceptance tests and suggestions, key polling, the error box, and
// failures on worker threads.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <thread>

#include "kit/nrutil.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/headless/headless.h"
#include "platform/threads.h"
#include "platform/ui/window.h"

using plat::headless::defaultBackend;

namespace {
// Drives the console-style helpers of the kit through the shared headless backend: a test queues
// answers, key presses or message-box replies, calls the helper, then checks both its result and
// the transcript entries it left, in order. The backend is one object for the whole process, so it
// is cleared before and after each test; otherwise leftover answers, keys or entries would shift
// the counts and indices checked here. Expectations have to be queued before the call that uses
// them. The suggestion formatter needs no backend and is tested on a plain buffer.
struct Prompt : ::testing::Test {
  plat::headless::HeadlessBackend& b = defaultBackend();
  void SetUp() override { b.clear(); }
  void TearDown() override { b.clear(); }
  int count(const std::string& kind) {
    int n = 0;
    for (auto& e : b.transcript()) n += e.kind == kind;
    return n;
  }
};
}  // namespace

TEST(FloatSuggestion, PercentFAboveOneHundredthElseExponentAndAlwaysFitsTheField) {
  struct Row {
    // The choice goes by the signed value, so -5 is shown with an exponent. The longest text is 14
    // characters, which with its terminator fills a 15-byte field: 9999999 takes 7 digits, a point
    // and 6 decimals, while 1e8 in the same form would need 16 characters.
    float value;
    const char* shown;
  } rows[] = {
      {0.01f, "1.000000e-02"},   {0.02f, "0.020000"},        {0.0f, "0.000000e+00"},
      {-5.0f, "-5.000000e+00"},  {9999999.0f, "9999999.000000"},  // 14 characters: fits
      {1e8f, "1.000000e+08"},    {1e13f, "1.000000e+13"},    {FLT_MAX, "3.402823e+38"},
      {-FLT_MAX, "-3.402823e+38"},
  };
  for (const Row& r : rows) {
    // Char arrays have no padding between them, so a write past buf lands in guard and changes its
    // pattern.
    struct {
      char buf[15];
      char guard[8];
    } out;
    // Filling buf as well leaves it without a terminator, so the string comparison holds only if
    // the formatter writes its own.
    std::memset(&out, 'G', sizeof out);
    FormatFloatSuggestion(r.value, out.buf);
    EXPECT_STREQ(out.buf, r.shown);
    EXPECT_EQ(std::string(out.guard, 8), "GGGGGGGG") << "overflow for " << r.value;
  }
}

TEST_F(Prompt, ANumberBeyondTheFloatRangeIsAskedAgain) {
  // 1e300 is finite as a double but far above FLT_MAX (about 3.4e38), so it has to be refused
  // before the value is narrowed to float.
  b.expectInput("enter float", "1e300");
  b.expectInput("enter float", "nan");
  b.expectInput("enter float", "-2");
  float v = 0;
  EXPECT_TRUE(AskNumber(NumberPrompt::AnyNumber, &v, 1.0f, true, "s", nullptr));
  EXPECT_EQ(v, -2.0f);
  EXPECT_EQ(b.pendingAnswers(), 0u);
}

TEST_F(Prompt, ShowsTheSuggestionAndStoresTheTypedValue) {
  b.expectInput("enter float", "2.5e3");
  float v = 0;
  EXPECT_TRUE(AskNumber(NumberPrompt::AnyNumber, &v, 0.02f, true, "fraction", nullptr));
  EXPECT_FLOAT_EQ(v, 2500.0f);
  auto t = b.transcript();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].answer, "2.5e3 (suggested 0.020000)");

  b.clear();
  b.expectInput("", "1");
  EXPECT_TRUE(AskNumber(NumberPrompt::AnyNumber, &v, 1e13f, true, "large", ""));  // an empty title: empty caption
  EXPECT_EQ(b.transcript()[0].caption, "");
  EXPECT_EQ(b.transcript()[0].answer, "1 (suggested 1.000000e+13)");
}

TEST_F(Prompt, RefusedEntriesBeepAndCancelLeavesTheValue) {
  b.expectInput("enter float", "abc");
  b.expectInputCancel("enter float");
  float v = 7.0f;
  EXPECT_FALSE(AskNumber(NumberPrompt::AnyNumber, &v, 1.0f, false, "x", nullptr));
  EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(count("beep"), 1);
  EXPECT_EQ(b.transcript()[1].style, plat::MB_ICONASTERISK);

  // Clearing also drops the earlier beep, so the count below covers the molar ratio alone: -1 is
  // refused, 0 is accepted.
  b.clear();
  b.expectInput("enter positive float", "-1");
  b.expectInput("enter positive float", "0");
  EXPECT_TRUE(AskNumber(NumberPrompt::MolarRatio, &v, 1.0f, true, "x", nullptr, "enter positive float"));
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(count("beep"), 1);
}

// The whole typed text is read, however long (it was cut to 14 characters: "2.000000000e-03"
// became 2).
TEST_F(Prompt, TheEditFieldReadsTheWholeText) {
  b.expectInput("", "12345678901234567890");
  // These are 15 characters: a cut at 14 would leave the exponent as e-0, a factor of 1000 too
  // large.
  b.expectInput("", "2.000000000e-03");
  float v = 0, w = 0;
  ASSERT_TRUE(AskNumber(NumberPrompt::AnyNumber, &v, 0, false, "x", "t"));
  ASSERT_TRUE(AskNumber(NumberPrompt::PositiveNumber, &w, 0, false, "x", "t"));
  EXPECT_FLOAT_EQ(v, 12345678901234567890.0f);
  EXPECT_FLOAT_EQ(w, 0.002f);
}

TEST_F(Prompt, KeyPollingConsumesOneKeyPressAtItsPoll) {
  EXPECT_FALSE(WinKbHit());  // nothing queued
  // Polls are counted from the injection, so the key turns up on the third call below and not on
  // the first two.
  b.injectKeyAtPoll(3, 'x');
  EXPECT_FALSE(WinKbHit());
  EXPECT_FALSE(WinKbHit());
  EXPECT_TRUE(WinKbHit());
  EXPECT_FALSE(WinKbHit());  // consumed

  int ch = 0;
  b.injectKeyAtPoll(1, 'q');
  ASSERT_TRUE(WinKbHitChar(&ch));
  EXPECT_EQ(ch, 'q');
  b.injectKeyAtPoll(1, -1);  // an arrow key: no character, and no waiting for one
  // A value no key here produces, so the 0 below must have been written by the call.
  ch = 99;
  ASSERT_TRUE(WinKbHitChar(&ch));
  EXPECT_EQ(ch, 0);
}

TEST_F(Prompt, WorkersNeverPollKeys) {
  b.injectKeyAtPoll(1, 'x');
  // Starts true so that the check proves the worker's call returned false; the join makes reading
  // it free of a race.
  bool hit = true;
  std::thread([&] { hit = WinKbHit(); }).join();
  EXPECT_FALSE(hit);
  EXPECT_TRUE(WinKbHit());  // the key stays for the user-interface thread
}

TEST_F(Prompt, ErrorMessageWithQuitShowsTheBoxFirstAndReturns) {
  b.expectMessageBox("Error", plat::IDOK);
  ErrorMessage("disk full", 1);
  auto t = b.transcript();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].kind, "messagebox");
  EXPECT_FALSE(t[0].owned);
  EXPECT_EQ(t[0].style, plat::MB_OK | plat::MB_ICONINFORMATION);
  EXPECT_EQ(t[1].kind, "quit");
  EXPECT_TRUE(b.quitRequested());
}

TEST_F(Prompt, NumericalFailureOnAWorkerReachesTheJoiningThread) {
  // Queued before the worker is created, since it may reach nrerror at once.
  b.expectMessageBox("Error", plat::IDOK);  // nrerror's box, shown for the worker
  plat::WorkerThread worker([] { nrerror("singular matrix in ludcmp"); });
  EXPECT_THROW(worker.Join(), NumericalFailure);
  EXPECT_FALSE(b.quitRequested());
  EXPECT_EQ(count("messagebox"), 1);
}

TEST_F(Prompt, GetKbCharShowsTheCharactersCodeAtTheTopLeft) {
  b.injectKeyAtPoll(1, 'A');
  struct Frame : TFrameWindow {
    void Paint(plat::gdi::DC&, int, int) override {}
    bool Command(int) override { return false; }
  } frame;
  TFrameWindow* window = &frame;
  // Without a window the call returns -1 and leaves the key queued, as the next call still gets
  // it.
  EXPECT_EQ(GetKbChar(nullptr), -1);
  EXPECT_EQ(GetKbChar(window), 'A');
  auto t = b.window().Transient();
  ASSERT_EQ(t.size(), 1u);
  auto texts = t[0].drawing.all<plat::gdi::op::TextOut>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "65");
  EXPECT_EQ(texts[0]->p, (plat::gdi::Point{5, 5}));
  EXPECT_EQ(GetKbChar(window), -1);  // no key left
}
