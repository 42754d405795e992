// Confidence intervals by F statistics (projection method): the fixed parameter of a
// one-parameter task is stepped away from its best value, everything else is refitted at each
// trial, and the interval ends where the refitted reduced chi-square reaches a critical value.
#pragma once

#include <string>

#include "fitting/analysisproblem.h"

extern float REPORTP1;       // confidence level P (< 1) or factor (>= 1)
extern float REPORTP2;       // the second report level of the projections
extern float REPORTNPARS;    // fitted parameters for the F statistics
extern float REPORTNPOINTS;  // data points for the F statistics
extern int NMAXSEARCHTRIALS;
extern bool bDEBUGSUBDIMSEARCH;
extern bool bWITHSCREENOUTPUT;
extern unsigned iCountTestValues;
extern float prevredchisq;

// Progress lines of the searches (drawn by the commands; null: none).
extern void (*pSearchProgressText)(const char* text, int x, int y);

// χ²best × P for P >= 1, else χ²best × the F-statistics variance ratio at level P for
// REPORTNPOINTS points and REPORTNPARS parameters.
float CriticalChiSquare(float bestchisq, float P);
// Sets REPORTNPARS and REPORTNPOINTS for a level below 1.
void SetReportDegreesOfFreedom(float P, float npars, float npoints);

// Starts a trajectory file for a search and records the starting vector and chi-square (when
// the problem records trajectories and bDEBUGSUBDIMSEARCH is set).
void StartSearchTrajectory(const AnalysisProblem& problem, float* start, float chisq);
// Records a trial's vector and chi-square.
void RecordSearchTrial(const AnalysisProblem& problem, float* v, float chisq);

// One trial: the fixed parameter at ptestvalue, all others refitted from pallfitparameters
// (which receives the fit when nall equals the task's length). The reduced chi-square, or −1
// without a valid result when interrupted, when the task does not fix exactly one parameter,
// or without a vector.
float TestLineSearchValue(const AnalysisProblem& problem, float ptestvalue, float* pallfitparameters,
                          int nall);

// One scan; codes: −1 nothing tested, 0 critical value reached, 1 better fit, 2 range end or
// interrupt, 3 too many steps. False for −1 and 1.
bool SearchAlongLine(const AnalysisProblem& problem, float iniredchisq, float criticalchisq,
                     float iniParameterValue, float* iniAllParameterSet, int nallparams,
                     float parameterMaxValue, float parameterInterval,
                     float* pcriticalParameterValue, float* pfoundchisq,
                     float* pcriticalAllParameterSet, int* errornb);

// The search for the one fixed parameter of the current task. On return the model holds the
// best fit (a better one when found; pStartingParameterStore is replaced then).
void SearchConfidenceInterval(const AnalysisProblem& problem, float inistep, float* maxval,
                              float* minval, float* bestval, float* uplim, bool* pbfounduplim,
                              float* lowerlim, bool* pbfoundlowerlim);

// Every floated parameter in turn; arrays 1-based over npar. Limits not found give the range
// ends. `names` may be null. A key ends the whole search; the result is the number of
// parameters searched to their end (their limits are set, the others' left as they were).
int SearchAllConfidenceIntervals(const AnalysisProblem& problem, float conflevel1, int npar,
                                 float* mintry, float* maxtry, float* steps, float* confidmin,
                                 float* confidmax, int nlinear,
                                 const std::string* names = nullptr);

// Step suggestions and the step check of the interactive search.
struct SearchRange {
  float maxval, minval, step;
};
// The half-width of the interval at level P (a factor for P >= 1) that an entry's standard
// error `error` (its own units, from the covariance matrix of the weighted residuals, not scaled
// by the chi-square) implies where the refitted sum of squares is quadratic about the best fit:
// the sum chi2 × npoints rises by (x − b)²/error² at x, and the search ends where it has risen by
// (R − 1) × chi2 × npoints (R = CriticalChiSquare(1, P), so REPORTNPARS and REPORTNPOINTS are
// those of P). 0 where the error or the sum is not known.
double ExpectedIntervalHalfWidth(double error, double chi2, double npoints, float P);
// The suggested maximum, minimum and step for the search of an entry of best value `best`:
// with the interval's expected half-width h known (> 0), three half-widths either side (log K:
// at least 2 decades) in steps of h/10, so that the range holds the interval and the scan
// reaches each limit in about ten trials; without, 2 decades in steps of 0.01 for log K, else
// 10 % of the value either side in steps of 1 % (nothing for a value of 0).
SearchRange SuggestConfidenceRange(const std::string& label, float best, double halfwidth = 0.0);
// Enlarges the step when the range would need more than NMAXSEARCHTRIALS steps (true then),
// swaps a reversed range and makes the step positive.
bool CheckSearchRange(SearchRange& r);

// The report of the interactive search. Without `fitted` (it started from a point no fit
// converged at, and found none better) the value is the current one, not a best fit.
std::string ConfidenceReportText(const std::string& label, float best, bool interrupted,
                                 bool newbest, float P, bool foundlow, float low, float minval,
                                 bool foundup, float up, float maxval, bool fitted = true);
