// The concentration-space explorers walked through on the headless program as a user does: an
// isotherm experiment's explorer from "Display 2d Isotherms" with species and relative-signal
// views, reference, new parameters, difference, export, cropping and a drawn dilution series;
// "Spectroscopy xp" and a ternary "ITC xp" drawn in the generator's explorers, simulated, loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "datafiles/isofiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "parameters/store_snapshot.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"
#include "speciation/relpop.h"
#include "tools/xpconcplane.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"
#include "common/massaction.h"

namespace {

class ExplorerProgram : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    savedType_ = SimITCtype;
    saved_ = {SimITCsyringconc, SimITCcellconc, SimITCInjVols, SimITCmixcellratio, SimITCmixsyringeratio};
  }
  void TearDown() override {
    SimITCtype = savedType_;
    float* g[] = {&SimITCsyringconc, &SimITCcellconc, &SimITCInjVols, &SimITCmixcellratio, &SimITCmixsyringeratio};
    for (size_t i = 0; i < saved_.size(); ++i) *g[i] = saved_[i];
    bConfigKnown = false;
    CurrentConfigPath.clear();
    WholeProgramTest::TearDown();
  }
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  // Client pixel (at 1120 x 800: logical x = 1.25 px, y = 1.25 py) of a button's centre and of a
  // point of a plot, as "x y".
  static std::string At(const CScreenButton* b) {
    const double x = 0.5 * (b->xlower + b->xupper) / 1.25, y = 0.5 * (b->ylower + b->yupper) * 0.8;
    return std::to_string(static_cast<int>(std::lround(x))) + " " + std::to_string(static_cast<int>(std::lround(y)));
  }
  static std::string At(CWINPlot* p, float xd, float yd) {
    const double x = p->RToX(xd) / 1.25, y = p->ODToY(yd) * 0.8;
    return std::to_string(static_cast<int>(std::lround(x))) + " " + std::to_string(static_cast<int>(std::lround(y)));
  }
  StoreSnapshot store_;
  ModelScope restore_{nullptr};
  int savedType_ = 0;
  std::vector<float> saved_;
};


std::vector<std::vector<double>> Table(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<double>> t;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    t.emplace_back();
    for (double v; row >> v;) t.back().push_back(v);
  }
  return t;
}

// Pixels of the default 1120 x 800 window with one experiment: its explorer's map spans log10
// -8..-4 on both axes over x 158..996, y 760..20; the buttons' column is centred at x 129.
TEST_F(ExplorerProgram, IsothermExplorerSpeciesSeriesCropReferenceAndExport) {
  // An sw isotherm of A + B: B titrated into 2 µM A.
  const int n = 12;
  std::vector<float> ca(n + 1), cb(n + 1), s(n + 1);
  for (int i = 1; i <= n; ++i) {
    ca[i] = 2e-6f;
    cb[i] = static_cast<float>(2e-7 * std::pow(300.0, (i - 1.0) / (n - 1)));
    s[i] = 4.0f;
  }
  const std::string data = dir_ + "titration.isotherm";
  std::ofstream(data) << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
  auto click = [](const char* at) { return std::string("mouse ldown ") + at + "\nmouse lup " + at + "\n"; };
  const std::string script =
      "autoack on\nopen \"" + data + "\"\n" +
      "dialog 695 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + data + ".xp\"\n" +
      "command 735\ncommand 267\n"
      "dialog 314 " + Id("s4Edit") + "=6 press 1\ncommand 212\n"
      "command 1018\n" +
      click("129 50") +   // "switch to species fraction": free B
      click("129 334") +  // relative signal 1: (signal A)/(signal tot)
      click("129 302") +  // species 4: B in AB
      click("106 162") +  // "reference"
      "dialog 314 " + Id("s4Edit") + "=6.5 press 1\n" + click("129 142") +  // "new parameters"
      click("152 162") +  // "difference"
      click("129 190") +  // "export plot data to file"
      "input 0.001 match \"lowest desired mg/ml conc of A\"\ninput 1 match \"highest (stock) mg/ml conc of A\"\n"
      "input 0 match \"lowest desired mg/ml conc of B\"\ninput 10 match \"highest (stock) mg/ml conc of B\"\n"
      "input 0 match \"minimum signal\"\ninput 1 match \"maximum signal\"\n" +
      click("129 94") +  // "crop to limits"
      // A right drag parallel to the diagonal, from about 0.1 to 10 µM of both: a dilution series.
      "input 5 match \"# of samples\"\ninput 440 match \"standard sample volume\"\n"
      "input 10 match \"threshold for 3 mm\"\ninput 1 match \"highest (stock) mg/ml conc of A\"\n"
      "input 10 match \"highest (stock) mg/ml conc of B\"\nmessagebox Yes match \"make dilution series?\"\n"
      "mouse rdown 368 575\nmouse move 500 450\nmouse rup 786 205\n";
  ASSERT_EQ(Run(script), 0) << err_;
  CExperiment* x = ppAllExperiments[1];
  ASSERT_NE(x, nullptr);
  ASSERT_NE(ppAllConcPlanes, nullptr);
  CXConcPlaneIsotherm* e = ppAllConcPlanes[1];
  ASSERT_NE(e, nullptr) << out_;
  ASSERT_TRUE(e->bShowISOPPlot);
  ASSERT_EQ(e->npptheoIso, 100 * 100);
  // The places the script pressed.
  EXPECT_EQ(At(e->ppISOPButtons[2]), "129 50");
  EXPECT_EQ(At(e->ppISOPButtons[4]), "129 94");
  EXPECT_EQ(At(e->ppISOPButtons[6]), "129 142");
  EXPECT_EQ(At(e->ppISOPButtons[7]), "129 190");
  EXPECT_EQ(At(e->ppISOPButtons[9]), "106 162");
  EXPECT_EQ(At(e->ppISOPButtons[10]), "152 162");
  ASSERT_EQ(e->nISOPSpeciesButtons, 4);
  EXPECT_EQ(At(e->ppISOPSpeciesButtons[4]), "129 302");
  ASSERT_EQ(e->nISOPSpeciesSignalButtons, 3);
  EXPECT_EQ(At(e->ppISOPSpeciesSignalButtons[1]), "129 334");
  EXPECT_EQ(At(e->pISOPPlot, -8, -8), "158 760");
  EXPECT_EQ(At(e->pISOPPlot, -4, -4), "996 20");

  // The reference is the bound fraction of B at log K 6, the map its change at log K 6.5, the
  // protomer fractions and relative signals those at 6.5, all from the quadratic.
  EXPECT_NEAR(logHetKa, 6.5f, 1e-6);
  EXPECT_TRUE(e->bISOPReferenceAvailable);
  EXPECT_TRUE(e->bISOPShowDifference);
  EXPECT_TRUE(e->bIsoPCropConc);
  EXPECT_EQ(e->nISOPSpeciesNumber, 4);
  ASSERT_NE(e->pIsoSignalReference, nullptr);
  ASSERT_EQ(iExternRelPopnspec, 4);
  ASSERT_EQ(e->nNumberRelativeSignals, 3);
  const double K0 = 1e6, K1 = std::pow(10.0, 6.5);
  const double eA = x->xExtinctionCoeffA, eB = x->xExtinctionCoeffB, path = x->Pathlength;
  const std::vector<std::vector<double>> A = Table(std::string(TEMPPATH) + "ParamSpace_A.txt");
  const std::vector<std::vector<double>> B = Table(std::string(TEMPPATH) + "ParamSpace_B.txt");
  const std::vector<std::vector<double>> S = Table(std::string(TEMPPATH) + "ParamSpace_Sig.txt");
  ASSERT_EQ(S.size(), 100u);
  int blanked = 0;
  for (int p = 1; p <= e->npptheoIso; ++p) {
    const double a = std::pow(10.0, e->pAiIso[p]), b = std::pow(10.0, e->pBiIso[p]);
    const double ab0 = ComplexAB(a, b, K0), ab1 = ComplexAB(a, b, K1);
    EXPECT_NEAR(e->pIsoSignalReference[p], ab0 / b, 2e-5) << p;
    float** f = ppExternRelPopspeciespercentconcmat;
    EXPECT_NEAR(f[1][p] + f[2][p], 1.0, 1e-5) << p;
    EXPECT_NEAR(f[4][p], ab1 / b, 2e-5) << p;
    float** r = e->ppRelativeSignalMat;
    EXPECT_NEAR(r[1][p] + r[2][p] + r[3][p], 1.0, 1e-5) << p;
    EXPECT_NEAR(r[1][p], (a - ab1) * eA / (a * eA + b * eB), 2e-5) << p;
    // Exported before cropping: grid totals and the change of the bound fraction.
    const int i = (p - 1) / 100, j = (p - 1) % 100;
    EXPECT_NEAR(A[i][j], a, 1e-6 * a);
    EXPECT_NEAR(B[i][j], b, 1e-6 * b);
    EXPECT_NEAR(S[i][j], std::fabs(ab1 - ab0) / b, 2e-5) << p;
    // Cropped: outside the mg/ml window, not mixable from the stocks, or above the signal.
    const double wA = a * AssocMassA, wB = b * AssocMassB;
    const bool out = wA < 0.001 || wA > 1 || wB > 10 || wA / 1 + wB / 10 > 1 || (a * eA + b * eB) * path > 1;
    if (out) {
      ++blanked;
      EXPECT_EQ(e->pIsoSignal[p], -1.0f) << p;
    } else {
      EXPECT_NEAR(e->pIsoSignal[p], S[i][j], 1e-5) << p;
    }
  }
  EXPECT_GT(blanked, 1000);
  EXPECT_LT(blanked, 9000);

  // The dilution series: five samples of 440 µl at one B/A ratio, each made from the stocks.
  EXPECT_NE(out_.find("process\t\t\"xdg-open\" \"" + std::string(TEMPPATH) + "ExperimentalPlan.txt\""),
            std::string::npos) << out_;
  std::ifstream in(std::string(TEMPPATH) + "ExperimentalPlan.txt");
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::vector<double> v;
    for (double d; row >> d;) v.push_back(d);
    if (v.size() == 8) rows.push_back(v);
  }
  ASSERT_EQ(rows.size(), 5u);
  // Columns: A µM, mg/ml, B µM, mg/ml, A, B, buffer and total µl; the stocks 1 and 10 mg/ml.
  const double ratio = rows[4][2] / rows[4][0];
  for (const auto& r : rows) {
    EXPECT_NEAR(r[7], 440.0, 0.05);
    EXPECT_NEAR(r[4] * 1.0, 440.0 * r[0] * 1e-6 * AssocMassA, 0.06);   // vA · stock A = V · wA
    EXPECT_NEAR(r[5] * 10.0, 440.0 * r[2] * 1e-6 * AssocMassB, 0.51);  // vB · stock B = V · wB
    EXPECT_NEAR(r[4] + r[5] + r[6], r[7], 0.15);
    EXPECT_GE(r[6], 0.0);
    EXPECT_NEAR(r[2] / r[0], ratio, ratio * (5e-4 / r[0] + 5e-4 / r[2]) + 1e-4);
  }
  EXPECT_GT(rows[4][0], 50 * rows[0][0]);
}

// "Spectroscopy xp" as a new user makes it: the generator's explorer (map over log10 -8..-4 at
// x 223..895, y 720..100; button 8 "exit and simulate" at 100 230), a titration of B into 1 µM A
// drawn on it, the plan, exit and simulate, then Global Fit from log K 5.5.
TEST_F(ExplorerProgram, SpectroscopyFromTheExplorerFitsBack) {
  const std::string xp = std::string(TEMPPATH) + "simconfig1.talvorn/SimSpecoiso_1.xp";
  const std::string params = "dialog \"A + B <--> AB\" ";
  const std::string script =
      "autoack on\ncommand 267\n" + params + Id("s4Edit") + "=6 press 1\ncommand 212\n" +
      params + "press 1\nsave \"" + xp + "\" match \"generate spectroscopy\"\n"
      "dialog \"Experimental Parameters\" 471=0 press 1\n"
      "command 1015\n"
      "input 10 match \"# of samples\"\ninput 440 match \"standard sample volume\"\n"
      "input 10 match \"highest (stock) mg/ml conc of A\"\ninput 10 match \"highest (stock) mg/ml conc of B\"\n"
      "messagebox Yes match \"make titration series?\"\n"
      "mouse rdown 559 565\nmouse move 559 400\nmouse rup 559 255\n"  // B 0.1 -> 10 µM at A 1 µM
      "mouse ldown 100 230\nmouse lup 100 230\n" +                       // "exit and simulate"
      params + Id("s4Edit") + "=5.5 " + Id("s4Ch") + "=1 press 1\ncommand 212\n"
      "command 215\n";
  ASSERT_EQ(Run(script), 0) << err_;
  EXPECT_EQ(pMainConcPlaneIsotherm, nullptr);
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_NE(out_.find("process\t\t\"xdg-open\" \"" + std::string(TEMPPATH) + "ExperimentalPlan.txt\""),
            std::string::npos) << out_;
  EXPECT_EQ(CurrentConfigPath, std::string(TEMPPATH) + "simconfig1.talvorn/simconfig1.talvorn");
  ASSERT_EQ(GetNExpAllocated(), 1);
  CExperiment* x = ppAllExperiments[1];
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ExperimentType, SPECTROSCOPY);
  EXPECT_EQ(std::string(x->ExperimentFileName), xp);
  ASSERT_EQ(x->NDAT[1], 10);
  // The drawn titration: A held near 1 µM, B log-spaced over two decades; with noise 0 and the
  // first template's signals (A 1e6, B 0, complex change 0.5e6, normalised to free A) the data
  // are 1 + 0.5 [AB]/[A]tot at K = 1e6, and the fit from 5.5 comes back to 6.
  const double a = x->ppCAData[1][1];
  EXPECT_NEAR(a, 1e-6, 0.02e-6);
  for (int i = 1; i <= 10; ++i) {
    const double b = x->ppCBData[1][i];
    EXPECT_FLOAT_EQ(x->ppCAData[1][i], a);
    EXPECT_NEAR(b, 1e-7 * std::pow(100.0, (i - 1) / 9.0), 0.03 * b) << i;
    const double step = x->ppCBData[1][2] / x->ppCBData[1][1];  // equal steps in log10
    if (i > 1) EXPECT_NEAR(b / x->ppCBData[1][i - 1], step, 1e-5 * step) << i;
    EXPECT_NEAR(x->ppAData[1][i], 1 + 0.5 * ComplexAB(a, b, 1e6) / a, 1e-5) << i;
  }
  EXPECT_NEAR(logHetKa, 6.0f, 1e-3) << out_;
}

// A ternary "ITC xp" through the volume explorer (A + B + C with the triple complex): the slider
// moved by keys, the [C]/[A] slicing mode, the titration-type bank opened from button 2 (100 70)
// and "A into BC" (bank entry 11 at 206 208) taken with slices of constant C/B, a titration
// drawn along A, then "exit and simulate" (100 230); then Global Fit from log K(AB) 4.5. Map over
// x 223..895, y 720..100.
TEST_F(ExplorerProgram, TernaryITCThroughTheVolumeExplorer) {
  const std::string xp = std::string(TEMPPATH) + "simconfig1.talvorn/SimITC_1.xp";
  const std::string script =
      "autoack on\ncommand 888\ndialog 929 press 1\ncommand 212\n"
      "save \"" + xp + "\" match \"generate ITC\"\n"
      "dialog 893 471=0 press 1\nmessagebox No match \"high resolution?\"\n"
      "command 579\n"
      "press Right\npress Right\npress Left\n"
      "mouse ldown 720 30\nmouse lup 720 30\n"  // "switch to constant [C]/[A] ratio"
      "mouse ldown 100 70\nmouse lup 100 70\n"  // "pick injection type"
      "messagebox Yes match \"switch to constant C/B ratio?\"\n"
      "mouse ldown 206 208\nmouse lup 206 208\n"
      "mouse rdown 391 410\nmouse move 500 410\nmouse rup 727 410\n"
      "mouse ldown 100 230\nmouse lup 100 230\n"
      "dialog \"A+B+C <-> AB+C\" " + Id("s4Edit") + "=4.5 " + Id("s4Ch") + "=1 press 1\ncommand 212\ncommand 215\n";
  const float logK = logHetKa;
  ASSERT_EQ(Run(script), 0) << err_;
  EXPECT_NEAR(logHetKa, logK, 1e-3) << out_;  // fitted back from 0.5 below
  EXPECT_NE(out_.find(Id("s4Edit") + "=4.5"), std::string::npos);  // the fit started off the truth
  // No spurious confidence-limit errors. The simplex's own ending on these noise-free data (its
  // pass cap, said in a box like every ending short of convergence) is no such error.
  std::istringstream lines(out_);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Error") != std::string::npos)
      EXPECT_EQ(line.rfind("messagebox\tError\tSimplex stopped after 20 passes", 0), 0u) << line;
  EXPECT_EQ(pMainConcVolumeIsotherm, nullptr);
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(SimITCtype, 11);
  ASSERT_EQ(GetNExpAllocated(), 1);
  CExperiment* x = ppAllExperiments[1];
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ExperimentType, ITC);
  EXPECT_EQ(std::string(x->ExperimentFileName), xp);
  EXPECT_TRUE(x->bITCTitrateAintoBC);
  EXPECT_FALSE(x->bITCTitrateAintoB);
  // The design of the drawn corner: B in the cell with C at the slice's C/B ratio, A in the
  // syringe at the corner's A over the injected fraction 0.25, 25 injections of 350/25 µl.
  const std::string shown = "cell concentration B = ";
  const size_t at = out_.find(shown);
  ASSERT_NE(at, std::string::npos) << out_;
  EXPECT_NEAR(x->ITCInicellconc, std::stod(out_.substr(at + shown.size())), 1e-3);
  EXPECT_GT(x->ITCTripleIniCtoBRatio, 0.0f);
  EXPECT_NEAR(x->ITCsyringconc * 0.25, 10.0 / 1.0, 0.3 * 10);  // A near 10 µM at the drag's end
  ASSERT_EQ(x->NDAT[1], 25);
  for (int j = 1; j <= 25; ++j) EXPECT_NEAR(x->ITCinjvol[j], 14.0f, 1e-4);
  // Noise 0: the loaded heats are the model's at the generating (and fitted) parameters.
  std::vector<float> data(x->ppAData[1] + 1, x->ppAData[1] + 26);
  x->RunSedimentation(nullptr);
  for (int j = 1; j <= 25; ++j)
    EXPECT_NEAR(x->ppAFit[1][j], data[j - 1], 1e-4 * std::fabs(data[j - 1]) + 1e-3) << j;
}

}  // namespace
