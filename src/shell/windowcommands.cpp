// The remaining window commands: the critical reduced chi-square, the regularisation choice,
// systematic noise, manual pretty-curve limits, loading options, help, About and the commands
// that no menu sends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "distributions/distribstate.h"
#include "experiments/isoprettylimits.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "fitting/fixedtask.h"
#include "fitting/paramvector.h"
#include "kit/numberprompt.h"
#include "platform/sys/clocale.h"
#include "kit/sounds.h"
#include "kit/stats.h"
#include "kit/winutil.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/sys/process.h"
#include "platform/ui/ui.h"
#include "shell/clipboard.h"
#include "shell/disclaimer.h"
#include "shell/preferences.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"
#include "shell/zeziwindow.h"
#include "tools/xpgenerate.h"

// Carries out menu commands that mostly follow one pattern: check that suitable data exist, ask
// for numbers, change shared state, then set the menu mark or repaint. Cancelling a number prompt
// leaves the command at once. The distribution range works in two stages: a command sets flags and
// asks for a drag, and a finishing method later receives the limits and clears the flags. The two
// regularisation flags below exclude each other, and the commands that set them keep the three
// menu marks in step.
bool bTikhonovRegularization = false;
bool bMaxEntRegularization = false;
bool bXPSimStandardParams = true;
bool bIntegrateDist = false, bRescaleDist = false, bGetDistRange = false;

// The program's own help page.
const char* const kOnlineHelpAddress = "https://talvorn.example.org/help";

namespace {
// Looks up an experiment by its slot, counted from 1. Gives null for a slot out of range or when
// no collection exists, so callers test one pointer instead of repeating the bounds.
CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}
}  // namespace

// Formats the result without showing it. The factor comes from the unrounded n and p, while the
// degrees of freedom and counts in the text are rounded down for display.
std::string CriticalChiSquareText(double chi, double conf, double n, double p) {
  const double factor = AcceptableVarianceAltFlexPointsParams(conf, n, p);
  int degf1, degf2;
  // The degrees of freedom printed depend on the chosen form of the statistics: for n = 100 and p
  // = 10 the alternate form gives 10 and 90, the other 91 and 90.
  if (bAlternateFStatistics) {
    degf1 = static_cast<int>(std::floor(p));
    degf2 = static_cast<int>(std::floor(n - p));
  } else {
    degf1 = static_cast<int>(std::floor(n - p + 1));
    degf2 = static_cast<int>(std::floor(n - p));
  }
  char text[400];
  std::snprintf(text, sizeof text,
                "estimated critical red. chi-square at a %2.1f%% confidence level is %f \n(factor "
                "%f, with degf1=%d, degf2=%d, n=%d, p=%d) ",
                conf * 100, chi * factor, factor, degf1, degf2, static_cast<int>(std::floor(n)),
                static_cast<int>(std::floor(p)));
  return text;
}

// Collects chi-square, confidence level, points and parameters, then shows the text made by
// CriticalChiSquareText. With nothing loaded it works as a plain calculator that starts from the
// defaults below; with data loaded, chi, n and p come from the current fit and the user can still
// change n and p.
void ZEZIWindow::CmCriticalChisqure() {
  const char* caption = "CALCULATE CRITICAL RED. CHI-SQUARE";
  float chi = 1.0f, conf = 0.683f;
  int n = 100, p = 10;
  if (GetNExpAllocated() > 0) {
    // The chi-square of loaded data is that of the last run: refused before any run, or when
    // an experiment the model evaluates has no fit yet (its zero fit would enter the sum).
    bool anyFit = false, missing = false;
    for (int i = 1; i <= iMaxExp; ++i) {
      const CExperiment* x = Slot(i);
      if (!x || !x->bIsActive) continue;
      if (!NoFitYet(*x)) anyFit = true;
      else if (!x->bNoModelFit) missing = true;
    }
    if (!anyFit || missing) {
      MessageBox("no fit yet: run the model or a fit first", caption, plat::MB_OK);
      return;
    }
    chi = static_cast<float>(CalculateReducedChiSquare());
    // At least 2 points are proposed, because with fewer no parameter count of 1 or more could
    // stay below n.
    n = std::max(2, static_cast<int>(CExperiment::nglobresapp));
    // Only the count returned by SimValuesToOptiPars is used here; the floating linear baseline
    // parameters are counted separately and must be added.
    p = SimValuesToOptiPars(0, nullptr) + GetNumberOfFloatingLinearBaselineParameters();
  }
  if (!AskNumber(NumberPrompt::CriticalChiSquareLevel, &conf, conf, true, "enter desired confidence level", caption))
    return;
  if (!AskCount(NumberPrompt::CriticalChiSquarePoints, &n, n, "# of points", caption)) return;
  // The F-distribution needs at least one degree of freedom left: fewer parameters than points.
  for (;;) {
    // Keeps the proposal between 1 and n - 1: with n = 5 and p = 10 it offers 4. After a refused
    // entry p holds the refused number, which is limited in the same way for the next round.
    const int suggested = std::max(1, std::min(p, n - 1));
    if (!AskCount(NumberPrompt::CriticalChiSquareParameters, &p, suggested, "# of fitted parameters", caption))
      return;
    // Leaves the loop with at least one degree of freedom remaining; otherwise the message appears
    // and the question is asked again until the answer fits or is cancelled.
    if (p < n) break;
    MessageBox(plat::CFormat("the number of fitted parameters (%d) must be below the number of points (%d)", p, n)
                   .c_str(),
               caption, plat::MB_OK);
  }
  MessageBox(CriticalChiSquareText(chi, conf, n, p).c_str(), caption, plat::MB_OK);
}

void ZEZIWindow::CmRegbySecondDeriv() {
  // Choosing the active method again changes nothing; it does not switch the method off. That is
  // the task of CmNoReg.
  if (bTikhonovRegularization) return;
  bTikhonovRegularization = true;
  // The other flag must be cleared together with setting this one, since no regularisation is
  // expressed as both being false and there is no value for both at once.
  bMaxEntRegularization = false;
  CheckMenuItem(CM_REGBYSECONDDERIV, true);
  CheckMenuItem(CM_REGBYMAXENT, false);
  CheckMenuItem(CM_NOREG, false);
}

void ZEZIWindow::CmRegbyMaxEnt() {
  if (bMaxEntRegularization) return;
  bMaxEntRegularization = true;
  bTikhonovRegularization = false;
  CheckMenuItem(CM_REGBYMAXENT, true);
  CheckMenuItem(CM_REGBYSECONDDERIV, false);
  CheckMenuItem(CM_NOREG, false);
}

// Clears both flags, which is how the absence of regularisation is stored, and moves the mark to
// its entry. If neither was set, there is nothing to do.
void ZEZIWindow::CmNoReg() {
  if (!bTikhonovRegularization && !bMaxEntRegularization) return;
  bTikhonovRegularization = bMaxEntRegularization = false;
  CheckMenuItem(CM_NOREG, true);
  CheckMenuItem(CM_REGBYMAXENT, false);
  CheckMenuItem(CM_REGBYSECONDDERIV, false);
}

void ZEZIWindow::CmGenerateSimulationDefaults() {
  bXPSimStandardParams = !bXPSimStandardParams;
  CheckMenuItem(CM_GENERATESIMULATIONDEFAULTS, bXPSimStandardParams);
}

// Changes the raw data of each loaded experiment, active or not, and then runs the data range
// command before repainting, so that the picture is drawn last. CmRawDataRestoreTIRI is the
// counterpart with the same sequence.
void ZEZIWindow::CmRawMinusTIRI() {
  for (int i = 1; i <= iMaxExp; ++i)
    if (CExperiment* x = Slot(i)) x->SubtractTIRIfromRawData();
  CmDataRange();
  ExPaint();
}

void ZEZIWindow::CmRawDataRestoreTIRI() {
  for (int i = 1; i <= iMaxExp; ++i)
    if (CExperiment* x = Slot(i)) x->RestoreTIRIToRawData();
  CmDataRange();
  ExPaint();
}

void ZEZIWindow::CmNoSpikes() {
  bDontLoadSpikes = !bDontLoadSpikes;
  CheckMenuItem(CM_NOSPIKES, bDontLoadSpikes);
}

// Replaces the concentration grids of the smooth isotherm curves with logarithmic ones between
// limits the user enters. One isotherm supplies the current limits as proposals; its grids are
// rewritten directly, and for the answer 0 the same limits are then passed on for all isotherms.
void ZEZIWindow::CmPrettyCurvesManual() {
  const char* caption = "SET ISOTHERM LIMITS";
  int first = 0;
  // Finds the lowest slot holding an isotherm. It is the proposed answer, and it also stands in as
  // the source of the limits when the user enters 0.
  for (int i = 1; i <= iMaxExp && first == 0; ++i)
    if (CExperiment* x = Slot(i); x && x->ExperimentType == ISOTHERM) first = i;
  if (first == 0) {
    MessageBox("no isotherm loaded: the limits set are those of the curves of a loaded isotherm", caption, plat::MB_OK);
    return;
  }
  int v = first;
  if (!AskCount(NumberPrompt::ExperimentSlotOrAll, &v, v, "change for xp # (0 for all isotherms):", caption)) return;
  const bool all = v == 0;
  const int k = all ? first : v;
  CExperiment* x = Slot(k);
  if (!x || x->ExperimentType != ISOTHERM) {
    MessageBox("oops - that xp is not an isotherm", "curve scale for isotherms", plat::MB_OK);
    return;
  }
  // Holds lower and upper limit in pairs, so axis a uses entries 2a and 2a + 1: cB, with a = 1,
  // uses 2 and 3. An axis that is skipped below keeps 0, 0.
  float limits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  float** axes[4] = {x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData, x->ppPrettyCDData};
  const char* names[4] = {"cA", "cB", "cC", "cD"};
  for (int a = 0; a < 4; ++a) {
    float** rows = axes[a];
    // Skips a component that has no curve points; the first file's row must exist because the
    // proposed limits are read from it.
    if (!rows || !rows[1] || !x->PrettyNDAT || x->PrettyNDAT[1] < 1) continue;
    // Rows and points count from 1, so the present limits are the first and last point of the
    // first file's curve.
    const float lo0 = rows[1][1], hi0 = rows[1][x->PrettyNDAT[1]];
    // Equal ends mean that this concentration is not spread over a range, so there are no limits
    // to ask for.
    if (lo0 == hi0) continue;
    char prompt[64];
    float lo = lo0, hi = hi0;
    char upper[64];
    std::snprintf(prompt, sizeof prompt, "new lower limit of %s:", names[a]);
    std::snprintf(upper, sizeof upper, "new upper limit of %s:", names[a]);
    // Logarithmic spacing needs 0 < lower < upper: other limits would give curves of NaN.
    if (!AskNumberPair(NumberPrompt::PositiveNumber, &lo, &hi, lo0, hi0, prompt, upper, caption)) return;
    limits[2 * a] = lo;
    limits[2 * a + 1] = hi;
    // Writes the same grid into each file of the experiment that has a row for this component.
    for (int f = 1; f <= x->NFILES; ++f) {
      if (!rows[f]) continue;
      // Spaces the points by equal ratios: with lo = 1, hi = 100 and NPRETTY = 3 the values are 1,
      // 10 and 100. With a single point the division by NPRETTY - 1 would fail, so lo is used.
      for (int j = 1; j <= x->PrettyNDAT[f]; ++j)
        rows[f][j] = NPRETTY > 1
                         ? static_cast<float>(lo * std::exp(std::log(hi / lo) * (j - 1) /
                                                            (NPRETTY - 1)))
                         : lo;
    }
  }
  if (all && ApplyIsothermPrettyLimitsToAll(true, limits[0], limits[1], limits[2], limits[3],
                                            limits[4], limits[5], limits[6], limits[7]))
    ExPaint();
}

// ---- distribution range ----

void ZEZIWindow::CmIntegrate() {
  if (!pMCDPlot) {
    MessageBox("no distribution shown: the distribution integrated is the one a run or fit of a distribution model "
               "shows - run one first",
               CommandLabel(CM_INTEGRATE).c_str(), plat::MB_OK);
    return;
  }
  // Must be set before GetDistRange, which reads it to choose the caption of its message.
  bIntegrateDist = true;
  GetDistRange();
}

void ZEZIWindow::CmRescaleDist() {
  if (!pMCDPlot) return;
  bRescaleDist = true;
  GetDistRange();
}

// Only prepares the selection and returns before a range exists. The limits arrive later through
// FinishIntegrateDist or FinishRescaleDist, which clear bGetDistRange again.
void ZEZIWindow::GetDistRange() {
  if (!pMCDPlot) return;
  MessageBox("determine the range by drawing a rectangle while the right mouse button is down",
             bIntegrateDist ? "SELECT INTEGRATION RANGE" : "SELECT RANGE", plat::MB_OK);
  plat::backend().setCursor(plat::Cursor::Cross);
  bGetDistRange = true;
}

// Integrates the shown distribution between smin and smax, copies the results to the clipboard as
// a table, lists them in a message and then returns the plot to its full range.
void ZEZIWindow::FinishIntegrateDist(float smin, float smax) {
  bIntegrateDist = bGetDistRange = false;
  int n = GetNExpAllocated();
  // In this mode the results belong to fluorophores, so the count is taken from the first active
  // experiment; if none is active, the number of experiments stays in use.
  if (bFloMultiContiDisc) {
    for (int i = 1; i <= iMaxExp; ++i)
      if (CExperiment* x = Slot(i); x && x->bIsActive) {
        n = x->MCDLammNFlo;
        break;
      }
  }
  // The integration fills the entries of its items (experiments by slot, or fluorophores);
  // the table and the message list the entries it named, in order.
  const int size = std::max(n, iMaxExp) + 1;
  // Entry 0 is unused, hence the extra element: with n = 3 and iMaxExp = 5 the size is 6 and the
  // results lie in 1 to 5.
  std::vector<float> integrals(size, 0.0f), averages(size, 0.0f);
  // Starts with null pointers so that an entry still null after the integration can be recognised
  // as having no result.
  std::vector<char*> names(size, nullptr);
  MCDContiIntegration(smin, smax, integrals.data(), averages.data(), names.data());
  // Both columns begin with a filler at index 0 because the table also counts from 1; results are
  // appended behind it without gaps.
  std::vector<float> column(1, 0.0f), avg(1, 0.0f);
  char line[400];
  std::snprintf(line, sizeof line, "Integral from %f to %f:\n\n", smin, smax);
  std::string text = line;
  for (int i = 1; i < size; ++i) {
    if (!names[i]) continue;
    std::snprintf(line, sizeof line,
                  "%s:\n\tconcentration [Signal] = %e\n\tWeight (Signal) Average s-value = %f\n\n",
                  names[i], integrals[i], averages[i]);
    text += line;
    column.push_back(integrals[i]);
    avg.push_back(averages[i]);
    // The name strings belong to this method after the integration call and must come from new[].
    // Each is released once its text has been copied into the message.
    delete[] names[i];
  }
  // Sets count from 1 like the rows, so the averages are in sets[1] and sets[0] stays null.
  float* sets[2] = {nullptr, avg.data()};
  // The row count leaves out the filler: two named results make a column of three elements and a
  // table of two rows.
  SingleXTableToClipboard(column.data(), sets, 1, static_cast<int>(column.size()) - 1, 1, {});
  MessageBox(text.c_str(), "INTEGRATE DISTRIBUTION", plat::MB_OK);
  CmFullScaleDist();
}

void ZEZIWindow::FinishRescaleDist(float smin, float smax) {
  bRescaleDist = bGetDistRange = false;
  SetMCDDistRange(smin, smax);
  ExPaint();
}

// Also ends a range selection that is still pending for rescaling, so that a later drag is not
// taken as its answer.
void ZEZIWindow::CmFullScaleDist() {
  bRescaleDist = bGetDistRange = false;
  SetMCDFullRange();
  ExPaint();
}

// The list is fixed text and is not built from the actual key assignments, so a changed shortcut
// must be edited here as well.
std::string KeyboardShortcutsText() {
  return "current keyboard shortcuts:\n\n"
         "\nE - Data->Load Experiment"
         "\nL - Data->Load New Sedimentation Velocity Data"
         "\nC - Data->Read Configuration from File"
         "\nA - Data->Save All Experiments"
         "\nS - Data->Save Fit Data"
         "\nW - Data->save current configuration as"
         "\nU - Data->update current configuration"
         "\n\nV - Copy->Paste Config. From Clipboard"
         "\n\nD - Display->Data Range"
         "\nN - Display->Subtract All Systematic Noise From Raw Data"
         "\nO - Display->Show Last Fit Info Again"
         "\nT - Display->Display Thermodynamic Information"
         "\n\nP - Global Parameters"
         "\nX - Experiment Parameters"
         "\n\nR - Run->Global Run"
         "\n\nF - Fit->Global Fit"
         "\n\nI - Statistics->Integrate Distribution"
         "\n\nAlt+G - Options->Lamm Equation Options"
         "\n\n(M - toggle mouse sliding)";
}

void ZEZIWindow::CmHelpShowKeyboardAccels() {
  MessageBox(KeyboardShortcutsText().c_str(), "KEYBOARD SHORTCUTS", plat::MB_OK);
}

void ZEZIWindow::CmHowHelp() {
  const std::string text =
      std::string("On-line help is available at ") + kOnlineHelpAddress + "\nConnect?";
  if (MessageBox(text.c_str(), "HELP", plat::MB_YESNO) != plat::IDYES) return;
  const plat::ProcessResult r = plat::OpenInBrowser(kOnlineHelpAddress);
  if (!r.started)
    MessageBox(("could not start a web browser: " + r.error).c_str(), "HELP", plat::MB_OK);
}

// Accepting the dialog leaves everything as it was; any other answer is treated as withdrawing the
// agreement and starts the exit.
void ZEZIWindow::CmHelpAbout() {
  if (RunDisclaimerDialog(iQUBENMENU != 0) == plat::IDOK) return;
  // The agreement withdrawn ends the program; an exit cancelled at its save question keeps it
  // running with the agreement, and its file, as they were.
  const bool agreed = bDisclaimerYes;
  bDisclaimerYes = false;
  CmExxit();
  // Whether the exit went through is read from the backend after CmExxit returns. The settings are
  // written in that case alone, while bDisclaimerYes is still false, so the withdrawal is what
  // gets stored.
  if (plat::backend().quitRequested()) WriteIniParams();
  else bDisclaimerYes = agreed;
}

void ZEZIWindow::CmHelpIndex() {}

void ZEZIWindow::CmNotes() {
  const plat::ProcessResult r = plat::OpenInTextEditor(NotesFileName);
  if (!r.started)
    MessageBox(("could not start a text editor: " + r.error).c_str(), "ERROR", plat::MB_OK);
}

// Switches the scan times of velocity experiments between two sources. Turning the option on uses
// the recorded real time; turning it off recomputes each time from the stored integral of squared
// rotor speed. Both directions overwrite ElapsedSeconds but leave the source fields alone, so the
// switch can be repeated.
void ZEZIWindow::CmRampOmega() {
  // This is 2 pi / 60, which turns revolutions per minute into radians per second.
  constexpr double kRadPerSecPerRpm = 0.10471975511965977;
  if (bRampOmega) {
    bRampOmega = false;
    bTimesFromWWT = true;
    for (int i = 1; i <= iMaxExp; ++i) {
      CExperiment* x = Slot(i);
      if (!x || x->ExperimentType != SEDVELOCITY || !x->pAllParams) continue;
      for (int f = 1; f <= x->NFILES; ++f) {
        XLAPARAMETER& h = x->pAllParams[f];
        // The equivalent time is the integral divided by the squared angular speed: at 30000 rpm w
        // is about 3141.6, so an integral of 9.87e9 gives about 1000 seconds.
        const double w = h.Omega * kRadPerSecPerRpm;
        // A scan at rotor speed 0 has no equivalent time: it keeps its own.
        if (w > 0) h.ElapsedSeconds = h.OmegaSquareT / (w * w);
      }
    }
    CheckMenuItem(CM_RAMPOMEGA, false);
  } else {
    for (int i = 1; i <= iMaxExp; ++i) {
      CExperiment* x = Slot(i);
      if (!x || x->ExperimentType != SEDVELOCITY || !x->pAllParams) continue;
      for (int f = 1; f <= x->NFILES; ++f) x->pAllParams[f].ElapsedSeconds = x->pAllParams[f].RealTime;
    }
    bTimesFromWWT = false;
    bRampOmega = true;
    CheckMenuItem(CM_RAMPOMEGA, true);
  }
}

// Switching off needs no question and keeps iConstrainNCols, so the last number is proposed again
// next time. Switching on takes effect after a number has been entered; a cancelled prompt leaves
// the option off.
void ZEZIWindow::CmSetnCols() {
  if (bSetnCols) {
    bSetnCols = false;
    CheckMenuItem(CM_SETNCOLS, false);
    return;
  }
  // Proposes no fewer than 2 columns: a stored 0 becomes 2, while a stored 5 is offered unchanged.
  int v = std::max(2, iConstrainNCols);
  if (!AskCount(NumberPrompt::DataFileColumns, &v, v, "enter number of columns in data file (r|A|?...)",
                "SET N COLUMNS"))
    return;
  iConstrainNCols = v;
  bSetnCols = true;
  CheckMenuItem(CM_SETNCOLS, true);
}

void ZEZIWindow::CmExtraSound() { PlaySoundBeer(); }
void ZEZIWindow::CmTest() {}

namespace {
const char kPrintDisabled[] =
    "Printing is currently disabled in this version 1.5b\nInstead, please use the 'Prnt Scrn' "
    "button to make a screen dump, \npaste the bitmap into some slide or word processing "
    "software, \nsave and print from there";
}
void ZEZIWindow::CmPrint() { MessageBox(kPrintDisabled, "ERROR", plat::MB_OK | plat::MB_ICONERROR); }
// Goes through CmPrint, so page setup shows the same message and does nothing else.
void ZEZIWindow::CmPageSetup() { CmPrint(); }
