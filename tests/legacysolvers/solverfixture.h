// A velocity experiment loaded from scans written by the system's own writer, prepared for a
// global-array run as the experiment evaluation prepares it, and checks that do not share code
// with the solvers: the plateau and the second-moment boundary of a rapidly self-associating
// system integrated from mass action alone.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "evaluation/evalfixture.h"
#include "legacysolvers/gafixture.h"
#include "legacysolvers/modievol.h"
#include "parameters/globalparams.h"

class GlobalArrayRunTest : public EvalTest {
 protected:
  static constexpr float kMen = 6.0f, kDr = 0.005f;
  static constexpr int kPoints = 221;  // scan radii 6.0 .. 7.1 cm
  static constexpr float kBot = 7.2f;

  void SetUp() override {
    EvalTest::SetUp();
    saved_ = std::make_unique<GlobalArraySaved>();
    keep_ = {logKaMoDi, SimSedCoeffMo, SimSedCoeffDi, SimExtinctionCoeffMono, kcdeps, kcdepd,
             logKaMoTe148, logKaMoOct148, SimSedCoeffMo148, SimSedCoeffTe148, SimSedCoeffOct148};
    keepD_ = {SimDiffcoeffMo, SimDiffcoeffDi, SimDiffcoeffMo148, SimDiffcoeffTe148,
              SimDiffcoeffOct148};
    keepVary_ = Vary148SecondStepDiff;
    keepRep_ = bRepulsiveCdep;
    SimExtinctionCoeffMono = 1e5f;  // signal of one molar unit of monomer
  }
  void TearDown() override {
    float* f[] = {&logKaMoDi, &SimSedCoeffMo, &SimSedCoeffDi, &SimExtinctionCoeffMono, &kcdeps,
                  &kcdepd, &logKaMoTe148, &logKaMoOct148, &SimSedCoeffMo148, &SimSedCoeffTe148,
                  &SimSedCoeffOct148};
    for (size_t i = 0; i < keep_.size(); ++i) *f[i] = keep_[i];
    double* d[] = {&SimDiffcoeffMo, &SimDiffcoeffDi, &SimDiffcoeffMo148, &SimDiffcoeffTe148,
                   &SimDiffcoeffOct148};
    for (size_t i = 0; i < keepD_.size(); ++i) *d[i] = keepD_[i];
    Vary148SecondStepDiff = keepVary_;
    bRepulsiveCdep = keepRep_;
    xp_.reset();
    saved_.reset();
    EvalTest::TearDown();
  }

  // Scans at `times` (s), at rpm, of npts radii from the meniscus on; meniscus 6.0 and bottom
  // 7.2 cm unless given.
  void Experiment(const std::vector<double>& times, float rpm = 50000, float men = kMen,
                  float bot = kBot, int npts = kPoints) {
    rpm_ = rpm;
    times_ = times;
    xp_ = Load(SEDVELOCITY, times, npts, men, kDr, rpm);
    xp_->Meniscus = men;
    xp_->Bottom = bot;
  }

  // What the evaluation sets before a global-array run, then the run (moving hat or static
  // grid) onto the scans, with n nodes and the loading concentration c0 (signal units).
  void Run(bool moving, int n, double c0) {
    CExperiment& x = *xp_;
    SimMeniscus = x.Meniscus;
    SimBottom = x.Bottom;
    SimOmega = SimConstOmega = rpm_;
    SimRampTime = accel_ > 0 ? rpm_ / accel_ : 0;
    SimRotorAcceleration = accel_;
    SimRampdt = 10;
    bAccelerating = bRampOmega = accel_ > 0;
    bClaverieCN = !moving;
    bMovingGrid = moving;
    bFixedDt = false;
    bAutoGridSed = true;
    SimSedcoeff = bNonIdealSedimentation || bMonoDimer || bMonoTrimer ? SimSedCoeffMo : 0;
    RemoveIterationVectors();
    nGridSize = n;
    ASSERT_TRUE(InitializeIterationVectors());
    for (int i = 1; i <= n; ++i) Free[i] = c0;
    StartClock(x.pAllParams[x.CTIMEORDER[1]].RealTime);
    pSimExperiment = &x;
    if (moving) MHMoDiEvolution();
    else MoDiEvolution();
    pSimExperiment = nullptr;
    if (moving) MapCurrentGrid();
  }

  // The step tolerances and time state the evaluation sets before a run (clock at 0, the first
  // scan due at `first` s), with the fit rows zeroed.
  void StartClock(double first) {
    MaxRelativeIncrease = maxrel_, MinRelativeIncrease = 0.1, DesiredRelativeIncrease = 0.5;
    running = 1;
    NumberOfIterations = 0;
    ElapsedTime = 0;
    nextcurve = 1;
    nextcurvetime = timert = first;
    timeron = 1;
    dt = userdefdt = 1;
    BKBINTERRUPT = false;
    CExperiment& x = *xp_;
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAFit[k][i] = 0;
  }

  // The fit of scan k (time order, 1-based) at radius r, linearly interpolated.
  double FitAt(int k, double r) const {
    const CExperiment& x = *xp_;
    int f = x.CTIMEORDER[k];
    const float* R = x.ppRData[f];
    for (int i = 1; i < x.NDAT[f]; ++i)
      if (r <= R[i + 1]) return x.ppAFit[f][i] + (r - R[i]) / (R[i + 1] - R[i]) *
                                                     (x.ppAFit[f][i + 1] - x.ppAFit[f][i]);
    return x.ppAFit[f][x.NDAT[f]];
  }

  // Square of the second-moment boundary radius of scan k: r_p² − (2/c_p) ∫_m^{r_p} c r dr.
  double SecondMoment(int k, double rp) const {
    const CExperiment& x = *xp_;
    int f = x.CTIMEORDER[k];
    const float* R = x.ppRData[f];
    double integral = 0;
    for (int i = 1; i < x.NDAT[f] && R[i + 1] <= rp + 1e-6; ++i)
      integral += 0.5 * (x.ppAFit[f][i] * R[i] + x.ppAFit[f][i + 1] * R[i + 1]) * (R[i + 1] - R[i]);
    return rp * rp - 2 * integral / FitAt(k, rp);
  }

  // Plateau concentration and second-moment radius² at `times_` from dc/dt = −2ω²s̄(c)c and
  // d(r_w²)/dt = 2ω²s̄(c) r_w² (exact for any rapid system while a plateau exists).
  struct Identity {
    std::vector<double> plateau, rw2;
  };
  Identity TransportIdentity(double c0, const std::function<double(double)>& sbar) const {
    // ω² × 1e-13 at time t: a linear ramp from rest at accel_ rpm/s, then constant.
    auto w2at = [&](double t) {
      double rpm = accel_ > 0 ? std::fmin(rpm_, accel_ * t) : rpm_;
      double w = 2 * M_PI * rpm / 60;
      return w * w * 1e-13;
    };
    Identity id;
    double c = c0, integral = 0, t = 0, h = 0.5;
    for (double T : times_) {
      while (t < T - 1e-9) {
        double step = std::fmin(h, T - t);
        auto f = [&](double tt, double cc) { return -2 * w2at(tt) * sbar(cc) * cc; };
        double k1 = f(t, c), k2 = f(t + step / 2, c + step / 2 * k1),
               k3 = f(t + step / 2, c + step / 2 * k2), k4 = f(t + step, c + step * k3);
        double g1 = w2at(t) * sbar(c), g2 = w2at(t + step / 2) * sbar(c + step / 2 * k1),
               g4 = w2at(t + step) * sbar(c + step * k3);
        integral += step / 6 * (g1 + 4 * g2 + g4);
        c += step / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        t += step;
      }
      id.plateau.push_back(c);
      id.rw2.push_back(static_cast<double>(kMen) * kMen * std::exp(2 * integral));
    }
    return id;
  }

  std::unique_ptr<CExperiment> xp_;
  std::vector<double> times_;
  float rpm_ = 50000;
  double maxrel_ = 1;
  double accel_ = 0;   // rpm/s of a rotor ramp from rest (0: at speed from the start)  // MaxRelativeIncrease the evaluation sets

 private:
  std::unique_ptr<GlobalArraySaved> saved_;
  std::vector<float> keep_;
  std::vector<double> keepD_;
  bool keepVary_ = false, keepRep_ = true;
};
