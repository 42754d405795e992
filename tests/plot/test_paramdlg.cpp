// The parameter-array dialog on the scripted back end.
#include <gtest/gtest.h>

#include "kit/paramarraydlg.h"
#include "platform/headless/headless.h"

using plat::headless::defaultBackend;

namespace {
// All arrays are 1-based: each holds count + 1 elements and element 0 stays unused. The names
// pointers refer into nameStore, so those strings must stay in place and unchanged in size while
// Ask runs.
struct Rows {
  int n;
  std::vector<float> vals;
  std::vector<int> vary;
  std::vector<std::string> nameStore;
  std::vector<char*> names;
  explicit Rows(int count) : n(count), vals(count + 1), vary(count + 1), nameStore(count + 1),
                             names(count + 1) {
    for (int p = 1; p <= n; ++p) {
      // Three rows give values 0.5, 1.0, 1.5 and flags 1, 0, 1.
      vals[p] = 0.5f * p;
      vary[p] = p % 2;
      nameStore[p] = "q" + std::to_string(p);
      names[p] = nameStore[p].data();
    }
  }
  bool Ask(char* title) {
    return GetParameterArray(nullptr, n, vals.data(), vary.data(), names.data(), nullptr, 0,
                             nullptr, nullptr, title);
  }
};
}  // namespace

TEST(ParamArrayDialog, TemplateByRowCount) {
  const std::pair<int, const char*> rows[] = {{4, "1086"}, {5, "1097"}, {6, "1097"}, {7, "1096"}};
  for (auto [n, id] : rows) {
    defaultBackend().clear();
    Rows r(n);
    defaultBackend().expectDialog(id, {}, {plat::IDCANCEL});
    char title[] = "quench factors";
    EXPECT_FALSE(r.Ask(title)) << n;
    // Zero pending answers shows that the dialog scripted under this template number really
    // opened; a false result alone would not.
    EXPECT_EQ(defaultBackend().pendingAnswers(), 0u) << n;
  }
  // Nothing is scripted here: with zero rows the call must return false without needing an answer.
  Rows none(0);
  EXPECT_FALSE(none.Ask(nullptr));
}

TEST(ParamArrayDialog, EditedValuesAndFlagsComeBackOnOk) {
  defaultBackend().clear();
  Rows r(3);
  // Matched by caption text instead of template number. Control 1000 + row holds the value, 2000 +
  // row the flag. Flag 1 starts at 1 and flag 2 at 0, so both answers are real changes.
  defaultBackend().expectDialog("quench", {{1002, "7.25"}, {2001, "0"}, {2002, "1"}});
  char title[] = "quench factors";
  ASSERT_TRUE(r.Ask(title));
  EXPECT_EQ(r.vals[1], 0.5f);
  EXPECT_EQ(r.vals[2], 7.25f);
  EXPECT_EQ(r.vary[1], 0);
  EXPECT_EQ(r.vary[2], 1);
  // Cancel writes nothing back; a call without title keeps the caption of the call before.
  defaultBackend().expectDialog("quench", {{1001, "9"}}, {plat::IDCANCEL});
  EXPECT_FALSE(r.Ask(nullptr));
  EXPECT_EQ(r.vals[1], 0.5f);
}

TEST(ParamArrayDialog, NotANumberKeepsTheDialogOpen) {
  // The whole text is read: a number followed by a unit is no number.
  defaultBackend().clear();
  Rows r(2);
  defaultBackend().expectDialog("1086", {{1002, "3 S"}});
  defaultBackend().expectMessageBox("Input Error", plat::IDOK);
  // Answers are used in order: the rejected text, the message box, then this second entry, which
  // lets the call succeed.
  defaultBackend().expectDialog("1086", {{1002, "3"}});
  char title[] = "t";
  ASSERT_TRUE(r.Ask(title));
  EXPECT_EQ(r.vals[2], 3.0f);
  bool said = false;
  for (auto& e : defaultBackend().transcript())
    if (e.kind == "messagebox" && e.text == "Invalid Entry\nq2: \"3 S\" is not a number") said = true;
  EXPECT_TRUE(said);
}

TEST(ParamArrayDialog, ExtraFlagsAndComments) {
  defaultBackend().clear();
  Rows r(2);
  std::string c1 = "first", c2 = "second", e1 = "global";
  char* comments[3] = {nullptr, c1.data(), c2.data()};
  char* extraText[2] = {nullptr, e1.data()};
  int extra[2] = {0, 0};
  // Extra flags use controls from 3001, again counted from 1, so this answer lands in extra[1].
  defaultBackend().expectDialog("1086", {{3001, "1"}});
  char title[] = "t";
  ASSERT_TRUE(GetParameterArray(nullptr, 2, r.vals.data(), r.vary.data(), r.names.data(), comments,
                                1, extra, extraText, title));
  EXPECT_EQ(extra[1], 1);
}
