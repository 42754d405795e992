// Clipboard tables: the layout of the writers (windows of different length, filler zeros,
// masks) parsed back, and the copy commands on loaded velocity experiments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "shell/clipboard.h"
#include "xpfiles/xp_fixture.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

// Rows split at LF, cells at tab; the text must end with LF (or be empty).
Table Parse(const std::string& text) {
  Table t;
  std::string row, cell;
  std::vector<std::string> cells;
  for (char c : text) {
    if (c == '\t' || c == '\n') {
      cells.push_back(cell);
      cell.clear();
      if (c == '\n') {
        t.push_back(cells);
        cells.clear();
      }
    } else {
      cell += c;
    }
  }
  EXPECT_TRUE(cell.empty() && cells.empty()) << "text not ended by a line feed";
  return t;
}
double Num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Two sets with values x = 10·s + i, y = −(10·s + i), indices 1..6.
struct TwoSets {
  std::vector<float> x1, y1, x2, y2;
  float* px[3];
  float* py[3];
  TwoSets() : x1(7), y1(7), x2(7), y2(7) {
    for (int i = 1; i <= 6; ++i) {
      x1[i] = 10 + i + 0.123456789f;
      y1[i] = -(10 + i) * 1e-6f;
      x2[i] = 20 + i;
      y2[i] = -(20 + i);
    }
    px[1] = x1.data(), px[2] = x2.data(), py[1] = y1.data(), py[2] = y2.data();
  }
};

}  // namespace

TEST(ClipboardTables, WindowsOfDifferentLengthFillWithZeros) {
  TwoSets d;
  int lo[3] = {0, 1, 2}, hi[3] = {0, 5, 4};  // windows of 5 and 3 points
  float* const* cols[] = {d.px, d.py};
  const Table t = Parse(MultiColumnTableText(cols, 2, lo, hi, 2, {}));
  ASSERT_EQ(t.size(), 5u);
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(t[r].size(), 4u) << r;
    EXPECT_NEAR(Num(t[r][0]), d.x1[1 + r], 1e-5 * d.x1[1 + r]);
    EXPECT_NEAR(Num(t[r][1]), d.y1[1 + r], 1e-5 * std::fabs(d.y1[1 + r]));
    if (r < 3) EXPECT_EQ(Num(t[r][2]), d.x2[2 + r]);
  }
  EXPECT_EQ(t[3][2] + t[3][3] + t[4][2] + t[4][3], "0000");
  // Six significant digits in general notation.
  EXPECT_EQ(t[0][0], "11.1235");
  EXPECT_EQ(t[0][1], "-1.1e-05");
  // Three columns per set: three zeros of filler.
  float* const* three[] = {d.px, d.py, d.px};
  const Table t3 = Parse(MultiColumnTableText(three, 3, lo, hi, 2, {}));
  EXPECT_EQ(t3[4][3] + t3[4][4] + t3[4][5], "000");
  // An upper index below the lower one: filler only; no rows at all: empty text.
  int lo2[3] = {0, 3, 3}, hi2[3] = {0, 2, 4};
  const Table t4 = Parse(MultiColumnTableText(cols, 2, lo2, hi2, 2, {}));
  ASSERT_EQ(t4.size(), 2u);
  EXPECT_EQ(t4[0][0] + t4[0][1], "00");
  int none[3] = {0, 3, 3}, below[3] = {0, 2, 2};
  EXPECT_EQ(MultiColumnTableText(cols, 2, none, below, 2, {}), "");
}

TEST(ClipboardTables, MaskedIndexWritesNothingAndUncoveredCountsExcluded) {
  TwoSets d;
  int mask[5] = {0, 1, 0, 1, 1};  // covers 1..4
  int lo[2] = {0, 1}, hi[2] = {0, 6};
  float* const* cols[] = {d.px, d.py};
  // One set: the masked row and the rows beyond the mask are left out.
  const Table t = Parse(MultiColumnTableText(cols, 2, lo, hi, 1, {mask, 4}));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NEAR(Num(t[1][0]), d.x1[3], 1e-4);
  // Two sets: a masked set writes not even its separator.
  int lo2[3] = {0, 1, 2}, hi2[3] = {0, 3, 4};
  const std::string two = MultiColumnTableText(cols, 2, lo2, hi2, 2, {mask, 4});
  // Row 0: set 1 at index 1, set 2 at index 2 masked (no line end either); row 1: set 1 at
  // index 2 masked, set 2 at index 3; row 2: both.
  EXPECT_EQ(two, "11.1235\t-1.1e-05\t23\t-23\n13.1235\t-1.3e-05\t24\t-24\n");
  // One shared x column: interference-style tables.
  const Table s = Parse(SingleXTableText(d.x1.data(), d.py, 1, 6, 2, {mask, 4}));
  ASSERT_EQ(s.size(), 3u);
  ASSERT_EQ(s[0].size(), 3u);
  EXPECT_EQ(Num(s[2][2]), d.y2[4]);
}

namespace {
class CopyCommands : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ShowWindow();
    x_ = PutVelocity(1);
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    XpTest::TearDown();
  }
  CExperiment* x_ = nullptr;
};
}  // namespace

TEST_F(CopyCommands, DataTableOfAbsorbanceAndInterferenceScans) {
  hb().setClipboardText("old");
  ASSERT_TRUE(hb().window().Command(CM_COPYDATATABLE));  // one experiment: no prompt
  const Table t = Parse(hb().clipboardText());
  const int n = x_->NFILES;
  int rows = 0;
  for (int f = 1; f <= n; ++f)
    rows = std::max(rows, x_->pFitRightLimInd[f] - x_->pFitLeftLimInd[f] + 1);
  ASSERT_EQ(static_cast<int>(t.size()), rows);
  for (int r = 0; r < rows; ++r) {
    ASSERT_EQ(static_cast<int>(t[r].size()), 2 * n);
    for (int f = 1; f <= n; ++f) {
      const int i = x_->pFitLeftLimInd[f] + r;
      if (i > x_->pFitRightLimInd[f]) continue;
      EXPECT_NEAR(Num(t[r][2 * f - 2]), x_->ppRData[f][i], 1e-5);
      EXPECT_NEAR(Num(t[r][2 * f - 1]), x_->ppAData[f][i], 1e-5);
    }
  }
  // Interference data: one radius column, then one column per scan.
  x_->DataType = INTERFERENCE;
  W().CmCopyDataTable();
  const Table u = Parse(hb().clipboardText());
  ASSERT_EQ(static_cast<int>(u.size()), x_->pFitRightLimInd[1] - x_->pFitLeftLimInd[1] + 1);
  EXPECT_EQ(static_cast<int>(u[0].size()), 1 + n);
  EXPECT_NEAR(Num(u[0][n]), x_->ppAData[n][x_->pFitLeftLimInd[1]], 1e-5);
}

TEST_F(CopyCommands, DataSetPromptTruncatesCancelsAndRefusesEmptySlots) {
  CExperiment* y = PutVelocity(2);
  ASSERT_NE(y, nullptr);
  y->ppAData[1][y->pFitLeftLimInd[1]] = 123.5f;  // marks experiment 2's table
  hb().expectInput("Data Set #", "2.9");  // no slot number: asked again with the reason
  hb().expectInput("experiment number must be a whole number from 1 to 30", "2");
  W().CmCopyDataTable();
  EXPECT_EQ(Parse(hb().clipboardText())[0][1], "123.5");
  hb().setClipboardText("kept");
  hb().expectInputCancel("Data Set #");
  W().CmCopyResTable();
  hb().expectInput("Data Set #", "5");
  hb().expectMessageBox("invalid data set #", plat::IDOK);
  W().CmCopyFitTable();
  EXPECT_EQ(hb().clipboardText(), "kept");
  // A noise table of an experiment without that noise fitted says so and leaves the clipboard.
  hb().expectInput("Data Set #", "1");
  hb().expectMessageBox("experiment #1 has no TI noise fitted", plat::IDOK);
  W().CmCopyTITable();
  EXPECT_EQ(hb().clipboardText(), "kept");
}

// Twin: with TI noise fitted its table is copied, a row per radius of the common grid.
TEST_F(CopyCommands, TINoiseTableOfAFittedNoise) {
  std::vector<float> grid{0, 6.0f, 6.5f, 7.0f}, ti{0, 0.01f, -0.02f, 0.03f};
  float* const heldGrid = x_->pCommonDataGrid;
  float* const heldTI = x_->pCommonTIBaseline;
  const bool held = x_->blocalFitTimeIndepNoise;
  const int lo = x_->iCommonGridLeftLimInd, hi = x_->iCommonGridRightLimInd;
  x_->pCommonDataGrid = grid.data();
  x_->pCommonTIBaseline = ti.data();
  x_->iCommonGridLeftLimInd = 1;
  x_->iCommonGridRightLimInd = 3;
  x_->blocalFitTimeIndepNoise = true;
  W().CmCopyTITable();
  x_->pCommonDataGrid = heldGrid;
  x_->pCommonTIBaseline = heldTI;
  x_->iCommonGridLeftLimInd = lo;
  x_->iCommonGridRightLimInd = hi;
  x_->blocalFitTimeIndepNoise = held;
  EXPECT_EQ(hb().clipboardText(), "6\t0.01\n6.5\t-0.02\n7\t0.03\n");
}

// Before any run the fit is all zero: copying it says "no fit yet" and leaves the clipboard;
// after a fit value exists the table is copied.
TEST_F(CopyCommands, FitTableBeforeAnyRunSaysNoFitYet) {
  hb().setClipboardText("kept");
  hb().expectMessageBox("no fit yet", plat::IDOK);
  W().CmCopyFitTable();
  hb().expectMessageBox("no fit yet", plat::IDOK);
  W().CmCopyResTable();
  EXPECT_EQ(hb().clipboardText(), "kept");
  x_->ppAFit[1][x_->pFitLeftLimInd[1]] = 0.25f;
  W().CmCopyFitTable();
  EXPECT_EQ(Parse(hb().clipboardText())[0][1], "0.25");
  x_->bNoModelFit = true;  // the last run found no model for it
  hb().expectMessageBox("no fit yet", plat::IDOK);
  W().CmCopyFitTable();
}

namespace {
using RampOmega = CopyCommands;
}

// The equivalent time ω²t/ω² replaces the elapsed time; a scan at rotor speed 0 keeps its own,
// and switching back restores the recorded times.
TEST_F(RampOmega, EquivalentTimesAndScansAtRest) {
  const int n = x_->NFILES;
  ASSERT_GE(n, 2);
  std::vector<double> real(n + 1);
  for (int f = 1; f <= n; ++f) real[f] = x_->pAllParams[f].RealTime;
  x_->pAllParams[2].Omega = 0;
  const double before2 = x_->pAllParams[2].ElapsedSeconds;
  bRampOmega = true;
  W().CmRampOmega();
  EXPECT_FALSE(bRampOmega);
  EXPECT_TRUE(bTimesFromWWT);
  const XLAPARAMETER& h = x_->pAllParams[1];
  const double w = h.Omega * 0.10471975511965977;
  EXPECT_DOUBLE_EQ(h.ElapsedSeconds, h.OmegaSquareT / (w * w));
  EXPECT_DOUBLE_EQ(x_->pAllParams[2].ElapsedSeconds, before2);
  W().CmRampOmega();
  EXPECT_TRUE(bRampOmega);
  EXPECT_FALSE(bTimesFromWWT);
  for (int f = 1; f <= n; ++f) EXPECT_DOUBLE_EQ(x_->pAllParams[f].ElapsedSeconds, real[f]);
}
