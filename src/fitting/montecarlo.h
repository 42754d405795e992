// Monte-Carlo error analysis: repeated global fits of synthetic noisy data, their iteration
// store, raw file (for continuing an analysis), statistics and summary; and the selection of
// the k-th smallest value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/numberprompt.h"

// The k-th smallest (k from 1) of arr[1..n]; rearranges arr.
float select(unsigned long k, unsigned long n, float* arr);

// Lower and upper percentile indices for m iterations at confidence level c, within 1..m.
void MonteCarloPercentileIndices(unsigned long m, double c, unsigned long* kl, unsigned long* ku);

// The confidence levels m iterations resolve: from 1/m to 1 - 2/m. The limits are the
// floor(m(1 - c)/2)-th and floor(m(1 + c)/2)-th of the m sorted values; a level is resolved
// when at least one value is expected beyond each limit (m(1 - c)/2 >= 1: else the lower rank
// is 0 and the limits become the extremes, too narrow an interval) and one between them
// (m c >= 1: else the limits are two neighbouring values, too wide an interval). Within these
// bounds the ranks give each tail's share and the interval's share to within a factor of two.
// The ends are levels of six decimals (1/m rounded up, 1 - 2/m down), as the ranks round the
// level. Empty (lo above hi) for three or fewer iterations.
TypedRange MonteCarloResolvedLevels(long m);
// The least number of iterations that resolves level c (at least 3).
long MonteCarloIterationsForLevel(double c);
// The reason a refusal of a level states beside the resolved range ("with 20 iterations (...)").
std::string MonteCarloLevelReason(long m);
// Asks the confidence level of `iterations` Monte Carlo iterations with the prompt row `id`:
// a level the iterations do not resolve is asked again with the range they resolve and why
// (for three or fewer, which resolve none, the row's range alone). False when the prompt was
// cancelled.
bool AskMonteCarloLevel(NumberPrompt id, long iterations, float* level, float sugg, const char* prompt,
                        const char* title);

// "3 of 20 iterations did not converge and are left out of the statistics (the last: <why>)",
// the line the summary ends with after `failed` of `run` iterations did not converge.
std::string MonteCarloNotConvergedLine(int failed, int run, const std::string& lastWhy);

// The false-alarm rate of the test of the iterations' mean against the fit, per report: on a
// sound fit (iterations centred on it) at most one report in a thousand says an entry's mean
// stands off, however many entries it tests (each at this rate divided by their number), the
// rate of the program's other alarms of a fit (the noise check's families).
inline constexpr double kMonteCarloMeanFalseAlarm = 1e-3;
// The |t| beyond which the mean of m iterations of one of `tests` entries stands off the fit:
// Student's t with m - 1 degrees of freedom, two-sided at kMonteCarloMeanFalseAlarm / tests
// (8.61 for 5 iterations and one entry, 3.88 for 20; 4.17 for 20 and two entries).
double MonteCarloMeanAlarmT(int m, int tests);

// Where the mean of m recorded iterations of an entry stands against the fit's value.
struct MonteCarloMeanOffset {
  double mean = 0.0, sd = 0.0;
  double t = 0.0;    // (mean - fit) in standard errors of the mean, sd / sqrt(m)
  bool off = false;  // |t| beyond the alarm (float rounding of the values is no distance)
};
// The offsets of entries 1..N (index 0 unused) from best[1..N] at MonteCarloMeanAlarmT(m, N);
// empty for two or fewer iterations or without the fit's values.
std::vector<MonteCarloMeanOffset> MonteCarloMeanOffsets(float** store, int m, int N,
                                                        const std::vector<float>& best);

// The summary of m recorded iterations (rows 1..m of store, entries 1..N) with the labels
// [1..N]; with two or fewer iterations a text saying that no statistics exist, and at a level
// the m iterations do not resolve (a run stopped early, a cancelled prompt's suggestion) the
// standard deviations only, with the iterations the level needs. With the fit's values
// best[1..N], an entry whose iterations' mean stands off the fit (MonteCarloMeanOffsets) is
// followed by a line with the offset in standard errors and standard deviations, and the
// summary by what such an offset may mean, with `biasNote` (the bias the fit's method is known
// to have; empty: none named).
std::string MonteCarloSummary(float** store, int m, int N, const std::vector<std::string>& labels,
                              double c, const std::vector<float>& best = {},
                              const std::string& biasNote = std::string());
// Empty when the m recorded iterations' median reduced chi-square (chisq[1..m]) lies within three
// times `expected` (the chi-square the synthetic noise gives); else, the iterations having
// landed on data the model cannot reach from the fit, the text given in place of their
// statistics, naming per entry the fit's value and their mean, marked where it stands off
// (MonteCarloMeanOffsets).
std::string MonteCarloOffFitText(float** store, const float* chisq, int m, int N,
                                 const std::vector<std::string>& labels, const std::vector<float>& best,
                                 double fitChiSquare, double expected);
// The bias the selected model's fits are known to have, for MonteCarloServices::biasNote: the
// distribution models (discrete, c(s), hybrid, two-dimensional) solve their amounts
// non-negative in every fit, so that each iteration takes up the positive part of its noise as
// further species and the parameters fitted beside them move with it, in proportion to the noise
// (on the example's c(s), f/f0 one standard deviation at half, once and twice the fit's noise).
// Empty for the other models.
std::string MonteCarloModelBiasNote();
// The bias of reading scans interpolated onto the common grid (of `step` cm), for
// MonteCarloServices::biasNote: where the fit's signal bends between two radii, the grid
// values between them lie off the curve, the loadings and noise solved on the grid take that
// up, and the parameters move with them, in the fit and again in every iteration (the fit plus
// noise at the scans' radii, read the same way). `departure` is the largest gap between the
// fit's signal and its reading so (CExperiment::GridReadingOfTheFit), at `radius` in scan
// `scan` of experiment `experiment`, against the rmsd of its residuals.
std::string MonteCarloGridReadingNote(int experiment, int scan, double step, double departure, double radius,
                                      double rmsd);
// The raw file's text: per row the N values and the chi-square, each "%e\t".
std::string MonteCarloRawText(float** store, const float* chisq, int m, int N);
// Reads up to nsims lines of N + 1 numbers from a raw file (lines of any length) into rows 1..
// of store and chisq; returns the number read, or −1 when the file cannot be opened.
int ReadMonteCarloRaw(const std::string& path, int N, long nsims, float** store, float* chisq);

// What the analysis needs of the fit and the experiments.
struct MonteCarloServices {
  int N = 0;                       // recorded entries per iteration
  std::vector<std::string> labels; // [1..N]
  // Replaces every active experiment's data by its fit plus noise.
  std::function<void()> makeData;
  // Fits all parameters again; fills values[1..N] and the reduced chi-square; false when the
  // fit was interrupted.
  std::function<bool(float* values, float* chisq)> fit;
  // Puts the starting parameters back.
  std::function<void()> restart;
  // After a fit that was not interrupted: empty where it converged, else why it did not (its
  // ending's words). Such an iteration is left out of the statistics and counted apart. Null:
  // every fit converges.
  std::function<std::string()> notConverged;
  // "stop further iterations?" after an interrupted fit; true stops.
  std::function<bool()> askStop;
  // Progress as a fraction (may be null).
  std::function<void(double)> progress;
  // A line the summary ends with (the start point is not a converged fit); empty: none.
  std::string startNote;
  // The fit the iterations start from: its values [1..N] (empty: not checked), its reduced
  // chi-square and the one an iteration's fit should reach with the synthetic noise (0: not
  // checked). Iterations whose chi-square lies far above the noise's are said to have landed
  // away from it, in place of their intervals; a mean that stands off it is said beside them.
  std::vector<float> best;
  double fitChiSquare = 0.0;
  double expectedChiSquare = 0.0;
  // The bias the fit's method is known to have, said where a mean stands off (empty: none).
  std::string biasNote;
};

struct MonteCarloResult {
  int counted = 0;     // iterations recorded (including those taken from the raw file)
  int previous = 0;    // of which read from the raw file
  int notConverged = 0;  // iterations whose fit did not converge: not recorded
  std::string summary; // the text shown at the end
  bool offFit = false;  // the iterations landed away from the fit: no statistics were given
  int meanOff = 0;      // entries whose iterations' mean stands off the fit (said beside them)
  bool filesWritable = true;
};

// Empty when `nsims` rows of `nvalues` recorded values (and their chi-square) take at most three
// quarters of `usableBytes` (0: not known, only the rows' count is checked); else the refusal,
// naming the most iterations that fit.
std::string MonteCarloStoreRefusal(long nsims, int nvalues, unsigned long long usableBytes);

// The loop with its progress points and files. The result and raw files are tested before the
// loop (one message when they cannot be written) and rewritten whole by a temporary file. An
// iteration whose fit did not converge is no sample of the fitted values: it is neither recorded
// nor redone, and the summary says how many there were and why the last one stopped.
MonteCarloResult RunMonteCarlo(MonteCarloServices& services, long nsims, float confidencelevel,
                               const std::string& path, bool buseprev);

// Integration ranges of the hybrid distribution: with the statistics on, every iteration also
// records, per range and active experiment, the integrated signal and its weight-average s.
extern bool bMonteCarloMixContiDiscMCIntegration;
extern int MonteCarloMCDIntegrationnranges;
inline constexpr int MonteCarloMCDIntegrationnrangesmax = 10;
extern float pMonteCarloMixContiDiscMCIntegrationSLowLim[MonteCarloMCDIntegrationnrangesmax + 1];
extern float pMonteCarloMixContiDiscMCIntegrationSUpLim[MonteCarloMCDIntegrationnrangesmax + 1];
extern int MonteCarloMCDIntegrationnxp;

// Asks "s-min for integration" and "s-max for integration" (first suggestions: the grid's ends,
// then the values entered last) while "another integration range?" is answered yes. A range
// is kept only when both values are confirmed; at most ten ranges. Returns their number and
// sets the statistics on when there is one.
int AskMonteCarloIntegrationRanges(float firstS, float lastS);
// The entries the ranges add after the parameters: per range, per active experiment, the
// signal and the weight-average s. Labels "signal%d (%.3f to %.3f) (%s)" and
// "sw%d (%.3f to %.3f) (%s)"; values[1..] and labels[1..] (either may be null).
int MonteCarloIntegrationEntries(float* values, std::vector<std::string>* labels);
