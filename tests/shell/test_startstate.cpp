// The state the shared main puts back before every test: the figures a test leaves open, a
// pointer mode it leaves armed and a menu toggle it leaves off do not reach the next test, whose
// right drag across a data plot zooms it as in a fresh process.
#include <gtest/gtest.h>

#include "common/startstate.h"
#include "fitting/errorsurfaceplot.h"
#include "kit/cwinplot.h"
#include "kit/glide.h"
#include "shell/mouse.h"
#include "shell/viewrange.h"
#include "shell/zeziwindow.h"
#include "tools/ebelplot.h"
#include "tools/pppredict.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"
#include "xpfiles/xp_fixture.h"

namespace {

using K = plat::MouseEvent::Kind;
constexpr int kW = 1120, kH = 800;

class StartState : public XpTest {
 protected:
  // Experiment 1 shown in the window; the zoom level of its data plot after a right drag
  // across it (one more than before when the drag zoomed).
  int LevelAfterADrag() {
    ShowWindow();
    hb().window().SetClientSize(kW, kH);
    W().WindXExt = kW;
    W().WindYExt = kH;
    CExperiment* x = PutVelocity(1);
    if (!x) return -1;
    if (!x->pDataPlot) x->MakePlot();
    x->bShowExperiment = x->bIsActive = true;
    CWINPlot& p = *x->pDataPlot;
    const int y = W().YLogToPix((p.YODMin + p.YODMax) / 2);
    const int from = W().XLogToPix(p.RToX(6.3f)), to = W().XLogToPix(p.RToX(6.6f));
    hb().window().Mouse(K::RButtonDown, from, y, plat::MK_RBUTTON);
    hb().window().Mouse(K::Move, to, y + 20, plat::MK_RBUTTON);
    hb().window().Mouse(K::RButtonUp, to, y + 20);
    return PrevRangeIndex[1];
  }
};

TEST_F(StartState, FiguresPointerModesAndTogglesLeftByATestAreGoneForTheNext) {
  const ProgramStartState start;  // as this test found it
  const int zoomed = LevelAfterADrag();
  ASSERT_GT(zoomed, 1) << "a right drag across the data plot zooms it";

  // Left by a test: the main concentration plane shown over the whole window, the calculator's
  // plot with its movie running (whose end would redraw the plot), the B-v figure, the error
  // surface left in an outside tool's mode, the isotherm point exclusion armed on experiment 1, a
  // marker line held with its glide switched on and "Use Simulation Defaults" off.
  pMainConcPlaneIsotherm = new CXConcPlaneIsotherm;
  pMainConcPlaneIsotherm->pISOPPlot = new CWINPlot;
  pMainConcPlaneIsotherm->pISOPPlot->SetFrame(0, 0, 1000, 1000);
  pMainConcPlaneIsotherm->bShowISOPPlot = true;
  pPPPlot = new CWINPlot;
  bShowPPPlot = bPPCursorI = true;
  pPPMoviePlot = new CWINPlot;
  bShowPPMovie = true;
  pCEbelPlot = new CXEbelPlotFigure;
  bES_EXTERNAL = true;
  ExcludeIsothermDataPointsInXP = 1;
  bGrabLine = bGrabFitRightLim = true;
  GrabPlotNumber = 1;
  bDontMoveMouse = false;
  bXPSimStandardParams = false;

  app_.reset();      // the test ends, as its fixture ends it
  start.PutBack();   // and the next begins
  plat::SetProgramFolder(dir_);
  EXPECT_EQ(pMainConcPlaneIsotherm, nullptr);
  EXPECT_EQ(pPPPlot, nullptr);
  EXPECT_EQ(pPPMoviePlot, nullptr);
  EXPECT_EQ(pCEbelPlot, nullptr);
  EXPECT_FALSE(bShowPPPlot || bShowPPMovie || bPPCursorI || bES_EXTERNAL);
  EXPECT_EQ(ExcludeIsothermDataPointsInXP, 0);
  EXPECT_FALSE(bGrabLine || bGrabFitRightLim);
  EXPECT_EQ(GrabPlotNumber, 0);
  EXPECT_TRUE(bDontMoveMouse && bXPSimStandardParams);
  // The same drag in a new window on the experiment loaded anew zooms as the first one did.
  EXPECT_EQ(LevelAfterADrag(), zoomed);
}

}  // namespace
