// The earlier reacting-system solver on the global arrays: against the reacting-system object
// for the same experiment (differential), the reaction step model by model, the start, the
// species files read back, mass action at the plateau, amounts, the failures it reports and
// the settings it must leave alone.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "evaluation/evaluation.h"
#include "evaluation/reactfixture.h"
#include "kinetics/kinetixfixture.h"
#include "kinetics/sedkinetix.h"
#include "kit/nrutil.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/solverfixture.h"
#include "platform/sys/files.h"

namespace {

// One model's species table for both solvers (molar units, signal per molar unit 1e5 · size).
struct Model {
  const char* name;
  bool* flag;
  std::vector<std::vector<double>> comp;  // per species: content of each component
  std::vector<double> s;                  // S
  std::vector<int> kdAt;                  // species with a constant
  std::vector<double> kd;                 // KD (M^order) or, for self-association, KA
  std::vector<double> tot;                // component totals (M)
};

std::vector<Model> Models() {
  return {
      {"A+B", &bHetABC, {{1, 0}, {0, 1}, {1, 1}}, {4, 2, 6}, {3}, {2e-7}, {1e-6, 1e-6}},
      {"A+B+B", &bHetABC2Site, {{1, 0}, {0, 1}, {1, 1}, {1, 2}}, {4, 2, 6, 7}, {3, 4},
       {2e-7, 5e-7}, {1e-6, 1.5e-6}},
      {"A+A+B two-site", &bHetAABC2Site,
       {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}, {2, 2}}, {4, 2, 6, 5, 8, 9}, {3, 4, 5, 6},
       {1e-6, 3e-7, 1e-11, 1e-17}, {1e-6, 1e-6}},
      {"AB trimer", &bHetABTrimer, {{1, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}, {4, 2, 5, 6, 7},
       {3, 4, 5}, {3e-7, 5e-7, 1e-6}, {1e-6, 2e-6}},
      {"A+B+C triple", &bHetABCTriple,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}, {4, 2, 3, 5, 6, 7},
       {4, 5, 6}, {3e-7, 6e-7, 1e-11}, {1e-6, 1e-6, 1e-6}},
      {"monomer-dimer", &bMonoDimer, {{1}, {2}}, {4, 6}, {2}, {2e6}, {1e-6}},
  };
}

// Loads a model into the global species table with the off-rate koff for every complex.
void LoadGlobalTable(const Model& m, double koff) {
  AllocateSedReactSpecTable();
  for (int k = 1; k <= MAXSEDREACT; ++k) {
    SvecSpecies[k] = DvecSpecies[k] = MvecSpecies[k] = ExtivecSpecies[k] = koffvecSpecies[k] =
        KDvecspecies[k] = KAvecspecies[k] = SedReactIniMolarconcs[k] = 0;
    for (int c = 1; c <= MAXSEDREACTCOMPONENTS; ++c) SpeciesContentOfComponents[k][c] = 0;
    for (int j = 1; j <= MAXSEDREACT; ++j) koffIntoSpeciesMat[k][j] = 0;
  }
  NSEDREACTSPECIES = (int)m.comp.size();
  NSEDREACTCOMPONENTS = (int)m.tot.size();
  for (int k = 1; k <= NSEDREACTSPECIES; ++k) {
    double size = 0;
    for (size_t c = 0; c < m.comp[k - 1].size(); ++c) {
      SpeciesContentOfComponents[k][c + 1] = m.comp[k - 1][c];
      size += m.comp[k - 1][c];
    }
    SvecSpecies[k] = m.s[k - 1];
    DvecSpecies[k] = 6e-7 / std::cbrt(size);
    ExtivecSpecies[k] = 1e5 * size;
  }
  const bool self = m.flag == &bMonoDimer;
  for (size_t i = 0; i < m.kdAt.size(); ++i) {
    int k = m.kdAt[i];
    (self ? KAvecspecies : KDvecspecies)[k] = m.kd[i];
    koffvecSpecies[k] = koff;
  }
  // The triple model has one more rate (ABC from AB + C) after its last species.
  if (m.flag == &bHetABCTriple) koffvecSpecies[7] = koff;
  for (int c = 1; c <= MAXSEDREACTCOMPONENTS; ++c)
    SedReactIniConcsTot[c] = c <= (int)m.tot.size() ? m.tot[c - 1] : 0;
  // The evaluation's flag for the self-association models: instantaneous above 0.1 /s.
  bSedReactInstantEq = self && koff > 0.1;
}

void LoadEngineFromGlobals(CSedKinetix& k) {
  k.CKXSetReactSystemParams(NSEDREACTSPECIES, NSEDREACTCOMPONENTS, MAXSEDREACT,
                            MAXSEDREACTCOMPONENTS, SvecSpecies, DvecSpecies, MvecSpecies,
                            ExtivecSpecies, koffvecSpecies, KDvecspecies, KAvecspecies,
                            SedReactIniConcsTot, SpeciesContentOfComponents, koffIntoSpeciesMat);
}

}  // namespace

class EarlierSolverTest : public GlobalArrayRunTest {
 protected:
  void SetUp() override {
    GlobalArrayRunTest::SetUp();
    keepInt_ = {SRCORRLEVEL, NSEDREACTSPECIES, NSEDREACTCOMPONENTS};
    keepBool_ = {SRTESTING, bSRFixedDt, bIntermediateSpeciesOutput, bSedReactInstantEq,
                 bShutOffBackDiffusion, bForceShutOffBackDiffusion, bTmpShutOffBackDiffusion};
    for (bool* f : ModelFlag::All()) *f = false;
    bRampOmega = false;
    bTimesFromWWT = true;
    SedReactRunError = SRRUN_OK;
    bForceShutOffBackDiffusion = bTmpShutOffBackDiffusion = bShutOffBackDiffusion = false;
  }
  void TearDown() override {
    for (bool* f : ModelFlag::All()) *f = false;
    SRCORRLEVEL = keepInt_[0], NSEDREACTSPECIES = keepInt_[1], NSEDREACTCOMPONENTS = keepInt_[2];
    bool* b[] = {&SRTESTING, &bSRFixedDt, &bIntermediateSpeciesOutput, &bSedReactInstantEq,
                 &bShutOffBackDiffusion, &bForceShutOffBackDiffusion, &bTmpShutOffBackDiffusion};
    for (size_t i = 0; i < keepBool_.size(); ++i) *b[i] = keepBool_[i];
    SedReactRunError = SRRUN_OK;
    GlobalArrayRunTest::TearDown();
  }

  static void StaticGrid(int n, float m, float b) {
    bMovingGrid = false;
    bClaverieCN = true;
    RemoveIterationVectors();
    nGridSize = n;
    SimMeniscus = m, SimBottom = b;
    ASSERT_TRUE(InitializeIterationVectors());
  }
  // The experiment evaluation's preparation of the earlier solver, then its run onto the scans.
  void RunEarlier(int n) {
    CExperiment& x = *xp_;
    SimMeniscus = x.Meniscus;
    SimBottom = x.Bottom;
    SimFitLeftLim = x.FitLeftLim;
    SimFitRightLim = x.FitRightLim;
    SimOmega = SimConstOmega = rpm_;
    SimRampTime = 0;
    SimRotorAcceleration = 0;
    SimRampdt = 10;
    bAccelerating = false;
    bClaverieCN = true;
    bMovingGrid = false;
    RemoveIterationVectors();
    nGridSize = n;
    ASSERT_TRUE(InitializeIterationVectors());
    StartClock(x.pAllParams[x.CTIMEORDER[1]].ElapsedSeconds);
    pSimExperiment = &x;
    SedReactEvolution();
    pSimExperiment = nullptr;
  }
  // The reacting-system object for the same experiment, as the evaluation runs it.
  void RunObject(int n) {
    nGridSize = n;
    ZeroFits();
    CSedKinetix k;
    LoadEngineFromGlobals(k);
    double smallest = SvecSpecies[1];
    for (int s = 2; s <= NSEDREACTSPECIES; ++s) smallest = std::fmin(smallest, SvecSpecies[s]);
    xp_->RunCKXLammSimStandard(smallest, 0, 1, &k, nullptr);
  }
  void ZeroFits() {
    CExperiment& x = *xp_;
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.NDAT[f]; ++i) x.ppAFit[f][i] = 0;
  }
  // The earlier solver's engine (bound to the globals) and a class object, both started from
  // the loading equilibrium of model m on 6 nodes.
  std::unique_ptr<CSedKinetix> StartBoth(const Model& m, double koff,
                                         std::unique_ptr<SedReactBinding>& b) {
    LoadGlobalTable(m, koff);
    StaticGrid(6, 6.0f, 7.2f);
    b = std::make_unique<SedReactBinding>();
    EXPECT_TRUE(b->ok());
    EXPECT_TRUE(InitializeSedReactToEq());
    auto p = KinetixArrays(SpeciesTable{}, 6);
    LoadEngineFromGlobals(*p);
    EXPECT_TRUE(p->CKXInitializeSedReactToEq());
    return p;
  }
  std::vector<std::vector<float>> Fits() const {
    const CExperiment& x = *xp_;
    std::vector<std::vector<float>> v(x.NFILES + 1);
    for (int f = 1; f <= x.NFILES; ++f) v[f].assign(x.ppAFit[f] + 1, x.ppAFit[f] + x.NDAT[f] + 1);
    return v;
  }
  double LoadingSignal() const {
    double sig = 0;
    for (int k = 1; k <= NSEDREACTSPECIES; ++k) sig += ExtivecSpecies[k] * SedReactIniMolarconcs[k];
    return sig;
  }

  std::vector<int> keepInt_;
  std::vector<bool> keepBool_;
};

// Same experiment, same grid and settings: the scans of the earlier solver equal those of the
// reacting-system object, for finite-rate and instantaneous reactions and correction levels 1-3.
TEST_F(EarlierSolverTest, ScansEqualTheReactingSystemObject) {
  Experiment({600, 1200, 1800, 2400});
  struct Case {
    int model;
    double koff;
    int level;
    double tol;  // of the plateau
    int nodes = 200;
  };
  const std::vector<Model> models = Models();
  // Where both sides speciate in closed form the scans are equal to rounding. The AB trimer's
  // start and the triple's instantaneous steps run root searches of different solvers: their
  // last digits move a step-length decision, and the scans then differ by the discretisation
  // error (found 2e-5 to 7e-5 of the plateau). The trimer's 7 S complex piles up at the bottom
  // more sharply than 200 nodes resolve (both solvers then end with the discretisation error).
  const Case cases[] = {{0, 1e-3, 1, 1e-7}, {0, 1e-3, 2, 1e-7}, {0, 1e-3, 3, 1e-7},
                        {0, 1.0, 1, 1e-7},  {0, 1.0, 3, 1e-7},  {1, 1e-3, 2, 1e-7},
                        {1, 1.0, 1, 1e-7},  {2, 1.0, 1, 1e-7},  {3, 1e-2, 1, 2e-4, 300},
                        {3, 1e-2, 2, 2e-4, 300}, {3, 1.0, 1, 1e-7, 300},  {4, 1.0, 1, 2e-4},
                        {4, 1e-3, 1, 1e-7}, {5, 1e-2, 1, 1e-7}, {5, 1e-2, 3, 1e-7}};
  for (const Case& c : cases) {
    const Model& m = models[c.model];
    SCOPED_TRACE(std::string(m.name) + " koff " + std::to_string(c.koff) + " level " +
                 std::to_string(c.level));
    ModelFlag flag(m.flag);
    SRCORRLEVEL = c.level;
    LoadGlobalTable(m, c.koff);
    RunEarlier(c.nodes);
    ASSERT_EQ(SedReactRunError, SRRUN_OK);
    ASSERT_EQ(TriDiagError + DiscretizationError, 0);
    auto earlier = Fits();
    const double plateau = LoadingSignal();
    ASSERT_GT(plateau, 0);
    RunObject(c.nodes);
    auto object = Fits();
    double worst = 0;
    for (int f = 1; f <= xp_->NFILES; ++f)
      for (size_t i = 0; i < earlier[f].size(); ++i)
        worst = std::fmax(worst, std::fabs(earlier[f][i] - object[f][i]));
    EXPECT_LE(worst, c.tol * plateau);
    // The last scan was written: its plateau (6.75 cm) is below the loading (radial dilution).
    EXPECT_GT(earlier[xp_->NFILES][150], 0.5 * plateau);
    EXPECT_LT(earlier[xp_->NFILES][150], plateau);
  }
}

// The trimer's 7 S complex on 200 nodes: the bottom pile-up is sharper than the grid. Where the
// scans reach the bottom, both solvers end with the discretisation error and the experiment's
// run tells the user to change the grid; where they end above the pile-up, the run computes
// what a resolving grid computes.
TEST_F(EarlierSolverTest, UnresolvedGridEndsBothSolversWithTheDiscretisationError) {
  Experiment({600, 1200, 1800, 2400});
  const std::vector<Model> models = Models();
  const Model& m = models[3];
  ModelFlag flag(m.flag);
  SRCORRLEVEL = 1;
  LoadGlobalTable(m, 1e-2);
  // Data up to the bottom: the oscillation next to the pile-up lies where the scans are.
  const float right = xp_->FitRightLim;
  xp_->FitRightLim = xp_->Bottom;
  RunEarlier(200);
  EXPECT_EQ(DiscretizationError, 1);
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const bool warned = bDiscretErrorWasWarned, inopt = bInOptimization;
  bDiscretErrorWasWarned = bInOptimization = false;
  RunObject(200);
  EXPECT_EQ(DiscretizationError, 1);
  EXPECT_EQ(Boxes("change grid size and readjust max dc/c"), 1);
  // Data ending 1 mm above the bottom: the same grid computes, and the scans agree with those of
  // a grid that resolves the pile-up within the error of the coarse grid.
  xp_->FitRightLim = right;
  ASSERT_LT(xp_->FitRightLim, xp_->Bottom - 0.09f);
  plat::headless::defaultBackend().clear();
  std::vector<float> coarse;
  for (int n : {200, 1000}) {
    RunObject(n);
    EXPECT_EQ(DiscretizationError, 0) << n << " points";
    const CExperiment& x = *xp_;
    float most = 0, off = 0;
    for (int f = 1, k = 0; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.NDAT[f]; ++i, ++k) {
        if (n == 200) coarse.push_back(x.ppAFit[f][i]);
        most = std::max(most, std::fabs(x.ppAFit[f][i]));
        off = std::max(off, std::fabs(x.ppAFit[f][i] - coarse[k]));
      }
    EXPECT_GT(most, 0.1f) << n << " points";
    EXPECT_LT(off, 2e-3f * most) << "200 against " << n << " points";
  }
  EXPECT_EQ(Boxes("change grid size"), 0);
  bDiscretErrorWasWarned = warned, bInOptimization = inopt;
  bSimForDistributionError = false;
  plat::headless::defaultBackend().setAutoAcknowledge(false);
}

// Instantaneous A + B: the species files of a scan, read back with the scan reader, hold the
// molar profiles in mass-action equilibrium at every radius (AB = A·B/KD), and their
// extinction-weighted sum equals the total file.
TEST_F(EarlierSolverTest, SpeciesFilesHoldTheMassActionEquilibrium) {
  Experiment({400, 800, 1200, 1600});
  ModelFlag flag(&bHetABC);
  LoadGlobalTable(Models()[0], 1.0);
  bIntermediateSpeciesOutput = true;
  std::string folder = plat::WorkFolder();
  for (const char* f : {"4.R1", "4.R2", "4.R3", "total4.R00", "5.R1"})
    std::remove((folder + f).c_str());
  RunEarlier(200);
  ASSERT_EQ(SedReactRunError, SRRUN_OK);
  std::vector<std::vector<float>> prof(5);
  XLAPARAMETER h{};
  int npts = 0;
  float* r1 = nullptr;
  for (int s = 1; s <= 4; ++s) {
    std::string name = folder + (s < 4 ? "4.R" + std::to_string(s) : std::string("total4.R00"));
    float *R = nullptr, *A = nullptr, *N = nullptr;
    bool tok = false;
    ASSERT_EQ(LoadVUZFile(name.c_str(), &h, &npts, &R, &A, &N, &tok, 0), 1) << name;
    EXPECT_EQ(npts, nGridSize);
    EXPECT_EQ((long)h.ElapsedSeconds, 1600);
    EXPECT_EQ((long)h.Omega, 50000);
    prof[s].assign(A + 1, A + npts + 1);
    if (s == 1) r1 = R;
    else free_vector(R, 1, npts);
    free_vector(A, 1, npts);
    if (N) free_vector(N, 1, npts);
  }
  std::FILE* fifth = std::fopen((folder + "5.R1").c_str(), "rb");
  EXPECT_EQ(fifth, nullptr);  // four scans, four sets of files
  if (fifth) std::fclose(fifth);
  const double KD = KDvecspecies[3];
  int checked = 0;
  for (int i = 1; i <= npts; ++i) {
    double A = prof[1][i - 1], B = prof[2][i - 1], AB = prof[3][i - 1];
    double total = 1e5 * A + 1e5 * B + 2e5 * AB;
    EXPECT_NEAR(prof[4][i - 1], total, 1e-5 * std::fabs(total) + 1e-7);
    if (AB > 1e-8) {  // inside the solution column, away from the depleted meniscus
      EXPECT_NEAR(A * B / AB, KD, 2e-5 * KD) << "r = " << r1[i];
      ++checked;
    }
  }
  EXPECT_GT(checked, npts / 2);
  free_vector(r1, 1, npts);
}

// With the bottom closed the amount of every component stays at its loading (finite rates,
// correction level 2, and the instantaneous monomer-dimer of an A + B table).
TEST_F(EarlierSolverTest, ComponentAmountsStayAtTheLoading) {
  Experiment({900, 1800, 2700, 3600});
  SRTESTING = true;
  for (double koff : {1e-3, 1.0}) {
    ModelFlag flag(&bHetABC);
    SRCORRLEVEL = 2;
    LoadGlobalTable(Models()[0], koff);
    RunEarlier(300);
    ASSERT_EQ(SedReactRunError, SRRUN_OK);
    for (int c = 1; c <= 2; ++c)
      EXPECT_NEAR(TotalMassComponents[c], SedReactIniConcsTot[c], 1e-5 * SedReactIniConcsTot[c])
          << "koff " << koff << " component " << c;
  }
}

// Every model and regime: equal input gives the reaction step of the class, flux rows included;
// the A/AA/AB two-site model keeps free B and AA in species 2 and 3.
TEST_F(EarlierSolverTest, ReactionStepEqualsTheClassStep) {
  for (const Model& m : Models())
    for (double koff : {1e-3, 1.0}) {
      if (m.flag == &bMonoDimer && koff > 0.1) continue;  // self-association: finite rates
      SCOPED_TRACE(std::string(m.name) + " koff " + std::to_string(koff));
      ModelFlag flag(m.flag);
      std::unique_ptr<SedReactBinding> b;
      auto p = StartBoth(m, koff, b);
      b->engine().CKXSRCORRLEVEL = p->CKXSRCORRLEVEL = 2;  // the test step records its flux
      ASSERT_EQ(p->CKXbSedReactInstantEq, bSedReactInstantEq);
      const int N = NSEDREACTSPECIES;
      // Both start from the same profiles, away from equilibrium by node-dependent factors.
      for (int s = 1; s <= N; ++s)
        for (int j = 1; j <= 6; ++j) {
          double v = FreeReactMolar[s][j] * (1 + 0.1 * j * (s % 2 ? 1 : -0.5));
          OldFreeReactMolar[s][j] = p->CKXOldFreeReactMolar[s][j] = FreeReactMolar[s][j];
          TestFreeReactMolar[s][j] = p->CKXTestFreeReactMolar[s][j] = v;
        }
      SRReactAllSpecies(5, 1);
      p->CKXSRReactAllSpecies(5, 1);
      for (int s = 1; s <= N; ++s)
        for (int j = 1; j <= 6; ++j) {
          double ref = p->CKXTestFreeReactMolar[s][j];
          EXPECT_NEAR(TestFreeReactMolar[s][j], ref, 1e-7 * std::fabs(ref) + 1e-12)
              << "species " << s << " node " << j;
          double fref = p->CKXTestReactFlux[s][j];
          EXPECT_NEAR(TestReactFlux[s][j], fref, 1e-7 * std::fabs(ref) + 1e-12)
              << "flux of species " << s << " node " << j;
        }
      if (m.flag == &bHetAABC2Site) {
        // Mass action in scaled units: AA = KAA·A², AB = KAB·A·B with the start's constants.
        double sc = SedReactConcScale;
        double A = TestFreeReactMolar[1][3] * sc, B = TestFreeReactMolar[2][3] * sc;
        EXPECT_NEAR(TestFreeReactMolar[3][3] * sc, A * A / KDvecspecies[3], 1e-5 * A);
        EXPECT_NEAR(TestFreeReactMolar[4][3] * sc, A * B / KDvecspecies[4], 1e-5 * A);
      }
      RemoveIterationVectors();
    }
}

// The ring model is transported without reactions: the step length stays and the sedimentation
// test passes whatever the profiles do.
TEST_F(EarlierSolverTest, RingModelLeavesTheStepAndPassesTheCheck) {
  ModelFlag flag(&bQuadABCD);
  LoadGlobalTable(Models()[0], 1e-3);
  NSEDREACTSPECIES = 13, NSEDREACTCOMPONENTS = 4;
  for (int k = 1; k <= 13; ++k) SvecSpecies[k] = k, ExtivecSpecies[k] = 1, koffvecSpecies[k] = 1e-3;
  for (int c = 1; c <= 4; ++c) SedReactIniConcsTot[c] = 1e-6;
  StaticGrid(20, 6.0f, 7.2f);
  SedReactBinding b;
  ASSERT_TRUE(b.ok());
  CSedKinetix& k = b.engine();
  k.CKXbSedReactInstantEq = false;
  k.CKXNumberOfIterations = 5;
  k.CKXSedReactConcScale = 1e-6;
  for (int s = 1; s <= 13; ++s)
    for (int j = 1; j <= 20; ++j) {
      OldFreeReactMolar[s][j] = 1;
      TestFreeReactMolar[s][j] = EQMolarTest[s][j] = 5;  // far from anything a check accepts
    }
  k.CKXiSRMinLim = 1, k.CKXiSRMaxLim = 20;
  EXPECT_EQ(SRLimitTimeStepForReaction(7.5), 7.5);
  EXPECT_TRUE(SRCheckSedimentationPerStep(7.5));
  SRReactAllSpecies(7.5, 1);
  EXPECT_EQ(TestFreeReactMolar[5][3], 5);
}

// Species 1 floating: the depletion test watches the last node at or left of the left fit
// limit, whatever the other species do.
TEST_F(EarlierSolverTest, DepletionTestOfAFloatingFirstSpecies) {
  StaticGrid(13, 6.0f, 7.2f);  // nodes every 0.1 cm
  SimFitLeftLim = 6.25f, SimFitRightLim = 7.05f;
  for (int i = 1; i <= 13; ++i) Free[i] = 2;
  SimSedcoeff = -3;
  InitializeDepletionTest();
  EXPECT_EQ(depletiontestindx, 3);  // 6.2 cm
  EXPECT_FLOAT_EQ(depletion, 2 * depletionratio);
  EXPECT_FALSE(DepletionInVisibleWindow());
  Free[3] = 0;
  EXPECT_TRUE(DepletionInVisibleWindow());
  SimSedcoeff = 4;
  InitializeDepletionTest();
  EXPECT_EQ(depletiontestindx, 12);  // first node right of 7.05 cm
  SimSedcoeff = 0;  // keeps the node of the previous test
  InitializeDepletionTest();
  EXPECT_EQ(depletiontestindx, 12);
}

// A run that cannot simulate says why, through SimulationErrorCheck, and leaves no scans.
TEST_F(EarlierSolverTest, FailedRunsAreReported) {
  Experiment({600, 1200});
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  {
    ModelFlag flag(&bMonoDimer);
    b2StepIsodesmic = true;
    LoadGlobalTable(Models()[5], 1e-3);
    RunEarlier(100);
    b2StepIsodesmic = false;
    EXPECT_EQ(SedReactRunError, SRRUN_ISODESMIC);
    EXPECT_EQ(xp_->ppAFit[1][10], 0);
    bSimForDistributionError = false;
    plat::headless::defaultBackend().clear();  // also ends the auto-acknowledgement
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    SimulationErrorCheck(nullptr);
    EXPECT_TRUE(bSimForDistributionError);
    EXPECT_EQ(Boxes("two-step isodesmic"), 1);
  }
  {
    ModelFlag flag(&bMonoDimer);
    LoadGlobalTable(Models()[5], 1e-3);
    bSedReactInstantEq = true;
    RunEarlier(100);
    EXPECT_EQ(SedReactRunError, SRRUN_INSTANTSELF);
    bSedReactInstantEq = false;
  }
  {
    ModelFlag flag(&bHetABC);
    LoadGlobalTable(Models()[0], 1e-3);
    SedReactIniConcsTot[1] = SedReactIniConcsTot[2] = 0;  // nothing loaded
    RunEarlier(100);
    EXPECT_EQ(SedReactRunError, SRRUN_NOSTART);
  }
  RemoveIterationVectors();
  SedReactEvolution();
  EXPECT_EQ(SedReactRunError, SRRUN_NOARRAYS);
  xp_->ResetCLammErrors();
  EXPECT_EQ(SedReactRunError, SRRUN_OK);
  plat::headless::defaultBackend().setAutoAcknowledge(false);
}

// The user's step settings are read, never changed: not by the run's own tolerances, not by
// the halving after a negative concentration, not with a fixed step (whose halved length
// would otherwise carry into the next run).
TEST_F(EarlierSolverTest, UserStepSettingsStayAsTheUserLeftThem) {
  Experiment({600, 1200});
  ModelFlag flag(&bHetABC);
  LoadGlobalTable(Models()[0], 1e-3);
  bSRFixedDt = true;
  RunEarlier(200);
  EXPECT_EQ(MaxRelativeIncrease, 1);
  EXPECT_EQ(MinRelativeIncrease, 0.1);
  EXPECT_EQ(DesiredRelativeIncrease, 0.5);
  // A negative concentration halves the run's copies only.
  {
    SedReactBinding b;
    ASSERT_TRUE(b.ok());
    ASSERT_TRUE(InitializeSedReactToEq());
    for (int j = 1; j <= nGridSize; ++j)
      for (int s = 1; s <= 3; ++s) TestFreeReactMolar[s][j] = OldFreeReactMolar[s][j] = 1;
    TestFreeReactMolar[1][50] = -1e-3;
    SRTestMaxRelativeDifference();
    EXPECT_EQ(b.engine().CKXMaxRelativeIncrease, 0.5);
    EXPECT_EQ(MaxRelativeIncrease, 1);
  }
  SedReactBinding next;
  EXPECT_EQ(next.engine().CKXMaxRelativeIncrease, 1);  // the next run's fixed step is whole
}

// The start of every model: the loading composition conserves each component's total and equals
// the class's start to the speciation solvers' tolerance.
TEST_F(EarlierSolverTest, StartIsTheLoadingEquilibrium) {
  for (const Model& m : Models()) {
    SCOPED_TRACE(m.name);
    ModelFlag flag(m.flag);
    std::unique_ptr<SedReactBinding> b;
    auto p = StartBoth(m, 1e-3, b);
    for (int c = 1; c <= NSEDREACTCOMPONENTS; ++c) {
      double sum = 0;
      for (int s = 1; s <= NSEDREACTSPECIES; ++s)
        sum += SpeciesContentOfComponents[s][c] * SedReactIniMolarconcs[s];
      EXPECT_NEAR(sum, SedReactIniConcsTot[c], 1e-6 * SedReactIniConcsTot[c]) << "component " << c;
    }
    for (int s = 1; s <= NSEDREACTSPECIES; ++s) {
      EXPECT_NEAR(SedReactIniMolarconcs[s], p->CKXSedReactIniMolarconcs[s],
                  1e-5 * SedReactIniConcsTot[1])
          << "species " << s;
      for (int j = 1; j <= 6; ++j)
        EXPECT_DOUBLE_EQ(FreeReactMolar[s][j], SedReactIniMolarconcs[s] / SedReactConcScale);
    }
    RemoveIterationVectors();
  }
}

// Through the velocity evaluation, as a user gets it: A + B with a slow off-rate (logHetkoff −3)
// and with instantaneous equilibrium, the Lamm setting of the reacting solver cleared (earlier
// solver) or set (the object): equal fits to the solvers' tolerances, and no message.
class EarlierSolverEvaluation : public ReactTest {};

TEST_F(EarlierSolverEvaluation, HeteroAssociationEqualsTheReactingObject) {
  for (float koff : {-3.0f, 1.0f}) {
    SCOPED_TRACE("logHetkoff " + std::to_string(koff));
    Model(&bHetABC);
    logHetKa = 6, logHetkoff = koff;
    auto x = Velocity();
    Slot(*x, 1);
    bNewSedReactSimulation = true;
    x->RunSedimentation(nullptr);
    auto object = Fits(*x);
    bNewSedReactSimulation = false;
    x->RunSedimentation(nullptr);
    auto earlier = Fits(*x);
    double plateau = 0;
    for (size_t k = 1; k < object.size(); ++k)
      for (float v : object[k]) plateau = std::fmax(plateau, v);
    ASSERT_GT(plateau, 0.1);
    // Equal to the speciation solvers' tolerances (found 5.7e-5 of the plateau for both).
    EXPECT_LT(MaxDiff(object, earlier), 2e-4 * plateau);
    EXPECT_EQ(Boxes(""), 0);
  }
}
