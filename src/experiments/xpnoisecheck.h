// Whether the noise each active experiment is weighted by can be trusted. Every experiment
// enters the reduced chi-square with the weight 1/noise², so a noise that is only the default
// of the experiment's type, or one far from the scatter of its residuals, sets the balance
// between experiments and the size of every error estimate without the scientist knowing.
#pragma once

#include <string>
#include <vector>

#include "kit/serialresiduals.h"

class CExperiment;

// Reduced chi-square of one experiment beyond this factor from 1 (either side) is reported.
extern const double NOISECHISQFACTOR;  // 4
// A default noise (never set) is reported when the residuals' rmsd lies beyond this factor
// from it, either side, or their chi-square beyond what it explains (NoiseCheck::excess);
// otherwise the result text notes it.
extern const double NOISEDEFAULTFACTOR;  // 1.5

struct NoiseCheck {
  int slot = 0;
  int number = 0;           // iExperimentNumber
  std::string type;         // "SEDVELOCITY", "DLS" ...
  double noise = 0;         // ExperimentalNoise (signal units)
  bool assumed = false;     // the default of the type, never set by the scientist
  int npoints = 0;          // nlocres
  double rmsd = 0;          // locrmsd (signal units)
  double redchisq = 0;      // (rmsd/noise)²; 0 when noise ≤ 0 or no point counted
  // Judged at every check, whatever the reduced chi-square: the share of the residuals' variance
  // that a smooth curve along the data takes (their lag-1 autocorrelation, pooled over the
  // experiment or of the one scan that gave the alarm), its distance from white noise in
  // standard errors, and whether that makes them systematic (kit/serialresiduals.h: at a
  // false-alarm rate of kSerialFalseAlarm for the whole check). Then the fit, not the noise, is
  // wrong (or the noise is correlated: the test cannot tell). `undecided`: too few points along
  // the data to tell.
  double smoothshare = 0;
  double serialz = 0;
  bool systematic = false;
  bool undecided = false;
  int scan = 0;             // the scan (1-based) whose residuals alone were systematic; 0: the pool
  // The reduced chi-square's distance above 1 in standard deviations of its distribution at the
  // noise it is weighted by, set or the default of its type (ChiSquareExcessZ,
  // kit/serialresiduals.h), and whether that lies beyond what white noise gives at the
  // false-alarm rate kSerialFalseAlarm for the experiments weighted by a noise together, with
  // residuals that look like noise and a reduced chi-square within NOISECHISQFACTOR: a false
  // minimum whose misfit spreads like noise, or a noise set somewhat too low (at a default
  // noise, one that is not the instrument's: only the instrument's noise tells the two apart).
  double excessz = 0;
  bool excess = false;
  std::string warning;      // empty when nothing is wrong
};

// The ending of a converged fit whose residuals follow a curve along the data (the result
// text's first line, the box).
extern const char* const kMisfitEnding;

// One entry per active experiment from the residuals of the last evaluation (call after
// CalculateReducedChiSquare). Experiments without a model fit are skipped.
std::vector<NoiseCheck> CheckExperimentNoise();

// The residual curves of one experiment (one per scan, CExperiment::ResidualCurves).
using ExperimentResiduals = std::vector<std::vector<ResidualPoint>>;
// The judgment CheckExperimentNoise makes of the experiments of one fit: checks[k] holds what it
// read of experiment k (number, type, noise, assumed, npoints, rmsd) and curves[k] its residual
// curves; the verdicts and the warning are filled in. Its false-alarm rate on white noise at the
// noise set is at most kFitFalseAlarm (kit/serialresiduals.h).
void JudgeExperimentNoise(std::vector<NoiseCheck>& checks, const std::vector<ExperimentResiduals>& curves);
// The warnings that blame the noise, one line per experiment that has one; empty when there
// is none.
std::string NoiseWarningText(const std::vector<NoiseCheck>& checks);
// The warnings of experiments whose residuals are systematic, one line each.
std::string MisfitWarningText(const std::vector<NoiseCheck>& checks);
// The noise assumed per experiment, one line each, for reports.
std::string NoiseAssumedText(const std::vector<NoiseCheck>& checks);
