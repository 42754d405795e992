// The experiment record: construction defaults, defaults after loading by data kind, and the
// work areas the experiment allocates itself.
#include <gtest/gtest.h>

#include <cstring>

#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "parameters/ormodels.h"

namespace {

// The static counter goes up with each construction and supplies the new number. Comparing with
// `before` keeps the test independent of experiments that are already alive.
TEST(ExperimentRecord, ConstructorDefaults) {
  const int before = CExperiment::nExperiments;
  CExperiment x;
  EXPECT_EQ(CExperiment::nExperiments, before + 1);
  EXPECT_EQ(x.iExperimentNumber, before + 1);
  EXPECT_STREQ(x.Comment, "");
  EXPECT_STREQ(x.ExperimentFileName, "not saved");
  EXPECT_EQ(x.DataType, NODATA);
  EXPECT_EQ(x.ExperimentType, NONE);
  EXPECT_FALSE(x.bIsLoaded);
  EXPECT_FALSE(x.bIsActive);
  EXPECT_EQ(x.XFrameLeft, 75);
  EXPECT_EQ(x.XFrameRight, 975);
  EXPECT_EQ(x.XDataFrameTop, 50);
  EXPECT_EQ(x.XDataFrameBottom, 475);
  EXPECT_EQ(x.XResFrameTop, 550);
  EXPECT_EQ(x.XResFrameBottom, 950);
  EXPECT_TRUE(x.bShowExperiment && x.bConstantInitial && x.bDataIsOriginal);
  EXPECT_TRUE(x.bITCRecalcConcs && x.bITCUnmixedNeck && x.bAIsAbzissa && x.bPlotIsothermInLogUnits);
  EXPECT_FLOAT_EQ(x.ITCSyringConcCorrFactor, 1.0f);
  EXPECT_FLOAT_EQ(x.ITCCellConcCorrFactor, 1.0f);
  EXPECT_FLOAT_EQ(x.IsothermLogCMin, 0.001f);
  EXPECT_FLOAT_EQ(x.IsothermYMax, 1000.0f);
  EXPECT_FLOAT_EQ(x.fAverageTemperature, 4.0f);
  // RT follows from the default temperature of 4 degrees Celsius, taken as 277 K.
  EXPECT_FLOAT_EQ(x.fRT, 277.0f * _GASCONSTANT_);
  EXPECT_FLOAT_EQ(x.fBufferDensity, 0.99823f);
  EXPECT_FLOAT_EQ(x.fBufferViscosity, 0.001002f);
  EXPECT_FLOAT_EQ(x.VBAR, VBAR20);
  EXPECT_EQ(x.Centerpiece, DOUBLESECTOR);
  EXPECT_EQ(x.Rotor, NOROTOR);
  EXPECT_FLOAT_EQ(x.Pathlength, 1.2f);
  EXPECT_FLOAT_EQ(x.PBFsmax, 100.0f);
  EXPECT_FLOAT_EQ(x.xExtinctionCoeffD, 50000.0f);
  EXPECT_FLOAT_EQ(x.SWLIMITSISOTHERMsmax, 10.0f);
  EXPECT_TRUE(x.SWLIMITSISOTHERMslow);
  EXPECT_DOUBLE_EQ(x.ExperimentalNoise, 1.0);
  EXPECT_EQ(x.nlocres, 1);
  EXPECT_EQ(x.nVisualizePoints, 50);
  EXPECT_EQ(x.XPMAXSEDREACT, 15);
  EXPECT_EQ(x.XPMAXSEDREACTCOMPONENTS, 4);
  ASSERT_NE(x.xpamatrix, nullptr);
  x.xpamatrix[4][4] = 1.0f;  // a 4 x 4 matrix, 1-based
  EXPECT_TRUE(x.bUseMonteCarloResiduals && x.bLEBSNeedNew && x.MCDCalculateNew);
  EXPECT_EQ(x.LEBS_NFILES, 50);
  EXPECT_FLOAT_EQ(x.fpH, 7.5f);
  EXPECT_FLOAT_EQ(x.deltaHapplocal, -10.0f);
  EXPECT_DOUBLE_EQ(x.DLSCoherenceAreas, 1.0);
  EXPECT_EQ(x.pLocalConcentrations, nullptr);
  EXPECT_EQ(x.ABCMolarRatios, nullptr);
  EXPECT_EQ(x.pppACommonLammFitData[1], nullptr);
}

// One experiment ends by leaving its scope and one by delete; both must lower the counter, which
// therefore falls from before + 2 to before + 1 and then to before.
TEST(ExperimentRecord, DestructionCountsDown) {
  const int before = CExperiment::nExperiments;
  {
    CExperiment a;
    CExperiment* b = new CExperiment;
    EXPECT_EQ(b->iExperimentNumber, before + 2);
    // These two calls give b arrays of its own, so its destructor has something to release
    // although no data was loaded.
    b->InitializeSpectralChangeArrays();
    b->XPAllocateSedReactSpecTable(15, 4);
    delete b;  // never loaded: releases only what it owns
    EXPECT_EQ(CExperiment::nExperiments, before + 1);
  }
  EXPECT_EQ(CExperiment::nExperiments, before);
}

TEST(ExperimentRecord, LoadDataRefusesUnknownTypes) {
  CExperiment x;
  EXPECT_FALSE(x.LoadData(nullptr, "/tmp", "a b", NONE));
  // The cast passes a number that LoadData does not accept. A refused call must also leave
  // ExperimentType as it was.
  EXPECT_FALSE(x.LoadData(nullptr, "/tmp", "a b", static_cast<EXPERIMENTTYPE>(11)));
  EXPECT_EQ(x.ExperimentType, NONE);
}

// The flags are the expected time-independent noise, RI noise and baseline fit. Interference,
// electrophoresis and fluorescence data switch on all three; SWISOTHERMDATA, SURFCOMPISOTHERM and
// SWLIMITSISOTHERM switch on none, while LEBSISOTHERMDATA keeps the baseline.
TEST(ExperimentRecord, DefaultsAfterLoadingByDataKind) {
  struct Row {
    DATATYPE kind;
    bool ti, ri, baseline;
  };
  const Row rows[] = {
      {INTERFERENCE, true, true, true},       {ELECTROPHORESISDATA, true, true, true},
      {FLUORESCENCEDATA, true, true, true},   {ABSORBANCE, false, false, true},
      {TITRATION, false, false, true},        {LEBSISOTHERMDATA, false, false, true},
      {SWISOTHERMDATA, false, false, false},  {SURFCOMPISOTHERM, false, false, false},
      {SWLIMITSISOTHERM, false, false, false}, {AUTOCORRELATIONFCT, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    CExperiment x;
    x.DataType = r.kind;
    x.SetLoadDefaults();
    EXPECT_TRUE(x.bIsActive);
    EXPECT_EQ(x.blocalFitTimeIndepNoise, r.ti);
    EXPECT_EQ(x.blocalFitRINoise, r.ri);
    EXPECT_EQ(x.blocalAutoVaryBaseline, r.baseline);
    EXPECT_FLOAT_EQ(x.pLocalConcentrations[1], 1e-6f);
    EXPECT_FLOAT_EQ(x.ABCMolarRatios[1], 1.0f);
    EXPECT_FLOAT_EQ(x.pLocalExtraConcs[NEXTRACONCS], 0.0f);
  }
  // The flag is global, so it is reset straight after the defaults are taken. With it set, the
  // first concentration starts at 1.0 instead of 1e-6, while entries 2 and 4 still get 1e-6.
  bNonIdealSedimentation = true;
  CExperiment y;
  y.DataType = ABSORBANCE;
  y.SetLoadDefaults();
  bNonIdealSedimentation = false;
  EXPECT_FLOAT_EQ(y.pLocalConcentrations[1], 1.0f);
  EXPECT_FLOAT_EQ(y.pLocalConcentrations[2], 1e-6f);
  EXPECT_FLOAT_EQ(y.pLocalConcentrations[4], 1e-6f);
}

TEST(ExperimentRecord, SpectralChangeArraysKeepTheirValues) {
  CExperiment x;
  x.DataType = SWLIMITSISOTHERM;
  x.InitializeSpectralChangeArrays();
  EXPECT_FLOAT_EQ(x.pSpectralChanges[1], 1.0f);
  x.pSpectralChanges[3] = 7.0f;
  x.piFitSpectralChanges[2] = 1;
  // A repeated call must not reset arrays that exist already: the 7.0 and the fit flag written
  // above survive it.
  x.InitializeSpectralChangeArrays();
  EXPECT_FLOAT_EQ(x.pSpectralChanges[3], 7.0f);
  EXPECT_EQ(x.piFitSpectralChanges[2], 1);
  x.DeAllocateSpectralChangeArrays();
  EXPECT_EQ(x.pSpectralChanges, nullptr);
  CExperiment y;
  // The starting value depends on the data kind: the first entry is 0 here but 1 for
  // SWLIMITSISOTHERM, so DataType has to be set before the call.
  y.DataType = ANISOTROPISOTHERM;
  y.InitializeSpectralChangeArrays();
  EXPECT_FLOAT_EQ(y.pSpectralChanges[1], 0.0f);
}

TEST(ExperimentRecord, ReactingSpeciesTableAndDerivatives) {
  CExperiment x;
  EXPECT_EQ(x.XPAllocateSedReactSpecTable(6, 3), 1);
  ASSERT_TRUE(x.XPbSedReactSpecVecsAllocated);
  // Writes to the last element of each table, since the indices are 1-based and run up to 6
  // species and 3 components.
  x.XPMvecSpecies[6] = 1.0;
  x.XPkoffIntoSpeciesMat[6][6] = 2.0;
  x.XPSpeciesContentOfComponents[6][3] = 3.0;
  // A second call keeps the table and the capacities it was made with.
  EXPECT_EQ(x.XPAllocateSedReactSpecTable(15, 4), 1);
  EXPECT_EQ(x.XPMAXSEDREACT, 6);
  EXPECT_DOUBLE_EQ(x.XPMvecSpecies[6], 1.0);
  // Three of the six species count. The mass 1.0 left in entry 6 lies beyond them and must not
  // win. The two minima are independent: the smallest mass is that of species 2 and the smallest s
  // that of species 3.
  x.XPNSEDREACTSPECIES = 3;
  x.XPMvecSpecies[1] = 5e4;
  x.XPMvecSpecies[2] = 2e4;
  x.XPMvecSpecies[3] = 9e4;
  x.XPSvecSpecies[1] = 2.0;
  x.XPSvecSpecies[2] = 3.0;
  x.XPSvecSpecies[3] = 1.5;
  x.MakeSedReactSmallestSpecies();
  EXPECT_DOUBLE_EQ(x.XPSRSmallestSpecM, 2e4);
  EXPECT_DOUBLE_EQ(x.XPSRSmallestSpecS, 1.5);
  // Releasing the table must clear the flag as well as the pointers, because a later allocation
  // call keeps a table that it believes to exist.
  x.XPDeAllocateSedReactSpecTable();
  EXPECT_FALSE(x.XPbSedReactSpecVecsAllocated);
  EXPECT_EQ(x.XPSvecSpecies, nullptr);
}

}  // namespace
