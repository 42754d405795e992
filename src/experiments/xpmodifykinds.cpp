// Kind steps of the experiment dialog for DLS, isotherm, surface-binding, SPR-competition,
// spectroscopy and anisotropy experiments.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpmodifykinds.h"
#include "kit/sounds.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// Holds a copy of one text field while that field is lent out. N is deduced from the array, so
// saving or restoring a field of another size does not compile, and all N bytes are copied, not
// just those up to the terminator.
template <std::size_t N>
struct SavedText {
  char text[N] = {};
  void Save(const char (&src)[N]) { std::memcpy(text, src, N); }
  void Restore(char (&dst)[N]) const { std::memcpy(dst, text, N); }
};

// A spectral-change link number names an occupied slot of an experiment of the same type.
bool ValidSpectralLink(int j, const CExperiment& e) {
  // The validity test must come first: it guards the index into ppAllExperiments, which would
  // otherwise be used with whatever number the user typed.
  return IsValidExperimentLink(j) && ppAllExperiments[j]->ExperimentType == e.ExperimentType;
}

// The link is kept as the experiment's own; the box names the field whose number it was.
void RefuseSpectralLink(ZEZIWindow* w, const char* field, int j) {
  // A text that names no slot arrives here as 0, so the box then reads, for example, "link to xp:
  // invalid redirection of spectral changes (0 is no loaded experiment of this kind)".
  const std::string text = std::string(field) + ": invalid redirection of spectral changes (" + std::to_string(j) +
                           " is no loaded experiment of this kind)";
  w->MessageBox(text.c_str(), "ATTENTION", plat::MB_OK);
}

// ---- DLS (694) ----
class DLSKind : public XpDialogKind {
 public:
  // Lends the pathlength field to the coherence areas and the two Gilbert switches to the choice
  // between field and intensity autocorrelation; exactly one of the two is set on opening.
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int) override {
    path_.Save(t.pathlengthEdit);
    // The last argument is false because this value is held as a double; ReadBack accordingly uses
    // D instead of F.
    XpPutHeld(t.pathlengthEdit, "%f", e.DLSCoherenceAreas, false);
    t.GilbertPopCh = e.bIsFieldACF ? 1 : 0;
    t.GilbertSwCh = e.bIsFieldACF ? 0 : 1;
  }
  void ReadBack(ZEZIWindow*, XTransferStruct& t, const XpReadBack& rb, CExperiment& e,
                int) override {
    e.DLSCoherenceAreas = rb.D(t.pathlengthEdit, e.DLSCoherenceAreas);
    // The amplitude borrows the pathlength field: the experiment keeps its own pathlength.
    path_.Restore(t.pathlengthEdit);
    // Data are converted only when the choice differs from the form they are stored in. The else
    // keeps a second conversion from undoing the first within the same OK.
    if (e.bIsFieldACF && t.GilbertSwCh) e.XpDLSConvertFieldToIntensityAutocorrelation();
    else if (!e.bIsFieldACF && t.GilbertPopCh) e.XpDLSConvertIntensityToFieldAutocorrelation();
    // Cleared only after the conversion test above has read them.
    t.GilbertSwCh = t.GilbertPopCh = 0;
  }

 private:
  SavedText<20> path_;
};

// ---- Isotherm (695) ----
class IsothermKind : public XpDialogKind {
 public:
  // Each borrowed switch or text is copied to a member before it is overwritten. A newly lent
  // field needs three matching places: the save here, the fill below, and the restore in ReadBack.
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int x) override {
    logUnits_ = e.bPlotIsothermInLogUnits;
    t.baselineCh = e.bPlotIsothermInLogUnits;
    varyMen_ = t.VaryMenCh;
    t.VaryMenCh = e.bConcCorrectionLocalAllowed;
    rotor_.Save(t.rotorEdit);
    men_.Save(t.menEdit);
    bot_.Save(t.botEdit);
    dToB_.Save(t.ITCTripleIniDtoBRatioEdit);
    varyBot_ = t.VaryBotCh;
    ri_ = t.RINoiseCh;
    ti_ = t.TINoiseCh;
    slow_ = t.ITCTitrateBCintoACh;
    link1_ = t.RedirSpecChange1Ch;
    link2_ = t.RedirSpecChange2Ch;
    stretchMC_ = t.corrStretchMCCh;
    const int own = e.iExperimentNumber;
    // Quench factors use slot 1 of the experiment's link row. A link to another experiment sets
    // the redirect switch and shows that number; otherwise the own number is shown and the switch
    // stays off.
    if (e.DataType == SWLIMITSISOTHERM && e.bXpWithQuenchFactors) {
      t.corrStretchMCCh = 1;
      t.RedirSpecChange2Ch = ppiLINKSPECCHANGES[x][1] != own ? 1 : 0;
      XpPut(t.ITCTripleIniDtoBRatioEdit, "%d", ppiLINKSPECCHANGES[x][1]);
    } else {
      t.corrStretchMCCh = 0;
      t.RedirSpecChange2Ch = 0;
      XpPut(t.ITCTripleIniDtoBRatioEdit, "%d", own);
    }
    XpPutHeld(t.rotorEdit, "%f", e.xExtinctionCoeffD);
    t.VaryBotCh = e.bVaryExtinctionCoeffD;
    t.RINoiseCh = e.DataType == SWLIMITSISOTHERM ? 1 : 0;
    if (t.RINoiseCh) t.SwComplexIsoCh = 0;
    XpPutHeld(t.menEdit, "%f", e.SWLIMITSISOTHERMsmin);
    XpPutHeld(t.botEdit, "%f", e.SWLIMITSISOTHERMsmax);
    t.ITCTitrateBCintoACh = e.SWLIMITSISOTHERMslow;
    t.RedirSpecChange1Ch = e.SWLIMITSISOTHERMfast;
    // Changes the experiment itself, not the dialog record, so the flag stays cleared even when
    // the dialog is cancelled.
    if (e.DataType != SWLIMITSISOTHERM) e.SWLIMITSISOTHERMsignaliso = false;
    t.TINoiseCh = e.SWLIMITSISOTHERMsignaliso;
  }

  // Works in a fixed order: take the values out of the borrowed fields first, then put the saved
  // contents back. Restoring a field earlier would make the step read the saved content as if it
  // were the user's entry.
  void ReadBack(ZEZIWindow* w, XTransferStruct& t, const XpReadBack& rb, CExperiment& e,
                int x) override {
    e.xExtinctionCoeffD = rb.F(t.rotorEdit, e.xExtinctionCoeffD);
    e.bVaryExtinctionCoeffD = t.VaryBotCh;
    if (t.RINoiseCh) e.DataType = SWLIMITSISOTHERM;
    // Evaluated after the switch may have changed DataType, so an isotherm turned into this type
    // in the same dialog already gets its signal and quench-factor settings.
    const bool limits = e.DataType == SWLIMITSISOTHERM;
    e.SWLIMITSISOTHERMsignaliso = limits && t.TINoiseCh;
    e.SWLIMITSISOTHERMsmin = rb.F(t.menEdit, e.SWLIMITSISOTHERMsmin);
    e.SWLIMITSISOTHERMsmax = rb.F(t.botEdit, e.SWLIMITSISOTHERMsmax);
    e.SWLIMITSISOTHERMfast = t.RedirSpecChange1Ch;
    // Derived from the fast switch rather than read from its own, so exactly one of the two flags
    // is set whatever the dialog returned.
    e.SWLIMITSISOTHERMslow = !e.SWLIMITSISOTHERMfast;
    // These three texts were read above and can go back now; the link text and its two switches
    // are still needed by the quench-factor block and follow after it.
    rotor_.Restore(t.rotorEdit);
    men_.Restore(t.menEdit);
    bot_.Restore(t.botEdit);
    t.VaryBotCh = varyBot_;
    t.RINoiseCh = ri_;
    t.TINoiseCh = ti_;
    t.ITCTitrateBCintoACh = slow_;
    t.RedirSpecChange1Ch = link1_;
    if (limits && t.corrStretchMCCh) {
      // The arrays are created only when quench factors are being turned on and none exist yet, so
      // existing spectral changes are kept.
      if (!e.bXpWithQuenchFactors && !e.pSpectralChanges) e.InitializeSpectralChangeArrays();
      e.bXpWithQuenchFactors = true;
      // Starts from the own number, which means "not linked". An unset redirect switch or a
      // refused number therefore both end with the experiment using its own factors.
      int link = e.iExperimentNumber;
      if (t.RedirSpecChange2Ch) {
        const int j = XpLinkNumber(t.ITCTripleIniDtoBRatioEdit);
        if (IsValidExperimentLink(j)) link = j;
        else RefuseSpectralLink(w, "redirect quench-factor", j);
      }
      ppiLINKSPECCHANGES[x][1] = link;
    } else {
      e.bXpWithQuenchFactors = false;
    }
    dToB_.Restore(t.ITCTripleIniDtoBRatioEdit);
    t.RedirSpecChange2Ch = link2_;
    t.corrStretchMCCh = stretchMC_;
    e.bConcCorrectionLocalAllowed = t.VaryMenCh;
    t.VaryMenCh = varyMen_;
    e.bPlotIsothermInLogUnits = t.baselineCh;
    // The plots are redrawn only if the axis choice differs from the one noted when the dialog was
    // filled.
    if (e.bPlotIsothermInLogUnits != logUnits_) XpRedrawPlots(w, e);
  }

 private:
  bool logUnits_ = false;
  std::uint32_t varyMen_ = 0, varyBot_ = 0, ri_ = 0, ti_ = 0, slow_ = 0, link1_ = 0, link2_ = 0,
                stretchMC_ = 0;
  // The size 20 must equal that of the record's fields, since Save and Restore take arrays of
  // exactly this length.
  SavedText<20> rotor_, men_, bot_, dToB_;
};

// ---- Surface binding (937) ----
class SurfaceBindingKind : public XpDialogKind {
 public:
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int) override {
    logUnits_ = e.bPlotIsothermInLogUnits;
    t.baselineCh = e.bPlotIsothermInLogUnits;
    t.RINoiseCh = e.blocalAutoVaryBaseline;
  }
  // Turning the baseline switch off also resets the baseline to zero; leaving it on keeps the
  // current value, to be varied from there.
  void ReadBack(ZEZIWindow* w, XTransferStruct& t, const XpReadBack&, CExperiment& e,
                int) override {
    if (t.RINoiseCh) {
      e.blocalAutoVaryBaseline = true;
    } else {
      e.xBaseline = 0.0f;
      e.blocalAutoVaryBaseline = false;
    }
    e.bPlotIsothermInLogUnits = t.baselineCh;
    if (e.bPlotIsothermInLogUnits != logUnits_) XpRedrawPlots(w, e);
  }

 private:
  bool logUnits_ = false;
};

// ---- SPR competition (168) ----
// "plot in log units" edits the logarithmic axis of the competition plots (as in the isotherm
// and surface-binding templates); the baseline of these experiments stays off.
class SPRCompetitionKind : public XpDialogKind {
 public:
  // The baseline is switched off on the experiment before the dialog opens, so this holds after
  // Cancel too. The else chain sets at most one of the three species switches, A before B before
  // C.
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int) override {
    e.xBaseline = 0.0f;
    e.blocalAutoVaryBaseline = false;
    t.SwIsoCh = t.MwIsoCh = t.PCIsoCh = 0;
    if (e.SurfCompBindFreeA) t.SwIsoCh = 1;
    else if (e.SurfCompBindFreeB) t.MwIsoCh = 1;
    else if (e.SurfCompBindFreeC) t.PCIsoCh = 1;
    logUnits_ = e.bPlotIsothermInLogUnits;
    t.baselineCh = e.bPlotIsothermInLogUnits;
  }
  void ReadBack(ZEZIWindow* w, XTransferStruct& t, const XpReadBack&, CExperiment& e,
                int) override {
    // With no switch set, the stored choice stays. Otherwise exactly one flag results, with the
    // same precedence as on filling: SwIsoCh and MwIsoCh both set give A true, B and C false.
    if (t.SwIsoCh || t.MwIsoCh || t.PCIsoCh) {
      e.SurfCompBindFreeA = t.SwIsoCh;
      e.SurfCompBindFreeB = !t.SwIsoCh && t.MwIsoCh;
      e.SurfCompBindFreeC = !t.SwIsoCh && !t.MwIsoCh && t.PCIsoCh;
    }
    e.bPlotIsothermInLogUnits = t.baselineCh;
    if (e.bPlotIsothermInLogUnits != logUnits_) XpRedrawPlots(w, e);
  }

 private:
  bool logUnits_ = false;
};

// ---- Spectroscopy and anisotropy (18 templates) ----
// The four fields of spectral-change row k (1..8).
using Text20 = char (XTransferStruct::*)[20];
using Switch = std::uint32_t XTransferStruct::*;
// Pointers to members let one loop reach the separately named fields of the record. Entry k must
// mean the same row in all four tables; entry 0 is null and must not be dereferenced, so loops
// start at 1.
constexpr Switch kVary[9] = {nullptr, &XTransferStruct::VarySpecChange1Ch,
                             &XTransferStruct::VarySpecChange2Ch, &XTransferStruct::VarySpecChange3Ch,
                             &XTransferStruct::VarySpecChange4Ch, &XTransferStruct::VarySpecChange5Ch,
                             &XTransferStruct::VarySpecChange6Ch, &XTransferStruct::VarySpecChange7Ch,
                             &XTransferStruct::VarySpecChange8Ch};
constexpr Text20 kValue[9] = {nullptr, &XTransferStruct::SpecChange1Edit,
                              &XTransferStruct::SpecChange2Edit, &XTransferStruct::SpecChange3Edit,
                              &XTransferStruct::SpecChange4Edit, &XTransferStruct::SpecChange5Edit,
                              &XTransferStruct::SpecChange6Edit, &XTransferStruct::SpecChange7Edit,
                              &XTransferStruct::SpecChange8Edit};
constexpr Switch kLink[9] = {nullptr, &XTransferStruct::RedirSpecChange1Ch,
                             &XTransferStruct::RedirSpecChange2Ch, &XTransferStruct::RedirSpecChange3Ch,
                             &XTransferStruct::RedirSpecChange4Ch, &XTransferStruct::RedirSpecChange5Ch,
                             &XTransferStruct::RedirSpecChange6Ch, &XTransferStruct::RedirSpecChange7Ch,
                             &XTransferStruct::RedirSpecChange8Ch};
constexpr Text20 kLinkText[9] = {
    nullptr, &XTransferStruct::RedirSpecChange1Edit, &XTransferStruct::RedirSpecChange2Edit,
    &XTransferStruct::RedirSpecChange3Edit, &XTransferStruct::RedirSpecChange4Edit,
    &XTransferStruct::RedirSpecChange5Edit, &XTransferStruct::RedirSpecChange6Edit,
    &XTransferStruct::RedirSpecChange7Edit, &XTransferStruct::RedirSpecChange8Edit};

// The changes shown relative to another one under the selected model: {change, base}.
std::vector<std::pair<int, int>> RelativeChanges() {
  // A base (1, 4 or 7) is never itself a dependent change in another pair, so the pairs can be
  // handled in any order. Keep this when adding a model, or ReadBack would multiply by a base that
  // is not final.
  std::vector<std::pair<int, int>> r;
  if (bHetABC2Site_indep) r.push_back({3, 1});
  if (bHetABC2Site_comp || bHetABC2Site_comp2) {
    r.push_back({2, 1});
    r.push_back({5, 4});
  }
  if (bHetABC2Site_comp2) r.push_back({8, 7});
  return r;
}

// The tables above have one more entry than this, for the unused index 0; raising it needs longer
// tables.
constexpr int kSpectralRows = 8;

// Shows eight rows of spectral changes, some as ratios to a base row, but stores absolute values.
// Prepare divides by the base and ReadBack multiplies again.
class SpectralKind : public XpDialogKind {
 public:
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int x) override {
    // One missing array is enough to set them up; the code below indexes them without further
    // checks.
    if (!e.pSpectralChanges || !e.piFitSpectralChanges || !e.LocalAnisotropySpecies ||
        !e.pFitLocalAnisotropySpecies)
      e.InitializeSpectralChangeArrays();
    t.TINoiseCh = !e.bDataIsOriginal;
    for (int k = 1; k <= kSpectralRows; ++k) {
      t.*kVary[k] = e.piFitSpectralChanges[k] != 0;
      XpPutHeld(t.*kValue[k], "%.3e", e.pSpectralChanges[k]);
      if (ppiLINKSPECCHANGES[x][k] != x) {
        t.*kLink[k] = 1;
        XpPut(t.*kLinkText[k], "%d", ppiLINKSPECCHANGES[x][k]);
      }
    }
    // Overwrites the absolute text written by the loop above. With a base of 20000 and a change of
    // 30000 the field shows 1.500e+00; with a base of zero there is no ratio and the absolute
    // value stays visible.
    for (const auto& [k, base] : RelativeChanges())
      if (e.pSpectralChanges[base] != 0.0f)
        XpPut(t.*kValue[k], "%.3e", e.pSpectralChanges[k] / e.pSpectralChanges[base]);
    // Kept on Cancel.
    e.xBaseline = 0.0f;
    e.blocalAutoVaryBaseline = false;
    t.SwIsoCh = t.MwIsoCh = 0;
    t.baselineCh = e.bNormalizeSpectroscopyData;
    // Remembered so that ReadBack interprets the borrowed fields by the same decision that filled
    // them.
    monoDimer_ = e.ExperimentType == ANISOTROPY && bMonoDimer;
    if (monoDimer_) {
      t.VaryMenCh = e.bLocalAnisotropySpecies;
      XpPutHeld(t.concfacEdit, "%.4f", e.LocalAnisotropySpecies[1]);
      t.RINoiseCh = e.pFitLocalAnisotropySpecies[1] != 0;
      XpPutHeld(t.weightsEdit, "%.4f", e.LocalAnisotropySpecies[2]);
      t.VaryBotCh = e.pFitLocalAnisotropySpecies[2] != 0;
    }
  }

  void ReadBack(ZEZIWindow* w, XTransferStruct& t, const XpReadBack& rb, CExperiment& e,
                int x) override {
    if (monoDimer_) {
      e.bLocalAnisotropySpecies = t.VaryMenCh;
      e.LocalAnisotropySpecies[1] = rb.F(t.concfacEdit, e.LocalAnisotropySpecies[1]);
      e.pFitLocalAnisotropySpecies[1] = t.RINoiseCh ? 1 : 0;
      e.LocalAnisotropySpecies[2] = rb.F(t.weightsEdit, e.LocalAnisotropySpecies[2]);
      e.pFitLocalAnisotropySpecies[2] = t.VaryBotCh ? 1 : 0;
      // The borrowed switches and texts are cleared here rather than restored, after their values
      // have been stored.
      t.VaryMenCh = t.RINoiseCh = t.VaryBotCh = 0;
      XpPut(t.concfacEdit, "0");
      XpPut(t.weightsEdit, "0");
    }
    e.bNormalizeSpectroscopyData = t.baselineCh;
    // The values as stored before, to keep an untouched value (and an untouched ratio) exact.
    float before[kSpectralRows + 1];
    bool touched[kSpectralRows + 1] = {};
    for (int k = 1; k <= kSpectralRows; ++k) {
      // The old value must be noted before it is overwritten below, because an untouched ratio is
      // rebuilt from it.
      before[k] = e.pSpectralChanges[k];
      touched[k] = rb.Touched(t.*kValue[k]);
      e.piFitSpectralChanges[k] = t.*kVary[k] ? 1 : 0;
      e.pSpectralChanges[k] = rb.F(t.*kValue[k], e.pSpectralChanges[k]);
    }
    for (const auto& [k, base] : RelativeChanges()) {
      // If neither field was edited, the absolute value is already right; multiplying it by the
      // base would scale it a second time.
      if (!touched[k] && !touched[base]) continue;  // as stored
      // The ratio as shown (exact when its field was left alone).
      float ratio = e.pSpectralChanges[k];
      // Takes the ratio from the stored numbers, not from the four digits shown. With 30000 over
      // 20000 stored and the base retyped as 40000, the ratio 1.5 is kept and the change becomes
      // 60000.
      if (!touched[k] && before[base] != 0.0f) ratio = before[k] / before[base];
      const float b = e.pSpectralChanges[base];
      // With a base of zero the entry is stored as it stands, matching Prepare, which shows the
      // absolute value in that case.
      e.pSpectralChanges[k] = b != 0.0f ? b * ratio : ratio;
    }
    // Runs after the ratios are resolved, since these two rows would otherwise be filled again
    // from their bases.
    if (bHetABC2Site_compMACRO) {
      e.pSpectralChanges[2] = e.pSpectralChanges[5] = 0.0f;
      e.piFitSpectralChanges[2] = e.piFitSpectralChanges[5] = 0;
    }
    for (int k = 1; k <= kSpectralRows; ++k) {
      // Each row first points back to its own experiment, so an unset switch removes an old link
      // and a refused number leaves none behind.
      ppiLINKSPECCHANGES[x][k] = x;
      if (!(t.*kLink[k])) continue;
      const int j = XpLinkNumber(t.*kLinkText[k]);
      if (ValidSpectralLink(j, e)) {
        ppiLINKSPECCHANGES[x][k] = j;
        // An accepted link also marks the row as fitted, overriding the vary switch read above.
        e.piFitSpectralChanges[k] = 1;
      } else {
        RefuseSpectralLink(w, "link to xp", j);
      }
    }
  }

 private:
  bool monoDimer_ = false;
};

}  // namespace

// The experiment type alone decides; the id is accepted but not used. Types not listed give null,
// which callers must expect.
std::unique_ptr<XpDialogKind> MakeOtherMethodKind(int id, const CExperiment& e) {
  switch (e.ExperimentType) {
    case DLS: return std::make_unique<DLSKind>();
    case ISOTHERM: return std::make_unique<IsothermKind>();
    case SURFBIND: return std::make_unique<SurfaceBindingKind>();
    case SPRSOLCOMP: return std::make_unique<SPRCompetitionKind>();
    case SPECTROSCOPY: case ANISOTROPY: return std::make_unique<SpectralKind>();
    default: break;
  }
  (void)id;
  return nullptr;
}

void IsothermBufferNote(ZEZIWindow* w, CExperiment& e, int x) {
  if (e.bBufferStandardConditionsWarned) return;
  char buf[1200];
  // One of the two at its standard value is enough for this branch: a changed density with the
  // viscosity still standard counts as corrections off. The comparison is exact, so a slightly
  // different number counts as changed.
  if (e.fBufferDensity == STANDARDDENSITY || e.fBufferViscosity == STANDARDVISCOSITY) {
    PlaySoundAcknowledge();
    std::snprintf(
        buf, sizeof buf,
        "density and/or viscosity left at standard conditions in xp#%d - THIS SWITCHES OFF "
        "CORRECTIONS!! \n\nIf global parameter box contains parameters at standard conditions "
        "(as they should), \nthen with the current settings either the experimental isotherm "
        "data must have been collected under these standard conditions, \nor already be "
        "corrected externally to standard conditions.\n\n(Alternatively, with corrections "
        "switched off, both global parameters AND isotherm data may be experimental,\nbut that "
        "does not allow global analysis of different buffer conditions.)",
        x);
    w->MessageBox(buf, "ATTENTION", plat::MB_OK);
  } else {
    std::snprintf(buf, sizeof buf,
                  "Note - buffer corrections switched ON in xp#%d. \n\nGlobal parameter box "
                  "should contain parameters at standard conditions,\nand the isotherm data "
                  "should be uncorrected under experimental conditions.\n\nThis is the standard "
                  "setting, and allows global fitting\n of data collected under different "
                  "conditions.",
                  x);
    w->MessageBox(buf, "CONFIRM", plat::MB_OK);
  }
  // Set after either message, so later calls for this experiment return at once, even if its
  // buffer values have changed since.
  e.bBufferStandardConditionsWarned = true;
}
