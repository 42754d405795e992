// The effective-particle calculator: a full-window plot of a reaction-boundary quantity over
// the plane of total concentrations with a column of buttons, its movie, and the cursor modes
// (movie start, trajectory information) that the main window's mouse and keys switch.
#pragma once

#include "platform/gdi/gdi.h"

class ZEZIWindow;
class CWINPlot;
class CScreenButton;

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
