// The mouse, key and copy workflows of a scientist, run as scripts through the script runner on
// a velocity experiment written by the program's own writers: a Ctrl double click and Enter
// set meniscus or bottom by the nearer-limit rule, a plain one a fit limit; a grabbed fit limit
// dropped and confirmed moves, and a refused drop leaves every field as it was; the meniscus
// follow-up question answers from the same place; a copied data table parses back to the data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kit/cwinplot.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell/mouse.h"
#include "xpfiles/xp_fixture.h"

namespace {

constexpr int kW = 1120, kH = 800;
// The plot engine's logical width, 1.4 (single precision) times 1000, as the window's
// conversions use it.
const double kLogicalWidth = static_cast<double>(1.4f) * 1000.0;

// Everything of the experiment the mouse and key workflows may change.
struct Fields {
  float v[8];
  std::vector<int> left, right;
};
Fields Snapshot(const CExperiment& x) {
  Fields f{{x.Meniscus, x.Bottom, x.FitLeftLim, x.FitRightLim, x.MINMENISCUS, x.MAXMENISCUS,
            x.MINBOTTOM, x.MAXBOTTOM},
           {},
           {}};
  for (int s = 1; s <= x.NFILES; ++s) {
    f.left.push_back(x.pFitLeftLimInd[s]);
    f.right.push_back(x.pFitRightLimInd[s]);
  }
  return f;
}
bool BitIdentical(const Fields& a, const Fields& b) {
  return std::memcmp(a.v, b.v, sizeof a.v) == 0 && a.left == b.left && a.right == b.right;
}

class MouseScript : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    std::ofstream(dir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
    RegisterTalvornMainWindow();
    // Three absorbance scans (radii 6.015 .. 6.9) with the marker lines inside the data.
    CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
    ASSERT_NE(x, nullptr);
    x->Meniscus = 6.1f, x->Bottom = 6.85f, x->FitLeftLim = 6.2f, x->FitRightLim = 6.8f;
    x->MINMENISCUS = 6.05f, x->MAXMENISCUS = 6.15f, x->MINBOTTOM = 6.82f, x->MAXBOTTOM = 6.88f;
    xp_ = dir_ + "run.xp";
    ASSERT_TRUE(x->SaveExperiment(nullptr, xp_.c_str()));
    delete x;
    // A first run shows the experiment as every later run will: its plot gives the pixels.
    ASSERT_EQ(Run(""), 0) << err_;
    ASSERT_NE(ppAllExperiments[1], nullptr);
    ASSERT_NE(Shown().pDataPlot, nullptr);
    const CWINPlot& p = Plot();
    y_ = static_cast<int>(std::floor((p.YODMin + p.YODMax) / 2.0 * kH / 1000.0));
    loaded_ = Snapshot(Shown());
  }
  void TearDown() override {
    plat::SetContentFactory(nullptr);
    XpTest::TearDown();
  }

  // Runs `body` after the window size; the experiment file is opened at start into slot 1 (the
  // experiment of the run before is removed first), which asks for the partial specific volume.
  int Run(const std::string& body) {
    RemoveAllData();
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("input 0.73 match \"partial spec. volume\"\nsize 1120 800\n" + body + "picture shown.png\n", "test",
                                           {xp_}, out, err);
    out_ = out.str();
    err_ = err.str() + out_;
    return rc;
  }
  // The experiment of the last run; every run shows it alike, so its plot gives the pixels of
  // the next run too.
  CExperiment& Shown() { return *ppAllExperiments[1]; }
  CWINPlot& Plot() { return *Shown().pDataPlot; }
  // Client pixel of a radius and radius of a client pixel, as the window converts them.
  int Pix(float r) { return static_cast<int>(std::floor(Plot().RToX(r) * kW / kLogicalWidth)); }
  float Value(int px) { return Plot().XToR(static_cast<int>(px * kLogicalWidth / kW)); }
  static std::string At(const char* kind, int x, int y, const char* mods = "") {
    return std::string("mouse ") + kind + " " + std::to_string(x) + " " + std::to_string(y) + mods +
           "\n";
  }

  std::string xp_, out_, err_;
  int y_ = 0;
  Fields loaded_;
};

}  // namespace

// Enter applies a double-clicked line: with Ctrl (key state 9) to the nearer of meniscus and
// bottom, without it to the nearer fit limit. A double click arrives as press, release, double
// click, release.
TEST_F(MouseScript, DoubleClickAndEnterSetTheNearerLimit) {
  const int men = Pix(6.3f), bot = Pix(6.6f), fit = Pix(6.35f);
  auto dbl = [&](int x, const char* mods) {
    return At("ldown", x, y_) + At("lup", x, y_) + At("ldbl", x, y_, mods) + At("lup", x, y_) +
           "press Return\n";
  };
  ASSERT_EQ(Run(dbl(men, " ctrl") + dbl(bot, " ctrl") + dbl(fit, "")), 0) << err_;
  const CExperiment& x = Shown();
  EXPECT_EQ(x.Meniscus, Value(men));  // 6.3 is nearer to the meniscus 6.1 than to the bottom
  EXPECT_EQ(x.Bottom, Value(bot));    // 6.6 is nearer to the bottom 6.85 than to the meniscus
  EXPECT_EQ(x.FitLeftLim, Value(fit));
  EXPECT_NEAR(x.Meniscus, 6.3f, 0.003f);
  // The fit limits are kept inside meniscus and bottom: the right one comes in to the new
  // bottom, less the fit window's margin of 0.005.
  EXPECT_EQ(x.FitRightLim, x.Bottom - 0.005f);
  EXPECT_EQ(x.MINMENISCUS, 6.05f);
  EXPECT_FALSE(bSelectLim[1]);
  EXPECT_EQ(out_.find("message"), std::string::npos) << out_;

  // Esc with nothing else shown leaves the tentative line: Enter still applies it.
  ASSERT_EQ(Run(At("ldown", fit, y_) + At("lup", fit, y_) + At("ldbl", fit, y_) +
                At("lup", fit, y_) + "press Escape\npress Return\n"),
            0)
      << err_;
  Fields f = Snapshot(Shown()), expect = loaded_;
  EXPECT_EQ(f.v[2], Value(fit));
  f.v[2] = expect.v[2] = 0;
  EXPECT_EQ(std::memcmp(f.v, expect.v, sizeof f.v), 0) << "only the left fit limit moves";
}

// A meniscus set inside the fit window (or a bottom inside it) takes the window's edge along:
// no data outside the solution column are fitted.
TEST_F(MouseScript, LimitSetInsideTheFitWindowMovesTheWindowEdge) {
  const int men = Pix(6.25f), bot = Pix(6.7f);
  auto dbl = [&](int x) {
    return At("ldown", x, y_) + At("lup", x, y_) + At("ldbl", x, y_, " ctrl") + At("lup", x, y_) +
           "press Return\n";
  };
  ASSERT_EQ(Run(dbl(men) + dbl(bot)), 0) << err_;
  const CExperiment& x = Shown();
  ASSERT_EQ(x.Meniscus, Value(men));
  ASSERT_EQ(x.Bottom, Value(bot));
  EXPECT_EQ(x.FitLeftLim, x.Meniscus + 0.005f);
  EXPECT_EQ(x.FitRightLim, x.Bottom - 0.005f);
  for (int s = 1; s <= x.NFILES; ++s) {
    EXPECT_GE(x.ppRData[s][x.pFitLeftLimInd[s]], x.FitLeftLim) << s;
    EXPECT_LE(x.ppRData[s][x.pFitRightLimInd[s]], x.FitRightLim) << s;
  }
}

// A fit limit grabbed within 2 pixels, dragged and dropped, then answered: the confirm button
// and Enter apply the drop, the cancel button and Esc leave every field bit-identical.
TEST_F(MouseScript, GrabbedFitLimitIsAppliedOrRefused) {
  const int from = Pix(6.2f), to = Pix(6.4f);
  ASSERT_GT(to - from, 20);
  const int dropX = to;
  ASSERT_LT(dropX * kLogicalWidth / kW, 1250);  // the buttons stand right of the drop
  // "confirm" above the drop point, "cancel" below it, both 42 pixels wide.
  const std::string confirm = At("ldown", dropX + 20, y_ - 8) + At("lup", dropX + 20, y_ - 8);
  const std::string cancel = At("ldown", dropX + 20, y_ + 7) + At("lup", dropX + 20, y_ + 7);
  const std::string drag = At("move", from + 1, y_) + At("ldown", from + 1, y_) +
                           At("move", (from + to) / 2, y_, " left") + At("move", to, y_, " left") +
                           At("lup", to, y_);
  const struct {
    const char* name;
    std::string answer;
    bool applied;
  } answers[] = {{"confirm button", confirm, true},
                 {"Enter", "press Return\n", true},
                 {"cancel button", cancel, false},
                 {"Esc", "press Escape\n", false},
                 {"a press elsewhere", At("ldown", Pix(6.5f), y_) + At("lup", Pix(6.5f), y_), false}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    ASSERT_EQ(Run(drag + a.answer), 0) << err_;
    const CExperiment& x = Shown();
    EXPECT_FALSE(bGrabLineWaitConfirm);
    EXPECT_EQ(pConfirmButton, nullptr);
    if (a.applied) {
      EXPECT_EQ(x.FitLeftLim, Value(to));
      EXPECT_NEAR(x.FitLeftLim, 6.4f, 0.003f);
      // The fit window starts at the first radius at or right of the new limit.
      const int i = x.pFitLeftLimInd[1];
      EXPECT_GE(x.ppRData[1][i], x.FitLeftLim);
      EXPECT_LT(x.ppRData[1][i - 1], x.FitLeftLim);
      Fields f = Snapshot(x), expect = loaded_;
      f.v[2] = expect.v[2] = 0;
      EXPECT_EQ(std::memcmp(f.v, expect.v, sizeof f.v), 0) << "only the left fit limit moves";
    } else {
      EXPECT_TRUE(BitIdentical(Snapshot(x), loaded_));
    }
    // The pointer over the line showed the double arrow.
    EXPECT_NE(out_.find("cursor\t\tsizewe"), std::string::npos) << out_;
  }
  // Two pixels away is not on the line: the press grabs nothing and the drop does nothing.
  ASSERT_EQ(Run(At("ldown", from - 2, y_) + At("move", to, y_, " left") + At("lup", to, y_) + confirm), 0)
      << err_;
  EXPECT_TRUE(BitIdentical(Snapshot(Shown()), loaded_));
}

// The meniscus dropped and confirmed asks whether its limits move along; the follow-up's
// buttons stand where the first ones stood, and its confirm shifts both limits by the move.
TEST_F(MouseScript, MeniscusFollowUpMovesItsLimitsAlong) {
  const int from = Pix(6.1f), to = from + 8;
  const std::string confirm = At("ldown", to + 20, y_ - 8) + At("lup", to + 20, y_ - 8);
  ASSERT_EQ(Run(At("ldown", from, y_) + At("move", to, y_, " left") + At("lup", to, y_) + confirm +
                confirm),
            0)
      << err_;
  const CExperiment& x = Shown();
  const float moved = Value(to) - 6.1f;
  ASSERT_GT(moved, 0.005f);
  EXPECT_EQ(x.Meniscus, Value(to));
  EXPECT_FLOAT_EQ(x.MINMENISCUS, Value(to) - (6.1f - 6.05f));
  EXPECT_FLOAT_EQ(x.MAXMENISCUS, Value(to) - (6.1f - 6.15f));
  EXPECT_FALSE(bGrabLineWaitConfirm);
  EXPECT_FALSE(bGrabAlongMeniscusLimits);
}

// Copy Data Table from the menu: tab-separated cells, rows ended by line feeds, a radius and a
// value column per scan over its fit window; parsed back it holds the scans as written.
TEST_F(MouseScript, CopiedDataTableParsesBackToTheScans) {
  ASSERT_EQ(Run("menu \"Copy/Copy Data Table\"\n"), 0) << err_;
  const std::string text = hb().clipboardText();
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  const CExperiment& x = Shown();
  std::vector<std::vector<double>> rows;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    std::vector<double> row;
    const std::string line = text.substr(at, end - at);
    for (std::size_t c = 0; c <= line.size();) {
      const std::size_t tab = std::min(line.find('\t', c), line.size());
      const std::string cell = line.substr(c, tab - c);
      char* stop = nullptr;
      row.push_back(std::strtod(cell.c_str(), &stop));
      EXPECT_EQ(*stop, '\0') << "cell \"" << cell << "\"";
      c = tab + 1;
    }
    rows.push_back(row);
    at = end + 1;
  }
  int longest = 0;
  for (int s = 1; s <= x.NFILES; ++s)
    longest = std::max(longest, x.pFitRightLimInd[s] - x.pFitLeftLimInd[s] + 1);
  ASSERT_EQ(static_cast<int>(rows.size()), longest);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(static_cast<int>(rows[r].size()), 2 * x.NFILES) << r;
    for (int s = 1; s <= x.NFILES; ++s) {
      const int i = x.pFitLeftLimInd[s] + static_cast<int>(r);
      if (i > x.pFitRightLimInd[s]) continue;
      const double radius = rows[r][2 * s - 2], value = rows[r][2 * s - 1];
      EXPECT_NEAR(radius, x.ppRData[s][i], 1e-5 * radius);
      // The scans as written: a step from 0.05 to 0.8 at 6.1 + 0.1 s.
      const int k = static_cast<int>(std::lround((radius - 6.0) / 0.015));
      EXPECT_NEAR(radius, 6.0 + 0.015 * k, 1e-4);
      const float r0 = 6.0f + 0.015f * k;
      EXPECT_NEAR(value, r0 > 6.1f + 0.1f * s ? 0.8 : 0.05, 1e-4) << "scan " << s << " r " << radius;
    }
  }
  // The fit window lies inside the fit limits.
  EXPECT_GE(rows.front()[0], x.FitLeftLim - 1e-6);
  EXPECT_LE(rows.back()[0], x.FitRightLim + 1e-6);
  EXPECT_NE(out_.find("clipboard\t\t"), std::string::npos);
}
