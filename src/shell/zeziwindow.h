// The application object and the one main window: start-up data, the command table of the
// menu bars and accelerators, the window's services to every subsystem, and painting.
//
// Every command id runs one argument-free Cm* method to its end on the user-interface thread.
// The methods are declared here and defined in the folder of the subsystem whose work they do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "experiments/txpbox.h"
#include "parameters/lammsettings.h"
#include "parameters/paramsdialog.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "resources/commandids.h"
#include "shell/clipboard.h"

class ZEZIWindow;

// Run-time menu state: entries inserted by the experiment-dependent menu update.
extern bool bVisualizeFreeComplexMenu;                            // 128 and 129
extern bool bShowConcLinkButtonMenu;                              // 333
extern bool bVisualizeConcCorrectionMenu;                         // 165
extern bool bShowHydrodynamicIAIsothermMenu;                      // 551
extern bool bVisualizeExcludeDataMenus;                           // 566
extern bool bVisualizeITCSaltDependenceModelMenu;                 // 567
extern bool bVisualizeITCTemperatureDependenceModelMenu;          // 568
extern bool bVisualizeITCBufferPhTemperatureDependenceModelMenu;  // 569
extern bool bVisualizeITCBufferDependenceModelMenu;               // 575
// Nonzero while the ITC-only menu "MQUBEN" is shown.
extern int iQUBENMENU;

// View-range history per experiment slot 1..30: ten stored ranges each (columns 1..10).
extern float** PrevXMin;
extern float** PrevXMax;
extern float** PrevYMin;
extern float** PrevYMax;
extern int PrevRangeIndex[31];
extern bool SelectRange[31];
extern bool bSelectLim[31];

// The kinds of loaded experiments that decide the experiment-dependent menu entries.
struct XpMenuKinds {
  bool equilibrium = false;  // some SEDEQUILIBRIUM or MULTISEDEQ experiment
  bool itc = false;          // some ITC experiment
  bool isotherm = false;     // some ISOTHERM experiment
  bool sIsotherm = false;    // some ISOTHERM experiment of s-value data
  bool allITC = false;
  bool allIsotherm = false;
  // With all experiments ITC: what differs from experiment 1.
  bool temperatureVaries = false, bufferVaries = false, pHVaries = false, saltVaries = false;
  bool isoConcCorrectionAllowed = false;  // some isotherm allows concentration correction
};
// The kinds of the loaded experiments (after CheckXpTypes).
XpMenuKinds CurrentXpMenuKinds();

// True after a paint that played the ad-hoc plot.
extern bool bAdHocPlotShown;
// The ad-hoc plot survives the paint that shows it.
extern bool bDontEraseAdHocPlot;
// Display switches of the experiment view.
extern bool bPaintData;       // data plots, marker lines and fits
extern bool bPaintResiduals;  // residual plots
extern bool bNoScreenRedraw;  // panels left out
// A tentative line placed by a double click: a new meniscus/bottom or fit limit at TempLim.
extern bool bSetMeniscus;
extern bool bSetFitLeftLim;
extern float TempLim;
// The concentration-entry and link buttons of the panels (lists 1..30, entries may be null).
class CScreenButton;
extern bool bShowConcLinkButtons;
// The experiment whose A, B or C link button was pressed (a drag starts there).
extern int ConcLinkAClicked, ConcLinkBClicked, ConcLinkCClicked;
extern CScreenButton** ppConcAButtons;
extern CScreenButton** ppConcBButtons;
extern CScreenButton** ppConcCButtons;
// The buttons that confirm or cancel a dropped marker line.
extern CScreenButton* pConfirmButton;
extern CScreenButton* pCancelButton;
// Colours of the marker lines.
extern const plat::gdi::Color MeniscusColor, BottomColor, FitLimColor, MaxMeniscusColor,
    StretchMeniscusColor, StretchBottomColor, StretchFitLimColor;
// The nine lines of the disclaimer drawn by the first paint after a first start.
extern const char* const disclaimer0;
extern const char* const disclaimer1;
extern const char* const disclaimer2;
extern const char* const disclaimer3;
extern const char* const disclaimer4;
extern const char* const disclaimer5;
extern const char* const disclaimer6;
extern const char* const disclaimer7;
extern const char* const disclaimer8;

// The version line of the About and disclaimer dialogs.
extern const char* const TALVORN_VERSION_TEXT;

// The application object "Data Analysis": owns the main window.
class ZEZIApp {
 public:
  explicit ZEZIApp(const char* name);
  ~ZEZIApp();
  // Creates the main window "TALVORN Analysis" (which reads its start-up data) and, unless the
  // start-up was declined, finishes it with SetupWindow.
  void InitMainWindow();
  ZEZIWindow* GetMainWindow() const { return window_.get(); }
  // Hands the window to the back end that runs the message loop.
  std::unique_ptr<ZEZIWindow> ReleaseMainWindow() { return std::move(window_); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::unique_ptr<ZEZIWindow> window_;
};

// The program's start-up: program and work folders, the one command-line argument, the
// application object and its main window. Returns the application; the caller runs the
// message loop unless a quit was requested during start-up (the disclaimer was declined).
std::unique_ptr<ZEZIApp> StartTalvorn(int argc, const char* const* argv);

class ZEZIWindow : public TFrameWindow {
 public:
  // One entry of the response table.
  struct CommandEntry {
    int id;
    void (ZEZIWindow::*handler)();
  };

  ZEZIWindow(plat::WindowHost& host, const char* title);
  ~ZEZIWindow() override;
  ZEZIWindow(const ZEZIWindow&) = delete;
  ZEZIWindow& operator=(const ZEZIWindow&) = delete;

  // Start-up: preferences, disclaimer, shared tables, model and start-up data. Stops at once
  // when the disclaimer is declined (StartupDeclined()).
  void IniAllData();
  void SetupWindow();
  bool StartupDeclined() const { return startupDeclined_; }
  // The result text is on screen (drawn since the last repaint).
  bool ResultTextShown() const { return resultTextShown_; }
  // An empty hook that IniAllData calls first.
  void ConfigureZerevori() {}

  // The response table: every command of the table. Find reports whether an id is bound.
  static const std::vector<CommandEntry>& ResponseTable();
  bool Find(int id) const;

  // plat::WindowContent: the back end calls these.
  void Paint(plat::gdi::DC& dc, int clientWidth, int clientHeight) override;
  bool Command(int id) override;
  void Mouse(const plat::MouseEvent& e) override;
  void KeyDown(const plat::KeyEvent& e) override;
  void DropFiles(const std::vector<std::string>& paths) override;
  bool CanClose() override;
  // Writes every experiment to its own file before the program ends; an experiment never
  // saved asks for its name as Save does. False when a name was not given or a write failed:
  // then the program must not end.
  bool SaveAllForExit();

  // Window messages.
  void EvKeyDown(const plat::KeyEvent& e);
  void EvChar(const plat::KeyEvent& e);
  void EvLButtonDown(unsigned modKeys, plat::gdi::Point point);
  void EvLButtonUp(unsigned modKeys, plat::gdi::Point point);
  void EvRButtonDown(unsigned modKeys, plat::gdi::Point point);
  void EvRButtonUp(unsigned modKeys, plat::gdi::Point point);
  void EvMouseMove(unsigned modKeys, plat::gdi::Point point);
  void EvRButtonDblClk(unsigned modKeys, plat::gdi::Point point);
  void EvLButtonDblClk(unsigned modKeys, plat::gdi::Point point);
  void EvSize();
  void EvDropFiles(const std::vector<std::string>& paths);

  // Window services used by every subsystem.
  void ExPaint();
  void EraseAdHocPlot();
  int PointIsInPlotNb(plat::gdi::Point point);
  bool PointIsInDistPlot(plat::gdi::Point point);
  int MessageBox(const char* text, const char* caption, unsigned type = 0);
  plat::WindowHost& Host() { return host_; }
  void SetCaption(const std::string& caption);

  // Menus.
  plat::MenuBar& Menu();
  void MenuChanged();
  bool CheckMenuItem(int id, bool on);
  void UpdateXPDependentMenu();
  // Gives the smooth model curves of the isotherms of the limits kind common concentration
  // ranges (experiments/isoprettylimits.cpp); true when one was changed.
  bool HarmonizePrettyLimitsForSlimIsotherms();
  // Starts NITPIC on a raw ITC file (experiments/gussicommands.cpp).
  void CallNITPIC(const char* datapath);
  // Asks molar mass and fraction of an incompetent species and adds it to the fits of the
  // active multi-speed equilibrium experiments, until the fraction is 0
  // (experiments/incompfracse.cpp; reached by no command).
  void CmSimulateIncompFracSE();
  // Brings the experiment-dependent entries in line with `kinds` (at least one experiment).
  void ApplyXPDependentMenu(const XpMenuKinds& kinds);
  // Check marks of the preference entries, from their flags.
  void SetPreferenceCheckMarks();
  // Check marks and greying that follow the open analysis and the view (the model, the
  // optimiser, the bounds and their list, the display switches), from
  // their flags: a menu loaded afresh shows the state in use, not its resource's defaults.
  void SetAnalysisMenuMarks();
  // Shows the named menu set afresh from its resource.
  void ShowMenuSet(bool quben);

  // Coordinate conversions between client pixels and the logical space of 1399 x 1000.
  int XPixToLog(int px) const;
  int YPixToLog(int py) const;
  int XLogToPix(int lx) const;
  int YLogToPix(int ly) const;
  // Lines and rectangles drawn straight onto the window.
  void DrawMouseRect(plat::gdi::Point upperLeft, plat::gdi::Point lowerRight);
  void DrawMouseLine(plat::gdi::Point upperLeft, plat::gdi::Point lowerRight);
  void DrawVertLine(int x, plat::gdi::Color col, int plotnb);
  void DrawDottedVertLine(int x, plat::gdi::Color col, int plotnb);
  void InvertVertLine(int x, bool beraseold, int plotnb);
  // Marker lines: the decision on a dropped line (true = take it), the confirm buttons beside
  // the drop point, and the glide of a released line (shell/markerlines.cpp).
  void GrabLineConfirmBoxAction(bool byesno);
  void SetupYesNoButtons(int xpixinput, int ypixinput);
  void CleanupYesNoButtons(bool invalidate = true);
  void YesNoButtonAction(bool yesno);
  void MouseDecelerate();
  // Concentration-link buttons (shell/conclinks.cpp): building them, a press that begins a
  // drag on experiment x's A, B or C button, and the pointer moving during the drag.
  void SetupConcLinkButtons();
  void ConcLinkAEvLClick(int x, int xpos, int ypos);
  void ConcLinkBEvLClick(int x, int xpos, int ypos);
  void ConcLinkCEvLClick(int x, int xpos, int ypos);
  void ConcLinkMove(int xpos, int ypos, bool beraseold);
  void DisplayConcLinkButtons();
  // Clipboard tables (shell/clipboard.cpp): x/y columns per set with per-set or one common
  // index window, three or four columns per set, and one shared x column with a column per set.
  void MultiXTableToClipboard(float** ppX, float** ppY, int* psmallind, int* phighind, int nsets);
  void MultiXTableToClipboard(float** ppX, float** ppY, int smallind, int highind, int nsets);
  void MultiXYTableToClipboard(float** ppX, float** ppY, float** ppZ, int* psmallind,
                               int* phighind, int nsets, ClipMask mask);
  void MultiXYZTableToClipboard(float** ppA, float** ppB, float** ppC, float** ppZ,
                                int* psmallind, int* phighind, int nsets, ClipMask mask);
  void MultiXY1TableToClipboard(float** ppX, float** ppY, float** ppZ, int psmallind,
                                int* phighind, int nsets, ClipMask mask);
  void MultiXYZ1TableToClipboard(float** ppA, float** ppB, float** ppC, float** ppZ,
                                 int psmallind, int* phighind, int nsets, ClipMask mask);
  void SingleXTableToClipboard(float* pX, float** ppY, int smallind, int highind, int nsets,
                               ClipMask mask);
  // The data (0), fit (1) or residual (2) table of one experiment.
  void CopyValueTable(int which, const char* caption);
  // The distribution range (shell/windowcommands.cpp): a rectangle drawn next with the right
  // button in the distribution plot rescales it or integrates over its s-range.
  void CmRescaleDist();
  void GetDistRange();
  void FinishIntegrateDist(float smin, float smax);
  void FinishRescaleDist(float smin, float smax);
  void CmFullScaleDist();
  // Removes the concentration-entry and link buttons.
  void ConcLinkButtonsKill();
  // A link button of component A, B or C released over experiment x's button (the pressed one
  // is ConcLinkAClicked ...); the positions are not used.
  void ConcLinkAEvLAction(int x, int xpos, int ypos);
  void ConcLinkBEvLAction(int x, int xpos, int ypos);
  void ConcLinkCEvLAction(int x, int xpos, int ypos);
  // Ends a drag between link buttons.
  void ConcLinkCancelEv();

  // File-dialog services (shell/loadsave.cpp).
  void ResetIniDirectory();
  bool DoesFileExist(const char* filename);
  bool GetAPath(char* filename, int nchar, const char* title);
  bool GetASavePath(char* filename, int nchar, const char* title, const char* filter);
  bool SuggestASavePath(char* filename, int nchar, const char* title, const char* filter);
  char* ValidatePath(char* filename, int nchar, bool bfix);
  // Excludes the points of the exclusion experiment whose x lies in the range (both 0: resets).
  void FinishExcludeIsothermDataPoints(float rangexmin, float rangexmax);

  // Services of the configuration and model-parameter files.
  bool ReadDefaultGlobalParams();
  void WriteDefaultGlobalParamsFile();
  bool SetDefaultModel(int xmodelkey);
  bool SetDefaultConfig();
  void LoadStartupConfig(const char* fileName);
  bool ReadGlobalParams(const char* fileName, bool withwarning);
  bool SaveGlobalParams(const char* fileName);
  // The global parameters saved in a file the user picks (Save Global Parameters): false when
  // nothing was saved (the model has no parameter file, the dialog was cancelled, the write
  // failed; each but the Cancel said in a box).
  bool SaveGlobalParamsToChosenFile();
  void ConfigUnknown();
  // The configuration file (config/configfile.cpp): the writer in the modes currently set
  // (false when the file or an experiment or parameter file could not be written), and the
  // reader (false when the file could not be read to its end; ConfigReadError says why).
  bool SaveConfigToFile(const char* filename);
  bool ReadConfigFromFile(const char* filename);
  // The writer in one mode for one call: deep save, deep copy, absolute paths with deep save.
  bool DeepSaveConfig(const char* path);
  bool DeepCopyConfig(const char* path);
  bool SaveConfigToFileWithXpAbsolute(const char* path);
  // The start-up configuration as the line "CALL path".
  bool RedirectDefaultConfig(const char* path);
  // The best-so-far copy of the configuration during a fit ("~" + its name, or
  // "tmpconfig.talvorn" in the work folder). Copies made while the fit runs (`duringFit`)
  // reach the disk only every few seconds; the others at once.
  void TmpUpateConfig(bool duringFit = false);
  // The remembered configuration folder ("configdir.ini").
  void LoadOldConfigDirFile(std::string& dir);
  void SaveOldConfigDirFile(const std::string& dir);
  // Services of the global-parameter subsystem.
  void ReadLammEqParameterPreferences();
  bool SaveLammEqParameterPreferences();
  // The Lamm-solver settings dialog (template 880); returns the dialog's answer.
  int GetLammEqParameters();
  // Model selection: clears every model flag and the model-bound settings.
  void UnCheckAllSystems();
  // Model menu: removes all model marks, rebuilds them from the flags, and keeps the items
  // that depend on the model and the data.
  void UnCheckModelMenu();
  void CheckModelMenu();
  void UpdateModelDependentMenu();

  // Commands: one argument-free method per line of the command table.
#define TALVORN_COMMAND(id, name, handler, text) void handler();
#include "resources/commands.def"
#undef TALVORN_COMMAND
  // Loads new data files of experiment type `type` into the first empty slot.
  void CmLoadExperiment(int type);
  // Edits experiment x in the "Experimental Parameters" dialog.
  void CmModifyExperiment(int x);
  // The experiment dialog of slot x; false when it was cancelled or x holds no experiment.
  bool ModifyExperiment(int x);
  // Asks the variation ranges of a floated meniscus and bottom of experiment x.
  void CmGetMinMaxMenBot(int x);
  // The parameter dialogs of the hybrid distribution, multi-wavelength and fluorescence modes,
  // to which the "Global Parameters" command hands over.
  void GetMixContiDiscParameters();
  // The peak dialog of one prior list: 1-3 by segment, or 11-33 (segment, spectrum) in the
  // multi-signal modes.
  void GetMCDPriorParameters(int nb);
  void GetMultiWLContiDiscParameters();
  // How well n (2 or 3) chromophores of the multi-signal model can be told apart in a planned
  // velocity run: condition number, effective data points and error propagation.
  void MWLConditionCalculator(int n, float dnorm);
  void GetMonoChromFloMultiContiDiscParameters();
  void GetZapRParameters(int fluorophore);  // the zapping dialog of fluorophore 1..3
  // The species population command of three-component models, for the concentration-space
  // explorer's piggy-back mode only (no menu item).
  void CmSpeciesRelPopPlot3();
  // The experiment-group picking dialogue and one group per active experiment.
  void CmGMMMGroupExperiments(); void CmGMMMUngroupExperiments();

  // Members.
  bool F1Pressed = false;
  float WindXExt = 0.0f;  // client width in pixels, set at every paint and left press
  float WindYExt = 0.0f;  // client height in pixels
  std::unique_ptr<plat::gdi::DC> HoldDC;  // held during a right-button drag
  bool RButtonDown = false;
  bool bModifiedExperiments = false;
  XTransferStruct XPTransferStruct;  // the record of the "Experimental Parameters" dialog
  TTransferStruct ParamTransferStruct;  // the record of the "Global Parameters" dialogs
  LammTransferStruct LammParamsTransferStruct;  // the record of the Lamm settings dialog

 private:
  // Asks the preference question `question` under "SET PREFERENCE"; true on Yes.
  bool AskPreference(const char* question);
  // Offers to store `value` at `position` of the preferences file.
  void OfferSavePreference(int position, int value);
  void ShowReloadNote();

  // Configuration commands: the path becomes current (caption, bConfigKnown and, when asked,
  // the remembered folder); Save As and the folder copy; reading with a message on failure.
  void MakeConfigCurrent(const std::string& path, bool rememberFolder);
  void EnsureConfigDir();
  bool SaveConfigAs();
  bool FolderCopyConfig();
  bool ReadConfigAndReport(const std::string& path);

  // The rectangle of a right drag, applied at its release.
  void ApplyRightDragRectangle();

  // Painting steps.
  bool AnyFigureShown() const;
  bool PaintFigure(plat::gdi::DC& dc);
  void PaintExperimentView(plat::gdi::DC& dc);
  void PaintPanel(plat::gdi::DC& dc, int k);
  void PaintMarkerLines(int k);
  void PaintFits(plat::gdi::DC& dc, int k);
  void PaintBoundaryTraces(plat::gdi::DC& dc, int k);
  void PaintDistributionOverlays(plat::gdi::DC& dc);
  void PaintAdHocPlot(plat::gdi::DC& dc);
  void PaintGroupFrames(plat::gdi::DC& dc);

  plat::WindowHost& host_;
  bool startupDeclined_ = false;
  // The result text drawn since the last repaint (by that paint or by a command) is on screen.
  bool resultTextShown_ = false;
};

// Shows that a command whose work is not built yet cannot run (only when the user asked for it
// through the menu, an accelerator or a script; calls from start-up stay quiet).
void CommandNotAvailable(const char* label);
// Whether nothing is loaded for a command whose `work` is on the loaded experiments: then
// "no data: <work> - load data first" is said under `caption`, and it is true.
bool NoDataSaid(const std::string& caption, const char* work);
// Whether experiment #`experiment` fits the systematic `noise` ("TI" or "RI") a command works
// on (`fitted`); where it does not, that is said under `caption`.
bool NoiseFittedOrSaid(bool fitted, int experiment, const char* noise, const std::string& caption);
// Says under the label of command `id` that the current model gives it no work: "<nothing> with
// the model "<name>": <served> - select such a model in the Model menu first".
void WrongModelSaid(int id, const std::string& nothing, const std::string& served);
// True while a command runs from the response table.
bool InCommandDispatch();
// The id of the command the user gave (the outermost one running from the response table), 0
// when none runs.
int OutermostCommand();
// Marks the work of command `id` done where it is the command the user gave, not one that
// another command's chain borrows: a Cancel after this keeps what the command did (a Cancel in
// a command that did no work puts the open analysis back as it was before it).
void CommandWorkDone(int id);
