// Error-surface projections: the refitted reduced chi-square along one fixed parameter, or
// over a rectangle of two fixed parameters (column by column, following the valley of the
// second), with the contours of two critical levels and the valley line.
#pragma once

#include <functional>
#include <vector>

#include "fitting/analysisproblem.h"

extern float pCriticalChi1ConfLimit, pCriticalChi2ConfLimit;

// LINFUNINV: the x where the line through (xleft, yleft) and (xright, yright) reaches y; 0 when
// the two y agree.
float LINFUNINV(float y, float xright, float yright, float xleft, float yleft);

// One-dimensional trace in one direction from the start; points 1.. of the two arrays receive
// the values and chi-squares (point 1 is the start). Stops after a point at or above
// criticalchisq, at the limit, after nmaxsteps points or at an interrupt (the interrupted trial
// is not stored).
bool MapAlongLine(const AnalysisProblem& problem, float iniredchisq, float criticalchisq,
                  float iniParameterValue, float* iniAllParameterSet, int nallparams,
                  float parameterMaxValue, float parameterInterval,
                  float* pcriticalParameterValue, float* pfoundchisq, int nmaxsteps,
                  int* nmaxfound, int* errornb);

// A one-dimensional map: values ascending, the best point twice.
struct LineMap {
  std::vector<float> x, chi;
  bool stopped = false;  // a key (or a refit that could not run) ended the trace before its ends
};
// Traces the one fixed parameter of the current task up to maxval and down to minval from the
// starting vector; the model holds the starting fit afterwards. Also sets the report levels.
LineMap TraceErrorProjection1d(const AnalysisProblem& problem, float incfactor, float step,
                               float maxval, float minval);

// A two-dimensional map held as columns of parameter 1 (ascending) with their points of
// parameter 2 (ascending).
struct AreaColumn {
  float x1 = 0;
  std::vector<float> x2, chi;
};
using AreaMap = std::vector<AreaColumn>;

inline constexpr int kMaxAreaColumns = 1000;
inline constexpr int kMaxAreaRows = 1000;

// One trial of a two-parameter task: both fixed (bfloat2 false) or parameter 2 refitted too
// (its fitted value returned in *ptestvalue2). −1 without a result when interrupted, without
// a two-parameter task or with a vector of another length.
float TestAreaSearchValue(const AnalysisProblem& problem, float* ptestvalue1, bool bfloat1,
                          float* ptestvalue2, bool bfloat2, float* pallfitparameters, int nall);

// The area map. `redraw` is called after every column (may be null). Returns false with code
// −1 for invalid arguments; code 1 when a 1000 limit was reached.
bool MapArea(const AnalysisProblem& problem, float criticalchisq, float inioptipar1,
             float inioptipar2, float* iniAllParameterSet, int nallparams, float minval1,
             float maxval1, float inistep1, float minval2, float maxval2, float inistep2,
             AreaMap& map, int nvalsmax, int* errornb,
             const std::function<void(const AreaMap&)>& redraw);

struct LinePoints {
  std::vector<float> x, y;
};

// A finished two-dimensional projection: the map, the valley line and the contours of the two
// report levels (empty when no column reaches below the level).
struct AreaProjection {
  AreaMap map;
  LinePoints valley, contour1, contour2;
  bool ok = false;
  bool stopped = false;  // a key (or a refit that could not run) ended the map before its ranges' ends
};
// Maps the two fixed parameters of the current task from the starting vector with the stop
// level incfactor × χ²best and computes the lines; the model holds the starting fit afterwards.
AreaProjection TraceErrorProjection2d(const AnalysisProblem& problem, float incfactor, float inistep1,
                                      float maxval1, float minval1, float inistep2,
                                      float maxval2, float minval2,
                                      const std::function<void(const AreaMap&)>& redraw);
// The valley line: per column its lowest point, ten steps of parameter 2 beyond a first or last
// row.
LinePoints ValleyLine(const AreaMap& map, float step2);
// The closed contour of a level, or an empty line when no column reaches below it. Crossings
// between columns are interpolated at equal parameter-2 values; a neighbour without a value
// there gives no point.
LinePoints ContourLine(const AreaMap& map, float level, float step1, float step2);
