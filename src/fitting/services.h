// What the production fit needs of the window and of the evaluation: defined on the shell
// side (fitglue.cpp) so that the optimizer cores stay free of window headers.
#pragma once

class ZEZIWindow;

// Evaluates every active experiment in the current analysis mode.
void EvaluateAllExperiments(ZEZIWindow* pWind);
// The distribution and multi-signal modes; false when none of them is selected.
bool EvaluateDistributionModes(ZEZIWindow* pWind);
// The settings of simulated annealing, asked when it is chosen; false (nothing changed) when any
// of its prompts is cancelled.
bool AskAnnealingSettings();
// True (after saying so under `caption`) when no parameter is floated: a fit would evaluate
// nothing and show the start as its result.
bool RefuseNothingFloated(const char* caption);
// Limits, incompetent-fraction flags, repaint and the discrete-distribution set-up.
bool PrepareProductionFit(ZEZIWindow* pWind);
void MarkNormalEquationsForRecalc();
void FinishDiscreteDistributionFit();
void RerunContinuousDistribution(ZEZIWindow* pWind);
// The best-so-far copy of the configuration: while the fit runs (`duringFit`), or its result.
void SaveBestSoFarConfiguration(ZEZIWindow* pWind, bool duringFit);
void ShowFitInfo(ZEZIWindow* pWind);
// After each iteration of a fit: the fit curves and residuals of the shown experiments follow
// the parameters, and the whole window (curves and result text) is painted again.
void RedrawFitCurves(ZEZIWindow* pWind);
void RepaintFitWindow(ZEZIWindow* pWind);
// The fit's result given to the window: every plot's fit curves and residuals and the result
// text; with `now` the window is painted at once (before a box that ends the fit), otherwise
// when the command ends.
void ShowFitResult(ZEZIWindow* pWind, bool now);

// Fit limits against meniscus and bottom of the active sedimentation experiments; true.
bool FitCheckLimits(ZEZIWindow* pWind);
// Relative scaling of local loading concentrations in the vector (on), or its release (off).
void SimplexScaleConcs(bool on);

extern float** SimplexLocalConcScale;         // [xp][1..4]
extern float*** SimplexMultiLocalConcScale;   // [xp][file][1..8]
extern bool SimplexScaleConsOn, bAllConcsScaled;
extern float tinyconc;                        // 1e-10
