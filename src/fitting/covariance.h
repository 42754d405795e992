// The covariance-matrix estimate of the current fit: the Marquardt-Levenberg normal equations
// built once at the current parameters and inverted, reported as a text file beside the
// configuration (parameters, gradient, errors, correlation matrix) or handed to a caller.
#pragma once

#include <string>

class ZEZIWindow;
class FitProblem;

// The equations are built a second time by central differences over steps of
// kCovarianceStepErrors standard errors of each parameter (on by default; off gives the fit's
// own forward-difference steps).
extern bool bCovarianceStepsFromErrors;
extern const double kCovarianceStepErrors;
// A point where the step to the minimum that the gradient and the curvature predict moves
// some parameter by this many of its standard errors or more is reported "not converged".
extern const double kCovarianceConvergedErrors;

bool MLCovarianceMatrix(ZEZIWindow* pWind, double** ppcatchmatrix_nooutput, int* pdimoutput);
// The same on any problem. With report, the text is returned there instead of written and
// opened (tests). False also when a key press stopped the derivatives: an incomplete matrix is
// neither reported nor handed out; and when no evaluation succeeded or no parameter changes
// the fitted points (the errors would read 0): a box says so.
// With gradient, nothing is reported: the words of the report's gradient test go there ("" at an
// optimum).
bool MLCovarianceMatrixProblem(FitProblem& fp, ZEZIWindow* pWind, double** ppcatchmatrix_nooutput,
                               int* pdimoutput, std::string* report, std::string* gradient = nullptr);
// What an analysis started at the current parameters says of its start: at the end point of the
// last fit, its ending's note (StartPointNote); elsewhere (parameters moved or typed since, a
// Global Run at values held) the covariance report's gradient test, built at the start, saying
// "the start point is not a converged fit (gradient significant, the optimum lies ... standard
// errors away in ...)"; "" at an optimum.
std::string StartPointNoteByGradient(FitProblem& fp, ZEZIWindow* pWind);

// The report text of n parameters from the work space of the last covariance step
// (ppcovar, ppcovarnormmat, pbeta, mlsosq) and the parameter store; startnote (when given) is
// a line after the gradient saying that the point is not a converged fit. fitted: the point is
// where the last fit ended, whose ending says whether it converged; any other point whose
// gradient puts the optimum half an error or more away is said "not converged" by the report.
std::string CovarianceReportText(int n, const std::string& startnote = "", bool fitted = false);
// The same report for a fixed-width message box: the matrix aligned with blanks in columns of
// one width (the file's tab-separated fields do not line up there).
std::string CovarianceBoxText(int n, const std::string& startnote = "", bool fitted = false);
// "<folder>/<name>_<.ext>_CovarianceMatrix_Results.txt" beside the configuration, or in the
// work folder when no configuration is current.
std::string CovarianceReportPath(const std::string& configpath, const std::string& workfolder);
