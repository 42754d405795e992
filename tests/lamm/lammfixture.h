// A small sedimentation-velocity set-up for the Lamm solver tests: scan headers at given times
// and rotor speed, a common output grid over the cell, and a loaded CLammIdeal.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "platform/headless/headless.h"

struct LammSetup {
  double s, D, rpm, men, bot;
  std::vector<double> times;
  int nout;
  std::vector<XLAPARAMETER> hdr;
  float* grid = nullptr;
  float** out = nullptr;
  std::unique_ptr<CLammIdeal> p;

  // Settings passed to CLSetLammDiscParams.
  bool ramp = false, autosim = true, movinghat = false, autosize = true, optimize = true;
  bool fixdt = false, runtoeq = false, mayshutoff = true, lowlimcut = true;
  double userrinc = 1.0, backdifflim = 1e-4, pps = 5.0;  // pps: grid points per diffusion length
  int defngrid = 1000, lowlim = 100, uplim = 2000;
  double fitleft = 0, fitright = 0;  // fit limits; 0 means meniscus and bottom
  double acceleration = 0, acceltime = 0;  // rpm/s, s (first scan's header)

  LammSetup(double s_, double D_, double rpm_, std::vector<double> times_, int nout_ = 241,
            double men_ = 6.0, double bot_ = 7.2)
      : s(s_), D(D_), rpm(rpm_), men(men_), bot(bot_), times(std::move(times_)), nout(nout_) {
    int nf = (int)times.size();
    grid = vector(1, nout);
    for (int i = 1; i <= nout; i++) grid[i] = (float)(men + (bot - men) * (i - 1) / (nout - 1));
    out = matrix(1, nf, 1, nout);
  }
  ~LammSetup() {
    p.reset();
    free_vector(grid, 1, nout);
    free_matrix(out, 1, (int)times.size(), 1, nout);
  }
  int nfiles() const { return (int)times.size(); }

  CLammIdeal& Load(double c0 = 1.0) {
    int nf = nfiles();
    hdr.assign(nf + 1, XLAPARAMETER{});
    double w = 2 * M_PI * rpm / 60;
    for (int f = 1; f <= nf; f++) {
      hdr[f].Omega = (float)rpm;
      hdr[f].Temperature = 20;
      hdr[f].ElapsedSeconds = hdr[f].RealTime = times[f - 1];
      hdr[f].OmegaSquareT = w * w * times[f - 1];
      hdr[f].Accelerationdwdt = acceleration;
      hdr[f].AccelerationTime = acceltime;
    }
    p = std::make_unique<CLammIdeal>();
    p->CLSetGlobalModelNonIAIdeal();
    p->CLSetSimParams(s, D, men, bot, c0, (float)(fitleft > 0 ? fitleft : men),
                      (float)(fitright > 0 ? fitright : bot));
    p->CLSetOutputParameters(nullptr, nullptr, hdr.data(), out, grid, nout, nullptr, nullptr,
                             false, nullptr, nf, 1, true, true, false, 0, false, 0, false);
    p->CLSetLammDiscParams(lowlim, uplim, (float)pps, false, backdifflim, mayshutoff, optimize, autosize, 1.0f,
                           ramp, fixdt, 0, 1e-6, s, true, runtoeq, autosim, userrinc, 0.05,
                           0.2, userrinc, defngrid, 0, movinghat, !movinghat, 1e-4f, 1e-6,
                           lowlimcut, 1.0, 2.0, 5.0, 60.0);
    p->CLCalculateFF0(20, 0.73, 0.99823, 1.0);
    if (!(p->CLff0 > 0)) p->CLff0 = 1.0f;
    p->bCLLammDiscLoadOK = true;
    return *p;
  }

  // A moving hat of `ngrid` nodes with the grid coefficient s, set up as its run starts: grid,
  // matrices and partial masses on the loaded profile, nothing stepped.
  CLammIdeal& LoadMovingHat(int ngrid) {
    autosim = autosize = false;
    movinghat = true;
    defngrid = ngrid;
    CLammIdeal& q = Load();
    q.CLCalculateRotorSpeedProfile();
    q.CLSetGridSize();
    q.CLInitializeConcentrations();
    q.CLGridSedCoeff = s;
    q.CLMHInitializeGridAndMatrices();
    return q;
  }

  // The settings a standard run starts with: grid limits 75/2000, automatic scheme and grid
  // size, max dc/c 1, back-diffusion limit 0.001.
  void StartValues() {
    lowlim = 75;
    uplim = 2000;
    backdifflim = 0.001;
    autosim = autosize = optimize = mayshutoff = lowlimcut = true;
    userrinc = 1.0;
  }

  // Value of scan f (file order) at radius r, interpolated linearly on the output grid.
  double At(int f, double r) const {
    double x = (r - men) / (bot - men) * (nout - 1) + 1;
    int i = (int)std::floor(x);
    if (i < 1) return out[f][1];
    if (i >= nout) return out[f][nout];
    double t = x - i;
    return out[f][i] * (1 - t) + out[f][i + 1] * t;
  }
};

// A list of species sharing one template: the output array of item m is out[m] (scans × grid).
struct ListSetup {
  LammSetup base;
  int nlist;
  std::vector<double> s, D;
  std::vector<float**> out;

  ListSetup(std::vector<double> s_, std::vector<double> D_, std::vector<double> times,
            int nout = 121)
      : base(s_[0], D_[0], 50000, std::move(times), nout), nlist((int)s_.size()) {
    s.assign(1, 0);
    D.assign(1, 0);
    s.insert(s.end(), s_.begin(), s_.end());
    D.insert(D.end(), D_.begin(), D_.end());
    out.assign(nlist + 1, nullptr);
    for (int m = 1; m <= nlist; m++) out[m] = matrix(1, base.nfiles(), 1, base.nout);
  }
  ~ListSetup() {
    for (int m = 1; m <= nlist; m++) free_matrix(out[m], 1, base.nfiles(), 1, base.nout);
  }
  CLammIdeal& Template() {
    CLammIdeal& t = base.Load(1.0);
    return t;
  }
  int RunSerial() {
    return base.p->CLRunList(nlist, s.data(), D.data(), 0.73f, out.data(), base.grid, base.nout,
                             nullptr, nullptr);
  }
  int RunThreaded() {
    return base.p->CLRunMTList(nlist, s.data(), D.data(), 0.73f, out.data(), base.grid, base.nout,
                               nullptr, nullptr);
  }
  void Clear(float v = 0) {
    for (int m = 1; m <= nlist; m++)
      for (int f = 1; f <= base.nfiles(); f++)
        for (int i = 1; i <= base.nout; i++) out[m][f][i] = v;
  }
};

// The message boxes shown since the backend was last cleared.
inline std::vector<std::string> LammMessages() {
  std::vector<std::string> m;
  for (const auto& e : plat::headless::defaultBackend().transcript())
    if (e.kind == "messagebox") m.push_back(e.text);
  return m;
}

// Tests that expect messages: a cleared transcript, boxes acknowledged, no pending interrupt.
class QuietBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    BKBINTERRUPT = false;
  }
  void TearDown() override {
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    BKBINTERRUPT = false;
  }
};
