// View ranges: the zoom history levels and the state of a right-button drag.
#pragma once

#include "platform/gdi/gdi.h"

class ZEZIWindow;

extern bool MouseDeterminedRanges;  // going back restores x and y (set by keyboard and drag zooms)
extern bool SelectDistRange;        // the right button went down in the distribution plot
extern plat::gdi::Point BeginPoint, EndPoint, PrevEndPoint;  // client pixels
extern bool Capturing;              // the right button is held
extern int ExcludeIsothermDataPointsInXP;  // experiment whose next rectangle excludes points
extern int SymbolSize2d;            // mark size of the two-dimensional distribution plot

// Stores a range at the next level of slot i, at most `cap` (the top level is overwritten).
void PushRange(int i, int cap, float xmin, float xmax, float ymin, float ymax);
// Ends a right drag completely: capture, cursor, held device context and selection.
void EndRightDrag(ZEZIWindow& w);
