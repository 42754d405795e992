/*
 * Takes the program from its arguments to a running main window and back down again. StartTalvorn
 * settles the folders and arguments, then creates the window, whose constructor attaches itself to
 * the host, loads the menu and fills the start-up data through IniAllData; SetupWindow follows
 * unless the disclaimer was declined. These steps share global flags and tables, so their order
 * matters. The close box leaves through CmExxit like the Exit command, and the back end's quit
 * flag carries the outcome. The other methods mostly pass requests on to the host and its menu
 * bar.
 */
#include "shell/settings.h"
#include "shell/zeziwindow.h"

#include <sys/resource.h>

#include "config/ioglobalpar.h"
#include "datafiles/xladat.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "kit/nrutil.h"
#include "kit/sounds.h"
#include "models/cmodels.h"
#include "kit/winutil.h"
#include "legacysolvers/simalloc.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "resources/menus.h"
#include "shell/disclaimer.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "tools/xpgenerate.h"

float** PrevXMin = nullptr;
float** PrevXMax = nullptr;
float** PrevYMin = nullptr;
float** PrevYMax = nullptr;
// Size 31 lets slot numbers 1..30 index directly; element 0 stays unused.
int PrevRangeIndex[31];
bool SelectRange[31];
bool bSelectLim[31];

const char* const TALVORN_VERSION_TEXT = "version 0.1";

// ---------------------------------------------------------------------------------------------
// Application object and program entry

ZEZIApp::ZEZIApp(const char* name) : name_(name) {}
// Defined here, where ZEZIWindow is a complete type, because unique_ptr must see its destructor to
// delete it.
ZEZIApp::~ZEZIApp() = default;

void ZEZIApp::InitMainWindow() {
  // The constructor runs all of IniAllData, so window_ is still empty during start-up and
  // GetMainWindow() returns null until this assignment.
  window_ = std::make_unique<ZEZIWindow>(plat::MainWindow(), "TALVORN Analysis");
  if (!window_->StartupDeclined()) window_->SetupWindow();
}

std::unique_ptr<ZEZIApp> StartTalvorn(int argc, const char* const* argv) {
  // On failure the caller gets a null application as well as a quit request, so it must test the
  // pointer before using it.
  if (!SetProgramPath(plat::ProgramFolder())) {
    ErrorMessage("the program folder's path is too long", 0);
    plat::backend().requestQuit(1);
    return nullptr;
  }
  InitializeDirectories();
  ParseStartupArguments(argc, argv);
  auto app = std::make_unique<ZEZIApp>("Data Analysis");
  app->InitMainWindow();
  return app;
}

// ---------------------------------------------------------------------------------------------
// Construction, start-up data and set-up

ZEZIWindow::ZEZIWindow(plat::WindowHost& host, const char* title) : host_(host) {
  host_.SetContent(this);
  host_.SetCaption(title);
  // The full menu always comes first; the ITC-only set is reached through its menu command.
  iQUBENMENU = 0;
  host_.SetMenuBar(LoadMenuMENU1());
  host_.SetAccelerators(LoadAccelerators(IDA_MENU1));
  IniAllData();
}

ZEZIWindow::~ZEZIWindow() {
  delete pGLOBALpersistentModel;
  pGLOBALpersistentModel = nullptr;
  // The four matrices are allocated together, so one test covers them all. It is null after a
  // declined disclaimer. The bounds must match those given to matrix().
  if (PrevXMin) {
    free_matrix(PrevXMin, 1, 30, 1, 10);
    free_matrix(PrevXMax, 1, 30, 1, 10);
    free_matrix(PrevYMin, 1, 30, 1, 10);
    free_matrix(PrevYMax, 1, 30, 1, 10);
    PrevXMin = PrevXMax = PrevYMin = PrevYMax = nullptr;
  }
  // Detaches only if the host still points here, so content set by someone else in the meantime is
  // kept.
  if (host_.Content() == this) host_.SetContent(nullptr);
}

void ZEZIWindow::IniAllData() {
  ConfigureZerevori();
  LoadIniParams();
  ReadLammEqParameterPreferences();
  if (!bDisclaimerYes) {
    if (RunDisclaimerDialog(iQUBENMENU != 0) != plat::IDOK) {
      // Declining ends the program here: nothing further is read, allocated or written.
      startupDeclined_ = true;
      CmExxit();
      return;
    }
    // Set before the write, so that WriteIniParams runs with the acceptance already in place.
    bDisclaimerYes = true;
    WriteIniParams();
    CmResetDefaultConfig();
  }
  FLUORESCENCESPIKE = 1000.0f;
  AllocateSedReactSpecTable();
  IniMaxEntPriorLists();
  InitializeFloatStore();
  StartupInitializeConstraints();
  InitializeParameter();
  if (!ReadDefaultGlobalParams()) WriteDefaultGlobalParamsFile();
  AllocateExperimentArray();

  PrevXMin = matrix(1, 30, 1, 10);
  PrevXMax = matrix(1, 30, 1, 10);
  PrevYMin = matrix(1, 30, 1, 10);
  PrevYMax = matrix(1, 30, 1, 10);
  for (int i = 1; i <= 30; ++i) {
    SelectRange[i] = false;
    bSelectLim[i] = false;
    PrevRangeIndex[i] = 1;
  }

  SetDefaultModel(0);
  // Read a second time so that the stored preferences have the last word over what the steps since
  // the first read, SetDefaultModel included, may have set.
  ReadLammEqParameterPreferences();

  // Exactly one branch runs, in this priority: with both an experiment and a configuration known,
  // only the experiment is loaded and SetDefaultConfig is not called.
  if (bStartupXPKnown) {
    bDontAskVBar20 = false;
    SignalLoadingsToCurrentModel(AddExperiment(this, StartupXP.c_str()));
  } else if (bStartupConfigKnown) {
    SetDefaultConfig();
    LoadStartupConfig(StartupConfig.c_str());
  } else if (bFirstTimeStartUp) {
    CmSaveGlobalParamsAsDefault();
  } else {
    SetDefaultConfig();
  }

  if (iQUBENMENU != 0) {
    CmHetABC();
    // Set after CmHetABC, so these values stand whatever that command does to the flags.
    bAllXpITC = true;
    bXpContainITC = true;
  }
}

void ZEZIWindow::SetupWindow() {
  SetPreferenceCheckMarks();
  IniSoundFiles();
  PlaySoundHi();
  host_.AcceptFiles(true);
  UpdateXPDependentMenu();
  // A high-priority process keeps the window responsive next to other work; an ordinary user
  // may not raise it, which is harmless.
  setpriority(PRIO_PROCESS, 0, -5);
}

void ZEZIWindow::SetPreferenceCheckMarks() {
  plat::MenuBar& m = Menu();
  m.check(CM_SOUND, bSwitchOnSounds);
  m.check(CM_THREADPREFERENCES, bWITHMULTITHREAD);
  m.check(CM_DISPLAYONLY3RDIFPOINT, bShowOnly3rdIFPoint);
  m.check(CM_PRETTYCURVESFORCE1, bSHOWISOTHERMSINGLEPRETTYCURVE);
  m.check(CM_CONSTRAINTS, bFitWithConstraints);
  m.check(CM_FSTATISTICSPREFERENCE, bAlternateFStatistics);
  m.check(CM_CHECKTIMESTAMPS, bAlwaysCheckFileTimestamp);
  m.check(CM_GENERATESIMULATIONDEFAULTS, bXPSimStandardParams);
  MenuChanged();
}

// ---------------------------------------------------------------------------------------------
// Exit

void ZEZIWindow::CmExxit() {
  if (GetNExpAllocated() > 0) {
    // Cancel (Escape) keeps the program running; a save that is not done stops the exit too.
    const int answer = MessageBox("save all data sets with current parameters?", "ATTENTION",
                                  plat::MB_YESNOCANCEL);
    if (answer == plat::IDCANCEL) return;
    // Yes goes on only when every save succeeded; No falls through to the next question without
    // saving.
    if (answer == plat::IDYES && !SaveAllForExit()) return;
    // A Cancel in its file dialog, or a save that failed, keeps the program running too.
    if (bShouldSaveGlobal && CanSaveGlobalParams() &&
        MessageBox("save current global parameters?", "ATTENTION", plat::MB_YESNO) == plat::IDYES &&
        !SaveGlobalParamsToChosenFile())
      return;
  }
  // Every return above comes before this point, so a cancelled exit leaves the data untouched.
  // From here on there is no way back.
  RemoveIterationVectors();
  RemoveAllData();
  plat::backend().requestQuit(0);
  PlaySoundBye();
}

bool ZEZIWindow::CanClose() {
  // The close box asks the same questions as Exit; a quit already under way closes at once,
  // and an exit that was cancelled or whose save failed keeps the window.
  if (!plat::backend().quitRequested()) CmExxit();
  // CmExxit returns nothing, so the flag is read again: it is set only if the exit ran to its end.
  return plat::backend().quitRequested();
}

// ---------------------------------------------------------------------------------------------
// Window services

void ZEZIWindow::ExPaint() { host_.Invalidate(); }
void ZEZIWindow::EvSize() { host_.Invalidate(); }
void ZEZIWindow::CmUpdateView() { host_.Invalidate(); }
void ZEZIWindow::SetCaption(const std::string& caption) { host_.SetCaption(caption); }

int ZEZIWindow::MessageBox(const char* text, const char* caption, unsigned type) {
  return plat::MessageBox(text, caption, type, true);
}

plat::MenuBar& ZEZIWindow::Menu() { return host_.MenuBar(); }
void ZEZIWindow::MenuChanged() { host_.MenuChanged(); }

bool ZEZIWindow::CheckMenuItem(int id, bool on) {
  const bool ok = Menu().check(id, on);
  MenuChanged();
  return ok;
}

// Loads a fresh menu, so earlier check marks are lost and the caller has to set them again. It
// does not change iQUBENMENU either; menu and accelerators are switched as a pair.
void ZEZIWindow::ShowMenuSet(bool quben) {
  if (quben) {
    host_.SetMenuBar(LoadMenuMQUBEN());
    host_.SetAccelerators(LoadAccelerators(IDA_MQUBEN));
  } else {
    host_.SetMenuBar(LoadMenuMENU1());
    host_.SetAccelerators(LoadAccelerators(IDA_MENU1));
  }
}
