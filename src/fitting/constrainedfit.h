// Fits with the entries of a fixed-parameter task held: a restarted Nelder-Mead simplex over
// the remaining entries and a Marquardt-Levenberg run with the fixed entries masked, optionally
// alternated until the chi-square settles.
#pragma once

#include <functional>

#include "fitting/analysisproblem.h"

extern bool bAUTOCONSTRAINEDFITWITHSIMPLEX;  // run the simplex stage before Marquardt-Levenberg
extern bool bAUTOCONSTRAINEDFITALTERNATE;    // alternate the two stages
// bInSimplexConstr and bInMLOptimConstr (fitting/trajectory.h) mark the running stage.

// The driver. Full vector [1..nparsall], floated part [1..nfloat], fixed part [1..nconstrained]
// at the ascending positions. True when the last runs of both stages succeeded; the model
// holds the best point found.
bool SimplMLOptimizeConstrained(const AnalysisProblem& problem, int nparsall, float* pfparsall,
                                int nfloat, float* pfparsfloat, int nconstrained,
                                float* pfparsconstrained, int* piconstrainedpositions);
// The restarted simplex stage: the floated part receives the best vertex.
bool SimplOptimizeConstrained(const AnalysisProblem& problem, int nparsall, float* pfparsall,
                              int nfloat, float* pfparsfloat, int nconstrained,
                              float* pfparsconstrained, int* piconstrainedpositions);
// The Marquardt-Levenberg stage: on return all three arrays hold the point reached.
bool MLOptimizeConstrained(const AnalysisProblem& problem, int nparsall, float* pfparsall, int nfloat,
                           float* pfparsfloat, int nconstrained, float* pfparsconstrained,
                           int* piconstrainedpositions);
// The driver over the whole vector with nothing fixed.
bool SimplMLOptimize(const AnalysisProblem& problem);

// The objective of the constrained simplex: the floated and fixed parts merged. Returns 1e10
// when a stop is requested (an unevaluated vertex must never rank best).
float SimplexSimConstr(const AnalysisProblem& problem, const float* params, int nparamsfloat,
                       const float* paramsconstr, int nparamsconstr, const int* constrpos);

// One Nelder-Mead minimisation over p[1..ndim+1][1..ndim] with values y; nfunk counts the
// evaluations. Stops at the tolerance, at 100000 evaluations or at a stop request.
void SimplexMinConstr(const AnalysisProblem& problem, float** p, float* y, int ndim, float ftol,
                      int* nfunk, const float* paramsconstr, int nparamsconstr,
                      const int* constrpos);
float amotryConstr(const AnalysisProblem& problem, float** p, float* y, float* psum, int ndim,
                   int ihi, float fac, const float* paramsconstr, int nparamsconstr,
                   const int* constrpos);

// One downhill-simplex minimisation (Nelder and Mead) in single precision over
// p[1..ndim+1][1..ndim] with values y: ends at the relative tolerance (the best vertex then in
// position 1), at maxEvaluations (with the message notConverged) or when stopped() holds.
// onRank (may be null) sees the best vertex and its value at every step.
void FloatSimplexMin(float** p, float* y, int ndim, float ftol,
                     const std::function<float(const float*)>& funk, int* nfunk,
                     int maxEvaluations, const char* notConverged,
                     const std::function<bool()>& stopped,
                     const std::function<void(const float*, float)>& onRank);

// True when a restart of the simplex has converged: the value and every entry changed by at
// most tol relatively (absolutely where the old value is 0).
bool ConstrainedRestartConverged(float oldbest, float newbest, const float* oldpars,
                                 const float* newpars, int n, float tol);
