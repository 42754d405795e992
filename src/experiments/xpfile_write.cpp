// Writing the experiment file: the type, the comment, the data location and then every item of
// the line table in order.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/ioglobalpar.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "kit/textnum.h"
#include "parameters/ormodels.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"

namespace {

// Turns an experiment into the text of its file and saves it. FormatExperimentFile builds the
// table of items once and writes it in ranges, filling the gaps between them with lines that need
// their own logic, such as codes, counted lists and pair tables. The order of these calls is the
// file format, so a line added or dropped shifts what follows. SaveExperiment sets the
// experiment's name, formats the whole text in memory, then writes it in one call, and puts the
// old name back if that fails.
std::string FormatFixed(float v) {
  std::string s;
  XpAppendFixed(s, v, true);
  return s;
}

// Declared apart from the definition because GCC does not take the attribute after the parameter
// list of a definition. It makes the compiler check the arguments against the format.
void AppendLine(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& out, const char* fmt, ...) {
  // Longer output is cut at 511 characters, line end included, so this suits short lines. The
  // comment and the location, which have no such bound, are appended directly.
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out += buf;
}

// For array elements, whose labels are made at run time and which have no item in the table.
void AppendSci(std::string& out, float v, const char* label) {
  AppendScientific(out, v, 6);
  out += " (";
  out += label;
  out += ")\n";
}

// The items of lines from..to of the table, in order (the table is sorted by line).
void AppendItems(std::string& out, const std::vector<XpItem>& table, int from, int to) {
  for (const XpItem& it : table)
    if (it.line >= from && it.line <= to) XpAppendItem(out, it);  // null writes 0
}

// The code is the position in the flag array, so the order of the entries is part of the file
// format. bITCTitrateAintoB alone gives 2; with several flags set the lowest position wins, and
// with none the code is 0.
int TitrationCode(const CExperiment& x) {
  const bool flags[15] = {false, x.bITCTitrateBintoA, x.bITCTitrateAintoB, x.bITCTitrateBintoAC,
                          x.bITCTitrateACintoB, x.bITCTitrateBCintoA, x.bITCTitrateAintoBC,
                          x.bITCTitrateCintoAB, x.bITCTitrateABintoC, x.bITCTitrateAintoC,
                          x.bITCTitrateCintoA, x.bITCTitrateCintoB, x.bITCTitrateBintoC,
                          x.bITCTitrateBCintoAC, x.bITCTitrateAintoBCD};
  for (int k = 1; k <= 14; ++k)
    if (flags[k]) return k;
  return 0;
}

// Gives just the label; the number written before it holds the data type, so an unlisted type
// still gets a complete line.
const char* DataKindName(int t) {
  switch (t) {
    case SWISOTHERMDATA: return "SWISOTHERMDATA";
    case MWISOTHERMDATA: return "MWISOTHERMDATA";
    case PPOPISOTHERM: return "PPOPISOTHERM";
    case GILBERTSWFASTISO: return "GILBERTSWFASTISO";
    case GILBERTPOPISO: return "GILBERTPOPISO";
    case TITRATION: return "TITRATION";
    case SURFTITRATION: return "SURFTITRATION";
    case SURFCOMPISOTHERM: return "SURFCOMPISOTHERM";
    case ANISOTROPISOTHERM: return "ANISOTROPISOTHERM";
    case FLUORQUENCHISOTHERM: return "FLUORQUENCHISOTHERM";
    case SWCOMPLEXISOTHERM: return "SWCOMPLEXISOTHERM";
    case SIGFRACTCOMPLEXISOTHERM: return "SIGFRACTCOMPLEXISOTHERM";
    case SWLIMITSISOTHERM: return "SWLIMITSISOTHERM";
    default: return "DataType";
  }
}

bool IsPerFileType(EXPERIMENTTYPE t) {
  return t == SEDEQUILIBRIUM || t == MULTISEDEQ || t == ISOTHERM || t == SURFBIND ||
         t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

// Line 3. The stored location string holds the real data folder; a relative save names the
// "_" folder beside the experiment file in the file only.
std::string LocationLine(const CExperiment& x, const std::string& xpPath) {
  const std::string stored = x.LoadFilenamesString ? x.LoadFilenamesString : "";
  // The absolute-path setting overrides both ways of writing a relative location; when neither
  // applies, the stored string goes out unchanged.
  const bool relativeSave = bMakeConfigDirsRelative && !bMakeAbsolutePathSave;
  const bool keepRelative = x.bExPathIsRelative && !bMakeAbsolutePathSave;
  if (!relativeSave && !keepRelative) return stored;
  const XpDataLocation loc = XpParseLocation(stored, xpPath);
  const auto q1 = stored.find('"', 1);
  // Starts at the closing quote of the directory, so the file list is carried over exactly as
  // stored.
  const std::string rest = q1 == std::string::npos ? std::string() : stored.substr(q1);
  // For "C:/x/run1.xp" a relative save names the folder "_run1.xp". Otherwise the last part of the
  // present folder is kept. XpParseLocation puts the experiment file's directory back in front of
  // a name that starts with an underscore.
  const std::string first = relativeSave ? "_" + XpNameOf(xpPath) : XpNameOf(loc.directory);
  return "\"" + first + rest;
}

}  // namespace

std::string CExperiment::FormatExperimentFile(const char* pSaveFileName) {
  std::string out;
  const int type = ExperimentType;
  const std::vector<XpItem> table = XpTableItems(*this, 0, INT_MAX);  // made once for every line
  AppendLine(out, "%d (ExperimentType: %s)\n", type, XpTypeName(type));
  out += Comment ? Comment : "";
  out += '\n';
  out += LocationLine(*this, pSaveFileName);
  out += '\n';
  AppendItems(out, table, 4, 6);
  if (type == ISOTHERM || type == SURFBIND || type == SPRSOLCOMP || type == SPECTROSCOPY ||
      type == ANISOTROPY)
    AppendLine(out, "%d (%s)\n", static_cast<int>(DataType), DataKindName(DataType));
  AppendItems(out, table, 7, 10);
  if (type == ITC) {
    AppendLine(out, "%d (titrationtype)\n", TitrationCode(*this));
  } else if (type == SPRSOLCOMP) {
    // The flags are tested in the order A, B, C and the first one set decides; 0 means that none
    // is.
    const int code = SurfCompBindFreeA ? 1 : SurfCompBindFreeB ? 2 : SurfCompBindFreeC ? 3 : 0;
    AppendLine(out, "%d (competitiontype)\n", code);
  }
  AppendItems(out, table, 11, 33);
  AppendLine(out, "%d (NFILES)\n", NFILES);
  // This block adds eight lines per file, 16 for two files, so from here on the table's line
  // numbers give the order of the items and no longer their position in the file.
  if (ppMultiLocalConcentrations) {
    out += "2 (ppMultiLocalConcentrations follow)\n";
    char label[64];
    for (int f = 1; f <= NFILES; ++f)
      for (int k = 1; k <= 8; ++k) {
        std::snprintf(label, sizeof label, "ppMultiLocalConcentrations[%d][%d]", f, k);
        AppendSci(out, ppMultiLocalConcentrations[f][k], label);
      }
  } else {
    out += "0 (no ppMultiLocalConcentrations)\n";
  }
  AppendLine(out, "%s (global VBAR20)\n", FormatFixed(VBAR20).c_str());
  AppendLine(out, "%s (global HYDRATION)\n", FormatFixed(HYDRATION).c_str());
  AppendLine(out, "%s (pathlength)\n", FormatFixed(Pathlength).c_str());
  AppendLine(out, "%d (rotor type: %s)\n", static_cast<int>(Rotor), XpRotorName(Rotor));
  AppendLine(out, "%d (correct for rotor stretch in TI noise)\n", bCorrectRotorStretchTI ? 1 : 0);
  AppendLine(out, "%d (correct for rotor stretch in mass balance)\n", bCorrectRotorStretchMC ? 1 : 0);
  AppendExtraConcLines(out);
  AppendItems(out, table, 45, 65);
  AppendPairTable(out, pSpectralChanges, piFitSpectralChanges, "# spectral changes",
                  "pSpectralChanges");
  AppendItems(out, table, 67, 77);
  AppendLine(out, "%d (nNumberExcludedIsothermDataPoints)\n", nNumberExcludedIsothermDataPoints);
  for (int k = 1; k <= nNumberExcludedIsothermDataPoints && piListExcludedIsothermDataPoints; ++k)
    AppendLine(out, "%d (excluded point #%d)\n", piListExcludedIsothermDataPoints[k], k);
  AppendItems(out, table, 79, 98);
  AppendPairTable(out, LocalAnisotropySpecies, pFitLocalAnisotropySpecies, "# anisotropy species",
                  "anisotropy species");
  AppendItems(out, table, 100, 112);
  // What the loadings are: 1 signal (solved by a non-interacting model: a total and the other
  // species as fractions of it), 0 molar, -1 not known (read from a file that did not say).
  AppendLine(out, "%d (bLoadingsInSignalUnits)\n",
             bLoadingsUnitsUnknown ? -1 : bLoadingsInSignalUnits ? 1 : 0);
  return out;
}

// Writes the count, one local value per set and then, where it applies, the block by file. With 2
// sets and 3 files, a per-file type gets 1 + 2 + 6 = 9 lines.
void CExperiment::AppendExtraConcLines(std::string& out) {
  const int n = NEXTRACONCS;
  AppendLine(out, "%d (sets of extra parameters follow)\n", n);
  char label[64];
  for (int k = 1; k <= n; ++k) {
    std::snprintf(label, sizeof label, "pLocalExtraConcs[%d]", k);
    // A missing array is written as zeros, so the number of lines agrees with the count above.
    AppendSci(out, pLocalExtraConcs ? pLocalExtraConcs[k] : 0.0f, label);
  }
  // Per-file types always write their block, since the reader always expects it.
  if (!ppMultiLocalExtraConcs && !IsPerFileType(ExperimentType) && ExperimentType != ITC) return;
  // The other types, ITC among them, write a single row whatever the number of files.
  const int nrows = IsPerFileType(ExperimentType) ? NFILES : 1;
  float** t = ppMultiLocalExtraConcs;
  for (int f = 1; f <= nrows; ++f)
    for (int k = 1; k <= n; ++k) {
      std::snprintf(label, sizeof label, "ppMultiLocalExtraConcs[%d][%d]", f, k);
      AppendSci(out, (t && t[f]) ? t[f][k] : 0.0f, label);
    }
}

// Needs both arrays; if either is missing, the table shrinks to a count of 0. Otherwise
// NMAXSpectralChanges rows are written for either use, so both arrays must reach that index,
// counted from 1.
void CExperiment::AppendPairTable(std::string& out, const float* values, const int* fit,
                                  const char* countLabel, const char* itemLabel) {
  if (!values || !fit) {
    AppendLine(out, "0 (%s)\n", countLabel);
    return;
  }
  AppendLine(out, "%d (%s)\n", NMAXSpectralChanges, countLabel);
  for (int i = 1; i <= NMAXSpectralChanges; ++i) {
    // The blank after the switch is what XpLines::NextPair splits on, and the label after the real
    // is ignored there.
    AppendLine(out, "%d ", fit[i]);
    AppendScientific(out, values[i], 6);
    AppendLine(out, " (%s[%d])\n", itemLabel, i);
  }
}

// Returns false without a message when there are no files or no name, and with a message box when
// writing fails.
bool CExperiment::SaveExperiment(ZEZIWindow* pTWindow, const char* pSaveFileName) {
  if (NFILES == 0 || !pSaveFileName) return false;
  // The copy matters because snprintf below writes into ExperimentFileName, and its source and
  // target must not overlap.
  const std::string path = pSaveFileName;  // may be the experiment's own name buffer
  pSaveFileName = path.c_str();
  // A failed write leaves the experiment's own name as it was: the next save must not go
  // silently to the place that just failed.
  const std::string oldName = ExperimentFileName;
  const bool oldKnown = bKnowExperimentFileName;
  // Working copies and saves under bDoNotRenameXps write the file but keep the name the experiment
  // already has.
  if (!bInCopyX && !bDoNotRenameXps) {
    std::snprintf(ExperimentFileName, 260, "%s", path.c_str());
    bKnowExperimentFileName = true;
  }
  const std::string text = FormatExperimentFile(pSaveFileName);
  // The text is complete before the disk is touched, so nothing is written while the experiment is
  // still being formatted.
  if (!plat::WriteFileAtomic(pSaveFileName, text)) {
    // Also runs when the name was not changed above, where it just writes the same name back.
    std::snprintf(ExperimentFileName, 260, "%s", oldName.c_str());
    bKnowExperimentFileName = oldKnown;
    char buf[400];
    std::snprintf(buf, sizeof buf, "could not open %s", pSaveFileName);
    XPMessageBox(pTWindow, plat::FileFailureText(buf, pSaveFileName, plat::FileAccess::Write).c_str(), "ERROR",
                 plat::MB_OK);
    return false;
  }
  return true;
}
