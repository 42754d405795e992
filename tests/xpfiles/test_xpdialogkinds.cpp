// The experiment dialog for the other methods: what each kind shows, what OK stores, what the
// kind lends out and gives back, and that Cancel leaves the experiment as it was.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/itcfiles.h"
#include "evaluation/physconstants.h"
#include "experiments/txpbox.h"
#include "kit/cwinplot.h"
#include "parameters/globalparams.h"
#include "modelscope.h"
#include "parameters/modeltable.h"
#include "xp_fixture.h"

namespace {

class XpDialogKinds : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    for (int i = 1; i <= iMaxExp; ++i)
      for (int k = 1; k <= NMAXSpectralChanges; ++k) ppiLINKSPECCHANGES[i][k] = i;
  }

  CExperiment* PutFile(int slot, EXPERIMENTTYPE type, const std::string& name) {
    auto* x = new CExperiment;
    if (!x->LoadData(nullptr, (dir_ + "data").c_str(), name.c_str(), type)) {
      delete x;
      ADD_FAILURE() << "cannot load " << name;
      return nullptr;
    }
    ppAllExperiments[slot] = x;
    x->iExperimentNumber = slot;
    return x;
  }
  CExperiment* PutText(int slot, EXPERIMENTTYPE type, const std::string& name,
                       const std::string& text) {
    std::ofstream(dir_ + "data/" + name) << text;
    return PutFile(slot, type, name);
  }
  CExperiment* PutIsotherm(int slot, EXPERIMENTTYPE type = ISOTHERM) {
    return PutText(slot, type, "i" + std::to_string(slot) + ".isotherm",
                   "2 1 0.5\n2 2 0.7\n2 4 0.9\n");
  }
  CExperiment* PutSPR(int slot) {
    return PutText(slot, SPRSOLCOMP, "c.sprsolc",
                   "CALIBRATION\n1 10\n2 20\n4 30\nCOMPETITION_DATA\n1 0.5 30\n1 1 25\n1 2 20\n");
  }
  CExperiment* PutDLS(int slot) {
    float lag[6] = {0, -6, -5.5f, -5, -4.5f, -4};
    float g2[6] = {0, 0.81f, 0.49f, 0.25f, 0.09f, 0.01f};
    const std::string path = dir_ + "data/d.dlsdat";
    EXPECT_TRUE(SaveCurveInDLSFormat(path.c_str(), 5, lag, g2, "dls", 20, 100, 100.0f, 1.33f,
                                     0.01f, 90.0f, 6.328e-5f, false));
    return PutFile(slot, DLS, "d.dlsdat");
  }
  // Ten injections of 10 µl with heats -10 + 0.5 i; with `syringe` > 0 the raw heats are those of
  // that syringe concentration (normalised = raw / (1e-6 × syringe × volume)).
  CExperiment* PutITC(int slot, float syringe = 0, float firstRawFactor = 1) {
    const int n = 10;
    std::vector<float> ratio(n + 2), heat(n + 2), vol(n + 2, 10.0f), syr(n + 2), cell(n + 2),
        raw(n + 2);
    for (int i = 1; i <= n + 1; ++i) {
      ratio[i] = 0.2f * i;
      heat[i] = -10.0f + 0.5f * i;
      raw[i] = heat[i] * 1e-6f * syringe * vol[i];
      syr[i] = 20.0f * (i - 1);
      cell[i] = 100.0f - i;
    }
    raw[1] *= firstRawFactor;
    const std::string name = "t" + std::to_string(slot) + ".dat";
    const std::string path = dir_ + "data/" + name;
    EXPECT_TRUE(WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(),
                                syr.data(), cell.data(), syringe > 0 ? raw.data() : nullptr));
    return PutFile(slot, ITC, name);
  }
  // The experiment as its file and its link rows show it.
  static std::string State(CExperiment* x, int slot) {
    std::string s = x->FormatExperimentFile((x->ExperimentFileName + std::string()).c_str());
    for (int* tab : {iLINKMENBOTS, iLINKEXTCOEFFA, iLINKEXTCOEFFB, iLINKEXTCOEFFC})
      s += std::to_string(tab[slot]) + " ";
    for (int k = 1; k <= NMAXSpectralChanges; ++k)
      s += std::to_string(ppiLINKSPECCHANGES[slot][k]) + " ";
    return s;
  }
};

// ---- Cancel ----

TEST_F(XpDialogKinds, CancelLeavesEveryKindAsItWas) {
  ModelScope model(&bHetABC2Site_comp);
  struct Kind {
    const char* name;
    const char* templ;
    std::function<CExperiment*()> put;
    // The preparation's changes that stay on Cancel: checked, then undone for the comparison.
    std::function<void(CExperiment&)> before, undo;
  };
  const Kind kinds[] = {
      {"dls", "694", [&] { return PutDLS(1); }, nullptr, nullptr},
      {"isotherm", "695", [&] { return PutIsotherm(1); },
       [](CExperiment& x) { x.SWLIMITSISOTHERMsignaliso = true; },
       [](CExperiment& x) {
         EXPECT_FALSE(x.SWLIMITSISOTHERMsignaliso);  // cleared for a kind without limits
         x.SWLIMITSISOTHERMsignaliso = true;
       }},
      {"surface binding", "937", [&] { return PutIsotherm(1, SURFBIND); }, nullptr, nullptr},
      {"spr competition", "168", [&] { return PutSPR(1); },
       [](CExperiment& x) { x.xBaseline = 0.25f, x.blocalAutoVaryBaseline = true; },
       [](CExperiment& x) {
         EXPECT_EQ(x.xBaseline, 0.0f);
         EXPECT_FALSE(x.blocalAutoVaryBaseline);
         x.xBaseline = 0.25f, x.blocalAutoVaryBaseline = true;
       }},
      {"spectroscopy", "352", [&] { return PutIsotherm(1, SPECTROSCOPY); },
       [](CExperiment& x) {
         x.xBaseline = 0.5f, x.blocalAutoVaryBaseline = true;
         x.pSpectralChanges[1] = 2, x.pSpectralChanges[2] = 6;
       },
       [](CExperiment& x) {
         EXPECT_EQ(x.xBaseline, 0.0f);
         x.xBaseline = 0.5f, x.blocalAutoVaryBaseline = true;
       }},
      {"anisotropy", "354", [&] { return PutIsotherm(1, ANISOTROPY); }, nullptr, nullptr},
      {"itc", "893", [&] { return PutITC(1); },
       [](CExperiment& x) {
         x.bFitITCCellConcCorrGlobal = true;
         x.ITCCellConcCorrFactor = 1.1f;
         GlobalITCCellConcCorrection = 0.9f;
       },
       [](CExperiment& x) {
         EXPECT_FLOAT_EQ(x.ITCCellConcCorrFactor, 0.9f);  // the shared factor, taken on opening
         x.ITCCellConcCorrFactor = 1.1f;
       }},
  };
  W();
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    RemoveAllData();
    CExperiment* x = k.put();
    ASSERT_NE(x, nullptr);
    x->fBufferDensity = 1.01f;
    x->Comment[0] = 'c';
    x->Comment[1] = '\0';
    if (k.before) k.before(*x);
    const std::string before = State(x, 1);
    hb().clear();
    // Every switch and field typed over, then Cancel.
    std::vector<std::pair<int, std::string>> typed;
    XTransferStruct probe;
    for (const XField& f : XFields(probe))
      if (f.id != 468 && f.id != 456) typed.push_back({f.id, f.sw ? "1" : "7"});
    hb().expectDialog(k.templ, typed, {plat::IDCANCEL});
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    if (k.undo) k.undo(*x);
    EXPECT_EQ(State(x, 1), before);
  }
}

// ---- Isotherm ----

TEST_F(XpDialogKinds, IsothermLimitsQuenchFactorsAndLentFields) {
  CExperiment* x = PutIsotherm(1);
  W();
  x->Rotor = static_cast<ROTORTYPE>(1);
  x->Meniscus = 6.5f;
  x->Bottom = 7.1f;
  x->bPlotIsothermInLogUnits = false;
  x->UpdateDataMF(true);
  const bool standard = x->fBufferDensity == STANDARDDENSITY || x->fBufferViscosity == STANDARDVISCOSITY;
  // "sw isotherm with limits smin" 2 to 5, rapidly reacting, signal instead of sw, quench
  // factors without a link, extinction coefficient D, concentration correction, log units.
  hb().expectDialog("695", {{464, "1"}, {469, "2"}, {470, "5"}, {187, "1"}, {465, "1"},
                            {691, "1"}, {689, "3.5"}, {466, "1"}, {463, "1"}});
  hb().expectMessageBox(standard ? "ATTENTION" : "CONFIRM", plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x->DataType, SWLIMITSISOTHERM);
  EXPECT_FLOAT_EQ(x->SWLIMITSISOTHERMsmin, 2.0f);
  EXPECT_FLOAT_EQ(x->SWLIMITSISOTHERMsmax, 5.0f);
  EXPECT_TRUE(x->SWLIMITSISOTHERMfast);
  EXPECT_FALSE(x->SWLIMITSISOTHERMslow);
  EXPECT_TRUE(x->SWLIMITSISOTHERMsignaliso);
  EXPECT_TRUE(x->bXpWithQuenchFactors);
  ASSERT_NE(x->pSpectralChanges, nullptr);
  EXPECT_EQ(ppiLINKSPECCHANGES[1][1], 1);
  EXPECT_FLOAT_EQ(x->xExtinctionCoeffD, 3.5f);
  EXPECT_TRUE(x->bConcCorrectionLocalAllowed);
  EXPECT_TRUE(bIsoConcCorrectionUsed);
  EXPECT_TRUE(x->bPlotIsothermInLogUnits);
  EXPECT_TRUE(x->pDataPlot->IsPlotXlindataaslog());  // drawn again
  EXPECT_TRUE(x->bBufferStandardConditionsWarned);
  // The fields lent out kept the experiment's own values.
  EXPECT_EQ(static_cast<int>(x->Rotor), 1);
  EXPECT_FLOAT_EQ(x->Meniscus, 6.5f);
  EXPECT_FLOAT_EQ(x->Bottom, 7.1f);
  EXPECT_FALSE(x->blocalVaryMeniscus || x->blocalVaryBottom || x->blocalFitRINoise ||
               x->blocalFitTimeIndepNoise);
  EXPECT_EQ(W().XPTransferStruct.corrStretchMCCh, x->bCorrectRotorStretchMC ? 1u : 0u);

  // Back to "sw isotherm": the kind decoding sets it, while the limits switches still saw the
  // limits kind; no second buffer note. "slow interconv." makes the pair exclusive again.
  hb().clear();
  hb().expectDialog("695", {{737, "1"}, {898, "1"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x->DataType, SWISOTHERMDATA);
  EXPECT_TRUE(x->SWLIMITSISOTHERMsignaliso);
  EXPECT_TRUE(x->bXpWithQuenchFactors);
  EXPECT_TRUE(x->SWLIMITSISOTHERMslow);
  EXPECT_FALSE(x->SWLIMITSISOTHERMfast);
  // The next opening clears the signal switch (kept on Cancel), the next OK the quench factors.
  hb().expectDialog("695", {}, {plat::IDCANCEL});
  W().CmModifyExperiment(1);
  EXPECT_FALSE(x->SWLIMITSISOTHERMsignaliso);
  EXPECT_TRUE(x->bXpWithQuenchFactors);
  hb().expectDialog("695", {});
  W().CmModifyExperiment(1);
  EXPECT_FALSE(x->bXpWithQuenchFactors);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(XpDialogKinds, IsothermBufferNoteOnceAndQuenchLinkChecked) {
  struct Case {
    const char* density;
    const char* caption;
    const char* says;
  } cases[] = {
      {"0.998230", "ATTENTION", "density and/or viscosity left at standard conditions in xp#1"},
      {"1.010000", "CONFIRM", "Note - buffer corrections switched ON in xp#1."},
  };
  W();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    RemoveAllData();
    CExperiment* x = PutIsotherm(1);
    x->fBufferViscosity = 0.002f;
    hb().clear();
    hb().expectDialog("695", {{459, c.density}});
    hb().expectMessageBox(c.caption, plat::IDOK);
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_TRUE(Seen(c.says));
    // Later changes of the buffer say nothing.
    hb().expectDialog("695", {{459, "1.2"}});
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
  // A quench-factor link names an occupied slot; a slot without an experiment is refused and
  // the experiment keeps its own factor. A value that is no experiment number (0) is refused
  // by the dialog, naming the field.
  CExperiment* x = ppAllExperiments[1];
  PutIsotherm(2);
  x->DataType = SWLIMITSISOTHERM;
  struct Link {
    const char* text;
    int stored;
    bool refused;
  } links[] = {{"2", 2, false}, {"9", 1, false}, {"0", 1, true}, {"31", 1, false}, {"2147483647", 1, false}};
  for (const Link& l : links) {
    SCOPED_TRACE(l.text);
    hb().clear();
    if (l.refused) {
      hb().expectDialog("695", {{691, "1"}, {188, "1"}, {165, l.text}}, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox("redirect quench-factor: 0 must be a whole number", plat::IDOK);
    } else {
      hb().expectDialog("695", {{691, "1"}, {188, "1"}, {165, l.text}});
      if (l.stored == 1) hb().expectMessageBox("ATTENTION", plat::IDOK);
    }
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(ppiLINKSPECCHANGES[1][1], l.stored);
    EXPECT_EQ(Seen("redirect quench-factor: invalid redirection of spectral changes"), l.stored == 1 && !l.refused);
  }
  // Reopened, the link shows.
  hb().expectDialog("695", {}, {plat::IDCANCEL});
  ppiLINKSPECCHANGES[1][1] = 2;
  W().CmModifyExperiment(1);
  EXPECT_STREQ(W().XPTransferStruct.ITCTripleIniDtoBRatioEdit, "2");
  EXPECT_EQ(W().XPTransferStruct.RedirSpecChange2Ch, 1u);
}

// ---- Surface binding, SPR competition, DLS ----

TEST_F(XpDialogKinds, SurfaceBindingBaselineAndLogUnits) {
  CExperiment* x = PutIsotherm(1, SURFBIND);
  W();
  x->xBaseline = 0.3f;
  x->blocalAutoVaryBaseline = true;
  x->bPlotIsothermInLogUnits = true;
  x->UpdateDataMF(true);
  // The baseline switch is shown on; unticked it clears the baseline; log units off redraws.
  hb().expectDialog("937", {{464, "0"}, {463, "0"}, {474, "0.5"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x->xBaseline, 0.0f);
  EXPECT_FALSE(x->blocalAutoVaryBaseline);
  EXPECT_FALSE(x->bPlotIsothermInLogUnits);
  EXPECT_FALSE(x->pDataPlot->IsPlotXlindataaslog());
  EXPECT_FLOAT_EQ(x->xExtinctionCoeffB, 0.5f);
  hb().expectDialog("937", {{464, "1"}});
  W().CmModifyExperiment(1);
  EXPECT_TRUE(x->blocalAutoVaryBaseline);
  EXPECT_FALSE(x->bPlotIsothermInLogUnits);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(XpDialogKinds, SPRCompetitionSurfaceSpeciesAndLogUnits) {
  CExperiment* x = PutSPR(1);
  W();
  x->SurfCompBindFreeA = x->SurfCompBindFreeB = x->SurfCompBindFreeC = false;
  x->bPlotIsothermInLogUnits = false;
  x->UpdateDataMF(true);
  // No radio chosen: the flags stay; "plot in log units" edits the plot's axis, never the
  // baseline.
  hb().expectDialog("168", {{463, "1"}});
  W().CmModifyExperiment(1);
  EXPECT_FALSE(x->SurfCompBindFreeA || x->SurfCompBindFreeB || x->SurfCompBindFreeC);
  EXPECT_TRUE(x->bPlotIsothermInLogUnits);
  EXPECT_TRUE(x->pDataPlot->IsPlotXlindataaslog());
  EXPECT_FALSE(x->blocalAutoVaryBaseline);
  struct Case { int radio; bool a, b, c; } cases[] = {
      {738, false, true, false}, {881, false, false, true}, {737, true, false, false}};
  for (const Case& c : cases) {
    hb().expectDialog("168", {{c.radio, "1"}});
    W().CmModifyExperiment(1);
    EXPECT_EQ(x->SurfCompBindFreeA, c.a) << c.radio;
    EXPECT_EQ(x->SurfCompBindFreeB, c.b) << c.radio;
    EXPECT_EQ(x->SurfCompBindFreeC, c.c) << c.radio;
    EXPECT_TRUE(x->bPlotIsothermInLogUnits);  // shown as it was, kept
    EXPECT_FALSE(x->blocalAutoVaryBaseline);
  }
  // The radio of the stored choice is shown.
  hb().expectDialog("168", {}, {plat::IDCANCEL});
  W().CmModifyExperiment(1);
  EXPECT_EQ(W().XPTransferStruct.SwIsoCh, 1u);
  EXPECT_EQ(W().XPTransferStruct.MwIsoCh, 0u);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// "plot in log units" of the three isotherm-like templates: a change redraws the plots and the
// window, a confirmation without change draws nothing.
TEST_F(XpDialogKinds, LogUnitsRedrawOnlyWhenChanged) {
  struct Kind { const char* templ; std::function<CExperiment*()> put; } kinds[] = {
      {"695", [&] { return PutIsotherm(1); }},
      {"937", [&] { return PutIsotherm(1, SURFBIND); }},
      {"168", [&] { return PutSPR(1); }},
  };
  W();
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.templ);
    RemoveAllData();
    CExperiment* x = k.put();
    x->bPlotIsothermInLogUnits = false;
    x->bBufferStandardConditionsWarned = true;
    x->UpdateDataMF(true);
    auto& win = hb().window();
    win.ProcessPending();
    int painted = win.PaintCount();
    hb().expectDialog(k.templ, {{472, "same"}});
    W().CmModifyExperiment(1);
    win.ProcessPending();
    EXPECT_EQ(win.PaintCount(), painted);
    EXPECT_FALSE(x->pDataPlot->IsPlotXlindataaslog());
    hb().expectDialog(k.templ, {{463, "1"}});
    W().CmModifyExperiment(1);
    win.ProcessPending();
    EXPECT_GT(win.PaintCount(), painted);
    EXPECT_TRUE(x->bPlotIsothermInLogUnits);
    EXPECT_TRUE(x->pDataPlot->IsPlotXlindataaslog());
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
}

TEST_F(XpDialogKinds, DLSCorrelationKindConvertsOnce) {
  CExperiment* x = PutDLS(1);
  W();
  ASSERT_TRUE(x->bIsFieldACF);
  const float path = x->Pathlength;
  const float g1 = x->ppAData[1][2];
  hb().expectDialog("694", {{885, "1"}, {479, "2.5"}});
  W().CmModifyExperiment(1);
  EXPECT_FALSE(x->bIsFieldACF);
  EXPECT_NEAR(x->ppAData[1][2], g1 * g1, 1e-6);
  EXPECT_DOUBLE_EQ(x->DLSCoherenceAreas, 2.5);
  EXPECT_FLOAT_EQ(x->Pathlength, path);  // the amplitude borrows the field
  EXPECT_EQ(x->DataType, AUTOCORRELATIONFCT);
  // Confirmed again without change: nothing converts.
  hb().expectDialog("694", {});
  W().CmModifyExperiment(1);
  EXPECT_NEAR(x->ppAData[1][2], g1 * g1, 1e-6);
  EXPECT_EQ(W().XPTransferStruct.GilbertSwCh, 0u);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// ---- Spectroscopy and anisotropy ----

TEST_F(XpDialogKinds, RelativeSpectralChangesShownAndStored) {
  struct Case {
    const char* name;
    bool* model;
    const char* templ;
    std::vector<std::pair<int, float>> stored;  // change k and value
    int shownId;                                // the field of the relative change
    const char* shown;
    std::vector<std::pair<int, std::string>> typed;
    std::vector<std::pair<int, float>> after;
  };
  const Case cases[] = {
      {"comp", &bHetABC2Site_comp, "352", {{1, 2}, {2, 6}}, 183, "3.000e+00", {}, {{1, 2}, {2, 6}}},
      {"comp, base set to 0", &bHetABC2Site_comp, "352", {{1, 2}, {2, 6}}, 183, "3.000e+00",
       {{182, "0"}}, {{1, 0}, {2, 3}}},
      {"comp, ratio typed", &bHetABC2Site_comp, "352", {{4, 2}, {5, 6}}, 186, "3.000e+00",
       {{186, "5"}}, {{4, 2}, {5, 10}}},
      {"indep, base 0", &bHetABC2Site_indep, "360", {{1, 0}, {3, 8}}, 184, "8.000e+00", {},
       {{3, 8}}},
      {"indep", &bHetABC2Site_indep, "360", {{1, 2}, {3, 8}}, 184, "4.000e+00", {}, {{3, 8}}},
      {"comp2, base changed", &bHetABC2Site_comp2, "490", {{7, 2}, {8, 5}}, 494, "2.500e+00",
       {{492, "4"}}, {{7, 4}, {8, 10}}},
      {"macro", &bHetABC2Site_compMACRO, "554", {{2, 3}, {5, 4}, {6, 1}}, 379, "1.000e+00", {},
       {{2, 0}, {5, 0}, {6, 1}}},
      {"trimer rows as stored", &bHetABTrimer, "1011", {{1, 2}, {2, 6}}, 183, "6.000e+00", {},
       {{2, 6}}},
  };
  W();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelScope model(c.model);
    RemoveAllData();
    CExperiment* x = PutIsotherm(1, SPECTROSCOPY);
    x->xExtinctionCoeffB = 1.0f;  // a dark B leaves the complexes of B and the appended C dark
    for (auto [k, v] : c.stored) {
      x->pSpectralChanges[k] = v;
      x->piFitSpectralChanges[k] = 1;
    }
    hb().clear();
    hb().expectDialog(c.templ, {}, {plat::IDCANCEL});
    W().CmModifyExperiment(1);
    const XTransferStruct& t = W().XPTransferStruct;
    for (const XField& f : XFields(const_cast<XTransferStruct&>(t)))
      if (f.id == c.shownId) EXPECT_STREQ(f.text, c.shown);
    hb().expectDialog(c.templ, c.typed);
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    for (auto [k, v] : c.after) {
      EXPECT_FLOAT_EQ(x->pSpectralChanges[k], v) << k;
      EXPECT_EQ(x->piFitSpectralChanges[k], v != 0 || !bHetABC2Site_compMACRO) << k;
    }
  }
}

TEST_F(XpDialogKinds, SpectralChangeLinksNameAnExperimentOfTheSameType) {
  ModelScope model(&bHetABC2Site);
  PutIsotherm(1, SPECTROSCOPY);
  PutIsotherm(2, SPECTROSCOPY);
  PutIsotherm(3, ANISOTROPY);
  W();
  CExperiment* x = ppAllExperiments[1];
  // An experiment of another type, or none (up to the greatest whole number), is an invalid
  // redirection whose box names the field; a text that is no
  // whole experiment number is refused in the dialog, naming the field.
  struct Case {
    const char* link;
    int stored;
    bool refused;
  } cases[] = {{"2", 2, false},    {"3", 1, false}, {"7", 1, false},  {"0", 1, true},
               {"31", 1, false},   {"1e30", 1, true}, {"-2", 1, true}, {"2.9", 1, true},
               {"2147483647", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    x->piFitSpectralChanges[2] = 0;
    hb().clear();
    hb().expectDialog("330", {{188, "1"}, {193, c.link}, {178, "0"}},
                      {plat::IDOK, plat::IDCANCEL});
    if (c.stored == 1) hb().expectMessageBox(c.refused ? "link to xp" : "ATTENTION", plat::IDOK);
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(ppiLINKSPECCHANGES[1][2], c.stored);
    EXPECT_EQ(x->piFitSpectralChanges[2], c.stored == 2 ? 1 : 0);
    EXPECT_EQ(Seen("link to xp: invalid redirection of spectral changes"), c.stored == 1 && !c.refused);
  }
  // A link is shown when the dialog opens again; unticked it is removed.
  ppiLINKSPECCHANGES[1][2] = 2;
  hb().expectDialog("330", {{188, "0"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(ppiLINKSPECCHANGES[1][2], 1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(XpDialogKinds, SpectralSwitchesAndAnisotropySpecies) {
  {
    ModelScope model(&bHetABC);
    CExperiment* x = PutIsotherm(1, SPECTROSCOPY);
    W();
    x->QFluorescenceRatio = 2.75f;
    x->xExtinctionCoeffA = 12345.678f;
    // "plot signal difference" and normalisation are the data's form: changed, the experiment
    // is evaluated again.
    hb().expectDialog("329", {{465, "1"}, {463, "1"}, {474, "2.5e4"}});
    hb().expectMessageBox("SPECTROSCOPY data #1", plat::IDOK);  // evaluated again: says why not
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FALSE(x->bDataIsOriginal);
    EXPECT_TRUE(x->bNormalizeSpectroscopyData);
    EXPECT_FLOAT_EQ(x->xExtinctionCoeffB, 2.5e4f);
    EXPECT_FLOAT_EQ(x->xExtinctionCoeffA, 12345.678f);  // untouched: not cut to "%.3e"
    EXPECT_FLOAT_EQ(x->QFluorescenceRatio, 2.75f);      // the hidden field keeps it whole
    EXPECT_FALSE(x->blocalAutoVaryBaseline);
  }
  ModelScope model(&bMonoDimer);
  RemoveAllData();
  CExperiment* x = PutIsotherm(1, ANISOTROPY);
  x->xConcentrationFactor = 1.5f;
  x->WeightExperiment = 2;
  x->blocalVaryMeniscus = true;
  hb().expectDialog("1052", {{466, "1"}, {461, "0.3"}, {464, "1"}, {462, "0.25"}, {467, "0"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(x->bLocalAnisotropySpecies);
  EXPECT_FLOAT_EQ(x->LocalAnisotropySpecies[1], 0.3f);
  EXPECT_EQ(x->pFitLocalAnisotropySpecies[1], 1);
  EXPECT_FLOAT_EQ(x->LocalAnisotropySpecies[2], 0.25f);
  EXPECT_EQ(x->pFitLocalAnisotropySpecies[2], 0);
  EXPECT_EQ(x->xConcentrationFactor, 0.0f);
  EXPECT_EQ(x->WeightExperiment, 0.0);
  EXPECT_FALSE(x->blocalVaryMeniscus || x->blocalVaryBottom);
  // Shown again as stored.
  hb().expectDialog("1052", {}, {plat::IDCANCEL});
  W().CmModifyExperiment(1);
  EXPECT_STREQ(W().XPTransferStruct.concfacEdit, "0.3000");
  EXPECT_EQ(W().XPTransferStruct.VaryMenCh, 1u);
}

// ---- ITC ----

TEST_F(XpDialogKinds, ITCBufferTable) {
  CExperiment* x = PutITC(1);
  W();
  x->ITCsyringconc = 200;
  x->ITCsyingeconcIniRef = 200;
  struct Case {
    std::vector<std::pair<int, std::string>> typed;
    float enthalpy, heatCapacity;
    int shownRadio;  // the radio selected on reopening
    const char* shownEnthalpy;
  } cases[] = {
      {{{737, "1"}, {469, "7"}, {674, "3"}}, 1.22f, -0.045f, 737, "1.220"},
      // Within 0.001 of PBS: PBS is selected, the enthalpy held as typed and shown so.
      {{{886, "1"}, {469, "1.2205"}}, 1.2205f, -0.045f, 737, "1.2205"},
      {{{886, "1"}, {469, "1.222"}}, 1.222f, -0.045f, 886, "1.222"},
      {{{738, "1"}}, 11.3f, -0.0067f, 738, "11.300"},
      {{{885, "1"}}, 8.74f, -0.0038f, 885, "8.740"},
      {{{881, "1"}}, 5.02f, 0.0117f, 881, "5.020"},
      {{{690, "1"}}, -0.47f, -0.0186f, 690, "-0.470"},
      {{{886, "1"}, {469, "2"}, {674, "-12.5"}}, 2.0f, -0.0125f, 886, "2.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownEnthalpy);
    hb().clear();
    hb().expectDialog("893", c.typed);
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FLOAT_EQ(x->fBufferIonizationEnthalpy, c.enthalpy);
    EXPECT_FLOAT_EQ(x->fBufferIonizationHeatCapacity, c.heatCapacity);
    hb().expectDialog("893", {}, {plat::IDCANCEL});
    W().CmModifyExperiment(1);
    XTransferStruct& t = W().XPTransferStruct;
    for (const XField& f : XFields(t))
      if (f.id == 737 || f.id == 738 || f.id == 881 || f.id == 885 || f.id == 690 || f.id == 886)
        EXPECT_EQ(*f.sw, f.id == c.shownRadio ? 1u : 0u) << f.id;
    EXPECT_STREQ(t.menEdit, c.shownEnthalpy);
  }
  EXPECT_STREQ(W().XPTransferStruct.redirmenbotEdit, "-12.50");
  EXPECT_FALSE(Seen("Invalid"));
}

TEST_F(XpDialogKinds, ITCRatiosFollowTheTitrationMode) {
  CExperiment* x = PutITC(1);
  W();
  x->ITCsyringconc = 200;
  x->ITCsyingeconcIniRef = 200;
  const std::vector<std::pair<int, std::string>> ratios = {
      {902, "1.5"}, {163, "2.5"}, {903, "2"}, {165, "3"}, {904, "4"}};
  struct Case {
    int mode;
    float cToA, cToBSyringe, cToB, dToB, bToA;
    std::vector<const char*> says;
  } cases[] = {
      {894, 0, 0, 0, 0, 0, {}},  // B into A: no change of mode, no explanation
      {164, 0, 0, 2, 3, 0, {"for BCD mixture"}},
      {162, 1.5f, 2.5f, 0, 0, 0, {"for cell AC mixture", "for syringe BC mixture"}},
      {162, 1.5f, 2.5f, 0, 0, 0, {}},  // the same again: nothing said
      {896, 1.5f, 0, 0, 0, 0, {"for AC mixture"}},
      {899, 0, 0, 2, 0, 0, {"for BC mixture"}},
      {901, 0, 0, 0, 0, 4, {"for AB mixture"}},
      {939, 0, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto typed = ratios;
    typed.push_back({c.mode, "1"});
    hb().clear();
    hb().expectDialog("893", typed);
    for (std::size_t i = 0; i < c.says.size(); ++i) hb().expectMessageBox("ATTENTION", plat::IDOK);
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FLOAT_EQ(x->ITCTripleIniCtoARatio, c.cToA);
    EXPECT_FLOAT_EQ(x->ITCTripleIniCtoBSyringeRatio, c.cToBSyringe);
    EXPECT_FLOAT_EQ(x->ITCTripleIniCtoBRatio, c.cToB);
    EXPECT_FLOAT_EQ(x->ITCTripleIniDtoBRatio, c.dToB);
    EXPECT_FLOAT_EQ(x->ITCTripleIniBtoARatio, c.bToA);
    std::size_t said = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") {
        ASSERT_LT(said, c.says.size()) << e.text;
        EXPECT_NE(e.text.find(c.says[said]), std::string::npos) << e.text;
        ++said;
      }
    EXPECT_EQ(said, c.says.size());
  }
  EXPECT_TRUE(x->bITCTitrateCintoA);
  EXPECT_FALSE(x->bITCTitrateBintoA || x->bITCTitrateABintoC);
}

TEST_F(XpDialogKinds, ITCConcentrationsCorrectionsAndFractions) {
  CExperiment* x = PutITC(1);
  CExperiment* y = PutITC(2);
  W();
  // A syringe concentration of 0 asks for one: a cancelled prompt takes nothing of the entry
  // (no placeholder concentration makes the molar ratios); the one typed is taken.
  const float cell = x->ITCInicellconc;
  hb().expectDialog("893", {{678, "0"}, {676, "50"}});
  hb().expectInputCancel("ATTENTION");
  EXPECT_FALSE(W().ModifyExperiment(1));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(x->ITCsyringconc, 0.0f);
  EXPECT_FLOAT_EQ(x->ITCInicellconc, cell);
  EXPECT_FLOAT_EQ(x->ITCsyingeconcIniRef, 0.0f);
  hb().expectDialog("893", {{678, "0"}, {676, "50"}});
  hb().expectInput("ATTENTION", "120");
  EXPECT_TRUE(W().ModifyExperiment(1));
  EXPECT_FLOAT_EQ(x->ITCsyringconc, 120.0f);
  EXPECT_FLOAT_EQ(x->ITCInicellconc, 50.0f);
  EXPECT_FLOAT_EQ(x->ITCsyingeconcIniRef, 120.0f);
  // A correction factor at or below 0 is refused naming the field; fractions are limited to
  // 0..1; a changed cell concentration recalculates the molar ratios.
  hb().expectDialog("893", {{184, "0"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Input Error", plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_TRUE(Seen("cell corr. factor: 0 must be above 0"));
  x->bITCRecalcConcs = false;
  x->bITCStoredConcs = true;
  hb().expectDialog("893", {{473, "1.3"}, {474, "-0.2"}, {889, "0.4"},
                            {676, "60"}, {677, "1"}, {689, "0.5"}, {470, "0.8"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(x->ITCCellConcCorrFactor, 1.0f);
  EXPECT_FLOAT_EQ(x->ITCLocalIncompA, 1.0f);
  EXPECT_FLOAT_EQ(x->ITCLocalIncompB, 0.0f);
  EXPECT_FLOAT_EQ(x->ITCLocalIncompC, 0.4f);
  EXPECT_FLOAT_EQ(x->ITCLocalIncompD, 0.5f);
  EXPECT_FLOAT_EQ(x->ITCLocalMaxIncomp, 0.8f);
  EXPECT_TRUE(x->bITCRecalcConcs);
  EXPECT_FALSE(x->bITCStoredConcs);
  // A negative fraction D is refused by the dialog.
  hb().expectDialog("893", {{689, "-0.1"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Input Error", plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // Stored concentrations stay while nothing changes and the factors are 1.
  hb().expectDialog("893", {{677, "1"}});
  W().CmModifyExperiment(1);
  EXPECT_FALSE(x->bITCRecalcConcs);
  EXPECT_TRUE(x->bITCStoredConcs);
  // A factor other than 1 needs recalculated concentrations.
  hb().expectDialog("893", {{677, "1"}, {186, "1.2"}});
  W().CmModifyExperiment(1);
  EXPECT_TRUE(x->bITCRecalcConcs);
  EXPECT_FLOAT_EQ(x->ITCSyringConcCorrFactor, 1.2f);
  // A global cell correction: its factor becomes the shared one, which the other experiment
  // shows when its dialog opens.
  hb().expectDialog("893", {{177, "1"}, {180, "1"}, {184, "0.95"}});
  W().CmModifyExperiment(1);
  EXPECT_TRUE(x->bFitITCCellConcCorrGlobal);
  EXPECT_FALSE(x->bFitITCCellConcCorrLocal);
  EXPECT_FLOAT_EQ(GlobalITCCellConcCorrection, 0.95f);
  EXPECT_EQ(VaryGlobalITCCellConcCorrection, 1);
  y->bFitITCCellConcCorrGlobal = true;
  hb().expectDialog("893", {}, {plat::IDCANCEL});
  W().CmModifyExperiment(2);
  EXPECT_STREQ(W().XPTransferStruct.SpecChange3Edit, "0.950000");
  EXPECT_EQ(W().XPTransferStruct.VarySpecChange4Ch, 1u);
  EXPECT_FLOAT_EQ(y->ITCCellConcCorrFactor, 0.95f);
  // The other experiment still floats the shared factor when this one stops.
  hb().expectDialog("893", {{177, "0"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(VaryGlobalITCCellConcCorrection, 1);
  y->bFitITCCellConcCorrGlobal = false;
  hb().expectDialog("893", {});
  W().CmModifyExperiment(1);
  EXPECT_EQ(VaryGlobalITCCellConcCorrection, 0);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  GlobalITCCellConcCorrection = 1;
}

TEST_F(XpDialogKinds, ITCFirstEntryChecksTheNormalisation) {
  // Raw heats of a 200 µM syringe; 100 µM entered: the data say otherwise.
  CExperiment* x = PutITC(1, 200);
  W();
  ASSERT_EQ(x->ITCsyingeconcIniRef, 0.0f);
  hb().expectDialog("893", {{678, "100"}});
  hb().expectMessageBox("ERROR", plat::IDYES);
  hb().expectInput("ENTER TITRATION INFORMATION", "200");
  hb().expectInput("ENTER TITRATION INFORMATION", "150");
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(Seen("inconsistent with entered syringe concentration.\nSyringe concentration used to "
                   "normalize .dat data was 199.9") ||
              Seen("normalize .dat data was 200.0"));
  EXPECT_FLOAT_EQ(x->ITCsyingeconcIniRef, 200.0f);
  EXPECT_FLOAT_EQ(x->ITCsyringconc, 150.0f);
  EXPECT_FLOAT_EQ(x->ITCSyringConcCorrFactor, 1.0f);
  // The raw heats follow the reference concentration: the loaded normalised heats × 1e-6 × 200
  // × 10 µl; the plot's heats are then normalised to the revised concentration.
  for (int j = 1; j <= x->NDAT[1]; ++j) {
    EXPECT_NEAR(x->ppADataRef[1][j], (-10.0 + 0.5 * j) * 2e-3, 1e-6) << j;
    EXPECT_NEAR(x->ppAData[1][j], (-10.0 + 0.5 * j) * 200 / 150, 1e-4) << j;
  }

  // Within 5 %: no question. First and last injection disagreeing: no question either.
  struct Case { float syringe, firstRawFactor; const char* entered; } cases[] = {
      {200, 1, "196"}, {200, 0.5f, "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    RemoveAllData();
    CExperiment* y = PutITC(1, c.syringe, c.firstRawFactor);
    hb().clear();
    hb().expectDialog("893", {{678, c.entered}});
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    const float entered = std::stof(c.entered);
    EXPECT_FLOAT_EQ(y->ITCsyingeconcIniRef, entered);
    EXPECT_NEAR(y->ppADataRef[1][3], y->ppAData[1][3] * 1e-5 * entered, 1e-6);
  }
}

TEST_F(XpDialogKinds, ITCSaltModelFloatsTheLocalEnthalpy) {
  ModelScope model(&bHetABCGlobalITCSalt);
  CExperiment* x = PutITC(1);
  W();
  x->ITCsyringconc = 200;
  x->ITCsyingeconcIniRef = 200;
  hb().expectDialog("573", {{891, "1"}, {459, "-2.5"}, {458, "0.125"}, {463, "1"},
                            {673, "1"}, {479, "0.01"}, {460, "150"}, {477, "7.4"}, {187, "1"}});
  // Weighting asked for without confidence limits in the data is refused.
  hb().expectMessageBox("confidence limits", plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x->VarydeltaHapplocal, 1);
  EXPECT_EQ(x->FitITCLocalIncompD, 0);
  EXPECT_FLOAT_EQ(x->deltaHapplocal, -2.5f);
  EXPECT_FLOAT_EQ(x->ITCBaseline, 0.125f);
  EXPECT_TRUE(x->VaryITCBaseline);
  EXPECT_FALSE(x->blocalAutoVaryBaseline);
  EXPECT_EQ(x->FitITCBaselineSlope, 1);
  EXPECT_FLOAT_EQ(x->ITCBaselineSlope, 0.01f);
  EXPECT_FLOAT_EQ(x->fCosolventConc, 0.15f);
  EXPECT_FLOAT_EQ(x->fpH, 7.4f);
  EXPECT_FALSE(x->bWeightWithDataConfidenceLimit);
  EXPECT_EQ(iLINKMENBOTS[1], 1);
  // The lent switches are given back.
  EXPECT_EQ(W().XPTransferStruct.RedirSpecChange1Ch, 0u);
  EXPECT_EQ(W().XPTransferStruct.VarySpecChange1Ch, 0u);
}

}  // namespace

namespace {

// The ITC and surface-binding fields outside their quantities keep the dialog open with the
// field named; the value beside each refusal is taken.
TEST_F(XpDialogKinds, ItcAndSurfaceFieldsRefusedOutsideTheirQuantities) {
  struct Case {
    const char* templ;
    int field;
    const char* typed;
    const char* says;  // empty: taken
  } cases[] = {
      {"893", 676, "0", "cell conc [uM]: 0 must be from 1e-09 to 10000000"},
      {"893", 676, "-1", "cell conc [uM]: -1 must"},
      {"893", 676, "1e30", "cell conc [uM]: 1e+30 must"},
      {"893", 676, "50", ""},
      {"893", 678, "-1", "syringe conc [uM]: -1 must be 0 or from 1e-09 to 10000000"},
      {"893", 678, "200", ""},
      // The smallest float was taken as a concentration and a cell volume (the syringe's refused
      // only by the run, as "= 0"): the least are 1 fM and 1 µl.
      {"893", 676, "1e-45", "cell conc [uM]: 1e-45 must be from 1e-09 to 10000000"},
      {"893", 676, "1e-6", ""},
      {"893", 678, "1e-45", "syringe conc [uM]: 1e-45 must be 0 or from 1e-09 to 10000000"},
      {"893", 970, "1e-45", "cell volume [ul]: 1e-45 must be from 1 to 100000"},
      {"893", 970, "1", ""},
      {"893", 184, "1e30", "cell corr. factor: 1e+30 must be above 0 and at most 100"},
      {"893", 186, "0", "syringe corr. factor: 0 must"},
      {"893", 184, "1.05", ""},
      {"893", 477, "1e30", "pH: 1e+30 must be from 0 to 14"},
      {"893", 477, "15", "pH: 15 must"},
      {"893", 477, "7.4", ""},
      {"893", 736, "-300", "Temperature [C]: -300 must be above -273.15"},
      // The cell volume in ul: 0 was refused only by the run, 1e30 not at all.
      {"893", 970, "0", "cell volume [ul]: 0 must be from 1 to 100000"},
      {"893", 970, "1e30", "cell volume [ul]: 1e+30 must be from 1 to 100000"},
      {"893", 970, "1400", ""},
      {"937", 473, "0", "surface conc. A: 0 must be above 0"},
      {"937", 473, "-1", "surface conc. A: -1 must be above 0"},
      {"937", 473, "1e30", "surface conc. A: 1e+30 must be above 0"},
      {"937", 473, "2.5", ""},
  };
  W();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(c.field) + " = " + c.typed);
    RemoveAllData();
    CExperiment* x = std::string(c.templ) == "893" ? PutITC(1, 200) : PutIsotherm(1, SURFBIND);
    hb().clear();
    // A syringe concentration of 0 would be asked for by a prompt after OK.
    std::vector<std::pair<int, std::string>> typed = {{c.field, c.typed}};
    if (c.field != 678 && x->ExperimentType == ITC) typed.push_back({678, "200"});
    if (*c.says) {
      hb().expectDialog(c.templ, typed, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox("Input Error", plat::IDOK);
    } else {
      hb().expectDialog(c.templ, typed);
    }
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    if (*c.says) {
      EXPECT_TRUE(Seen(c.says));
      continue;
    }
    const float v = static_cast<float>(std::atof(c.typed));
    switch (c.field) {
      case 676: EXPECT_FLOAT_EQ(x->ITCInicellconc, v); break;
      case 678: EXPECT_FLOAT_EQ(x->ITCsyringconc, v); break;
      case 184: EXPECT_FLOAT_EQ(x->ITCCellConcCorrFactor, v); break;
      case 477: EXPECT_FLOAT_EQ(x->fpH, v); break;
      case 970: EXPECT_FLOAT_EQ(x->ITCcellvolume, v); break;
      case 473: EXPECT_FLOAT_EQ(x->xExtinctionCoeffA, v); break;
    }
  }
}

// Every number field of the titration dialog shows what it holds: a value in its range reopens
// with a text that reads back as that value and passes OK untouched. A cell of 2 fM (2e-9 µM)
// was shown as "0.000000", which OK refused as "cell conc [uM]: 0 must be from 1e-09 to
// 10000000"; a cell volume of 1.25 µl reopened as "1.2". Ordinary values keep their texts.
TEST_F(XpDialogKinds, TitrationFieldsReopenAsTheValueHeldAndPassOk) {
  struct Case {
    int field;
    const char* typed;
    const char* shown;  // the text the dialog opens with again
    float CExperiment::*held;
  } cases[] = {
      {676, "2e-9", "2e-09", &CExperiment::ITCInicellconc},
      {970, "1.25", "1.25", &CExperiment::ITCcellvolume},
      {477, "7.125", "7.125", &CExperiment::fpH},
      {676, "50", "50.000000", &CExperiment::ITCInicellconc},
      {477, "7.4", "7.40", &CExperiment::fpH},
  };
  W();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " = " + c.typed);
    RemoveAllData();
    CExperiment* x = PutITC(1);
    x->ITCsyringconc = x->ITCsyingeconcIniRef = 200;
    hb().clear();
    hb().expectDialog("893", {{c.field, c.typed}});
    W().CmModifyExperiment(1);
    const float v = static_cast<float>(std::atof(c.typed));
    ASSERT_FLOAT_EQ(x->*c.held, v);
    // Opened again and closed with OK, nothing typed.
    hb().clear();
    hb().expectDialog("893", {});
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FALSE(Seen("Invalid Entry")) << hb().transcript().back().text;
    EXPECT_EQ(x->*c.held, v);
    std::string shown;
    for (const auto& e : hb().transcript())
      if (e.kind == "dialog") {
        const std::string key = std::to_string(c.field) + "=";
        std::size_t at = e.text.find(key);
        while (at != std::string::npos && at != 0 && e.text[at - 1] != ' ') at = e.text.find(key, at + 1);
        if (at != std::string::npos) shown = e.text.substr(at + key.size(), e.text.find(';', at) - at - key.size());
      }
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace

// A two-site competition model runs a titration of two columns with C appended, its signal 0:
// beside a dark B the complexes of B and C have no signal whatever is typed for C, and OK
// refuses that as the run does. A B that shines is taken; once C is there (three columns), the
// signal typed for it counts.
TEST_F(XpDialogKinds, CompetitionModelCountsTheCItAppendsAsDark) {
  W();
  ModelScope model(&bHetABC2Site_comp);
  CExperiment* x = PutIsotherm(1, SPECTROSCOPY);
  ASSERT_EQ(x->PCIsoNComp, 2);
  x->xExtinctionCoeffA = 1e6f;
  x->xExtinctionCoeffB = 0.0f;
  hb().expectDialog("352", {{889, "1"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("\"component B\" (0) + \"component C\" (0): the sum of component extinction coeffs of every "
                        "complex must not be zero",
                        plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(Seen("this titration has no C: the run appends C's concentrations and its signal as 0"));
  EXPECT_FLOAT_EQ(x->xExtinctionCoeffC, 0.0f);
  hb().expectDialog("352", {{474, "2"}});
  W().CmModifyExperiment(1);
  EXPECT_FLOAT_EQ(x->xExtinctionCoeffB, 2.0f);
  x->ExpandComponentCIsZero();
  hb().expectDialog("352", {{474, "0"}, {889, "1"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(x->xExtinctionCoeffB, 0.0f);
  EXPECT_FLOAT_EQ(x->xExtinctionCoeffC, 1.0f);
}
