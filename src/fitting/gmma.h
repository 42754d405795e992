// GMMA (global multi-method analysis): the consistency and information matrices of experiment
// groups, and the optimisation and range examination of the groups' weights.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fitting/analysisproblem.h"

// What the GMMA analyses need of the experiments, their groups and the fit. Groups are
// numbered 1..G.
struct GmmaServices {
  int G = 0;
  std::vector<std::string> names;  // [1..G]
  // The fit problem of the currently active experiments (its length follows the active set).
  std::function<AnalysisProblem()> problem;
  // Makes the members of group g active or inactive.
  std::function<void(int g, bool active)> setActive;
  // Reduced chi-square and number of points of a set of groups under the current parameters.
  std::function<double(const std::vector<int>& groups)> chisq;
  std::function<double(const std::vector<int>& groups)> points;
  // Covariance of the currently floated parameters (1-based n × n) with their labels [1..n];
  // false when it cannot be computed.
  std::function<bool(std::vector<std::vector<double>>& C, std::vector<std::string>& labels)> covariance;
  // Progress line (may be null).
  std::function<void(const std::string&)> progress;
  // Sets the noise of group g's members to factor × their starting noise.
  std::function<void(int g, double factor)> setNoiseFactor;
};

// The numbers of the consistency matrix (1-based over the groups).
struct ConsistencyResult {
  int G = 0;
  std::vector<double> eAll, restAll;          // chisq{e,fit all}, chisq{all except e,fit all}
  std::vector<double> eWithout, restWithout;  // chisq{e,fit all except e}, chisq{all except e,fit all except e}
  std::vector<double> restPoints;             // points of all other groups
  std::vector<int> mWithout;                  // parameters of the fit without e
  std::vector<int> mAlone;                    // parameters of the fit of e alone
  std::vector<double> pointsOf;               // points of e
  std::vector<std::vector<double>> eFitF, eFitEF;  // [e][f]: chisq{e,fit f}, chisq{e,fit e and f}
};

// Runs the leave-one-out, single-group and pairwise fits and leaves the parameters and active
// flags as they were.
ConsistencyResult ComputeConsistencyMatrix(GmmaServices& s);
// The report's ten sections.
std::string ConsistencyMatrixReport(const ConsistencyResult& r, const std::vector<std::string>& names);

// The information matrix I[g][p] and the parameter errors (1-based).
struct InformationResult {
  int G = 0, n = 0;
  double chi2 = 0;
  std::vector<std::string> labels;               // [1..n]
  std::vector<std::vector<double>> C;            // all groups
  std::vector<std::vector<std::vector<double>>> Cg;  // [g]: group g alone, mapped onto the full labels
  std::vector<std::vector<double>> I;            // [g][p]
};
InformationResult ComputeInformationMatrix(GmmaServices& s, double chi2);
std::string InformationMatrixReport(const InformationResult& r, const std::vector<std::string>& names,
                                    const std::string& groupHeader);

// The report file name beside a configuration: "<folder>/<name>_<.ext>_<kind>.txt", in the work
// folder when no configuration is current.
std::string GmmaReportPath(const std::string& configPath, const std::string& workFolder,
                           const std::string& kind);

// Weights: entry v of a weight vector gives the factor exp(v), clamped into [min, max].
struct GmmaWeights {
  int reference = 0;                 // reference group (0: none)
  std::vector<float> wmin, wmax;     // [1..G] logarithms of the allowed factors
  std::vector<double> iniSigmas;     // [1..n] parameter errors of the starting fit
  std::vector<double> sigmas;        // [1..n] parameter errors of the last evaluation
  double chi2_0 = 0;
  bool scaleByChi2 = true;           // errors sqrt(chi2 C) (adjust) or sqrt(chi2 C / chi2_0) (range)
  int evaluations = 0;
  bool stop = false;
  bool stoppedByKey = false;         // the stop came from a key, not from a failed refit
};
// The resolution Σ (error_p / initial error_p)² for a weight vector (one entry per group but
// the reference, 1-based); refits with SimplMLOptimize. 1e10 once stopped or when the fit fails.
float GMMAWeightSim(const float* w, GmmaServices& s, GmmaWeights& state);
// Downhill simplex over p[1..ndim+1][1..ndim] (tolerance ftol, at most 10000 evaluations).
void GMMASimplexMin(float** p, float* y, int ndim, float ftol,
                    const std::function<float(const float*)>& funk, int* nfunk,
                    const std::function<bool()>& stopped,
                    const std::function<void(const float*, float)>& display);
// The full factorial design of 2^G points (point 1..2^G): 0 when group i takes its minimum
// factor at that point, 1 for its maximum; group 1 changes slowest.
int GmmaDesignLevel(long point, int group, int G);

// The level of the confidence limits that the weight-range examination can search for every
// parameter afterwards (P below 1, or a factor).
extern float SearchConfidenceLevel;
// The report rows of those limits: "Fdownlim(%.0f%%):  " and "Fuplim(%.0f%%):   " with
// "%-11f " per parameter (entries 1.. of low and up); entries past `searched` read "not searched".
std::string AllParameterSearchRows(float P, const std::vector<float>& low, const std::vector<float>& up,
                                   size_t searched = static_cast<size_t>(-1));
