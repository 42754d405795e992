// The ITC kind of the experiment dialog: titration set-up, concentrations and their correction
// factors, the cell volume, the concentration mode, local incompetent fractions, baseline and
// buffer, and the check of a first syringe concentration against the loaded normalisation.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "experiments/xpcollection.h"
#include "experiments/xpmodifykinds.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// The buffers of the ionisation radios: enthalpy (kcal/mol) and heat capacity (kcal/(K mol)),
// in the order they are recognised.
struct Buffer {
  // A pointer to member lets the same rows light the radio when filling and find the lit one when
  // reading back.
  std::uint32_t XTransferStruct::*radio;
  float enthalpy, heatCapacity;
};
// The radios are borrowed from data-kind and stretch switches of the other dialogs. The enthalpies
// lie much further apart than the tolerance of 0.001 used for matching, so a stored pair fits one
// row at most; a new row must keep that distance.
constexpr Buffer kBuffers[] = {
    {&XTransferStruct::SwIsoCh, 1.22f, -0.045f},          // PBS
    {&XTransferStruct::MwIsoCh, 11.3f, -0.0067f},         // TRIS
    {&XTransferStruct::GilbertSwCh, 8.74f, -0.0038f},     // imidazole
    {&XTransferStruct::PCIsoCh, 5.02f, 0.0117f},          // HEPES
    {&XTransferStruct::corrStretchTICh, -0.47f, -0.0186f},  // cacodylate
};
// Lit when the stored pair matches no row. While it is on, the typed enthalpy and heat capacity
// count instead of a row's.
constexpr std::uint32_t XTransferStruct::*kOtherBuffer = &XTransferStruct::GilbertPopCh;

// The fourteen titration configurations: radio and experiment flag.
struct Titration {
  std::uint32_t XTransferStruct::*radio;
  bool CExperiment::*flag;
};
// Filling, reading back and the test for a changed configuration all walk this table, so radio and
// flag cannot drift apart between them. A new configuration also needs a decision in SecondPart on
// which mixture ratios it keeps.
constexpr Titration kTitrations[] = {
    {&XTransferStruct::ITCTitrateBintoACh, &CExperiment::bITCTitrateBintoA},
    {&XTransferStruct::ITCTitrateAintoBCh, &CExperiment::bITCTitrateAintoB},
    {&XTransferStruct::ITCTitrateBintoACCh, &CExperiment::bITCTitrateBintoAC},
    {&XTransferStruct::ITCTitrateACintoBCh, &CExperiment::bITCTitrateACintoB},
    {&XTransferStruct::ITCTitrateBCintoACh, &CExperiment::bITCTitrateBCintoA},
    {&XTransferStruct::ITCTitrateAintoBCCh, &CExperiment::bITCTitrateAintoBC},
    {&XTransferStruct::ITCTitrateAintoBCDCh, &CExperiment::bITCTitrateAintoBCD},
    {&XTransferStruct::ITCTitrateCintoABCh, &CExperiment::bITCTitrateCintoAB},
    {&XTransferStruct::ITCTitrateABintoCCh, &CExperiment::bITCTitrateABintoC},
    {&XTransferStruct::ITCTitrateAintoCCh, &CExperiment::bITCTitrateAintoC},
    {&XTransferStruct::ITCTitrateCintoACh, &CExperiment::bITCTitrateCintoA},
    {&XTransferStruct::ITCTitrateBintoCCh, &CExperiment::bITCTitrateBintoC},
    {&XTransferStruct::ITCTitrateCintoBCh, &CExperiment::bITCTitrateCintoB},
    {&XTransferStruct::ITCTitrateBCintoACCh, &CExperiment::bITCTitrateBCintoAC},
};
constexpr int kTitrationCount = sizeof kTitrations / sizeof kTitrations[0];

// Limits a fraction to 0 through 1: -0.2 becomes 0 and 1.3 becomes 1.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// What a text shown as 1000 × a float reads back as (Scaled with 1000).
double ThousandthReadBack(double v) { return static_cast<float>(v / 1000.0f); }

// A value shown scaled (`scale` × stored): the stored value when its text was left alone.
template <std::size_t N>
float Scaled(const XpReadBack& rb, const char (&text)[N], float stored, float scale) {
  // With a scale of 1000 a typed 150 is stored as 0.15. An untouched text returns the stored float
  // itself and so avoids a rounding through the shown digits.
  return rb.Touched(text) ? static_cast<float>(XpFieldNumber(text) / scale) : stored;
}

void Attention(ZEZIWindow* w, const char* text) { w->MessageBox(text, "ATTENTION", plat::MB_OK); }

// Handles the ITC values that need a check, a prompt or a recalculation. Prepare runs before the
// dialog and ReadBack after it, on the same object, which holds the former configuration and the
// borrowed switches in between. The plainer fields are covered by ITCGeneralFilling and
// ITCCommonReadBack.
class ITCKind : public XpDialogKind {
 public:
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int) override {
    // The configuration before the edit, in table order; SecondPart compares with it to decide
    // whether its notices are due.
    for (int i = 0; i < kTitrationCount; ++i) titration_[i] = e.*kTitrations[i].flag;
    varyMen_ = t.VaryMenCh;
    t.VaryMenCh = e.bITCUnmixedNeck;
    // On the experiment before the dialog opens (kept on Cancel).
    if (e.bFitITCCellConcCorrGlobal) e.ITCCellConcCorrFactor = GlobalITCCellConcCorrection;
    // An experiment that takes part in the global correction shows the shared factor, not the one
    // it last held.
    if (e.bFitITCSyringConcCorrGlobal) e.ITCSyringConcCorrFactor = GlobalITCSyringConcCorrection;
    XpPutHeld(t.SpecChange3Edit, "%.6f", e.ITCCellConcCorrFactor);
    XpPutHeld(t.SpecChange5Edit, "%.6f", e.ITCSyringConcCorrFactor);
    XpPut(t.SpecChange6Edit, "0");
    std::uint32_t* sw[6] = {&t.VarySpecChange1Ch, &t.VarySpecChange2Ch, &t.VarySpecChange3Ch,
                            &t.VarySpecChange4Ch, &t.VarySpecChange5Ch, &t.VarySpecChange6Ch};
    // The six switches belong to other dialogs; their states are set aside and cleared so that
    // only the correction choices light them below.
    for (int k = 0; k < 6; ++k) {
      spectral_[k] = *sw[k];
      *sw[k] = 0;
    }
    // Switch 1 says that the cell correction is fitted, 3 that it is local, 4 that it is global.
    // Local wins if both flags are set.
    if (e.bFitITCCellConcCorrLocal) t.VarySpecChange1Ch = t.VarySpecChange3Ch = 1;
    else if (e.bFitITCCellConcCorrGlobal) t.VarySpecChange1Ch = t.VarySpecChange4Ch = 1;
    // The same scheme for the syringe: 2 for fitted, 5 for local, 6 for global.
    if (e.bFitITCSyringConcCorrLocal) t.VarySpecChange2Ch = t.VarySpecChange5Ch = 1;
    else if (e.bFitITCSyringConcCorrGlobal) t.VarySpecChange2Ch = t.VarySpecChange6Ch = 1;
    link1_ = t.RedirSpecChange1Ch;
    t.RedirSpecChange1Ch = e.bWeightWithDataConfidenceLimit;
  }

  // SecondPart is skipped when no syringe concentration was given; ModifyExperiment then sees the
  // cancelled flag and stops.
  void ReadBack(ZEZIWindow* w, XTransferStruct& t, const XpReadBack& rb, CExperiment& e,
                int) override {
    if (!FirstPart(w, t, rb, e)) return;
    SecondPart(w, t, rb, e);
  }

 private:
  // False when the syringe concentration it must have was not entered.
  bool FirstPart(ZEZIWindow* w, XTransferStruct& t, const XpReadBack& rb, CExperiment& e) {
    e.bWeightWithDataConfidenceLimit = t.RedirSpecChange1Ch;
    t.RedirSpecChange1Ch = link1_;
    e.ITCCellConcCorrFactor = rb.F(t.SpecChange3Edit, e.ITCCellConcCorrFactor);
    // Written as a negated comparison so that a NaN is caught along with zero and negative
    // factors.
    if (!(e.ITCCellConcCorrFactor > 0.0f)) {
      Attention(w, "Invalid Cell Concentration Correction Factor -> setting to 1.0");
      e.ITCCellConcCorrFactor = 1.0f;
    }
    e.ITCSyringConcCorrFactor = rb.F(t.SpecChange5Edit, e.ITCSyringConcCorrFactor);
    if (!(e.ITCSyringConcCorrFactor > 0.0f)) {
      Attention(w, "Invalid Syringe Concentration Correction Factor -> setting to 1.0");
      e.ITCSyringConcCorrFactor = 1.0f;
    }
    // A titration needs its syringe concentration: without one (a Cancel) the entry is not
    // taken, rather than a placeholder that would make every molar ratio wrong.
    if (rb.F(t.redirextBEdit, e.ITCsyringconc) == 0.0f) {
      float v = 1.0f;
      if (!AskNumber(NumberPrompt::ItcSyringeConcentration, &v, 1.0f, true,
                     "enter syringe concentration > 0 (micromolar)", "ATTENTION")) {
        cancelled = true;
        return false;
      }
      // The answer goes back into the text field because the concentration is read from there
      // further down, for a first entry and a later one alike.
      XpPutHeld(t.redirextBEdit, "%.5f", v);
    }
    // A fit choice counts only when the main switch and its local or global partner are both lit;
    // a partner left on under a main switch turned off has no effect.
    e.bFitITCCellConcCorrLocal = t.VarySpecChange1Ch && t.VarySpecChange3Ch;
    e.bFitITCCellConcCorrGlobal = t.VarySpecChange1Ch && t.VarySpecChange4Ch;
    e.bFitITCSyringConcCorrLocal = t.VarySpecChange2Ch && t.VarySpecChange5Ch;
    e.bFitITCSyringConcCorrGlobal = t.VarySpecChange2Ch && t.VarySpecChange6Ch;
    // The loop meets this experiment too, with its flags already updated, so leaving the global
    // group is taken into account. Empty slots and other methods are skipped.
    bool anyCellGlobal = false, anySyringeGlobal = false;
    for (int i = 1; i <= iMaxExp; ++i) {
      const CExperiment* o = ppAllExperiments[i];
      if (!o || o->ExperimentType != ITC) continue;
      anyCellGlobal = anyCellGlobal || o->bFitITCCellConcCorrGlobal;
      anySyringeGlobal = anySyringeGlobal || o->bFitITCSyringConcCorrGlobal;
    }
    // A member of the global group passes its factor on as the shared one. For a non-member the
    // global fit stays on only while another ITC experiment still uses it: if 1 leaves and 2
    // remains, it stays 1, otherwise it becomes 0.
    if (e.bFitITCCellConcCorrGlobal) {
      GlobalITCCellConcCorrection = e.ITCCellConcCorrFactor;
      VaryGlobalITCCellConcCorrection = 1;
    } else {
      VaryGlobalITCCellConcCorrection = anyCellGlobal ? 1 : 0;
    }
    if (e.bFitITCSyringConcCorrGlobal) {
      GlobalITCSyringConcCorrection = e.ITCSyringConcCorrFactor;
      VaryGlobalITCSyringConcCorrection = 1;
    } else {
      VaryGlobalITCSyringConcCorrection = anySyringeGlobal ? 1 : 0;
    }
    std::uint32_t* sw[6] = {&t.VarySpecChange1Ch, &t.VarySpecChange2Ch, &t.VarySpecChange3Ch,
                            &t.VarySpecChange4Ch, &t.VarySpecChange5Ch, &t.VarySpecChange6Ch};
    // Returned only after the four fit flags were taken from these switches.
    for (int k = 0; k < 6; ++k) *sw[k] = spectral_[k];
    e.bITCRecalcConcs = t.redirextACh;
    e.bITCStoredConcs = t.redirextBCh;
    e.bITCUnmixedNeck = t.VaryMenCh;
    t.VaryMenCh = varyMen_;

    const float oldCell = e.ITCInicellconc, oldSyringe = e.ITCsyringconc;
    e.ITCInicellconc = rb.F(t.redirextAEdit, e.ITCInicellconc);
    // True when neither a reference nor a syringe concentration is known. The factor is positive
    // by now, so the product is zero only through the concentration.
    const bool firstEntry =
        e.ITCsyingeconcIniRef == 0.0f && e.ITCsyringconc * e.ITCSyringConcCorrFactor == 0.0f;
    if (firstEntry) {
      e.ITCsyringconc = rb.F(t.redirextBEdit, e.ITCsyringconc);
      // The reference is the concentration that the loaded heats were normalised with, and it is
      // fixed at the first entry: 100 with a factor of 0.9 gives 90. Later changes of the syringe
      // concentration leave it alone.
      e.ITCsyingeconcIniRef = e.ITCSyringConcCorrFactor * e.ITCsyringconc;
      e.ITCcellvolume = rb.F(t.ITCVolumeEdit, e.ITCcellvolume);
      // May replace the reference, so it has to run before the raw heats are derived.
      CheckNormalisation(w, e);
      e.RawHeatsFromNormalised();
      if (e.bITCRecalcConcs) {
        e.RecalculatePlotMolarRatio();
        needRefresh = true;
      }
    } else {
      e.ITCsyringconc = rb.F(t.redirextBEdit, e.ITCsyringconc);
    }
    const bool changed = e.ITCInicellconc != oldCell || e.ITCsyringconc != oldSyringe;
    // Recalculated and stored concentrations exclude each other; setting both flags here keeps
    // them opposite.
    auto recalc = [&](bool on) {
      e.bITCRecalcConcs = on;
      e.bITCStoredConcs = !on;
    };
    // The three rules run in rising priority. A later change of a concentration asks for
    // recalculation, a negative concentration falls back to the stored values, and a fitted
    // correction or a factor other than 1 demands recalculation in spite of both.
    if (changed && !firstEntry) recalc(true);
    if (e.ITCInicellconc < 0.0f || e.ITCsyringconc < 0.0f) recalc(false);
    if (e.bFitITCCellConcCorrLocal || e.bFitITCCellConcCorrGlobal ||
        e.bFitITCSyringConcCorrLocal || e.bFitITCSyringConcCorrGlobal ||
        e.ITCCellConcCorrFactor != 1.0f || e.ITCSyringConcCorrFactor != 1.0f)
      recalc(true);
    if (e.bITCRecalcConcs) {
      e.RecalculatePlotMolarRatio();
      needRefresh = true;
    } else {
      e.SetOriginalPlotMolarRatio();
    }
    return true;
  }

  // A first syringe concentration against the one that normalised the loaded heats (the ratio
  // of normalised to raw heat of the last injection), when first and last injection agree.
  static void CheckNormalisation(ZEZIWindow* w, CExperiment& e) {
    // Without heats, their raw counterparts or the injection volumes there is nothing to compare,
    // and the entered concentration stands.
    if (!e.NDAT || e.NFILES < 1 || !e.ppAData || !e.ppAData[1] || !e.ppADataRef ||
        !e.ppADataRef[1] || !e.ITCinjvol)
      return;
    const int n = e.NDAT[1];
    if (n < 1 || e.ppADataRef[1][n] == 0.0f) return;
    const double norm = static_cast<double>(e.ppAData[1][n]) / e.ppADataRef[1][n];
    if (e.ppADataRef[1][1] == 0.0f || norm == 0.0) return;
    const double norm1 = static_cast<double>(e.ppAData[1][1]) / e.ppADataRef[1][1];
    // First and last injection must share the same factor to within one part in a million;
    // otherwise no single syringe concentration can be inferred from it.
    if (!(std::fabs((norm1 - norm) / norm) < 1e-6)) return;
    const double vol = e.ITCinjvol[n];
    if (vol == 0.0 || e.ITCsyingeconcIniRef == 0.0f) return;
    // Normalising divides a heat by 1e-6 × concentration × volume, so the concentration follows
    // from the factor. With a volume of 10 and a factor of 1000 it is 1 / (1e-6 × 10 × 1000) =
    // 100. An entered 200 would give a factor of 500 and hence a ratio of 2.
    const double putative = 1.0 / (1e-6 * vol * norm);
    const double entered = 1.0 / (1e-6 * e.ITCsyingeconcIniRef * vol);
    const double ratio = norm / entered;
    // Up to 5 percent either way passes without a question.
    if (ratio <= 1.05 && ratio >= 0.95) return;
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "Attention: ratio dh/ndh in .dat file is inconsistent with entered syringe "
                  "concentration.\nSyringe concentration used to normalize .dat data was %f .\n"
                  "Correct?",
                  putative);
    if (w->MessageBox(buf, "ERROR", plat::MB_YESNO) != plat::IDYES) return;
    // Two separate questions: the concentration behind the normalisation becomes the reference,
    // and the revised one becomes the working concentration. Cancelling one leaves its value as it
    // was.
    float v = static_cast<float>(putative);
    if (AskNumber(NumberPrompt::ItcSyringeConcentration, &v, v, true,
                  "original syringe concentration used in creating .dat file (micromolar)",
                  "ENTER TITRATION INFORMATION"))
      e.ITCsyingeconcIniRef = v;
    v = e.ITCsyringconc;
    if (AskNumber(NumberPrompt::ItcSyringeConcentration, &v, v, true,
                  "revised syringe concentration (micromolar)", "ENTER TITRATION INFORMATION")) {
      e.ITCsyringconc = v;
      // The revised concentration already contains the correction, so a factor kept from before
      // would apply it twice.
      e.ITCSyringConcCorrFactor = 1.0f;
    }
  }

  void SecondPart(ZEZIWindow* w, XTransferStruct& t, const XpReadBack& rb, CExperiment& e) {
    for (const Titration& m : kTitrations) e.*m.flag = t.*m.radio;
    e.ITCTripleIniCtoARatio = rb.F(t.ITCTripleIniCtoARatioEdit, e.ITCTripleIniCtoARatio);
    e.ITCTripleIniCtoBSyringeRatio =
        rb.F(t.ITCTripleIniCtoBSyringeRatioEdit, e.ITCTripleIniCtoBSyringeRatio);
    e.ITCTripleIniCtoBRatio = rb.F(t.ITCTripleIniCtoBRatioEdit, e.ITCTripleIniCtoBRatio);
    e.ITCTripleIniDtoBRatio = rb.F(t.ITCTripleIniDtoBRatioEdit, e.ITCTripleIniDtoBRatio);
    e.ITCTripleIniBtoARatio = rb.F(t.ITCTripleIniBtoARatioEdit, e.ITCTripleIniBtoARatio);
    // At a first entry FirstPart has already stored the volume and recalculated with it, so the
    // comparison below finds no change and the work is not repeated.
    const float oldVolume = e.ITCcellvolume;
    e.ITCcellvolume = rb.F(t.ITCVolumeEdit, e.ITCcellvolume);
    if (e.ITCcellvolume != oldVolume) {
      if (e.bITCRecalcConcs) e.RecalculatePlotMolarRatio();
      needRefresh = true;
    }
    // These six configurations have a single component on each side, so no mixture ratio applies
    // and all five are zeroed.
    if (e.bITCTitrateBintoA || e.bITCTitrateAintoB || e.bITCTitrateCintoA ||
        e.bITCTitrateBintoC || e.bITCTitrateCintoB || e.bITCTitrateAintoC)
      e.ITCTripleIniCtoARatio = e.ITCTripleIniCtoBSyringeRatio = e.ITCTripleIniCtoBRatio =
          e.ITCTripleIniDtoBRatio = e.ITCTripleIniBtoARatio = 0.0f;
    // From here each ratio survives only in configurations whose mixture it describes. Changing
    // from B into AC to A into BC, for example, clears [C]/[A] and keeps [C]/[B].
    if (!e.bITCTitrateBintoAC && !e.bITCTitrateACintoB && !e.bITCTitrateBCintoAC)
      e.ITCTripleIniCtoARatio = 0.0f;
    if (!e.bITCTitrateBCintoA && !e.bITCTitrateAintoBCD && !e.bITCTitrateAintoBC)
      e.ITCTripleIniCtoBRatio = 0.0f;
    if (!e.bITCTitrateAintoBCD) e.ITCTripleIniDtoBRatio = 0.0f;
    if (!e.bITCTitrateCintoAB && !e.bITCTitrateABintoC) e.ITCTripleIniBtoARatio = 0.0f;
    if (!e.bITCTitrateBCintoAC) e.ITCTripleIniCtoBSyringeRatio = 0.0f;
    bool modeChanged = false;
    for (int i = 0; i < kTitrationCount; ++i)
      modeChanged = modeChanged || e.*kTitrations[i].flag != titration_[i];
    // The notices say which concentration the data file is expected to hold; they appear only when
    // the configuration changed, not at every edit.
    if (!modeChanged) return;
    if (e.bITCTitrateBCintoAC) {
      Attention(w, "for cell AC mixture, expect conc. [A] stored in the ITC data file\n[C] in the "
                   "mixture is specified via initial ratio [C]/[A]");
      Attention(w, "for syringe BC mixture, expect conc. [B] stored in the ITC data file\n[C] in "
                   "the syringe mixture is specified via initial ratio [C]/[B]");
    }
    if (e.bITCTitrateBintoAC || e.bITCTitrateACintoB)
      Attention(w, "for AC mixture, expect conc. [A] stored in the ITC data file\n[C] in the "
                   "mixture is specified via initial ratio [C]/[A]");
    if (e.bITCTitrateBCintoA || e.bITCTitrateAintoBC)
      Attention(w, "for BC mixture, expect conc. [B] stored in the ITC data file\n[C] in the "
                   "mixture is specified via initial ratio [C]/[B]");
    if (e.bITCTitrateAintoBCD)
      Attention(w, "for BCD mixture, expect conc. [B] stored in the ITC data file\n[C] in the "
                   "mixture is specified via initial ratios [C]/[B] and [D]/[B]");
    if (e.bITCTitrateCintoAB || e.bITCTitrateABintoC)
      Attention(w, "for AB mixture, expect conc. [A] stored in the ITC data file\n[B] in the "
                   "mixture is specified via initial ratio [B]/[A]");
  }

  bool titration_[kTitrationCount] = {};
  // General states of two borrowed switches, kept from Prepare until FirstPart returns them.
  std::uint32_t varyMen_ = 0, link1_ = 0;
  std::uint32_t spectral_[6] = {};
};

}  // namespace

std::unique_ptr<XpDialogKind> MakeITCKind() { return std::make_unique<ITCKind>(); }

// Puts ITC quantities into fields named for sedimentation, over what GeneralFilling wrote: the
// baseline into the vbar field, the pH into the centerpiece field. ITCCommonReadBack and ITCKind
// must read each one from the same field, so a changed assignment has to be changed there too.
void ITCGeneralFilling(XTransferStruct& t, const CExperiment& e) {
  XpPutHeld(t.vbarEdit, "%.4f", e.ITCBaseline);
  t.baselineCh = e.VaryITCBaseline;
  t.redirmenbotCh = e.FitITCBaselineSlope != 0;
  XpPutHeld(t.pathlengthEdit, "%f", e.ITCBaselineSlope);
  XpPutHeld(t.redirextAEdit, "%.6f", e.ITCInicellconc);
  // Shown as 1000 times the stored value, so 0.15 appears as 150; the passed function undoes this
  // the way Scaled does on reading back.
  FitFieldText(t.viscEdit, sizeof t.viscEdit,
               HeldNumberText("%.6f", 1000.0 * e.fCosolventConc, e.fCosolventConc, ThousandthReadBack, 9));
  XpPutHeld(t.centerpieceEdit, "%.2f", e.fpH);
  // All buffer radios go off first, because GeneralFilling used some of them for the data kind or
  // the stretch options.
  for (const Buffer& b : kBuffers) t.*b.radio = 0;
  t.*kOtherBuffer = 0;
  bool matched = false;
  for (const Buffer& b : kBuffers) {
    // Both values must fit their row within a tolerance, since stored floats need not equal the
    // table exactly. An enthalpy of 11.3 with a heat capacity of -0.0067 lights TRIS; the same
    // enthalpy with 0 lights none of the rows.
    if (std::fabs(e.fBufferIonizationEnthalpy - b.enthalpy) < 0.001f &&
        std::fabs(e.fBufferIonizationHeatCapacity - b.heatCapacity) < 0.0001f) {
      t.*b.radio = 1;
      matched = true;
      break;
    }
  }
  if (!matched) t.*kOtherBuffer = 1;
  XpPutHeld(t.menEdit, "%.3f", e.fBufferIonizationEnthalpy);
  // The heat capacity is also shown times 1000: 0.0117 appears as 11.70.
  FitFieldText(t.redirmenbotEdit, sizeof t.redirmenbotEdit,
               HeldNumberText("%.2f", 1000.0 * e.fBufferIonizationHeatCapacity, e.fBufferIonizationHeatCapacity,
                              ThousandthReadBack, 9));
  XpPutHeld(t.redirextBEdit, "%.3f", e.ITCsyringconc);
  XpPutHeld(t.ITCVolumeEdit, "%.1f", e.ITCcellvolume);
  t.redirextACh = e.bITCRecalcConcs;
  t.redirextBCh = e.bITCStoredConcs;
  for (const Titration& m : kTitrations) t.*m.radio = e.*m.flag;
  XpPutHeld(t.ITCTripleIniCtoARatioEdit, "%.4f", e.ITCTripleIniCtoARatio);
  XpPutHeld(t.ITCTripleIniCtoBSyringeRatioEdit, "%.4f", e.ITCTripleIniCtoBSyringeRatio);
  XpPutHeld(t.ITCTripleIniCtoBRatioEdit, "%.4f", e.ITCTripleIniCtoBRatio);
  XpPutHeld(t.ITCTripleIniDtoBRatioEdit, "%.4f", e.ITCTripleIniDtoBRatio);
  XpPutHeld(t.ITCTripleIniBtoARatioEdit, "%.4f", e.ITCTripleIniBtoARatio);
  // Each component has two switches: one for its local incompetent fraction as such and one for
  // fitting it.
  t.VaryextACh = e.bITCLocalIncompA;
  t.RINoiseCh = e.FitITCLocalIncompA != 0;
  XpPutHeld(t.extAEdit, "%.4f", e.ITCLocalIncompA);
  t.VaryextBCh = e.bITCLocalIncompB;
  t.TINoiseCh = e.FitITCLocalIncompB != 0;
  XpPutHeld(t.extBEdit, "%.4f", e.ITCLocalIncompB);
  t.VaryextCCh = e.bITCLocalIncompC;
  t.VaryBotCh = e.FitITCLocalIncompC != 0;
  XpPutHeld(t.extCEdit, "%.4f", e.ITCLocalIncompC);
  t.corrStretchMCCh = e.bITCLocalIncompD;
  // With bHetABCGlobalITCSalt set, this switch stands for varying deltaHapplocal instead of
  // fitting fraction D; the reading back applies the same condition.
  t.redirextCCh = bHetABCGlobalITCSalt ? e.VarydeltaHapplocal != 0 : e.FitITCLocalIncompD != 0;
  XpPutHeld(t.rotorEdit, "%.4f", e.ITCLocalIncompD);
  XpPutHeld(t.bufdensEdit, "%.6f", e.deltaHapplocal);
  XpPutHeld(t.botEdit, "%.4f", e.ITCLocalMaxIncomp);
  XpPut(t.redirextCEdit, "0");
}

// Counterpart of ITCGeneralFilling, called by CommonReadBack before it leaves for ITC. It also
// switches off the sedimentation options and links that have no field in this dialog.
void ITCCommonReadBack(XTransferStruct& t, const XpReadBack& rb, CExperiment& e, int x) {
  e.ITCBaseline = rb.F(t.vbarEdit, e.ITCBaseline);
  e.fCosolventConc = Scaled(rb, t.viscEdit, e.fCosolventConc, 1000.0f);
  e.deltaHapplocal = rb.F(t.bufdensEdit, e.deltaHapplocal);
  e.ITCLocalMaxIncomp = rb.F(t.botEdit, e.ITCLocalMaxIncomp);
  e.FitITCLocalIncompC = t.VaryBotCh ? 1 : 0;
  e.FitITCLocalIncompA = t.RINoiseCh ? 1 : 0;
  e.FitITCLocalIncompB = t.TINoiseCh ? 1 : 0;
  e.FitITCLocalIncompD = t.redirextCCh ? 1 : 0;
  // The incompetent parts are fractions, so an entry outside 0 to 1 is brought to the nearer end
  // without a message.
  e.ITCLocalIncompA = Clamp01(rb.F(t.extAEdit, e.ITCLocalIncompA));
  e.ITCLocalIncompB = Clamp01(rb.F(t.extBEdit, e.ITCLocalIncompB));
  e.ITCLocalIncompC = Clamp01(rb.F(t.extCEdit, e.ITCLocalIncompC));
  e.ITCLocalIncompD = Clamp01(rb.F(t.rotorEdit, e.ITCLocalIncompD));
  e.bITCLocalIncompA = t.VaryextACh;
  e.bITCLocalIncompB = t.VaryextBCh;
  e.bITCLocalIncompC = t.VaryextCCh;
  e.bITCLocalIncompD = t.corrStretchMCCh;
  // The coefficient fields held incompetent fractions here, so their switches must not be taken as
  // coefficient choices; the flags go off and the links return to the experiment itself.
  e.bVaryExtinctionCoeffA = e.bVaryExtinctionCoeffB = e.bVaryExtinctionCoeffC = false;
  iLINKEXTCOEFFA[x] = iLINKEXTCOEFFB[x] = iLINKEXTCOEFFC[x] = x;
  // Must follow the general assignment of the D flag above, because it moves the switch over to
  // deltaHapplocal and takes the fit of D back.
  if (bHetABCGlobalITCSalt) {
    e.VarydeltaHapplocal = t.redirextCCh ? 1 : 0;
    e.FitITCLocalIncompD = 0;
  }
  e.fpH = rb.F(t.centerpieceEdit, e.fpH);
  e.ITCBaselineSlope = rb.F(t.pathlengthEdit, e.ITCBaselineSlope);
  e.VaryITCBaseline = t.baselineCh;
  e.blocalAutoVaryBaseline = false;
  e.blocalVaryMeniscus = e.blocalVaryBottom = false;
  e.FitITCBaselineSlope = t.redirmenbotCh ? 1 : 0;
  e.fBufferIonizationHeatCapacity =
      Scaled(rb, t.redirmenbotEdit, e.fBufferIonizationHeatCapacity, 1000.0f);
  iLINKMENBOTS[x] = x;
  e.fBufferIonizationEnthalpy = rb.F(t.menEdit, e.fBufferIonizationEnthalpy);
  // The typed values were stored first; a lit named buffer then replaces both. With TRIS chosen
  // the result is 11.3 and -0.0067 whatever the two texts say. If no radio is lit at all, the
  // typed values remain.
  if (!(t.*kOtherBuffer)) {
    for (const Buffer& b : kBuffers) {
      if (t.*b.radio) {
        e.fBufferIonizationEnthalpy = b.enthalpy;
        e.fBufferIonizationHeatCapacity = b.heatCapacity;
        break;
      }
    }
  }
}
