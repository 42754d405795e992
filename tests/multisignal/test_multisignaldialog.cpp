// The multi-signal parameter dialog and the D-norm and condition calculators, driven through
// the main window on the scripted back end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mcddialogs.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "distributions/segmentfields.h"
#include "experiments/xpgussi.h"
#include "multisignal/mwlcalc.h"
#include "resources/mcdtemplates.h"
#include "multisignal/mwldialog.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/sys/process.h"
#include "resources/commandids.h"
#include "resources/mwltemplates.h"
#include "modelscope.h"
#include "multisignalreset.h"
#include "xpfiles/xp_fixture.h"

namespace {

using Fields = std::vector<std::pair<int, std::string>>;

class MultiSignalDialog : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ShowWindow();
    StartMultiSignalDialogState();
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    ResetMultiSignalState();
    StopMultiWLVariation();
    StartModels();  // for the next test's window
    XpTest::TearDown();
  }
  // n velocity experiments linked as one set of n signals.
  void Signals(int n) {
    for (int i = 1; i <= n; ++i) {
      ASSERT_NE(PutVelocity(i), nullptr);
      iLINKMWLSET[i] = 1;
      iLINKMWLWL[i] = i;
    }
    gNSETS = 1;
    gNMULTIWLVEL = n;
    bNWLLINKSknown = true;
  }
  // Two velocity experiments linked as one set of two signals in the mode, with one species of
  // 4 S and extinctions 1 and 0.5 entered in the dialog.
  void OneSpeciesAtTwoSignals() {
    ASSERT_NE(PutVelocity(1), nullptr);
    ASSERT_NE(PutVelocity(2), nullptr);
    hb().expectMessageBox("2 wavelengths correct?", plat::IDYES);
    hb().expectMessageBox("standard configuration", plat::IDYES);
    W().CmMultiWLContiDisc();
    hb().expectDialog("787", Fields{{MWLExistId(0), "1"}, {MWLSId(0), "4"}, {MWLMassId(0), "50000"},
                                    {kMWLDiscMultiplesId, "0"}, {kMWLContMultiplesId, "0"},
                                    {MWLDiscExtId(0, 0), "1"}, {MWLDiscExtId(0, 1), "0.5"},
                                    {kMCDSegmentId[0], "0"}, {kMCDSegmentId[1], "0"}, {kMCDSegmentId[2], "0"}});
    W().CmFitParams();
  }
  static int Count(const std::string& part) {
    int n = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }
  static std::string LastBox(const std::string& caption) {
    std::string text;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.caption == caption) text = e.text;
    return text;
  }
};

TEST_F(MultiSignalDialog, TemplatesShowOnlyThePresentSignalsSpectraAndChromophores) {
  const plat::DialogTemplate& one = MultiWLDialogTemplate(1);
  const plat::DialogTemplate& two = MultiWLDialogTemplate(2);
  const plat::DialogTemplate& three = MultiWLDialogTemplate(3);
  EXPECT_EQ(one.id, 786);
  EXPECT_EQ(two.id, 787);
  EXPECT_EQ(three.id, 788);
  auto fields = [](const plat::DialogTemplate& t) {
    int n = 0;
    for (const auto& c : t.controls) n += c.id != 0 && c.kind != plat::ControlKind::PushButton;
    return n;
  };
  EXPECT_EQ(fields(one), 175);
  EXPECT_EQ(fields(two), 175);
  EXPECT_EQ(fields(three), 175);
  // These dialogs, and the hybrid ones they share segments with, end by OK or Cancel.
  for (const plat::DialogTemplate* t : {&one, &two, &three, &MCDGlobalDialogTemplate(), &MCDLocalDialogTemplate(),
                                        &MCDPriorDialogTemplate()}) {
    int buttons = 0;
    for (const auto& c : t->controls)
      buttons += c.kind == plat::ControlKind::PushButton && c.visible && (c.id == plat::IDOK || c.id == plat::IDCANCEL);
    EXPECT_EQ(buttons, 2) << t->id;
  }
  auto shown = [](const plat::DialogTemplate& t, int id) {
    for (const auto& c : t.controls)
      if (c.id == id) return c.visible;
    ADD_FAILURE() << id;
    return false;
  };
  // Two signals: signal 3, spectrum 3, chromophore 3 hidden; fit boxes 820, 821, 823, 824.
  for (int id : {MWLDiscExtId(0, 2), kMWLSpectrumId[0][2], MWLChromoId(2, 0), kMWLTotalId[2], MWLPriorId(0, 2), 822, 825})
    EXPECT_FALSE(shown(two, id)) << id;
  for (int id : {MWLDiscExtId(0, 1), kMWLSpectrumId[0][1], MWLChromoId(1, 1), 820, 821, 823, 824, MWLPriorId(0, 1)})
    EXPECT_TRUE(shown(two, id)) << id;
  // One signal: first column, first spectrum with PP 118/121/124, no fit boxes.
  for (int id : {118, 121, 124, MWLDiscExtId(3, 0), kMWLTotalId[0], MWLChromoId(0, 0)}) EXPECT_TRUE(shown(one, id)) << id;
  for (int id : {119, kMWLSpectrumId[0][0], 820, MWLChromoId(0, 1), MWLDiscExtId(3, 1)}) EXPECT_FALSE(shown(one, id)) << id;
  for (const auto& c : three.controls) EXPECT_TRUE(c.visible) << c.id;
}

TEST_F(MultiSignalDialog, TwoSignalsWriteTheModelAndRepairWhatCannotHold) {
  Signals(2);
  hb().expectDialog("787", Fields{{kMCDSegmentId[0], "1"},
                                  {kMCDResolutionId[0], "7"},
                                  {kMCDSminId[0], "1"},
                                  {kMCDSmaxId[0], "8"},
                                  {kMCDFF0Id[0], "1.2"},
                                  {kMWLSpectrumId[0][0], "1"},
                                  {kMWLSpectrumId[0][1], "0"},
                                  {kMWLSpectrumId[0][2], "1"},  // hidden: cleared by the count
                                  {MWLExistId(0), "1"},
                                  {MWLSId(0), "5"},
                                  {MWLMassId(0), "50000"},
                                  {MWLDiscExtId(0, 0), "1"},
                                  {MWLDiscExtId(0, 2), "2"},  // chromophore 3 is absent
                                  {kMWLDiscMultiplesId, "1"},
                                  {kMWLContMultiplesId, "1"},
                                  {MWLChromoId(0, 0), "1"},
                                  {MWLChromoId(1, 1), "1"},
                                  {820, "1"}, {821, "1"}, {823, "1"}, {824, "1"}});
  hb().expectMessageBox("chromophore #3 must be zero.  Setting this to zero in discrete species #1", plat::IDOK);
  hb().expectMessageBox("cannot fit all extinction parameters of chromophore 1", plat::IDOK);
  hb().expectMessageBox("cannot fit all extinction parameters of chromophore 2", plat::IDOK);
  W().GetMultiWLContiDiscParameters();
  EXPECT_FALSE(bPARAMBOXOPEN);
  EXPECT_EQ(nMCDspecies1, 7);
  EXPECT_EQ(nMultiWLParametersEntered, 2);
  EXPECT_EQ(MultiWLExtDisc[1][3], 0.0f);
  EXPECT_FALSE(bFitChromo1WL1);
  EXPECT_TRUE(bFitChromo1WL2);
  EXPECT_FALSE(bFitChromo2WL1);
  EXPECT_TRUE(bFitChromo2WL2);
  EXPECT_EQ(gNMULTIWLCONT1, 1);
  EXPECT_EQ(Cont1Indx[1], 1); EXPECT_EQ(Cont1Indx[2], 2);
  EXPECT_TRUE(bChromophoresUsed);
  EXPECT_DOUBLE_EQ(dMultiWLDNorm, 1.0);
  EXPECT_EQ(nMCDlist, 1 + 7);
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[1][1], 1.0f);
}

TEST_F(MultiSignalDialog, ThreeSignalsRankTheCarriedSpectraFirst) {
  Signals(3);
  hb().expectDialog("788", Fields{{kMCDSegmentId[0], "1"},
                                  {kMCDResolutionId[0], "10"},
                                  {kMCDSminId[0], "1"},
                                  {kMCDSmaxId[0], "8"},
                                  {kMCDFF0Id[0], "1.2"},
                                  {kMWLSpectrumId[0][0], "1"},
                                  {kMWLSpectrumId[0][1], "0"},
                                  {kMWLSpectrumId[0][2], "1"},
                                  {kMWLContMultiplesId, "0"},
                                  {kMWLDiscMultiplesId, "0"},
                                  {kMWLContExtId[0][0][0], "1"},
                                  {kMWLContExtId[0][2][1], "1"}});
  W().GetMultiWLContiDiscParameters();
  EXPECT_EQ(gNMULTIWLCONT1, 2);
  EXPECT_EQ(Cont1Indx[1], 1); EXPECT_EQ(Cont1Indx[2], 3); EXPECT_EQ(Cont1Indx[3], 2);
  EXPECT_FALSE(bChromophoresUsed);
  EXPECT_EQ(dMultiWLDNorm, 0.0);
}

TEST_F(MultiSignalDialog, RefusalsKeepTheDialogOpenAndCancelChangesNothing) {
  Signals(1);
  nMCDspecies1 = 12;
  hb().expectDialog("786", Fields{{kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "0"}});
  hb().expectMessageBox("ERROR: uncheck segment 1 or enter resolution > 0", plat::IDOK);
  hb().expectDialog("786", Fields{{kMCDResolutionId[0], "12"}, {kMWLPvalId, "abc"}});
  hb().expectMessageBox("Invalid Entry", plat::IDOK);
  hb().expectDialog("786", Fields{}, {plat::IDCANCEL});
  W().GetMultiWLContiDiscParameters();
  EXPECT_FALSE(bPARAMBOXOPEN);
  EXPECT_EQ(nMCDspecies1, 12);

  // One signal: every chromophore fit flag goes, the D-norm is 1 with multiples.
  bFitChromo1WL2 = bFitChromo2WL1 = true;
  hb().expectDialog("786", Fields{{kMCDSegmentId[0], "0"}, {kMCDResolutionId[0], "12"}, {kMWLContMultiplesId, "1"},
                                  {MWLChromoId(0, 0), "2"}});
  W().GetMultiWLContiDiscParameters();
  EXPECT_EQ(nMCDspecies1, 0);  // unchecked segment: stored with 0 points
  EXPECT_FALSE(bFitChromo1WL2 || bFitChromo2WL1);
  EXPECT_EQ(WithCont1Chroms[2], 0);
  EXPECT_DOUBLE_EQ(dMultiWLDNorm, 1.0);
}

// What the dialog keeps is what a saved configuration reopens with: a prior whose peak dialog
// was answered without a peak is no prior (its "PP" switch goes, as a reopened prior file, which
// keeps only peaks, gives it), one with a peak stays on; "(except #1)" ticked without the
// discrete species in multiples has no effect and is not kept, with them it is.
TEST_F(MultiSignalDialog, APriorWithoutPeaksAndAnExceptionWithoutMultiplesAreNotKept) {
  ModelScope mode(&bMultiWLContiDisc);
  IniMaxEntPriorLists();
  Signals(2);
  hb().expectDialog("787", Fields{{kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "7"}, {kMCDSminId[0], "1"},
                                  {kMCDSmaxId[0], "8"}, {kMWLSpectrumId[0][0], "1"}, {kMWLSpectrumId[0][1], "1"},
                                  {kMWLContMultiplesId, "0"}, {kMWLContExtId[0][0][0], "1"},
                                  {kMWLContExtId[0][1][1], "1"}, {kMWLTikhId, "1"}, {MWLPriorId(0, 0), "1"},
                                  {MWLPriorId(0, 1), "1"}, {kMWLDiscMultiplesId, "0"}, {kMWLExcept1Id, "1"}});
  hb().expectDialog("976", {{978, "1"}, {988, "3"}, {998, "0.5"}, {1008, "10"}});  // spectrum 1: a peak
  hb().expectDialog("976", {});                                                      // spectrum 2: none
  W().GetMultiWLContiDiscParameters();
  EXPECT_TRUE(bWithPriorProbMWLSeg11);
  EXPECT_FALSE(bWithPriorProbMWLSeg12);
  EXPECT_FALSE(bExtInChromMultiplesDiscExcept1);

  hb().expectDialog("787", Fields{{kMWLDiscMultiplesId, "1"}, {kMWLExcept1Id, "1"}, {MWLPriorId(0, 0), "1"}});
  hb().expectDialog("976", {});  // the peak stays as it was shown
  W().GetMultiWLContiDiscParameters();
  EXPECT_TRUE(bExtInChromMultiplesDiscExcept1);
  EXPECT_TRUE(bWithPriorProbMWLSeg11);
  IniMaxEntPriorLists();
}

// The s range the total-concentration prior integrates is an s as every other, kept whether the
// prior is on or not: 1e30 was taken (and kept) with the prior off, where every other s field
// refuses beyond 1e5 S.
TEST_F(MultiSignalDialog, TheTotalConcentrationPriorsSRangeHasTheRangeOfAnSWithThePriorOff) {
  Signals(1);
  hb().expectDialog("786", Fields{{kMWLTotalConcId, "0"}, {kMWLSminTotalId, "1e30"}});
  hb().expectMessageBox("Invalid Entry\ntotal concentration from s: 1e+30 must be from -100000 to 100000 S", plat::IDOK);
  hb().expectDialog("786", Fields{{kMWLSminTotalId, "0"}, {kMWLSmaxTotalId, "100001"}});
  hb().expectMessageBox("Invalid Entry\ntotal concentration to s: 100001 must be from -100000 to 100000 S", plat::IDOK);
  hb().expectDialog("786", Fields{{kMWLSmaxTotalId, "100000"}});
  W().GetMultiWLContiDiscParameters();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(fMultiWLTotalConcSMAX, 1e5f);
}

// The total-concentration prior integrates from one s to another: with the prior on, an empty
// range (1e5 to 100 S) is refused naming both fields, where it was taken and the run ended in
// "MC constraint seems impossible to satisfy" naming none; with the prior off the same values
// are kept, and an ordinary range is taken. Stored (as a parameter file gives them), the empty
// range stops the run with the same words.
TEST_F(MultiSignalDialog, AnEmptySRangeOfTheTotalConcentrationPriorIsRefusedNamingItsFields) {
  OneSpeciesAtTwoSignals();
  const std::string empty = "total concentration from s 100000 must lie below total concentration to s 100";
  hb().expectDialog("787", Fields{{kMWLTotalConcId, "1"}, {kMWLSminTotalId, "1e5"}, {kMWLSmaxTotalId, "100"},
                                  {kMWLTotalId[0], "1"}, {kMWLTotalId[1], "0"}});
  hb().expectMessageBox("Invalid Entry\n" + empty, plat::IDOK);
  hb().expectDialog("787", Fields{{kMWLTotalConcId, "0"}});
  W().CmFitParams();
  EXPECT_FALSE(bWithMultWLTotalConcReg);
  EXPECT_EQ(fMultiWLTotalConcSMIN, 1e5f);
  // The prior counts chromophores: the species' extinctions as multiples of one; its weight as
  // given (no search for one).
  hb().expectDialog("787", Fields{{kMWLTotalConcId, "1"}, {kMWLSminTotalId, "0.1"}, {kMWLDiscMultiplesId, "1"},
                                  {kMWLAutoChisqId, "0"}, {kMWLAutoToleranceId, "0"},
                                  {MWLDiscExtId(0, 1), "0"}, {MWLChromoId(0, 0), "1"}, {MWLChromoId(0, 1), "0.5"}});
  W().CmFitParams();
  EXPECT_TRUE(bWithMultWLTotalConcReg);
  EXPECT_EQ(fMultiWLTotalConcSMIN, 0.1f);
  W().CmSimulate();
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_EQ(Count("cannot run with its parameters"), 0);

  fMultiWLTotalConcSMIN = 1e5f;
  hb().expectMessageBox(empty, plat::IDOK);
  W().CmSimulate();
  EXPECT_EQ(Count("The current model cannot run with its parameters:\n  " + empty), 1);
  EXPECT_EQ(Count("MC constraint"), 0);
}

// A discrete species' molar mass is read whole and must lie within a molar mass's range: 0, -1,
// 1e30, "4e4 Da" and nan are refused naming the species; 1e6 is taken.
TEST_F(MultiSignalDialog, DiscreteMassesOutsideTheirQuantityAreRefusedNamingTheSpecies) {
  Signals(1);
  MCDglobM[2] = 12345.0f;
  const std::pair<const char*, const char*> refused[] = {
      {"0", "species 2 M: 0 must be from 1 to 1e+12 g/mol"},
      {"-1", "species 2 M: -1 must be from 1 to 1e+12 g/mol"},
      {"1e30", "species 2 M: 1e+30 must be from 1 to 1e+12 g/mol"},
      {"4e4 Da", "species 2 M: \"4e4 Da\" is not a number"},
      {"nan", "species 2 M: \"nan\" is not a finite number"}};
  for (const auto& [typed, says] : refused) {
    hb().expectDialog("786", Fields{{MWLExistId(1), "1"}, {MWLSId(1), "5"}, {MWLMassId(1), typed}});
    hb().expectMessageBox(std::string("Invalid Entry\n") + says, plat::IDOK);
  }
  hb().expectDialog("786", Fields{{MWLMassId(1), "1e6"}, {MWLDiscExtId(1, 0), "1"}, {MWLChromoId(0, 0), "1"}});
  W().GetMultiWLContiDiscParameters();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(MCDglobM[2], 1e6f);
  EXPECT_EQ(MCDSpecExistArray[2], 1);
}

// The segment, species and link fields in the hybrid dialog's formats; unlike there, an
// unticked segment box also clears the segment's frictional-ratio fit.
TEST_F(MultiSignalDialog, UntickedSegmentLosesItsFitAndFieldsShowTheHybridFormats) {
  Signals(1);
  SegmentOneScope values;
  hb().expectDialog("786", Fields{}, {plat::IDCANCEL});
  W().GetMultiWLContiDiscParameters();
  ExpectSegmentOneShown(multiwlTransferStruct);
  hb().expectDialog("786", Fields{{kMCDSegmentId[0], "0"}, {kMCDSminId[0], "2"}, {MWLMassId(0), "60000"},
                                  {kMWLDiscMultiplesId, "0"}, {MWLDiscExtId(0, 0), "1"}});
  W().GetMultiWLContiDiscParameters();
  EXPECT_EQ(nMCDspecies1, 0);
  EXPECT_FLOAT_EQ(MCDsmin1, 2.0f);
  EXPECT_FLOAT_EQ(MCDglobM[1], 60000.0f);
  EXPECT_EQ(nMCDlinkMBase, 2);
  EXPECT_FALSE(MCDfitff01);
}

// Zero or linearly dependent extinctions are refused on OK in an "Input Error" box naming the
// species or segment and the fields to change by their labels, with the dialog kept open; the
// table beside each, with one value changed, is taken. A species switched on with its M at either
// end of its range and no extinction is refused for its extinction fields, not for the M.
TEST_F(MultiSignalDialog, DependentExtinctionsAreRefusedNamingTheFieldWithTheDialogOpen) {
  Signals(2);
  const Fields twoSpecies{{MWLExistId(0), "1"}, {MWLExistId(1), "1"}, {MWLSId(0), "4"}, {MWLSId(1), "4"},
                          {MWLMassId(0), "40000"}, {MWLMassId(1), "40000"}, {kMWLDiscMultiplesId, "0"},
                          {kMWLContMultiplesId, "0"}, {MWLDiscExtId(0, 0), "1"}, {MWLDiscExtId(0, 1), "2"},
                          {kMCDSegmentId[0], "0"}, {kMCDSegmentId[1], "0"}, {kMCDSegmentId[2], "0"}};
  struct Case {
    Fields refused;
    const char* says;
    Fields taken;
  } cases[] = {
      {{{MWLDiscExtId(1, 0), "2"}, {MWLDiscExtId(1, 1), "4"}},
       "species 1 and 2: same s and M, extinctions linearly dependent (species 1 M, species 1 s, species 2 M, "
       "species 2 s, species 1 extinction 1, species 1 extinction 2, species 2 extinction 1, species 2 extinction 2)",
       {{MWLDiscExtId(1, 1), "4.5"}}},
      {{{MWLDiscExtId(1, 0), "0"}, {MWLDiscExtId(1, 1), "0"}},
       "species 2: extinction 0 at every signal (species 2 extinction 1, species 2 extinction 2)",
       {{MWLDiscExtId(1, 1), "0.001"}}},
      {{{MWLExistId(2), "1"}, {MWLSId(2), "3"}, {MWLMassId(2), "1"}, {MWLDiscExtId(2, 0), "0"}, {MWLDiscExtId(2, 1), "0"}},
       "species 3: extinction 0 at every signal (species 3 extinction 1, species 3 extinction 2)",
       {{MWLDiscExtId(2, 0), "1"}}},
      {{{MWLExistId(2), "1"}, {MWLSId(2), "3"}, {MWLMassId(2), "9.99999996e+11"}, {MWLDiscExtId(2, 0), "0"},
        {MWLDiscExtId(2, 1), "0"}},
       "species 3: extinction 0 at every signal (species 3 extinction 1, species 3 extinction 2)",
       {{MWLExistId(2), "0"}}},
      // Discrete extinctions in chromophore multiples: species 2 is twice species 1 at both signals.
      {{{kMWLDiscMultiplesId, "1"}, {MWLDiscExtId(0, 1), "0"}, {MWLDiscExtId(1, 0), "2"}, {MWLDiscExtId(1, 1), "0"},
        {MWLChromoId(0, 0), "1"}, {MWLChromoId(0, 1), "3"}},
       "species 1 and 2: same s and M, extinctions linearly dependent (species 1 M, species 1 s, species 2 M, "
       "species 2 s, species 1 extinction 1, species 1 extinction 2, species 2 extinction 1, species 2 extinction 2)",
       {{MWLDiscExtId(1, 1), "1"}, {MWLChromoId(1, 0), "1"}, {MWLChromoId(1, 1), "0"}}},
      {{{MWLExistId(1), "0"}, {kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "10"},
        {kMWLSpectrumId[0][0], "1"}, {kMWLSpectrumId[0][1], "1"},
        {kMWLContExtId[0][0][0], "1"}, {kMWLContExtId[0][0][1], "2"},
        {kMWLContExtId[0][1][0], "3"}, {kMWLContExtId[0][1][1], "6"}},
       "segment 1: spectra linearly dependent (segment 1 spectrum 1 extinction 1, segment 1 spectrum 1 extinction 2, "
       "segment 1 spectrum 2 extinction 1, segment 1 spectrum 2 extinction 2)",
       {{kMWLContExtId[0][1][1], "5"}}},
  };
  int refusals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Fields refused = twoSpecies;
    refused.insert(refused.end(), c.refused.begin(), c.refused.end());
    hb().expectDialog("787", refused);
    hb().expectMessageBox(std::string("invalid extinction data (0 or linearly dependent)\n") + c.says, plat::IDOK);
    hb().expectDialog("787", c.taken);
    W().GetMultiWLContiDiscParameters();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(Count("invalid extinction data"), ++refusals);
    EXPECT_EQ(LastBox("Input Error"), std::string("invalid extinction data (0 or linearly dependent)\n") + c.says);
  }
  EXPECT_EQ(nMCDspecies1, 10);
  EXPECT_FLOAT_EQ(MultiWLExtCont1[2][2], 5.0f);
}

// The mode from its selection to the copied table: links asked, parameters entered, Global
// Run decomposes, the table holds the set's species, and 806 asks the links again.
TEST_F(MultiSignalDialog, ModeRunsFromSelectionToTheCopiedTable) {
  ASSERT_NE(PutVelocity(1), nullptr);
  ASSERT_NE(PutVelocity(2), nullptr);
  hb().expectMessageBox("2 wavelengths correct?", plat::IDYES);
  hb().expectMessageBox("standard configuration", plat::IDYES);
  W().CmMultiWLContiDisc();
  EXPECT_TRUE(bMultiWLContiDisc);
  EXPECT_EQ(iLINKMWLSET[2], 1);
  EXPECT_EQ(iLINKMWLWL[2], 2);
  hb().expectDialog("787", Fields{{MWLExistId(0), "1"}, {MWLSId(0), "4"}, {MWLMassId(0), "50000"},
                                  {kMWLDiscMultiplesId, "0"}, {kMWLContMultiplesId, "0"},
                                  {MWLDiscExtId(0, 0), "1"}, {MWLDiscExtId(0, 1), "0.5"},
                                  {kMCDSegmentId[0], "0"}, {kMCDSegmentId[1], "0"}, {kMCDSegmentId[2], "0"}});
  W().CmFitParams();
  EXPECT_EQ(nMultiWLParametersEntered, 2);
  W().CmSimulate();
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_GT(ppmwlXSets[1]->MultiWLDiscConcs[1], 0.0f);
  EXPECT_EQ(Count("not available"), 0);
  hb().expectMessageBox("copy discrete species to clipboard?", plat::IDYES);
  W().CmCopyDistribTable();
  EXPECT_NE(hb().clipboardText().find("4"), std::string::npos) << hb().clipboardText();
  // A parameter file of the mode with a segment: reading it sizes every experiment's storage.
  nMCDspecies1 = 5, MCDsmin1 = 1, MCDsmax1 = 5, MCDff01 = 1.2f, MCDlinlog1 = true;
  const std::string par = dir_ + "mwl.par";
  ASSERT_TRUE(W().SaveGlobalParams(par.c_str()));
  nMCDspecies1 = 0;
  MakeGlobalMCDLists();
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(nMCDspecies1, 5);
  EXPECT_EQ(nMCDlist, 6);
  for (int x : {1, 2}) {
    EXPECT_EQ(ppAllExperiments[x]->MCDLammFitnmws, 6) << x;
    EXPECT_EQ(ppAllExperiments[x]->MCDNormalEquationnmws, 6) << x;
  }
  W().CmSimulate();
  EXPECT_EQ(ppmwlXSets[1]->MultiWLncont1alloc, 5);
  // The priors of the segment's components, signal by signal (flat priors: 1).
  hb().expectMessageBox("copy prior of continuous segment 1 to clipboard?", plat::IDYES);
  hb().expectInput("WL or Chromophore #", "1");
  hb().expectInput("WL or Chromophore #", "2");
  W().CmCopyPriorTable();
  const std::string prior = hb().clipboardText();
  EXPECT_EQ(std::count(prior.begin(), prior.end(), '\n'), 5) << prior;
  EXPECT_NE(prior.find("\t1"), std::string::npos) << prior;

  hb().expectMessageBox("2 wavelengths correct?", plat::IDYES);
  hb().expectMessageBox("standard configuration", plat::IDNO);
  for (const char* a : {"1", "2", "1", "1"}) hb().expectInput("Experiment", a);
  W().CmMultiWLAssign();
  EXPECT_EQ(iLINKMWLWL[1], 2);
  EXPECT_EQ(iLINKMWLWL[2], 1);
}

// The dialog confirmed as it opens, with no segment and no discrete species, then Global Run:
// the run is refused naming the cause (it read an empty species list before), and after a
// species is entered the same set decomposes.
TEST_F(MultiSignalDialog, GlobalRunWithoutSpeciesIsRefusedAndRunsOnceOneIsEntered) {
  ASSERT_NE(PutVelocity(1), nullptr);
  ASSERT_NE(PutVelocity(2), nullptr);
  hb().expectMessageBox("2 wavelengths correct?", plat::IDYES);
  hb().expectMessageBox("standard configuration", plat::IDYES);
  W().CmMultiWLContiDisc();
  hb().expectDialog("787", Fields{});
  W().CmFitParams();
  ASSERT_EQ(MCDGetTotalSpecs(), 0);
  const std::string refusal = "the multi-wavelength model has no species: enter a continuous segment or a discrete species";
  hb().expectMessageBox(refusal, plat::IDOK);
  W().CmSimulate();
  EXPECT_EQ(Count(refusal), 1);
  for (int s = 1; s <= iMaxmwlXSets; ++s) EXPECT_EQ(ppmwlXSets[s], nullptr) << s;

  hb().expectDialog("787", Fields{{MWLExistId(0), "1"}, {MWLSId(0), "4"}, {MWLMassId(0), "50000"},
                                  {kMWLDiscMultiplesId, "0"}, {MWLDiscExtId(0, 0), "1"}, {MWLDiscExtId(0, 1), "0.5"}});
  W().CmFitParams();
  W().CmSimulate();
  EXPECT_EQ(Count(refusal), 1);
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_GT(ppmwlXSets[1]->MultiWLDiscConcs[1], 0.0f);
}

// Single Experiment Run in the mode: the decomposition needs every signal of a set, so each
// chosen experiment is refused with a message, nothing is decomposed, and every loaded
// experiment is active again afterwards, also one that was inactive before.
TEST_F(MultiSignalDialog, SingleRunRefusesEachExperimentAndDecomposesNothing) {
  OneSpeciesAtTwoSignals();
  ASSERT_TRUE(bMultiWLContiDisc);
  ppAllExperiments[2]->bIsActive = false;
  const std::string refusal = "single experiment run of multiwavelength model not implemented";
  hb().expectInput("Experiment #", "1");
  hb().expectMessageBox(refusal, plat::IDOK);
  hb().expectInput("Experiment #", "2");  // offered: slot 2 is active again after the first
  hb().expectMessageBox(refusal, plat::IDOK);  // slot 3 is empty: no further question
  W().CmLocalSimulate();
  EXPECT_EQ(Count(refusal), 2);
  EXPECT_EQ(LastBox("ERROR"), refusal);
  EXPECT_EQ(Count("not available"), 0);
  for (int s = 1; s <= iMaxmwlXSets; ++s) EXPECT_EQ(ppmwlXSets[s], nullptr) << s;
  EXPECT_TRUE(ppAllExperiments[1]->bIsActive);
  EXPECT_TRUE(ppAllExperiments[2]->bIsActive);
  // The mode is intact: a Global Run afterwards decomposes the set.
  W().CmSimulate();
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_GT(ppmwlXSets[1]->MultiWLDiscConcs[1], 0.0f);
}

std::vector<std::vector<std::string>> g_gussiStarts;

// The distribution file for the outside plotting program, from a set decomposed by Global Run:
// one species of 4 S at a loading of 0.3 whose data at each signal are its own Lamm basis times
// path length and extinction. The file holds the species' s and the loading that made the data.
TEST_F(MultiSignalDialog, DistributionFileOfADecomposedSetHoldsTheLoading) {
  OneSpeciesAtTwoSignals();
  ASSERT_TRUE(bMultiWLContiDisc);
  MakeRealWLExt();
  MakeGlobalMCDLists();
  ASSERT_EQ(nMCDlist, 1);
  const double c = 0.3, ext[] = {0, 1.0, 0.5};
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = *ppAllExperiments[w];
    x.MCDNormalEquationsNeedRecalc = true;
    x.PrepareMultiWLContiDiscLocal(nullptr);
    // The bases and the data the decomposition fits lie on the common radial grid.
    for (int f = 1; f <= x.NFILES; ++f)
      for (int j = 1; j <= x.nCommonGrid; ++j)
        x.ppACommonGridAbs[f][j] = static_cast<float>(c * x.Pathlength * ext[w] * x.pppAMCDLammFitData[1][f][j]);
    x.MakeCommonDataAvgs();
    x.MCDNormalEquationsNeedRecalc = true;
  }
  W().CmSimulate();
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_NEAR(ppmwlXSets[1]->MultiWLDiscConcs[1], c, 1e-4 * c);

  const std::string program = BuildGussyPath(), file = std::string(TEMPPATH) + "dist.txt";
  std::filesystem::create_directories(std::filesystem::path(program).parent_path());
  std::ofstream(program) << "";
  std::filesystem::remove(file);
  g_gussiStarts.clear();
  plat::SetProcessHook([](const std::vector<std::string>& argv) { g_gussiStarts.push_back(argv); });
  hb().expectMessageBox("include discrete species ?", plat::IDYES);
  hb().expectMessageBox("assemble another ck(s) curve to include?", plat::IDNO);
  W().CmGussidist();
  plat::SetProcessHook(nullptr);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double s = 0, v = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%lf %lf", &s, &v), 2) << text;
  EXPECT_DOUBLE_EQ(s, 4.0);
  EXPECT_NEAR(v, c, 1e-4 * c) << text;
  EXPECT_NE(text.find("\n-111.111 -111.111\n-999.999 -999.999\n-999.999 -999.999\n"), std::string::npos) << text;
  ASSERT_EQ(g_gussiStarts.size(), 1u);
  EXPECT_EQ(g_gussiStarts[0], (std::vector<std::string>{program, "--cofs", file}));
}

// ---- the calculators ----

TEST_F(MultiSignalDialog, DNormCalculatorReportsConditionAndEffectivePoints) {
  hb().expectInput("number of components", "2");
  for (const char* v : {"1", "0", "0", "1"}) hb().expectInput("extinction", v);
  hb().expectInputCancel("# of scans:");  // 50 kept
  hb().expectInput("time between scans", "600");
  hb().expectInput("rotor speed", "50000");
  hb().expectInput("meniscus", "6");
  hb().expectInput("s-value", "2.8");
  hb().expectMessageBox("distinguishable", plat::IDOK);
  hb().expectInput("s-value", "0");
  hb().expectMessageBox("check another set of chromophores?", plat::IDNO);
  W().CmDNormCalculator();
  EXPECT_DOUBLE_EQ(dMultiWLDNorm, 1.0);
  const std::string report = LastBox("MSSV Condition Calculator");
  EXPECT_NE(report.find("C1w1 = 1.000000, C1w2 = 0.000000\nC2w1 = 0.000000, C2w2 = 1.000000\n\n"), std::string::npos);
  EXPECT_NE(report.find("2 chromophores distinguishable with condition number = 1.000e+00\n"), std::string::npos);
  EXPECT_NE(report.find("eigenvalues: 1.000e+00 | 1.000e+00 \n\nDnorm = 1.000000"), std::string::npos);
  // N_eff summed here over 50 scans.
  const double w = 50000 * 2 * M_PI / 60, k = 2.8 * w * w * 1e-13;
  double neff = 0;
  for (int i = 1; i <= 50; ++i) {
    const double rb = 6 * std::exp(k * 600 * i);
    if (rb < 7.15) neff += std::exp(-2 * k * 600 * i) * (7.15 - rb) / 0.002;
  }
  char sentence[160];
  std::snprintf(sentence, sizeof sentence, " with %d effective data points,", static_cast<int>(std::floor(neff)));
  EXPECT_NE(report.find(sentence), std::string::npos) << report;
  EXPECT_NEAR(MWLCondition(2, 50, 600, 50000, 6, 2.8).neff, neff, 1e-9 * neff);
}

TEST_F(MultiSignalDialog, DependentChromophoresAndOneComponent) {
  hb().expectInput("number of components", "2");
  for (const char* v : {"1", "1", "2", "2"}) hb().expectInput("extinction", v);
  for (const char* q : {"# of scans:", "time between", "rotor speed", "meniscus"}) hb().expectInputCancel(q);
  hb().expectMessageBox("check another set of chromophores?", plat::IDYES);
  // Again: the prompts now suggest the stored values; one component.
  hb().expectInput("number of components", "1");
  hb().expectMessageBox("Dnorm = 1", plat::IDOK);
  hb().expectMessageBox("check another set of chromophores?", plat::IDNO);
  W().CmDNormCalculator();
  EXPECT_DOUBLE_EQ(dMultiWLDNorm, 1.0);
  // The dependent pair: D-norm 0 and the indistinguishable report.
  const MWLConditionResult r = MWLCondition(2, 50, 600, 50000, 6, 2.8);
  EXPECT_EQ(r.kappa, 0.0);
  EXPECT_NEAR(r.eigen[1], 10.0, 1e-9);
  EXPECT_NEAR(MultiWLDNormOf(2), 0.0, 1e-12);
  // A boundary past the column before the first scan: no effective points.
  EXPECT_EQ(MWLCondition(2, 50, 600, 50000, 6, 5000).neff, 0.0);
  EXPECT_EQ(MWLCondition(2, 50, 600, 50000, 6, 5000).error, -1.0);
}

// The calculator writes the chromophore table of the parameter file as each value is typed: a
// Cancel at a later prompt puts the table back as it was, answered through it keeps the values.
TEST_F(MultiSignalDialog, DNormCalculatorCancelledPutsTheChromophoreTableBack) {
  MultiWLChromoExt[1][1] = 1.5f, MultiWLChromoExt[1][2] = 0.25f;
  hb().expectInput("number of components", "2");
  hb().expectInput("extinction", "0");
  hb().expectInputCancel("extinction");
  EXPECT_TRUE(W().Command(CM_DNORMCALCULATOR));
  EXPECT_FLOAT_EQ(MultiWLChromoExt[1][1], 1.5f);
  EXPECT_FLOAT_EQ(MultiWLChromoExt[1][2], 0.25f);
  EXPECT_EQ(Count("put back as it was before it, except"), 0);

  hb().expectInput("number of components", "2");
  for (const char* v : {"0", "2", "3", "0"}) hb().expectInput("extinction", v);
  for (const auto& [q, v] : {std::pair{"# of scans:", "50"}, {"time between", "600"}, {"rotor speed", "50000"},
                              {"meniscus", "6"}, {"s-value", "0"}})
    hb().expectInput(q, v);
  hb().expectMessageBox("check another set of chromophores?", plat::IDNO);
  EXPECT_TRUE(W().Command(CM_DNORMCALCULATOR));
  EXPECT_FLOAT_EQ(MultiWLChromoExt[1][1], 0.0f);
  EXPECT_FLOAT_EQ(MultiWLChromoExt[2][1], 3.0f);
  EXPECT_EQ(Count("put back as it was before it"), 0);
}

TEST_F(MultiSignalDialog, ConditionNumberIsThatOfTheGramMatrix) {
  // Diagonal 3 × 3 spectra: the Gram matrix has the squares on its diagonal.
  MultiWLChromoExt[1][1] = 2, MultiWLChromoExt[2][2] = 1, MultiWLChromoExt[3][3] = 0.5f;
  MWLConditionResult r = MWLCondition(3, 10, 600, 50000, 6, 2.8);
  EXPECT_NEAR(r.eigen[1], 4.0, 1e-12);
  EXPECT_NEAR(r.eigen[3], 0.25, 1e-12);
  EXPECT_NEAR(r.kappa, 16.0, 1e-10);
  // 2 × 2: eigenvalues of [[a, b], [b, c]] in closed form.
  MultiWLChromoExt[1][1] = 1.0f, MultiWLChromoExt[1][2] = 0.3f;
  MultiWLChromoExt[2][1] = 0.2f, MultiWLChromoExt[2][2] = 0.9f;
  const double a = 1.0 + 0.09, b = 0.2 + 0.27, c = 0.04 + 0.81;
  const double mid = (a + c) / 2, half = std::sqrt((a - c) * (a - c) / 4 + b * b);
  r = MWLCondition(2, 10, 600, 50000, 6, 2.8);
  EXPECT_NEAR(r.kappa, (mid + half) / (mid - half), 1e-5);
  EXPECT_NEAR(r.error, 0.01 * r.kappa / std::sqrt(r.neff), 1e-12);
}

}  // namespace
