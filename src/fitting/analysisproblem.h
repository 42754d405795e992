// The fit problem as the error analyses see it: the floated parameter vector (1-based,
// single precision) with its labels, the objective, and the residuals for the
// Marquardt-Levenberg stage. Production builds it on the global objective and the
// experiments; tests build it on models whose answers are known in closed form.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct AnalysisProblem {
  int n = 0;  // length of the full vector
  // The model's current parameters into v[1..n].
  std::function<void(float* v)> pack;
  // Writes v[1..n] into the model.
  std::function<void(const float* v)> unpack;
  // Writes v into the model, evaluates it and returns the reduced chi-square; the model then
  // holds v. Returns a huge value (1e10) once a stop is requested.
  std::function<double(const float* v)> objective;
  // Reduced chi-square of the model as it stands, without evaluating it again; null: the
  // objective is evaluated at the packed vector.
  std::function<double()> reducedChiSquare;
  // Label of entry i (1..n).
  std::function<std::string(int i)> label;
  // Number of residuals of the last evaluation.
  std::function<double()> npoints;
  // Weighted residuals of the model at v into r (any length, the same for every v); false
  // when the model cannot be evaluated there.
  std::function<bool(const float* v, std::vector<double>& r)> residuals;
  // True once the user asked to stop (a key press seen by the objective).
  std::function<bool()> interrupted;
  // Clears a stop request after an optimizer stage has ended.
  std::function<void()> clearInterrupt;
  // Spreads vertices 2..nvert of p[1..nvert][1..n] around vertex 1 (random start points).
  std::function<void(float** p, int nvert, int n)> randomize;
  // Switches the simplex's scaled representation of local concentrations on or off; when
  // switched on, ratio[1..n] receives scaled/unscaled value per entry (1 where they agree).
  std::function<void(bool on, float* ratio)> concScaling;
  // The searches record their trials in the fit trajectory file (with bDEBUGSUBDIMSEARCH).
  bool trajectory = false;
  // Relative convergence tolerance of the restarted simplex.
  float fittol = 0.01f;
  // Where the Marquardt-Levenberg stage writes its curvature rows outside searches; empty: none.
  std::string covarFile;
};

// Calls problem.interrupted when set.
bool ProblemInterrupted(const AnalysisProblem& problem);
