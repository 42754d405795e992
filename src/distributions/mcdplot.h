// The hybrid distribution plot: set-up, its range, the metafiles the main window replays, the
// toggle button of the diffusion-broadened shapes, and the integration of a range.
#pragma once

#include <vector>

#include "distributions/distribstate.h"
#include "kit/plotgdi.h"

class CExperiment;

extern float MCDPlotSmin, MCDPlotSmax;  // plotted s-range (S)
extern bool bShowSappDiffBroadeing;     // the toggle button is on: broadened shapes drawn
extern int DiffBroadGrey;               // grey level of the broadened shapes

void SetupTestButton();
void CleanupTestButton();
// The plot itself (frame, axes, labels), with the concentration axis following the results.
HMETAFILE GetMCDMetaFile();
// Everything the plot shows, in drawing order: the plot, then per active experiment the
// broadened discrete species and segment ends, the discrete species, the segments and the
// switched-on priors. Empty when no hybrid plot is shown.
std::vector<HMETAFILE> MCDOverlayMetaFiles();
// The spread in s (S) of the boundary of a species of s and M in experiment e's data: at the
// time it reaches the right fit limit, or the last scan's time when that comes first or it never
// gets there; 0 when there is no width.
double MCDBroadeningSigma(CExperiment& e, float s, float M);
// The 50 points (x, y from 1) of the broadened shape of discrete species `species`, or of the two
// ends of segment k, of experiment e; 0 when none is drawn (toggle off, no data, no width).
int MCDBroadenedDisc(CExperiment& e, int species, float* x, float* y);
int MCDBroadenedSegment(CExperiment& e, int k, float* x, float* y);
// Area (bWeight false) or first moment (true) of the linear interpolation between
// (leftsinput, dlinput) and (rightsinput, drinput), clipped to [smin, smax].
float GetAddIntegral(bool bWeight, float smin, float smax, float rightsinput, float leftsinput,
                     float dlinput, float drinput);

// The plot of the global continuous or two-dimensional distribution, rescaled, or none.
HMETAFILE GetContiDistributionMetaFile();
// The colour-density plot of the two-dimensional table; false without the table.
bool Allocate2dPlot();
