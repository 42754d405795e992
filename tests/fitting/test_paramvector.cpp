// The parameter vector over the row table: worked examples of packing, labels, clamps and
// steps, and the agreement of all walkers over a matrix of models, experiments and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/mlcore.h"
#include "fitting/montecarlo.h"
#include "fitting/paramvector.h"
#include "fitting/randomstart.h"
#include "fitting/services.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

namespace {

bool* const kModelFlags[] = {&bHetABC, &bHetABC2Site, &bHetABTrimer, &bHetAABC2Site, &bHetAABBCC2Site,
                             &bHetAABBCCHomoHetero, &bQuadABCD, &bHetABCTriple, &bHetABC_comp,
                             &bHetABBCTriple, &bHetABC2Site_indep, &bHetABBCCTriple, &bHetABC2Site_comp,
                             &bHetABC2Site_compMACRO, &bHetABC2Site_comp2, &bHomoNAssoc, &bIASingleSpec,
                             &bConfChangeKin, &bMonoDimer, &bMonoTrimer, &bMonoDimerTetramer, &bMonoMmerNmer,
                             &b2StepIsodesmic, &bMonoTetraOctamer, &bNonIdealSedimentation, &bSpeciesAnalysis,
                             &bSpeciesMassBalance, &bHetABCGlobalITCSalt, &bHetABCGlobalITCTemp,
                             &bHetABCGlobalITCTempPHBuffer, &bHetABCGlobalITCBuffer, &bContinuousSDistribution,
                             &bDiscreteDistribution, &bVelBoundSlope};

class ParamVector : public ::testing::Test {
 protected:
  CExperiment** savedTable = nullptr;
  int savedMax = 0;
  int* savedLinks[7] = {};
  int** savedSpec = nullptr;
  std::vector<CExperiment*> owned;
  std::vector<bool> savedFlags;
  int* links[7] = {};

  void SetUp() override {
    for (bool* f : kModelFlags) {
      savedFlags.push_back(*f);
      *f = false;
    }
    savedTable = ppAllExperiments;
    savedMax = iMaxExp;
    int** tables[7] = {&iLINKCONCSA, &iLINKCONCSB, &iLINKCONCSC, &iLINKMENBOTS, &iLINKEXTCOEFFA,
                       &iLINKEXTCOEFFB, &iLINKEXTCOEFFC};
    iMaxExp = 30;
    ppAllExperiments = new CExperiment*[31]();
    for (int t = 0; t < 7; t++) {
      savedLinks[t] = *tables[t];
      links[t] = ivector(1, 30);
      for (int i = 1; i <= 30; i++) links[t][i] = i;
      *tables[t] = links[t];
    }
    savedSpec = ppiLINKSPECCHANGES;
    ppiLINKSPECCHANGES = nullptr;
    bXpContainSVELorDLS = bXpContainITC = bXpContainAUCorDLS = bXpContainAUC = false;
    bXpContainAnisotropy = bXpContansKinetics = bXpContainIsotherm = bXpContainEPTIsotherm = false;
    bSedEqMassConservation = false;
    // No fit flag set: a cleared float store written back clears every flag that owns a slot.
    InitializeFloatStore();
    RestoreWhatToFloat();
    for (int c = 1; c <= 4; c++) piVaryConc[c] = piVaryDiffCoeff[c] = piVarySed[c] = 0;
  }
  void TearDown() override {
    for (auto* e : owned) delete e;
    delete[] ppAllExperiments;
    ppAllExperiments = savedTable;
    iMaxExp = savedMax;
    int** tables[7] = {&iLINKCONCSA, &iLINKCONCSB, &iLINKCONCSC, &iLINKMENBOTS, &iLINKEXTCOEFFA,
                       &iLINKEXTCOEFFB, &iLINKEXTCOEFFC};
    for (int t = 0; t < 7; t++) {
      free_ivector(links[t], 1, 30);
      *tables[t] = savedLinks[t];
    }
    ppiLINKSPECCHANGES = savedSpec;
    int k = 0;
    for (bool* f : kModelFlags) *f = savedFlags[k++];
    FreeParameterStore();
  }
  CExperiment* Put(int slot, EXPERIMENTTYPE t, int nfiles = 1) {
    auto* e = new CExperiment();
    e->ExperimentType = t;
    e->bIsActive = true;
    e->iExperimentNumber = slot;
    e->NFILES = nfiles;
    e->Meniscus = 6.0f;
    e->Bottom = 7.2f;
    e->FitLeftLim = 6.1f;
    e->FitRightLim = 7.1f;
    e->MINMENISCUS = 5.9f;
    e->MAXMENISCUS = 6.2f;
    e->MINBOTTOM = 7.1f;
    e->MAXBOTTOM = 7.3f;
    e->pLocalConcentrations = vector(1, 4);
    for (int c = 1; c <= 4; c++) e->pLocalConcentrations[c] = 1e-6f;
    ppAllExperiments[slot] = e;
    owned.push_back(e);
    return e;
  }
  std::vector<std::string> Labels() {
    int n = SimValuesToOptiPars(0, nullptr);
    AllocateParameterStore(n);
    std::vector<float> v(n + 1);
    SimValuesToOptiPars(n, v.data());
    OptiParsToMCStore(v.data());
    std::vector<std::string> out;
    for (int k = 1; k <= n; k++) out.push_back(ppParameterNames[k]);
    return out;
  }
};

}  // namespace

TEST_F(ParamVector, CountingWritesOnlyTheEntriesAskedFor) {
  bHetABC = true;
  bXpContainSVELorDLS = bXpContainITC = true;
  VarylogHetKa = 1;
  VarySHetA = VarySHetB = VarySHetAB = 1;
  VaryHetEnthalpyAB = 1;
  ASSERT_EQ(SimValuesToOptiPars(0, nullptr), 5);
  float v[7] = {0, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(SimValuesToOptiPars(3, v), 5);
  EXPECT_NE(v[3], -1);
  EXPECT_EQ(v[4], -1);
  EXPECT_EQ(v[5], -1);
}

TEST_F(ParamVector, LinkedMeniscusIsPackedOnceByItsOwner) {
  bContinuousSDistribution = true;
  Put(2, SEDVELOCITY)->blocalVaryMeniscus = true;
  Put(3, SEDVELOCITY)->blocalVaryMeniscus = true;
  iLINKMENBOTS[3] = 2;
  std::vector<std::string> l = Labels();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], "meniscus (xp2)");
}

TEST_F(ParamVector, StoreLimitsAFloatedMeniscusButTheVectorKeepsIt) {
  bContinuousSDistribution = true;
  CExperiment* e = Put(1, SEDVELOCITY);
  e->blocalVaryMeniscus = true;
  e->Meniscus = 6.05f;
  e->FitLeftLim = 6.0f;
  e->MAXMENISCUS = 6.2f;
  e->MINMENISCUS = 5.8f;
  AllocateParameterStore(1);
  float v[2] = {0, 0};
  SimValuesToOptiPars(1, v);
  OptiParsToMCStore(v);
  EXPECT_FLOAT_EQ(v[1], 6.05f);
  EXPECT_FLOAT_EQ(pExternParameterStore[1], 6.0f);
}

TEST_F(ParamVector, NonParticipatingConcentrationPerScanFileOfEquilibriumData) {
  bWithNonPartiSpec = bFitNonPartiConc = true;
  Put(1, SEDVELOCITY)->ppMultiLocalExtraConcs = matrix(1, 1, 1, 3);
  Put(3, SEDEQUILIBRIUM, 4)->ppMultiLocalExtraConcs = matrix(1, 4, 1, 3);
  Put(5, ITC);
  std::vector<std::string> l = Labels();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "c non-part. species xp#1");
  EXPECT_EQ(l[1], "c non-part. species xp#3 file 1");
  EXPECT_EQ(l[4], "c non-part. species xp#3 file 4");
  free_matrix(ppAllExperiments[1]->ppMultiLocalExtraConcs, 1, 1, 1, 3);
  free_matrix(ppAllExperiments[3]->ppMultiLocalExtraConcs, 1, 4, 1, 3);
  ppAllExperiments[1]->ppMultiLocalExtraConcs = ppAllExperiments[3]->ppMultiLocalExtraConcs = nullptr;
  bWithNonPartiSpec = bFitNonPartiConc = false;
}

TEST_F(ParamVector, UnpackingClampsConstantsFractionsAndCooperativities) {
  bHetABCTriple = true;
  bXpContainITC = true;
  VarylogHetKa = 1;
  VarylogHetABCcoop = 1;
  VaryIncompetentFractA = 1;
  std::vector<std::string> l = Labels();
  ASSERT_EQ(l, (std::vector<std::string>{"log10(KAB)", "log10(ABCcoop)", "incomp A fraction"}));
  struct Case {
    float k, coop, frac;
    float wantK, wantCoop, wantFrac;
  } cases[] = {{13.7f, 11.0f, 1.3f, 12.0f, 10.0f, 1.0f}, {-25.0f, -21.0f, -0.2f, -20.0f, -20.0f, 0.0f}};
  for (const Case& c : cases) {
    float v[4] = {0, c.k, c.coop, c.frac};
    OptiParsToSimValues(v);
    EXPECT_FLOAT_EQ(logHetKa, c.wantK);
    EXPECT_FLOAT_EQ(logHetABCcoop, c.wantCoop);
    EXPECT_FLOAT_EQ(IncompetentFractA, c.wantFrac);
    EXPECT_FLOAT_EQ(v[1], c.k);  // the caller's vector is not clamped
  }
  VarylogHetKa = 0;
  VarylogHetABCcoop = 0;
  VaryIncompetentFractA = 0;
  // Self-association constants are not clamped.
  bHetABCTriple = false;
  bMonoDimer = true;
  VarylogKaMoDi = 1;
  float w[2] = {0, 25.0f};
  OptiParsToSimValues(w);
  EXPECT_FLOAT_EQ(logKaMoDi, 25.0f);
}

// The domains the fit keeps the entries in are the quantities' own: an enthalpy, a virial
// coefficient and a dissociation rate constant take either sign whatever the limits of their
// random starts, a molar mass stays from 1 g/mol (to 1e12 g/mol, as a run takes it), a
// fraction within 0..1 and log K within its clamp.
TEST_F(ParamVector, DomainsAreThePhysicalOnesNotTheRandomStartLimits) {
  bHetABCTriple = true;
  bXpContainITC = bXpContainAUCorDLS = bXpContansKinetics = true;
  VarylogHetkoff = VaryEqSecondVirialB = VaryHetEnthalpyAC = VaryMassA = VarylogHetKa = VaryIncompetentFractA = 1;
  const float inf = std::numeric_limits<float>::infinity();
  struct Want {
    const char* label;
    float lo, hi;
  } wants[] = {{"log(k-)", -inf, inf},   {"EqSecondVirialB", -inf, inf}, {"HetEnthalpyAC", -inf, inf},
               {"molar mass A", 1.0f, 1e12f}, {"log10(KAB)", -20.0f, 12.0f}, {"incomp A fraction", 0.0f, 1.0f}};
  const std::vector<std::string> labels = ParameterLabels();
  const std::vector<ParameterRange> ranges = ParameterRanges();
  ASSERT_EQ(labels.size(), std::size(wants));
  ASSERT_EQ(ranges.size(), labels.size() + 1);
  for (const Want& w : wants) {
    const auto at = std::find(labels.begin(), labels.end(), w.label);
    ASSERT_NE(at, labels.end()) << w.label;
    const ParameterRange& r = ranges[1 + (at - labels.begin())];
    EXPECT_EQ(r.lo, w.lo) << w.label;
    EXPECT_EQ(r.hi, w.hi) << w.label;
    // The virial coefficient B·M alone carries the span of its quantity (ml/g).
    EXPECT_EQ(r.span, std::string(w.label) == "EqSecondVirialB" ? 100.0f : 0.0f) << w.label;
  }
  VarylogHetkoff = VaryEqSecondVirialB = VaryHetEnthalpyAC = VaryMassA = VarylogHetKa = VaryIncompetentFractA = 0;
}

TEST_F(ParamVector, FittedSpeciesFractionsShareWhatTheFixedOnesLeave) {
  bSpeciesMassBalance = true;
  for (int c = 1; c <= 4; c++) {
    piComponentExist[c] = 1;
    piVaryConc[c] = 0;
    piVaryDiffCoeff[c] = piVarySed[c] = 0;
  }
  pfConcentration[2] = 0.5f;
  piVaryConc[3] = piVaryConc[4] = 1;
  float v[3] = {0, 0.4f, 0.2f};
  OptiParsToSimValues(v);
  EXPECT_NEAR(pfConcentration[3], 0.3333f, 1e-4);
  EXPECT_NEAR(pfConcentration[4], 0.1667f, 1e-4);
  // Fixed fractions above 1 leave nothing for the fitted ones (never negative).
  pfConcentration[2] = 1.2f;
  float w[3] = {0, 0.4f, -0.1f};
  OptiParsToSimValues(w);
  EXPECT_FLOAT_EQ(pfConcentration[3], 0.0f);
  EXPECT_FLOAT_EQ(pfConcentration[4], 0.0f);
  EXPECT_FLOAT_EQ(w[2], 0.0f);  // written back into the vector
  piVaryConc[3] = piVaryConc[4] = 0;
}

TEST_F(ParamVector, DerivativeStepsFollowEachRowsFactor) {
  bHetABC = true;
  bXpContainSVELorDLS = bXpContainITC = true;
  VarySHetA = 1;          // F = 10
  VaryHetEnthalpyAB = 1;  // F = 50
  int n = SimValuesToOptiPars(0, nullptr);
  ASSERT_EQ(n, 2);
  AllocateMLSpace(n);
  double x[3] = {0, 4.0, -8.0};
  MakeMLDPARAMS(n, x);
  EXPECT_NEAR(MLDPARAMS[1], 4.0004, 1e-12);
  EXPECT_NEAR(MLDPARAMS[2], -8.004, 1e-12);
  CleanupMLSpace(n);
}

TEST_F(ParamVector, RandomStartRespectsTheRowsLimits) {
  bMonoDimer = false;
  bXpContansKinetics = true;
  VarylogHetkoff = 1;  // limits −8 … −1
  int n = SimValuesToOptiPars(0, nullptr);
  ASSERT_EQ(n, 1);
  float** pp = matrix(1, 40, 1, 1);
  pp[1][1] = -0.5f;  // above the upper limit
  RandomizePoints(40, pp);
  double mean = 0;
  for (int i = 2; i <= 40; i++) {
    EXPECT_LE(pp[i][1], -1.0f);
    mean += pp[i][1];
  }
  EXPECT_NEAR(mean / 39, -1.0, 0.02);
  free_matrix(pp, 1, 40, 1, 1);
  VarylogHetkoff = 0;
  bXpContansKinetics = false;
}

// A parameter whose natural start is 0 is spread on its own scale, at 0 and near it (the
// restart after a first pass that moved it a little): an ITC baseline on 2 % of the largest
// heat, its slope on the same heat at the largest molar ratio, a spectral change on the
// extinction coefficients. A row under a relative rule without limits leaves 0 with its
// absolute amplitude. Far from 0 the relative spread stays as it was.
TEST_F(ParamVector, ZeroStartsAreSpreadOnTheirOwnScale) {
  bHetABC = true;
  bXpContainITC = true;
  CExperiment* e = Put(1, ITC);
  const int n = 25;
  e->NDAT = ivector(1, 1);
  e->NDAT[1] = n;
  e->ppAData = new float*[2]();
  e->ppRData = new float*[2]();
  e->ppAData[1] = vector(1, n);
  e->ppRData[1] = vector(1, n);
  for (int i = 1; i <= n; i++) {
    e->ppAData[1][i] = -10000.0f * (1.0f - static_cast<float>(i) / n);  // largest |heat| 9600
    e->ppRData[1][i] = 0.1f * i;                                         // largest ratio 2.5
  }
  e->VaryITCBaseline = true;
  e->FitITCBaselineSlope = 1;
  ASSERT_EQ(SimValuesToOptiPars(0, nullptr), 2);
  const std::vector<std::string> labels = Labels();
  ASSERT_EQ(labels[0], "(xp1)Baseline Slope");
  ASSERT_EQ(labels[1], "(xp1)ITC Baseline");
  // The range of the baseline is the span of the heats (−9600 … 0), the slope's the same heat
  // at the largest ratio.
  const std::vector<ParameterRange> ranges = ParameterRanges();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_FLOAT_EQ(ranges[1].span, 9600.0f / 2500.0f);
  EXPECT_FLOAT_EQ(ranges[2].span, 9600.0f);
  struct Case { float slope, baseline, sdSlope, sdBaseline; } cases[] = {
      {0.0f, 0.0f, 0.02f * 9600 / 2500, 0.02f * 9600},
      {1e-4f, 0.46f, 0.02f * 9600 / 2500, 0.02f * 9600},
      {100.0f, 50000.0f, 1.0f, 500.0f},  // far from 0 on its scale: 1 % of the value
  };
  const int m = 400;
  float** pp = matrix(1, m, 1, 2);
  for (const Case& c : cases) {
    pp[1][1] = c.slope;
    pp[1][2] = c.baseline;
    RandomizePoints(m, pp);
    const float start[3] = {0, c.slope, c.baseline}, sd[3] = {0, c.sdSlope, c.sdBaseline};
    for (int k = 1; k <= 2; k++) {
      double ss = 0;
      for (int i = 2; i <= m; i++) ss += (pp[i][k] - start[k]) * (pp[i][k] - start[k]);
      EXPECT_NEAR(std::sqrt(ss / (m - 1)), sd[k], 0.15 * sd[k]) << labels[k - 1] << " from " << start[k];
    }
  }
  free_matrix(pp, 1, m, 1, 2);

  // The signal increment of the complex in a spectroscopic titration: within a tenth of the
  // largest extinction coefficient (2000) of 0 it is spread on that tenth; farther out by the
  // relative spread, 1 % at the simplex's start points and 5 % in the Monte-Carlo start.
  e->VaryITCBaseline = false;
  e->FitITCBaselineSlope = 0;
  bXpContainITC = false;
  CExperiment* sp = Put(2, SPECTROSCOPY);
  sp->InitializeSpectralChangeArrays();
  for (int j = 1; j <= NMAXSpectralChanges; j++) sp->piFitSpectralChanges[j] = 0;
  sp->piFitSpectralChanges[1] = 1;
  sp->xExtinctionCoeffA = 20000.0f;
  sp->xExtinctionCoeffB = 5000.0f;
  std::vector<int> own(NMAXSpectralChanges + 1, 2);
  std::vector<int*> table(31, nullptr);
  table[2] = own.data();
  ppiLINKSPECCHANGES = table.data();
  ASSERT_EQ(SimValuesToOptiPars(0, nullptr), 1);
  {
    struct Spread { float start, inirand, sd; } spreads[] = {
        {0.0f, 0.01f, 2000.0f},     {0.0f, 0.05f, 2000.0f},     // at 0
        {50.0f, 0.01f, 2000.0f},    {-1500.0f, 0.05f, 2000.0f},  // near 0 on its scale
        {10000.0f, 0.01f, 100.0f},  {10000.0f, 0.05f, 500.0f},   // half the coefficient
        {-60000.0f, 0.01f, 600.0f}, {60000.0f, 0.05f, 3000.0f},  // large
    };
    float** p = matrix(1, m, 1, 1);
    const float saved = INIRAND;
    for (const Spread& c : spreads) {
      INIRAND = c.inirand;
      p[1][1] = c.start;
      RandomizePoints(m, p);
      double ss = 0;
      for (int i = 2; i <= m; i++) ss += (p[i][1] - c.start) * (p[i][1] - c.start);
      EXPECT_NEAR(std::sqrt(ss / (m - 1)), c.sd, 0.15 * c.sd) << c.start << " with INIRAND " << c.inirand;
    }
    INIRAND = saved;
    free_matrix(p, 1, m, 1, 1);
  }
  sp->piFitSpectralChanges[1] = 0;
  ppiLINKSPECCHANGES = nullptr;

  // A floated value of 0 under a relative rule without limits (the partial specific volume of a
  // non-participating species) used to stay at 0 at every point.
  bHetABC = false;
  bFitNonPartiVbar = true;
  bWithNonPartiSpec = true;
  const int k = SimValuesToOptiPars(0, nullptr);
  ASSERT_EQ(k, 1);
  float** q = matrix(1, m, 1, k);
  for (int j = 1; j <= k; j++) q[1][j] = 0.0f;
  RandomizePoints(m, q);
  int moved = 0;
  for (int i = 2; i <= m; i++) moved += q[i][1] != 0.0f;
  EXPECT_EQ(moved, m - 1);
  free_matrix(q, 1, m, 1, k);
  bFitNonPartiVbar = false;
  bWithNonPartiSpec = false;
}

// Every walker visits the same entries: pack, unpack and pack again gives the same vector,
// the random start and the derivative steps write exactly n entries.
TEST_F(ParamVector, AllWalkersAgreeOverModelsExperimentsAndLinks) {
  struct Mix {
    const char* name;
    std::vector<EXPERIMENTTYPE> types;
  } mixes[] = {{"velocity", {SEDVELOCITY, SEDVELOCITY}},
               {"equilibrium", {SEDEQUILIBRIUM, SEDEQUILIBRIUM}},
               {"itc+sv", {ITC, SEDVELOCITY, DLS}}};
  // Float every flag the walk can meet.
  for (int* f : {&VarylogHetKa, &VarySHetA, &VarySHetB, &VarySHetC, &VarySHetAB, &VarySHetAC, &VarySHetBC,
                 &VarySHetABC, &VarySHetABB, &VaryMassA, &VaryMassB, &VaryMassC, &VaryHetEnthalpyAB,
                 &VarylogHetKAC, &VarylogHetKBC, &VarylogHetABCcoop, &VaryIncompetentFractA, &VaryCtotHetA,
                 &VaryCtotHetB, &VaryCtotHetC, &VarylogKaMoDi, &VarySedMo, &VarySedDi, &VarykcdepDiffcoeff,
                 &Varykcdeps})
    *f = 1;
  for (int c = 1; c <= 4; c++) piComponentExist[c] = piVaryDiffCoeff[c] = piVarySed[c] = 1;
  bool* models[] = {&bHetABC, &bHetABCTriple, &bHetABBCCTriple, &bMonoDimer, &bNonIdealSedimentation,
                    &bSpeciesAnalysis};
  for (bool* model : models) {
    for (const Mix& mix : mixes) {
      for (int linked = 0; linked < 2; linked++) {
        for (auto* e : owned) {
          if (e->ppMultiLocalConcentrations) free_matrix(e->ppMultiLocalConcentrations, 1, e->NFILES, 1, 8);
          e->ppMultiLocalConcentrations = nullptr;
          delete e;
        }
        owned.clear();
        for (int i = 1; i <= 30; i++) ppAllExperiments[i] = nullptr;
        *model = true;
        int slot = 1;
        for (EXPERIMENTTYPE t : mix.types) {
          CExperiment* e = Put(slot, t, 2);
          e->ppMultiLocalConcentrations = matrix(1, 2, 1, 8);
          for (int f = 1; f <= 2; f++)
            for (int c = 1; c <= 8; c++) e->ppMultiLocalConcentrations[f][c] = 2e-6f;
          e->blocalVaryMeniscus = e->blocalVaryBottom = true;
          ++slot;
        }
        for (int t = 0; t < 7; t++) links[t][2] = linked ? 1 : 2;
        bXpContainSVELorDLS = bXpContainAUCorDLS = bXpContainAUC = true;
        bXpContainITC = mix.types[0] == ITC;
        int n = SimValuesToOptiPars(0, nullptr);
        SCOPED_TRACE(std::string(mix.name) + (linked ? " linked" : "") + " n=" + std::to_string(n));
        std::vector<float> v(n + 2, 0.0f), again(n + 2, 0.0f);
        SimValuesToOptiPars(n, v.data());
        // Entries within their domains (a molar mass of 0 in the store is held to 1 g/mol).
        OptiParsToSimValues(v.data());
        SimValuesToOptiPars(n, v.data());
        v[n + 1] = NAN;  // an extra entry that no walker may read
        OptiParsToSimValues(v.data());
        SimValuesToOptiPars(n, again.data());
        for (int k = 1; k <= n; k++) EXPECT_FLOAT_EQ(again[k], v[k]) << k;
        float** pp = matrix(1, 3, 1, n + 1);
        for (int k = 1; k <= n + 1; k++) pp[1][k] = v[k], pp[2][k] = pp[3][k] = -7.0f;
        RandomizePoints(3, pp);
        for (int k = 1; k <= n; k++) EXPECT_NE(pp[2][k], -7.0f) << k;
        EXPECT_EQ(pp[2][n + 1], -7.0f);
        free_matrix(pp, 1, 3, 1, n + 1);
        if (n > 0) {
          AllocateMLSpace(n + 1);
          std::vector<double> x(n + 2, 1.0);
          MLDPARAMS[n + 1] = -7.0;
          MakeMLDPARAMS(n + 1, x.data());
          for (int k = 1; k <= n; k++) EXPECT_NE(MLDPARAMS[k], 0.0) << k;
          EXPECT_EQ(MLDPARAMS[n + 1], -7.0);
          CleanupMLSpace(n + 1);
        }
        *model = false;
      }
    }
  }
  for (int* f : {&VarylogHetKa, &VarySHetA, &VarySHetB, &VarySHetC, &VarySHetAB, &VarySHetAC, &VarySHetBC,
                 &VarySHetABC, &VarySHetABB, &VaryMassA, &VaryMassB, &VaryMassC, &VaryHetEnthalpyAB,
                 &VarylogHetKAC, &VarylogHetKBC, &VarylogHetABCcoop, &VaryIncompetentFractA, &VaryCtotHetA,
                 &VaryCtotHetB, &VaryCtotHetC, &VarylogKaMoDi, &VarySedMo, &VarySedDi, &VarykcdepDiffcoeff,
                 &Varykcdeps})
    *f = 0;
}

// Hybrid distribution, chromophore extinctions and fluorophores: labels, write-back, steps,
// and the count the float store records for the same flags.
TEST_F(ParamVector, HybridExtinctionAndFluorophoreRows) {
  CAllFluorophores flo;
  CAllFluorophores* savedFlo = pFLUOROPHORES;
  pFLUOROPHORES = &flo;
  for (int slot : {2, 5, 7}) Put(slot, SEDVELOCITY);
  nMCDspecies1 = 10;
  MCDSpecExistArray[2] = MCDSpecExistArray[3] = 1;
  MCDfitM[2] = MCDfitS[2] = 1;
  MCDfitM[4] = 1;  // no such species
  MCDglobM[2] = 50000.0f;
  MCDglobS[2] = 3.5f;
  MCDff01 = 1.4f;
  MCDfitff01 = true;
  MCDfitff02 = true;  // segment 2 is empty
  MultiWLChromoExt[2][3] = 0.7f;
  flo.bFitLaserPowerTimeDrift = flo.bFitLaserConeDiameter = true;
  flo.LaserPowerTimeDrift = 0.02f;
  flo.LaserConeDiameter = 0.05f;
  // The hybrid model commands clear the chromophore flags; the fluorescence mode floats one.
  struct Case {
    bool* mode;
    bool chromo;
    std::vector<std::string> labels;
    std::vector<float> factors;  // derivative step factors
  } cases[] = {
      {&bGlobMixContiDisc, false,
       {"signal factor xp5", "signal factor xp7", "MCDglobM2", "MCDglobS2", "MCDff01"},
       {10, 10, 100, 5, 50}},
      {&bFloMultiContiDisc, true,
       {"MCDglobM2", "MCDglobS2", "MCDff01", "MultiWLChromoExt[2][3]", "flopars#1", "flopars#2"},
       {100, 5, 50, 10, 5, 5}},
  };
  for (const Case& c : cases) {
    *c.mode = true;
    bFitChromo2WL3 = c.chromo;
    EXPECT_EQ(Labels(), c.labels);
    const int n = static_cast<int>(c.labels.size());
    // The float store records as many flags as the vector has entries.
    ASSERT_TRUE(RememberWhatToFloat());
    int set = 0;
    for (int i = 1; i <= NFLOATSTORE; i++) set += FLOATSTORE[i];
    EXPECT_EQ(set, n);
    AllocateMLSpace(n);
    std::vector<double> x(n + 1, 1.0);
    MakeMLDPARAMS(n, x.data());
    for (int k = 1; k <= n; k++) EXPECT_NEAR(MLDPARAMS[k], 1.0 + c.factors[k - 1] * 1e-5, 1e-12) << k;
    CleanupMLSpace(n);
    *c.mode = false;
  }
  // Unpacking writes every entry back where it came from, the fluorophore values through the set.
  bFloMultiContiDisc = true;
  std::vector<float> v(7);
  ASSERT_EQ(SimValuesToOptiPars(6, v.data()), 6);
  EXPECT_FLOAT_EQ(v[5], 0.02f);
  EXPECT_FLOAT_EQ(v[6], 0.05f);
  for (int k = 1; k <= 6; k++) v[k] *= 2;
  OptiParsToSimValues(v.data());
  EXPECT_FLOAT_EQ(MCDglobM[2], 100000.0f);
  EXPECT_FLOAT_EQ(MCDglobS[2], 7.0f);
  EXPECT_FLOAT_EQ(MCDff01, 2.8f);
  EXPECT_FLOAT_EQ(MultiWLChromoExt[2][3], 1.4f);
  EXPECT_FLOAT_EQ(flo.LaserPowerTimeDrift, 0.04f);
  EXPECT_FLOAT_EQ(flo.LaserConeDiameter, 0.1f);
  bFloMultiContiDisc = false;
  for (int j = 1; j <= MAXMIXCONTIDISC; j++) MCDSpecExistArray[j] = MCDfitM[j] = MCDfitS[j] = 0;
  nMCDspecies1 = 0;
  bFitChromo2WL3 = false;
  pFLUOROPHORES = savedFlo;
}

// The Monte-Carlo integrals of the hybrid distribution follow the vector's entries in the store:
// signal and weight-average s per range and active experiment, never part of the vector itself.
TEST_F(ParamVector, MonteCarloIntegralsFollowTheVectorInTheStore) {
  for (int slot : {2, 5}) Put(slot, SEDVELOCITY);
  Put(4, SEDVELOCITY)->bIsActive = false;
  nMCDspecies1 = 10;
  MCDSpecExistArray[2] = 1;
  MCDfitM[2] = MCDfitS[2] = 1;
  MCDfitff01 = false;
  MonteCarloMCDIntegrationnranges = 2;
  pMonteCarloMixContiDiscMCIntegrationSLowLim[1] = 1.0f, pMonteCarloMixContiDiscMCIntegrationSUpLim[1] = 3.0f;
  pMonteCarloMixContiDiscMCIntegrationSLowLim[2] = 2.5f, pMonteCarloMixContiDiscMCIntegrationSUpLim[2] = 12.25f;
  bMonteCarloMixContiDiscMCIntegration = true;
  const std::vector<std::string> integralLabels = {
      // The integration names each entry by the experiment's file name.
      "signal1 (1.000 to 3.000) (not saved)",   "sw1 (1.000 to 3.000) (not saved)",
      "signal1 (1.000 to 3.000) (not saved)",   "sw1 (1.000 to 3.000) (not saved)",
      "signal2 (2.500 to 12.250) (not saved)", "sw2 (2.500 to 12.250) (not saved)",
      "signal2 (2.500 to 12.250) (not saved)", "sw2 (2.500 to 12.250) (not saved)"};
  const std::vector<std::string> hybrid = {"MCDglobM2", "MCDglobS2"};
  const std::vector<std::string> global = {"signal factor xp5", "MCDglobM2", "MCDglobS2"};
  struct Case {
    bool* mode;
    const std::vector<std::string>* vectorLabels;
    int extra;  // store entries beyond the vector's
    int expected;
  } cases[] = {{&bMixContiDisc, &hybrid, 8, 8},
               {&bMixContiDisc, &hybrid, 3, 3},
               {&bMixContiDisc, &hybrid, 0, 0},
               {&bGlobMixContiDisc, &global, 8, 0}};
  for (const Case& c : cases) {
    *c.mode = true;
    // No walker of the vector sees the integrals.
    EXPECT_EQ(ParameterLabels(), *c.vectorLabels);
    const int n = static_cast<int>(c.vectorLabels->size());
    ASSERT_EQ(SimValuesToOptiPars(0, nullptr), n);
    std::vector<float> v(n + 1);
    SimValuesToOptiPars(n, v.data());
    AllocateParameterStore(n + c.extra);
    for (int k = 1; k <= n + c.extra; ++k) pExternParameterStore[k] = -1.0f;
    OptiParsToMCStore(v.data());
    EXPECT_EQ(std::string(ppParameterNames[n]), "MCDglobS2");
    for (int i = 0; i < c.extra; ++i) {
      const int k = n + 1 + i;
      if (i < c.expected) {
        EXPECT_EQ(std::string(ppParameterNames[k]), integralLabels[i]) << k;
        EXPECT_EQ(pExternParameterStore[k], 0.0f) << k;  // what the integration reported
      } else {
        EXPECT_EQ(std::string(ppParameterNames[k]), "") << k;
      }
    }
    *c.mode = false;
  }
  bMonteCarloMixContiDiscMCIntegration = false;
  MonteCarloMCDIntegrationnranges = 0;
  MCDSpecExistArray[2] = MCDfitM[2] = MCDfitS[2] = 0;
  nMCDspecies1 = 0;
}
