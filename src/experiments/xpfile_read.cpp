// Reading the experiment file: the data are loaded again through the normal loaders, then the
// stored settings are laid over them line by line. Older, shorter files take defaults or ask,
// and set the rewrite mark so that the file is brought to the current form.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "evaluation/families.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "models/cmodels.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

namespace {

constexpr const char* kCaption = "LOADING EXPERIMENT";
// Pairs of lines 66 and 99 read at most.
constexpr int kMaxPairs = 101;
// Largest count of extra parameters on line 42 that is read (the tables hold NEXTRACONCS).
constexpr int kMaxExtraCount = 10000;

class XpReader {
 public:
  XpReader(CExperiment& x, ZEZIWindow* w, XpLines& in) : x_(x), w_(w), in_(in) {}

  bool Head();            // lines 4-33
  bool FileCounts();      // lines 34-35
  bool GlobalVbar();      // lines 36-37
  void OldFormatItems();  // lines 38-41
  bool ExtraConcs();      // lines 42-44
  void Tail();            // lines 45-113
  bool rewrite = false;
  bool userAgreed = false;          // the rewrite mark came from the user's answer
  int firstAbsentLine = 0;          // first item missing because the file ended (0: none)
  // Values beyond what the experiment's dialog takes, loaded as the nearest value it takes:
  // "line 16: ExperimentalNoise: 1e-20 must be 0 or from 1e-10 to 1e+10; 1e-10 is used".
  std::vector<std::string> held;
  const char* firstAbsentLabel = "";
  std::vector<std::string> quenchNotes;  // entries read as the runs took them

 private:
  bool Item(const XpItem& it);
  bool Integer(double v, int lo, int hi, const char* what, int& out);
  bool Required(double& v, const char* what);
  // One value of the extra-parameter lines 43 and 44 (required, float).
  bool ExtraValue(double& v) {
    if (!Required(v, "an extra parameter")) return false;
    if (CheckFileFloat(v) == NumberFault::None) return true;
    in_.Refuse(static_cast<int>(in_.Position()), "extra parameter out of range");
    return false;
  }
  void NoteAbsent(const char* label);
  void Items(int from, int to);
  void LoadingsMarker();
  bool RequiredItems(int from, int to);
  void After(int line);
  void IsothermKind();
  void TitrationOrCompetition();
  // The entries read go into `stored` (line and value as written) when given.
  struct StoredEntry {
    int line = 0;
    double value = 0.0;
  };
  void PairTable(float*& values, int*& fit, bool read, std::vector<StoredEntry>* stored = nullptr);
  void QuenchFactors();
  void ExcludedPoints();
  int Ask(const char* text, unsigned style) { return XPMessageBox(w_, text, kCaption, style); }
  void OfferSave(const char* question) {
    if (!rewrite && Ask(question, plat::MB_YESNO) == plat::IDYES) rewrite = userAgreed = true;
  }

  CExperiment& x_;
  ZEZIWindow* w_;
  XpLines& in_;
  std::vector<StoredEntry> spectral_;  // line 66's entries 1.. as read
};

// The item that the file's end left out would have stood on the line after its last: the
// message names that line of the file, not the item's number in the table (the per-file blocks
// put later items further down).
std::string EndsBefore(const XpLines& in, const std::string& what) {
  return "the file ends before its line " + std::to_string(in.LineCount() + 1) + " (" + what + ")";
}

// A line that must hold a number and holds none (a word, a stray character before the number)
// refuses the file naming the line and what it holds; the end of the file, naming the item.
void RefuseNoNumber(XpLines& in, const std::string& what) {
  std::string line;
  if (in.Bad()) return;
  if (!in.Peek(line)) {
    in.Refuse(static_cast<int>(in.LineCount()), EndsBefore(in, what));
    return;
  }
  const std::size_t b = std::min(line.find_first_not_of(" \t"), line.size());
  const std::string word = line.substr(b, std::min<std::size_t>(line.find_first_of(" \t", b) - b, 40));
  in.Refuse(static_cast<int>(in.Position()) + 1, what + ": \"" + word + "\" is not a number");
}

// Types whose fit window is a range of radii in the scans (the table types and ITC fit every
// point whatever the limits say).
bool HasRadialFitWindow(EXPERIMENTTYPE t) {
  return t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
}

void Store(const XpItem& it, double v) {
  v = XpApplyRule(it.rule, v);
  if (it.f) *it.f = static_cast<float>(v);
  if (it.d) *it.d = v;
  if (it.i) *it.i = static_cast<int>(v);
  if (it.b) *it.b = v != 0.0;
}

// The value fits the field: a float field holds it, an integer field holds the integer the
// rule makes of it.
bool Fits(const XpItem& it, double v) {
  if (it.f && CheckFileFloat(v) != NumberFault::None) return false;
  int i = 0;
  if (it.i && CheckFileInteger(XpApplyRule(it.rule, v), INT_MIN, INT_MAX, i) != NumberFault::None)
    return false;
  return true;
}

// Reads one item; false when the line is absent or refused. An absent optional line takes its
// default.
bool XpReader::Item(const XpItem& it) {
  double v = 0.0;
  if (!in_.NextNumber(v)) {
    if (it.required) RefuseNoNumber(in_, it.label);
    if (in_.Bad() || it.required) return false;
    NoteAbsent(it.label);
    if (!it.keepIfAbsent) Store(it, it.absent);
    rewrite = true;
    return true;
  }
  if (!Fits(it, v)) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s: %g is out of range", it.label, v);
    in_.Refuse(static_cast<int>(in_.Position()), buf);
    return false;
  }
  if (const std::string why = FieldQuantityFault(it.quantity, v); !why.empty()) {
    const double nearest = NearestInRange(FieldQuantityRange(it.quantity), v);
    char buf[300];
    if (std::isnan(nearest)) {
      std::snprintf(buf, sizeof buf, "%s: %g %s", it.label, v, why.c_str());
      in_.Refuse(static_cast<int>(in_.Position()), buf);
      return false;
    }
    std::snprintf(buf, sizeof buf, "line %d: %s: %g %s; %g is used", it.line, it.label, v, why.c_str(), nearest);
    held.push_back(buf);
    v = nearest;
  }
  if (it.readOnly) return true;
  if (it.ignoreMinusOne && v == -1.0) return true;
  if (it.f || it.d || it.i || it.b) Store(it, v);
  return true;
}

bool XpReader::Integer(double v, int lo, int hi, const char* what, int& out) {
  if (CheckFileInteger(v, lo, hi, out) == NumberFault::None) return true;
  char tok[40];
  std::snprintf(tok, sizeof tok, "%g", v);
  in_.Refuse(static_cast<int>(in_.Position()), DescribeNumberFault(NumberFault::OutOfRange, what, tok, lo, hi));
  return false;
}

bool XpReader::Required(double& v, const char* what) {
  if (in_.NextNumber(v)) return true;
  RefuseNoNumber(in_, what);
  return false;
}

void XpReader::NoteAbsent(const char* label) {
  if (firstAbsentLine == 0 && in_.AtEnd()) {
    firstAbsentLine = static_cast<int>(in_.LineCount()) + 1;
    firstAbsentLabel = label;
  }
}

bool XpReader::RequiredItems(int from, int to) {
  for (const XpItem& it : XpTableItems(x_, from, to)) {
    if (!Item(it)) return false;
    After(it.line);
  }
  return true;
}

void XpReader::Items(int from, int to) {
  for (const XpItem& it : XpTableItems(x_, from, to)) {
    if (!Item(it)) return;
    After(it.line);
  }
}

// Actions that follow single lines.
void XpReader::After(int line) {
  CExperiment& x = x_;
  switch (line) {
    case 7:
      if (x.ExperimentType == ITC) x.Meniscus = 0.0f;
      break;
    case 14:
      // Reversed radial limits leave no window to fit: the file was edited by hand or damaged.
      if (HasRadialFitWindow(x.ExperimentType) && x.FitLeftLim != 0.0f && x.FitRightLim != 0.0f &&
          !(x.FitLeftLim < x.FitRightLim)) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "FitRightLim: %g must lie above FitLeftLim %g of the line before", x.FitRightLim,
                      x.FitLeftLim);
        in_.Refuse(static_cast<int>(in_.Position()), buf);
      }
      break;
    case 16:
      x.bNoLimitError = false;
      break;
    case 18:
      if (x.ExperimentType == ITC) x.bITCStoredConcs = !x.bITCRecalcConcs;
      break;
    case 33:
      if (x.ABCMolarRatios && x.pLocalConcentrations && x.pLocalConcentrations[1] > 0.0f)
        x.ABCMolarRatios[1] = x.pLocalConcentrations[2] / x.pLocalConcentrations[1];
      break;
    case 49:
      if (x.bPartialBoundaryFit && x.bCorrectRotorStretchTI) {
        Ask("bPartialBoundaryFit not consistent with stretch TI noise settings\n"
            "Switching partial boundary fit off.",
            plat::MB_OK);
        x.bPartialBoundaryFit = false;
      }
      break;
    case 84:
      if (x.ExperimentType != ITC) x.VarydeltaHapplocal = 0;
      break;
    case 86:
      // Saved after the run appended C: the data are read again without C's column, so it is
      // appended again, but C's signal and whether it is fitted (lines 47-48, read before) stay
      // as saved instead of the append's 0.
      if (x.bAllComponentCZero) {
        const float signalC = x.xExtinctionCoeffC;
        const bool varyC = x.bVaryExtinctionCoeffC;
        x.ExpandComponentCIsZero();
        x.xExtinctionCoeffC = signalC;
        x.bVaryExtinctionCoeffC = varyC;
      }
      break;
    case 92:
      if (x.bFitITCCellConcCorrGlobal) GlobalITCCellConcCorrection = x.ITCCellConcCorrFactor;
      if (x.bFitITCSyringConcCorrGlobal) GlobalITCSyringConcCorrection = x.ITCSyringConcCorrFactor;
      {
        bool syr = x.ExperimentType == ITC && x.bFitITCSyringConcCorrGlobal;
        bool cell = x.ExperimentType == ITC && x.bFitITCCellConcCorrGlobal;
        for (int i = 1; ppAllExperiments && i <= iMaxExp; ++i) {
          const CExperiment* o = ppAllExperiments[i];
          if (!o || o->ExperimentType != ITC) continue;
          syr = syr || o->bFitITCSyringConcCorrGlobal;
          cell = cell || o->bFitITCCellConcCorrGlobal;
        }
        VaryGlobalITCSyringConcCorrection = syr ? 1 : 0;
        VaryGlobalITCCellConcCorrection = cell ? 1 : 0;
      }
      break;
    case 95:
      if (!(x.ITCsyingeconcIniRef > 0.0f)) x.ITCsyingeconcIniRef = x.ITCsyringconc;
      break;
    case 101:
      if (x.bAllComponentDZero) x.ExpandComponentDIsZero();
      break;
    case 107:
      if (!x.SWLIMITSISOTHERMfast) x.SWLIMITSISOTHERMslow = true;
      break;
    case 108:
      if (x.SWLIMITSISOTHERMsignaliso && x.DataType == SWLIMITSISOTHERM) x.MakePlot();
      break;
    case 112:
      if (x.bXpWithQuenchFactors && !x.pSpectralChanges) x.InitializeSpectralChangeArrays();
      break;
    default:
      break;
  }
}

// Line 7 of the isotherm types: the data kind.
void XpReader::IsothermKind() {
  double v = 0.0;
  int k = 0;
  if (!in_.NextNumber(v) || !Integer(std::floor(v), INT_MIN, INT_MAX, "data kind", k)) return;
  static const int kept[] = {6, 7, 8, 9, 10, 13, 14, 15, 17, 18, 19};
  bool ok = false;
  for (int t : kept) ok = ok || k == t;
  x_.DataType = static_cast<DATATYPE>(ok ? k : SWISOTHERMDATA);
  if (x_.ExperimentType == SURFBIND) x_.DataType = SURFTITRATION;
  x_.MakePlot();
}

// Line 11 of ITC (titration code) and SPR competition experiments (competitor code).
void XpReader::TitrationOrCompetition() {
  double v = 0.0;
  int code = 0;
  if (!in_.NextNumber(v) || !Integer(v, INT_MIN, INT_MAX, "titration or competition code", code))
    return;
  CExperiment& x = x_;
  if (x.ExperimentType == ITC) {
    bool* flags[15] = {nullptr, &x.bITCTitrateBintoA, &x.bITCTitrateAintoB, &x.bITCTitrateBintoAC,
                       &x.bITCTitrateACintoB, &x.bITCTitrateBCintoA, &x.bITCTitrateAintoBC,
                       &x.bITCTitrateCintoAB, &x.bITCTitrateABintoC, &x.bITCTitrateAintoC,
                       &x.bITCTitrateCintoA, &x.bITCTitrateCintoB, &x.bITCTitrateBintoC,
                       &x.bITCTitrateBCintoAC, &x.bITCTitrateAintoBCD};
    for (int k = 1; k <= 14; ++k) *flags[k] = false;
    if (code >= 1 && code <= 14) *flags[code] = true;
    return;
  }
  if (code >= 1 && code <= 3) {
    x.SurfCompBindFreeA = code == 1;
    x.SurfCompBindFreeB = code == 2;
    x.SurfCompBindFreeC = code == 3;
  }
}

bool XpReader::Head() {
  const EXPERIMENTTYPE t = x_.ExperimentType;
  const bool isoLine7 =
      t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
  if (!RequiredItems(4, 6)) return false;
  if (isoLine7) {
    const std::size_t before = in_.Position();
    IsothermKind();
    if (in_.Position() == before) {
      RefuseNoNumber(in_, "data kind");
      return false;
    }
  }
  if (!RequiredItems(7, 10)) return false;
  if (t == ITC || t == SPRSOLCOMP) {
    const std::size_t before = in_.Position();
    TitrationOrCompetition();
    if (in_.Position() == before) {
      RefuseNoNumber(in_, "titration or competition code");
      return false;
    }
  }
  if (!RequiredItems(11, 33)) return false;
  return true;
}

bool XpReader::FileCounts() {
  double v = 0.0;
  if (!Required(v, "NFILES")) return false;
  if (v != x_.NFILES) {
    // Most often a line repeated or left out above, which moves every item after it by a line.
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "NFILES: %.10g differs from the %d data files loaded (is a line above repeated or "
                  "missing?)",
                  v, x_.NFILES);
    in_.Refuse(static_cast<int>(in_.Position()), buf);
    return false;
  }
  if (!Required(v, "ppMultiLocalConcentrations")) return false;
  const int per = v == 2.0 ? 8 : v == 1.0 ? 4 : 0;
  if (per == 0) return true;
  if (!x_.ppMultiLocalConcentrations) x_.ppMultiLocalConcentrations = matrix(1, x_.NFILES, 1, 8);
  for (int f = 1; f <= x_.NFILES; ++f)
    for (int k = 1; k <= 8; ++k) {
      double c = 0.0;
      if (k <= per && !Required(c, "a per-file concentration")) return false;
      if (CheckFileFloat(c) != NumberFault::None) {
        in_.Refuse(static_cast<int>(in_.Position()), "concentration out of range");
        return false;
      }
      x_.ppMultiLocalConcentrations[f][k] = static_cast<float>(c);
    }
  return true;
}

bool XpReader::GlobalVbar() {
  double vbar = 0.0, hyd = 0.0;
  if (!Required(vbar, "global VBAR20") || !Required(hyd, "global HYDRATION"))
    return false;
  if (CheckFileFloat(vbar) != NumberFault::None || CheckFileFloat(hyd) != NumberFault::None) {
    in_.Refuse(static_cast<int>(in_.Position()), "VBAR20 or HYDRATION out of range");
    return false;
  }
  const float fv = static_cast<float>(vbar), fh = static_cast<float>(hyd);
  if (fv != VBAR20 && fh != HYDRATION &&
      Ask("overwrite global VBAR20 and HYDRATION?", plat::MB_YESNO) == plat::IDYES) {
    VBAR20 = fv;
    HYDRATION = fh;
  }
  return true;
}

void XpReader::OldFormatItems() {
  CExperiment& x = x_;
  const bool sed = x.ExperimentType == SEDVELOCITY || x.ExperimentType == SEDEQUILIBRIUM ||
                   x.ExperimentType == MULTISEDEQ;
  double v = 0.0;
  if (in_.NextNumber(v)) {
    if (CheckFileFloat(v) != NumberFault::None) {
      in_.Refuse(static_cast<int>(in_.Position()), "pathlength out of range");
      return;
    }
    x.Pathlength = static_cast<float>(v);
  } else if (in_.Bad()) {
    return;
  } else {
    NoteAbsent("pathlength");
    Ask("old xp format - please enter pathlength", plat::MB_OK);
    float p = 1.2f;
    if (!AskNumber(NumberPrompt::Pathlength, &p, 1.2f, true, kCaption, "Pathlength")) p = 1.2f;
    x.Pathlength = p;
    OfferSave("save change?");
  }
  bool rotorRead = in_.NextNumber(v);
  if (in_.Bad()) return;
  int r = 0;
  if (rotorRead && (CheckFileInteger(v, INT_MIN, INT_MAX, r) != NumberFault::None ||
                    (r != NOROTOR && r != FOURHOLE && r != EIGHTHOLE))) {
    // An unknown rotor is never stored: it is asked for or defaulted as in an old file.
    char buf[TALVORN_MAXPATH + 120];
    std::snprintf(buf, sizeof buf, "%s, line %d: rotor type %g unknown", x.ExperimentFileName,
                  static_cast<int>(in_.Position()), v);
    Ask(buf, plat::MB_OK);
    rotorRead = false;
  }
  if (rotorRead) {
    x.Rotor = static_cast<ROTORTYPE>(r);
  } else {
    if (in_.AtEnd()) NoteAbsent("rotor type");
    r = 0;
    if (sed) {
      Ask("old xp format - please enter rotor type (0/4/8)", plat::MB_OK);
      float f = 0.0f;
      if (AskNumber(NumberPrompt::RotorType, &f, 0.0f, true, "Rotor Type (0/4/8)", kCaption) &&
          (f == 4.0f || f == 8.0f))
        r = static_cast<int>(f);
    }
    x.Rotor = static_cast<ROTORTYPE>(r);
    OfferSave("old format - update?");
  }
  if (in_.NextNumber(v)) {
    x.bCorrectRotorStretchTI = std::floor(v) != 0.0;
  } else if (in_.Bad()) {
    return;
  } else {
    NoteAbsent("correct for rotor stretch in TI noise");
    x.bCorrectRotorStretchTI =
        x.ExperimentType == MULTISEDEQ && x.blocalFitTimeIndepNoise &&
        Ask("old xp format - correct TI for rotor stretching?", plat::MB_YESNO) == plat::IDYES;
    OfferSave("save change?");
  }
  if (in_.NextNumber(v)) {
    x.bCorrectRotorStretchMC = std::floor(v) != 0.0;
  } else if (in_.Bad()) {
    return;
  } else {
    NoteAbsent("correct for rotor stretch in mass balance");
    x.bCorrectRotorStretchMC =
        x.ExperimentType == MULTISEDEQ &&
        Ask("old xp format - correct mass balance for rotor stretching?", plat::MB_YESNO) ==
            plat::IDYES;
    OfferSave("save change?");
  }
}

// Lines 42-44. Counts above the table size are read and the surplus dropped.
bool XpReader::ExtraConcs() {
  CExperiment& x = x_;
  double v = 0.0;
  int n = 0;
  if (in_.NextNumber(v)) {
    if (v < 0) v = 0;
    if (!Integer(v, 0, kMaxExtraCount, "sets of extra parameters", n)) return false;
    if (n != NEXTRACONCS) rewrite = true;
  } else {
    if (in_.Bad()) return false;
    NoteAbsent("sets of extra parameters follow");
    rewrite = true;
  }
  if (!x.pLocalExtraConcs) x.pLocalExtraConcs = vector(1, NEXTRACONCS);
  for (int k = 1; k <= NEXTRACONCS; ++k) x.pLocalExtraConcs[k] = 0.0f;
  for (int k = 1; k <= n; ++k) {
    if (!ExtraValue(v)) return false;
    if (k <= NEXTRACONCS) x.pLocalExtraConcs[k] = static_cast<float>(v);
  }
  const EXPERIMENTTYPE t = x.ExperimentType;
  const bool perFile = t == SEDEQUILIBRIUM || t == MULTISEDEQ || t == ISOTHERM || t == ITC ||
                       t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
  if (perFile) {
    if (!x.ppMultiLocalExtraConcs)
      x.ppMultiLocalExtraConcs = matrix(1, x.NFILES, 1, NEXTRACONCS);
    for (int f = 1; f <= x.NFILES; ++f) {
      for (int k = 1; k <= NEXTRACONCS; ++k) x.ppMultiLocalExtraConcs[f][k] = 0.0f;
      for (int k = 1; k <= n; ++k) {
        if (!ExtraValue(v)) return false;
        if (k <= NEXTRACONCS) x.ppMultiLocalExtraConcs[f][k] = static_cast<float>(v);
      }
    }
    return true;
  }
  // Velocity, DLS, electrophoresis: one row, or none in files written before it existed.
  std::string line;
  if (n == 0 || !in_.Peek(line)) return true;
  // Files written before the per-file block existed go on with line 45 here.
  if (line.find("(bContainsNoBackdiffusion)") != std::string::npos) return true;
  in_.Next(line);
  if (!x.ppMultiLocalExtraConcs) x.ppMultiLocalExtraConcs = matrix(1, 1, 1, NEXTRACONCS);
  for (int k = 1; k <= NEXTRACONCS; ++k) x.ppMultiLocalExtraConcs[1][k] = 0.0f;
  if (XpReadLeadingNumber(line, v) != XpNumber::Ok || CheckFileFloat(v) != NumberFault::None) {
    in_.Refuse(static_cast<int>(in_.Position()), "extra parameter is not a number in range");
    return false;
  }
  x.ppMultiLocalExtraConcs[1][1] = static_cast<float>(v);
  for (int k = 2; k <= n; ++k) {
    if (!ExtraValue(v)) return false;
    if (k <= NEXTRACONCS) x.ppMultiLocalExtraConcs[1][k] = static_cast<float>(v);
  }
  return true;
}

void XpReader::PairTable(float*& values, int*& fit, bool read, std::vector<StoredEntry>* stored) {
  double c = 0.0;
  if (!in_.NextNumber(c)) {
    if (in_.Bad()) return;
    NoteAbsent("# spectral changes");
    rewrite = true;
    return;
  }
  const double count = c;
  int k = 0;
  double v = 0.0;
  int pairs = 0;
  if (read) {
    // A count of 0 is what the writer gives an experiment that holds no table (an isotherm
    // switched to limits before any quench factor was set): the current form, not an older one,
    // and a rewrite would write it the same again.
    if (count != NMAXSpectralChanges && count != 0) rewrite = true;
    if (!values || !fit) x_.InitializeSpectralChangeArrays();
    for (int i = 1; i <= NMAXSpectralChanges; ++i) {
      if (pairs < count && pairs < kMaxPairs && in_.NextPair(k, v)) {
        ++pairs;
        if (stored) stored->push_back({static_cast<int>(in_.Position()), v});
        if (values) values[i] = CheckFileFloat(v) == NumberFault::None ? static_cast<float>(v) : 0.0f;
        if (fit) fit[i] = k;
      } else if (values) {
        values[i] = 0.0f;
      }
    }
  }
  while (pairs < count && pairs < kMaxPairs && in_.NextPair(k, v)) ++pairs;
  if (!in_.Bad() && in_.AtEnd() && pairs < count && pairs < kMaxPairs)
    in_.Refuse(static_cast<int>(in_.LineCount()), "the file ends inside the spectral-change pairs");
}

void XpReader::ExcludedPoints() {
  double v = 0.0;
  if (!in_.NextNumber(v)) {
    if (in_.Bad()) return;
    NoteAbsent("nNumberExcludedIsothermDataPoints");
    rewrite = true;
    return;
  }
  const double m = std::floor(v);
  if (!(m > 0.0)) return;
  // The list holds at most one entry per data point; surplus lines are read and dropped.
  const int npoints = (x_.NDAT && x_.NFILES >= 1) ? x_.NDAT[1] : 0;
  std::vector<int> list(1, 0);
  double k = 1;
  int dropped = 0, firstDroppedLine = 0;
  double firstDropped = 0.0;
  for (; k <= m && !in_.AtEnd(); k += 1.0) {
    double p = 0.0;
    if (!in_.NextNumber(p)) break;  // a missing point line counts as point 0
    const double idx = std::floor(p);
    if (idx >= 1 && idx <= npoints && static_cast<int>(list.size()) <= npoints) {
      list.push_back(static_cast<int>(idx));
    } else if (!(idx >= 1 && idx <= npoints)) {
      if (dropped++ == 0) {
        firstDropped = p;
        firstDroppedLine = static_cast<int>(in_.Position());
      }
    }
  }
  if (in_.Bad()) return;
  if (k <= m && in_.AtEnd()) {
    // The count announces more point lines than the file holds: it was cut.
    in_.Refuse(static_cast<int>(in_.LineCount()), "the file ends inside the excluded points");
    return;
  }
  if (dropped > 0) {
    // A point the data do not have cannot be excluded: the load goes on without it and says so.
    Ask(plat::CFormat("line %d: excluded data point %g is not a point of the data (1 to %d); "
                      "%d such entr%s ignored",
                      firstDroppedLine, firstDropped, npoints, dropped, dropped == 1 ? "y" : "ies")
            .c_str(),
        plat::MB_OK);
  }
  const int n = static_cast<int>(list.size()) - 1;
  if (n > 0) x_.UpdateExcludedIsothermDataPoints(list.data(), n, false);
}

void XpReader::Tail() {
  CExperiment& x = x_;
  Items(45, 65);
  if (in_.Bad()) return;
  const bool spectral = x.ExperimentType == SPECTROSCOPY || x.ExperimentType == ANISOTROPY ||
                        x.DataType == SWLIMITSISOTHERM;
  PairTable(x.pSpectralChanges, x.piFitSpectralChanges, spectral, &spectral_);
  if (in_.Bad()) return;
  Items(67, 77);
  if (in_.Bad()) return;
  ExcludedPoints();
  if (in_.Bad()) return;
  Items(79, 98);
  if (in_.Bad()) return;
  PairTable(x.LocalAnisotropySpecies, x.pFitLocalAnisotropySpecies, spectral);
  if (in_.Bad()) return;
  Items(100, 112);
  if (in_.Bad()) return;
  QuenchFactors();
  if (in_.Bad()) return;
  LoadingsMarker();
}

// The spectral changes of an isotherm with quench factors are the factors of the complexes: a
// factor of 0 or above, or -x taking the factor of another complex x, as their dialog takes them.
// The model is not known yet (a configuration selects it after its experiments), so a
// redirection may name any complex the file has room for. An entry the dialog refuses was written
// when it took any number (-2.5): it is read as the entry its runs took, and said, so that a stored
// session opens with the results it gave. Signed spectral changes of the other kinds are not
// factors and stay as they are.
void XpReader::QuenchFactors() {
  if (x_.DataType != SWLIMITSISOTHERM || !x_.bXpWithQuenchFactors || !x_.pSpectralChanges) return;
  for (std::size_t k = 0; k < spectral_.size(); ++k) {
    const StoredEntry& e = spectral_[k];
    const int complex = static_cast<int>(k) + 1;
    if (CheckFileFloat(e.value) != NumberFault::None) {
      // No version kept such a number: the line is damaged.
      in_.Refuse(e.line, plat::CFormat("quench factor of complex %d: %g is out of range", complex, e.value));
      return;
    }
    const std::string why = QuenchFactorFault(e.value, complex, NMAXSpectralChanges);
    if (why.empty()) continue;
    const double as = QuenchFactorAsRun(e.value, complex, NMAXSpectralChanges);
    x_.pSpectralChanges[complex] = static_cast<float>(as);
    const std::string taken = as < 0 ? plat::CFormat("%g, the factor of complex %d", as, static_cast<int>(-as))
                                     : plat::CFormat("%g, the complex counted fully", as);
    quenchNotes.push_back(plat::CFormat("line %d: quench factor of complex %d: %g %s; read as %s, as its runs took it",
                                        e.line, complex, e.value, why.c_str(), taken.c_str()));
  }
}

// Line 113: whether the loadings are signal (1) or molar (0), or not known (-1). A file written
// before the line existed lacks it (or ends with a blank line) and loads as before, its loadings
// not known (no rewrite is asked for: nothing was lost).
void XpReader::LoadingsMarker() {
  x_.bLoadingsInSignalUnits = false;
  x_.bLoadingsUnitsUnknown = true;
  double v = 0.0;
  std::string line;
  if (!in_.Peek(line) || line.find_first_not_of(" \t") == std::string::npos) return;
  if (!in_.NextNumber(v)) {
    // A line that holds no number is no "not known": it says nothing the reader can take.
    if (in_.Bad()) return;
    const std::size_t b = line.find_first_not_of(" \t");
    const std::string word = line.substr(b, std::min<std::size_t>(line.find_first_of(" \t", b) - b, 40));
    in_.Refuse(static_cast<int>(in_.Position()) + 1,
               "bLoadingsInSignalUnits: \"" + word + "\" is not a number; it must be 1 (signal), 0 (molar) or -1 (not known)");
    return;
  }
  if (v != -1.0 && v != 0.0 && v != 1.0) {
    in_.Refuse(static_cast<int>(in_.Position()),
               plat::CFormat("bLoadingsInSignalUnits: %g must be 1 (signal), 0 (molar) or -1 (not known)", v));
    return;
  }
  x_.bLoadingsUnitsUnknown = v == -1.0;
  x_.bLoadingsInSignalUnits = v == 1.0;
}

// ITC after the last line: the raw heats from the normalised data, then normalised again with
// the corrected syringe concentration.
void RebuildInjectionHeats(CExperiment& x) {
  if (!x.ppADataRef || !x.ppADataRef[1] || !x.ITCinjvol || !x.ppAData || !x.ppAData[1]) return;
  x.RawHeatsFromNormalised();
  x.ReNormalizeInjectionHeats(x.ITCSyringConcCorrFactor * x.ITCsyringconc);
  if (x.blocalAutoVaryBaseline) {
    x.blocalAutoVaryBaseline = false;
    x.VaryITCBaseline = true;
  }
}

// ITC without an initial cell concentration is shown against the injection number.
void ShowAgainstInjectionNumber(CExperiment& x, ZEZIWindow* w) {
  if (!x.ppRData || !x.ppRData[1] || !x.NDAT) return;
  const int n = x.NDAT[1];
  for (int j = 1; j <= n; ++j) x.ppRData[1][j] = static_cast<float>(j);
  x.Meniscus = 1.0f;
  x.Bottom = static_cast<float>(n);
  x.IsothermCMin = 1.0f;
  x.IsothermCMax = static_cast<float>(n);
  x.SetFitLeftLimIndices();
  x.SetFitRightLimIndices();
  x.UpdateDataMF(true);
  x.UpdateResMF(true);
  XPCmDataRange(w);
  XPExPaint(w);
}

}  // namespace

bool CExperiment::ReloadExperiment(ZEZIWindow* pTWindow, const char* pFileName) {
  std::snprintf(ExperimentFileName, 260, "%s", pFileName);
  bKnowExperimentFileName = true;
  bExPathIsRelative = false;
  std::string text;
  if (!plat::ReadTextFile(pFileName, text)) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "could not open %s", pFileName);
    XPMessageBox(pTWindow, plat::FileFailureText(buf, pFileName ? pFileName : "", plat::FileAccess::Read).c_str(),
                 "ERROR", plat::MB_OK);
    return false;
  }
  return ReloadExperimentText(pTWindow, pFileName, text);
}

namespace {

// "LOAD ERROR" naming the file, the line and what was refused in it.
bool ReportRefusal(ZEZIWindow* w, const char* path, const XpLines& in) {
  if (!in.Bad()) return false;
  FileProblem p{path ? path : "", in.BadLine(), in.BadWhat()};
  XPMessageBox(w, p.Text().c_str(), "LOAD ERROR", plat::MB_OK);
  return false;
}

// A file that needs rewriting is brought to the current form only when the user agrees. When
// the file ended early, the question says from which item on it held nothing.
bool AgreeToRewrite(ZEZIWindow* w, const char* path, const XpReader& r) {
  if (r.userAgreed) return true;
  std::string q = path ? path : "";
  if (r.firstAbsentLine > 0) {
    q += "\nends before its line " + std::to_string(r.firstAbsentLine) + " (" +
         r.firstAbsentLabel +
         "): the items from there on took their defaults.\nAn older version wrote a file "
         "this short, or the file was cut.";
  } else {
    q += "\nis in an older form.";
  }
  q += "\nSave it in the current form?";
  return XPMessageBox(w, q.c_str(), kCaption, plat::MB_YESNO) == plat::IDYES;
}

// A radial fit window (lines 13 and 14 of the file) that holds no point of the scans: it falls
// between two points, or lies beyond the data. Nothing could be fitted in it (a run fitted n = 0
// points, a fit moved nothing). Empty when the window holds a point or is not set.
std::string EmptyFitWindow(const CExperiment& x) {
  if (!HasRadialFitWindow(x.ExperimentType) || x.NFILES < 1 || !x.ppRData || !x.NDAT ||
      x.FitLeftLim == 0.0f || x.FitRightLim == 0.0f)
    return {};
  const float l = x.FitLeftLim, r = x.FitRightLim;
  float first = HUGE_VALF, last = -HUGE_VALF, before = -HUGE_VALF, after = HUGE_VALF;
  for (int f = 1; f <= x.NFILES; ++f)
    for (int i = 1; i <= x.NDAT[f]; ++i) {
      const float p = x.ppRData[f][i];
      if (p >= l && p <= r) return {};
      first = std::min(first, p);
      last = std::max(last, p);
      if (p < l) before = std::max(before, p);
      if (p > r) after = std::min(after, p);
    }
  if (first > last) return {};
  const std::string where =
      (l > last || r < first)
          ? plat::CFormat("lies beyond the data, whose radii run from %.4f to %.4f cm", first, last)
          : plat::CFormat("falls between two points of the data (%.4f and %.4f cm)", before, after);
  return plat::CFormat("lines 13-14: the fit window %g to %g cm (FitLeftLim, FitRightLim) %s: no point "
                       "could be fitted in it",
                       l, r, where.c_str());
}

// The radii that all scans share (from the last first point to the first last point), or all
// their radii where they share none: the window an empty one is replaced by.
void SetFitWindowToTheData(CExperiment& x) {
  float lo = -HUGE_VALF, hi = HUGE_VALF, first = HUGE_VALF, last = -HUGE_VALF;
  for (int f = 1; f <= x.NFILES; ++f) {
    if (x.NDAT[f] < 1) continue;
    lo = std::max(lo, x.ppRData[f][1]);
    hi = std::min(hi, x.ppRData[f][x.NDAT[f]]);
    first = std::min(first, x.ppRData[f][1]);
    last = std::max(last, x.ppRData[f][x.NDAT[f]]);
  }
  x.FitLeftLim = lo < hi ? lo : first;
  x.FitRightLim = lo < hi ? hi : last;
}

void SayFitWindowReplaced(ZEZIWindow* w, const char* path, const std::string& why, const CExperiment& x) {
  const std::string text = std::string(path ? path : "") + "\n" + why +
                           plat::CFormat(".\nThe window is set to the data, %.4f to %.4f cm: set it where it belongs "
                                         "before a fit.",
                                         x.FitLeftLim, x.FitRightLim);
  XPMessageBox(w, text.c_str(), kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// Quench factors an earlier version stored beyond what the dialog takes, read as its runs took
// them: one notice naming each.
void SayQuenchFactorsRead(ZEZIWindow* w, const char* path, const std::vector<std::string>& notes) {
  if (notes.empty()) return;
  std::string text = std::string(path ? path : "") + "\nholds quench factors the dialog does not take:";
  for (const std::string& n : notes) text += "\n  " + n;
  XPMessageBox(w, text.c_str(), kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// Values the experiment's dialog refuses (a file written before it checked them, or edited by
// hand) load as they stand, so the file can be mended in the dialog; every run leaves the
// experiment out naming the first. The load names them all, in one notice.
void SayStoredValuesRefused(ZEZIWindow* w, const char* path, const CExperiment& x) {
  const std::vector<std::string> faults = StoredSedimentationFaults(x);
  if (faults.empty()) return;
  std::string text = std::string(path ? path : "") + "\nholds values its dialog does not take:";
  for (const std::string& f : faults) text += "\n  " + f;
  text += "\nThe experiment is loaded; a run leaves it out and a fit refuses it until they are changed in its dialog.";
  XPMessageBox(w, text.c_str(), kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

}  // namespace

bool CExperiment::ReloadExperimentText(ZEZIWindow* pTWindow, const char* pFileName,
                                       const std::string& text) {
  XpLines in(text);
  if (in.Bad()) return ReportRefusal(pTWindow, pFileName, in);
  double v = 0.0;
  if (!in.NextNumber(v)) {
    if (in.AtEnd()) in.Refuse(1, "the file is empty");
    RefuseNoNumber(in, "experiment type");
    return ReportRefusal(pTWindow, pFileName, in);
  }
  const double t = std::floor(v);
  if (t < static_cast<int>(NONE) || t > static_cast<int>(ANISOTROPY)) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "experiment type %g unknown", v);
    in.Refuse(1, buf);
    return ReportRefusal(pTWindow, pFileName, in);
  }
  const EXPERIMENTTYPE type = static_cast<EXPERIMENTTYPE>(static_cast<int>(t));
  std::string comment, location;
  if (!in.Next(comment) || !in.Next(location)) {
    in.Refuse(static_cast<int>(in.LineCount()), "the file ends before its line 3 (the data location)");
    return ReportRefusal(pTWindow, pFileName, in);
  }
  std::snprintf(Comment, 1000, "%s", XpCleanComment(comment).c_str());
  const XpDataLocation loc = XpParseLocation(location, pFileName);
  bNoLimitError = true;
  const std::string names = XpSplitStoredNames(loc.directory, loc.files);
  const int shown = XPMessagesShown();
  if (!LoadData(pTWindow, loc.directory.c_str(), names.c_str(), type)) {
    XPReportLoadFailed(pTWindow, shown, loc.directory);
    return false;
  }
  bExPathIsRelative = loc.relative;
  const float scansTemperature = fAverageTemperature;
  XpReader r(*this, pTWindow, in);
  if (!r.Head()) return ReportRefusal(pTWindow, pFileName, in);
  // An ITC window is in the molar ratios of the stored concentrations, which the data's own
  // ratios are not until the tail is read: it is put back after they are recomputed.
  const float storedLeft = FitLeftLim, storedRight = FitRightLim;
  const std::string emptyWindow = EmptyFitWindow(*this);
  if (!emptyWindow.empty()) SetFitWindowToTheData(*this);
  SetFitLeftLimIndices();
  SetFitRightLimIndices();
  if (!r.FileCounts() || !r.GlobalVbar()) return ReportRefusal(pTWindow, pFileName, in);
  r.OldFormatItems();
  if (in.Bad() || !r.ExtraConcs()) return ReportRefusal(pTWindow, pFileName, in);
  r.Tail();
  if (in.Bad()) return ReportRefusal(pTWindow, pFileName, in);
  if (ExperimentType == ITC) {
    RebuildInjectionHeats(*this);
    if (bITCRecalcConcs && ITCInicellconc != 0.0f) RecalculatePlotMolarRatio();
    FitLeftLim = storedLeft;
    FitRightLim = storedRight;
  }
  // A temperature other than the scans' mean was typed in the dialog, which gave it to every scan:
  // the scans read again take it, as the session's did.
  if (fAverageTemperature != scansTemperature) SetEveryScanTemperature(fAverageTemperature);
  if (ExperimentType == MULTISEDEQ) CalculateStretch();
  SetFitLeftLimIndices();
  SetFitRightLimIndices();
  if (r.rewrite && AgreeToRewrite(pTWindow, pFileName, r)) SaveExperiment(pTWindow, pFileName);
  if (ExperimentType == ITC && ITCInicellconc == 0.0f) ShowAgainstInjectionNumber(*this, pTWindow);
  if (!emptyWindow.empty()) SayFitWindowReplaced(pTWindow, pFileName, emptyWindow, *this);
  SayQuenchFactorsRead(pTWindow, pFileName, r.quenchNotes);
  SayStoredValuesRefused(pTWindow, pFileName, *this);
  if (!r.held.empty()) {
    std::string text = std::string(pFileName ? pFileName : "") + "\nholds values its dialog does not take:";
    for (const std::string& h : r.held) text += "\n  " + h;
    XPMessageBox(pTWindow, text.c_str(), kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
  return true;
}
