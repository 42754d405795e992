// The map and line stores of the error-surface plot and the numbers shown from them.
#pragma once

#include <string>

#include "fitting/projection.h"

// Map store (1-based): the first coordinate, the second (two dimensions) and the chi-square.
extern int nChiSquareMap;
extern int nChiSquareMapMax;  // capacity of the stores in two dimensions; most trials of a map
extern float* pChiSquareMapPara;
extern float* pChiSquareMapPara2;
extern float* pChiSquareMapChi;
// Report lines and the valley line (1-based, their counts).
extern int npline68, npline95, nplineMIN;
extern float *p1ConfLimitX, *p1ConfLimitY, *p2ConfLimitX, *p2ConfLimitY, *pLineMINX, *pLineMINY;
extern int ErrorSurfaceDim;
// The map in the stores (one- or two-dimensional) was stopped before the ends of its range: partial.
extern bool bErrorSurfacePartial;
extern float ACCEPTVARIANCE;

// Frees the map and line stores; nChiSquareMap becomes 0.
void FreeErrorSurfaceStores();
// Fills the stores from a one-dimensional map with the two report lines of 10 points each at
// the critical levels.
void StoreErrorSurface1d(const LineMap& map, float level1, float level2);
// Prepares the two-dimensional stores: the closed rectangle of the range in the map (chi-square
// 1) and in all three lines.
void PrepareErrorSurface2d(float min1, float max1, float min2, float max2);
// Copies columns into the map store (at most nChiSquareMapMax points).
void StoreAreaMap(const AreaMap& map);
// Puts a line into store 1 (first report level), 2 (second) or 3 (valley); an empty line
// leaves the store as it is.
void StoreLine(int which, const LinePoints& line);

// The interval a critical value cuts from the one-dimensional map (probe P-level), as the
// report text of the probe.
std::string ProbeIntervalText(const std::string& label, float P, float* pcritical);
// Two-dimensional map as text: one line "%e %e %e" per point.
std::string ErrorSurface2dText();
