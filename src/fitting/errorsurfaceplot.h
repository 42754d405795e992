// The error-surface plot shown over the whole main window: the one-dimensional projection as a
// curve with its two report levels, or the two-dimensional map as a colour map with the two
// contours and the valley line, beside a column of on-screen buttons (save, copy, probe
// P-level, cancel, rescale). An external user (the ITC design tool) shows its own colour map
// through the same plot with its own texts.
#pragma once

#include "fitting/projection.h"
#include <string>

#include "platform/gdi/gdi.h"

class ZEZIWindow;
class CWINPlot;
class CScreenButton;

extern CWINPlot* pESErrorSurfacePlot;
extern bool bESShowErrorSurfacePlot;
extern bool bESCursor;
extern CScreenButton* pESErrorSurfaceSaveButton;
extern CScreenButton* pESErrorSurfaceCopyButton;
extern CScreenButton* pESErrorSurfacePLevelButton;
extern CScreenButton* pESErrorSurfaceCancelButton;
extern CScreenButton* pESErrorSurfaceRescaleButton;
extern int ESFRAMEtop, ESFRAMEleft, ESFRAMEbottom, ESFRAMEright;

// External mode: a general colour map with the caller's texts; cells of -1 drawn black or
// skipped (and then left out of the colour range).
extern bool bES_EXTERNAL;
extern bool bESMinus1Black;
extern bool bESMinus1Skip;
extern char ESExt_Title[100];
extern char ESExt_XLabel[100];
extern char ESExt_YLabel[100];
extern char ESExt_SaveButtonString[100];
extern char ESExt_CopyButtonString[100];
extern char ESExt_PLevelButtonString[100];
extern char ESExt_CancelButtonString[100];
extern char ESExt_RescaleButtonString[100];

// Builds and shows the plot of the current map store (dim 1 or 2); nothing for an empty map.
void MakeErrorSurfacePlot(ZEZIWindow* pTWindow, int dim);
// Copies the columns of a two-dimensional map into the store and redraws at once.
void Update2dErrorSurfacePlot(ZEZIWindow* pTWindow, const AreaMap& map);
// Removes the plot, frees the map and line stores; the buttons too when asked.
void CleanUpErrorSurfacePlot(ZEZIWindow* pWind, bool bKillButtons);

void ESSetupButtons(ZEZIWindow* pTWindow);
void ESKillButtons();

void ESErrorSurfaceSaveButtonAction(ZEZIWindow* pWind);
void ESErrorSurfaceCopyButtonAction(ZEZIWindow* pWind);
void ESErrorSurfacePLevelButtonAction(ZEZIWindow* pWind);
void ESErrorSurfaceCancelButtonAction(ZEZIWindow* pWind);
void ESErrorSurfaceRescaleButtonAction(ZEZIWindow* pWind);
// A press into the plot itself does nothing.
void ESErrorSurfacePlotAction(float xclick, float yclick, ZEZIWindow* pWind);

// The press of the left button at (relx, rely), thousandths of the client area: the plot or
// one of its buttons. True when the press hit the plot or a button (the press is consumed).
bool ESErrorSurfaceLButtonDown(ZEZIWindow* pWind, float relx, float rely);

// The text the mouse position (client pixels) shows: the nearest mapped point, 131 blanks
// outside the plot, empty while no plot with its information cursor is shown.
std::string ESErrorSurfaceInfoText(plat::gdi::Point point, plat::gdi::Size client);
// Writes that text at (300, 50) of the window.
void ESErrorSurfaceInfo(ZEZIWindow* pWind, plat::gdi::Point point);

// The plot's picture and its buttons, as the main window's paint replays them.
void PaintErrorSurface(plat::gdi::DC& dc);
