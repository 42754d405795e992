// Building and drawing the result text: the labelled text of experiment 1 (global parameters),
// the bare text of the other experiments, their experiment lines 8 to 15 and the loading-
// concentration lines.
#include "experiments/xpresulttext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresultstamp.h"
#include "experiments/xpshell.h"
#include "fitting/bounds.h"
#include "fitting/constrainedfit.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/trajectory.h"
#include "kit/runstop.h"
#include "models/cmodels.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/ui/window.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

// One buffer shared by the screen and print methods below. A build clears and refills it, so it
// holds the text of whichever experiment was built last; a caller has to draw it before the next
// experiment is built.
XpResultText XpResult;
// Shared by the screen and the printer: InfoDC selects it for the client area, the two print
// methods for the page. ShownWidth takes its width estimate from the height of the font then
// selected.
plat::gdi::Font CExperiment::hInfoFont{15, 700, 0, plat::gdi::FontFamily::SansSerif, false};

namespace {

// The optimizer's line after a Global Run that a key stopped.
const char kRunStoppedByKeyText[] =
    "Global Run STOPPED by a key: the curves and chi-square are those of an unfinished run";
// The chi-square and rmsd lines where the values shown are not those of the last run (changed
// since, or never run: a model selected, a value typed, an experiment loaded or copied).
const char kNotRunChiSquare[] = "glob red chisq: none (the values shown have not been run)";
const char kNotRunRmsd[] = "locrmsd: none (the values shown have not been run)";
// Stands where the bare text would show the number alone, so it carries no "locrmsd" label.
const char kNotRunBare[] = "none (not run)";

// Formats in two passes: the first only measures, the second writes into a string of that size. An
// empty result and a formatting error both come back as an empty string.
std::string VFormat(const char* fmt, va_list ap) {
  va_list copy;
  // The measuring pass uses up the argument list it is given, so it gets a copy and the writing
  // pass keeps the caller's list intact.
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  // One character more than the text, because vsnprintf also writes a terminating null; the resize
  // below takes it off again.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), fmt, ap);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Scales a concentration for the lines labelled in uM: 2.5e-6 becomes 2.5. The cast comes first so
// that the product is formed in double.
double Micro(float v) { return 1e6 * static_cast<double>(v); }

// Link tables are indexed from 1 by experiment number, and an entry equal to its own index means
// not linked: table[3] = 1 gives true with to = 1, table[3] = 3 gives false. Without a table, or
// with n out of range, "to" is left untouched, which is why callers start it at their own number.
bool LinkedTo(const int* table, int n, int& to) {
  if (!table || n < 1 || n > iMaxExp) return false;
  to = table[n];
  return to != n;
}

}  // namespace

std::string XpFormat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  return s;
}

// The new piece is formatted into a string of its own before s grows, so an argument may point
// into s itself.
void XpAppendf(std::string& s, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  s += VFormat(fmt, ap);
  va_end(ap);
}

// Strips the folder and the extension, then adds ".xp" and shortens long names:
// "C:\data\run_01.xp1" becomes "run_01.xp". A null name is taken as an empty one and gives ".xp".
std::string XpResultFileName(const char* experimentFileName) {
  const std::string full = experimentFileName ? experimentFileName : "";
  const size_t slash = full.find_last_of("/\\");
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  // The test looks at the full name's second last character: a file with a one-character
  // extension, such as "run.a", stays "run" without ".xp". The size test in front keeps the index
  // from wrapping below zero on names shorter than two characters.
  if (full.size() < 2 || full[full.size() - 2] != '.') name += ".xp";
  // Names up to 35 characters stay whole. A longer one keeps its last 30, less what the loop cuts,
  // so with the three dots the result has at most 33.
  if (name.size() > 35) {
    std::string rest = name.substr(name.size() - 30);
    // Drops up to three leading pieces so that the rest starts at a word: a rest like
    // "ab_cd_ef_gh" shrinks to "gh", one without an underscore stays as it is. The search starts
    // at index 1, so an underscore in first place does not count as a cut.
    for (int k = 0; k < 3; ++k) {
      const size_t u = rest.size() > 1 ? rest.find('_', 1) : std::string::npos;
      if (u == std::string::npos) break;
      rest = rest.substr(u + 1);
    }
    name = "..." + rest;
  }
  return name;
}

namespace {

// Residuals this many times the noise are beyond any misfit of a run before a fit (the
// example's start misses its data by 15 times its noise): the noise is not its data's (a
// stored 1e-45 taken as the least noise, 1e-10, gave a reduced chi-square of 2.9e17).
constexpr double kNoiseFarBelowRmsd = 1000;

}  // namespace

// Returns an empty string when a noise was set, is not the default and is not far below the rmsd;
// the builders then add nothing. A default noise and a ratio that is too large can both be noted,
// joined by a comma.
std::string XpNoiseNote(const CExperiment& e) {
  const double noise = e.ExperimentalNoise;
  // Written as a negated comparison so that a NaN noise lands here too, beside zero and negative
  // values, before the division below.
  if (!(noise > 0)) return "noise 0 (none set): weighted 1, its red chisq part is its rmsd squared";
  std::string note = e.bNoiseIsDefault ? XpFormat("default noise %g", noise) : std::string();
  // The rmsd is that of the last run, so it is compared with the noise only while the experiment
  // still holds the values of that run and had points to evaluate.
  if (e.nlocres > 0 && e.locrmsd > kNoiseFarBelowRmsd * noise && RunResultsCurrent(e)) {
    // With noise 0.001 and rmsd 5 the ratio is 5000, above the limit of 1000, and the note gives
    // its square as 2.5e+07.
    const double ratio = e.locrmsd / noise;
    note += XpFormat("%snoise %g far below its rmsd %.4g: its red chisq (rmsd/noise)^2 is %.2g",
                     note.empty() ? "" : ", ", noise, static_cast<double>(e.locrmsd), ratio * ratio);
  }
  return note;
}

// Counts the active experiments that have a model fit, and among them those without a noise. The
// text is empty if none lacks one, a statement about the whole sum if none has one, and a count
// otherwise, such as "1 of 3".
std::string GlobalNoiseNote() {
  int without = 0, active = 0;
  // Experiment slots run from 1 to iMaxExp and may be null; a missing table ends the loop at once,
  // which leaves both counts at 0.
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
    if (const CExperiment* e = ppAllExperiments[x]; e && e->bIsActive && !e->bNoModelFit) {
      ++active;
      if (!(e->ExperimentalNoise > 0)) ++without;
    }
  // This test has to come first: with no active experiment both counts are 0, and the comparison
  // below would report a missing noise for an empty sum.
  if (without == 0) return std::string();
  return without == active ? " -- no noise set (noise 0): the mean square residual, not a reduced chi-square"
                           : XpFormat(" -- %d of %d experiments without noise (noise 0) count by their rmsd squared",
                                      without, active);
}

// ---- lines shared by both builders ----

std::string CExperiment::ResultLocalRmsd(bool labelled) const {
  // The order of the tests matters: an experiment without a model fit says why, then one with
  // outdated results says so, and only what passes both shows its number.
  std::string s;
  if (bNoModelFit)
    return bRunFailed ? "no fit: the run of its model failed (its box said why)"
                      : "no fit: the current model cannot evaluate this experiment";
  // The rmsd of a run shows only beside the values it ran with.
  if (!RunResultsCurrent(*this)) return labelled ? kNotRunRmsd : kNotRunBare;
  // Selects between two formats in the branches below. Both formats of a pair take the same
  // arguments in the same order, so a change to one must be made to the other as well.
  const bool weighted = bWeightWithDataConfidenceLimit;
  // This branch comes before the test of "labelled", so with this weighting the other experiments
  // show "locrmsd=" in the bare text too. Experiment 1 goes on to the plain forms without n*.
  if (iExperimentNumber != 1 && bMultiplyWeightSqrtNxN1) {
    // The number of points after the extra weight: 1000 points with a factor of 4 give n* = 250. A
    // factor of 0 shows n* as 0 instead of dividing by it.
    const double nstar = flocextraweightfact != 0 ? nlocres / flocextraweightfact : 0.0;
    s = XpFormat(weighted ? "weighted locrmsd=%f (n=%d, n*= %.0f)" : "locrmsd=%f (n=%d, n*= %.0f)",
                 locrmsd, nlocres, nstar);
  } else if (labelled) {
    s = XpFormat(weighted ? "weighted locrmsd=%f (n=%d)" : "locrmsd=%f (n=%d)", locrmsd, nlocres);
  } else {
    s = XpFormat(weighted ? "weighted %f (n=%d)" : "%f (n=%d)", locrmsd, nlocres);
  }
  if (bSomeIsothermDataPointsExcluded) XpAppendf(s, " (%d excluded)", nNumberExcludedIsothermDataPoints);
  return s;
}

// Forms the file line of both texts. For an inactive experiment the drawing code can leave out its
// other lines, so the state is written here, beside the name.
std::string CExperiment::ResultFileLine() const {
  std::string s = XpResultFileName(ExperimentFileName);
  const int n = iExperimentNumber;
  // The experiment number indexes the set and wavelength tables directly, so its range and both
  // tables are checked before they are read.
  if (bMultiWLContiDisc && n >= 1 && n <= iMaxExp && iLINKMWLSET && iLINKMWLWL)
    XpAppendf(s, " (set#%d, wl#%d)", iLINKMWLSET[n], iLINKMWLWL[n]);
  if (!bIsActive) s += " - inactive";
  return s;
}

// The first flag set decides, so the order of the tests settles which text wins if several are
// set. The modes with a third or fourth component look at its starting ratio and leave it out of
// the text when that ratio is 0.
std::string CExperiment::ResultTitrationMode() const {
  if (bITCTitrateBintoA) return "titrate B in A";
  if (bITCTitrateAintoB) return "titrate A in B";
  if (bITCTitrateBCintoAC) return "titrate BC in AC";
  if (bITCTitrateBintoAC) return ITCTripleIniCtoARatio == 0 ? "titrate B in A" : "titrate B in AC";
  if (bITCTitrateACintoB) return ITCTripleIniCtoARatio == 0 ? "titrate A in B" : "titrate AC in B";
  if (bITCTitrateBCintoA) return ITCTripleIniCtoBRatio == 0 ? "titrate B in A" : "titrate BC in A";
  if (bITCTitrateAintoBC) return ITCTripleIniCtoBRatio == 0 ? "titrate A in B" : "titrate A in BC";
  // Two ratios give four texts: C and D both 0 is "A in B", only D present "A in BD", only C
  // present "A in BC", both present "A in BCD".
  if (bITCTitrateAintoBCD) {
    if (ITCTripleIniCtoBRatio == 0)
      return ITCTripleIniDtoBRatio == 0 ? "titrate A in B" : "titrate A in BD";
    return ITCTripleIniDtoBRatio == 0 ? "titrate A in BC" : "titrate A in BCD";
  }
  if (bITCTitrateCintoAB) return ITCTripleIniBtoARatio == 0 ? "titrate C in A" : "titrate C in AB";
  if (bITCTitrateABintoC) return ITCTripleIniBtoARatio == 0 ? "titrate A in C" : "titrate AB in C";
  if (bITCTitrateCintoA) return "titrate C in A";
  if (bITCTitrateAintoC) return "titrate A in C";
  if (bITCTitrateBintoC) return "titrate B in C";
  if (bITCTitrateCintoB) return "titrate C in B";
  // Blanks, not an empty string: the line counts as filled and is still drawn, showing nothing.
  return std::string(15, ' ');
}

// ---- experiment lines 8 to 15 ----

namespace {

// One entry of the spectral-change list of line 8.
struct SpecEntry {
  // Index into pSpectralChanges, and into the experiment's row of the spectral link table.
  int k;
  int j;  // denominator index of a ratio entry, 0 for a plain entry
  // A format that takes one int, the number of the experiment linked to. The zero text is appended
  // as it stands, and the value text is a format that takes one double.
  const char* link;
  const char* zero;
  const char* value;
  const char* plain;  // ratio entries: the value text when the denominator is 0
  // Lets the quotient test go ahead of the zero test: a numerator of 0 over a nonzero denominator
  // then shows as a ratio of 0 instead of the zero text.
  bool denominatorFirst;
};

// Builds the list for the model flags now set. The same index means different things in different
// models (2 is sigABB, sigAC, sigBAB or sigBA), so an entry's texts hold only together with its
// flag. The list's order is the order in the line.
std::vector<SpecEntry> SpectralEntries() {
  std::vector<SpecEntry> v;
  const bool all = bHetABC || bHetABC_comp || bHetABC2Site_comp || bHetABC2Site_compMACRO ||
                   bHetABC2Site_comp2 || bHetABC2Site_indep || bHetABC2Site;
  if (!all) return v;
  // The first entry is common to all the models tested above, which is why the early return has to
  // come before it.
  v.push_back({1, 0, ", sigAB as xp#%d", ", sigAB=0", ", sigAB=%.3e", nullptr, false});
  if (bHetABC2Site) v.push_back({2, 0, ", sigABB as xp#%d", ", sigABB=0", ", sigABB=%.3e", nullptr, false});
  if (bHetABC_comp) v.push_back({2, 0, ", sigAC as xp#%d", ", sigAC=0", ", sigAC=%.3e", nullptr, false});
  if (bHetABC2Site_indep) {
    v.push_back({2, 0, ", sigBAB as xp#%d", ", sigBAB=0", ", sigBAB=%.3e", nullptr, false});
    v.push_back({3, 1, ", sigBA/sigAB as xp#%d", ", sigBA=0", ", sigBA/sigAB =%.3e", ", sigBA =%.3e", true});
  }
  if (bHetABC2Site_comp)
    v.push_back({2, 1, ", sigBA/sigAB as xp#%d", ", sigBA=0", ", sigBA/sigAB =%.3e", ", sigBA =%.3e", false});
  // The tests are split up so that the indices stay in rising order: the comp model gets 1 to 6,
  // while the MACRO one skips the two ratio entries and gets 1, 3, 4 and 6.
  if (bHetABC2Site_comp || bHetABC2Site_compMACRO) {
    v.push_back({3, 0, ", sigBAB as xp#%d", ", sigBAB=0", ", sigBAB=%.3e", nullptr, false});
    v.push_back({4, 0, ", sigCB as xp#%d", ", sigCB=0", ", sigCB=%.3e", nullptr, false});
  }
  if (bHetABC2Site_comp)
    v.push_back({5, 4, ", sigBC/sigCB as xp#%d", ", sigBC=0", ", sigBC/sigCB =%.3e", ", sigBC =%.3e", false});
  if (bHetABC2Site_comp || bHetABC2Site_compMACRO)
    v.push_back({6, 0, ", sigBCB as xp#%d", ", sigBCB=0", ", sigBCB=%.3e", nullptr, false});
  if (bHetABC2Site_comp2) {
    v.push_back({2, 1, ",sigBA/sigAB as xp#%d", ", sigBA=0", ",sigBA/sigAB =%.3e", ",sigBA =%.3e", false});
    v.push_back({3, 0, ",sigBAB as xp#%d", ", sigBAB=0", ",sigBAB=%.3e", nullptr, false});
    v.push_back({4, 0, ",sigAC as xp#%d", ", sigAC=0", ",sigAC=%.3e", nullptr, false});
    v.push_back({5, 4, ",sigCA/sigAC as xp#%d", ", sigCA=0", ",sigCA/sigAC =%.3e", ",sigCA =%.3e", false});
    v.push_back({6, 0, ",sigCAC as xp#%d", ", sigCAC=0", ",sigCAC=%.3e", nullptr, false});
    v.push_back({7, 0, ",sigBAC as xp#%d", ", sigBAC=0", ",sigBAC=%.3e", nullptr, false});
    // The one ratio here that is taken over entry 7; the others use entry 1 or 4 as their
    // denominator.
    v.push_back({8, 7, ",sigCAB/BAC as xp#%d", ", sigCAB=0", ",sigCAB/BAC=%.3e", ",sigCAB=%.3e", false});
  }
  return v;
}

}  // namespace

// Appends to the line that ResultLine8 has begun, one piece for each entry of the list. A link is
// tested first, so a linked entry names the other experiment and its own stored value does not
// appear.
void CExperiment::ResultSpectralChanges(std::string& s, bool labelled) const {
  const int n = iExperimentNumber;
  if (!pSpectralChanges) return;
  for (const SpecEntry& e : SpectralEntries()) {
    int to = n;
    // The link target is assigned inside the condition, after the checks that make the read
    // possible. If one of them fails, the entry counts as not linked.
    const bool linked = ppiLINKSPECCHANGES && n >= 1 && n <= iMaxExp && ppiLINKSPECCHANGES[n] &&
                        (to = ppiLINKSPECCHANGES[n][e.k]) != n;
    const double vk = pSpectralChanges[e.k];
    const double vj = e.j ? static_cast<double>(pSpectralChanges[e.j]) : 0.0;
    if (linked) {
      XpAppendf(s, labelled ? e.link : "| as xp#%d", to);
      continue;
    }
    // The value the labelled text shows: a quotient, or the plain value when the denominator
    // is 0.
    const bool quotient = e.j && vj != 0;
    // For an entry of index 2 over index 1, stored values of 1e4 and 2e4 show as 5.000e-01. With a
    // stored denominator of 0 the 1e4 is shown itself.
    const double shown = quotient ? vk / vj : vk;
    if (!labelled) {
      // Zero is judged by the stored value, not by the quotient, and the bare text does not look
      // at denominatorFirst.
      if (vk == 0) s += "| 0";
      else XpAppendf(s, "| %.3e", shown);
      continue;
    }
    if (e.j && e.denominatorFirst && quotient) {
      XpAppendf(s, e.value, shown);
    } else if (vk == 0) {
      s += e.zero;
    } else if (e.j) {
      // The plain text is set for the ratio entries only, so it may be chosen only where e.j is
      // nonzero. With a denominator of 0 the label then names the one quantity instead of a ratio.
      XpAppendf(s, quotient ? e.value : e.plain, shown);
    } else {
      XpAppendf(s, e.value, vk);
    }
  }
}

// The labelled text shows factors when the spectral changes were picked identical, taken from one
// experiment that has them; the bare text shows the experiment's own, and only when they were not
// picked identical. Without an interacting system or a model nothing is added.
void CExperiment::ResultQuenchFactors(std::string& s, bool labelled) const {
  if (!IsInteractingSystem() || !pGLOBALpersistentModel) return;
  const CExperiment* q = nullptr;
  if (labelled) {
    if (!bSomeXpContainQuenchFactors || !bAllSpectralChangesWerePickedIdentical) return;
    // Stops at the first experiment of this data type that has quench factors; its values stand
    // for the others.
    for (int i = 1; i <= iMaxExp && !q; ++i) {
      const CExperiment* x = ppAllExperiments ? ppAllExperiments[i] : nullptr;
      if (x && x->DataType == SWLIMITSISOTHERM && x->bXpWithQuenchFactors) q = x;
    }
  } else if (bXpWithQuenchFactors && !bAllSpectralChangesWerePickedIdentical) {
    q = this;
  }
  if (!q || !q->pSpectralChanges) return;
  const CInteractionModel& m = *pGLOBALpersistentModel;
  // The parameter s is a species number here and hides the text s outside. A number out of range
  // or a missing name gives an empty string, so the formats below do not receive a null pointer.
  auto name = [&](int s) -> const char* {
    return (m.SpecNames && s >= 1 && s <= m.nspecs && m.SpecNames[s]) ? m.SpecNames[s] : "";
  };
  // The species after the components are the complexes, and their factors start at index 1: with 2
  // components and 4 species, species 3 reads factor 1 and species 4 reads factor 2.
  for (int sp = m.ncomps + 1; sp <= m.nspecs; ++sp) {
    const int k = sp - m.ncomps;
    // A model may have more complexes than there are factors; the loop ends before it reads past
    // the last one.
    if (k > NMAXSpectralChanges) break;
    const float v = q->pSpectralChanges[k];
    // A negative value is not a factor but a reference to another complex's factor;
    // QuenchRedirection turns it into that one's index, and the text names both species.
    if (v < 0) {
      const int j = QuenchRedirection(v, NMAXSpectralChanges);
      XpAppendf(s, ", Quench%s = Quench%s", name(sp), name(m.ncomps + j));
    } else if (v != 1.0f) {
      // A factor of exactly 1 is left out. The fit mark needs its own null check, since the flags
      // are a separate array from the values.
      XpAppendf(s, labelled ? ", Quench%s = %.3f" : ", Quench%s = %.3e", name(sp), v);
      if (q->piFitSpectralChanges && q->piFitSpectralChanges[k]) s += "(fit)";
    }
  }
}

// Takes one of four ways, by experiment type and analysis: ITC concentrations, signal
// coefficients, the multi-wavelength summary or extinction coefficients. The first three return
// early, so the quench factors are added to the last one only.
std::string CExperiment::ResultLine8(bool labelled) const {
  const int n = iExperimentNumber;
  int to = n;
  std::string s;
  if (ExperimentType == ITC) {
    // A local fit goes before a global one, and both before a fixed factor. Without a fit and with
    // a factor of 1 the scope is null and only the concentration is shown; 100 with a fixed 0.95
    // reads "csyr = 100.0*0.950 (fix local correction),".
    const char* scope = bFitITCSyringConcCorrLocal    ? "fit local correction"
                        : bFitITCSyringConcCorrGlobal ? "fit global correction"
                        : ITCSyringConcCorrFactor != 1 ? "fix local correction"
                                                       : nullptr;
    if (scope)
      XpAppendf(s, "csyr = %.1f*%.3f (%s),", ITCsyringconc, ITCSyringConcCorrFactor, scope);
    else
      XpAppendf(s, "csyr = %.1f,", ITCsyringconc);
    // The same variable now takes the cell's correction, which is chosen by the same order of
    // precedence as the syringe's.
    scope = bFitITCCellConcCorrLocal    ? "fit local correction"
            : bFitITCCellConcCorrGlobal ? "fit global correction"
            : ITCCellConcCorrFactor != 1 ? "fix local correction"
                                         : nullptr;
    if (scope)
      XpAppendf(s, " ccell = %.1f*%.3f (%s)", ITCInicellconc, ITCCellConcCorrFactor, scope);
    else
      XpAppendf(s, " ccell = %.1f", ITCInicellconc);
    return s;
  }
  const bool twoOrThree = IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem();
  if (ExperimentType == SPECTROSCOPY || ExperimentType == ANISOTROPY) {
    // A signal coefficient: linked, zero or its value.
    auto sig = [&](const int* table, float v, const char* lLink, const char* lZero,
                   const char* lValue, const char* bLink, const char* bZero, const char* bValue) {
      // The link is tested before the value, so a linked coefficient names its source even if its
      // own value is 0. The link formats take one int and the value formats one double.
      if (LinkedTo(table, n, to)) XpAppendf(s, labelled ? lLink : bLink, to);
      else if (v == 0) s += labelled ? lZero : bZero;
      else XpAppendf(s, labelled ? lValue : bValue, v);
    };
    sig(iLINKEXTCOEFFA, xExtinctionCoeffA, "sigA as xp#%d", "sigA=0", "sigA=%.3e", "as xp#%d", "0",
        "%.3e");
    // These values are written between A and the later coefficients; the species array is read
    // from index 1.
    if (bMonoDimer && bLocalAnisotropySpecies && LocalAnisotropySpecies)
      XpAppendf(s, labelled ? ", locAI1=%.3f, locAI2=%.3f" : ",| %.3f| %.3f",
                LocalAnisotropySpecies[1], LocalAnisotropySpecies[2]);
    if (twoOrThree)
      sig(iLINKEXTCOEFFB, xExtinctionCoeffB, ", sigB as xp#%d", ", sigB=0", ", sigB=%.3e",
          "| as xp#%d", "| 0", "| %.3e");
    if (labelled ? IsThreeComponentInteractingSystem()
                 : (bHetABCTriple || bHetABBCTriple || bHetABBCCTriple))
      sig(iLINKEXTCOEFFC, xExtinctionCoeffC, ", sigC as xp#%d", ", sigC=0", ", sigC=%.3e",
          "| as xp#%d", "| 0", "| %.3e");
    ResultSpectralChanges(s, labelled);
    return s;
  }
  // The bare text does not stop here: in a multi-wavelength analysis it goes on to the extinction
  // coefficients below.
  if (labelled && (bMultiWLContiDisc || bFloMultiContiDisc)) {
    // Nothing has been appended yet, so without this regularization the line comes back empty.
    if (!bWithMultWLTotalConcReg) return s;
    // Chooses the heading by how the magnitude is set, with the chi-square adjustment ahead of the
    // tolerance. The tolerance is stored as a fraction: 0.05 shows as 5.00%.
    if (bAutoAdjustWLTotalConcRegAlpha)
      XpAppendf(s, "MC-MSSV (magn = %.3f, adj chisq.): ", dMultiWLTotalConcRegAlpha);
    else if (bAutoAdjustWLTotalConcTolerance)
      XpAppendf(s, "MC-MSSV (magn = %.3f, adj tolerance %.2f%%): ", dMultiWLTotalConcRegAlpha,
                100 * dMultiWLTotalConcTolerance);
    else
      XpAppendf(s, "MC-MSSV (magn = %.3f, fix): ", dMultiWLTotalConcRegAlpha);
    // One, two or three species ranges, the first flag set deciding. Prior and found values are
    // scaled by the same 1e6, so they can be compared directly.
    if (bMultiWL_1)
      XpAppendf(s, "prior = %.3f, found = %.3f from %.2f - %.2fS", 1e6 * dMultiWLTotalConc1,
                Micro(fFoundWLTotoalConc1), fMultiWLTotalConcSMIN, fMultiWLTotalConcSMAX);
    else if (bMultiWL_2)
      XpAppendf(s, "prior = %.3f | %.3f, found = %.3f | %.3f from %.2f - %.2fS",
                1e6 * dMultiWLTotalConc1, 1e6 * dMultiWLTotalConc2, Micro(fFoundWLTotoalConc1),
                Micro(fFoundWLTotoalConc2), fMultiWLTotalConcSMIN, fMultiWLTotalConcSMAX);
    else if (bMultiWL_3)
      XpAppendf(s, "prior = %.3f | %.3f | %.3f, found = %.3f | %.3f | %.3f  from %.2f - %.2fS",
                1e6 * dMultiWLTotalConc1, 1e6 * dMultiWLTotalConc2, 1e6 * dMultiWLTotalConc3,
                Micro(fFoundWLTotoalConc1), Micro(fFoundWLTotoalConc2),
                Micro(fFoundWLTotoalConc3), fMultiWLTotalConcSMIN, fMultiWLTotalConcSMAX);
    return s;
  }
  // These two types show no value for A. They have an empty branch in the chain below, which comes
  // after the link test, so a link is still named.
  const bool isoOrComp = ExperimentType == SPRSOLCOMP || ExperimentType == ISOTHERM;
  if (LinkedTo(iLINKEXTCOEFFA, n, to))
    XpAppendf(s, labelled ? "extA as xp#%d" : "as xp%d", to);
  else if (ExperimentType == SURFBIND)
    XpAppendf(s, "surf conc A = %.1f", xExtinctionCoeffA);
  else if (isoOrComp)
    ;
  else if (bGlobMixContiDisc)
    XpAppendf(s, labelled ? "Conc Factor = %.3f | extA = %.1f" : "%.3f | %.1f",
              xConcentrationFactor, xExtinctionCoeffA);
  else
    XpAppendf(s, labelled ? "extA = %.3e" : "%.3e", xExtinctionCoeffA);
  // The two types part here: SPRSOLCOMP shows B and C only as links, while ISOTHERM shows their
  // values as well.
  if (twoOrThree) {
    if (LinkedTo(iLINKEXTCOEFFB, n, to))
      XpAppendf(s, labelled ? ", extB as xp#%d" : "| as xp%d", to);
    else if (ExperimentType != SPRSOLCOMP)
      XpAppendf(s, labelled ? ", extB = %.3e" : "| %.3e", xExtinctionCoeffB);
  }
  if (IsThreeComponentInteractingSystem()) {
    if (LinkedTo(iLINKEXTCOEFFC, n, to))
      XpAppendf(s, labelled ? ", extC as xp#%d" : "| as xp#%d", to);
    else if (ExperimentType != SPRSOLCOMP)
      XpAppendf(s, labelled ? ", extC = %.3e" : "| %.3e", xExtinctionCoeffC);
  }
  ResultQuenchFactors(s, labelled);
  return s;
}

// Some texts are appended rather than assigned (the ITC incompetent fractions, the stretch marks),
// so these lines must be empty on entry. The builders clear the whole text first, and
// DrawLocalResultText clears the lines before it calls this a second time.
void CExperiment::MakeExperimentLines(XpResultText& t, bool labelled) const {
  const int n = iExperimentNumber;
  const EXPERIMENTTYPE type = ExperimentType;
  t.line[kCfacLine] = ResultLine8(labelled);

  std::string& ba = t.line[kBaLine];
  // Locally fitted noise goes before the experiment type: if it is on, the line names the kind of
  // noise and shows no baseline value.
  if (blocalFitTimeIndepNoise && blocalFitRINoise) ba = "Baseline TI+RI";
  else if (blocalFitTimeIndepNoise) ba = "Baseline TI";
  else if (blocalFitRINoise) ba = "Baseline RI";
  else if (type == ITC)
    ba = ITCBaselineSlope != 0 ? XpFormat("Baseline=%.0f, slope=%.3e ", ITCBaseline, ITCBaselineSlope)
                               : XpFormat("Baseline=%.0f", ITCBaseline);
  else if (type == SPRSOLCOMP || type == ISOTHERM) ba.clear();
  else ba = XpFormat("Baseline = %.4f ", xBaseline);
  if (blocalFitTimeIndepNoise && bCorrectRotorStretchTI) ba += " (stretch)";

  std::string& r = t.line[kRLine];
  // A partial boundary fit is tested first, so its range appears even for the types whose range
  // line is otherwise empty.
  if (bPartialBoundaryFit)
    r = XpFormat(labelled ? "fitting %1.4f - %1.4f, PBF[%.2fS - %.2fS]" : "%1.4f - %1.4f, PBF[%.2fS - %.2fS]",
                 FitLeftLim, FitRightLim, PBFsmin, PBFsmax);
  else if (type == SPRSOLCOMP || type == ANISOTROPY || type == SPECTROSCOPY || type == ISOTHERM)
    r.clear();
  else
    r = XpFormat(labelled ? "fitting %1.4f - %1.4f" : "%1.4f - %1.4f", FitLeftLim, FitRightLim);

  std::string& m = t.line[kMLine];
  std::string& b = t.line[kBLine];
  int to = n;
  if (type == SEDVELOCITY || type == SEDEQUILIBRIUM || type == MULTISEDEQ) {
    // One table links meniscus and bottom together, so both lines name the same experiment and
    // neither can be linked alone.
    if (LinkedTo(iLINKMENBOTS, n, to)) {
      m = labelled ? XpFormat("Meniscus = %f (linked to xp%d)", Meniscus, to) : XpFormat("(as xp%d)", to);
      b = labelled ? XpFormat("Bottom = %f (linked to xp%d)", Bottom, to) : XpFormat("(as xp%d)", to);
    } else {
      m = XpFormat(labelled ? "Meniscus = %f  " : "%f  ", Meniscus);
      b = XpFormat(labelled ? "Bottom = %f  " : "%f  ", Bottom);
    }
  } else if (type == ITC) {
    // The flags and fractions of A to D in two parallel arrays; their order must match, because
    // the index also makes the letter below ('A' + 1 is B).
    const bool on[4] = {bITCLocalIncompA, bITCLocalIncompB, bITCLocalIncompC, bITCLocalIncompD};
    const float v[4] = {ITCLocalIncompA, ITCLocalIncompB, ITCLocalIncompC, ITCLocalIncompD};
    for (int c = 0; c < 4; ++c) {
      if (!on[c]) continue;
      // Tells from the line itself whether a fraction was already written, so the first one shown
      // gets no comma, whichever letter it has.
      if (!m.empty() && labelled) m += ", ";
      XpAppendf(m, "inc.%c=%.3f", 'A' + c, v[c]);
    }
    // The concentration is multiplied by 1000 for mM: 0.15 shows as 150.00. The flags are tested
    // in turn and the first one set decides which of the apparent values appear.
    if (bHetABCGlobalITCSalt)
      b = XpFormat(labelled ? "cosolvent conc = %.2f mM, logKapp = %.3f, dHapp = %.3f"
                            : "%.2f mM, logKapp = %.3f, dHapp = %.3f",
                   1000 * fCosolventConc, logKapplocal, deltaHapplocal);
    else if (bHetABCGlobalITCTemp || bHetABCGlobalITCBuffer)
      b = XpFormat("logKapp(T) = %.3f, dHapp(T) = %.3f", logKapplocal, deltaHapplocal);
    else if (bHetABCGlobalITCTempPHBuffer)
      b = XpFormat("pH=%.2f, logKapp=%.3f, dHapp=%.3f, Np=%.2f", fpH, logKapplocal,
                   deltaHapplocal, nProtonslocal);
  }
  // Comes after the type branches, so the mark is added to whatever the two lines hold by now.
  if (bSedEqMassConservation && bCorrectRotorStretchMC) {
    m += "(stretch)";
    b += "(stretch)";
  }

  std::string& c2 = t.line[kC2Line];
  if (type == SEDEQUILIBRIUM || type == MULTISEDEQ)
    c2 = XpFormat("t=%.1fC,d=%.5fg/ml", fAverageTemperature, fBufferDensity);
  else if (type == SPRSOLCOMP || type == ANISOTROPY || type == SPECTROSCOPY || type == ITC)
    c2 = XpFormat("t=%.1fC", fAverageTemperature);
  else if (type == ISOTHERM) {
    // The labelled text shows no temperature for an isotherm. The bare text shows one only where
    // it differs from that of experiment 1, and none if there is no experiment 1 to compare with.
    const CExperiment* first = ppAllExperiments && iMaxExp >= 1 ? ppAllExperiments[1] : nullptr;
    if (!labelled && first && first->fAverageTemperature != fAverageTemperature)
      c2 = XpFormat("t=%.1fC", fAverageTemperature);
  } else
    c2 = XpFormat("t=%.1fC,d=%.5fg/ml,visc=%.4fcP", fAverageTemperature, fBufferDensity,
                  1000 * fBufferViscosity);

  if (type == SEDVELOCITY)
    t.line[kSimInfoLine] = XpFormat("SV with n = %d, max(dc/c)= %f", nGridSize, MaxRelativeIncrease);

  std::string& np = t.line[kNPartiLine];
  if (bWithNonPartiSpec) {
    np = labelled ? XpFormat("non-part. species M=%.1f (v=%.3f),s=%.3f,c=", NonPartiMass,
                             NonPartiVbar, NonPartiS)
                  : "c=";
    float* const* extra = ppMultiLocalExtraConcs;
    // Reads the value at index 1 of the file's row; a missing table or row shows as 0. These
    // concentrations are printed as stored, without the factor 1e6 of the loading concentrations.
    auto value = [&](int f) { return extra && extra[f] ? extra[f][1] : 0.0f; };
    // One value from the first file where a single concentration holds for the whole experiment;
    // the types in the other branch show one for each data file, as in "0.100|0.200|0.150" for
    // three.
    if (bSedEqMassConservation || type == SEDVELOCITY || type == DLS) {
      XpAppendf(np, "%.3f", value(1));
    } else if (type == MULTISEDEQ || type == ISOTHERM || type == SPRSOLCOMP ||
               type == ANISOTROPY || type == SPECTROSCOPY || type == SURFBIND ||
               type == SEDEQUILIBRIUM) {
      for (int f = 1; f <= NFILES; ++f) XpAppendf(np, f < NFILES ? "%.3f|" : "%.3f", value(f));
    }
  }
}

// ---- loading-concentration lines ----

void CExperiment::MakeConcentrationLines(XpResultText& t, bool labelled, bool print) const {
  // Adds either one line with totals or one line for each data file to t.conc. The model groups
  // are tested in order and a match returns, so a model set in two groups is shown by the earlier
  // one. The types returned on here get no such lines and leave concPerScan as it was.
  const EXPERIMENTTYPE type = ExperimentType;
  if (type == ISOTHERM || type == SPRSOLCOMP || type == ANISOTROPY || type == SPECTROSCOPY ||
      type == SURFBIND || type == ITC)
    return;
  const int n = iExperimentNumber;
  // Each starts at the experiment's own number, as LinkedTo may leave it unset; the numbers are
  // printed only where the matching link flag is true.
  int la = n, lb = n, lc = n;
  const bool linkA = LinkedTo(iLINKCONCSA, n, la);
  const bool linkB = LinkedTo(iLINKCONCSB, n, lb);
  const bool linkC = LinkedTo(iLINKCONCSC, n, lc);
  // Also decides the layout: ConcPosition gives every entry a line of its own when this is set,
  // and one common line when it is not. It must therefore agree with how many entries are pushed
  // below.
  t.concPerScan = !bSedEqMassConservation && type != SEDVELOCITY && type != DLS;
  const float* loc = pLocalConcentrations;
  // Total concentration i of the experiment in uM, 0 if there is no array.
  auto L = [&](int i) { return loc ? Micro(loc[i]) : 0.0; };
  // Concentration i of data file f in uM, 0 if the file has no row. The row is checked, the index
  // i is not.
  auto S = [&](int f, int i) {
    return ppMultiLocalConcentrations && ppMultiLocalConcentrations[f]
               ? Micro(ppMultiLocalConcentrations[f][i])
               : 0.0;
  };
  auto name = [&](int f) -> const char* {
    return ppDataFileNames && ppDataFileNames[f] ? ppDataFileNames[f] : "";
  };
  // The ratio of B to A from index 1, shown in place of B's concentration where B is entered as a
  // molar ratio; 0 if there is no array.
  const double ratio = ABCMolarRatios ? ABCMolarRatios[1] : 0.0;
  const bool group12 = bHetABC || bHetABTrimer || bHetABC2Site_indep || bHetABC2Site ||
                       bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero;
  const bool group3 = bQuadABCD || bHetABCTriple || bHetABC_comp || bHetABC2Site_comp ||
                      bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABBCTriple ||
                      bHetABBCCTriple;
  const bool group4 = bIASingleSpec || bHomoNAssoc || bMonoDimerTetramer || bMonoMmerNmer ||
                      b2StepIsodesmic || bMonoTetraOctamer || bMonoDimer || bConfChangeKin ||
                      bMonoTrimer;
  // Complexes of the per-scan lines of groups 1 and 2: the labelled texts and the count.
  auto complexes = [&](int f, std::string& s) {
    struct C { bool on; const char* labelledFmt; int count; };
    const C table[] = {
        {bHetABC, "cab= %.3f", 1},
        {bHetABC2Site, "cab= %.3f, cabb = %.3f", 2},
        {bHetABTrimer, "cab= %.3f, cabb = %.3f, cabbb = %.3f", 3},
        {bHetAABC2Site, "aa=%.3f,ab=%.3f,aab =%.3f,aabb=%.3f", 4},
        {bHetAABBCC2Site, "aa=%.3f,bb=%.3f,ab=%.3f,aab =%.3f,bba=%.3f,aabb=%.3f", 6},
        {bHetAABBCCHomoHetero, "aa=%.3f,bb=%.3f,ab=%.3f,aabb=%.3f", 4},
    };
    // The first flag set in the table's order supplies the text, and the return ends the search so
    // that two models cannot both write.
    for (const C& c : table) {
      if (!c.on) continue;
      if (labelled) {
        // printf ignores arguments beyond those its format uses, so one call serves formats with
        // one to six values. All six are still read, so a row must reach index 8 whichever model
        // is set.
        XpAppendf(s, c.labelledFmt, S(f, 3), S(f, 4), S(f, 5), S(f, 6), S(f, 7), S(f, 8));
      } else {
        // The count limits the bare text to the complexes of the model, starting at index 3 behind
        // A and B; the bar is left out before the first.
        for (int i = 0; i < c.count; ++i) XpAppendf(s, i ? " | %.3f" : "%.3f", S(f, 3 + i));
      }
      return;
    }
  };
  // The labelled per-scan line's start: the scan's name and its A and B concentrations.
  auto labelledScanHead = [&](int f) {
    std::string s = XpFormat("%s: ca(rb in uM)= ", name(f));
    s += linkA ? XpFormat("xp#%d,", la) : XpFormat("%.3f, ", S(f, 1));
    s += " cb= ";
    s += linkB ? XpFormat("xp#%d,", lb) : XpFormat("%.3f, ", S(f, 2));
    return s;
  };
  auto addPerScan = [&](const std::function<std::string(int)>& make) {
    // Files count from 1 and entries from 0, so file f becomes conc[f - 1] if the list was empty
    // on entry.
    for (int f = 1; f <= NFILES; ++f) t.conc.push_back(make(f));
  };

  if (group12) {
    if (!t.concPerScan) {
      std::string s;
      if (labelled) {
        s = "ca(tot in uM)= ";
        s += linkA ? XpFormat("xp#%d,", la) : XpFormat("%.3f, ", L(1));
        // The label changes together with the number: with a molar ratio the text reads "cb/ca"
        // and shows the ratio, otherwise "cb" and the concentration.
        s += bConcBMolarRatio ? " cb/ca= " : " cb= ";
        s += linkB ? XpFormat("xp#%d,", lb)
                   : XpFormat("%.3f", bConcBMolarRatio ? ratio : L(2));
      } else {
        s = linkA ? XpFormat("xp#%d ", la) : XpFormat("%.3f ", L(1));
        s += "| ";
        s += linkB ? XpFormat("xp#%d", lb) : XpFormat("%.3f", bConcBMolarRatio ? ratio : L(2));
      }
      t.conc.push_back(s);
    } else {
      addPerScan([&](int f) {
        std::string s;
        if (labelled) {
          s = labelledScanHead(f);
        } else {
          s = linkA ? XpFormat("xp#%d | ", la) : XpFormat("%.3f | ", S(f, 1));
          s += linkB ? XpFormat("xp#%d | ", lb) : XpFormat("%.3f | ", S(f, 2));
        }
        // The complexes follow A and B on the same line, so both the labelled and the bare start
        // leave a separator at their end.
        complexes(f, s);
        return s;
      });
    }
    return;
  }
  if (group3) {
    if (!t.concPerScan) {
      std::string s;
      if (labelled) {
        s = "ca(tot in uM)= ";
        // The print flag changes only spacing and a comma in this line, not the values.
        s += linkA ? XpFormat("xp#%d,", la) : XpFormat(print ? "%.3f" : "%.3f ", L(1));
        s += bConcBMolarRatio ? ", cb/ca= " : ", cb= ";
        s += linkB ? XpFormat("xp#%d,", lb)
                   : XpFormat("%.3f", bConcBMolarRatio ? ratio : L(2));
        s += ", cc= ";
        s += linkC ? XpFormat(print ? "xp#%d," : "xp#%d", lc) : XpFormat("%.3f", L(3));
      } else {
        s = linkA ? XpFormat("xp#%d ", la) : XpFormat("%.3f", L(1));
        s += " | ";
        s += linkB ? XpFormat("xp#%d ", lb)
                   : XpFormat("%.3f ", bConcBMolarRatio ? ratio : L(2));
        s += " | ";
        s += linkC ? XpFormat("xp#%d", lc) : XpFormat("%.3f", L(3));
      }
      t.conc.push_back(s);
    } else {
      addPerScan([&](int f) {
        std::string s;
        if (labelled) {
          s = labelledScanHead(f);
          s += "cc= ";
          s += linkC ? XpFormat("xp#%d,", lc) : XpFormat("%.3f, ", S(f, 3));
          // For this model the row goes on behind the three components: indices 4 to 6 hold the
          // complexes AB, AC and ABC.
          if (bHetABCTriple) XpAppendf(s, "ab=%.3f, ac=%.3f, abc= %.3f", S(f, 4), S(f, 5), S(f, 6));
        } else {
          s = linkA ? XpFormat("xp#%d | ", la) : XpFormat("%.3f | ", S(f, 1));
          s += " cb= ";
          s += linkB ? XpFormat("xp#%d | ", lb) : XpFormat("%.3f | ", S(f, 2));
          s += "cc= ";
          s += linkC ? XpFormat("xp#%d | ", lc) : XpFormat("%.3f | ", S(f, 3));
          if (bHetABCTriple) XpAppendf(s, "%.3f | %.3f | %.3f", S(f, 4), S(f, 5), S(f, 6));
        }
        return s;
      });
    }
    return;
  }
  if (group4) {
    // A link replaces the lines of the single files by one line that holds for the whole
    // experiment, so the layout flag is taken back with it.
    if (linkA) {
      t.concPerScan = false;
      t.conc.push_back(XpFormat(labelled && print ? "concs linked to experiment #%d" : "c in xp#%d", la));
    } else if (!t.concPerScan) {
      t.conc.push_back(labelled ? XpFormat("c(uM)= %.3f, n = %.1f", L(1), static_cast<double>(ihomoassocn))
                                : XpFormat("%.3f  ", L(1)));
    } else {
      addPerScan([&](int f) {
        if (!labelled) return XpFormat("%.3f", S(f, 1));
        return XpFormat(print ? "ca1(at rb in uM)= %.3f" : "ca(rb in uM)= %.3f", S(f, 1));
      });
    }
    return;
  }
  if (type == MULTISEDEQ && bSpeciesAnalysis) {
    // Set again here because mass conservation would have cleared it, and the lines that follow
    // are one for each file; without it they would be drawn on top of each other.
    t.concPerScan = true;
    addPerScan([&](int f) {
      const float* c = ppMultiLocalConcentrations ? ppMultiLocalConcentrations[f] : nullptr;
      // Copied without the factor 1e6, unlike the concentrations above, so the labels give no
      // unit. A file without a row shows four zeros.
      const double v[4] = {c ? c[1] : 0.0, c ? c[2] : 0.0, c ? c[3] : 0.0, c ? c[4] : 0.0};
      if (labelled && print)
        return XpFormat("%s: c1= %.3f, c2= %.3f, c3= %.3f, c4 = %.3f", name(f), v[0], v[1], v[2], v[3]);
      return XpFormat("c1= %.3f, c2= %.3f, c3= %.3f, c4 = %.3f", v[0], v[1], v[2], v[3]);
    });
  }
}

// ---- the two builders ----

void CExperiment::MakeDisplayStringsGlobal() { BuildGlobalText(XpResult, false); }

// Fills t from the start with the labelled text: optimizer line, chi-square, rmsd, file, then the
// model, experiment and concentration lines. It changes nothing in the experiment, and print
// affects only the wording of the concentration lines.
void CExperiment::BuildGlobalText(XpResultText& t, bool print) const {
  t.Clear();
  // Asked once and used for both global lines, so the counters and the chi-square appear or
  // disappear together.
  const bool current = GlobalRunResultsCurrent();
  // No evaluation of a fit since the last run or start: no optimizer state to show; none either
  // where the values are no longer the last run's.
  // A run a key stopped summed no chi-square: its line says so until the next run.
  if (nOptiItTot == 0 && !bInOptimization && RunStoppedByKey())
    t.line[kNitLine] = kRunStoppedByKeyText;
  else if (!current)
    t.line[kNitLine].clear();
  else if (nOptiItTot == 0 && !bInOptimization)
    t.line[kNitLine] = "";
  else if (bInSimplexConstr || bInMLOptimConstr)
    t.line[kNitLine] = XpFormat(bInMLOptimConstr ? "sim #%d, ML_ step #%d, step #%d   "
                                                 : "sim #%d, simplex_ #%d, step #%d   ",
                                nOptiItTot, nsimpl, nOptiIt);
  // Annealing's final stage shows the counters of its optimizer; its temperatures the step
  // under way (or last run) with its temperature.
  else if (bMarquardLevenbergMin || (bSimAnnealMin && AnnealingStage() == AnnealStage::FinalML))
    t.line[kNitLine] = XpFormat("sim #%d, ML step #%d, step #%d   ", nOptiItTot, nsimpl, nOptiIt);
  else if (bSimAnnealMin && AnnealingStage() == AnnealStage::Temperatures)
    t.line[kNitLine] = XpFormat("sim #%d, SA step #%d, step#%d, T=%.3f   ", nOptiItTot, nsimpl,
                                nOptiIt, SAStepTemperature);
  else
    t.line[kNitLine] = XpFormat("sim #%d, simplex #%d, step #%d   ", nOptiItTot, nsimpl, nOptiIt);
  // Added only to a line that already has text. The constrained stages are left out, even though
  // they show counters.
  if (!t.line[kNitLine].empty() && !bInSimplexConstr && !bInMLOptimConstr) t.line[kNitLine] += FitProgressNote();
  // How the last fit ended, where anything is to be said, beside its counters.
  if (!t.line[kNitLine].empty() && LastFitEnding().Said()) t.line[kNitLine] += "-- " + LastFitEnding().Text();

  std::string& g = t.line[kGlobSsrLine];
  // The cases go from no valid result, to a valid run without points, to the two number forms. The
  // count is marked n* where the applied number differs from the real number of points.
  g = !current      ? std::string(kNotRunChiSquare)
      : nglobres == 0 ? std::string("glob red chisq: none (no experiment evaluated)")
      : nglobres == nglobresapp ? XpFormat("glob red chisq = %e (n = %d)", globredchisq, nglobres)
                              : XpFormat("glob red chisq = %e (n* = %d)", globredchisq, nglobresapp);
  // The noise note explains the number before it, so it is left out where the line shows none.
  if (current && nglobres != 0) g += GlobalNoiseNote();
  // Written whether or not the results are current, since constraints belong to the setup and not
  // to the last run.
  if (bFitWithConstraints)
    g += bConstraintsActive ? " -- CONSTRAINTS ACTIVE: " + ActiveConstraintsParameterNames
                            : std::string(" -- CONSTRAINTS inactive ");

  t.line[kSsrLine] = ResultLocalRmsd(true);
  // A weighting noise never set is noted beside the rmsd (the lines above are global).
  if (const std::string note = XpNoiseNote(*this); !note.empty()) t.line[kSsrLine] += ", " + note;
  t.line[kMWLine] = ResultFileLine();

  std::string& runs = t.line[kRunsLine];
  if (ExperimentType == ITC) {
    runs = ResultTitrationMode();
  } else if (bMultiWLContiDisc) {
    runs = bChromophoresUsed
               ? XpFormat("chromophore spectral discrimination: Dnorm = %.3e   ", dMultiWLDNorm)
               : std::string(76, ' ');
  } else {
    // Opens a parenthesis that the last line of this branch closes; text added to the line has to
    // go in between.
    runs = XpFormat(" (vbar20=%1.4f ", VBAR20);
    if (ModelCanbVaryVBAR() && bInvariantParticleVBARoverwrite) {
      if (bVaryVBAR) runs += " [fit]";
      XpAppendf(runs, ", invariant particle model between %.1f - %.1f S", fVaryVBARSmin, fVaryVBARSmax);
      if (!bUseVBAR20alt)
        runs += ", outside using local vbar";
      else
        XpAppendf(runs,
                  bVaryVBAR20alt ? ", outside using global vbar20alt (%.4f) [fit]"
                                 : ", outside using global vbar20alt (%.4f) [fix]",
                  VBAR20alt);
    }
    if (NeedAnyHDExchange()) XpAppendf(runs, "; max H/D exchange k = %f", HDExchangeMax);
    runs += ")              ";
  }

  // Has to come before the isotherm corrections below, which are appended to the concentration
  // line; assigning that line later would wipe them out.
  XpMakeModelLines(*this, t);
  MakeExperimentLines(t, true);

  if (bXpContainIsotherm) {
    const double f[4] = {CtotHetACorrection, CtotHetBCorrection, CtotHetCCorrection, CtotHetDCorrection};
    const bool fit[4] = {bIsoConcCorrectionFitA, bIsoConcCorrectionFitB, bIsoConcCorrectionFitC,
                         bIsoConcCorrectionFitD};
    for (int c = 0; c < 4; ++c) {
      // A factor of exactly 1 is no correction and is left out. A fixed 0.9 for B appends ",
      // cB*=0.900 (fix)".
      if (f[c] == 1) continue;
      XpAppendf(t.line[kCLine], ", c%c*=%.3f", 'A' + c, f[c]);
      t.line[kCLine] += fit[c] ? " (float)" : " (fix)";
    }
  }
  MakeConcentrationLines(t, true, print);
}

void CExperiment::MakeDisplayStringsLocal() { BuildLocalText(XpResult, false); }

// The counterpart of BuildGlobalText without labels and without the global lines. It leaves the
// optimizer line empty and uses the chi-square line for the noise note.
void CExperiment::BuildLocalText(XpResultText& t, bool print) const {
  t.Clear();
  t.line[kSsrLine] = ResultLocalRmsd(false);
  t.line[kMWLine] = ResultFileLine();
  // A weighting noise never set is noted on the line above the rmsd, empty in this text.
  t.line[kGlobSsrLine] = XpNoiseNote(*this);
  if (ExperimentType == ITC) t.line[kRunsLine] = ResultTitrationMode();
  std::string& c = t.line[kCLine];
  // Only the first matching analysis writes the line; an analysis of another kind leaves it empty.
  if (pLocalConcentrations) {
    if (bNonIdealSedimentation) {
      c = XpFormat("local c0 = %.3f", pLocalConcentrations[1]);
    } else if (bSpeciesAnalysis) {
      // Components that are not in use are skipped without a placeholder, so the position of a
      // number does not tell which component it belongs to.
      for (int i = 1; i <= 4; ++i)
        if (piComponentExist && piComponentExist[i]) XpAppendf(c, "%.3f | ", pLocalConcentrations[i]);
    } else if (bSpeciesMassBalance) {
      c = XpFormat("%.3f (tot)", pLocalConcentrations[1]);
    }
  }
  MakeExperimentLines(t, false);
  MakeConcentrationLines(t, false, print);
}

// ---- drawing ----

namespace {

// Line k of the text, and the position of concentration line i (0-based).
int ConcPosition(const XpResultText& t, size_t i) {
  return t.concPerScan ? 16 + static_cast<int>(i) : 16;
}

// The page form: it writes the filled lines and erases nothing, as a page starts blank. The screen
// uses DrawTextOnScreen instead.
void DrawText(plat::gdi::DC& dc, const XpResultText& t, int x, int y0, int pitch, bool skipSsr,
              bool halfPitch) {
  auto y = [&](int k) { return y0 + (halfPitch ? (k * pitch) / 2 : k * pitch); };
  for (int k = 0; k < kResultLines; ++k) {
    if (skipSsr && k == kSsrLine) continue;
    if (!t.line[k].empty()) dc.TextOut(x, y(k), t.line[k]);
  }
  for (size_t i = 0; i < t.conc.size(); ++i)
    if (!t.conc[i].empty()) dc.TextOut(x, y(ConcPosition(t, i)), t.conc[i]);
}

// The width a text line takes on the screen, generously (the estimate plus a tenth).
int ShownWidth(const plat::gdi::DC& dc, const std::string& text) {
  // An estimate of 100 gives 114. Too wide only erases a little more background; too narrow would
  // leave the end of an old line standing.
  return text.empty() ? 0 : plat::gdi::EstimateTextWidth(text, dc.State().font.height) * 11 / 10 + 4;
}

// The extent of the line drawn last at each screen position: a shorter line drawn there
// erases what the longer one left ("(n=30))))"), an emptied line erases it all.
std::map<std::pair<int, int>, int>& DrawnExtents() {
  // Kept for the life of the program, since a repaint needs the widths of the one before it. The
  // key is the position in logical units, so a line drawn at another x or y starts a new entry.
  static std::map<std::pair<int, int>, int> extents;
  return extents;
}

// The screen form: every line position is visited; the area of the text drawn there before and
// of the new one is erased to the window's white, then the new text is drawn. A line that
// shown(k) leaves out (k = -1: the concentration lines) counts as empty.
void DrawTextOnScreen(plat::gdi::DC& dc, const XpResultText& t, int x, int y0, int pitch,
                      const std::function<bool(int)>& shown) {
  auto out = [&](int y, const std::string& text) {
    // A position not seen before is created with a width of 0, so the first drawing there erases
    // just the area of its own text.
    int& last = DrawnExtents()[{x, y}];
    const int width = ShownWidth(dc, text);
    // If the last text was 300 wide and the new one is 220, 300 is erased and 220 remembered.
    const int erase = std::max(last, width);
    // Nothing is painted where no text was or will be. The height is limited to the line pitch, so
    // that erasing one line does not cut into the next.
    if (erase > 0)
      dc.FillRect(plat::gdi::Rect{x, y, x + erase, y + std::min(pitch, dc.State().font.height)},
                  plat::gdi::Brush::Solid(0xFFFFFF));
    last = width;
    // Comes after the fill, which would otherwise cover the new text.
    if (!text.empty()) dc.TextOut(x, y, text);
  };
  // Hidden and empty lines go through the same step with an empty text, which is what removes them
  // from the screen once they are no longer shown.
  for (int k = 0; k < kResultLines; ++k) out(y0 + k * pitch, shown(k) ? t.line[k] : std::string());
  for (size_t i = 0; i < t.conc.size(); ++i)
    out(y0 + ConcPosition(t, i) * pitch, shown(-1) ? t.conc[i] : std::string());
}

// A client DC mapped onto the main window's logical space, with the info font selected.
std::unique_ptr<plat::gdi::DC> InfoDC(ZEZIWindow* w, const plat::gdi::Font& font) {
  // The window may give no drawing context; null is handed on and the callers then build the text
  // without drawing. The size is read only after this test.
  auto dc = XPClientDC(w);
  if (!dc) return dc;
  const plat::gdi::Size client = w->Host().ClientSize();
  // The mode is set before the extents, because GDI ignores them in its fixed modes. The client
  // area then always spans 1400 by 1000 units: at 700 by 500 pixels one unit is half a pixel, and
  // the text positions need no change when the window is resized.
  dc->SetMapMode(plat::gdi::MM_ANISOTROPIC);
  dc->SetWindowExt(1400, 1000);
  dc->SetViewportExt(client.cx, client.cy);
  dc->SelectFont(font);
  return dc;
}

}  // namespace

// Builds the text anew at each drawing, so it follows the current values and stamps. For an
// inactive experiment the rmsd line is passed as hidden, which also erases the one drawn earlier.
void DrawGlobalResultText(CExperiment& e, plat::gdi::DC& dc) {
  e.MakeDisplayStringsGlobal();
  DrawTextOnScreen(dc, XpResult, e.XFrameLeft, 30, VerticalLineDist,
                   [&](int k) { return e.bIsActive || k != kSsrLine; });
}

void DrawLocalResultText(CExperiment& e, plat::gdi::DC& dc) {
  // With the labels: the bare values, whose labels stand only in the panel of experiment 1,
  // read as cut off at the panel's edge once the panels lie side by side.
  e.BuildLocalText(XpResult, false);
  // Replaces the bare rmsd the builder has just written; the lines above the experiment lines
  // otherwise stay as built.
  XpResult.line[kSsrLine] = e.ResultLocalRmsd(true);
  // The second call of MakeExperimentLines appends in places, so what the builder left in these
  // lines would show up twice.
  for (int k = kCfacLine; k < kResultLines; ++k) XpResult.line[k].clear();
  // The concentration lines are pushed onto the list, so the bare ones must go before the labelled
  // ones are added.
  XpResult.conc.clear();
  XpResult.concPerScan = false;
  e.MakeExperimentLines(XpResult, true);
  e.MakeConcentrationLines(XpResult, true, false);
  // The local concentrations of the species analyses are bare numbers: labelled as in the
  // model line C of experiment 1.
  std::string& c = XpResult.line[kCLine];
  // An equals sign shows that the line already has a label: "local c0 = 1.200" stays, while
  // "12.000 (tot)" becomes "c = 12.000 (tot)".
  if (!c.empty() && c.find('=') == std::string::npos) c = "c = " + c;
  // The panel's frame lies in a space 1.4 times narrower than the text's: its left edge is at
  // 1.4 × XFrameLeft here.
  DrawTextOnScreen(dc, XpResult, static_cast<int>(std::floor(1.4 * e.XFrameLeft + 1)), e.XDataFrameTop,
                   VerticalLineDist, [&](int k) { return e.bIsActive || k == kMWLine; });  // inactive: its name only
}

void CExperiment::DisplayGlobBestParams(ZEZIWindow* pTWindow) {
  auto dc = InfoDC(pTWindow, hInfoFont);
  if (!dc) {
    // Without a drawing context the text is still built, so XpResult holds this experiment's lines
    // either way.
    MakeDisplayStringsGlobal();
    return;
  }
  DrawGlobalResultText(*this, *dc);
}

void CExperiment::PrintDisplayGlobBestParams(ZEZIWindow*, TDC* hdc, int xoffset, int yoffset) {
  // Built before the test for a device, so a call with a null device still leaves the print form
  // of the text in XpResult.
  BuildGlobalText(XpResult, true);
  if (!hdc) return;
  hdc->SetTextColor(0);
  hdc->SelectFont(hInfoFont);
  hdc->SetTextAlign(plat::gdi::TA_LEFT | plat::gdi::TA_TOP);
  // Lines are set at half the screen's pitch on the page, and an inactive experiment leaves out
  // its rmsd line.
  DrawText(*hdc, XpResult, xoffset + XFrameLeft, yoffset + 30, VerticalLineDist, !bIsActive, true);
}

void CExperiment::DisplayLocBestParams(ZEZIWindow* pTWindow) {
  auto dc = InfoDC(pTWindow, hInfoFont);
  if (!dc) {
    // As in the global method, the text is built even if it cannot be drawn; here it stays in the
    // bare form, without the labels DrawLocalResultText puts in.
    MakeDisplayStringsLocal();
    return;
  }
  DrawLocalResultText(*this, *dc);
}

void CExperiment::PrintDisplayLocBestParams(ZEZIWindow*, TDC* hdc, int xoffset, int yoffset) {
  BuildLocalText(XpResult, true);
  if (!hdc) return;
  const int x0 = static_cast<int>(XFrameLeft * 1.2 / 3 + xoffset + 100);
  const int x = xoffset + x0;
  const int y0 = yoffset + XDataFrameTop + 1;
  hdc->SetTextColor(0);
  // An inactive experiment prints its file line alone, which also says that it is inactive.
  if (!bIsActive) {
    // Uses the half pitch formula of DrawText, so the name stands at the same height as it does
    // for an active experiment.
    hdc->TextOut(x, y0 + (kMWLine * VerticalLineDist) / 2, XpResult.line[kMWLine]);
    return;
  }
  DrawText(*hdc, XpResult, x, y0, VerticalLineDist, false, true);
}
