// Checks and adjustments before an experiment is simulated, and the choice of the algebraic
// step after a sedimentation-velocity simulation.
#include <cmath>
#include <cstdio>

#include "evaluation/evaluation.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"

namespace {
// The experiment a link table names for experiment `self`, or null when it names itself or
// nothing valid.
CExperiment* Linked(int* table, int self) {
  if (!table || !ppAllExperiments) return nullptr;
  // The index is not checked here: the caller must have made sure that self lies in 1..iMaxExp.
  int L = table[self];
  if (L == self || L < 1 || L > iMaxExp) return nullptr;
  return ppAllExperiments[L];
}

// Asks one value of a chain, suggesting `sugg` held within the prompt's range (a scan that
// starts beyond it, a position not yet set): a prompt never refuses its own suggestion. False
// when cancelled, `v` untouched.
bool AskSound(NumberPrompt id, float& v, float sugg, const char* prompt) {
  const TypedRange& r = NumberPromptOf(id).range;
  if (!InTypedRange(r, sugg)) {
    // Casting to float can carry the nearest value back over the edge of the range, so the cast
    // value is tested again; the upper end is the fallback.
    const double near = NearestInRange(r, sugg);
    sugg = std::isfinite(near) && InTypedRange(r, static_cast<float>(near)) ? static_cast<float>(near)
                                                                             : static_cast<float>(r.hi);
  }
  return AskNumber(id, &v, sugg, true, prompt, "");
}

bool OneOf(EXPERIMENTTYPE t, std::initializer_list<EXPERIMENTTYPE> list) {
  for (EXPERIMENTTYPE x : list)
    if (t == x) return true;
  return false;
}
}  // namespace

// Works in three steps whose order matters: take over the partner's values, ask about a position
// outside its limits, then pull the limits back to the fitting range. The later steps judge the
// values the link has just brought in.
void CExperiment::MakeMeniscusBottomRunSedimentationAdjustments(ZEZIWindow* pTWindow) {
  const int self = iExperimentNumber;
  if (OneOf(ExperimentType, {DLS, ISOTHERM, ITC, SPRSOLCOMP, SPECTROSCOPY, ANISOTROPY})) {
    // A link to itself is what Linked reads as no link.
    if (iLINKMENBOTS && self >= 1 && self <= iMaxExp) iLINKMENBOTS[self] = self;
    return;
  }
  if (ExperimentType == SURFBIND) return;
  CExperiment* other = (self >= 1 && self <= iMaxExp) ? Linked(iLINKMENBOTS, self) : nullptr;
  // Unlinked, L is this experiment, so the code below serves both cases. Linked, the warning flag
  // lives with the partner, and experiments linked to the same one share a single warning.
  CExperiment* L = other ? other : this;  // the partner whose limits and warning count
  // A 0 stands for a value not set and is not copied, so an unset partner does not wipe out what
  // this experiment has.
  if (other) {
    if (other->Meniscus != 0) Meniscus = other->Meniscus;
    if (other->Bottom != 0) Bottom = other->Bottom;
    if (other->MAXMENISCUS != 0) MAXMENISCUS = other->MAXMENISCUS;
    if (other->MINMENISCUS != 0) MINMENISCUS = other->MINMENISCUS;
    if (other->MAXBOTTOM != 0) MAXBOTTOM = other->MAXBOTTOM;
    if (other->MINBOTTOM != 0) MINBOTTOM = other->MINBOTTOM;
  }
  char buf[200];
  // MINMENISCUS needs no test for 0, since a positive meniscus is never below it. For example, a
  // maximum of 6.10 with a meniscus of 6.15 is a violation, while a maximum of 0 is not looked at.
  const bool violated = (MAXMENISCUS != 0 && Meniscus > MAXMENISCUS) || Meniscus < MINMENISCUS ||
                        (MAXBOTTOM != 0 && Bottom > MAXBOTTOM) ||
                        (MINBOTTOM != 0 && Bottom < MINBOTTOM);
  if (violated && !L->bMenBotConstraintWarned) {
    std::snprintf(buf, sizeof buf,
                  "min/max meniscus or bottom of  xp%d inconsistent with meniscus/bottom\n - do "
                  "you want to fix this?",
                  self);
    if (XPMessageBox(pTWindow, buf, "", plat::MB_YESNO) == plat::IDYES) {
      // The two vary flags are borrowed to tell the prompt which position to ask for. They are
      // saved here and put back after it, or the user's choice of fitted positions would be
      // changed.
      bool men = L->blocalVaryMeniscus, bot = L->blocalVaryBottom;
      // Only the position outside its limits is asked (a limit of 0 is unset).
      L->blocalVaryMeniscus = (MAXMENISCUS != 0 && Meniscus > MAXMENISCUS) || Meniscus < MINMENISCUS;
      L->blocalVaryBottom = (MAXBOTTOM != 0 && Bottom > MAXBOTTOM) || (MINBOTTOM != 0 && Bottom < MINBOTTOM);
      XPCmGetMinMaxMenBot(pTWindow, L->iExperimentNumber);
      L->blocalVaryMeniscus = men;
      L->blocalVaryBottom = bot;
    }
    // Set after a No as well, so the question is not repeated at each evaluation.
    L->bMenBotConstraintWarned = true;
  }
  // The meniscus may not be allowed to move into the fitted range. The limit is corrected each
  // time, but the message appears only if no warning was given before, the question above
  // included. A maximum of 6.20 with a left fitting limit of 6.15 becomes 6.15.
  if (MAXMENISCUS != 0 && MAXMENISCUS > FitLeftLim) {
    if (!L->bMenBotConstraintWarned) {
      std::snprintf(buf, sizeof buf,
                    "max meniscus of  xp%d inconsistent with fitting limit\n - repositioning max "
                    "meniscus",
                    self);
      XPMessageBox(pTWindow, buf, "", plat::MB_OK);
    }
    L->bMenBotConstraintWarned = true;
    // Written to the partner too; otherwise the next call would copy its old limit back.
    MAXMENISCUS = L->MAXMENISCUS = FitLeftLim;
  }
  // The mirror case at the other end: a minimum bottom of 7.10 with a right fitting limit of 7.15
  // is raised to 7.15.
  if (MINBOTTOM != 0 && MINBOTTOM < FitRightLim) {
    if (!L->bMenBotConstraintWarned) {
      std::snprintf(buf, sizeof buf,
                    "min bottom of  xp%d inconsistent with fitting limit\n - repositioning min "
                    "bottom",
                    self);
      XPMessageBox(pTWindow, buf, "", plat::MB_OK);
    }
    L->bMenBotConstraintWarned = true;
    MINBOTTOM = L->MINBOTTOM = FitRightLim;
  }
}

// Follows a link one step only and takes the partner's value as it stands: if 3 links to 2 and 2
// to 1, experiment 3 gets what 2 holds at that moment.
void CExperiment::GetGlobalLINKToLocalXPExtinctionData() {
  const int self = iExperimentNumber;
  if (self < 1 || self > iMaxExp) return;
  if (CExperiment* e = Linked(iLINKEXTCOEFFA, self)) xExtinctionCoeffA = e->xExtinctionCoeffA;
  if (CExperiment* e = Linked(iLINKEXTCOEFFB, self)) xExtinctionCoeffB = e->xExtinctionCoeffB;
  if (CExperiment* e = Linked(iLINKEXTCOEFFC, self)) xExtinctionCoeffC = e->xExtinctionCoeffC;
  if (ppiLINKSPECCHANGES && ppiLINKSPECCHANGES[self] && pSpectralChanges) {
    // The first link entry decides for the whole array: all NMAXSpectralChanges values come from
    // that one experiment.
    int L = ppiLINKSPECCHANGES[self][1];
    if (L != self && L >= 1 && L <= iMaxExp && ppAllExperiments[L] &&
        ppAllExperiments[L]->pSpectralChanges)
      for (int s = 1; s <= NMAXSpectralChanges; ++s)
        pSpectralChanges[s] = ppAllExperiments[L]->pSpectralChanges[s];
  }
}

bool CExperiment::CheckRotorSpeedsCompatible(ZEZIWindow* pTWindow) {
  if (OneOf(ExperimentType, {DLS, ISOTHERM, ITC, SURFBIND, SPRSOLCOMP, SPECTROSCOPY, ANISOTROPY}))
    return true;
  if (bSedEqMassConservation) return true;
  const int self = iExperimentNumber;
  if (self < 1 || self > iMaxExp) return true;
  // Linked local concentrations are matched file by file, so each partner must have the same
  // number of files and the same speed in each of them. The first mismatch is reported and ends
  // the check.
  for (int* table : {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC}) {
    CExperiment* e = Linked(table, self);
    if (!e) continue;
    // Comparing the counts first keeps the loop from reading beyond the partner's last file.
    bool same = e->NFILES == NFILES;
    for (int k = 1; same && k <= NFILES; ++k)
      if (e->pAllParams[k].Omega != pAllParams[k].Omega) same = false;
    if (!same) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "rotor speeds incompatible for linking local concentrations of xp%d",
                    self);
      XPMessageBox(pTWindow, buf, "", plat::MB_OK);
      return false;
    }
  }
  return true;
}

// True only when both positions are set on entry or the type of experiment needs none. Otherwise
// it asks for them and returns false, whatever the answers.
bool CExperiment::CheckMeniscusBottomSet(ZEZIWindow* pTWindow) {
  if (OneOf(ExperimentType, {DLS, ITC, SPRSOLCOMP, SPECTROSCOPY, ANISOTROPY, ISOTHERM, SURFBIND}))
    return true;
  if (Meniscus != 0 && Bottom != 0) return true;
  const std::string unset = plat::CFormat("meniscus %g cm and bottom %g cm of data set %d are not set", Meniscus,
                                          Bottom, iExperimentNumber);
  // A chain cancelled under this command is not put again by its next evaluation (a fit's, or
  // the display of its result): the command goes on without the experiment, said once.
  static int cancelledUnder = -1;
  // The serial is shared by all experiments: after a cancel for data set 1, an unset data set 2
  // under the same command fails without a prompt.
  if (cancelledUnder == CommandSerial()) {
    RaiseSolverFailure(unset);
    return false;
  }
  char buf[120];
  std::snprintf(buf, sizeof buf, "set Meniscus and Bottom first in data set %d", iExperimentNumber);
  XPMessageBox(pTWindow, buf, "", plat::MB_OK);
  // The first and last radius of scan 1 are suggested for meniscus and bottom. Without a scan 0 is
  // passed on, and AskSound replaces it if the range excludes it.
  const bool haveScan = NFILES >= 1 && NDAT && NDAT[1] >= 1 && ppRData && ppRData[1];
  const float first = haveScan ? ppRData[1][1] : 0.0f;
  const float last = haveScan ? ppRData[1][NDAT[1]] : 0.0f;
  // Every value is asked before any is stored: a Cancel ends the chain and keeps what was there.
  float men = Meniscus, minMen = MINMENISCUS, maxMen = MAXMENISCUS;
  float bot = Bottom, minBot = MINBOTTOM, maxBot = MAXBOTTOM;
  // The first Cancel stops the chain. Limits already set are not asked and pass through unchanged;
  // for the others the position just entered is the suggestion, so the meniscus must come before
  // its limits and the bottom before its own.
  const bool answered =
      AskSound(NumberPrompt::Meniscus, men, first, "meniscus") &&
      (MINMENISCUS != 0 || AskSound(NumberPrompt::Meniscus, minMen, men, "min meniscus")) &&
      (MAXMENISCUS != 0 || AskSound(NumberPrompt::Meniscus, maxMen, men, "max meniscus")) &&
      AskSound(NumberPrompt::Bottom, bot, last, "bottom") &&
      (MINBOTTOM != 0 || AskSound(NumberPrompt::Bottom, minBot, bot, "min bottom")) &&
      (MAXBOTTOM != 0 || AskSound(NumberPrompt::Bottom, maxBot, bot, "max bottom"));
  if (answered) {
    Meniscus = men;
    MINMENISCUS = minMen;
    MAXMENISCUS = maxMen;
    Bottom = bot;
    MINBOTTOM = minBot;
    MAXBOTTOM = maxBot;
    // Fitting limits taken while the cell was not set lie outside it: they follow the new cell,
    // as the fit's own check of its limits puts them.
    if (FitLeftLim < Meniscus || FitLeftLim > Bottom) {
      // Places the limit just inside the cell: a meniscus of 6.0 gives 6.001. The indices derive
      // from the limit and must be set again after it changes.
      FitLeftLim = static_cast<float>(Meniscus + 0.001);
      SetFitLeftLimIndices();
    }
    if (FitRightLim > Bottom || FitRightLim < Meniscus) {
      // Likewise at the other end: a bottom of 7.2 gives 7.199.
      FitRightLim = static_cast<float>(Bottom - 0.001);
      SetFitRightLimIndices();
    }
  } else {
    // Nothing to compute with: a fit under way ends here and says so once at its end.
    cancelledUnder = CommandSerial();
    RaiseSolverFailure(unset);
  }
  // Also reached after a complete set of answers: the new values count from the next check, which
  // passes once both positions are nonzero.
  return false;
}

// Brings linked spectral changes up to date, rebuilds the spectroscopy data of file 1 from the
// reference, then takes the plot range; the range comes last because it is read from the rebuilt
// data.
void CExperiment::AdjustSpectroscopyData() {
  if (ExperimentType == ITC) return;
  const int self = iExperimentNumber;
  if ((ExperimentType == SPECTROSCOPY || ExperimentType == ANISOTROPY) && ppiLINKSPECCHANGES &&
      self >= 1 && self <= iMaxExp && ppiLINKSPECCHANGES[self] && pSpectralChanges) {
    // Each spectral change has its own link, so the values may come from different experiments.
    for (int s = 1; s <= NMAXSpectralChanges; ++s) {
      int L = ppiLINKSPECCHANGES[self][s];
      if (L != self && L >= 1 && L <= iMaxExp && ppAllExperiments[L] &&
          ppAllExperiments[L]->pSpectralChanges)
        pSpectralChanges[s] = ppAllExperiments[L]->pSpectralChanges[s];
    }
  }
  double cA = 1, cB = 1, cC = 1;
  if (bConcCorrectionLocalAllowed) {
    cA = CtotHetACorrection;
    cB = CtotHetBCorrection;
    cC = CtotHetCCorrection;
  }
  // During Monte Carlo the data are left as they are, since a rebuild from the reference would
  // overwrite them.
  if (!bInMonteCarloProc && ExperimentType == SPECTROSCOPY && NFILES >= 1 && ppADataRef &&
      ppADataRef[1]) {
    const bool withC = IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem();
    // Discards the marks of the previous call. A null array afterwards means that no point was
    // marked.
    if (piPointsWithoutFreeSignal) free_ivector(piPointsWithoutFreeSignal, 1, NDAT[1]);
    piPointsWithoutFreeSignal = nullptr;
    for (int i = 1; i <= NDAT[1]; ++i) {
      double A = ppCAData ? ppCAData[1][i] : 0, B = ppCBData ? ppCBData[1][i] : 0;
      double C = (withC && ppCCData) ? ppCCData[1][i] : 0;
      // The signal expected from the free components. With path length, factor and corrections 1,
      // A = 2 at 0.3 and B = 1 at 0.1 give S = 0.7; a missing concentration array counts as 0.
      double S = Pathlength * xConcentrationFactor *
                 (cA * A * xExtinctionCoeffA + cB * B * xExtinctionCoeffB +
                  (withC ? cC * C * xExtinctionCoeffC : 0.0));
      // Starts from the reference and not from ppAData, so repeated calls do not subtract S twice.
      // With S = 0.7 a reference of 1.0 becomes 0.3, and about 0.43 when normalised.
      ppAData[1][i] = bDataIsOriginal ? ppADataRef[1][i]
                                      : static_cast<float>(ppADataRef[1][i] - S);
      // A point without free signal cannot be normalised: it keeps its value and stays out of
      // the fit.
      if (bNormalizeSpectroscopyData && S != 0) {
        ppAData[1][i] = static_cast<float>(ppAData[1][i] / S);
      } else if (bNormalizeSpectroscopyData) {
        // The marks are created at the first such point and cleared, so that only points with S =
        // 0 hold 1.
        if (!piPointsWithoutFreeSignal) {
          piPointsWithoutFreeSignal = ivector(1, NDAT[1]);
          for (int j = 1; j <= NDAT[1]; ++j) piPointsWithoutFreeSignal[j] = 0;
        }
        piPointsWithoutFreeSignal[i] = 1;
      }
    }
  }
  // The range starts from a real point, which is why the first file must have data; it then covers
  // all files.
  if (NFILES >= 1 && ppAData && NDAT && NDAT[1] >= 1) {
    IsothermYMin = IsothermYMax = ppAData[1][1];
    for (int k = 1; k <= NFILES; ++k)
      for (int i = 1; i <= NDAT[k]; ++i) {
        if (ppAData[k][i] < IsothermYMin) IsothermYMin = ppAData[k][i];
        if (ppAData[k][i] > IsothermYMax) IsothermYMax = ppAData[k][i];
      }
  }
}

// Picks one routine from the flags. Time-independent noise is tested first and then decides alone,
// whatever blocalAutoVaryBaseline says; radial-invariant noise counts only together with one of
// these two.
void CExperiment::VelocityBaselineStuff() {
  const bool TI = blocalFitTimeIndepNoise, RI = blocalFitRINoise;
  const bool base = blocalAutoVaryBaseline, autoc = bAutoVaryConc;
  if (TI) {
    // The partial-boundary variants exist for this branch only; without time-independent noise
    // bPartialBoundaryFit is not consulted.
    if (bPartialBoundaryFit) {
      if (autoc && RI) PBIterOptimizeTimeIDRIDNoiseandConcs();
      else if (autoc) PBOptimizeTimeIDNoiseAndConcs();
      else if (RI) PBOptimizeTimeIDRIDNoise();
      else PBOptimizeTimeIDNoise();
    } else {
      if (autoc && RI) OptimizeTimeIDRIDNoiseAndConcs();
      else if (autoc) OptimizeTimeIDNoiseAndConcs();
      else if (RI) OptimizeTimeIDRIDNoise();
      else OptimizeTimeIDNoise();
    }
  } else if (base) {
    if (autoc && RI) OptimizeRIDNoiseAndConcs();
    else if (autoc) OptimizeBaselineAndConcs();
    else if (RI) OptimizeRINoise();
    else OptimizeBaseline();
  } else {
    // The baseline is not fitted here, so a value left from an earlier fit is cleared before
    // either routine runs.
    xBaseline = 0;
    if (autoc) OptimizeConcs();
    else AddBaseline();
  }
}
