// Visualisation tables, excluded isotherm points, ITC heat normalisation and molar ratios,
// and the initial-scan extrapolation.
#include <gtest/gtest.h>

#include <cmath>

#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/nrutil.h"
#include "legacysolvers/sedreact.h"

namespace {

// Exercises helper calculations of an experiment built in memory, without loading files: plotting
// abscissae, excluded points, injection heats, molar ratios, species tables and the initial scan.
// OneScan allocates a single scan counted from 1 with abscissae 1 to n and leaves the signal for
// the caller to fill. Several tests apply a change and then undo it, so the order of calls within
// a test matters.
void OneScan(CExperiment& x, EXPERIMENTTYPE type, int n) {
  x.ExperimentType = type;
  x.NFILES = 1;
  x.NDAT = ivector(1, 1);
  x.NDAT[1] = n;
  x.ppRData = new float*[2]();
  x.ppAData = new float*[2]();
  x.ppRData[1] = vector(1, n);
  x.ppAData[1] = vector(1, n);
  for (int i = 1; i <= n; ++i) x.ppRData[1][i] = static_cast<float>(i);
}

TEST(AuxTables, VisualisationAbscissae) {
  CExperiment x;
  OneScan(x, SEDVELOCITY, 10);
  x.FitLeftLim = 6.0f;
  x.FitRightLim = 7.0f;
  x.AllocateVisualizeFree();
  ASSERT_TRUE(x.VisualizationDataAllocated);
  EXPECT_FLOAT_EQ(x.ppRVisualize[1][1], 6.0f);
  // Fifty points have 49 intervals, so the step is 1/49 = 0.020408 and the last point falls on the
  // right limit.
  EXPECT_NEAR(x.ppRVisualize[1][2], 6.020408f, 1e-5);
  EXPECT_FLOAT_EQ(x.ppRVisualize[1][50], 7.0f);
  // The address is kept because equal values alone could not show whether the table had been
  // allocated anew.
  float* first = x.ppRVisualize[1];
  x.AllocateVisualizeFree();  // a second call keeps the tables
  EXPECT_EQ(x.ppRVisualize[1], first);
  x.VisualizeAB = x.VisualizeSyringe = true;
  x.RemoveVisualizeFree();
  EXPECT_FALSE(x.VisualizeAB || x.VisualizeSyringe || x.VisualizationDataAllocated);
  EXPECT_EQ(x.ppRVisualize, nullptr);
  // One point: at the left limit, never a division by zero.
  x.nVisualizePoints = 1;
  x.AllocateVisualizeFree();
  EXPECT_FLOAT_EQ(x.ppRVisualize[1][1], 6.0f);
  x.RemoveVisualizeFree();
}

TEST(AuxTables, ExcludedIsothermPoints) {
  CExperiment x;
  OneScan(x, ISOTHERM, 20);
  // Element 0 is unused. Point 3 is accepted, while 99 lies beyond the 20 points and is dropped,
  // so the count is 1.
  int list[3] = {0, 3, 99};
  EXPECT_EQ(x.UpdateExcludedIsothermDataPoints(list, 2, false), 1);
  EXPECT_EQ(x.piListExcludedIsothermDataPoints[1], 3);
  // In the mask 0 marks an excluded point and 1 a point that stays in use.
  EXPECT_EQ(x.piMaskExcludedIsothermDataPoints[3], 0);
  EXPECT_EQ(x.piMaskExcludedIsothermDataPoints[4], 1);
  EXPECT_TRUE(x.bSomeIsothermDataPointsExcluded);
  int again[2] = {0, 3};
  // Exclusions add up over calls without duplicates: repeating 3 keeps the count at 1, and 5 given
  // twice raises it to 2.
  EXPECT_EQ(x.UpdateExcludedIsothermDataPoints(again, 1, false), 1);
  int twice[3] = {0, 5, 5};
  EXPECT_EQ(x.UpdateExcludedIsothermDataPoints(twice, 2, false), 2);
  // With true as the last argument the exclusions are discarded; the list may then be null.
  EXPECT_EQ(x.UpdateExcludedIsothermDataPoints(nullptr, 0, true), 0);
  EXPECT_EQ(x.piMaskExcludedIsothermDataPoints, nullptr);
  EXPECT_FALSE(x.bSomeIsothermDataPointsExcluded);
  CExperiment v;
  OneScan(v, SEDVELOCITY, 20);
  // Other experiment types are refused: the count is 0 and no list is allocated, although point 3
  // exists in this scan.
  EXPECT_EQ(v.UpdateExcludedIsothermDataPoints(list, 2, false), 0);
  EXPECT_EQ(v.piListExcludedIsothermDataPoints, nullptr);
}

TEST(AuxTables, InjectionHeatsAndMolarRatios) {
  CExperiment x;
  OneScan(x, ITC, 3);
  x.ppADataRef = new float*[2]();
  x.ppADataRef[1] = vector(1, 3);
  x.ITCinjvol = vector(1, 3);
  for (int i = 1; i <= 3; ++i) {
    x.ppADataRef[1][i] = -10.0f * i;  // µcal
    x.ITCinjvol[i] = 10.0f;           // µl
  }
  // Heat per mole of injectant: -20 µcal over 1e-3 µmol gives -20000 cal/mol for the second
  // injection.
  x.ReNormalizeInjectionHeats(100.0f);  // µM: 1e-3 µmol per injection
  EXPECT_NEAR(x.ppAData[1][2], -20000.0f, 1e-2);
  std::vector<float> once(x.ppAData[1] + 1, x.ppAData[1] + 4);
  // Heats are worked out from the reference heats, not from the previous result, so doubling the
  // concentration gives -10000 for the second injection.
  x.ReNormalizeInjectionHeats(200.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(x.ppAData[1][i], 0.5f * once[i - 1], 1e-3);
  // Molar ratios recalculated from the concentrations, then back to the file's ratios.
  x.ppRData[1][1] = 0.1f;
  x.ppRData[1][2] = 0.2f;
  x.ppRData[1][3] = 0.3f;
  // The file's ratios must be saved before the recalculation overwrites the abscissae, or they
  // could not be restored below.
  x.SaveOriginalMolarRatio();
  x.pFitLeftLimInd = ivector(1, 1);
  x.pFitRightLimInd = ivector(1, 1);
  x.pFitLeftLimInd[1] = 1;
  x.pFitRightLimInd[1] = 3;
  x.ITCcellvolume = 1400.0f;
  x.ITCInicellconc = 10.0f;
  x.ITCsyringconc = 100.0f;
  x.bITCUnmixedNeck = false;
  x.RecalculatePlotMolarRatio();
  // Growing volume, three injections of 10 µl into 1400 µl: t = S·iv/(V + iv) and
  // c = c0 (V − v)/(V + (i − 1)v).
  for (int i = 1; i <= 3; ++i) {
    // For the first injection the cell holds 10 · 1390/1400 = 9.929 and the injectant is 1000/1410
    // = 0.709, a ratio of 0.0714.
    const double cell = 10.0 * (1400.0 - 10.0) / (1400.0 + (i - 1) * 10.0);
    const double inj = 100.0 * i * 10.0 / (1400.0 + i * 10.0);
    EXPECT_NEAR(x.ppRData[1][i], inj / cell, 1e-5) << i;
  }
  EXPECT_FLOAT_EQ(x.Meniscus, 0.0f);
  // Restoring the ratios also brings the heats back to this reference concentration, from -10000
  // to -20000 for the second injection.
  x.ITCsyingeconcIniRef = 100.0f;
  x.SetOriginalPlotMolarRatio();
  EXPECT_FLOAT_EQ(x.ppRData[1][2], 0.2f);
  EXPECT_FLOAT_EQ(x.IsothermCMax, 0.3f);
  // The left limit lies a little below the smallest ratio, 0.1, so the first point stays inside
  // the fit range.
  EXPECT_NEAR(x.FitLeftLim, 0.09f, 1e-6);
  EXPECT_NEAR(x.ppAData[1][2], -20000.0f, 1e-2);
}

TEST(AuxTables, ReactingSpeciesTableToGlobal) {
  CExperiment x;
  EXPECT_FALSE(x.CopySedReactSpecTableToGlobal());  // no table
  x.XPAllocateSedReactSpecTable(MAXSEDREACT, MAXSEDREACTCOMPONENTS);
  x.XPNSEDREACTSPECIES = 2;
  x.XPSvecSpecies[2] = 4.5;
  x.XPkoffIntoSpeciesMat[2][1] = 0.01;
  double* s = dvector(1, MAXSEDREACT);
  double* d = dvector(1, MAXSEDREACT);
  double* m = dvector(1, MAXSEDREACT);
  double* e = dvector(1, MAXSEDREACT);
  double* k = dvector(1, MAXSEDREACT);
  double* kd = dvector(1, MAXSEDREACT);
  double* ka = dvector(1, MAXSEDREACT);
  double* tot = dvector(1, MAXSEDREACTCOMPONENTS);
  double** content = dmatrix(1, MAXSEDREACT, 1, MAXSEDREACTCOMPONENTS);
  double** koff = dmatrix(1, MAXSEDREACT, 1, MAXSEDREACT);
  // The globals are only pointers and the copy writes through them, so they need arrays of full
  // size first.
  SvecSpecies = s; DvecSpecies = d; MvecSpecies = m; ExtivecSpecies = e; koffvecSpecies = k;
  KDvecspecies = kd; KAvecspecies = ka; SedReactIniConcsTot = tot;
  SpeciesContentOfComponents = content; koffIntoSpeciesMat = koff;
  EXPECT_TRUE(x.CopySedReactSpecTableToGlobal());
  EXPECT_EQ(NSEDREACTSPECIES, 2);
  EXPECT_DOUBLE_EQ(SvecSpecies[2], 4.5);
  EXPECT_DOUBLE_EQ(koffIntoSpeciesMat[2][1], 0.01);
  // The arrays belong to this test, so the globals are detached before the memory is freed;
  // otherwise later code would find dangling pointers.
  SvecSpecies = DvecSpecies = MvecSpecies = ExtivecSpecies = koffvecSpecies = KDvecspecies =
      KAvecspecies = SedReactIniConcsTot = nullptr;
  SpeciesContentOfComponents = koffIntoSpeciesMat = nullptr;
  for (double* v : {s, d, m, e, k, kd, ka}) free_dvector(v, 1, MAXSEDREACT);
  free_dvector(tot, 1, MAXSEDREACTCOMPONENTS);
  free_dmatrix(content, 1, MAXSEDREACT, 1, MAXSEDREACTCOMPONENTS);
  free_dmatrix(koff, 1, MAXSEDREACT, 1, MAXSEDREACT);
  NSEDREACTSPECIES = 0;
}

TEST(AuxTables, InitialScanExtrapolation) {
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  x.DataType = ABSORBANCE;
  const int n = 101;
  x.NDATIni = n;
  x.pIniScanR = vector(1, n);
  x.pIniScanA = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    x.pIniScanR[i] = 6.0f + 0.01f * (i - 1);
    // Points 1 to 10 and 92 to 101 hold a false value of 5. They lie outside the fit limits 6.1
    // and 6.9 used below, so the extrapolation has to replace them with the line.
    x.pIniScanA[i] = (i <= 10 || i >= 92) ? 5.0f : 0.3f + 0.1f * (x.pIniScanR[i] - 6.0f);
  }
  x.Meniscus = 5.95f;
  x.FitLeftLim = 6.1f;
  x.ExtrapolateIniToMeniscus();
  // A straight line through the support points, continued to the meniscus side.
  EXPECT_NEAR(x.pIniScanA[1], 0.3f, 1e-4);
  // Point 6 is at 6.05 cm, where the line gives 0.3 + 0.1 · 0.05 = 0.305.
  EXPECT_NEAR(x.pIniScanA[6], 0.305f, 1e-4);
  x.Bottom = 7.05f;
  x.FitRightLim = 6.9f;
  x.ExtrapolateIniToBottom();
  EXPECT_NEAR(x.pIniScanA[101], 0.4f, 1e-4);
  // A window too narrow for the support points leaves the scan unchanged.
  x.pIniScanA[1] = 9.0f;
  x.FitLeftLim = 6.995f;
  x.Meniscus = 6.99f;
  x.ExtrapolateIniToMeniscus();
  EXPECT_FLOAT_EQ(x.pIniScanA[1], 9.0f);
  x.FreeIniData();
  EXPECT_EQ(x.NDATIni, 0);
}

}  // namespace
