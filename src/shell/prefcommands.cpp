// The preference commands: each asks under "SET PREFERENCE", sets its flag and check mark,
// offers to store the value in the preferences file, and ends with the acknowledge sound.
#include <algorithm>
#include <cmath>

#include "experiments/xpcollection.h"
#include "kit/numberprompt.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {
// Used for the questions, the count prompts and the reload note alike, so the preference dialogs
// share one title.
constexpr const char* kCaption = "SET PREFERENCE";
}

// Anything other than IDYES counts as no. Callers assign the result straight to their flag, so
// such an answer switches the preference off; it does not leave it as it was.
bool ZEZIWindow::AskPreference(const char* question) {
  return MessageBox(question, kCaption, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

// Callers change the running setting first, so a no here keeps the new value for this session and
// leaves the file alone. The position is the zero-based index that ApplyIniValues reads; a wrong
// one would overwrite another setting.
void ZEZIWindow::OfferSavePreference(int position, int value) {
  if (AskPreference("save as default setting?")) ChangeIniParams(position, value);
}

void ZEZIWindow::ShowReloadNote() {
  MessageBox("please reload data for this setting to take effect", kCaption, plat::MB_OK);
}

void ZEZIWindow::CmThreadPreferences() {
  if (AskPreference("Use Multiple Threads?")) {
    int n = 0;
    // A Cancel at the count leaves the preference, and its file, as they were.
    if (!AskCount(NumberPrompt::ThreadCount, &n, std::max(1, iNUMBEROFTHREADS), "number of threads", kCaption))
      return;
    bWITHMULTITHREAD = true;
    // A worker-thread run needs at least one thread.
    iNUMBEROFTHREADS = BoundedThreadCount(static_cast<float>(n));
  } else {
    // The count goes back to 1 as well as the flag, because the Lamm count is copied from it below
    // whichever answer was given.
    iNUMBEROFTHREADS = 1;
    bWITHMULTITHREAD = false;
  }
  CheckMenuItem(CM_THREADPREFERENCES, bWITHMULTITHREAD);
  // One number stores both flag and count: 0 means a single thread, and 4 loads as multithreading
  // on with four threads.
  OfferSavePreference(1, bWITHMULTITHREAD ? iNUMBEROFTHREADS : 0);
  iNUMBEROFLAMMTHREADS = iNUMBEROFTHREADS;
  PlaySoundAcknowledge();
}

void ZEZIWindow::CmSound() {
  // The flag is set before PlaySoundAcknowledge is called, so that call already runs under the new
  // choice.
  bSwitchOnSounds = AskPreference("Play Sounds?");
  CheckMenuItem(CM_SOUND, bSwitchOnSounds);
  OfferSavePreference(2, bSwitchOnSounds ? 1 : 0);
  PlaySoundAcknowledge();
}

void ZEZIWindow::CmDisplayOnly3rdIFPoint() {
  bShowOnly3rdIFPoint = AskPreference("Display only every 4th IF data point?");
  CheckMenuItem(CM_DISPLAYONLY3RDIFPOINT, bShowOnly3rdIFPoint);
  OfferSavePreference(5, bShowOnly3rdIFPoint ? 1 : 0);
  PlaySoundAcknowledge();
  // Both calls come after the flag is set, and the repaint comes last, so it follows the change to
  // the display.
  ChangeAllDisplayNth();
  ExPaint();
}

void ZEZIWindow::CmPrettyCurvesForce1() {
  bSHOWISOTHERMSINGLEPRETTYCURVE = AskPreference("force single interpolated pretty isotherm?");
  CheckMenuItem(CM_PRETTYCURVESFORCE1, bSHOWISOTHERMSINGLEPRETTYCURVE);
  OfferSavePreference(6, bSHOWISOTHERMSINGLEPRETTYCURVE ? 1 : 0);
  ShowReloadNote();
  PlaySoundAcknowledge();
}

void ZEZIWindow::CmPrettyCurvesNbPoints() {
  int n = 0;
  // The proposed number is held to 1 through 1000 whatever is stored: 0 is offered as 1 and 5000
  // as 1000. NPRETTY itself changes only once the prompt is accepted.
  if (!AskCount(NumberPrompt::PrettyCurvePoints, &n, std::min(1000, std::max(1, NPRETTY)),
                "number of points in pretty curves", kCaption))
    return;
  NPRETTY = n;
  OfferSavePreference(7, NPRETTY);
  ShowReloadNote();
  PlaySoundAcknowledge();
}

void ZEZIWindow::CmPrettyCurvesDistFact() {
  int f = 1;
  // The factor is kept as a float but asked for as a whole number, so 2.7 is offered as 2.
  if (!AskCount(NumberPrompt::PrettyDistanceFactor, &f, static_cast<int>(BoundedPrettyDist(PRETTYDIST)),
                "distance factor for extrapolation", kCaption))
    return;
  PRETTYDIST = BoundedPrettyDist(f);
  OfferSavePreference(8, static_cast<int>(PRETTYDIST));
  ShowReloadNote();
  PlaySoundAcknowledge();
}

void ZEZIWindow::CmFStatisticsPreference() {
  // With n = 100 and p = 3, yes gives 1 + 3/97 * F(...; 3; 97) and no gives 98/97 * F(...; 98;
  // 97). The two conventions also swap which degrees of freedom come first.
  bAlternateFStatistics = AskPreference(
      "Use the F-statistics convention of 1992 Eq. 5 for confidence levels?\n\n"
      "Yes: chisq(threshold)/chisq(best-fit) = 1 + p/(n-p) * F(1-prob/100; p; n-p)\n"
      "No:  chisq(threshold)/chisq(best-fit) = ((n-p+1)/(n-p)) * F(1-prob/100; n-p+1; n-p)");
  CheckMenuItem(CM_FSTATISTICSPREFERENCE, bAlternateFStatistics);
  OfferSavePreference(9, bAlternateFStatistics ? 1 : 0);
  PlaySoundAcknowledge();
}

// This writes the whole file from the running settings, including values the user declined to
// store earlier. OfferSavePreference changes one number and keeps the rest as the file has them.
void ZEZIWindow::CmSavePreferences() { WriteIniParams(); }
