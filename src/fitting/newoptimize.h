// The fitting engine: the fit driver and its three optimizers (restarted Nelder-Mead simplex,
// simulated annealing, Marquardt-Levenberg), the objective and the state they share.
// Every optimizer works in single precision on a 1-based parameter vector and evaluates the
// model only through SimplexSim.
#pragma once

#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fitending.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"

class ZEZIWindow;

// ---- state of a fit ----
extern bool bInMonteCarloProc;  // a Monte Carlo error analysis runs
extern bool MCJUMPOUT;          // its stop flag
extern bool JUMPOUT;            // stop flag of the running fit; the objective then returns 1e10
extern bool bInContiSimplexSim; // the objective re-solves the continuous distribution
extern bool bSTOPSUBDIMSEARCH;  // stop flag of confidence and projection searches
extern bool bSearchConfidenceInterval;
extern bool bTraceErrorProjection;
extern int nsimpl;      // simplex runs (ML steps, annealing temperatures) in this fit
extern int nOptiIt;     // evaluations at the current annealing temperature
extern int nOptiItTot;  // objective evaluations in this fit
extern float chisq;     // objective value of the vertex shown by the display

// ---- settings ----
extern bool bOptiTmpSave;     // write the best-so-far configuration copy (true)
extern bool bSaveFitTrajectory;
extern float SATemperature;   // current annealing temperature (1.0)
extern bool bSAFinalML;       // after annealing, Marquardt-Levenberg (true)
extern bool bSAFinalSimplex;  // after annealing, the restarted simplex (false)
extern float SAmaxTemp;       // starting temperature, relative to the best chi-square (2.0)
extern int nSANumberOfTemps;  // temperature steps (10)
extern int nSAItMax;          // evaluation budget per temperature (500)
extern long RANINI;           // seed variable of ran1 for the fluctuations (-3)

// The objective value once a fit was stopped: above any chi-square a model gives (a noise of
// 1e-10 set against residuals of 0.08 gives 5.7e17), so that no evaluated point reads as a stop.
const float OBJECTIVE_STOPPED = std::numeric_limits<float>::max();

// Runs undo when its scope is left by an exception (a numerical failure abandoning a fit), so
// that an optimizer's work space, progress line and switches do not outlive it.
template <class F>
class OnUnwind {
 public:
  explicit OnUnwind(F undo) : undo_(std::move(undo)) {}
  ~OnUnwind() {
    if (std::uncaught_exceptions() > pending_) undo_();
  }
  OnUnwind(const OnUnwind&) = delete;
  OnUnwind& operator=(const OnUnwind&) = delete;

 private:
  F undo_;
  int pending_ = std::uncaught_exceptions();
};

// ---- driver ----
// True when a key stopped the last fit started by Optimize.
bool LastFitInterrupted();
// How the last interactive fit ended, while nothing has evaluated the model since (a fit
// started or a run); a plain converged ending otherwise.
const FitEnding& LastFitEnding();
// While one exists (a probe across an entry's range), a solver that gives up at an evaluated
// point makes its value +inf and the fit goes on; a key still ends it.
struct ProbeEvaluations {
  ProbeEvaluations();
  ~ProbeEvaluations();
  ProbeEvaluations(const ProbeEvaluations&) = delete;
  ProbeEvaluations& operator=(const ProbeEvaluations&) = delete;
};
// True when entry value v lies on (or beyond) a bound of its domain d, which goes to *bound:
// within a thousandth of the width of a finite domain; on an open-ended one, five decades
// nearer the bound than its start lay (a molar mass walked from 8e5 to 1.3, not to 300).
bool EntryOnBound(const EntryDomain& d, double v, double start, double* bound);
// The best point the running fit evaluated, its value and a count that changes whenever it
// does; null outside a fit or before any point succeeded.
const std::vector<float>* FitBestPoint(float* chi, long* serial);
// Forgets that point (the end-point test works on the packed vector, whatever representation the
// optimizer had).
void ForgetFitBestPoint();
// True when a key stopped the fit under way from inside the objective.
bool ObjectiveStoppedByKey();
// The evaluations of the fit under way that ran to their end (not stopped by a key).
int TriedEvaluations();
// The evaluations of the fit so far as the result text's line counts them ("sim #"); a problem
// that does not count them (a test's) by the driver's tally. Every count a fit's words give.
int FitEvaluations();
// True when the least reduced chi-square of a fit, from `from` to `to` over a stretch of its
// evaluations, fell by no more than a tenth of a unit of chi-square (scaled by the misfit, `dof`
// degrees of freedom): a fit that moves no more than that has settled.
bool ChiSquareSettled(float from, float to, int dof);
// What the optimizer's line of the result text adds during a fit: the least reduced
// chi-square evaluated so far. Empty otherwise.
std::string FitProgressNote();
// The ending of the last interactive fit while the parameters of fp are still the point it
// ended at: its ending, not another test, says whether that point is converged. Null once the
// parameters changed (a load, another model, a new fit) or after a refused fit.
const FitEnding* FitEndingAt(FitProblem& fp);
// After a fit that ended short of a converged fit (a key, a limit, a numerical failure, no
// point evaluated): "the start point is not a converged fit (<the ending>)", the line the
// error analyses add to their output. Empty after a converged fit and without an ending (null).
std::string StartPointNote(const FitEnding* ending);
// The same for the ending at the parameters of fp (FitEndingAt).
std::string StartPointNote(FitProblem& fp);
// The evaluations that succeeded (a finite value, no solver failure reported) since the last
// reset; a fit resets it when it starts, the covariance step before its derivatives.
void ResetEvaluationTally();
int SucceededEvaluations();
// True when the last fit ended at an evaluation that refused to run (and said why): the fit
// stopped there, the start parameters are back and there is no result to show. Within the
// same command the objective evaluates nothing more.
bool LastFitRefused();
// True when an evaluation refused to run under the running command.
bool RefusedThisCommand();
// Forgets a refusal (a new fit starts without one).
void ClearEvaluationRefusal();
// A fit of the production problem from the parameters as they stand: how it ended.
FitEnding Optimize(ZEZIWindow* pWind);
// The method choice and drivers of Optimize on any problem (Optimize runs the production one).
// The ending returned (with the misfit verdict on the residuals of a production fit) is kept as
// the last fit's for an interactive fit, not for the fits of error analyses.
FitEnding OptimizeProblem(FitProblem& fp, ZEZIWindow* pWind);
// The objective of every optimizer and error analysis.
float SimplexSim(float* params, ZEZIWindow* pWind);

// Simplex tolerance from the relative fit tolerance: 0.0005, times 0.1 when FITTOL (float)
// compares below 0.01 (double), which includes FITTOL = 0.01 itself.
float SimplexFtol(float fittol);

// ---- Nelder-Mead ----
void SimplexMin(ZEZIWindow* pWind, float** p, float* y, int ndim, float ftol,
                float (*funk)(float*, ZEZIWindow*), int* nfunk);
float amotry(ZEZIWindow* pWind, float** p, float* y, float* psum, int ndim,
             float (*funk)(float*, ZEZIWindow*), int ihi, float fac);
// The row with the smallest value, the earlier row on ties.
// True when every vertex (rows 1..ndim+1) equals vertex ilo to within a few float roundings:
// the simplex cannot move any more, and values that still differ are the objective's noise.
bool SimplexCollapsed(float** p, int ndim, int ilo);
int SimplexBestRow(const float* y, int nrows);
// The restart test: true when neither the chi-square nor any parameter changed by more than
// fittol relative (absolute where the old value is 0). A parameter whose change stays within
// tolerated[i] (1-based, absolute; a fraction of its standard error) counts as unchanged too.
bool SimplexPassConverged(float oldchi, float newchi, const float* oldp, const float* newp,
                          int ndim, float fittol, const double* tolerated = nullptr);
// The relative chi-square improvement of a restart pass below which the fit has stopped
// improving: fittol of what one standard error of a parameter is worth in the reduced
// chi-square (1/(npoints − ndim) of it), but not below a few single-precision roundings.
// Problems that do not tell their points (npoints ≤ ndim) keep fittol itself.
float SimplexChiTolerance(float fittol, int npoints, int ndim);
// Each optimizer returns its own ending (its caps, no curvature, the entry a bound held) and
// whether it ran; the driver puts that after a key or a model that could not be computed, said
// by the objective, and decides the verdict by its test at the end point (fitting/endpoint.h),
// which goes on from a point short of the optimum.
FitEnding RestartedSimplex(FitProblem& fp, ZEZIWindow* pWind);
// The start the simplex and annealing drivers share: counters, output switched off, checks,
// concentration scaling, vector length (ndim −1 when the checks failed, 0 when nothing is
// floated; both undo the start themselves).
struct SimplexFitStart {
  bool savedoutput = false;
  float ftol = 0;
  int ndim = 0;
};
SimplexFitStart BeginSimplexFit(FitProblem& fp, ZEZIWindow* pWind);
// Their end: the interrupt flags, the best point written and evaluated once more, the
// Monte-Carlo store, the scaling released. Returns the objective at the best point.
float FinishSimplexFit(FitProblem& fp, ZEZIWindow* pWind, float* best);
void EachSimplexItOut(ZEZIWindow* pWind);
void TmpSaveBestParams(ZEZIWindow* pWind, bool running);

// ---- simulated annealing ----
bool SAOptimize(ZEZIWindow* pWind);
// Its ending: its final stage's where one is set (a key or a model that could not be computed
// ends the stages at their best point, and the final stage still runs from there); without a
// final stage, such a stop (the driver says which), or the cap of the run at the last
// temperature.
FitEnding SAOptimizeProblem(FitProblem& fp, ZEZIWindow* pWind);
// The words of that cap, counting every evaluation the fit has made so far (the driver says them
// again after its test at the end point, which adds its own).
std::string AnnealingCapText();
// Forgets what stopped the fit under way from inside the objective (a key, a model that could
// not be computed): annealing's final stage starts afresh after its stages were stopped.
void ForgetObjectiveStop();
// Where and why the model could not be computed when a solver's failure stopped the evaluations
// under way from inside the objective ("the model could not be computed at ... (the solver's
// words)"); empty when none did, or when a key stopped them.
std::string ObjectiveStopFailure();
// The last fit as the result text and the error analyses read it: its ending and the counters of
// its first line. An error analysis whose own fits replace them keeps this and puts it back.
struct LastFitRecord {
  FitEnding ending;
  int endingAt = -1;
  int evaluations = 0, runs = 0, steps = 0;  // nOptiItTot, nsimpl, nOptiIt
};
LastFitRecord KeepLastFitRecord();
void PutBackLastFitRecord(const LastFitRecord& r);
// Temperature of step t of n: tmax·(1 − t/(n − 1))².
float SATemperatureAt(float tmax, int t, int n);
// One run at one temperature with the budget *nfunk (what is left on return, below 0 where the
// last move went beyond it). True when the run met its tolerance.
bool SASimplexMin(float Temperature, ZEZIWindow* pWind, float** p, float* y, int ndim, float* pb,
                  float* yb, float ftol, float (*funk)(float*, ZEZIWindow*), int* nfunk);
// The stage of the annealing fit under way, or of the last one: its temperatures or its final
// stage.
enum class AnnealStage { Temperatures, FinalML, FinalSimplex };
AnnealStage AnnealingStage();
// True while a run at one of the temperatures evaluates (the counter of the evaluations at the
// temperature, nOptiIt, counts those alone).
bool AnnealingAtATemperature();
// The temperature of the last annealing step begun: the counters show that step, also after the
// fit, when SATemperature holds the starting temperature again.
extern float SAStepTemperature;
// "Simulated annealing", and where a final stage is set the stage the fit ended in.
const char* AnnealingMethodName();
// The box of a fit that ended without converging: its caption says so, naming the command that
// ran the fit.
void ShowNotConvergedBox(const std::string& text);
float amotsa(float chisqTemperature, ZEZIWindow* pWind, float** p, float* y, float* psum,
             int ndim, float* pb, float* yb, float (*funk)(float*, ZEZIWindow*), int ihi,
             float* yhi, float fac);
