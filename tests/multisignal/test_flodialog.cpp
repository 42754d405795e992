// The fluorescence mode's parameter dialog and its zapping dialog, driven through the main
// window on the scripted back end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "experiments/xperimnt.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "distributions/mcddialogs.h"
#include "distributions/mixcontidisc.h"
#include "multisignal/flodialog.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "resources/flotemplates.h"
#include "modelscope.h"
#include "multisignalreset.h"
#include "xpfiles/xp_fixture.h"

namespace {

using Fields = std::vector<std::pair<int, std::string>>;

class FluorescenceSVDialog : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ShowWindow();
    StartMultiSignalDialogState();
    saved_ = pFLUOROPHORES;
    pFLUOROPHORES = nullptr;
    bMonoChromSimulationMode = false;
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    ResetMultiSignalState();
    StartModels();
    ClearRandomSeed();
    delete pFLUOROPHORES;
    pFLUOROPHORES = saved_;
    bMonoChromSimulationMode = false;
    XpTest::TearDown();
  }
  // One velocity experiment in the mode.
  void Mode() {
    ASSERT_NE(PutVelocity(1), nullptr);
    W().CmMonoChromFloMultiContiDisc();
    ASSERT_TRUE(bFloMultiContiDisc);
    ASSERT_NE(pFLUOROPHORES, nullptr);
  }
  static int Count(const std::string& part) {
    int n = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }
  static int Dialogs(const std::string& caption) {
    int n = 0;
    for (const auto& e : hb().transcript()) n += e.kind == "dialog" && e.caption == caption;
    return n;
  }
  CFluorophore& F(int f) { return pFLUOROPHORES->pFLO[f]; }
  CAllFluorophores* saved_ = nullptr;
};

// Segments off, and species 1 of 4 S carrying fluorophore 1: a dialog that is accepted as is.
Fields Plain() {
  return {{kMCDSegmentId[0], "0"}, {kMCDSegmentId[1], "0"}, {kMCDSegmentId[2], "0"},
          {MWLExistId(0), "1"},    {MWLSId(0), "4"},        {MWLMassId(0), "50000"},
          {MWLDiscExtId(0, 0), "1"}, {FloActiveId(0), "1"}, {FloCoefficientId(0), "1"}};
}
Fields With(Fields base, const Fields& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

TEST_F(FluorescenceSVDialog, TemplatesHoldEveryFieldVisible) {
  const plat::DialogTemplate& flo = MonoChromFloDialogTemplate();
  const plat::DialogTemplate& zap = ZapRDialogTemplate();
  EXPECT_EQ(flo.id, 1021);
  EXPECT_EQ(zap.id, 1058);
  EXPECT_EQ(flo.caption, "Parameters for Fluorescence Monochromatic Multi-Component Continuous/Discrete Distribution Model");
  EXPECT_EQ(zap.caption, "Parameters for Radial-Dependent Zapping");
  auto fields = [](const plat::DialogTemplate& t) {
    std::vector<int> ids;
    for (const auto& c : t.controls) {
      EXPECT_TRUE(c.visible) << c.id;
      if (c.id != 0 && c.kind != plat::ControlKind::PushButton) ids.push_back(c.id);
    }
    return ids;
  };
  const std::vector<int> f = fields(flo), z = fields(zap);
  EXPECT_EQ(f.size(), 187u);
  EXPECT_EQ(z.size(), 22u);
  // Every field of the buffers is bound to a control of its template, each once.
  MonoChromFloContiDiscTransferStruct ts;
  ZapRTransferStruct zs;
  TMonoChromFloPBox a(ts);
  TZapRPBox b(zs);
  a.Begin();
  b.Begin();
  const std::string da = a.DescribeFields(), db = b.DescribeFields();
  EXPECT_EQ(std::count(da.begin(), da.end(), '='), 187);
  EXPECT_EQ(std::count(db.begin(), db.end(), '='), 22);
  for (int id : {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1055, 1056, 1057})
    EXPECT_NE(std::find(f.begin(), f.end(), id), f.end()) << id;
  EXPECT_FALSE(b.GetControl(kZapFluorophoreId)->enabled);
  // The zapping dialog is laid out on lines: no two controls share a line and a column (label,
  // edit, box); 1021 is laid out as tables (DialogTables.ParameterDialogsLaidOutAsTables).
  for (const plat::DialogTemplate* t : {&zap}) {
    std::set<std::pair<int, int>> cells;
    for (const auto& c : t->controls) {
      if (c.kind == plat::ControlKind::PushButton) continue;
      EXPECT_GE(c.row, 0) << t->id << " " << c.id << " " << c.text;
      const int column = c.kind == plat::ControlKind::Static ? 0 : c.kind == plat::ControlKind::Edit ? 1 : 2;
      EXPECT_TRUE(cells.insert({c.row, column}).second) << t->id << " " << c.id << " " << c.text;
    }
  }
}

// The worked rows: resets 100, 0, 300, 400 give one reset; (0.5, 0, 0.3) keeps the first
// fluorophore with one message; a negative rate is taken; "all same from" 2.7 is 2; zap(r)
// unchecked stops the bleaching and its fit flags without the zapping dialog, checked asks it.
TEST_F(FluorescenceSVDialog, EntriesBecomeTheFluorophoreModel) {
  Mode();
  F(2).bBurning = F(2).bFitBurnRate = F(2).bFitBurnZone2 = F(2).bFitBurnRate2Fract = true;
  hb().expectDialog("1021", With(Plain(), {{FloActiveId(1), "1"},
                                           {FloCoefficientId(1), "0.7"},
                                           {FloRateId(0), "3.6"},
                                           {FloFitRateId(0), "1"},
                                           {FloRateId(1), "-0.5"},
                                           {kFloSteadyStateId[0], "0.5"},
                                           {FloFitSteadyStateId(1), "1"},
                                           {FloResetBoxId(0), "1"},
                                           {kFloResetTimeId[0], "100"},
                                           {kFloResetTimeId[1], "0"},
                                           {kFloResetTimeId[2], "300"},
                                           {kFloResetTimeId[3], "400"},
                                           {FloRecoveryLevelId(0, 0), "0.8"},
                                           {FloFitRecoveryId(0, 0), "1"},
                                           {FloRecoveryLevelId(0, 1), "0.6"},
                                           {kFloAllSameId[0], "1"},
                                           {kFloAllSameFromId[0], "2"},
                                           {kFloAllSameToId[0], "3"},
                                           {MWLExistId(1), "1"},
                                           {MWLSId(1), "7"},
                                           {MWLMassId(1), "40000"},
                                           {MWLDiscExtId(1, 0), "0.5"},
                                           {MWLDiscExtId(1, 2), "0.3"},
                                           {MWLExistId(2), "1"},
                                           {MWLMassId(2), "40000"},
                                           {MWLDiscExtId(2, 1), "0.5"},
                                           {MWLDiscExtId(2, 2), "0.3"},
                                           {kFloDriftId, "0.1"},
                                           {kFloFitDriftId, "1"},
                                           {kFloConeId, "0.2"},
                                           {kFloRadGradId, "0.9"},
                                           {kFloConvolutionId, "0.03"},
                                           {FloZapRId(0), "1"},
                                           {FloZapRId(1), "0"}}));
  hb().expectMessageBox("Discrete species limited to pure fluorophores", plat::IDOK);
  hb().expectDialog("1058", Fields{{kZapWithResetId, "0"}, {kZapResetTimeId, "not a number"},
                                   {kZapRateId, "-2"}, {kZapFitRateId, "1"}, {kZapCentreId, "6.6"}});
  W().CmFitParams();
  EXPECT_FALSE(bPARAMBOXOPEN);
  EXPECT_EQ(Count("Discrete species limited to pure fluorophores"), 1);
  EXPECT_EQ(Dialogs("Parameters for Radial-Dependent Zapping"), 1);
  CAllFluorophores& set = *pFLUOROPHORES;
  EXPECT_TRUE(set.IsActive[1] && set.IsActive[2] && !set.IsActive[3]);
  EXPECT_EQ(nMultiWLParametersEntered, 2);
  EXPECT_EQ(gNMULTIWLVEL, 2);
  ASSERT_EQ(set.nresettimes, 1);
  EXPECT_FLOAT_EQ(set.pResetTimes[1], 100.0f);
  ASSERT_EQ(F(1).nResetTimes, 1);
  EXPECT_FLOAT_EQ(F(1).ppRecoveryLevels[1][1], 0.8f);
  EXPECT_TRUE(F(1).pbFitRecoveryLevels[1]);
  EXPECT_TRUE(F(1).bSwitching);
  EXPECT_EQ(F(1).AllSameFrom, 2);  // 2.7 → 2; the range end is cut to the one reset there is
  EXPECT_EQ(F(1).AllSameTo, 1);
  EXPECT_FLOAT_EQ(F(1).pRateConstantsOn[1], 3.6f);
  EXPECT_TRUE(F(1).bFitRateConstants);
  EXPECT_FLOAT_EQ(F(1).pInfTimeSteadyStateOn[1], 0.5f);
  EXPECT_FLOAT_EQ(F(2).pRateConstantsOn[1], -0.5f);
  EXPECT_FLOAT_EQ(F(2).pSpecificSignalCoeffs[1], 0.7f);
  EXPECT_TRUE(F(2).bFitSteadyStateLevels);
  EXPECT_FALSE(F(2).bBurning || F(2).bFitBurnRate || F(2).bFitBurnZone2 || F(2).bFitBurnRate2Fract);
  EXPECT_TRUE(F(1).bBurning);
  EXPECT_FALSE(F(1).bWithBurnReset);
  EXPECT_EQ(F(1).BurnResetTime, -1.0);
  EXPECT_DOUBLE_EQ(F(1).BurnRate, -2.0);
  EXPECT_TRUE(F(1).bFitBurnRate);
  EXPECT_DOUBLE_EQ(F(1).BurnCenterRadius, 6.6);
  EXPECT_TRUE(set.bFitLaserPowerTimeDrift);
  EXPECT_FLOAT_EQ(set.LaserPowerTimeDrift, 0.1f);
  EXPECT_FLOAT_EQ(set.LaserConeDiameter, 0.2f);
  EXPECT_FLOAT_EQ(set.RadialSigMagDrift, 0.9f);
  EXPECT_FLOAT_EQ(set.ConvolutionRadius, 0.03f);
  // Pure fluorophores: the first positive stoichiometry of each species stays.
  EXPECT_FLOAT_EQ(MultiWLExtDisc[2][1], 0.5f);
  EXPECT_EQ(MultiWLExtDisc[2][3], 0.0f);
  EXPECT_FLOAT_EQ(MultiWLExtDisc[3][2], 0.5f);
  EXPECT_EQ(MultiWLExtDisc[3][3], 0.0f);
  EXPECT_FALSE(bMonoChromSimulationMode);
  EXPECT_TRUE(bExtInChromophoreMultiples);
  EXPECT_EQ(MCDnSimSpecsFlo, 3);
  EXPECT_EQ(nMCDlist, 3);
  EXPECT_EQ(ppAllExperiments[1]->MCDLammFitnmws, 3);
  EXPECT_EQ(gNSETS, 1);

  // Shown again: the dialog holds what was entered, the missing resets as 0.000 and unchecked.
  hb().expectDialog("1021", Fields{}, {plat::IDCANCEL});
  W().CmFitParams();
  const MonoChromFloContiDiscTransferStruct& t = mcFloContiDiscTransferStruct;
  EXPECT_STREQ(t.M[7], "100.000");
  EXPECT_STREQ(t.S[7], "0.000");
  EXPECT_STREQ(t.Chromo[0][1], "0.800");
  EXPECT_STREQ(t.Chromo[1][2], "-0.500");
  EXPECT_STREQ(t.E[6][0], "0.000");
  EXPECT_EQ(t.exist[7], 1u);
  EXPECT_EQ(t.exist[6], 0u);
  EXPECT_EQ(t.Zapr[0], 1u);
  EXPECT_EQ(t.Zapr[1], 0u);
  EXPECT_FALSE(bPARAMBOXOPEN);
}

TEST_F(FluorescenceSVDialog, RefusedEntriesKeepTheDialogsOpenAndCancelChangesNothing) {
  Mode();
  F(1).bBurning = true;
  F(1).BurnRate = 5;
  hb().expectDialog("1021", With(Plain(), {{kFloConeId, "-1"}}));
  hb().expectMessageBox("Invalid Entry", plat::IDOK);
  hb().expectDialog("1021", {{kFloConeId, "0.12"}, {kFloConvolutionId, "-0.1"}});
  hb().expectMessageBox("Invalid Entry", plat::IDOK);
  hb().expectDialog("1021", {{kFloConvolutionId, "0.02"}, {kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "0"}});
  hb().expectMessageBox("ERROR: uncheck segment 1 or enter resolution > 0", plat::IDOK);
  hb().expectDialog("1021", {{kMCDSegmentId[0], "0"}, {FloZapRId(0), "1"}});
  // The zapping dialog: a negative start time and a bad reset time (the box checked) refused;
  // then Cancel keeps the fluorophore's values.
  hb().expectDialog("1058", {{kZapStartId, "-5"}, {kZapRateId, "9"}});
  hb().expectMessageBox("Invalid Entry", plat::IDOK);
  hb().expectDialog("1058", {{kZapStartId, "5"}, {kZapWithResetId, "1"}, {kZapResetTimeId, "x"}});
  hb().expectMessageBox("Invalid Entry", plat::IDOK);
  hb().expectDialog("1058", Fields{}, {plat::IDCANCEL});
  W().CmFitParams();
  EXPECT_FALSE(bPARAMBOXOPEN);
  EXPECT_EQ(F(1).BurnRate, 5.0);
  EXPECT_FLOAT_EQ(pFLUOROPHORES->LaserConeDiameter, 0.12f);
  // The reset field shows two blanks while there is no reset.
  EXPECT_STREQ(zapRTransferStruct.BurnResetTime, "  ");
  EXPECT_STREQ(zapRTransferStruct.FluorophoreNumber, "1 ");

  // Cancel of the main dialog: nothing changes, and the plots come back.
  const float rate = F(2).pRateConstantsOn[1];
  hb().expectDialog("1021", {{FloRateId(1), "9"}, {FloActiveId(2), "1"}}, {plat::IDCANCEL});
  W().CmFitParams();
  EXPECT_FALSE(bPARAMBOXOPEN);
  EXPECT_EQ(F(2).pRateConstantsOn[1], rate);
  EXPECT_FALSE(pFLUOROPHORES->IsActive[3]);
}

// Only species 4 asks whether to simulate; any other selection clears the mode silently.
// A discrete species' s or M of 1e30 is refused naming it (it would reach the solver); a
// floating one (-2 S) of 1e6 g/mol is taken, and so is a laser that loses power (drift -0.5 %/hour).
TEST_F(FluorescenceSVDialog, AnSValueBeyondAnyParticleIsRefusedAndANegativeDriftTaken) {
  Mode();
  hb().expectDialog("1021", With(Plain(), {{MWLSId(0), "1e30"}}));
  hb().expectMessageBox("Invalid Entry\nspecies 1 s: 1e+30 must be from -100000 to 100000 S", plat::IDOK);
  hb().expectDialog("1021", With(Plain(), {{MWLMassId(0), "1e30"}}));
  hb().expectMessageBox("Invalid Entry\nspecies 1 M: 1e+30 must be from 1 to 1e+12 g/mol", plat::IDOK);
  hb().expectDialog("1021", {{MWLSId(0), "-2"}, {MWLMassId(0), "1e6"}, {kFloDriftId, "-0.5"}});
  W().CmFitParams();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(MCDglobS[1], -2.0f);
  EXPECT_EQ(MCDglobM[1], 1e6f);
  EXPECT_EQ(pFLUOROPHORES->LaserPowerTimeDrift, -0.5f);
}

// The convolution radius is a distance along the radius, with the range the Lamm settings' range
// of convolution has: 0 to 20 cm (1e30 was taken).
TEST_F(FluorescenceSVDialog, TheConvolutionRadiusHasTheRangeOfTheLammSettingsConvolution) {
  Mode();
  hb().expectDialog("1021", With(Plain(), {{kFloConvolutionId, "1e30"}}));
  hb().expectMessageBox("Invalid Entry\nconvolution radius [cm]: 1e+30 must be from 0 to 20", plat::IDOK);
  hb().expectDialog("1021", With(Plain(), {{kFloConvolutionId, "20.5"}}));
  hb().expectMessageBox("Invalid Entry\nconvolution radius [cm]: 20.5 must be from 0 to 20", plat::IDOK);
  hb().expectDialog("1021", With(Plain(), {{kFloConvolutionId, "20"}}));
  W().CmFitParams();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(pFLUOROPHORES->ConvolutionRadius, 20.0f);
}

TEST_F(FluorescenceSVDialog, OnlySpeciesFourAsksToSimulate) {
  Mode();
  const Fields four = {{kMCDSegmentId[0], "0"}, {MWLExistId(0), "0"}, {MWLExistId(3), "1"}, {MWLSId(3), "4"}, {MWLMassId(3), "40000"},
                       {MWLDiscExtId(3, 0), "1"}, {FloActiveId(0), "1"}};
  hb().expectDialog("1021", four);
  hb().expectMessageBox("simulate?", plat::IDYES);
  W().CmFitParams();
  EXPECT_TRUE(bMonoChromSimulationMode);
  hb().expectDialog("1021", four);
  hb().expectMessageBox("simulate?", plat::IDNO);
  W().CmFitParams();
  EXPECT_FALSE(bMonoChromSimulationMode);
  bMonoChromSimulationMode = true;
  hb().expectDialog("1021", {{MWLExistId(0), "1"}, {MWLMassId(0), "50000"}});  // species 1 and 4
  W().CmFitParams();
  EXPECT_FALSE(bMonoChromSimulationMode);
  EXPECT_EQ(Count("simulate?"), 2);
}

// Stoichiometries of a fluorophore without signal are zeroed in the species; segment columns
// of a fluorophore not in use are zeroed too; the reset times all cleared drop every reset;
// fluorophores of one course are reported.
TEST_F(FluorescenceSVDialog, DarkFluorophoresCarryNothing) {
  Mode();
  const float times[3] = {0, 100, 200};
  pFLUOROPHORES->SetResetTimes(2, times);
  hb().expectDialog("1021", With(Plain(), {{FloActiveId(1), "1"},
                                           {FloCoefficientId(1), "0"},
                                           {MWLExistId(1), "1"},
                                           {MWLSId(1), "6"},
                                           {MWLMassId(1), "40000"},
                                           {MWLDiscExtId(1, 1), "2"},
                                           {kMCDSegmentId[1], "1"},
                                           {kMCDResolutionId[1], "5"},
                                           {kMCDSminId[1], "1"},
                                           {kMCDSmaxId[1], "5"},
                                           {kMWLSpectrumId[1][0], "1"},
                                           {kMWLContExtId[1][0][0], "1"},
                                           {kMWLContExtId[1][0][2], "1"},
                                           {kMWLContExtId[1][1][1], "1"},
                                           {kFloResetTimeId[0], "0"},
                                           {kFloResetTimeId[1], "0"}}));
  hb().expectMessageBox("chromophore #2 must be zero.  Setting this to zero in discrete species #2", plat::IDOK);
  hb().expectMessageBox("chromophore #2 must be zero.  Setting this to zero in segment 2", plat::IDOK);
  hb().expectMessageBox("chromophore #3 must be zero.  Setting this to zero in segment 2", plat::IDOK);
  // Both fluorophores keep the default course (rate 0, no switching): they cannot be told
  // apart, which is reported and kept.
  hb().expectMessageBox("invalid extinction data (0 or linearly dependent)", plat::IDOK);
  W().CmFitParams();
  EXPECT_EQ(MultiWLExtDisc[2][2], 0.0f);
  EXPECT_EQ(MultiWLExtCont2[1][3], 0.0f);
  EXPECT_FLOAT_EQ(MultiWLExtCont2[1][1], 1.0f);
  EXPECT_EQ(nMCDspecies2, 5);
  EXPECT_EQ(pFLUOROPHORES->nresettimes, 0);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(F(f).nResetTimes, 0) << f;
}

}  // namespace

namespace {

// Simulation mode writes ".F00" scans that the scan reader reads back and the fit mode
// decomposes into the concentrations that made them.
class FluorescenceSVRoundTrip : public FluorescenceSVDialog {
 protected:
  // Two fluorophores (3.6/h to 0.5, and 0.4/h, brightness 0.7); species 1 (3 S) carries
  // fluorophore 1, species 2 (6 S) fluorophore 2.
  void EnterTwoSpecies() {
    hb().expectDialog("1021", Fields{{kMCDSegmentId[0], "0"}, {kMCDSegmentId[1], "0"}, {kMCDSegmentId[2], "0"},
                                     {FloActiveId(0), "1"}, {FloCoefficientId(0), "1"}, {FloRateId(0), "3.6"},
                                     {kFloSteadyStateId[0], "0.5"}, {FloActiveId(1), "1"},
                                     {FloCoefficientId(1), "0.7"}, {FloRateId(1), "0.4"},
                                     {kFloSteadyStateId[1], "1"}, {kFloConeId, "0"}, {kFloConvolutionId, "0"},
                                     {MWLExistId(0), "1"}, {MWLSId(0), "3"}, {MWLMassId(0), "40000"},
                                     {MWLFitSId(0), "0"}, {MWLFitMId(0), "0"},
                                     {MWLDiscExtId(0, 0), "1"}, {MWLDiscExtId(0, 1), "0"},
                                     {MWLExistId(1), "1"}, {MWLSId(1), "6"}, {MWLMassId(1), "120000"},
                                     {MWLFitSId(1), "0"}, {MWLFitMId(1), "0"},
                                     {MWLDiscExtId(1, 0), "0"}, {MWLDiscExtId(1, 1), "1"}});
    W().CmFitParams();
  }
  // Eight scans of 60 points (600 s apart, 50000 rpm) in slot 1, the mode and its two species.
  CExperiment* TemplateInMode() {
    CExperiment* x = Load(SEDVELOCITY, WriteScans(8));
    if (!x) return nullptr;
    ppAllExperiments[1] = x;
    x->iExperimentNumber = 1;
    x->Meniscus = 5.95f;
    x->Bottom = 7.0f;
    W().CmMonoChromFloMultiContiDisc();
    EnterTwoSpecies();
    return x;
  }
  // Global Run in simulation mode with species at 1 and 0.5 and the given noise; the scans go
  // into `sub`.
  void Simulate(const std::string& noise, const std::string& sub) {
    bMonoChromSimulationMode = true;  // as the dialog's question for species 4 alone sets it
    std::filesystem::create_directories(dir_ + sub);
    hb().expectInput("conc #1:", "1");
    hb().expectInput("conc #2:", "0.5");
    hb().expectInput("noise", noise);
    hb().expectSaveFile("save generated data in", dir_ + sub + "/generated");
    W().CmSimulate();
  }
  static std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int a = 1; a <= n; ++a) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.F00", a);
      names.push_back(name);
    }
    return names;
  }
  // The generated scans loaded in slot 2 with the template's meniscus and bottom, the template
  // set aside, the dialog confirmed again (species 1 and 2: fitting), and Global Run.
  CExperiment* LoadAndFit(const std::string& sub, int nscans) {
    CExperiment* t = ppAllExperiments[1];
    CExperiment* y = Load(SEDVELOCITY, Names(nscans), sub);
    if (!y) return nullptr;
    ppAllExperiments[2] = y;
    y->iExperimentNumber = 2;
    y->Meniscus = t->Meniscus;
    y->Bottom = t->Bottom;
    t->bIsActive = false;
    hb().expectDialog("1021", Fields{});
    W().CmFitParams();
    EXPECT_FALSE(bMonoChromSimulationMode);
    W().CmSimulate();
    return y;
  }
};

TEST_F(FluorescenceSVRoundTrip, GeneratedScansReadBackAndDecomposeIntoTheirConcentrations) {
  CExperiment* x = TemplateInMode();
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(MCDnSimSpecsFlo, 2);
  SetRandomSeed(5);
  Simulate("0", "exact");
  // Each scan is basis 1 + 0.5 basis 2, written with the template scan's header as type 'F'.
  ASSERT_EQ(x->NFILES, 8);
  double worst = 0;
  for (int a = 1; a <= x->NFILES; ++a) {
    XLAPARAMETER p{};
    int n = 0;
    float *r = nullptr, *v = nullptr, *e = nullptr;
    bool tok = false;
    const std::string name = dir_ + "exact/" + Names(8)[a - 1];
    ASSERT_EQ(LoadVUZFile(name.c_str(), &p, &n, &r, &v, &e, &tok, 0), 1) << name;
    EXPECT_EQ(p.ScanType, 'F');
    EXPECT_NEAR(p.RealTime, x->pAllParams[a].RealTime, 0.5) << a;
    EXPECT_NEAR(p.OmegaSquareT, x->pAllParams[a].OmegaSquareT, 1e-6 * x->pAllParams[a].OmegaSquareT) << a;
    EXPECT_FLOAT_EQ(p.Omega, x->pAllParams[a].Omega);
    ASSERT_EQ(n, x->nCommonGrid);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(r[i], x->pCommonDataGrid[i], 1e-5) << a << " " << i;
      const double want = x->pppAMCDLammFitData[1][a][i] + 0.5 * x->pppAMCDLammFitData[2][a][i];
      worst = std::max(worst, std::fabs(v[i] - want));
    }
    free_vector(r, 1, n);
    free_vector(v, 1, n);
    if (e) free_vector(e, 1, n);
  }
  EXPECT_LT(worst, 1e-5);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "exact/00009.F00"));

  CExperiment* y = LoadAndFit("exact", 8);
  ASSERT_NE(y, nullptr);
  ASSERT_NE(y->FloLocMultiWLDiscConcs, nullptr);
  EXPECT_NEAR(y->FloLocMultiWLDiscConcs[1], 1.0, 1e-4);
  EXPECT_NEAR(y->FloLocMultiWLDiscConcs[2], 0.5, 1e-4);
}

TEST_F(FluorescenceSVRoundTrip, NoisyScansDecomposeWithinThreeStandardErrors) {
  CExperiment* x = TemplateInMode();
  ASSERT_NE(x, nullptr);
  SetRandomSeed(17);
  const double sigma = 0.01;
  Simulate("0.01", "noisy");
  CExperiment* y = LoadAndFit("noisy", 8);
  ASSERT_NE(y, nullptr);
  ASSERT_GE(y->MCDNormalEquationnmws, 2);
  // Standard errors from the normal matrix of the fit: σ² (A⁻¹)_ii.
  double** A = y->MCDppNormalEquationsMatrix;
  const double det = A[1][1] * A[2][2] - A[1][2] * A[2][1];
  ASSERT_GT(det, 0);
  const double se[3] = {0, sigma * std::sqrt(A[2][2] / det), sigma * std::sqrt(A[1][1] / det)};
  EXPECT_NEAR(y->FloLocMultiWLDiscConcs[1], 1.0, 3 * se[1]) << se[1];
  EXPECT_NEAR(y->FloLocMultiWLDiscConcs[2], 0.5, 3 * se[2]) << se[2];
  EXPECT_GT(std::fabs(y->FloLocMultiWLDiscConcs[1] - 1.0) + std::fabs(y->FloLocMultiWLDiscConcs[2] - 0.5), 1e-6)
      << "the noise reached the scans";
}

}  // namespace
