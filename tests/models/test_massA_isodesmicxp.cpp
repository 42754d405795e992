// The isodesmic model evaluated for whole experiments.
#include <gtest/gtest.h>

#include <cmath>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "isotherms/isothermflags.h"
#include "kit/nrutil.h"
#include "legacysolvers/simsettings.h"
#include "models/isodesmic.h"
#include "evaluation/isodesmicxp.h"
#include "models/isodesmicsedeq.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

constexpr int kPoints = 3001;

// The per-scan slots of a one-scan experiment, as the loaders make them.
void OneScanSlots(CExperiment* x) {
  x->NFILES = 1;
  x->NDAT = ivector(1, 1);
  x->CTIMEORDER = ivector(1, 1);
  x->pAllParams = new XLAPARAMETER[2]();
  x->ppRData = new float*[2]();
  x->ppAFit = new float*[2]();
}

class IsodesmicExperiment : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocateExperimentArray();
    RemoveAllData();
    for (int i = 1; i <= iMaxExp; ++i) iLINKCONCSA[i] = i;
    SimMeniscus = 6.9f;
    SimBottom = 7.2f;
    bSedEqMassConservation = true;
    bAutoVaryConc = false;
    IncompetentFractA = 0.0f;
    logIsodeKStep1 = 5.5f;
    logIsodeKStep2 = -0.3f;
  }
  void TearDown() override {
    RemoveAllData();
    bSedEqMassConservation = false;
    bAutoVaryConc = true;
    IncompetentFractA = 0.0f;
    logIsodeKStep1 = 5.0f;
    logIsodeKStep2 = 0.0f;
    bPartialPop = false;
    bInOptimization = false;
  }
  // One equilibrium scan at 12000 rpm, 20 °C, radii 6.9 … 7.2 cm, loading concentration ctot.
  CExperiment* SedEq(double ctot) {
    CExperiment* x = new CExperiment;
    x->ExperimentType = SEDEQUILIBRIUM;
    x->SetLoadDefaults();
    OneScanSlots(x);
    x->NDAT[1] = kPoints;
    x->CTIMEORDER[1] = 1;
    x->pAllParams[1].Omega = 12000;
    x->pAllParams[1].Temperature = 20;
    x->ppRData[1] = vector(1, kPoints);
    x->ppAFit[1] = vector(1, kPoints);
    for (int i = 1; i <= kPoints; ++i) x->ppRData[1][i] = float(6.9 + 0.3 * (i - 1) / (kPoints - 1));
    x->ppMultiLocalConcentrations = matrix(1, 1, 1, 8);
    x->pLocalConcentrations[1] = float(ctot);
    x->Centerpiece = DOUBLESECTOR;
    x->Pathlength = 1.2f;
    x->xExtinctionCoeffA = 1.0f;
    x->xConcentrationFactor = 1.0f;
    x->VBAR = 0.73f;
    x->fBufferDensity = 1.0f;
    ppAllExperiments[1] = x;
    x->iExperimentNumber = 1;
    return x;
  }
  // Sector average (weight r, trapezoid rule) of the fitted profile of scan 1.
  static double SectorAverage(const CExperiment* x) {
    double num = 0, den = 0;
    for (int i = 1; i < kPoints; ++i) {
      double r0 = x->ppRData[1][i], r1 = x->ppRData[1][i + 1], h = r1 - r0;
      num += 0.5 * h * (r0 * x->ppAFit[1][i] + r1 * x->ppAFit[1][i + 1]);
      den += 0.5 * h * (r0 + r1);
    }
    return num / den;
  }
};

}  // namespace

TEST_F(IsodesmicExperiment, ProfileConservesTheLoadedMaterial) {
  CExperiment* x = SedEq(8e-6);
  SedEqCalculate2StepIsodesmic(x);
  EXPECT_NEAR(SectorAverage(x) / (1.2 * 8e-6), 1.0, 1e-4);  // trapezoid rule on 3001 points
  // The free monomer at the bottom goes back to the per-scan reference concentration, and the
  // profile there is the series total of that monomer.
  double c1 = x->ppMultiLocalConcentrations[1][1];
  EXPECT_GT(c1, 0.0);
  EXPECT_NEAR(x->ppAFit[1][kPoints] / (1.2 * IsodesC1ToCtot(c1)), 1.0, 1e-5);
  EXPECT_GT(x->ppAFit[1][kPoints], x->ppAFit[1][1]);
}

TEST_F(IsodesmicExperiment, IncompetentMaterialFollowsItsOwnExponential) {
  CExperiment* x = SedEq(8e-6);
  SedEqCalculate2StepIsodesmic(x);
  double allCompetent = x->ppMultiLocalConcentrations[1][1];
  IncompetentFractA = 0.3f;
  SedEqCalculate2StepIsodesmic(x);
  EXPECT_NEAR(SectorAverage(x) / (1.2 * 8e-6), 1.0, 1e-4);  // both kinds of material conserved
  EXPECT_LT(x->ppMultiLocalConcentrations[1][1], allCompetent);
}

TEST_F(IsodesmicExperiment, WeightAverageIsotherms) {
  CExperiment* x = new CExperiment;
  x->ExperimentType = ISOTHERM;
  x->SetLoadDefaults();
  OneScanSlots(x);
  x->DataType = SWISOTHERMDATA;
  x->NDAT[1] = 3;
  x->ppCAData = new float*[2]();
  x->ppCAData[1] = vector(1, 3);
  x->ppAFit[1] = vector(1, 3);
  x->ppCAData[1][1] = 0.0f;  // no material
  x->ppCAData[1][2] = 1e-6f;
  x->ppCAData[1][3] = 2e-5f;
  x->PrettyNDAT = ivector(1, 1);
  x->PrettyNDAT[1] = 2;
  x->ppPrettyCAData = new float*[2]();
  x->ppPrettyFit = new float*[2]();
  x->ppPrettyCAData[1] = vector(1, 2);
  x->ppPrettyFit[1] = vector(1, 2);
  x->ppPrettyCAData[1][1] = 1e-6f;
  x->ppPrettyCAData[1][2] = 1e-5f;
  x->bBufferCorrectionsMade = true;
  ppAllExperiments[1] = x;
  x->iExperimentNumber = 1;

  SwIsothermCalculate2StepIsodesmic(x);
  EXPECT_EQ(x->ppAFit[1][1], 0.0f);
  EXPECT_GT(x->ppAFit[1][2], 1.0f);  // between the monomer's 1 S and larger oligomers
  EXPECT_GT(x->ppAFit[1][3], x->ppAFit[1][2]);
  EXPECT_FLOAT_EQ(x->ppPrettyFit[1][1], x->ppAFit[1][2]);

  x->ppPrettyFit[1][2] = -1.0f;  // a fit leaves the smooth curve alone
  bInOptimization = true;
  MwIsothermCalculate2StepIsodesmic(x);
  EXPECT_EQ(x->ppPrettyFit[1][2], -1.0f);
  EXPECT_GT(x->ppAFit[1][2], AssocMassA);
  bInOptimization = false;

  bPartialPop = true;  // the population adapters: isotherm values stay as they were
  x->ppAFit[1][2] = 42.0f;
  SwIsothermCalculate2StepIsodesmic(x);
  EXPECT_EQ(x->ppAFit[1][2], 42.0f);
}
