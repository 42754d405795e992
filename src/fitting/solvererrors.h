// How often a solver error is said while a command evaluates the model many times.
#pragma once

// True while the covariance matrix evaluates the model: a discretisation error is said once
// then, as in a fit (bDiscretErrorWasWarned), not once per evaluation.
extern bool bInCovarianceEvaluations;
