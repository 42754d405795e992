// Template dialogs: transfer records, the can-close hook, button handlers, radio groups, and
// the scripted answers of the headless back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/ui/dialog.h"

using plat::ControlKind;
using plat::headless::defaultBackend;

namespace {
enum { IDC_MW = 101, IDC_FIX = 102, IDC_A = 103, IDC_B = 104, IDC_LIST = 105, IDC_GUESS = 106 };

plat::DialogTemplate discTemplate() {
  return {302, "discrete species", {
      {99, ControlKind::Static, "molar mass\n(g/mol):", true, false, 0},
      {IDC_MW, ControlKind::Edit, "", true, false, 0},
      {IDC_FIX, ControlKind::CheckBox, "fixed", true, false, 0},
      {IDC_A, ControlKind::RadioButton, "sedimentation", true, true, 0},
      {IDC_B, ControlKind::RadioButton, "diffusion", true, false, 0},
      {IDC_LIST, ControlKind::ComboBox, "linear\nlogarithmic", true, true, 0},
      {IDC_GUESS, ControlKind::PushButton, "guess", true, false, 0},
      {plat::IDOK, ControlKind::PushButton, "OK", true, false, 0},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false, 0},
  }};
}

struct DiscBuf {
  char mw[8];
  std::uint16_t fix;
  std::uint16_t a, b;
};

class DiscBox : public plat::Dialog {
 public:
  explicit DiscBox(DiscBuf* buf) : Dialog(discTemplate()) {
    TransferEdit(IDC_MW, buf->mw, sizeof buf->mw);
    TransferCheck(IDC_FIX, &buf->fix);
    TransferCheck(IDC_A, &buf->a);
    TransferCheck(IDC_B, &buf->b);
  }
  int setups = 0;
  void SetupWindow() override { ++setups; }
  bool CanClose() override { return GetText(IDC_MW) != "bad"; }
  void ButtonPressed(int id) override {
    if (id == IDC_GUESS) SetText(IDC_MW, "42");
  }
};
}  // namespace

TEST(Dialog, OkCopiesControlsBackIntoTheTransferRecord) {
  DiscBuf buf{};
  std::strcpy(buf.mw, "1.5");
  buf.a = plat::BF_CHECKED;
  DiscBox box(&buf);
  box.Begin();
  EXPECT_EQ(box.setups, 1);
  EXPECT_EQ(box.GetText(IDC_MW), "1.5");
  EXPECT_TRUE(box.IsChecked(IDC_A));
  box.ApplyField(IDC_MW, "1.50000000000e+00");  // a number too long for 7 characters: fewer digits
  box.ApplyField(IDC_FIX, "1");
  box.ApplyField(IDC_B, "1");  // same group: clears IDC_A
  EXPECT_TRUE(box.Press(plat::IDOK));
  EXPECT_EQ(box.Result(), plat::IDOK);
  EXPECT_STREQ(buf.mw, "1.5");
  EXPECT_EQ(buf.fix, plat::BF_CHECKED);
  EXPECT_EQ(buf.a, plat::BF_UNCHECKED);
  EXPECT_EQ(buf.b, plat::BF_CHECKED);
}

TEST(Dialog, CancelAndRefusedCloseLeaveTheRecordUntouched) {
  DiscBuf buf{};
  std::strcpy(buf.mw, "7");
  {
    DiscBox box(&buf);
    box.Begin();
    box.ApplyField(IDC_MW, "bad");
    EXPECT_FALSE(box.Press(plat::IDOK));  // CanClose refuses: the dialog stays open
    EXPECT_STREQ(buf.mw, "7");
    EXPECT_TRUE(box.Press(plat::IDCANCEL));
    EXPECT_EQ(box.Result(), plat::IDCANCEL);
  }
  EXPECT_STREQ(buf.mw, "7");
}

TEST(Dialog, HeadlessAnswersFieldsAndButtonsAndRecordsThem) {
  auto& b = defaultBackend();
  b.clear();
  DiscBuf buf{};
  b.expectDialog("302", {{IDC_FIX, "1"}, {IDC_LIST, "logarithmic"}}, {IDC_GUESS, plat::IDOK});
  DiscBox box(&buf);
  EXPECT_EQ(box.Execute(), plat::IDOK);
  EXPECT_STREQ(buf.mw, "42");  // the handler of the guess button filled it
  EXPECT_EQ(buf.fix, plat::BF_CHECKED);
  EXPECT_EQ(box.GetText(IDC_LIST), "logarithmic");
  auto t = b.transcript();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].kind, "dialog");
  EXPECT_EQ(t[0].caption, "discrete species");
  EXPECT_NE(t[0].text.find("101=42"), std::string::npos);
  EXPECT_NE(t[0].answer.find("-> OK"), std::string::npos);
}

TEST(Dialog, HeadlessFailsOnAnUnexpectedOrStuckDialog) {
  auto& b = defaultBackend();
  b.clear();
  DiscBuf buf{};
  {
    DiscBox box(&buf);
    EXPECT_THROW(box.Execute(), plat::headless::UnexpectedQuestion);  // nothing scripted
  }
  b.clear();
  b.expectDialog("303", {}, {plat::IDOK});
  {
    DiscBox box(&buf);
    EXPECT_THROW(box.Execute(), plat::headless::UnexpectedQuestion);  // another template
  }
  b.clear();
  b.expectDialog("discrete", {{IDC_MW, "bad"}}, {plat::IDOK});
  {
    DiscBox box(&buf);
    EXPECT_THROW(box.Execute(), plat::headless::UnexpectedQuestion);  // CanClose keeps it open
  }
  b.clear();
  b.expectDialog("discrete", {{IDC_MW, "bad"}}, {plat::IDOK});
  b.expectDialog("discrete", {{IDC_MW, "3"}}, {plat::IDOK});  // the user corrects the entry
  DiscBox box(&buf);
  EXPECT_EQ(box.Execute(), plat::IDOK);
  EXPECT_STREQ(buf.mw, "3");
}

// An edit takes its text whole. At OK a text longer than its buffer is never cut: a number is
// written with fewer digits of the same value, down to the nine a float keeps; a number that
// needs more room, or a text, is refused naming the field by its label, and the record stays
// as it was. A text of the buffer's full width is taken as typed.
TEST(Dialog, ATextLongerThanItsBufferIsReadWholeOrRefusedNamingTheField) {
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"1234567", "1234567"},                // the full width
      {" 5.00000000000000e-03 ", "0.005"},   // read whole, not as "5.00000"
      {"2.000000000e-03", "0.002"},
      {"1.00000000000000000000e30", "1e+30"},
      {"123456789012", nullptr},             // nine digits do not fit in seven characters
      {"0.123456789", nullptr},
      {"7.00000000 S", nullptr},             // no number, too long
  };
  auto& b = defaultBackend();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    b.clear();
    b.setAutoAcknowledge(true);
    DiscBuf buf{};
    std::strcpy(buf.mw, "7");
    {
      DiscBox box(&buf);
      box.Begin();
      box.ApplyField(IDC_MW, c.typed);
      EXPECT_EQ(box.GetText(IDC_MW), c.typed) << "the edit holds the whole text";
      EXPECT_EQ(box.Press(plat::IDOK), c.stored != nullptr);
    }
    EXPECT_STREQ(buf.mw, c.stored ? c.stored : "7");
    const auto events = b.transcript();
    const bool boxed = std::any_of(events.begin(), events.end(), [](const plat::headless::Event& e) {
      return e.kind == "messagebox" && e.caption == "Input Error" &&
             e.text.find("molar mass (g/mol): ") != std::string::npos &&
             e.text.find("longer than the 7 characters the field holds") != std::string::npos;
    });
    EXPECT_EQ(boxed, c.stored == nullptr) << (events.empty() ? "" : events.back().caption + ": " + events.back().text);
    b.setAutoAcknowledge(false);
  }
}
