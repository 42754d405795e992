// F statistics for confidence levels (critical variance ratios and probabilities under the
// two degree-of-freedom conventions), the incomplete beta and log-gamma functions, Brent's
// root finder and the runs test of residual signs.
#pragma once

// Degree-of-freedom convention for N points and P parameters, ratio r = χ²/χ²min:
//   true:  df1 = P,         df2 = N − P, F = (r − 1)·(N − P)/P
//   false: df1 = N − P + 1, df2 = N − P, F = r·(N − P)/(N − P + 1)
// A preference (initially true), defined with the preferences (shell/preferences.h).
extern bool bAlternateFStatistics;
extern double DEGFREE1, DEGFREE2;
extern double CONFIDENCELEVEL;  // 1 − confidence level during a critical-ratio search
extern double variance;         // the last critical variance ratio found
extern double probab;           // the last probability of FProbabDiffAltFlex
extern double ftest1, ftest2;   // function values at the ends of the search bracket
extern bool bbetaierror;        // betai was called with x outside [0, 1]
extern double cof[6];           // Lanczos coefficients of gammln

// The largest critical variance ratio the bracket search reaches; a chi-square ratio typed in
// place of a confidence level is bounded by it too.
constexpr double kMaxCriticalVarianceRatio = 1e12;

// The critical variance ratio r* whose F probability equals 1 − confidencelevel; 0 when a
// degree of freedom is not positive. Also stored in `variance`.
double AcceptableVarianceAltFlexPointsParams(double confidencelevel, double npoints,
                                             double nfitparams);
// Probability Q that an F value at least as large as that of the ratio arises by chance.
double FProbabilityAltFlexPointsParams(double varianceratio, double npoints, double nfitparams);
// Q for the ratio under the current degrees of freedom, minus CONFIDENCELEVEL.
double FProbabDiffAltFlex(double varianceratio);

double betai(double a, double b, double x);   // regularised incomplete beta I_x(a, b)
double betacf(double a, double b, double x);  // its continued fraction (modified Lentz)
double gammln(double xx);                     // ln Γ(xx), xx > 0
// A root of func in [x1, x2] by Brent's method to the absolute tolerance tol.
double zbrent(double (*func)(double), double x1, double x2, double tol);

// |z| of the number of sign runs of the residuals data − fit over the scans nsetstart..nsetend
// in the order timeorder[k], points nIndexStart[scan]..nIndexEnd[scan] of each.
float RunsZ(float** ppData, float** ppFit, int nsetstart, int nsetend, int* timeorder,
            int* nIndexStart, int* nIndexEnd, int NFILES);

// The two-sided critical value of Student's t with df degrees of freedom at the rate alpha:
// P(|T| > t) = alpha (t(9) 4.781 at 1e-3, t(19) 3.883); NAN for df ≤ 0 or alpha outside (0, 1).
double StudentTCritical(double df, double alpha);
