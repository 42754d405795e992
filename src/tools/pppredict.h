// The effective-particle calculator: a full-window plot of a reaction-boundary quantity over
// the plane of total concentrations with a column of buttons, its movie, and the cursor modes
// (movie start, trajectory information) that the main window's mouse and keys switch.
//
// Units: the calculator works in µM with K = 10^(logHetKa - 6) per µM; its grid, bounds, lines
// and trajectories hold decimal logarithms of µM. The effective-particle solvers take M and 1/M:
// every call converts there and back.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

class ZEZIWindow;
class CWINPlot;
class CScreenButton;

// ---- the calculator's state (numbers) ----
extern int PPType;        // quantity shown, 1..7
extern bool bSwitchAB;    // the last theory call found SHetB < SHetA (B small, A large)
extern int npp1d;         // grid points per axis (100)
extern int npptheo;       // grid points of the last build
extern float *pAi, *pBi, *pPPXi;  // [1..npptheo] log10 totals and the quantity (-1 cropped)
extern float PPAmin, PPAmax, PPBmin, PPBmax;
extern float *pPhaseTransLineA, *pPhaseTransLineB;  // [1..npp1d]
extern int nEQMpoints;
extern float *pAEQM, *pBEQM;  // [1..nEQMpoints]
extern int ntrPoints, ntrPoints0;
extern float *pATraj, *pBTraj;  // [1..ntrPoints]
extern float PPPtrStartA, PPPtrEndA, PPPtrStartB, PPPtrEndB;
extern bool bPPPWasDoneOnce, bPPShowTrajectory, bPPUserMouseTraj;
// Mouse trajectory in plot coordinates (log10 µM), floats despite their prefix; shared with
// the concentration explorers.
extern float bPPUserMouseXStart, bPPUserMouseYStart, bPPUserMouseXEnd, bPPUserMouseYEnd;
extern int PPUserMouseNSamples;
extern bool bPPWantJob;
extern float PPJobConc;
extern bool bPPCropConc, bPPPCropWasDoneOnce;
extern float PPCropAMinMgml, PPCropAMaxMgml, PPCropBMinMgml, PPCropBMaxMgml;
extern float PPCropMinSig, PPCropMaxSig, PPPathlength, PPSampleVolume, PPExtA, PPExtB;
extern float PPSsmall, PPSlarge, PPScomplex, PPMsmall, PPMlarge, PPMcomplex;
extern float PPUserMouse3MMThresholdMGML;  // mg/ml above which a sample takes 1/4 volume
extern int PPPFRAMEtop, PPPFRAMEleft, PPPFRAMEbottom, PPPFRAMEright;
extern int nphasediagsym;

// ---- the numeric core ----
// Quantity `isotype` (1..7) at the log10 µM totals pAi[1..nmax], pBi[1..nmax] into
// pPPXi[1..nmax]; the phase-transition line (the critical large-component total over the
// small-component total, log10 µM); the model summary (bSwitchAB, PPSsmall ... PPMcomplex).
// Nothing without one of the three hetero-association models. When the theory refuses the
// parameters (its message shown once), every grid value is -1 and the line keeps its input.
// Returns false then.
bool CalculatePPVec(int isotype, int nmax, float* pAi, float* pBi, float* pPPXi,
                    int nPhaseTransitionLine, float* pPhaseTransLineAlog,
                    float* pPhaseTransLineBlog);
// One point (linear totals in µM, K per µM): the quantity and, through the non-null pointers,
// the free and complex concentrations (µM). 0 without the model (or type 7 for the two-site
// and trimer models).
double PPPredictHetABC(int isotype, double A0, double B0, double K, double sa0, double sb0,
                       double sab, double* afree, double* bfree, double* abcomplex);
double PPPredictHetABBC(int isotype, double A0, double B0, double K, double K2, double sa0,
                        double sb0, double sab, double sabb, double* afree, double* bfree,
                        double* abcomplex, double* abbcomplex);
double PPPredictHetABBBC(int isotype, double A0, double B0, double K, double K2, double K3,
                         double sa0, double sb0, double sab, double sabb, double sabbb,
                         double* afree, double* bfree, double* abcomplex, double* abbcomplex,
                         double* abbbcomplex);
// The model's first constant in 1/µM.
double PPKperMicroMolar();
// Totals of sample nb (1-based) of the mouse trajectory, log10 µM with binlog; false (outputs
// untouched) without an active mouse trajectory or for an nb outside the samples.
bool GetPPSampleTrajConc(int nb, bool binlog, float* pcA, float* pcB);
// Volumes of stock A, stock B and buffer making totalvol of the wanted mixture (mg/ml);
// every non-null output is written; false (outputs 0) when it cannot be made.
bool MixABFromStock(float wantAmgml, float wantBmgml, float stockAmgml, float stockBmgml,
                    float totalvol, float* needAvol, float* needBvol, float* needBuffvol);
// Whether a mixture of the linear totals (µM) passes the crop limits.
bool PPPointPassesCrop(double Atot, double Btot);
// The grid build: bounds, trajectory, equimolar line, grid, transition line, quantities, crop.
// Allocates the arrays (released by PPReleaseGrid).
void PPBuildGrid();
void PPReleaseGrid();
// The axis bounds of a typed trajectory from l_s to l_e (log10 µM): whole decades at least
// 0.9 decade outside; a start above the end is ordered first.
void PPTrajectoryBounds(float ls, float le, float* lower, float* upper);
// The caption of the plot type (null outside 1..7) and its fixed colour range.
const char* PPTypeCaption(int type);
bool PPTypeRange(int type, float* lo, float* hi);

// The report of a click for the linear totals A, B (µM): species, boundaries, ratios (empty
// without one of the three models).
std::string PPPointReport(double A, double B);

// ---- the figure ----
extern CWINPlot* pPPPlot;  // the calculator's plot, null when absent
extern bool bShowPPPlot;
// Its buttons, each null when absent, in the order a press tests them.
extern CScreenButton *pPPSvalueButton, *pPPMvalueButton, *pPPSwvalueButton, *pPPSunvalueButton,
    *pPPCompositionButton, *pPPUndistFractButton, *pPPBoundaryRatioButton, *pPPConcInputButton,
    *pPPParamInputButton, *pPPCancelButton, *pPPSaveToFileButton, *pPPMovieButton,
    *pPPExport3dButton, *pPPInfoButton, *pPPCropConcButton;
extern CWINPlot* pPPMoviePlot;  // the movie's plot, null when absent
extern bool bShowPPMovie;
extern bool bPPCursor;   // movie cursor on
extern bool bPPCursorI;  // trajectory / information cursor on

// Builds or rebuilds the whole figure and shows it.
void MakePPPlot(ZEZIWindow* pTWindow);
// The menu command: with one of the three hetero-association models, type 1 and the figure.
void PPPredictCommand(ZEZIWindow* pTWindow);
void PPSetupButtons(ZEZIWindow* pTWindow);
void PPKillButtons();
bool ExportPPPlot(ZEZIWindow* pTWindow);
// Asks the typed trajectory; asks the crop limits (true when confirmed).
void GetPPPlotInput(ZEZIWindow* pTWindow);
bool GetPPPlotCroppingInput(ZEZIWindow* pTWindow);

// A press into the plot at the total concentrations (xclick, yclick).
void PPPlotAction(float xclick, float yclick, ZEZIWindow* pTWindow);
// A left double click into the plot.
void PPPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow);
// A right press into the plot starts a user trajectory (cross cursor, information cursor on);
// the release ends it (arrow cursor, information cursor off) and computes along it.
void PPMouseTrajStart(float xclick, float yclick, ZEZIWindow* pTWindow);
void PPMouseTrajEnd(float xclick, float yclick, ZEZIWindow* pTWindow);
// The concentrations at the pointer (client pixels) while the information cursor is on.
void PPConcInfo(ZEZIWindow* pTWindow, plat::gdi::Point point);
// The data point of `plot` under a client pixel of the main window (the plot's hit test on
// thousandths of the client area); false off the plot.
bool PlotPointAtClientPixel(CWINPlot* plot, plat::gdi::Point point, float* x, float* y);
// Writes text straight into the main window's client area at (x, y).
void TextOnMainWindow(int x, int y, const std::string& text);

void PPSvalueButtonAction(ZEZIWindow* pTWindow);
void PPMvalueButtonAction(ZEZIWindow* pTWindow);
void PPSwvalueButtonAction(ZEZIWindow* pTWindow);
void PPSunvalueButtonAction(ZEZIWindow* pTWindow);
void PPCompositionButtonAction(ZEZIWindow* pTWindow);
void PPUndistFractButtonAction(ZEZIWindow* pTWindow);
void PPBoundaryRatioButtonAction(ZEZIWindow* pTWindow);
void PPConcInputButtonAction(ZEZIWindow* pTWindow);
void PPParamInputButtonAction(ZEZIWindow* pTWindow);
void PPCancelButtonAction(ZEZIWindow* pTWindow);
void PPSaveToFileButtonAction(ZEZIWindow* pTWindow);
void PPMovieButtonAction(ZEZIWindow* pTWindow);
void PPExport3dButtonAction(ZEZIWindow* pTWindow);
void PPInfoButtonAction(ZEZIWindow* pTWindow);
void PPCropConcButtonAction(ZEZIWindow* pTWindow);

// Switch the movie cursor (bPPCursor) or the information cursor (bPPCursorI) off: arrow
// cursor, the button off.
void PPMovieButtonSwitchOff(ZEZIWindow* pTWindow);
void PPInfoButtonSwitchOff(ZEZIWindow* pTWindow);
// Releases the plot, its trajectories and (with bKillButtons) its buttons, and hides it.
void DeletePPPlot(ZEZIWindow* pTWindow, bool bKillButtons);
// Releases the movie.
void KillPPMovie(ZEZIWindow* pTWindow);
