// The judgment of a fit's end, one place for every optimizer: the test at the end point (and the
// fit going on from a point short of the optimum), the bounds the fit ended on, and what the
// residuals there say. The fit driver (OptimizeProblem) calls these once its optimizer returned
// and keeps the record they build.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fitting/fitending.h"

class FitProblem;
class ZEZIWindow;

// The verdict at the point the optimizer ended at, the same whichever optimizer reached it:
// converged where the bound-constrained Gauss-Newton step of the end-point test
// (fitting/endpoint.h) predicts a fall below kEndFallUnits. Otherwise, where goOn, the fit goes
// on from the lower point the step reaches and is tested again, within a budget; at the optimum
// the bounds are judged by the fall releasing each would give, and entries without local effect
// probed across their range. own is what the optimizer returned; start the fit's start. None
// where the test could not run (too few points, or a key stopped it). *stationary (when given)
// tells whether the point the verdict is about passed the test (on a bound the data push far
// beyond, too).
std::optional<FitEnding> JudgeEndPoint(FitProblem& fp, ZEZIWindow* pWind, const std::vector<float>& start, bool goOn,
                                       const FitEnding& own, bool* stationary = nullptr);

// The bounds the fit ended on where the end-point test did not run: a note where an answer can
// lie on the bound, a stop at the limit otherwise.
void JudgeBounds(FitProblem& fp, const std::vector<float>& start, FitEnding& ending);

// The residuals of a production fit whose optimizer converged, judged against each experiment's
// noise: where they follow a curve along the data, the ending says so (a Misfit).
void JudgeResiduals(FitProblem& fp, FitEnding& ending);

// The words a production fit stopped by a cap or a limit adds to its box where its residuals
// are systematic; empty otherwise.
std::string StoppedFitMisfit(FitProblem& fp, const FitEnding& ending);
