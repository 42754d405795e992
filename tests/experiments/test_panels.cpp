// Experiment panels: plots built from loaded scans, labels and symbols by data kind, residual
// windows, every-Nth display, and the corner buttons.
#include <cstring>
#include <string>
#include <vector>

#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "modelscope.h"
#include "parameters/ormodels.h"
#include "platform/sys/process.h"
#include "scanfixture.h"
#include "shell/settings.h"
#include "tools/xpconcplane.h"

namespace {

// The constant 0.5 makes residuals predictable: with the fit set to 0.4 by hand, data minus fit is
// 0.1 wherever it is computed.
float Flat(float) { return 0.5f; }

// Gives each test an emptied experiment array on top of the scan files of ScanSetTest. Load writes
// the files, loads them and puts the experiment in a slot, where the free functions under test
// find it by number.
class PanelTest : public ScanSetTest {
 protected:
  void SetUp() override {
    ScanSetTest::SetUp();
    AllocateExperimentArray();
    RemoveAllData();
  }
  // Reverse order of SetUp: the experiments go first, while what the base fixture set up still
  // stands.
  void TearDown() override {
    RemoveAllData();
    ScanSetTest::TearDown();
  }
  // n scans of kind `type` (10 points each), written and loaded as experiment `slot`.
  CExperiment* Load(int slot, char type, int n, EXPERIMENTTYPE xtype = SEDVELOCITY) {
    // The names are joined with single blanks into one list, the form in which LoadVUZData
    // receives several files at once.
    std::string names;
    for (int k = 1; k <= n; ++k) {
      std::string name = std::string(1, type) + std::to_string(slot) + "_" + std::to_string(k) + ".x";
      // File k gets the time 100 * (n - k + 1), so three files carry 300, 200 and 100 and time
      // order is the reverse of load order. The ten points start at 6.0 in steps of 0.01 and end
      // at 6.09.
      Write(name, type, 40000, 100.0 * (n - k + 1), 10, 6.0f, 0.01f, Flat);
      names += (k > 1 ? " " : "") + name;
    }
    CExperiment* x = new CExperiment;
    x->ExperimentType = xtype;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
    ppAllExperiments[slot] = x;
    // The constructor numbers an experiment from the running count, which need not equal the slot,
    // so the number is set to match.
    x->iExperimentNumber = slot;
    return x;
  }
};

TEST_F(PanelTest, PlotOfAnAbsorbanceScanSet) {
  CExperiment* x = Load(1, 'R', 3);
  x->MakePlot();
  ASSERT_NE(x->pDataPlot, nullptr);
  ASSERT_NE(x->pResPlot, nullptr);
  EXPECT_EQ(x->pDataPlot->GetKurvenZahl(), 3);
  // Curves in time order: the files were written latest first.
  EXPECT_EQ(x->pDataPlot->GetpData(0), x->ppCurves[3]);
  // Plot curves count from 0 and the experiment's arrays from 1. With three files, plot curve 0 is
  // file 3 and plot curve 2 is file 1.
  EXPECT_EQ(x->pResPlot->GetpData(2), x->ppResCurves[1]);
  EXPECT_EQ(x->pDataPlot->GetCurveSymbol(0), FULLCIRCLE);
  EXPECT_EQ(x->pResPlot->GetCurveSymbol(0), LINE);
  EXPECT_EQ(x->pDataPlot->DataMarkSize, 2);
  EXPECT_STREQ(x->pDataPlot->ylabel, "absorbance [OD280]");
  EXPECT_TRUE(x->pDataPlot->bTightBottomAxis);
  EXPECT_TRUE(x->pResPlot->bTightTopAxis && x->pResPlot->bBidirectionalTopTicks);
  EXPECT_EQ(x->pDataPlot->nButtons, 5);
  EXPECT_EQ(x->pDataPlot->GetCurveColor(0), x->XPGetCurveColor(1, 3));
  // Without data curves the plots stay as they are.
  CExperiment empty;
  empty.MakePlot();
  EXPECT_EQ(empty.pDataPlot, nullptr);
}

TEST_F(PanelTest, ManyInterferenceScansAreDrawnAsLines) {
  CExperiment* x = Load(1, 'P', 51);
  x->MakePlot();
  EXPECT_EQ(x->pDataPlot->DataMarkSize, 0);
  EXPECT_EQ(x->pDataPlot->GetCurveSymbol(50), LINE);
  EXPECT_STREQ(x->pDataPlot->ylabel, "fringes");
  // Every-Nth display of interference velocity data.
  x->SetDisplayOnlyEveryNthPoint();
  EXPECT_EQ(x->pDataPlot->iDiluteDisplayEveryNth, DILUTEDISPLAYEVERYNTH);
  EXPECT_EQ(x->pResPlot->iDiluteDisplayEveryNth, DILUTEDISPLAYEVERYNTH);
  x->ResetDisplayOnlyEveryNthPoint();
  EXPECT_EQ(x->pDataPlot->iDiluteDisplayEveryNth, 1);
  // Counterpart with absorbance data: the same call leaves the step at 1.
  CExperiment* a = Load(2, 'R', 2);
  a->MakePlot();
  a->SetDisplayOnlyEveryNthPoint();
  EXPECT_EQ(a->pDataPlot->iDiluteDisplayEveryNth, 1);
}

TEST_F(PanelTest, ResidualsInsideTheFitWindow) {
  CExperiment* x = Load(1, 'R', 2);
  x->MakePlot();
  // The 9.0 marks residuals that have not been written, so the checks below can tell an untouched
  // point from a computed one.
  for (int f = 1; f <= 2; ++f)
    for (int i = 1; i <= x->NDAT[f]; ++i) {
      x->ppAFit[f][i] = 0.4f;
      x->ppARes[f][i] = 9.0f;
    }
  // Both limits lie between points: 6.03 (point 4) is the first above 6.025 and 6.06 (point 7) the
  // last below 6.065. The indices are set by hand to agree with them.
  x->FitLeftLim = 6.025f;
  x->FitRightLim = 6.065f;
  x->pFitLeftLimInd[1] = x->pFitLeftLimInd[2] = 4;
  x->pFitRightLimInd[1] = x->pFitRightLimInd[2] = 7;
  x->bPaintFit = true;  // the fit is shown
  x->UpdateResMF(true);
  EXPECT_FLOAT_EQ(x->ppARes[1][3], 9.0f);  // outside the window: untouched
  EXPECT_NEAR(x->ppARes[1][4], 0.1f, 1e-6);
  EXPECT_NEAR(x->ppARes[2][7], 0.1f, 1e-6);
  EXPECT_FLOAT_EQ(x->ppARes[2][8], 9.0f);
  // Without a window every point gets its residual.
  x->FitLeftLim = 0.0f;
  // A left limit of 0 means no window, even though the indices still say 4 to 7; points 1 and 10
  // are now computed too.
  x->UpdateResMF(true);
  EXPECT_NEAR(x->ppARes[1][1], 0.1f, 1e-6);
  EXPECT_NEAR(x->ppARes[2][10], 0.1f, 1e-6);
  // With no fit shown (a model selected since), no residual: not the data against a fit of zero.
  x->bPaintFit = false;
  x->UpdateResMF(true);
  EXPECT_EQ(x->ppARes[1][1], 0.0f);
  EXPECT_EQ(x->ppARes[2][10], 0.0f);
}

TEST_F(PanelTest, TitrationAndIsothermLabels) {
  CExperiment* x = Load(1, 'R', 2);
  // The scans stay those of an absorbance file. Changing DataType alone is enough to change
  // labels, scales and symbols at the next MakePlot.
  x->DataType = TITRATION;
  x->bITCTitrateAintoB = true;
  x->bITCwasSIM = true;
  x->MakePlot();
  EXPECT_STREQ(x->pDataPlot->ylabel, "heat A into B [kcal/mol]");
  EXPECT_FLOAT_EQ(x->pDataPlot->YLabelScaleFactor, 0.001f);
  EXPECT_EQ(x->pDataPlot->DataMarkSize, 2);
  EXPECT_EQ(x->XPGetCurveColor(1, 2), 0x0045FFul);
  x->DataType = PPOPISOTHERM;
  x->MakePlot();
  EXPECT_STREQ(x->pDataPlot->ylabel, "partial conc. isotherm");
  EXPECT_STREQ(x->pDataPlot->xlabel, "cA [M]");
  EXPECT_TRUE(x->pDataPlot->bPlotXLinDataInLogScale && x->pDataPlot->bPlotYLinDataInLogScale);
  EXPECT_TRUE(x->pResPlot->bPlotXLinDataInLogScale);
  EXPECT_EQ(x->pDataPlot->nLineLegend, 2);
  EXPECT_EQ(x->pDataPlot->DataMarkSize, 5);
  x->DataType = AUTOCORRELATIONFCT;
  x->bIsFieldACF = true;
  x->MakePlot();
  EXPECT_STREQ(x->pDataPlot->ylabel, "g(1) field autocorrelation fct");
}

TEST_F(PanelTest, TightModeWithMoreThanThreeExperiments) {
  for (int k = 1; k <= 4; ++k) Load(k, 'R', 2);
  SortExperiments();
  EXPECT_EQ(CExperiment::AllXFrameHorSpacing, 30);
  for (int k = 1; k <= 4; ++k) ppAllExperiments[k]->MakePlot();
  PlotTightMode();
  EXPECT_EQ(ppAllExperiments[1]->pDataPlot->withylabel, 0);
  // Three experiments remain, so the spacing returns from 30 to 60 and the y label is back without
  // a MakePlot call here.
  RemoveExperiment(nullptr, 4);
  EXPECT_EQ(CExperiment::AllXFrameHorSpacing, 60);
  EXPECT_STREQ(ppAllExperiments[1]->pDataPlot->ylabel, "absorbance [OD280]");
}

TEST_F(PanelTest, ExpandMissingComponents) {
  CExperiment x;
  x.NFILES = 1;
  x.NDAT = ivector(1, 1);
  x.NDAT[1] = 4;
  x.PrettyNDAT = ivector(1, 1);
  x.PrettyNDAT[1] = 6;
  // The trailing () zeroes the row pointers; the checks below rely on a null row meaning that no C
  // data has been allocated.
  x.ppCCData = new float*[2]();
  x.ppPrettyCCData = new float*[2]();
  x.PCIsoNComp = 3;
  x.ExpandComponentCIsZero();  // C already present: unchanged
  EXPECT_EQ(x.ppCCData[1], nullptr);
  x.PCIsoNComp = 2;
  x.ExpandComponentCIsZero();
  ASSERT_NE(x.ppCCData[1], nullptr);
  EXPECT_FLOAT_EQ(x.ppCCData[1][4], 0.0f);
  EXPECT_EQ(x.PCIsoNComp, 3);
  EXPECT_TRUE(x.bAllComponentCZero);
  EXPECT_FLOAT_EQ(x.xExtinctionCoeffC, 0.0f);
  // The rows are freed with the bounds they were made for, 4 data points and 6 smooth points, then
  // nulled so that x holds no dangling pointers when it is destroyed.
  free_vector(x.ppCCData[1], 1, 4);
  free_vector(x.ppPrettyCCData[1], 1, 6);
  x.ppCCData[1] = x.ppPrettyCCData[1] = nullptr;
}

std::vector<std::string> g_started;
void Hook(const std::vector<std::string>& argv) { g_started = argv; }

TEST_F(PanelTest, CornerButtons) {
  CExperiment* x = Load(1, 'R', 5);
  x->MakePlot();
  x->bIsActive = false;
  PlayAllExperimentButtons(nullptr);
  EXPECT_TRUE(x->pDataPlot->ppButtons[3]->bonstate);
  EXPECT_FALSE(x->pDataPlot->ppButtons[5]->bonstate);
  // "i" makes the experiment active again and shows it.
  ExperimentButtonAction(nullptr, 1, 3);
  EXPECT_TRUE(x->bIsActive && x->bShowExperiment);
  EXPECT_FALSE(x->pDataPlot->ppButtons[3]->bonstate);
  // "e": the answer 7 is clamped to the fifth scan in time order.
  plat::SetProcessHook(Hook);
  ::setenv("VISUAL", "true", 1);
  // The answer is queued before the button is pressed, because the action asks for it while it
  // runs. With five scans, 7 becomes 5, and CTIMEORDER[5] turns that time position into a file
  // index.
  plat::headless::defaultBackend().expectInput("OPEN DATA FILE", "7");
  ExperimentButtonAction(nullptr, 1, 4);
  // The hook is global, so it is taken out before the ASSERT, which would leave the test early on
  // failure.
  plat::SetProcessHook(nullptr);
  ASSERT_FALSE(g_started.empty());
  EXPECT_EQ(g_started.back(), dir_ + "/" + x->ppDataFileNames[x->CTIMEORDER[5]]);
  // "s" without a two-component model only switches the button off.
  ppAllConcPlanes[1] = new CXConcPlaneIsotherm;
  // The plane put into the slot by hand must be gone afterwards: the action clears the slot even
  // though no new plane can be made.
  ExperimentButtonAction(nullptr, 1, 5);
  EXPECT_EQ(ppAllConcPlanes[1], nullptr);
  EXPECT_FALSE(x->pDataPlot->ppButtons[5]->bonstate);
  {
    ModelScope ab(&bHetABC);
    const bool nonInteract = bNonInteract;
    bNonInteract = false;
    ExperimentButtonAction(nullptr, 1, 5);
    ASSERT_NE(ppAllConcPlanes[1], nullptr);
    EXPECT_EQ(ppAllConcPlanes[1]->AssociatedXPNumber, 1);
    EXPECT_TRUE(ppAllConcPlanes[1]->bShowISOPPlot);
    EXPECT_TRUE(x->pDataPlot->ppButtons[5]->bonstate);
    // A second press with the model still selected takes the plane away again, so the button works
    // as a toggle.
    ExperimentButtonAction(nullptr, 1, 5);
    bNonInteract = nonInteract;
  }
  EXPECT_EQ(ppAllConcPlanes[1], nullptr);
  // "X" removes the experiment.
  ExperimentButtonAction(nullptr, 1, 2);
  EXPECT_EQ(ppAllExperiments[1], nullptr);
}

}  // namespace
