// The result text beside the panels: the file-name line, the optimizer and chi-square lines,
// model lines, experiment lines in labelled and bare form, concentration lines, and where the
// screen and the printer draw them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresulttext.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/gdi/listdc.h"

namespace {

// Selects one model for the test's lifetime and restores every model flag afterwards.
class ModelScope {
 public:
  explicit ModelScope(bool* flag) {
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; ++i) {
      saved_.push_back({rows[i].flag, *rows[i].flag});
      *rows[i].flag = false;
    }
    if (flag) *flag = true;
  }
  ~ModelScope() {
    for (auto& [flag, value] : saved_) *flag = value;
  }

 private:
  std::vector<std::pair<bool*, bool>> saved_;
};

// Sets a global for the scope's lifetime.
template <typename T>
class Set {
 public:
  Set(T& ref, T value) : ref_(ref), old_(ref) { ref = value; }
  ~Set() { ref_ = old_; }

 private:
  T& ref_;
  T old_;
};

class ResultTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocateExperimentArray();
    x.ExperimentType = SEDVELOCITY;
    x.iExperimentNumber = 1;
    x.bIsActive = true;
    std::snprintf(x.ExperimentFileName, 260, "/data/run1.xp");
  }
  void TearDown() override {
    // Arrays the tests lent the experiment from their own stack.
    x.NFILES = 0;
    x.ppDataFileNames = nullptr;
    x.ppMultiLocalConcentrations = x.ppMultiLocalExtraConcs = nullptr;
    x.pSpectralChanges = spectral_;
    for (int i = 1; i <= iMaxExp; ++i) iLINKMENBOTS[i] = i;
  }
  const XpResultText& Global() {
    x.MakeDisplayStringsGlobal();
    return XpResult;
  }
  const XpResultText& Local() {
    x.MakeDisplayStringsLocal();
    return XpResult;
  }
  CExperiment x;
  float* spectral_ = x.pSpectralChanges;
};

TEST(ResultFileName, ShortenedAtUnderscoresBeyond35Characters) {
  struct Case { const char* file; const char* shown; };
  const Case cases[] = {
      {"/d/abcdefghij_klmnopqrstuvwxyz_0123456789.xp", "...0123456789.xp"},
      {"/d/abcdefghijklmnopqrstuvwxyz0123456789.xp", "...jklmnopqrstuvwxyz0123456789.xp"},
      {"/d/abcdefghijklmnopqrstuvwxyz123456.xp", "abcdefghijklmnopqrstuvwxyz123456.xp"},  // 35
      {"/d/a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s.xp", "...i_j_k_l_m_n_o_p_q_r_s.xp"},  // 3 skips
      {"/d/run1.xp", "run1.xp"},
      {"/d/run1.x", "run1"},  // a one-letter extension keeps the name bare
      {"x", "x.xp"},
      {"", ".xp"},
  };
  for (const Case& c : cases) EXPECT_EQ(XpResultFileName(c.file), c.shown) << c.file;
}

TEST_F(ResultTextTest, OptimizerChiSquareAndFileLines) {
  ModelScope model(&bIASingleSpec);
  Set<int> it(nOptiItTot, 12), pass(nsimpl, 3), step(nOptiIt, 4);
  Set<bool> ml(bMarquardLevenbergMin, false), sa(bSimAnnealMin, false);
  Set<bool> constraints(bFitWithConstraints, true), active(bConstraintsActive, false);
  Set<int> res(CExperiment::nglobres, 500), resapp(CExperiment::nglobresapp, 500);
  Set<double> chi(CExperiment::globredchisq, 1.5);
  x.locrmsd = 0.0125;
  x.nlocres = 480;
  const XpResultText& t = Global();
  EXPECT_EQ(t.line[kNitLine], "sim #12, simplex #3, step #4   ");
  EXPECT_EQ(t.line[kGlobSsrLine], "glob red chisq = 1.500000e+00 (n = 500) -- CONSTRAINTS inactive ");
  EXPECT_EQ(t.line[kSsrLine], "locrmsd=0.012500 (n=480)");
  EXPECT_EQ(t.line[kMWLine], "run1.xp");
  {
    Set<bool> on(bConstraintsActive, true);
    Set<std::string> names(ActiveConstraintsParameterNames, std::string("logKa"));
    Set<int> resapp2(CExperiment::nglobresapp, 250);
    Set<bool> ann(bSimAnnealMin, true);
    Set<float> temp(SATemperature, 0.5f);
    const XpResultText& u = Global();
    EXPECT_EQ(u.line[kNitLine], "sim #12, SA step #3, step#4, T=0.500   ");
    EXPECT_EQ(u.line[kGlobSsrLine],
              "glob red chisq = 1.500000e+00 (n* = 250) -- CONSTRAINTS ACTIVE: logKa");
  }
  // The bare text of another experiment; an inactive one says so and has its rmsd anyway.
  x.iExperimentNumber = 2;
  x.bIsActive = false;
  const XpResultText& l = Local();
  EXPECT_EQ(l.line[kSsrLine], "0.012500 (n=480)");
  EXPECT_EQ(l.line[kMWLine], "run1.xp - inactive");
  EXPECT_TRUE(l.line[kNitLine].empty());
  EXPECT_TRUE(l.line[kDLine].empty());
}

TEST_F(ResultTextTest, TitrationModes) {
  ModelScope model(&bHetABC);
  x.ExperimentType = ITC;
  struct Case { bool CExperiment::*flag; float cToB, dToB, cToA; const char* text; };
  const Case cases[] = {
      {&CExperiment::bITCTitrateBintoA, 0, 0, 0, "titrate B in A"},
      {&CExperiment::bITCTitrateAintoBCD, 0, 0, 0, "titrate A in B"},
      {&CExperiment::bITCTitrateAintoBCD, 0, 1, 0, "titrate A in BD"},
      {&CExperiment::bITCTitrateAintoBCD, 1, 1, 0, "titrate A in BCD"},
      {&CExperiment::bITCTitrateBintoAC, 0, 0, 0, "titrate B in A"},
      {&CExperiment::bITCTitrateBintoAC, 0, 0, 2, "titrate B in AC"},
      {nullptr, 0, 0, 0, "               "},
  };
  for (const Case& c : cases) {
    CExperiment e;
    e.ExperimentType = ITC;
    e.iExperimentNumber = 1;
    e.bIsActive = true;
    e.bITCTitrateBintoA = false;
    if (c.flag) e.*c.flag = true;
    e.ITCTripleIniCtoBRatio = c.cToB;
    e.ITCTripleIniDtoBRatio = c.dToB;
    e.ITCTripleIniCtoARatio = c.cToA;
    e.MakeDisplayStringsGlobal();
    EXPECT_EQ(XpResult.line[kRunsLine], c.text);
    e.iExperimentNumber = 2;
    e.MakeDisplayStringsLocal();
    EXPECT_EQ(XpResult.line[kRunsLine], c.text);
  }
}

TEST_F(ResultTextTest, HeteroAssociationLines) {
  ModelScope model(&bHetABC);
  Set<bool> itc(bXpContainITC, false), sv(bXpContainSVEL, false), kin(bXpContansKinetics, true),
      aniso(bXpContainAnisotropy, false);
  Set<int> only(iQUBENMENU, 0);
  Set<float> ka(logHetKa, 6.0f), koff(logHetkoff, -10.0f), ma(AssocMassA, 30000), mb(AssocMassB, 45000);
  Set<float> incA(IncompetentFractA, 0), incB(IncompetentFractB, 0.25f);
  Set<int> vA(VaryIncompetentFractA, 0), vB(VaryIncompetentFractB, 0);
  EXPECT_EQ(Global().line[kDLine], "log10(Ka) = 6.000, Kd[uM] = 1.000000");
  EXPECT_EQ(XpResult.line[kSLine], "MA=30000, MB=45000");
  EXPECT_EQ(XpResult.line[kCLine], "incompetent B = 0.250");
  EXPECT_EQ(XpResult.line[kRunsLine].substr(0, 16), " (vbar20=0.7300 ");
  logHetkoff = -9.99f;
  EXPECT_EQ(Global().line[kDLine], "log10(Ka) = 6.000, Kd[uM] = 1.000000, log10(koff) = -9.990");
  {
    Set<bool> a(bXpContainAnisotropy, true);
    Set<int> q(iQUBENMENU, 1);
    Set<float> aa(AnisoA, 0.1f), ab(AnisoB, 0.2f), aab(AnisoAB, 0.3f);
    Global();
    EXPECT_EQ(XpResult.line[kRunsLine], "Aniso A = 0.100, Aniso B = 0.200, AnisoAB = 0.300");
    EXPECT_TRUE(XpResult.line[kSLine].empty());  // ITC-only mode
  }
}

TEST_F(ResultTextTest, SelfAssociationVariants) {
  Set<bool> kin(bXpContansKinetics, true), sv(bXpContainSVEL, false), itc(bXpContainITC, false);
  Set<bool> eqn(bWithEqNonIdeality, false), selfn(bNonidealSelfAssoc, false);
  {
    ModelScope model(&bMonoDimer);
    Set<float> ka(logKaMoDi, 5.0f), koff(logHetkoff, -1.0f);
    EXPECT_EQ(Global().line[kDLine], "log10(Ka12) = 5.000 (rapid eq.)");
    logHetkoff = -1.01f;
    EXPECT_EQ(Global().line[kDLine], "log10(Ka12) = 5.000, log10(koff) = -1.010");
  }
  {
    ModelScope model(&bHomoNAssoc);
    Set<bool> e2(bWithEqNonIdeality, true), s2(bNonidealSelfAssoc, true);
    Set<float> ka(HomoAssocKa, 5.0f), b(EqSecondVirialB, 1.5f), ks(logkcdepsmgml, -2.0f);
    EXPECT_EQ(Global().line[kDLine], "log10(Ka) = 5.000, B [ml/g] = 1.50, log10(ks) = -2.000");
  }
  {
    // Overall form 5 and 16, step form 6: the same Kd12 and Kd24 in every variant.
    ModelScope model(&bMonoDimerTetramer);
    Set<bool> kin0(bXpContansKinetics, false), step(Vary148SecondStepDiff, false);
    Set<float> k12(logKaMoTe148, 5.0f), k14(logKaMoOct148, 16.0f);
    EXPECT_EQ(Global().line[kDLine],
              "log10(Ka12) = 5.000, log10(Ka14) = 16.000, Kd12 = 10.000000 uM, Kd24 = 1.000000 uM");
    {
      Set<bool> e2(bWithEqNonIdeality, true);
      Set<float> b(EqSecondVirialB, 2.0f);
      EXPECT_EQ(Global().line[kDLine], "log10(Ka12) = 5.000, log10(Ka14) = 16.000, B [ml/g] = 2.00, "
                                       "Kd12 = 10.000000 uM, Kd24 = 1.000000 uM");
    }
    Vary148SecondStepDiff = true;
    logKaMoOct148 = 6.0f;
    EXPECT_EQ(Global().line[kDLine],
              "log10(Ka12) = 5.000, log10(Ka24) = 6.000, Kd12 = 10.000000 uM, Kd24 = 1.000000 uM");
  }
}

TEST_F(ResultTextTest, ITCExperimentLines) {
  ModelScope model(&bHetABC);
  x.ExperimentType = ITC;
  x.ITCsyringconc = 200;
  x.ITCInicellconc = 20;
  x.ITCSyringConcCorrFactor = x.ITCCellConcCorrFactor = 1;
  x.bFitITCSyringConcCorrLocal = x.bFitITCSyringConcCorrGlobal = false;
  x.bFitITCCellConcCorrLocal = x.bFitITCCellConcCorrGlobal = false;
  x.bITCLocalIncompA = x.bITCLocalIncompC = false;
  x.bITCLocalIncompB = x.bITCLocalIncompD = true;
  x.ITCLocalIncompB = 0.1f;
  x.ITCLocalIncompD = 0.2f;
  x.ITCBaseline = 3;
  x.ITCBaselineSlope = 0;
  x.blocalFitTimeIndepNoise = x.blocalFitRINoise = false;
  x.bPartialBoundaryFit = false;
  x.FitLeftLim = 0.05f;
  x.FitRightLim = 2.05f;
  x.fAverageTemperature = 25;
  const XpResultText& g = Global();
  EXPECT_EQ(g.line[kCfacLine], "csyr = 200.0, ccell = 20.0");
  EXPECT_EQ(g.line[kMLine], "inc.B=0.100, inc.D=0.200");
  EXPECT_EQ(g.line[kBaLine], "Baseline=3");
  EXPECT_EQ(g.line[kRLine], "fitting 0.0500 - 2.0500");
  EXPECT_EQ(g.line[kC2Line], "t=25.0C");
  EXPECT_TRUE(g.conc.empty());
  x.iExperimentNumber = 2;
  const XpResultText& l = Local();
  EXPECT_EQ(l.line[kMLine], "inc.B=0.100inc.D=0.200");
  EXPECT_EQ(l.line[kRLine], "0.0500 - 2.0500");
  x.ITCSyringConcCorrFactor = 1.05f;
  x.bFitITCCellConcCorrGlobal = true;
  EXPECT_EQ(Local().line[kCfacLine],
            "csyr = 200.0*1.050 (fix local correction), ccell = 20.0*1.000 (fit global correction)");
}

TEST_F(ResultTextTest, SpectralChangesOfTheCompetitionModel) {
  ModelScope model(&bHetABC2Site_comp);
  x.ExperimentType = SPECTROSCOPY;
  x.iExperimentNumber = 1;
  float changes[11] = {0, 1, 0, 0.5f, 0, 0.002f, 1, 0, 0, 0, 0};
  x.pSpectralChanges = changes;
  x.xExtinctionCoeffA = 0;
  x.xExtinctionCoeffB = 2;
  x.xExtinctionCoeffC = 3;
  const std::string labelled = Global().line[kCfacLine];
  EXPECT_NE(labelled.find(", sigCB=0, sigBC =2.000e-03, sigBCB=1.000e+00"), std::string::npos)
      << labelled;
  EXPECT_EQ(labelled.substr(0, 6), "sigA=0");
  EXPECT_NE(labelled.find(", sigBA=0"), std::string::npos) << labelled;
  x.iExperimentNumber = 2;
  const std::string bare = Local().line[kCfacLine];
  EXPECT_NE(bare.find("| 0| 2.000e-03| 1.000e+00"), std::string::npos) << bare;
}

TEST_F(ResultTextTest, MeniscusLinkAndConcentrationLines) {
  ModelScope model(&bHetABC);
  Set<bool> mc(bSedEqMassConservation, false), ratio(bConcBMolarRatio, false);
  x.ExperimentType = SEDEQUILIBRIUM;
  x.iExperimentNumber = 2;
  iLINKMENBOTS[2] = 3;
  x.Meniscus = 6.1f;
  x.Bottom = 7.2f;
  x.NFILES = 3;
  const char* names[4] = {nullptr, "a.ip1", "b.ip1", "c.ip1"};
  x.ppDataFileNames = const_cast<char**>(names);
  float row[9] = {0, 1e-6f, 2e-6f, 3e-7f, 0, 0, 0, 0, 0};
  float* rows[4] = {nullptr, row, row, row};
  x.ppMultiLocalConcentrations = rows;
  const XpResultText& l = Local();
  EXPECT_EQ(l.line[kMLine], "(as xp3)");
  EXPECT_EQ(l.line[kBLine], "(as xp3)");
  ASSERT_TRUE(l.concPerScan);
  ASSERT_EQ(l.conc.size(), 3u);
  EXPECT_EQ(l.conc[0], "1.000 | 2.000 | 0.300");
  x.iExperimentNumber = 1;
  iLINKMENBOTS[1] = 1;
  const XpResultText& g = Global();
  EXPECT_EQ(g.line[kMLine], "Meniscus = 6.100000  ");
  ASSERT_EQ(g.conc.size(), 3u);
  EXPECT_EQ(g.conc[2], "c.ip1: ca(rb in uM)= 1.000,  cb= 2.000, cab= 0.300");
}

TEST_F(ResultTextTest, PrintedTextUsesHalfThePitch) {
  ModelScope model(&bIASingleSpec);
  Set<bool> np(bWithNonPartiSpec, true);
  x.XFrameLeft = 200;
  x.XDataFrameTop = 100;
  x.NFILES = 1;
  float row[4] = {0, 0.5f, 0, 0};
  float* rows[2] = {nullptr, row};
  x.ppMultiLocalExtraConcs = rows;
  plat::gdi::ListDC dc;
  x.PrintDisplayGlobBestParams(nullptr, &dc, 10, 40);
  const plat::gdi::DrawItem* line15 = nullptr;
  for (const auto* t : dc.texts())
    if (t->text.rfind("non-part. species", 0) == 0) line15 = t;
  ASSERT_NE(line15, nullptr);
  EXPECT_EQ(line15->pts[0].x, 210);
  EXPECT_EQ(line15->pts[0].y, 40 + 30 + 150);
  // The local text of another experiment: x0 = XFrameLeft·1.2/3 + xoffset + 100, drawn at
  // xoffset + x0.
  x.iExperimentNumber = 2;
  plat::gdi::ListDC local;
  x.PrintDisplayLocBestParams(nullptr, &local, 100, 0);
  ASSERT_FALSE(local.texts().empty());
  EXPECT_EQ(local.texts().front()->pts[0].x, 100 + 80 + 100 + 100);
}

}  // namespace
