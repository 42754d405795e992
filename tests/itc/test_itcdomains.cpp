// Fits through the whole program that need the physical domains of their parameters: an
// enthalpy of a three-component model, negative as binding heats are, floated from a less
// negative start; and a fraction that the data drive to its bound, which the fit then names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresulttext.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "itc_fixture.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"

namespace {

// The experiments of the heat-model fixture, made here only to compute heats with the
// program's own models.
struct HeatMaker : ITCModelTest {
  void TestBody() override {}
  using ITCModelTest::Make;
};

class ITCDomainsProgram : public WholeProgramTest {
 protected:
  void TearDown() override {
    WholeProgramTest::TearDown();
    // The fit method and annealing settings the next test starts with.
    bMarquardLevenbergMin = bSimAnnealMin = false;
    SAmaxTemp = annealing_.temp, nSANumberOfTemps = annealing_.temps, nSAItMax = annealing_.its;
    bSAFinalML = annealing_.ml, bSAFinalSimplex = annealing_.simplex;
  }
  struct {
    float temp = SAmaxTemp;
    int temps = nSANumberOfTemps, its = nSAItMax;
    bool ml = bSAFinalML, simplex = bSAFinalSimplex;
  } annealing_;
  StoreSnapshot store_;  // the parameters and fit flags the dialogs set
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  // Writes heats q (per mole of injectant) of titration t as the program's ITC table, with the
  // cell and syringe concentrations of titration `stated` (the concentrations the user knows).
  std::string WriteTable(const Titration& stated, const std::vector<double>& q, const char* name) {
    const int n = stated.n;
    std::vector<float> r(n + 1), h(n + 1), v(n + 1, stated.v), s(n + 2), c(n + 2);
    for (int k = 1; k <= n + 1; ++k) {
      double cell, inj;
      StateConcs(stated, k, &cell, &inj);
      s[k] = static_cast<float>(inj);
      c[k] = static_cast<float>(cell);
    }
    for (int i = 1; i <= n; ++i) {
      r[i] = s[i + 1] / c[i + 1];
      h[i] = static_cast<float>(q[i - 1]);
    }
    const std::string path = dir_ + name;
    EXPECT_TRUE(WriteITCDatFile(path.c_str(), n, r.data(), h.data(), v.data(), s.data(), c.data()));
    return path;
  }
  static Titration Twenty() {
    Titration t;
    t.n = 20;
    t.V = static_cast<float>(kITCTableCellVolume);
    return t;
  }
  // Script lines that answer how many boxes contain `text`.
  int Boxes(const std::string& text) const {
    int n = 0;
    for (size_t at = out_.find("messagebox"); at != std::string::npos; at = out_.find("messagebox", at + 1)) {
      const size_t end = out_.find('\n', at);
      if (out_.substr(at, end - at).find(text) != std::string::npos) ++n;
    }
    return n;
  }
};

// B titrated into A premixed with C ([C]/[A] = 2): B and C bind A anticooperatively, so B
// displaces C and the heats carry the enthalpy of AC (−10 kcal/mol) as well as that of AB. Floated
// from −8 by Marquardt-Levenberg it reaches −10: the enthalpy is signed, and a step to a more
// negative value is no step out of its domain.
TEST_F(ITCDomainsProgram, TripleTitrationEnthalpyFloatedFromLessNegativeReachesTheTruthWithML) {
  const double dHAC = -10.0;
  std::vector<double> q;
  {
    HeatMaker m;
    CExperiment* x = m.Make(Twenty());
    x->bITCTitrateBintoA = false;
    x->bITCTitrateBintoAC = true;
    x->ITCTripleIniCtoARatio = 2.0f;
    logHetKa = 6.0f, HetEnthalpyAB = -12.0f;
    logHetKAC = 5.0f, HetEnthalpyAC = static_cast<float>(dHAC);
    logHetABCcoop = -2.0f, HetEnthalpyddABC = 0.0f;
    ITCCalcHetABCTriple(x);
    q.assign(x->ppAFit[1] + 1, x->ppAFit[1] + 1 + x->NDAT[1]);
  }
  const std::string table = WriteTable(Twenty(), q, "triple.dat");
  auto set = [](const char* edit, const char* box, const char* value, bool vary) {
    return " " + Id(edit) + "=" + value + " " + Id(box) + "=" + (vary ? "1" : "0");
  };
  const std::string script =
      "autoack on\ncommand 888\n"
      "open \"" + table + "\"\ndialog 893 894=0 896=1 902=2 press 1\ninput 100\nsave \"" + table +
      ".xp\"\ncommand 905\n" +
      "dialog \"A+B+C <-> AB+C <-> AC+B <-> ABC\"" + set("d4Edit", "d4Ch", "6", false) +
      set("eqVirialBEdit", "sHetBBCh", "-12", false) + set("s4Edit", "s4Ch", "5", false) +
      set("sHetBBEdit", "eqFloatVirialBCh", "-8", true) + set("s3Edit", "comp4Ch", "-2", false) +
      set("mnEdit", "meniscusCh", "0", false) + set("s2Edit", "s3Ch", "0", false) +
      " press 1\ncommand 212\ncommand 818\ncommand 215\n";
  ASSERT_EQ(Run(script), 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  ASSERT_TRUE(ppAllExperiments[1]->bITCTitrateBintoAC);
  EXPECT_EQ(ParameterLabels(), std::vector<std::string>{"HetEnthalpyAC"});
  EXPECT_NEAR(HetEnthalpyAC, dHAC, 0.01) << out_;
  EXPECT_EQ(LastFitEnding().Text(), "");
  EXPECT_EQ(Boxes("not converged"), 0) << out_;
}

// A + B titrated into a cell that held 12 µM of A where the table states 10 µM: more A binds
// than stated, so the fraction of incompetent A that fits best lies far below 0 (-20 %), and
// the fit ends on its bound 0, where the data are not fitted: whichever optimizer ran, and
// whether the fraction was moved there or started there, the fit says that the data favour a
// value beyond the bound by far more than their noise explains, not converged, in one box that
// never blames the noise. Beside it, the cell held what the table states (a fully active
// protein): the fit converged on the bound, the first line of the result text notes it, and no
// box calls it "not converged".
class ITCFractionOnBound : public ITCDomainsProgram {
 protected:
  // The titration made with `cell` µM of A (12: 20 % more than stated), fitted from log K `logK`
  // and fraction `start`; method: the script lines that choose the fit method.
  void FitFrom(const std::string& method, const char* start, const char* logK = "5.8", float cell = 12.0f) {
    Titration made = Twenty();
    made.c0 = cell;
    const std::string table = WriteTable(Twenty(), SingleSiteHeats(made, 6.0, -10.0), "more.dat");
    const std::string script =
        "autoack on\ncommand 267\n"
        "open \"" + table + "\"\ndialog 893 press 1\ninput 100\nsave \"" + table + ".xp\"\ncommand 905\n" +
        "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=" + logK + " " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
        "=-9 " + Id("HetEnthalpyABCh") + "=1 " + Id("s2Edit") + "=" + start + " " + Id("s3Ch") +
        "=1 press 1\ncommand 212\n" + method + "command 215\n";
    ASSERT_EQ(Run(script), 0) << err_;
    EXPECT_NEAR(IncompetentFractA, 0.0f, 1e-6f);
    ASSERT_NE(ppAllExperiments[1], nullptr);
    ppAllExperiments[1]->MakeDisplayStringsGlobal();
    const std::string line = XpResult.line[kNitLine];
    if (cell > 10.0f) {
      const std::string said = "stopped at the limit 0 of incomp A fraction, the data favouring a value beyond it by ";
      EXPECT_EQ(LastFitEnding().kind, FitEndKind::Limit) << LastFitEnding().Text();
      EXPECT_EQ(LastFitEnding().Text().rfind(said, 0), 0u) << LastFitEnding().Text();
      EXPECT_EQ(Boxes("not converged"), 1) << out_;
      EXPECT_EQ(Boxes("NOISE"), 0) << out_;
      EXPECT_NE(line.find(said), std::string::npos) << line;
      return;
    }
    const std::string named = "incomp A fraction at its limit 0 (the data favour a value beyond it)";
    EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
    EXPECT_EQ(LastFitEnding().kind, FitEndKind::ConvergedOnBound) << LastFitEnding().Text();
    EXPECT_NE(LastFitEnding().Text().find(named), std::string::npos) << LastFitEnding().Text();
    EXPECT_EQ(Boxes("not converged"), 0) << out_;
    EXPECT_EQ(Boxes("stopped"), 0) << out_;
    EXPECT_NE(line.find(named), std::string::npos) << line;
    EXPECT_EQ(line.find("not converged"), std::string::npos) << line;
  }
};

// The default simplex moves the fraction from 0.1 onto 0, or leaves it where it started.
TEST_F(ITCFractionOnBound, DrivenThereBySimplexIsSaid) { FitFrom("command 959\n", "0.1"); }
TEST_F(ITCFractionOnBound, StartedThereWithSimplexIsSaid) { FitFrom("command 959\n", "0"); }

// Marquardt-Levenberg started on the bound keeps the fraction there (its steps that push it
// out are held).
TEST_F(ITCFractionOnBound, StartedThereWithMarquardtLevenbergIsSaid) { FitFrom("command 818\n", "0"); }

// Annealing (three temperatures of 40 evaluations, no final stage) moves it there too, and its
// last temperature spends its evaluations unsettled: the fit ends at annealing's best point, not
// polished by an optimizer the user did not choose (which once ended it converged without a
// word). That point is the optimum under the bound, which the data push far beyond: the test at
// the end point says so as it does for every optimizer there, not converged (it once said only
// the cap of the last temperature).
TEST_F(ITCFractionOnBound, AnnealingWithoutAFinalStageEndsAtItsBestPointSayingWhatHoldsIt) {
  Titration made = Twenty();
  made.c0 = 12.0f;
  const std::string path = WriteTable(Twenty(), SingleSiteHeats(made, 6.0, -10.0), "more.dat");
  const std::string script =
      "autoack on\ncommand 267\n"
      "open \"" + path + "\"\ndialog 893 press 1\ninput 100\nsave \"" + path + ".xp\"\ncommand 905\n" +
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.8 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
      "=-9 " + Id("HetEnthalpyABCh") + "=1 " + Id("s2Edit") + "=0.1 " + Id("s3Ch") +
      "=1 press 1\ncommand 212\n"
      "input 2 match \"starting\"\ninput 3 match \"temperature steps\"\ninput 40 match \"iterations\"\n"
      "input 0 match \"final ML\"\ncommand 958\ncommand 215\n";
  ASSERT_EQ(Run(script), 0) << err_;
  const std::string text = LastFitEnding().Text();
  EXPECT_EQ(LastFitEnding().kind, FitEndKind::Limit) << text;
  EXPECT_EQ(text.rfind("stopped at the limit 0 of incomp A fraction, the data favouring a value beyond it by ", 0), 0u)
      << text;
  EXPECT_EQ(text.substr(text.size() - 15), ": not converged") << text;
  // Annealing's evaluations (its last move may overrun its budget by a few) and the test's
  // derivatives at its best point (2n + 1), no polish.
  EXPECT_LE(nOptiItTot, 3 * 40 + 30);
  EXPECT_EQ(Boxes("not converged"), 1) << out_;
}

// Marquardt-Levenberg from log K 2, four decades below the 6 that made the data, ends at the
// optimum the simplex reaches (log K 5.39 with the fraction on its bound).
TEST_F(ITCFractionOnBound, MarquardtLevenbergFromLogK2ReachesTheOptimum) {
  FitFrom("command 818\n", "0.1", "2");
  EXPECT_NEAR(logHetKa, 5.39, 0.01);
}

// The twins: a fully active protein, the cell holding what the table states. Both optimizers,
// from the bound and from 0.1, converge on it with the note.
TEST_F(ITCFractionOnBound, AFullyActiveProteinConvergesOnTheBoundWithTheSimplex) {
  FitFrom("command 959\n", "0.1", "5.8", 10.0f);
  EXPECT_NEAR(logHetKa, 6.0, 0.01);
}
TEST_F(ITCFractionOnBound, AFullyActiveProteinConvergesOnTheBoundWithMarquardtLevenberg) {
  FitFrom("command 818\n", "0", "5.8", 10.0f);
  EXPECT_NEAR(logHetKa, 6.0, 0.01);
}

// The cell holding 15 % more A than the table states, the default simplex in three seeds: in
// every one the fit ends at the optimum (log K 5.60, the fraction on its bound), saying the data
// lie beyond it, also where a cap of the simplex came first.
class ITCFractionOnBoundSeeds : public ITCFractionOnBound, public ::testing::WithParamInterface<const char*> {};
TEST_P(ITCFractionOnBoundSeeds, SimplexAtItsCapEndsAtTheOptimumSayingTheBound) {
  FitFrom(std::string("seed ") + GetParam() + "\ncommand 959\n", "0.1", "5.8", 10.0f / 0.85f);
  EXPECT_NEAR(logHetKa, 5.60, 0.01);
}
INSTANTIATE_TEST_SUITE_P(Seeds, ITCFractionOnBoundSeeds, ::testing::Values("1", "2", "3"));

}  // namespace
