// The result text beside the panels: the file-name line, the optimizer and chi-square lines,
// model lines, experiment lines in labelled and bare form, concentration lines, and where the
// screen and the printer draw them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresultstamp.h"
#include "experiments/xpresulttext.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "modelscope.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/listdc.h"

namespace {

// Sets a global for the scope's lifetime.
template <typename T>
class Set {
 public:
  // The old value is copied before the body assigns the new one. The guard has to be a named
  // local: a temporary would put the old value back at the end of its own statement.
  Set(T& ref, T value) : ref_(ref), old_(ref) { ref = value; }
  ~Set() { ref_ = old_; }

 private:
  // A reference, so the destructor writes to the global itself; that global must outlive the
  // guard.
  T& ref_;
  T old_;
};

// Holds one experiment x by value and turns it into text through Global or Local. The test
// framework builds a new fixture for each test, so changes to x do not carry over, but globals and
// slots do and must be restored.
class ResultTextTest : public ::testing::Test {
 protected:
  // x gets a number and a file name but is not entered in a slot; tests that need it there call
  // StampAsRun.
  void SetUp() override {
    AllocateExperimentArray();
    x.ExperimentType = SEDVELOCITY;
    x.iExperimentNumber = 1;
    x.bIsActive = true;
    std::snprintf(x.ExperimentFileName, 260, "/data/run1.xp");
  }
  // Runs before x is destroyed, which matters for the arrays lent to it: its destructor must not
  // find pointers to memory it does not own.
  void TearDown() override {
    // kept_ is filled by StampAsRun alone; when it is empty, the slots were not changed through
    // it. It counts from 0 and the slots from 1, hence k - 1.
    if (!kept_.empty())
      for (int k = 1; k <= iMaxExp; ++k) ppAllExperiments[k] = kept_[k - 1];
    // Arrays the tests lent the experiment from their own stack.
    x.NFILES = 0;
    // These pointers are cleared without being read, since the local arrays they pointed to have
    // already gone out of scope with the test body.
    x.ppDataFileNames = nullptr;
    x.ppMultiLocalConcentrations = x.ppMultiLocalExtraConcs = nullptr;
    // Puts back the pointer x had at construction, so that the destructor deals with the
    // experiment's own array and not with a test's.
    x.pSpectralChanges = spectral_;
    // An entry equal to its own index means that the experiment is linked to no other; the link
    // test changes entries 1 and 2.
    for (int i = 1; i <= iMaxExp; ++i) iLINKMENBOTS[i] = i;
  }
  // The text is written into the shared XpResult, and the reference returned is to that object.
  // The next Global or Local call overwrites it, so earlier results must be checked or copied
  // first.
  const XpResultText& Global() {
    x.MakeDisplayStringsGlobal();
    return XpResult;
  }
  // Same shared object as in Global, but in the form used for experiments other than the first.
  // Numbers of 2 and up are set before calling it.
  const XpResultText& Local() {
    x.MakeDisplayStringsLocal();
    return XpResult;
  }
  // The experiments loaded, in slots 1, 2, ... until the test ends, with their values as a run
  // of them left them: their result lines show.
  void StampAsRun(std::initializer_list<CExperiment*> xs) {
    // Copies slots 1 to iMaxExp. A second call in one test would save the test's own pointers over
    // the originals, so it is meant to be called once.
    kept_.assign(ppAllExperiments + 1, ppAllExperiments + iMaxExp + 1);
    // Empties the remaining slots so that experiments left by others do not take part in the stamp
    // or the sum.
    for (int i = 1; i <= iMaxExp; ++i) ppAllExperiments[i] = nullptr;
    int i = 0;
    for (CExperiment* e : xs) ppAllExperiments[++i] = e;
    // The slots must be filled before this point, and the parameter values of the run set, because
    // later text compares the current values with those stamped here.
    StampRunResults();
    NoteChiSquareSummed();
  }
  CExperiment x;
  // Initialised from x, so it has to be declared after it: members are constructed in order of
  // declaration.
  float* spectral_ = x.pSpectralChanges;
  std::vector<CExperiment*> kept_;
};

// Shows the path and extension handling together with the shortening: the directory is dropped,
// ".xp" is added to a name without an extension, and even an empty name gives ".xp".
TEST(ResultFileName, ShortenedAtUnderscoresBeyond35Characters) {
  struct Case { const char* file; const char* shown; };
  // The first name has 41 characters and is cut after its second underscore. The second has 39 and
  // no underscore: it loses its first nine characters, and the 30 that remain make 33 with the
  // dots. The third has exactly 35 and is shown whole.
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
  // The model stays selected until the end of the test, since the text depends on the model flag
  // that is set.
  ModelScope model(&bIASingleSpec);
  Set<int> it(nOptiItTot, 12), pass(nsimpl, 3), step(nOptiIt, 4);
  Set<bool> ml(bMarquardLevenbergMin, false), sa(bSimAnnealMin, false);
  Set<bool> constraints(bFitWithConstraints, true), active(bConstraintsActive, false);
  // Both counts are 500 here, which gives "n = 500". When the apparent count differs, as with 250
  // below, the line shows that count and marks it as "n*".
  Set<int> res(CExperiment::nglobres, 500), resapp(CExperiment::nglobresapp, 500);
  Set<double> chi(CExperiment::globredchisq, 1.5);
  // Set before StampAsRun, so that the rmsd and its point count are in place when the run is
  // recorded.
  x.locrmsd = 0.0125;
  x.nlocres = 480;
  StampAsRun({&x});
  const XpResultText& t = Global();
  // The trailing blanks belong to the expected text; the comparison is exact.
  EXPECT_EQ(t.line[kNitLine], "sim #12, simplex #3, step #4   ");
  EXPECT_EQ(t.line[kGlobSsrLine], "glob red chisq = 1.500000e+00 (n = 500) -- CONSTRAINTS inactive ");
  EXPECT_EQ(t.line[kSsrLine], "locrmsd=0.012500 (n=480)");
  EXPECT_EQ(t.line[kMWLine], "run1.xp");
  {
    // The guards in this block override the outer ones and give the values back at its closing
    // brace, so the outer settings hold again for the bare text below.
    Set<bool> on(bConstraintsActive, true);
    Set<std::string> names(ActiveConstraintsParameterNames, std::string("logKa"));
    Set<int> resapp2(CExperiment::nglobresapp, 250);
    Set<bool> ann(bSimAnnealMin, true);
    Set<float> temp(SAStepTemperature, 0.5f);
    const XpResultText& u = Global();
    EXPECT_EQ(u.line[kNitLine], "sim #12, SA step #3, step#4, T=0.500   ");
    EXPECT_EQ(u.line[kGlobSsrLine],
              "glob red chisq = 1.500000e+00 (n* = 250) -- CONSTRAINTS ACTIVE: logKa");
  }
  // The bare text of another experiment; an inactive one says so and has its rmsd anyway.
  x.iExperimentNumber = 2;
  x.bIsActive = false;
  // XpResult still holds the optimizer line of the last Global call. That line and the D line
  // being empty below shows that the bare form clears what it does not write.
  const XpResultText& l = Local();
  EXPECT_EQ(l.line[kSsrLine], "0.012500 (n=480)");
  EXPECT_EQ(l.line[kMWLine], "run1.xp - inactive");
  EXPECT_TRUE(l.line[kNitLine].empty());
  EXPECT_TRUE(l.line[kDLine].empty());
}

// The chi-square and rmsd stand beside the values of their run only: a value typed since leaves
// them "none" and typed back shows them again; a fit flag ticked is no value of the run; an
// experiment loaded since has no rmsd and the sum is no longer over the experiments active.
TEST_F(ResultTextTest, ChiSquareAndRmsdOnlyBesideTheValuesOfTheirRun) {
  // The stamp is taken once with x alone; then a value, a flag and the set of loaded experiments
  // are changed in turn and changed back, to see which of them withdraws the results.
  ModelScope model(&bIASingleSpec);
  // Declared before `two`, so it is destroyed after it and has the last word on the counter.
  Set<int> count(CExperiment::nExperiments, CExperiment::nExperiments);  // the second one made below
  Set<int> res(CExperiment::nglobres, 500), resapp(CExperiment::nglobresapp, 500);
  Set<double> chi(CExperiment::globredchisq, 1.5);
  x.locrmsd = 0.0125;
  x.nlocres = 480;
  StampAsRun({&x});
  const std::string none = "glob red chisq: none (the values shown have not been run)";
  const std::string rmsd = "locrmsd=0.012500 (n=480)";
  // rfind with position 0 can match at the start of the string and nowhere else, so this is a
  // prefix test. The part about constraints that may follow is left open.
  EXPECT_EQ(Global().line[kGlobSsrLine].rfind("glob red chisq = 1.500000e+00 (n = 500)", 0), 0u);
  const float meniscus = x.Meniscus;
  x.Meniscus = meniscus + 0.1f;
  EXPECT_EQ(Global().line[kGlobSsrLine].rfind(none, 0), 0u);
  EXPECT_EQ(Global().line[kSsrLine], "locrmsd: none (the values shown have not been run)");
  // Restored from the saved copy and not by subtracting 0.1, which in float arithmetic need not
  // give back the exact value that was stamped.
  x.Meniscus = meniscus;
  EXPECT_EQ(Global().line[kSsrLine], rmsd);
  // Flipping a fit flag alters what a next run would vary, not the values shown, so the rmsd must
  // stay.
  x.blocalVaryMeniscus = !x.blocalVaryMeniscus;
  EXPECT_EQ(Global().line[kSsrLine], rmsd);
  x.blocalVaryMeniscus = !x.blocalVaryMeniscus;
  CExperiment two;
  two.ExperimentType = SEDVELOCITY;
  two.iExperimentNumber = 2;
  two.bIsActive = true;
  // From here an active experiment exists that was not part of the sum. The chi-square is
  // withdrawn, while the rmsd of x, whose own values are unchanged, is still shown.
  ppAllExperiments[2] = &two;
  EXPECT_EQ(Global().line[kGlobSsrLine].rfind(none, 0), 0u);
  EXPECT_EQ(Global().line[kSsrLine], rmsd);
  two.MakeDisplayStringsLocal();
  EXPECT_EQ(XpResult.line[kSsrLine], "none (not run)");
  // Takes the pointer out before `two` goes out of scope. The set of experiments is then that of
  // the run again, and the chi-square comes back.
  ppAllExperiments[2] = nullptr;
  EXPECT_EQ(Global().line[kGlobSsrLine].rfind("glob red chisq = 1.500000e+00 (n = 500)", 0), 0u);
}

// The non-interacting modes show their species in the D, S and C lines; the continuous and
// two-dimensional distributions fit none (their species block holds settings), so those lines
// show no species for them.
TEST_F(ResultTextTest, SpeciesLinesOnlyForModesThatFitSpecies) {
  // Entry 0 is unused; component 1 exists and the other three do not, so one entry per line is
  // expected.
  int exist[5] = {0, 1, 0, 0, 0};
  float sed[5] = {0, 12}, diff[5] = {0, 0.5f}, conc[5] = {0, 50};
  // The globals are pointed at the local arrays. The guards are declared after the arrays and so
  // are destroyed first, which puts the old pointers back while the arrays still exist.
  Set<int*> e(piComponentExist, exist);
  Set<float*> s(pfSed, sed), d(pfDiffCoeff, diff), c(pfConcentration, conc);
  Set<bool> mands(bFitMandS, true), nonInteract(bNonInteract, true);
  // Each row pairs a model flag with whether that model lists species. The species arrays stay
  // filled in all six cases, so an empty line comes from the model and not from a lack of data.
  const struct {
    bool* model;
    bool species;
  } cases[] = {{&bDiscreteDistribution, true},     {&bSpeciesAnalysis, true},
               {&bContinuousSDistribution, false}, {&b2dDistSFFAnalysis, false},
               {&b2dDistMFFAnalysis, false},       {&b2dDistSRAnalysis, false}};
  for (const auto& k : cases) {
    ModelScope model(k.model);
    // SelectedModelRow may return null, hence the test before its name is read.
    SCOPED_TRACE(SelectedModelRow() ? SelectedModelRow()->flagName : "?");
    const XpResultText& t = Global();
    // With bFitMandS set, the entry of the diffusion array is shown as M: 0.5 appears as "M =
    // 0.500". For the concentration line just the start is compared.
    if (k.species) {
      EXPECT_EQ(t.line[kDLine], "M = 0.500 | ");
      EXPECT_EQ(t.line[kSLine], "s = 12.000 | ");
      EXPECT_EQ(t.line[kCLine].rfind("c = ", 0), 0u) << t.line[kCLine];
    } else {
      // The frictional ratio of c(s) (the two-dimensional ones hold no distribution here) and
      // no regularisation before a run: nothing of the species table.
      EXPECT_EQ(t.line[kDLine], k.model == &bContinuousSDistribution ? "f/f0 = 1.200 (fixed)" : "");
      // The s value 12 and concentration 50 are still in the arrays here and must not appear.
      EXPECT_EQ(t.line[kSLine], "");
      EXPECT_EQ(t.line[kCLine], "");
    }
  }
}

TEST_F(ResultTextTest, TitrationModes) {
  ModelScope model(&bHetABC);
  x.ExperimentType = ITC;
  // A pointer to member picks the flag to switch on, so that one loop can cover all modes; a null
  // pointer stands for no mode at all.
  struct Case { bool CExperiment::*flag; float cToB, dToB, cToA; const char* text; };
  // The ratios decide which partners are named. A into BCD with C and D ratios of 0 reads "A in
  // B", with D at 1 "A in BD", and with both at 1 "A in BCD". Without a mode the line is blank but
  // not empty.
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
    // A new experiment for each case, so that a flag or ratio from the previous one cannot leak
    // in.
    CExperiment e;
    e.ExperimentType = ITC;
    e.iExperimentNumber = 1;
    e.bIsActive = true;
    // Switched off first, leaving the flag named by the case as the one that decides.
    e.bITCTitrateBintoA = false;
    if (c.flag) e.*c.flag = true;
    e.ITCTripleIniCtoBRatio = c.cToB;
    e.ITCTripleIniDtoBRatio = c.dToB;
    e.ITCTripleIniCtoARatio = c.cToA;
    e.MakeDisplayStringsGlobal();
    EXPECT_EQ(XpResult.line[kRunsLine], c.text);
    // The same object with number 2 gives the bare form, which has the same wording for this line.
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
  // log10(Ka) = 6 means Kd = 1e-6 M, shown as 1.000000 uM. A log10(koff) of exactly -10 adds
  // nothing to the line; -9.99 below does.
  Set<float> ka(logHetKa, 6.0f), koff(logHetkoff, -10.0f), ma(AssocMassA, 30000), mb(AssocMassB, 45000);
  // A fraction of 0 whose fit is off is left out, so the line names B alone.
  Set<float> incA(IncompetentFractA, 0), incB(IncompetentFractB, 0.25f);
  Set<int> vA(VaryIncompetentFractA, 0), vB(VaryIncompetentFractB, 0);
  EXPECT_EQ(Global().line[kDLine], "log10(Ka) = 6.000, Kd[uM] = 1.000000");
  EXPECT_EQ(XpResult.line[kSLine], "MA=30000, MB=45000");
  EXPECT_EQ(XpResult.line[kCLine], "incompetent B = 0.250");
  // Compares just the 16 characters up to the blank after the vbar value; what follows is not
  // checked.
  EXPECT_EQ(XpResult.line[kRunsLine].substr(0, 16), " (vbar20=0.7300 ");
  logHetkoff = -9.99f;
  EXPECT_EQ(Global().line[kDLine], "log10(Ka) = 6.000, Kd[uM] = 1.000000, log10(koff) = -9.990");
  {
    // With anisotropy data present the runs line holds the three anisotropies in place of the vbar
    // text seen above.
    Set<bool> a(bXpContainAnisotropy, true);
    Set<int> q(iQUBENMENU, 1);
    Set<float> aa(AnisoA, 0.1f), ab(AnisoB, 0.2f), aab(AnisoAB, 0.3f);
    Global();
    EXPECT_EQ(XpResult.line[kRunsLine], "Aniso A = 0.100, Aniso B = 0.200, AnisoAB = 0.300");
    EXPECT_TRUE(XpResult.line[kSLine].empty());  // ITC-only mode
  }
}

// Sets globals of one type for the scope's lifetime, restoring them in reverse order.
template <typename T>
class SetMany {
 public:
  // Saves the current value before writing the new one, entry by entry, so a global listed twice
  // has its true original in the first saved pair.
  SetMany(std::initializer_list<std::pair<T*, T>> values) {
    for (auto [ref, value] : values) {
      saved_.push_back({ref, *ref});
      *ref = value;
    }
  }
  ~SetMany() {
    // Going backwards makes that first pair the last one written. For a global listed with 1 and
    // then 2, the saved values are the original and 1; restoring gives 1 and then the original.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) *it->first = it->second;
  }

 private:
  std::vector<std::pair<T*, T>> saved_;
};

// The models with a third or fourth component, with parameter values whose derived constants,
// enthalpies and s-values are worked out by hand: lg(KBA) = 6 + 0.5, dHBA = 0.5 * -10,
// sBA = 5 * 1.2, lg(KBC) of the competition = 5 + 1, dHBC = -8 * 1.5, sBC = 1.5 * 4, and so on.
TEST_F(ResultTextTest, ThreeAndFourComponentModelLines) {
  // More products and sums seen in the expected lines: sBAC = 1.5 * 1.1 = 1.650 and sCBAB = 8 *
  // 1.25 = 10.000; lg(K[BAB]C/KBC) = 1 + 0.75 = 1.750, from which 0.25 up gives 2.000 and 0.25
  // down gives 1.500.
  SetMany<float> values{
      {&logHetKa, 6}, {&HetEnthalpyAB, -10}, {&logHetKab2Kab, 0.5f}, {&HetEnthalpyAB2AB, 0.5f},
      {&SHetAB2AB, 1.2f}, {&logCoopAB12, 0.25f}, {&HetEnthalpyABB, -2}, {&logHetKBC, 5},
      {&HetEnthalpyBC, -8}, {&logHetKCD, 4}, {&HetEnthalpyCD, -6}, {&logHetKDA, 3}, {&HetEnthalpyDA, -4},
      {&logHetKAC, 4}, {&HetEnthalpyAC, -7}, {&logHetAB1Ccoop, 1}, {&logHetAB2Ccoop, -0.5f},
      {&HetEnthalpyddABC, 1.5f}, {&HetEnthalphyAB2Cratio, 2}, {&HetBABCCoop, 0.75f},
      {&HetEnthalpyBABC, 2}, {&HetCBABCoop, 0.25f}, {&HetEnthalpyCBABratio, 0.5f},
      {&HetCBABCCoop, -0.25f}, {&HetEnthalpydCBABC, 3}, {&logHetABCcoop, 0.1f}, {&logHetBCDcoop, 0.2f},
      {&logHetCDAcoop, 0.3f}, {&logHetDABcoop, 0.4f}, {&logHetABCDcoop, 0.5f},
      {&HetEnthalpyddBCD, 2.5f}, {&HetEnthalpyddCDA, 3.5f}, {&HetEnthalpyddDAB, 4.5f},
      {&HetEnthalpyddABCD, 5.5f}, {&logHetkoff, -2}, {&logHetkoffAC, -3},
      {&logHetkoffABCdissoCcoop, 0.5f}, {&logHetkoffABCdissoBcoop, -0.5f}, {&AssocMassA, 10000},
      {&AssocMassB, 20000}, {&AssocMassC, 30000}, {&AssocMassD, 40000}, {&IncompetentFractA, 0.1f},
      {&IncompetentFractB, 0.2f}, {&IncompetentFractC, 0.3f}, {&IncompetentFractD, 0.4f},
      {&SHetA, 1}, {&SHetB, 2}, {&SHetC, 3}, {&SHetD, 3.5f}, {&SHetAB, 5}, {&SHetBC, 4},
      {&SHetCD, 6.5f}, {&SHetDA, 7}, {&SHetABC, 1.5f}, {&SHetBCD, 7.5f}, {&SHetCDA, 8.5f},
      {&SHetDAB, 9.5f}, {&SHetABCD, 10.5f}, {&SHetAC, 3.25f}, {&SHetABB, 5.5f},
      {&SHetAB2Cratio, 1.1f}, {&SHetBABC, 8}, {&RSHetCBAB, 1.25f}, {&SHetCBABC, 12}, {&AnisoA, 0.1f},
      {&AnisoB, 0.2f}, {&AnisoC, 0.3f}, {&AnisoAB, 0.4f}, {&AnisoAC, 0.5f}, {&AnisoBAABratio, 0.6f},
      {&AnisoABB, 0.7f}, {&AnisoCB, 0.8f}, {&AnisoBCCBratio, 0.9f}, {&AnisoBCB, 0.15f},
      {&AnisoBAC, 0.25f}, {&AnisoCABBACratio, 0.35f}};
  // These guards save the flags that the loop below assigns directly; their starting values are
  // overwritten by the first case.
  Set<bool> kin(bXpContansKinetics, false), itc(bXpContainITC, false), sv(bXpContainSVEL, false),
      aniso(bXpContainAnisotropy, false), tot(bABCDEnergyTot, false);
  Set<int> only(iQUBENMENU, 0);
  // Fragments shared by several expected lines. Spacing counts, for example no blank after
  // "30000,", because whole lines are compared.
  const std::string massInc = "Ma = 10000, Mb = 20000, Mc = 30000,inc.A=0.100, inc.B=0.200, inc.C=0.300";
  const std::string inc = "inc.A=0.100, inc.B=0.200, inc.C=0.300";
  const std::string mass = "Ma = 10000, Mb = 20000, Mc = 30000";
  // The five flags are, in order, ITC data present, velocity data present, ITC-only mode,
  // anisotropy data present and total energies; the loop copies them into the globals. The strings
  // are the expected D, S, C and runs lines.
  struct Case {
    bool* model;
    bool itc, sv, itcOnly, aniso, tot;
    std::string d, s, c, runs;  // runs empty: the anisotropy line is not written
  };
  // One set of values serves all the models, so the same number can carry another label: the 5 of
  // logHetKBC appears as lg(KBC), as lg(KCB), or as lg(KAC) in bHetABC2Site_comp2. In general, ITC
  // data brings in the enthalpies, velocity data the s-values, and ITC-only mode drops the masses.
  const Case cases[] = {
      {&bQuadABCD, true, true, false, false, false,
       "lg(KAB) = 6.000, dHAB[kcal/Mol] = -10.00, lg(KBC) = 5.000, dHBC = -8.00, lg(KCD) = 4.000, "
       "dHCD[kcal/Mol] = -6.00, lg(KDA) = 3.000, dHDA = -4.00",
       "M = [10000|20000|30000|40000],lg(coopABC)=0.100 (ddH=1.500), lg(coopBCD)=0.200 (ddH=2.500), "
       "lg(coopCDA)=0.300 (ddH=3.500),lg(coopDAB)=0.400 (ddH=4.500), lg(coopABCD)=0.500 (ddH=5.500)",
       "inc: [A=0.100|B=0.200|C=0.300|D=0.400],sA=1.000,sB=2.000,sC=3.000,sD=3.500,sAB=5.000,sBC=4.000,"
       "sCD=6.500,sDA=7.000,sABC=1.500,sBCD=7.500,sCDA=8.500,sDAB=9.500,sABCD=10.500",
       ""},
      {&bQuadABCD, true, false, true, false, true,
       "lg(KAB) = 6.000, dHAB[kcal/Mol] = -10.00, lg(KBC) = 5.000, dHBC = -8.00, lg(KCD) = 4.000, "
       "dHCD[kcal/Mol] = -6.00, lg(KDA) = 3.000, dHDA = -4.00",
       "lg(coopABC)=0.100 (ddH=1.500), lg(coopBCD)=0.200 (ddH=2.500), lg(coopCDA)=0.300 (ddH=3.500),"
       "lg(coopDAB)=0.400 (ddH=4.500), lg(KtotABCD)=0.500 (dHtotABCD=5.500)",
       "inc: [A=0.100|B=0.200|C=0.300|D=0.400]", ""},
      {&bQuadABCD, false, false, false, false, true,
       "lg(KAB) = 6.000, lg(KBC) = 5.000, lg(KCD) = 4.000, lg(KDA) = 3.000",
       "M = [10000|20000|30000|40000],lg(coopABC)=0.100, lg(coopBCD)=0.200, lg(coopCDA)=0.300,"
       "lg(coopDAB)=0.400, lg(KtotABCD)=0.500",
       "inc: [A=0.100|B=0.200|C=0.300|D=0.400]", ""},
      {&bHetABCTriple, false, true, true, false, false,
       "lg(KAB) = 6.000 (Kd(AB)[uM] = 1.000000), lg(KAC) = 4.000 (Kd(AC)[uM] = 100.000000), "
       "lg(K[AB]C/KAC) = 0.100",
       "lg(koffAB)=-2.000, lg(koffAC)=-3.000, log(koff[AB]C/koffAC)=0.500, log(koff[AB]C/koffAC)=-0.500",
       inc + ",sA=1.000, sB=2.000, sC=3.000,sAB=5.000, sAC=3.250, sABC=1.500", ""},
      {&bHetABCTriple, true, false, false, false, false,
       "lg(KAB) = 6.000, dHAB[kcal/Mol] = -10.00, lg(KAC) = 4.000, dHAC = -7.00, lg(K[AB]C/KAC) = 0.100, "
       "ddHABC = 1.50",
       mass, inc, ""},
      {&bHetABC_comp, false, true, false, true, false,
       "lg(KAB) = 6.000 (Kd(AB)[uM] = 1.000000), lg(KAC) = 4.000 (Kd(AC)[uM] = 100.000000)",
       mass + ", lg(koffAB)=-2.000, lg(koffAC)=-3.000", inc + ",sA=1.000, sB=2.000, sC=3.000,sAB=5.000, sAC=3.250",
       "Aniso A = 0.100, Aniso B = 0.200, Aniso C = 0.300, AnisoAB = 0.400, AnisoAC = 0.500"},
      {&bHetABC_comp, true, false, true, false, false,
       "lg(KAB) = 6.000, dHAB[kcal/Mol] = -10.00, lg(KAC) = 4.000, dHAC = -7.00", "", inc, ""},
      {&bHetABBCTriple, true, true, false, false, false,
       "lg(KAB)=6.000, dHAB=-10.00, lg(KBA)=6.500, dHBA=-5.00, lg(coopB12)=0.250, ddHBAB=-2.00, "
       "lg(KAC)=4.000, dHAC=-7.00, lg(K[BA]C/KAC)=0.500, ddH[BA]C=3.00",
       massInc + ", lg(K[AB]C/KAC)=1.000, ddH[AB]C=1.50",
       "sA=1.000, sB=2.000, sC=3.000,sAB=5.000,sBA=6.000,sBAB=5.500,sAC=3.250,sABC=1.500,sBAC=1.650,"
       "sBABC=8.000, lg(K[BAB]C/KAC)=0.750, ddH[BAB]C=2.00",
       ""},
      {&bHetABBCTriple, true, false, true, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12)=0.250, lg(KAC)=4.000, lg(K[AB]C/KAC)=1.000, "
       "lg(K[BA]C/KAC)=0.500, lg(K[BAB]C/KAC)=0.750",
       inc,
       "dHAB=-10.00, dHBA=-5.00, ddHBAB=-2.00, dHAC=-7.00, ddH[AB]C=1.50, ddH[BA]C=3.00, ddH[BAB]C=2.00", ""},
      {&bHetABBCTriple, false, false, true, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12)=0.250, lg(KAC)=4.000, lg(K[AB]C/KAC)=1.000, "
       "lg(K[BA]C/KAC)=0.500, lg(K[BAB]C/KAC)=0.750",
       "", inc, ""},
      {&bHetABBCCTriple, true, true, false, false, false,
       "lg(KAB)=6.000, dHAB=-10.00, lg(KBA)=6.500, dHBA=-5.00, lg(coopB12)=0.250, ddHBAB=-2.00, "
       "lg(KBC)=5.000, dHBC=-8.00, lg(K[AB]C/KBC)=1.000, ddH[AB]C=1.50, lg(KC[BA]/KBC)=0.500, ddHC[BA]=3.00",
       massInc + ", lg(KC[BAB]/KBC)=2.000, ddHC[BAB]=1.50, lg(KC[BABC]/KBC)=1.500, ddHC[BABC]/ddH[BAB]C=9.00",
       "sA=1.000, sB=2.000, sC=3.000,sAB=5.000,sBA=6.000,sBAB=5.500,sBC=4.000,sABC=1.500,sBAC=1.650,"
       "sBABC=8.000,sCBAB=10.000,sCBABC=12.000,lg(K[BAB]C/KBC)=1.750, ddH[BAB]C=3.00",
       ""},
      {&bHetABBCCTriple, true, false, true, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12)=0.250, lg(KBC)=5.000, lg(K[AB]C/KBC)=1.000, "
       "lg(K[BA]C/KBC)=0.500, lg(K[BAB]C/KBC)=1.750, lg(KC[BAB]/KBC)=2.000,lg(KC[BABC]/KBC)=1.500",
       inc,
       "dHAB=-10.00, dHBA=-5.00, ddHBAB=-2.00, dHBC=-8.00, ddH[AB]C=1.50, ddH[BA]C=3.00, ddH[BAB]C=3.00, "
       "ddHC[BAB]=1.50, ddHC[BABC]/ddH[BAB]C=9.00",
       ""},
      {&bHetABBCCTriple, false, true, false, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12)=0.250, lg(KBC)=5.000, lg(K[AB]C/KBC)=1.000, "
       "lg(K[BA]C/KBC)=0.500, lg(K[BAB]C/KBC)=1.750, lg(KC[BAB]/KBC)=2.000,lg(KC[BABC]/KBC)=1.500",
       massInc,
       "sA=1.000, sB=2.000, sC=3.000,sAB=5.000,sBA=6.000,sBAB=5.500,sBC=4.000,sABC=1.500,sBAC=1.650,"
       "sBABC=8.000,sCBAB=10.000,sCBABC=12.000",
       ""},
      {&bHetABC2Site_comp, true, true, false, true, false,
       "lg(KAB)=6.000, dHAB=-10.00, lg(KBA)=6.500, dHBA=-5.00, lg(coopB12 on A)=0.250, ddHBAB=-2.00, "
       "lg(KCB)=5.000, dHCB=-8.00, lg(KBC)=6.000, dHBC=-12.00, lg(coopB12 on C)=-0.500, ddHBCB=2.00",
       massInc, "sA=1.000, sB=2.000, sC=3.000,sAB=5.000,sBA=6.000,sBAB=5.500,sCB=4.000,sBC=6.000,sBCB=1.100",
       "Aniso A = 0.100, Aniso B = 0.200, Aniso C = 0.300, AnisoAB = 0.400, Aniso BA/AB = 0.600, "
       "AnisoABB = 0.700, AnisoCB = 0.800, Aniso BC/CB = 0.900, AnisoBCB = 0.150"},
      {&bHetABC2Site_comp, false, true, false, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12 on A)=0.250, lg(KCB)=5.000, lg(KBC)=6.000, "
       "lg(coopB12 on C)=-0.500",
       massInc, "sA=1.000, sB=2.000, sC=3.000,sAB=5.000,sBA=6.000,sBAB=5.500,sCB=4.000,sBC=6.000,sBCB=1.100",
       ""},
      {&bHetABC2Site_comp, true, false, true, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12 on A)=0.250, lg(KCB)=5.000, lg(KBC)=6.000, "
       "lg(coopB12 on C)=-0.500",
       inc, "dHAB=-10.00, dHBA=-5.00, ddHBAB=-2.00, dHCB=-8.00, dHBC=-12.00, ddHBCB=2.00", ""},
      {&bHetABC2Site_compMACRO, true, false, true, true, false,
       "lg(KAB1)=6.000, lg(KAB2/KAB1)=0.250, lg(KCB1)=5.000, lg(KCB2/KCB1)=-0.500", massInc,
       "dHAB=-10.00, ddHBAB=-2.00, dHCB=-8.00, ddHBCB=2.00",
       "Aniso A = 0.100, Aniso B = 0.200, Aniso C = 0.300, AnisoAB = 0.400, AnisoABB = 0.700, "
       "AnisoCB = 0.800, AnisoBCB = 0.150"},
      {&bHetABC2Site_compMACRO, true, true, false, false, false,
       "lg(KAB1)=6.000, dHAB=-10.00, lg(KAB2/KAB1)=0.250, ddHBAB=-2.00, lg(KCB1)=5.000, dHCB=-8.00, "
       "lg(KCB2/KCB1)=-0.500, ddHBCB=2.00",
       massInc, "sA=1.000, sB=2.000, sC=3.000,sAB=5.000,sBAB=5.500,sCB=4.000,sBCB=1.100", ""},
      {&bHetABC2Site_compMACRO, false, false, true, false, false,
       "lg(KAB1)=6.000, lg(KAB2/KAB1)=0.250, lg(KCB1)=5.000, lg(KCB2/KCB1)=-0.500", mass, inc, ""},
      {&bHetABC2Site_comp2, true, true, false, true, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12 on A)=0.250, lg(KAC)=5.000, lg(KCA)=6.000, "
       "lg(coopC12 on A)=-0.500, log(coopBAC)=0.750, log(coopCAB/coopBAC)=0.250",
       "Ma=10000,Mb=20000,Mc=30000,inc.A=0.100,inc.B=0.200,inc.C=0.300, dHAB=-10.00,dHBA=-5.00,"
       "ddHBAB=-2.00,ddHBAC=2.00,ddHCAB/ddHBAC=0.50",
       "sA=1.000,sB=2.000,sC=3.000,sAB=5.000,sBA=6.000,sBAB=5.500,sAC=4.000,sCA=6.000,sCAC=1.100,"
       "sBAC=8.000,sCAB/sBAC=1.250,dHAC=-8.00,dHCA=-12.00,ddHCAC=2.00",
       "AnisoA=0.100,AnisoB=0.200,AnisoC=0.300,AnisoAB=0.400,AnisoBA/AB=0.600,AnisoABB=0.700,"
       "AnisoAC=0.800,AnisoCA/AC=0.900,AnisoCAC=0.150,AnisoBAC=0.250,AnisoCAB/BAC=0.350"},
      {&bHetABC2Site_comp2, true, false, false, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12 on A)=0.250, lg(KAC)=5.000, lg(KCA)=6.000, "
       "lg(coopC12 on A)=-0.500, log(coopBAC)=0.750, log(coopCAB/coopBAC)=0.250",
       massInc,
       "dHAB=-10.00, dHBA=-5.00, ddHBAB=-2.00, dHAC=-8.00, dHCA=-12.00, ddHCAC=2.00,ddHBAC=2.00,"
       "ddHCAB/ddHBAC=0.50",
       ""},
      {&bHetABC2Site_comp2, false, true, false, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12 on A)=0.250, lg(KAC)=5.000, lg(KCA)=6.000, "
       "lg(coopC12 on A)=-0.500, log(coopBAC)=0.750, log(coopCAB/coopBAC)=0.250",
       massInc,
       "sA=1.000, sB=2.000, sC=3.000, sAB=5.000, sBA=6.000, sBAB=5.500, sAC=4.000, sCA=6.000, "
       "sCAC=1.100, sBAC=8.000, sCAB/sBAC=1.250",
       ""},
      {&bHetABC2Site_comp2, false, false, true, false, false,
       "lg(KAB)=6.000, lg(KBA)=6.500, lg(coopB12 on A)=0.250, lg(KAC)=5.000, lg(KCA)=6.000, "
       "lg(coopC12 on A)=-0.500, log(coopBAC)=0.750, log(coopCAB/coopBAC)=0.250",
       "", inc, ""},
  };
  for (const Case& k : cases) {
    ModelScope model(k.model);
    // Every flag is assigned in each round, so a case does not depend on the one before it. The
    // model itself is switched by the guard above, which ends with the round.
    bXpContainITC = k.itc;
    bXpContainSVEL = k.sv;
    iQUBENMENU = k.itcOnly ? 1 : 0;
    bXpContainAnisotropy = k.aniso;
    bABCDEnergyTot = k.tot;
    SCOPED_TRACE(k.d + (k.itc ? " ITC" : "") + (k.sv ? " SV" : "") + (k.itcOnly ? " ITC-only" : ""));
    // This call fills XpResult; the three comparisons after it read the same result.
    EXPECT_EQ(Global().line[kDLine], k.d);
    EXPECT_EQ(XpResult.line[kSLine], k.s);
    EXPECT_EQ(XpResult.line[kCLine], k.c);
    if (!k.runs.empty()) EXPECT_EQ(XpResult.line[kRunsLine], k.runs);
  }
}

TEST_F(ResultTextTest, SelfAssociationVariants) {
  Set<bool> kin(bXpContansKinetics, true), sv(bXpContainSVEL, false), itc(bXpContainITC, false);
  Set<bool> eqn(bWithEqNonIdeality, false), selfn(bNonidealSelfAssoc, false);
  {
    ModelScope model(&bMonoDimer);
    // A log10(koff) of -1 still counts as rapid equilibrium and is shown in words; at -1.01 the
    // number itself appears. The limit differs from the hetero-association line, where -10 is the
    // value that shows nothing.
    Set<float> ka(logKaMoDi, 5.0f), koff(logHetkoff, -1.0f);
    EXPECT_EQ(Global().line[kDLine], "log10(Ka12) = 5.000 (rapid eq.)");
    logHetkoff = -1.01f;
    EXPECT_EQ(Global().line[kDLine], "log10(Ka12) = 5.000, log10(koff) = -1.010");
  }
  {
    ModelScope model(&bHomoNAssoc);
    // Both kinds of nonideality are switched on over the outer guards that hold them off, so B and
    // ks follow the association constant on one line.
    Set<bool> e2(bWithEqNonIdeality, true), s2(bNonidealSelfAssoc, true);
    Set<float> ka(HomoAssocKa, 5.0f), b(EqSecondVirialB, 1.5f), ks(logkcdepsmgml, -2.0f);
    EXPECT_EQ(Global().line[kDLine], "log10(Ka) = 5.000, B [ml/g] = 1.50, log10(ks) = -2.000");
  }
  {
    // Overall form 5 and 16, step form 6: the same Kd12 and Kd24 in every variant.
    ModelScope model(&bMonoDimerTetramer);
    Set<bool> kin0(bXpContansKinetics, false), step(Vary148SecondStepDiff, false);
    // Overall constants: 1e5 gives Kd12 = 10 uM. The tetramer constant contains the dimer step
    // twice, so the step from dimer to tetramer is 16 - 2 * 5 = 6 and Kd24 = 1 uM.
    Set<float> k12(logKaMoTe148, 5.0f), k14(logKaMoOct148, 16.0f);
    EXPECT_EQ(Global().line[kDLine],
              "log10(Ka12) = 5.000, log10(Ka14) = 16.000, Kd12 = 10.000000 uM, Kd24 = 1.000000 uM");
    {
      // The virial coefficient goes between the constants and the Kd values, which must not change
      // because of it.
      Set<bool> e2(bWithEqNonIdeality, true);
      Set<float> b(EqSecondVirialB, 2.0f);
      EXPECT_EQ(Global().line[kDLine], "log10(Ka12) = 5.000, log10(Ka14) = 16.000, B [ml/g] = 2.00, "
                                       "Kd12 = 10.000000 uM, Kd24 = 1.000000 uM");
    }
    // In this form the second parameter is the dimer to tetramer step itself, so it is entered as
    // 6 with no subtraction. The label changes from Ka14 to Ka24 and both Kd values stay. The
    // guards above restore the two globals assigned here.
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
  // With both factors at 1 and their fit flags off, the line shows the bare concentrations without
  // factor or remark.
  x.ITCSyringConcCorrFactor = x.ITCCellConcCorrFactor = 1;
  x.bFitITCSyringConcCorrLocal = x.bFitITCSyringConcCorrGlobal = false;
  x.bFitITCCellConcCorrLocal = x.bFitITCCellConcCorrGlobal = false;
  // The flags and not the fractions choose which components are listed: B and D appear with their
  // values, A and C are left out.
  x.bITCLocalIncompA = x.bITCLocalIncompC = false;
  x.bITCLocalIncompB = x.bITCLocalIncompD = true;
  x.ITCLocalIncompB = 0.1f;
  x.ITCLocalIncompD = 0.2f;
  // A slope of 0 is not mentioned, so the line holds the baseline alone.
  x.ITCBaseline = 3;
  x.ITCBaselineSlope = 0;
  x.blocalFitTimeIndepNoise = x.blocalFitRINoise = false;
  x.bPartialBoundaryFit = false;
  x.FitLeftLim = 0.05f;
  x.FitRightLim = 2.05f;
  x.fAverageTemperature = 25;
  // g and the later l refer to the same XpResult, so the checks on g have to come before the Local
  // call.
  const XpResultText& g = Global();
  EXPECT_EQ(g.line[kCfacLine], "csyr = 200.0, ccell = 20.0");
  EXPECT_EQ(g.line[kMLine], "inc.B=0.100, inc.D=0.200");
  EXPECT_EQ(g.line[kBaLine], "Baseline=3");
  EXPECT_EQ(g.line[kRLine], "fitting 0.0500 - 2.0500");
  EXPECT_EQ(g.line[kC2Line], "t=25.0C");
  EXPECT_TRUE(g.conc.empty());
  x.iExperimentNumber = 2;
  const XpResultText& l = Local();
  // In the bare form the two fractions follow each other without a separator, unlike the ", " of
  // the labelled form.
  EXPECT_EQ(l.line[kMLine], "inc.B=0.100inc.D=0.200");
  EXPECT_EQ(l.line[kRLine], "0.0500 - 2.0500");
  // A factor other than 1 is enough to show the correction, and so is a fit flag: the syringe
  // factor 1.050 appears unfitted, and the cell factor appears as 1.000 because its global fit is
  // switched on.
  x.ITCSyringConcCorrFactor = 1.05f;
  x.bFitITCCellConcCorrGlobal = true;
  EXPECT_EQ(Local().line[kCfacLine],
            "csyr = 200.0*1.050 (fix local correction), ccell = 20.0*1.000 (fit global correction)");
}

TEST_F(ResultTextTest, SpectralChangesOfTheCompetitionModel) {
  ModelScope model(&bHetABC2Site_comp);
  x.ExperimentType = SPECTROSCOPY;
  x.iExperimentNumber = 1;
  // Index 0 is unused. The 0.002 at index 5 comes out as sigBC in exponent form, 2.000e-03,
  // whereas entries of zero are printed as a plain 0.
  float changes[11] = {0, 1, 0, 0.5f, 0, 0.002f, 1, 0, 0, 0, 0};
  // The experiment borrows this local array. TearDown replaces the pointer without following it,
  // before x is destroyed.
  x.pSpectralChanges = changes;
  x.xExtinctionCoeffA = 0;
  x.xExtinctionCoeffB = 2;
  x.xExtinctionCoeffC = 3;
  // Copied into a string, because the Local call further down writes over the same line of
  // XpResult.
  const std::string labelled = Global().line[kCfacLine];
  EXPECT_NE(labelled.find(", sigCB=0, sigBC =2.000e-03, sigBCB=1.000e+00"), std::string::npos)
      << labelled;
  EXPECT_EQ(labelled.substr(0, 6), "sigA=0");
  EXPECT_NE(labelled.find(", sigBA=0"), std::string::npos) << labelled;
  x.iExperimentNumber = 2;
  const std::string bare = Local().line[kCfacLine];
  // The same three values as in the labelled text, in the same order but without their names and
  // separated by bars.
  EXPECT_NE(bare.find("| 0| 2.000e-03| 1.000e+00"), std::string::npos) << bare;
}

TEST_F(ResultTextTest, MeniscusLinkAndConcentrationLines) {
  ModelScope model(&bHetABC);
  Set<bool> mc(bSedEqMassConservation, false), ratio(bConcBMolarRatio, false);
  x.ExperimentType = SEDEQUILIBRIUM;
  x.iExperimentNumber = 2;
  // Experiment 2 takes meniscus and bottom from experiment 3, so both lines refer to xp3 and the
  // 6.1 and 7.2 set below do not appear.
  iLINKMENBOTS[2] = 3;
  x.Meniscus = 6.1f;
  x.Bottom = 7.2f;
  x.NFILES = 3;
  // Entry 0 is unused, as the scans count from 1. The cast is needed because the field is a
  // char**; the names are literals and must not be written to.
  const char* names[4] = {nullptr, "a.ip1", "b.ip1", "c.ip1"};
  x.ppDataFileNames = const_cast<char**>(names);
  // Molar values, shown in uM: 1e-6 becomes 1.000 and 3e-7 becomes 0.300.
  float row[9] = {0, 1e-6f, 2e-6f, 3e-7f, 0, 0, 0, 0, 0};
  // The three scans share one row, so their lines differ in the file name alone.
  float* rows[4] = {nullptr, row, row, row};
  x.ppMultiLocalConcentrations = rows;
  const XpResultText& l = Local();
  EXPECT_EQ(l.line[kMLine], "(as xp3)");
  EXPECT_EQ(l.line[kBLine], "(as xp3)");
  ASSERT_TRUE(l.concPerScan);
  // ASSERT, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(l.conc.size(), 3u);
  EXPECT_EQ(l.conc[0], "1.000 | 2.000 | 0.300");
  x.iExperimentNumber = 1;
  // Linked to itself again, experiment 1 shows its own meniscus value.
  iLINKMENBOTS[1] = 1;
  const XpResultText& g = Global();
  EXPECT_EQ(g.line[kMLine], "Meniscus = 6.100000  ");
  ASSERT_EQ(g.conc.size(), 3u);
  // The list counts from 0, so entry 2 is the third scan. The labelled form starts with its file
  // name and gives names to the values that the bare form separates with bars.
  EXPECT_EQ(g.conc[2], "c.ip1: ca(rb in uM)= 1.000,  cb= 2.000, cab= 0.300");
}

TEST_F(ResultTextTest, PrintedTextUsesHalfThePitch) {
  ModelScope model(&bIASingleSpec);
  Set<bool> np(bWithNonPartiSpec, true);
  x.XFrameLeft = 200;
  x.XDataFrameTop = 100;
  x.NFILES = 1;
  // Just the first extra concentration is non-zero, which gives the non-particle species a value
  // to print.
  float row[4] = {0, 0.5f, 0, 0};
  float* rows[2] = {nullptr, row};
  x.ppMultiLocalExtraConcs = rows;
  plat::gdi::ListDC dc;
  x.PrintDisplayGlobBestParams(nullptr, &dc, 10, 40);
  const plat::gdi::DrawItem* line15 = nullptr;
  // Finds the line by how it starts; the value after the label does not matter here. The pointer
  // refers to an item of dc and is valid as long as dc is.
  for (const auto* t : dc.texts())
    if (t->text.rfind("non-part. species", 0) == 0) line15 = t;
  ASSERT_NE(line15, nullptr);
  // x is the frame's left edge plus the offset, 200 + 10. y is 40 + 30 + 150 = 220, in which the
  // frame top of 100 has no part.
  EXPECT_EQ(line15->pts[0].x, 210);
  EXPECT_EQ(line15->pts[0].y, 40 + 30 + 150);
  // The local text of another experiment: x0 = XFrameLeft·1.2/3 + xoffset + 100, drawn at
  // xoffset + x0.
  x.iExperimentNumber = 2;
  plat::gdi::ListDC local;
  x.PrintDisplayLocBestParams(nullptr, &local, 100, 0);
  ASSERT_FALSE(local.texts().empty());
  // Worked through: 200 * 1.2 / 3 = 80, so x0 = 80 + 100 + 100 = 280, and drawing at xoffset + x0
  // gives 380.
  EXPECT_EQ(local.texts().front()->pts[0].x, 100 + 80 + 100 + 100);
}

// The screen text of a three-cell equilibrium as the recorded drawing shows it: the second
// and third panel with their labels ("locrmsd=", "Meniscus ="), each line inside its panel; a
// line drawn shorter than before has the area of the longer one erased first, an emptied line
// all of it.
TEST_F(ResultTextTest, ScreenTextStaysInItsPanelAndErasesWhatWasThere) {
  ModelScope model(&bIASingleSpec);
  // Declared before the cells, so the counter is put back after their destructors have run.
  Set<int> count(CExperiment::nExperiments, 3);
  Set<bool> stacked(CExperiment::bShowStacked, true);
  Set<int> it(nOptiItTot, 232), pass(nsimpl, 3), step(nOptiIt, 0);
  CExperiment cells[3];
  for (int k = 0; k < 3; ++k) {
    // Panel 1 is the fixture's x; cells[0] is made but not used.
    CExperiment& c = k == 0 ? x : cells[k];
    c.ExperimentType = SEDEQUILIBRIUM;
    c.iExperimentNumber = k + 1;
    c.bIsActive = true;
    std::snprintf(c.ExperimentFileName, 260, "/data/cell%d.xp", k + 1);
    c.Meniscus = 6.95f;
    c.Bottom = 7.2f;
    c.locrmsd = 0.01565f;
    c.nlocres = 537;
    c.ExperimentalNoise = 0.005;
    c.bNoiseIsDefault = true;  // noted in every panel, inside it
    // Has to run before the frame edges are read below, as it sets them.
    c.CalculateXFrame();
  }
  // Stamped after the three cells have their final values; otherwise the rmsd lines would read
  // "none".
  StampAsRun({&x, &cells[1], &cells[2]});
  for (int k = 0; k < 3; ++k) {
    CExperiment& c = k == 0 ? x : cells[k];
    SCOPED_TRACE(k + 1);
    plat::gdi::ListDC dc;
    // The font is selected before drawing, and the height recorded with each text item is what its
    // width is estimated from below.
    dc.SelectFont(CExperiment::hInfoFont);
    if (k == 0) DrawGlobalResultText(c, dc); else DrawLocalResultText(c, dc);
    bool rmsd = false, meniscus = false, noise = false;
    // The panels' frames are laid out in a space 1.4 times narrower than the text's.
    const double left = 1.4 * c.XFrameLeft, right = 1.4 * c.XFrameRight;
    for (const auto* t : dc.texts()) {
      if (k > 0) {
        EXPECT_GE(t->pts[0].x, left) << t->text;
        EXPECT_LE(t->pts[0].x + plat::gdi::EstimateTextWidth(t->text, t->font.height), right) << t->text;
      } else {
        // The global text of panel 1 begins at XFrameLeft itself, without the factor 1.4 that
        // applies to the other panels.
        EXPECT_EQ(t->pts[0].x, c.XFrameLeft) << t->text;
      }
      rmsd = rmsd || t->text.rfind("locrmsd=0.015650 (n=537)", 0) == 0;
      meniscus = meniscus || t->text.rfind("Meniscus = 6.950000", 0) == 0;
      noise = noise || t->text.find("default noise 0.005") != std::string::npos;
    }
    EXPECT_TRUE(rmsd);
    EXPECT_TRUE(meniscus);
    EXPECT_TRUE(noise);
  }

  // The rmsd line of panel 2 drawn long, then short; the optimizer line of panel 1 emptied by
  // a run.
  auto eraseBefore = [](const plat::gdi::ListDC& dc, const std::string& text, int y) {
    // Walks the items in drawing order and remembers the right edge of the latest rectangle filled
    // at height y. On reaching the text it returns that edge, or -1 when nothing was filled at y
    // before the text.
    int right = -1;
    for (const auto& item : dc.items) {
      if (item.kind == plat::gdi::DrawItem::Kind::FillRect && item.rect.top == y) right = item.rect.right;
      if (item.kind == plat::gdi::DrawItem::Kind::Text && item.text == text) return right;
    }
    return right;
  };
  CExperiment& two = cells[1];
  // The nearest float to this literal prints as 89.382683, which is why the expected text differs
  // in the last digit.
  two.locrmsd = 89.382685f;
  two.nlocres = 30;
  const std::string longer = "locrmsd=89.382683 (n=30)";
  {
    plat::gdi::ListDC dc;
    dc.SelectFont(CExperiment::hInfoFont);
    DrawLocalResultText(two, dc);
    ASSERT_NE(dc.findText(longer), nullptr);
  }
  two.locrmsd = 0.5f;
  // The short text goes to a new dc. The width to erase therefore cannot come from the first dc's
  // items and has to be remembered outside it.
  plat::gdi::ListDC dc;
  dc.SelectFont(CExperiment::hInfoFont);
  DrawLocalResultText(two, dc);
  const int y = two.XDataFrameTop + kSsrLine * VerticalLineDist;
  // The cast moves the left edge up to a whole unit, so the erased width is not overstated. It
  // must cover the longer text drawn first, not just the new shorter one.
  EXPECT_GE(eraseBefore(dc, "locrmsd=0.500000 (n=30)", y) - static_cast<int>(1.4 * two.XFrameLeft + 1),
            plat::gdi::EstimateTextWidth(longer, CExperiment::hInfoFont.height));

  plat::gdi::ListDC before, after;
  before.SelectFont(CExperiment::hInfoFont);
  after.SelectFont(CExperiment::hInfoFont);
  DrawGlobalResultText(x, before);
  ASSERT_NE(before.findText("sim #232, simplex #3, step #0   "), nullptr);
  // Assigned directly; the guard `it` at the top of the test restores the count. With 0 the
  // optimizer line becomes empty.
  nOptiItTot = 0;  // what a Global Run leaves
  DrawGlobalResultText(x, after);
  for (const auto* t : after.texts()) EXPECT_EQ(t->text.find("sim #"), std::string::npos) << t->text;
  bool erased = false;
  // No text is drawn for an emptied line, so the erase is recognised by its rectangle: one with
  // its top at 30, the height of the optimizer line, and at least as wide as the old text
  // estimated at font height 15.
  for (const auto& item : after.items)
    erased = erased || (item.kind == plat::gdi::DrawItem::Kind::FillRect && item.rect.top == 30 &&
                        item.rect.right - x.XFrameLeft >= plat::gdi::EstimateTextWidth("sim #232, simplex #3, step #0   ", 15));
  EXPECT_TRUE(erased);
}

}  // namespace
