// Problems injected into the optimizers: a weighted straight line with its closed-form
// solution, analytic bowls and Rosenbrock's valley, and the NIST StRD nonlinear problems.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fitting/fitproblem.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "kit/gausdev.h"
#include "../testseed.h"

namespace fittest {

inline unsigned FixedSeed() { return 12345u; }

// Restores the engine's settings and seeds the random generators for a repeatable run.
struct EngineState {
  float fittol = FITTOL;
  bool tmpsave = bOptiTmpSave, traj = bSaveFitTrajectory, finalml = bSAFinalML,
       finalsimplex = bSAFinalSimplex;
  float tmax = SAmaxTemp;
  int ntemps = nSANumberOfTemps, itmax = nSAItMax;
  EngineState() {
    SetSeedSource(FixedSeed);
    ResetRandomGenerators();
  }
  ~EngineState() {
    FITTOL = fittol;
    bOptiTmpSave = tmpsave;
    bSaveFitTrajectory = traj;
    bSAFinalML = finalml;
    bSAFinalSimplex = finalsimplex;
    SAmaxTemp = tmax;
    nSANumberOfTemps = ntemps;
    nSAItMax = itmax;
    JUMPOUT = false;
    RestartTestGenerators();
  }
};

// A problem of p parameters held in `par`, with the objective given as a function. Random
// start points spread every entry by 1 % of its value (0.01 from zero).
class FunctionProblem : public FitProblem {
 public:
  std::vector<float> par;  // 1-based
  std::function<float(const std::vector<float>&)> f;
  int evaluations = 0;
  std::vector<float> evaluated;  // value of every evaluation, in order

  int Count() override { return static_cast<int>(par.size()) - 1; }
  void Pack(int n, float* v) override {
    for (int i = 1; i <= n && i < static_cast<int>(par.size()); i++) v[i] = par[i];
  }
  void Unpack(float* v) override {
    for (size_t i = 1; i < par.size(); i++) par[i] = v[i];
  }
  float Evaluate(float* v, ZEZIWindow*) override {
    Unpack(v);
    ++evaluations;
    float r = f(par);
    evaluated.push_back(r);
    if (onEvaluate) onEvaluate(evaluations);
    return r;
  }
  void Randomize(int npoints, float** pp) override {
    for (int i = 2; i <= npoints; i++)
      for (int j = 1; j <= Count(); j++) {
        float p1 = pp[1][j];
        pp[i][j] = p1 == 0.0f ? gausdev(0.01f) : p1 * (1.0f + gausdev(0.01f));
      }
  }
  std::function<void(int)> onEvaluate;
};

// y = Σ model(x; b) fitted by weighted least squares; the objective is the reduced
// chi-square, the normal equations see every point with weight 1/σ².
class LeastSquaresProblem : public FunctionProblem {
 public:
  std::vector<double> x, y, sigma;
  std::function<double(double, const std::vector<float>&)> model;
  std::vector<double> fits;

  LeastSquaresProblem() {
    f = [this](const std::vector<float>& b) {
      double ssq = 0;
      fits.resize(x.size());
      for (size_t i = 0; i < x.size(); i++) {
        fits[i] = model(x[i], b);
        double r = (y[i] - fits[i]) / sigma[i];
        ssq += r * r;
      }
      return static_cast<float>(ssq / (static_cast<double>(x.size()) - Count()));
    };
  }
  int NumPoints() override { return static_cast<int>(x.size()); }
  bool FitsAreDouble() override { return true; }
  void CurrentFits(double* out) override {
    for (size_t i = 0; i < fits.size(); i++) out[i] = fits[i];
  }
  void PointWeights(MLPointWeight* w) override {
    for (size_t i = 0; i < x.size(); i++) {
      w[i].data = y[i];
      w[i].weight = 1.0 / (sigma[i] * sigma[i]);
    }
  }
};

// The weighted straight line y = a + b·x with its closed-form solution and covariance.
struct LineData {
  std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<double> y{1.1, 2.9, 5.2, 7.1, 8.8, 11.2, 13.1, 14.8};
  std::vector<double> sigma{0.1, 0.2, 0.1, 0.3, 0.1, 0.2, 0.1, 0.2};
  double a = 0, b = 0, caa = 0, cab = 0, cbb = 0;  // solution and (XᵀWX)⁻¹
  LineData() {
    double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); i++) {
      double w = 1 / (sigma[i] * sigma[i]);
      s += w;
      sx += w * x[i];
      sxx += w * x[i] * x[i];
      sy += w * y[i];
      sxy += w * x[i] * y[i];
    }
    double det = s * sxx - sx * sx;
    a = (sxx * sy - sx * sxy) / det;
    b = (s * sxy - sx * sy) / det;
    caa = sxx / det;
    cab = -sx / det;
    cbb = s / det;
  }
  void Install(LeastSquaresProblem& p, float a0, float b0) const {
    p.x = x;
    p.y = y;
    p.sigma = sigma;
    p.par = {0, a0, b0};
    p.model = [](double xi, const std::vector<float>& q) { return q[1] + q[2] * xi; };
  }
};

inline float Rosenbrock(const std::vector<float>& p) {
  double a = 1 - p[1], b = p[2] - p[1] * p[1];
  return static_cast<float>(a * a + 100 * b * b + 1.0);  // offset keeps the relative tests defined
}

inline float Bowl(const std::vector<float>& p) {
  double s = 1.0;
  for (size_t i = 1; i < p.size(); i++) s += (i * 1.0) * (p[i] - 0.5 * i) * (p[i] - 0.5 * i);
  return static_cast<float>(s);
}

}  // namespace fittest
