// How often a solver error is said while a command evaluates the model many times.
#pragma once

#include <string>

// True while the covariance matrix evaluates the model: a discretisation error is said once
// then, as in a fit (bDiscretErrorWasWarned), not once per evaluation.
extern bool bInCovarianceEvaluations;

// The words of the failure a solver reported in the evaluation under way (the caption and text of
// its box, said once in a fit), which the fit's ending names with the count of its failed
// evaluations. Each evaluation of a fit starts with none.
void NoteEvaluationFailure(const std::string& words);
// True while a fit command's optimizer (or the test at its end point) evaluates the model.
bool FitUnderWay();
