// Editing an experiment in the "Experimental Parameters" dialog: filling the record, the kind
// steps of the sedimentation templates, reading back with the link procedures, and the
// consequences of what changed.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "evaluation/physconstants.h"
#include "experiments/txpbox.h"
#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xpmodifykinds.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

namespace {

#define PUT(field, ...) XpPut(field, __VA_ARGS__)

double Num(const char* text) { return XpFieldNumber(text); }

// The buffer viscosity is shown in poise and held in Pa s: a text reads back as a tenth of it,
// rounded once (0.01002 P is the 0.001002 Pa s a file holds).
double ViscosityReadBack(double poise) { return static_cast<float>(poise / 10.0); }

// Each named kind ends in " data for " so that GeneralFilling can put MethodText straight behind
// it: experiment 3 with INTERFERENCE and SEDVELOCITY reads "(3) INTERFERENCE data for
// SEDVELOCITY". A kind without a case gives an empty string, and the method then stands alone.
const char* KindText(DATATYPE t) {
  switch (t) {
    case ABSORBANCE: return "ABSORBANCE data for ";
    case INTERFERENCE: return "INTERFERENCE data for ";
    case AUTOCORRELATIONFCT: return "AUTOCORRELATIONFCT data for ";
    case SWISOTHERMDATA: return "sw ISOTHERM data for ";
    case MWISOTHERMDATA: return "Mw ISOTHERM data for ";
    case PPOPISOTHERM: return "partial conc. ISOTHERM data for ";
    case GILBERTSWFASTISO: return "EPT sw fast ISOTHERM data for ";
    case GILBERTPOPISO: return "EPT partial conc. ISOTHERM data for ";
    case TITRATION: return "ITC data for ";
    case SURFTITRATION: case SURFCOMPISOTHERM: return "Surface Binding data for ";
    case ANISOTROPISOTHERM: return "Anisotropy data for ";
    case FLUORQUENCHISOTHERM: return "Spectroscopy data for ";
    case SWCOMPLEXISOTHERM: return "sw of all complexes ISOTHERM data for ";
    case SIGFRACTCOMPLEXISOTHERM: return "signal fraction of all complexes ISOTHERM data for ";
    case SWLIMITSISOTHERM: return "sw within limits ISOTHERM data for ";
    default: return "";
  }
}

const char* MethodText(EXPERIMENTTYPE t) {
  switch (t) {
    case SEDVELOCITY: return "SEDVELOCITY";
    case DLS: return "DLS";
    case SEDEQUILIBRIUM: return "SEDEQUILIBRIUM";
    case MULTISEDEQ: return "MULTISPEED EQ";
    case ISOTHERM: return "ISOTHERM";
    case ITC: return "ITC";
    case SURFBIND: return "SURFBIND";
    case SPRSOLCOMP: return "SPR Competition";
    case SPECTROSCOPY: return "SPECTROSCOPY";
    case ANISOTROPY: return "FLUORESCENCE anisotropy or quenching";
    default: return "";
  }
}

// Values of the experiment as they were before the dialog; CommonReadBack and Consequences compare
// against them to see what changed. ModifyExperiment fills it by position, so the member order
// must match the initialiser there: swapping two bools or two floats still compiles but compares
// the wrong fields.
struct Snapshot {
  ROTORTYPE rotor;
  bool stretchMC, stretchTI, pbf, original, normalize;
  float pbfMin, pbfMax, temperature, vbar, meniscus, bottom;
};

// Which ends of the fit window a user set: an end at the data's own edge (the radius every scan
// reaches) or within the load's margin (0.005 cm) of the meniscus or bottom is where a load puts
// it, not the user's.
struct FitWindowEnds {
  bool left = false, right = false;
};
// Takes the meniscus and bottom from before the edit, because the window in e was placed against
// those. The call must come before the window is moved. With data from 6.05 and a meniscus of
// 6.00, a left limit of 6.05 counts as the program's, while 6.10 passes both tests and counts as
// the user's.
FitWindowEnds UsersFitWindowEnds(const CExperiment& e, float meniscus, float bottom) {
  constexpr float kMargin = 0.005f, kSame = 1e-4f;
  // Without data the two edges stay infinite, so the data tests hold for any finite limit and the
  // margins to meniscus and bottom decide alone.
  float start = -HUGE_VALF, end = HUGE_VALF;
  for (int f = 1; e.ppRData && e.NDAT && f <= e.NFILES; ++f) {
    // The arrays count from 1; a scan without points has no first or last radius and must not
    // narrow the common range.
    if (e.NDAT[f] < 1) continue;
    // The latest start and the earliest end bound the stretch that all scans share; this relies on
    // the radii of a scan rising with the index.
    start = std::max(start, e.ppRData[f][1]);
    end = std::min(end, e.ppRData[f][e.NDAT[f]]);
  }
  FitWindowEnds set;
  set.left = e.FitLeftLim > start + kSame && e.FitLeftLim > meniscus + kMargin + kSame;
  // A bottom of zero or less counts as unknown and drops the cell test. With a bottom of 7.200 the
  // threshold is 7.1949: a limit of 7.195 is a default, while 7.10 is the user's if the data reach
  // further.
  set.right = e.FitRightLim < end - kSame && (bottom <= 0 || e.FitRightLim < bottom - kMargin - kSame);
  return set;
}

// The file name of the earliest scan when the experiment has a file list; a data-less template
// may carry a one-entry list with a placeholder name for the dialog.
const char* EarliestScanFileName(const CExperiment& e) {
  // The scan number comes from the first entry of the time order, not from the first file in the
  // list. A missing list or missing order gives null, and the title then shows the experiment's
  // file name alone.
  if (!e.ppDataFileNames || !e.CTIMEORDER) return nullptr;
  const int c = e.CTIMEORDER[1];
  // The upper bound of at least 1 admits the single placeholder entry of a template with no scans;
  // an index outside the range gives null instead of reading past the list.
  return c >= 1 && c <= std::max(e.NFILES, 1) ? e.ppDataFileNames[c] : nullptr;
}

// Writes the record from e without changing e. The record is shared by successive dialogs, so
// switches and texts that do not apply are set to neutral values here, or those of the previously
// edited experiment would show. Several fields have a second meaning for some methods, and
// CommonReadBack has to make the same choices when it reads them.
void GeneralFilling(XTransferStruct& t, const CExperiment& e, int x) {
  for (char* f : {t.ITCTripleIniCtoBSyringeRatioEdit, t.ITCTripleIniCtoARatioEdit,
                  t.ITCTripleIniCtoBRatioEdit, t.ITCTripleIniDtoBRatioEdit,
                  t.ITCTripleIniBtoARatioEdit, t.ITCVolumeEdit})
    std::snprintf(f, 20, "0");
  PUT(t.xptypeEdit, "(%d) %s%s", x, KindText(e.DataType), MethodText(e.ExperimentType));
  // Cleared first so that at most one data-kind switch is lit afterwards; CommonReadBack changes
  // the data type only when it finds exactly one of its seven switches on.
  t.SwIsoCh = t.MwIsoCh = t.PCIsoCh = t.GilbertSwCh = t.GilbertPopCh = t.SwComplexIsoCh =
      t.SigFractComplexIsoCh = t.RINoiseCh = 0;
  switch (e.DataType) {
    case SWISOTHERMDATA: t.SwIsoCh = 1; break;
    case MWISOTHERMDATA: t.MwIsoCh = 1; break;
    case PPOPISOTHERM: t.PCIsoCh = 1; break;
    case GILBERTSWFASTISO: t.GilbertSwCh = 1; break;
    case GILBERTPOPISO: t.GilbertPopCh = 1; break;
    case SWCOMPLEXISOTHERM: t.SwComplexIsoCh = 1; break;
    case SIGFRACTCOMPLEXISOTHERM: t.SigFractComplexIsoCh = 1; break;
    case SWLIMITSISOTHERM: t.RINoiseCh = 1; break;
    default: break;
  }
  if (const char* first = EarliestScanFileName(e))
    PUT(t.fnameEdit, "%s (%s ...)", e.ExperimentFileName, first);
  else
    PUT(t.fnameEdit, "%s ", e.ExperimentFileName);
  t.activeCh = e.bIsActive;
  XpPutHeld(t.vbarEdit, "%.4f", e.VBAR);
  FitFieldText(t.viscEdit, sizeof t.viscEdit,
               HeldNumberText("%.6f", 10.0 * e.fBufferViscosity, e.fBufferViscosity, ViscosityReadBack, 9));
  XpPutHeld(t.bufdensEdit, "%.6f", e.fBufferDensity);
  XpPutHeld(t.concfacEdit, "%.3f", e.xConcentrationFactor);
  XpPutHeld(t.weightsEdit, "%.3f", e.WeightExperiment, false);
  t.baselineCh = e.blocalAutoVaryBaseline;
  // For SWISOTHERMDATA this switch carries bSwIsothermAInvisible instead of the floating meniscus;
  // CommonReadBack tests the same data type to store it in the right place.
  t.VaryMenCh = e.DataType == SWISOTHERMDATA ? e.bSwIsothermAInvisible : e.blocalVaryMeniscus;
  XpPutHeld(t.noiseEdit, "%.4f", e.ExperimentalNoise, false);
  XpPutHeld(t.MCnoiseEdit, "%.4f", e.MonteCarloNoise, false);
  t.UseMCnoiseCh = e.bUseMonteCarloNoise;
  t.UseMCresCh = e.bUseMonteCarloResiduals;
  t.MultiplyWeightSqrtCh = e.bMultiplyWeightSqrtNxN1;
  PUT(t.commentEdit, "%.199s", e.Comment);
  XpPutHeld(t.menEdit, "%.4f", e.Meniscus);
  XpPutHeld(t.botEdit, "%.4f", e.Bottom);
  t.VaryBotCh = e.blocalVaryBottom;
  // For SWLIMITSISOTHERM this switch was already lit above as the mark of the data kind, and the
  // noise flag must not overwrite it.
  if (e.DataType != SWLIMITSISOTHERM) t.RINoiseCh = e.blocalFitRINoise;
  t.TINoiseCh = e.blocalFitTimeIndepNoise;
  const bool sci = e.ExperimentType == SPECTROSCOPY || e.ExperimentType == ANISOTROPY;
  XpPutHeld(t.extAEdit, sci ? "%.3e" : "%.4f", e.xExtinctionCoeffA);
  XpPutHeld(t.extBEdit, sci ? "%.3e" : "%.4f", e.xExtinctionCoeffB);
  XpPutHeld(t.extCEdit, sci ? "%.3e" : "%.4f", e.xExtinctionCoeffC);
  t.VaryextACh = e.bVaryExtinctionCoeffA;
  t.VaryextBCh = e.bVaryExtinctionCoeffB;
  t.VaryextCCh = e.bVaryExtinctionCoeffC;
  // These two methods lend the centerpiece field to the fluorescence ratio. The cast cuts the
  // fraction, so a held 2.7 shows as 2; the reading back therefore takes the field only if its
  // text was touched.
  if (e.ExperimentType == SPRSOLCOMP || e.ExperimentType == SPECTROSCOPY)
    PUT(t.centerpieceEdit, "%d", static_cast<int>(e.QFluorescenceRatio));
  else
    PUT(t.centerpieceEdit, "%d", static_cast<int>(e.Centerpiece));
  XpPutHeld(t.pathlengthEdit, "%f", e.Pathlength);
  // In the link tables an experiment that points to itself is not linked, so the switch is lit
  // only for an entry that differs from x. The number is shown in either case.
  t.redirmenbotCh = iLINKMENBOTS[x] != x;
  PUT(t.redirmenbotEdit, "%d", iLINKMENBOTS[x]);
  t.redirextACh = iLINKEXTCOEFFA[x] != x;
  PUT(t.redirextAEdit, "%d", iLINKEXTCOEFFA[x]);
  t.redirextBCh = iLINKEXTCOEFFB[x] != x;
  PUT(t.redirextBEdit, "%d", iLINKEXTCOEFFB[x]);
  t.redirextCCh = iLINKEXTCOEFFC[x] != x;
  PUT(t.redirextCEdit, "%d", iLINKEXTCOEFFC[x]);
  PUT(t.rotorEdit, "%d", static_cast<int>(e.Rotor));
  t.corrStretchTICh = e.bCorrectRotorStretchTI;
  t.corrStretchMCCh = e.bCorrectRotorStretchMC;
  XpPutHeld(t.temperatureEdit, "%.1f", e.fAverageTemperature);
  for (char* f : {t.SpecChange1Edit, t.SpecChange2Edit, t.SpecChange3Edit, t.SpecChange4Edit,
                  t.SpecChange5Edit, t.SpecChange6Edit, t.SpecChange7Edit, t.SpecChange8Edit})
    std::snprintf(f, 20, "0");
  // The neutral redirection target is the experiment's own number, as in the link tables; the
  // matching switches are cleared below.
  for (char* f : {t.RedirSpecChange1Edit, t.RedirSpecChange2Edit, t.RedirSpecChange3Edit,
                  t.RedirSpecChange4Edit, t.RedirSpecChange5Edit, t.RedirSpecChange6Edit,
                  t.RedirSpecChange7Edit, t.RedirSpecChange8Edit})
    std::snprintf(f, 20, "%d", x);
  for (std::uint32_t* s : {&t.RedirSpecChange1Ch, &t.RedirSpecChange2Ch, &t.RedirSpecChange3Ch,
                           &t.RedirSpecChange4Ch, &t.RedirSpecChange5Ch, &t.RedirSpecChange6Ch,
                           &t.RedirSpecChange7Ch, &t.RedirSpecChange8Ch})
    *s = 0;
}

// Kind steps of the sedimentation templates: the HD-exchange pair (all three), the
// back-diffusion and partial-boundary fields (399).
class SedimentationKind : public XpDialogKind {
 public:
  explicit SedimentationKind(int id) : id_(id) {}
  // Borrows record fields for values that have no field of their own. What GeneralFilling put into
  // the HD pair is kept in the object, so the same instance must later run ReadBack to return it.
  void Prepare(ZEZIWindow*, XTransferStruct& t, CExperiment& e, int) override {
    hdSwitch_ = t.RedirSpecChange7Ch;
    std::memcpy(hdText_, t.RedirSpecChange7Edit, sizeof hdText_);
    t.RedirSpecChange7Ch = e.bWithHDExchange;
    XpPutHeld(t.RedirSpecChange7Edit, "%.4f", e.HDExchangeDmolfract);
    if (id_ == 399) {
      t.MwIsoCh = e.bContainsNoBackdiffusion;
      t.ITCTitrateBintoACh = e.bPartialBoundaryFit;
      XpPutHeld(t.ITCTripleIniCtoBRatioEdit, "%.2f", e.PBFsmin);
      XpPutHeld(t.ITCTripleIniCtoARatioEdit, "%.2f", e.PBFsmax);
    }
  }
  // Mirrors Prepare: takes each borrowed value, then returns the field to its general content,
  // because CommonReadBack runs next on the same record and compares it with the general texts.
  void ReadBack(ZEZIWindow*, XTransferStruct& t, const XpReadBack& rb, CExperiment& e,
                int) override {
    e.bWithHDExchange = t.RedirSpecChange7Ch;
    e.HDExchangeDmolfract = rb.F(t.RedirSpecChange7Edit, e.HDExchangeDmolfract);
    // Only after both HD values were read: restoring earlier would overwrite what the user
    // entered.
    t.RedirSpecChange7Ch = hdSwitch_;
    std::memcpy(t.RedirSpecChange7Edit, hdText_, sizeof hdText_);
    if (id_ != 399) return;
    e.bContainsNoBackdiffusion = t.MwIsoCh;
    // Must be cleared before the common reading back. There this switch means MWISOTHERMDATA, and
    // as the only one lit it would turn a velocity experiment into a molar mass isotherm.
    t.MwIsoCh = 0;
    e.bPartialBoundaryFit = t.ITCTitrateBintoACh;
    t.ITCTitrateBintoACh = 0;
    e.PBFsmin = rb.F(t.ITCTripleIniCtoBRatioEdit, e.PBFsmin);
    e.PBFsmax = rb.F(t.ITCTripleIniCtoARatioEdit, e.PBFsmax);
    // Keeps the lower limit first whichever way the two were typed: 5 and 2 become 2 and 5.
    if (e.PBFsmin > e.PBFsmax) std::swap(e.PBFsmin, e.PBFsmax);
  }

 private:
  int id_;
  // The general content of the borrowed HD switch and text, held from Prepare to ReadBack.
  std::uint32_t hdSwitch_ = 0;
  char hdText_[20] = {};
};

}  // namespace

// The coefficient link procedure for one of A, B, C.
static void CoefficientLink(ZEZIWindow* w, CExperiment& e, int x, std::uint32_t on,
                            const char* text, int* table, bool& vary, char letter) {
  if (on) {
    const int link = XpLinkNumber(text);
    // Entered before the test so that an experiment naming itself passes it: table[link] is then
    // x, which simply means no link.
    table[x] = link;
    // Only an experiment that is not linked itself can be a target. If 5 already follows 2,
    // linking 3 to 5 is refused and 3 stays on its own. The validity test stands first because
    // XpLinkNumber returns 0 for unusable text and the table must not be judged by that entry.
    if (!IsValidExperimentLink(link) || table[link] != link || e.ExperimentType == SURFBIND) {
      w->MessageBox("invalid redirection (will be ignored)", "ERROR", plat::MB_OK);
      table[x] = x;
    }
  } else {
    table[x] = x;
  }
  // A linked coefficient has to be a varied one, so the vary flag is switched on with a note
  // rather than leaving a link on a fixed value. The caller must have stored the flag from the
  // dialog before this runs.
  if (!vary && table[x] != x) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "note: extinction coefficient %c will be dependent on exp #%d",
                  letter, table[x]);
    w->MessageBox(buf, "ATTENTION", plat::MB_OK);
    vary = true;
  }
}

// One table serves meniscus and bottom together, so a link covers both or neither. Relies on
// CommonReadBack having stored the two vary flags already, since they decide whether a link is
// allowed at all.
static void MeniscusBottomLink(ZEZIWindow* w, CExperiment& e, int x, const XTransferStruct& t,
                               const XpReadBack& rb) {
  const bool floated = e.blocalVaryMeniscus || e.blocalVaryBottom;
  if (floated) {
    if (t.redirmenbotCh) {
      const int link = XpLinkNumber(t.redirmenbotEdit);
      iLINKMENBOTS[x] = link;
      if (!IsValidExperimentLink(link) || iLINKMENBOTS[link] != link) {
        w->MessageBox("invalid redirection (will be ignored)", "ERROR", plat::MB_OK);
        iLINKMENBOTS[x] = x;
      }
    } else {
      iLINKMENBOTS[x] = x;
    }
    // With only one end floated, the shared link would still tie both, so the other is floated too
    // and the user is told.
    if (iLINKMENBOTS[x] != x && !(e.blocalVaryMeniscus && e.blocalVaryBottom)) {
      char buf[120];
      std::snprintf(buf, sizeof buf,
                    "note: both meniscus and bottom will be dependent on exp #%d", iLINKMENBOTS[x]);
      w->MessageBox(buf, "ATTENTION", plat::MB_OK);
      e.blocalVaryMeniscus = e.blocalVaryBottom = true;
    }
  } else if (iLINKMENBOTS[x] != x) {
    // Both ends are fixed now, and a fixed position cannot follow another experiment, so an
    // earlier link is dropped.
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "redirection for meniscus and bottom broken, \nuse fixed meniscus = %.4f and "
                  "bottom = %.4f",
                  e.Meniscus, e.Bottom);
    w->MessageBox(buf, "ATTENTION", plat::MB_OK);
    iLINKMENBOTS[x] = x;
  }
  // Runs once for an unlinked experiment after an end is newly floated: CommonReadBack clears the
  // warned flag when a vary switch goes from off to on. The typed positions are stored first so
  // that CmGetMinMaxMenBot works with them instead of the former ones.
  if (iLINKMENBOTS[x] == x && (e.blocalVaryMeniscus || e.blocalVaryBottom) &&
      !e.blocalVaryMeniscusWarned) {
    e.Meniscus = rb.F(t.menEdit, e.Meniscus);
    e.Bottom = rb.F(t.botEdit, e.Bottom);
    w->CmGetMinMaxMenBot(x);
    e.blocalVaryMeniscusWarned = true;
  }
}

// Concentration factor, extra weight, noise and the Monte-Carlo choice (common step 7).
static void CommonNoiseAndWeights(const XTransferStruct& t, const XpReadBack& rb, CExperiment& e) {
  e.xConcentrationFactor = rb.F(t.concfacEdit, e.xConcentrationFactor);
  e.WeightExperiment = rb.D(t.weightsEdit, e.WeightExperiment);
  const double noise = rb.D(t.noiseEdit, e.ExperimentalNoise);
  // Compared before the new value is stored; a noise that differs from the held one is no longer
  // the default.
  if (noise != e.ExperimentalNoise) e.bNoiseIsDefault = false;
  e.ExperimentalNoise = noise;
  e.MonteCarloNoise = rb.D(t.MCnoiseEdit, e.MonteCarloNoise);
  e.bUseMonteCarloNoise = t.UseMCnoiseCh;
  e.bUseMonteCarloResiduals = t.UseMCresCh;
  e.bMultiplyWeightSqrtNxN1 = t.MultiplyWeightSqrtCh;
}

// Common reading back (steps 1-17) for experiment x.
static void CommonReadBack(ZEZIWindow* w, CExperiment& e, int x, XTransferStruct& t,
                           const XpReadBack& rb, const Snapshot& snap, bool& refresh) {
  const EXPERIMENTTYPE type = e.ExperimentType;
  e.fAverageTemperature = rb.F(t.temperatureEdit, e.fAverageTemperature);
  // fRT is derived from the temperature and must be renewed whenever that is stored.
  e.fRT = (e.fAverageTemperature + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
  // Spreads the temperature over the scans only when it was changed, so that confirming the dialog
  // untouched leaves the scans' own temperatures alone.
  if (e.fAverageTemperature != snap.temperature) e.SetEveryScanTemperature(e.fAverageTemperature);
  // ITC has to be left out because its dialog uses several of these switches as buffer radios: a
  // lit SwIsoCh means PBS there, not a sedimentation isotherm.
  if (type != SPRSOLCOMP && type != SPECTROSCOPY && type != ANISOTROPY && type != ITC) {
    const std::uint32_t sw[7] = {t.SwIsoCh, t.MwIsoCh, t.PCIsoCh, t.GilbertSwCh, t.GilbertPopCh,
                                 t.SwComplexIsoCh, t.SigFractComplexIsoCh};
    const DATATYPE kind[7] = {SWISOTHERMDATA, MWISOTHERMDATA, PPOPISOTHERM, GILBERTSWFASTISO,
                              GILBERTPOPISO, SWCOMPLEXISOTHERM, SIGFRACTCOMPLEXISOTHERM};
    int on = 0, which = -1;
    for (int k = 0; k < 7; ++k)
      if (sw[k]) ++on, which = k;
    // None or several lit leave the data type as it was; an absorbance velocity experiment has all
    // seven off and stays ABSORBANCE.
    if (on == 1) e.DataType = kind[which];
  }
  if (type != ITC) {  // ITC: the rotor edit holds the incompetent fraction D
    e.Rotor = static_cast<ROTORTYPE>(static_cast<int>(rb.F(t.rotorEdit, e.Rotor)));
    e.bCorrectRotorStretchTI = t.corrStretchTICh;
    e.bCorrectRotorStretchMC = t.corrStretchMCCh;
  }
  // The comparison must precede the assignment below, which would hide the change.
  if (e.bIsActive != static_cast<bool>(t.activeCh)) refresh = true;
  e.bIsActive = t.activeCh;
  e.bShowExperiment = e.bIsActive;
  // ITC leaves here because the remaining fields hold other quantities in its dialog, for instance
  // the cosolvent concentration in the viscosity field. Only the noise and weight part and the
  // comment are shared.
  if (type == ITC) {
    ITCCommonReadBack(t, rb, e, x);
    CommonNoiseAndWeights(t, rb, e);
    std::snprintf(e.Comment, 1000, "%s", t.commentEdit);
    return;
  }
  e.VBAR = rb.F(t.vbarEdit, e.VBAR);
  // Only a message: the typed value stays stored, while the invariant particle model takes its own
  // VBAR20 within the s-range named.
  if (bInvariantParticleVBARoverwrite && e.VBAR != snap.vbar) {
    char buf[300];
    if (bUseVBAR20alt)
      std::snprintf(buf, sizeof buf,
                    "using invariant particle model to use VBAR20 (%.4f) in s-range from %.2f-%.2f "
                    "S,\noutside using VBAR20alt (%.4f)",
                    VBAR20, fVaryVBARSmin, fVaryVBARSmax, VBAR20alt);
    else
      std::snprintf(buf, sizeof buf,
                    "using invariant particle model to use VBAR20 (%.4f) in s-range from %.2f-%.2f "
                    "S,\noutside using current local vbar",
                    VBAR20, fVaryVBARSmin, fVaryVBARSmax);
    w->MessageBox(buf, "PARAMETER ERROR", plat::MB_OK);
  }
  if (std::strcmp(t.viscEdit, rb.filled.viscEdit) != 0)  // shown in poise, stored in Pa s
    e.fBufferViscosity = static_cast<float>(ViscosityReadBack(Num(t.viscEdit)));
  e.fBufferDensity = rb.F(t.bufdensEdit, e.fBufferDensity);
  if (type == ISOTHERM) IsothermBufferNote(w, e, x);
  CommonNoiseAndWeights(t, rb, e);
  e.xExtinctionCoeffA = rb.F(t.extAEdit, e.xExtinctionCoeffA);
  e.xExtinctionCoeffB = rb.F(t.extBEdit, e.xExtinctionCoeffB);
  e.xExtinctionCoeffC = rb.F(t.extCEdit, e.xExtinctionCoeffC);
  e.bVaryExtinctionCoeffA = t.VaryextACh;
  e.bVaryExtinctionCoeffB = t.VaryextBCh;
  e.bVaryExtinctionCoeffC = t.VaryextCCh;
  // The switch is inverted here: lit means the data are not the original ones. Consequences
  // compares the flag with the snapshot and runs the model again when it flipped.
  if (type == SPECTROSCOPY || type == ANISOTROPY) e.bDataIsOriginal = !t.TINoiseCh;
  // DLS takes neither links nor fixed coefficients from the dialog: all three coefficients vary,
  // and each table entry points back to the experiment.
  if (type == DLS) {
    e.bVaryExtinctionCoeffA = e.bVaryExtinctionCoeffB = e.bVaryExtinctionCoeffC = true;
    iLINKMENBOTS[x] = iLINKEXTCOEFFA[x] = iLINKEXTCOEFFB[x] = iLINKEXTCOEFFC[x] = x;
  } else {
    CoefficientLink(w, e, x, t.redirextACh, t.redirextAEdit, iLINKEXTCOEFFA,
                    e.bVaryExtinctionCoeffA, 'A');
    CoefficientLink(w, e, x, t.redirextBCh, t.redirextBEdit, iLINKEXTCOEFFB,
                    e.bVaryExtinctionCoeffB, 'B');
    CoefficientLink(w, e, x, t.redirextCCh, t.redirextCEdit, iLINKEXTCOEFFC,
                    e.bVaryExtinctionCoeffC, 'C');
  }
  // The same split as in GeneralFilling, except that ratios are read only when touched. A held 2.7
  // shown as 2 therefore stays 2.7, while a typed 3.9 is stored as 3.
  if (type != SPRSOLCOMP && type != SPECTROSCOPY)
    e.Centerpiece = static_cast<CENTERPIECETYPE>(
        static_cast<int>(std::floor(rb.F(t.centerpieceEdit, e.Centerpiece))));
  else if (rb.Touched(t.centerpieceEdit))  // the hidden field carries the quench ratio
    e.QFluorescenceRatio = std::floor(static_cast<float>(Num(t.centerpieceEdit)));
  e.Pathlength = rb.F(t.pathlengthEdit, e.Pathlength);
  if (type != SURFBIND) {
    // The switch means the logarithmic plot or the normalisation in these templates; an SPR
    // competition experiment keeps its baseline off.
    if (type != SPECTROSCOPY && type != ANISOTROPY && type != ISOTHERM && type != SPRSOLCOMP)
      e.blocalAutoVaryBaseline = t.baselineCh;
    // Only these methods can fit RI and TI noise; for the others handled here both flags go off
    // whatever the switches say.
    const bool noise = type == SEDVELOCITY || type == MULTISEDEQ || type == ELECTROPHORESIS;
    // A single-speed equilibrium shows its noise switches as its file set them but offers no
    // change of them (they are disabled): they keep what the run uses.
    if (type != SEDEQUILIBRIUM) {
      e.blocalFitRINoise = noise && t.RINoiseCh;
      e.blocalFitTimeIndepNoise = noise && t.TINoiseCh;
    }
    // Fitting either noise needs the baseline to vary as well, so this overrides a baseline switch
    // left off.
    if (e.blocalFitRINoise || e.blocalFitTimeIndepNoise) e.blocalAutoVaryBaseline = true;
  }
  // Kinds without a cell position: their files keep no meniscus or bottom and no run reads
  // one, so their dialogs (which hide the fields) take none.
  const bool fixedPos = type == DLS || type == SURFBIND || type == ISOTHERM || type == SPECTROSCOPY ||
                        type == ANISOTROPY || type == SPRSOLCOMP;
  if (e.DataType == SWISOTHERMDATA) {
    e.bSwIsothermAInvisible = t.VaryMenCh;
  } else if (!fixedPos) {
    // A meniscus that is newly floated needs its range asked for again; MeniscusBottomLink does
    // that when it finds the flag cleared. One that was floating before keeps its state.
    if (t.VaryMenCh && !e.blocalVaryMeniscus) e.blocalVaryMeniscusWarned = false;
    e.blocalVaryMeniscus = t.VaryMenCh;
  } else {
    e.blocalVaryMeniscus = false;
  }
  if (!fixedPos) {
    if (t.VaryBotCh && !e.blocalVaryBottom) e.blocalVaryMeniscusWarned = false;
    e.blocalVaryBottom = t.VaryBotCh;
  } else {
    e.blocalVaryBottom = false;
  }
  if (fixedPos) {
    iLINKMENBOTS[x] = x;
  } else {
    // After both vary flags are final, since the link rules depend on them; the positions are then
    // read for fixed and floating ends alike.
    MeniscusBottomLink(w, e, x, t, rb);
    e.Meniscus = rb.F(t.menEdit, e.Meniscus);
    e.Bottom = rb.F(t.botEdit, e.Bottom);
  }
  std::snprintf(e.Comment, 1000, "%s", t.commentEdit);
}

// Runs after all fields are stored and brings derived state into line with them: stretch, window
// indices, model, plots and global flags. The order matters, because invalid stretch choices are
// withdrawn before changes are judged.
static void Consequences(ZEZIWindow* w, CExperiment& e, const Snapshot& snap, bool refresh) {
  // The stretch is recalculated first, then the indices of both fit limits.
  if (e.Rotor != snap.rotor) {
    e.CalculateStretch();
    e.SetFitLeftLimIndices();
    e.SetFitRightLimIndices();
  }
  if (e.ExperimentType == MULTISEDEQ && e.Rotor == NOROTOR &&
      (e.bCorrectRotorStretchTI || e.bCorrectRotorStretchMC))
    w->MessageBox("for rotor stretch models, you need to enter rotor type (4/8)", "entry FAILED",
                  plat::MB_OK);
  // Stretch corrections are kept only for a multispeed equilibrium with a known rotor, and the TI
  // one only while TI noise is fitted. A choice withdrawn here equals an unlit snapshot and so
  // causes no redraw below.
  if (e.ExperimentType != MULTISEDEQ || e.Rotor == NOROTOR)
    e.bCorrectRotorStretchTI = e.bCorrectRotorStretchMC = false;
  if (!e.blocalFitTimeIndepNoise) e.bCorrectRotorStretchTI = false;
  if (e.bDataIsOriginal != snap.original || e.bNormalizeSpectroscopyData != snap.normalize) {
    e.RunSedimentation(w);
    refresh = true;
  }
  if (refresh) w->CmUpdateView();
  const bool pbfChanged =
      e.bPartialBoundaryFit != snap.pbf || e.PBFsmin != snap.pbfMin || e.PBFsmax != snap.pbfMax;
  const bool stretchChanged =
      e.bCorrectRotorStretchMC != snap.stretchMC || e.bCorrectRotorStretchTI != snap.stretchTI;
  for (bool changed : {pbfChanged, stretchChanged}) {
    if (!changed) continue;
    e.SetFitLeftLimIndices();
    e.SetFitRightLimIndices();
    e.UpdateDataMF(true);
    e.UpdateResMF(true);
    w->CmUpdateView();
  }
  // A meniscus or bottom typed across the fit window takes the window in, as every load of the
  // experiment does: the window fitted is the one a save reopens. Said where an end the user
  // set moved; an end at the data's own edge or at the margin of the cell as it was is the
  // program's default, which follows the cell without a word (the first load's dialog).
  if (e.ExperimentType == SEDVELOCITY || e.ExperimentType == SEDEQUILIBRIUM || e.ExperimentType == MULTISEDEQ) {
    // A window limit of exactly 0 means that no window is set, so there is nothing to move.
    if ((e.Meniscus != snap.meniscus || e.Bottom != snap.bottom) && e.FitLeftLim != 0.0f && e.FitRightLim != 0.0f) {
      const float left = e.FitLeftLim, right = e.FitRightLim;
      // Judged before FollowCellWithFitWindow changes the limits, and against the former cell;
      // afterwards it would be unknown whether the old ends were the user's.
      const FitWindowEnds set = UsersFitWindowEnds(e, snap.meniscus, snap.bottom);
      float from[2];
      const bool moved = e.FollowCellWithFitWindow(from);
      const float fromLeft = from[0], fromRight = from[1];
      if (e.FitLeftLim != left || e.FitRightLim != right) {
        e.UpdateDataMF(true);
        e.UpdateResMF(true);
        w->CmUpdateView();
      }
      // When an earlier edit had already shifted the window, the message names that first window
      // too. Otherwise the user is told only if an end they had set moved.
      if (moved && (e.FitLeftLim != left || e.FitRightLim != right)) {
        w->MessageBox(plat::CFormat("The fit window %.4f to %.4f cm was moved from %.4f to %.4f cm by an earlier "
                                    "meniscus or bottom:\nwith meniscus %.4f and bottom %.4f it is now %.4f to %.4f cm.",
                                    left, right, fromLeft, fromRight, e.Meniscus, e.Bottom, e.FitLeftLim,
                                    e.FitRightLim)
                          .c_str(),
                      "FIT WINDOW", plat::MB_OK);
      } else if ((e.FitLeftLim != left && set.left) || (e.FitRightLim != right && set.right)) {
        w->MessageBox(plat::CFormat("The fit window %.4f to %.4f cm reached beyond meniscus %.4f or bottom %.4f:\n"
                                    "it is now %.4f to %.4f cm.",
                                    left, right, e.Meniscus, e.Bottom, e.FitLeftLim, e.FitRightLim)
                          .c_str(),
                      "FIT WINDOW", plat::MB_OK);
      }
    }
  }
  if (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc)
    e.MCDNormalEquationsNeedRecalc = true;
  if (e.ExperimentType == ISOTHERM) bIsoConcCorrectionUsed = AnyIsothermAllowsConcCorrection();
}

// The template decides before the method. The last factory may return null, and ModifyExperiment
// then runs with the common parts alone.
std::unique_ptr<XpDialogKind> MakeXpDialogKind(int id, const CExperiment& e) {
  if (id == 399 || id == 693 || id == 692) return std::make_unique<SedimentationKind>(id);
  if (e.ExperimentType == ITC) return MakeITCKind();
  return MakeOtherMethodKind(id, e);
}

// Text without a leading number counts as 0, which callers cannot tell from a typed 0.
double XpFieldNumber(const char* text) {
  double v = 0.0;
  return XpLeadingNumber(text, v) ? v : 0.0;
}

// Returns 0 for anything that cannot be an experiment number, since experiments count from 1:
// "3.9" gives 3, "0.5" and "-1" give 0. The range is tested on the double because converting an
// oversized one to int would be undefined.
int XpLinkNumber(const char* text) {
  const double v = std::floor(XpFieldNumber(text));
  return v >= 1.0 && v <= iMaxExp ? static_cast<int>(v) : 0;
}

void XpRedrawPlots(ZEZIWindow* w, CExperiment& e) {
  e.UpdateDataMF(true);
  e.UpdateResMF(true);
  w->CmUpdateView();
}

void ZEZIWindow::CmModifyExperiment(int x) { ModifyExperiment(x); }

// Carries one edit through: snapshot, filling, dialog, the kind's reading back, the common reading
// back, consequences. Returns true only when the entry was taken; an unusable number, a Cancel of
// the dialog or a kind that cancelled gives false.
bool ZEZIWindow::ModifyExperiment(int x) {
  if (x < 1 || x > iMaxExp || !ppAllExperiments || !ppAllExperiments[x]) return false;
  CExperiment& e = *ppAllExperiments[x];
  // Toggled once here and once more on each way out below; a new return in between has to toggle
  // as well, or the button stays in the wrong state.
  ToggleExperimentButton(this, x);
  // Taken before the kind is prepared and read back, because the kind may already write to the
  // experiment, as with the partial-boundary limits.
  const Snapshot snap{e.Rotor, e.bCorrectRotorStretchMC, e.bCorrectRotorStretchTI,
                      e.bPartialBoundaryFit, e.bDataIsOriginal, e.bNormalizeSpectroscopyData,
                      e.PBFsmin, e.PBFsmax, e.fAverageTemperature, e.VBAR, e.Meniscus, e.Bottom};
  bool refresh = false;
  XTransferStruct& t = XPTransferStruct;
  GeneralFilling(t, e, x);
  // Overwrites fields that GeneralFilling has just set, so it must come second.
  if (e.ExperimentType == ITC) ITCGeneralFilling(t, e);
  // Fields lent out by the kind are put back to these texts before the common reading back.
  const XTransferStruct general = t;
  const int id = XPDialogTemplateId(e);
  std::unique_ptr<XpDialogKind> kind = MakeXpDialogKind(id, e);
  if (kind) kind->Prepare(this, t, e, x);
  // The record as the dialog first shows it, including what the kind lent out. The kind detects
  // touched fields against this copy, the common part against the general one.
  const XTransferStruct filled = t;
  TXPBox box(this, id, t);
  box.SetTitrationColumns(e.PCIsoNComp);
  if (box.Execute() == plat::IDCANCEL) {
    ToggleExperimentButton(this, x);
    return false;
  }
  // The kind reads first because it also returns its borrowed fields; otherwise the common part
  // would take them for entries of the user.
  if (kind) {
    kind->ReadBack(this, t, XpReadBack{t, filled}, e, x);
    refresh = refresh || kind->needRefresh;
    // The kind lacked a value it cannot do without, so neither the common fields nor the
    // consequences are processed.
    if (kind->cancelled) {
      ToggleExperimentButton(this, x);
      return false;
    }
  }
  // An experiment's entry is the work of Experiment Parameters: a Cancel at the next
  // experiment's number keeps it.
  CommandWorkDone(CM_MODIFYEXPERIMENTS);
  CommonReadBack(this, e, x, t, XpReadBack{t, general}, snap, refresh);
  Consequences(this, e, snap, refresh);
  ToggleExperimentButton(this, x);
  UpdateXPDependentMenu();
  return true;
}

void ZEZIWindow::CmModifyExperiments() {
  bModifiedExperiments = false;
  int n = 1;
  const int nexp = GetNExpAllocated();
  if (NoDataSaid(CommandLabel(CM_MODIFYEXPERIMENTS), "the parameters edited are those of a loaded experiment")) return;
  if (nexp == 1) {
    CmModifyExperiment(1);
    bModifiedExperiments = true;
    return;
  }
  for (;;) {
    int k = n;
    // Offers n as the number to edit, so that confirming repeatedly walks through the experiments;
    // a Cancel, a number below 1 or an empty slot ends the loop.
    if (!AskCount(NumberPrompt::ExperimentSlotOrNone, &k, n, "edit experiment#", "EDIT EXPERIMENTAL PARAMETERS"))
      return;
    if (k < 1 || !ppAllExperiments[k]) return;
    CmModifyExperiment(k);
    bModifiedExperiments = true;
    // The next number follows the one just edited, not the one offered. With three experiments,
    // editing 1 offers 2, and editing 3 gives 4 and ends the command.
    n = k + 1;
    if (n > nexp) return;
  }
}
