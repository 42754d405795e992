// The stages of the tools' interactive figures in the main window's mouse and key handlers:
// the concentration-plane explorers (main and per experiment), the volume explorer with its
// slider and selection bank, the B-v figure with its slider, and the effective-particle
// calculator with its movie. Each stage is skipped while its figure is absent.
#pragma once

#include "platform/gdi/gdi.h"

class ZEZIWindow;

// Window thousandths of a client point, X = floor(1000 x / width), Y likewise, as every figure,
// plot, button and slider hit test takes them.
void ClientThousandths(ZEZIWindow& w, plat::gdi::Point p, float& X, float& Y);

// Left press at window thousandths (X, Y), after the error surface: the figures in their fixed
// order and the sliders. True when a figure took the press.
bool FiguresLButtonDown(ZEZIWindow& w, float X, float Y);
// Left release: ends a slider drag of the volume explorer and of the B-v figure.
void FigureSlidersLButtonUp(ZEZIWindow& w, float X, float Y);

// Whether a figure exists that pointer moves serve (main plane or volume with its plot, the
// calculator's plot).
bool FiguresWantMoves();
// Pointer move: the trajectory lines and concentration information of the figures while the
// calculator's information cursor is on, then a drag of the volume explorer's slider.
void FiguresMouseMove(ZEZIWindow& w, plat::gdi::Point point, float X, float Y);

// Whether a figure exists that a right press may go to besides experiments.
bool FiguresWantRightPress();
// Right press (after the drag has begun): the figures' plots and the error surface. True when
// the handler ends there.
bool FiguresRButtonDown(ZEZIWindow& w, float X, float Y);
// Whether a figure exists that a right release may go to besides experiments.
bool FiguresWantRightRelease();
// Right release: erases the trajectory lines of the figures with the information cursor on.
void EraseFigureTrajectoryLines(ZEZIWindow& w);
// Right release (after the drag has ended): 0 when no figure applies, 1 when a figure took it,
// 2 when a shown figure was missed (no rectangle).
int FiguresRButtonUp(ZEZIWindow& w, float X, float Y);

// Right double click into the figures: 0 when no figure applies, 1 when a figure took it (no
// repaint), 2 when a shown main figure was missed (repaint, no zoom step).
int FiguresRButtonDblClk(ZEZIWindow& w, float X, float Y);
// Whether the left double click has a figure to serve besides experiments.
bool FiguresWantDoubleClicks();
// Left double click: cursor modes, the figures' plots and sliders. True when a figure took it.
bool FiguresLButtonDblClk(ZEZIWindow& w, float X, float Y);

// The Esc chain's stages of the figures (each true when the key ends there).
void EscSwitchOffCalculatorCursors(ZEZIWindow& w);
bool RemoveVolumeSelectionBank(ZEZIWindow& w);  // any key
bool EscDeleteCalculatorPlot(ZEZIWindow& w);
void EscCloseConcentrationFigures(ZEZIWindow& w);  // closes all, goes on
bool EscKillCalculatorMovie(ZEZIWindow& w);
// Whether the main plane, the main volume or the B-v figure is shown (Enter does nothing then).
bool MainConcentrationFigureShown();

// Key down: whether a figure with a slider may take keys; the arrows step the volume
// explorer's and the B-v figure's sliders, any key replays the explorer's user trajectory.
bool FiguresWantKeys();
void FiguresKeyDown(ZEZIWindow& w, int vk);

namespace plat::gdi {
class DC;
}
class CXConcPlaneIsotherm;
// Paints a concentration-plane explorer: its map, then its ten, species and signal buttons.
void PaintConcPlane(plat::gdi::DC& dc, CXConcPlaneIsotherm& p);
// Paints the volume explorer: the shown plane, the trajectory on its own plane, the buttons,
// the mode buttons, the titration-type bank and the slider. False when it is not shown.
bool PaintConcVolume(plat::gdi::DC& dc);
