// Marquardt-Levenberg: normal equations from forward-difference derivatives of every fitted
// point, damped steps solved by Cholesky factorisation, the covariance at damping 0. Every
// parameter is fitted in units of its starting value, every trial is clipped to ten times
// the current magnitude and kept inside the parameters' physical domain. The parameters are
// stored in single precision; fits, differences, sums of squares and normal equations are
// double. A rejected trial costs one evaluation, the derivatives are built only at accepted
// points. The work space is global so that the covariance report and the constrained fits
// share it.
#pragma once

#include <functional>
#include <vector>

#include "fitting/fitending.h"

class ZEZIWindow;
class FitProblem;
class CProgressLine;

extern const int mlmaxiter;           // damped steps after the first (1000)
extern const double MLCHIRELLIM;      // relative decrease counted as converged (1e-7)
extern const double MLCHIRELLIMDOUBLE;  // the same for fits computed in double (1e-12)
extern const double MLMAXRELCHANGE;   // trial bound as a multiple of the current value (10)
extern const double MLDIFFFACT;       // 1.00001: 1e-5 is the unit of the relative derivative step
extern const double MLDIFFNONZERO;    // 1e-4: unit of the absolute step from a zero value
// Step factor of problems whose fits are computed in double (relative step 1e-7, one or two
// single-precision units of the stored parameter; the step taken is the difference of the
// stored values). The default step of other problems is 1e-4 (factor 10); the production fit
// keeps its own per-row factors.
extern const double MLDOUBLESTEPFACTOR;
// The least damping of fits computed in single precision: an accepted step divides it by ten
// down to this (1e-7).
extern const double MLLAMBDAMIN;

extern double mllambda;  // damping; −1 initialises, 0 asks for the covariance
extern double mlsosq;    // weighted sum of squares at the current parameters
extern float* pMLUnits;  // unit of each parameter: its start value, or 0
extern double** ppalpha;
extern double** ppcovar;
extern double** ppcovarnormmat;
extern double** pponeda;
extern double* pbeta;
extern double* pda;
extern double* patry;
extern double* pdyda;
extern double* holdda;
extern double* MLDPARAMS;
extern float* tmpsimparams;
extern int* indxc;
extern int* indxr;
extern int* ipiv;
extern int* newpia;
extern int mfit;
extern double ochisq;
extern int bpdaTooSmall;  // the last proposed step changed no stored parameter
extern int bisallocated;
extern CProgressLine* CPMLProgress;

// x·(1 + F·1e-5), or F·1e-4 when that is exactly 0.
double MLPerturbedValue(double x, double factor);

bool AllocateMLSpace(int ndim);
void CleanupMLSpace(int ndim);
void MLScaleParameters(float* params, int ndim);
// The single-precision stored value of scaled entry j (x times its unit, rounded once), and
// that value back in scaled units.
float MLStoredValue(double x, int j);
double MLEvaluatedScaled(double x, int j);
// params[1..ndim] = the stored values of the scaled vector x.
void MLStoreScaled(const double* x, float* params, int ndim);
void mlcof(ZEZIWindow* pWind, double* testparams, int* pia, int ma, double** alpha, double* beta,
           double* pchisq);
// The normal equations at testparams from central differences over the given steps (scaled
// units, one per entry): every fitted entry is evaluated at ±its step (as stored), the
// reference last. False when a key stopped it or a step changed no stored value.
bool mlcofCentral(ZEZIWindow* pWind, double* testparams, int* pia, int ma, const double* steps, double** alpha,
                  double* beta, double* pchisq);
// Central-difference steps of nerrors standard errors of every entry (1..n), estimated from
// ppalpha and mlsosq with the residuals' own scale over npts points; at least fitstep[j] and at
// most a hundred times it. With pia, ppalpha holds the equations of the entries pia marks, and
// an entry it leaves out steps by fitstep[j].
std::vector<double> MLErrorScaleSteps(int n, int npts, const std::vector<double>& fitstep, double nerrors,
                                      const int* pia = nullptr);
// While steps (1..n) are set, mlcof builds its equations by central differences over them;
// an empty vector gives the forward steps back.
void MLSetErrorScaleSteps(const std::vector<double>& steps);
// The derivatives of the fits by every entry (column j - 1 for entry j, per unit of its stored
// value) at the point the last normal equations were built at, whose stored values go into at
// (1..ma); central says whether central differences built them. False where none are kept or an
// entry was not fitted there.
bool MLKeptDerivatives(int ma, std::vector<float>& at, std::vector<double>& columns, bool* central);
// The fall of the sum of squares the undamped Gauss-Newton step from the current point predicts
// (beta · alpha⁻¹ · beta over the fitted entries); HUGE_VAL when the equations cannot be solved.
double MLPredictedFall();
void mlmin(ZEZIWindow* pWind, double* a, int* pia, int ma, double* pchisq, double* alamda);

// The domain of every entry (1..n) in scaled units for the damped steps of mlmin; empty vectors
// leave the entries unbounded (the default after AllocateMLSpace). A trial never leaves the
// domain: an entry resting on a bound that the step pushes further out keeps its value, and
// a step that would take an entry past MLDOMAINFRACTION of its distance to a bound is
// shortened as a whole to that point.
void MLSetDomain(const std::vector<double>& lo, const std::vector<double>& hi);
extern const double MLDOMAINFRACTION;  // 0.9
// The objective (reduced chi-square) at the start of the fit (set by the first call of mlmin).
double MLStartObjective();
// The entry whose bound shortened or held the last proposed step (0: none did).
extern int mlDomainLimited;
// The largest move of each entry in one step, in its stored units, as a function of its stored
// value (1-based; empty or 0: only the ten-fold clip). A trial that moves an entry further is
// shortened as a whole, so that its direction is kept.
void MLSetStepBounds(const std::vector<std::function<double(double)>>& bounds);

bool MLOptimize(ZEZIWindow* pWind);
// The Marquardt-Levenberg fit of a problem. Quiet runs (Monte Carlo, confidence and
// projection searches) make no progress bar, repaint or curvature file. curvaturefile, when
// given, receives the curvature matrix of an interactive run.
// It ends at the second accepted step that improves the sum of squares by less than
// MLCHIRELLIM relative (MLCHIRELLIMDOUBLE for fits computed in double), when a proposed step no
// longer changes any stored parameter, or after mlmaxiter steps, or at its limit of evaluations
// once a short stretch past it did not meet its test either; a single-precision fit also where
// the undamped step predicts a fall of chi-square below 1e-4 of its variance (MLPredictedFall).
// A single-precision fit holds the entries whose range is known (a baseline) at their start
// until its forward differences end. A budget (> 0) is the fit's limit of evaluations instead,
// with no stretch past it, no held entries and no probe of entries without local effect: the
// test of a point another optimizer ended at.
// Returns its own ending for the fit driver (see RestartedSimplex).
FitEnding MLOptimizeProblem(FitProblem& fp, ZEZIWindow* pWind, const char* curvaturefile, int budget = 0);
// Lines "%d: %e\t(%e)\t - " and the curvature row, one per parameter.
bool WriteCurvatureFile(const char* path, const float* values, int n);
