// Rotor speed of a run: the linear acceleration from rest recorded in the first scan's header,
// the run speed of the last scan, the effective speed of a time step during the acceleration,
// and the limits that make steps end exactly at the end of the acceleration.
#include <cmath>
#include <cstdio>

#include "datafiles/xladat.h"
#include "kit/units.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "lamm/rotorspprof.h"


void CLammIdeal::CLCalculateRotorSpeedProfile() {
  CLbAccelerating = CLbRampOmega || CLVariableRotorSpeed;
  CLRampdt = 10;
  const XLAPARAMETER& first = pVUZDataToSimulate[CLpCTIMEORDER[1]];
  const XLAPARAMETER& last = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]];
  CLRotorAcceleration = first.Accelerationdwdt;
  CLConstOmega = CLOmega = last.Omega;
  if (CLbRampOmega) {
    CLRampTime = first.AccelerationTime;
    if (CLRampTime < 10) {
      CLRampTime = 0;
      CLbAccelerating = false;
    }
  } else {
    CLRampTime = 0;
    CLbAccelerating = false;
  }
  if (CLVariableRotorSpeed && CLnspeeds > 0) {
    CLRampTime = CLendspeedchangetimes[1];
    CLRotorAcceleration = CLspeedchangeaccel[1];
    CLConstOmega = CLnewspeeds[CLnspeeds];
    CLCurrentSpeedStep = 1;
    if (CLendspeedchangetimes[1] - CLspeedchangetimes[1] < 10) CLRampTime = 0;
    CLCurrentSpeedStepReached = CLFinalSpeedReached = false;
    double n0 = GetRotorSpeed(CLRampdt);
    CLOmega = std::sqrt(0.5 * n0 * n0);
  }
  double w = RpmToRadPerSec(CLConstOmega);
  CLOmOmS = w * w * CLSedcoeff * 1e-13;
}

void CLammIdeal::CLAdjustRampdt() {
  if (!CLbRampOmega || !CLbClaverieCN || CLbAutoSimMethod) return;
  double t = CLSCHANGEMETHOD;
  if (CLbOptimizeClaverieGrid && CLbAutoDynamicGridSize) t = CLSCHANGEMETHODOPT;
  double w = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]].Omega / 30000.0;
  if (std::fabs(CLSedcoeff) > t / (w * w)) CLRampdt = 1;
}

double CLammIdeal::SimLimitdt(bool bSetRampLimit, bool* pbRampLimitSet) {
  auto endAt = [&](double T) {
    if (!*pbRampLimitSet && CLElapsedTime + CLdt > T) {
      CLdt = T - CLElapsedTime;
      if (bSetRampLimit) *pbRampLimitSet = true;
    }
  };
  if (CLbRampOmega && !CLVariableRotorSpeed && CLbAccelerating) {
    if (CLdt > CLRampdt) CLdt = CLRampdt;
    endAt(CLRampTime);
  } else if (CLVariableRotorSpeed && !CLFinalSpeedReached && CLnspeeds > 0) {
    int k = CLCurrentSpeedStep;
    if (CLbAccelerating) {
      if (CLdt > CLRampdt) CLdt = CLRampdt;
      endAt(CLendspeedchangetimes[k]);
    } else if (k < CLnspeeds) {
      endAt(CLspeedchangetimes[k + 1]);
    }
  }
  // a movie frame is taken at its time
  if (bRecordMovieFrames && iNextMovieFrame <= nMovieFrames &&
      CLElapsedTime < NextMovieFrameTime && CLElapsedTime + CLdt > NextMovieFrameTime)
    CLdt = NextMovieFrameTime - CLElapsedTime;
  return CLdt;
}

// Schedule of speed steps (no command loads one): step k starts at its time and changes the
// speed from the previous target towards its own target with its acceleration.
double CLammIdeal::GetRotorSpeed(double t) {
  double n = 0;
  for (int k = 1; k <= CLnspeeds; k++) {
    if (CLspeedchangetimes[k] > t) continue;
    if (t >= CLendspeedchangetimes[k]) {
      n = CLnewspeeds[k];
    } else if (k == 1) {
      n = (t - CLspeedchangetimes[1]) * CLspeedchangeaccel[1];
    } else {
      double d = (t - CLspeedchangetimes[k]) * CLspeedchangeaccel[k];
      n = CLnewspeeds[k] > CLnewspeeds[k - 1] ? CLnewspeeds[k - 1] + d : CLnewspeeds[k - 1] - d;
    }
  }
  return n;
}

void CLammIdeal::CLLoadVariableRotorSpeedParams(int nrotorspeeds, float* times, float* speeds,
                                                float* accels, int checkscanlevel,
                                                double threshold) {
  if (nrotorspeeds < 1 || !times || !speeds || !accels) return;
  // A step without acceleration never reaches its speed: refuse the schedule, as the
  // speed-step files are refused.
  for (int k = 1; k <= nrotorspeeds; k++)
    if (accels[k] == 0) {
      ErrorMessage("\n\aAttention: bad speedstep data (acceleration 0)", 0);
      return;
    }
  if (CLspeedchangetimes) {
    free_dvector(CLspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLendspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLnewspeeds, 1, CLnspeeds);
    free_dvector(CLspeedchangeaccel, 1, CLnspeeds);
  }
  int n = CLnspeeds = nrotorspeeds;
  CLspeedchangetimes = dvector(1, n);
  CLendspeedchangetimes = dvector(1, n);
  CLnewspeeds = dvector(1, n);
  CLspeedchangeaccel = dvector(1, n);
  for (int k = 1; k <= n; k++) {
    CLspeedchangetimes[k] = times[k];
    CLnewspeeds[k] = speeds[k];
    CLspeedchangeaccel[k] = accels[k];
  }
  for (int k = 1; k <= n; k++) {
    double a = std::fabs(CLspeedchangeaccel[k]);
    double change = k == 1 ? CLnewspeeds[1] : std::fabs(CLnewspeeds[k] - CLnewspeeds[k - 1]);
    double end = (k == 1 ? 0 : CLspeedchangetimes[k]) + change / a;
    if (k < n && end > CLspeedchangetimes[k + 1]) end = CLspeedchangetimes[k + 1] - 1;
    CLendspeedchangetimes[k] = end;
  }
  CLVarSpeedShutOffDiffThreshold = threshold;
  CLVariableRotorSpeed = true;
  CLbCheckRotorAcceleration = false;
  CLConstOmega = CLnewspeeds[n];
  CLCurrentSpeedStep = 1;
  CLCurrentSpeedStepReached = CLFinalSpeedReached = false;
  if (checkscanlevel >= 1) {
    if (!bCLSimParamsLoadOK || !pVUZDataToSimulate || !CLpCTIMEORDER) {
      ErrorMessage("can't check rotor speeds - data not loaded", 0);
      return;
    }
    for (int k = 1; k <= CLNFILES; k++) {
      XLAPARAMETER& h = pVUZDataToSimulate[CLpCTIMEORDER[k]];
      double predicted = GetRotorSpeed(h.RealTime);
      if (checkscanlevel == 1 && std::fabs(h.Omega - predicted) > 100) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "\nrotor speed scan #%d is %f, incompatible with schedule at time %f "
                      "predicting %.0f",
                      k, h.Omega, h.RealTime, predicted);
        ErrorMessage(buf, 0);
      } else if (checkscanlevel >= 2) {
        h.Omega = (float)predicted;
      }
    }
  }
}

void CLammIdeal::CLSetRotorSpeedProfile(CRotorSpeedProfile* prof, double threshold) {
  if (!prof || prof->nspeeds < 1) return;
  CLLoadVariableRotorSpeedParams(prof->nspeeds, prof->speedchangetimes, prof->newspeeds,
                                 prof->speedchangeaccel, prof->speedchecklevel, threshold);
}

void CLammIdeal::CLRotorSpeedBookKeeping(double time) {
  if (!CLVariableRotorSpeed || CLnspeeds < 1 || CLFinalSpeedReached) return;
  int k = 1;
  for (int j = 1; j <= CLnspeeds; j++)
    if (CLspeedchangetimes[j] <= time) k = j;
  CLCurrentSpeedStep = k;
  CLbAccelerating = time < CLendspeedchangetimes[k];
  CLCurrentSpeedStepReached = !CLbAccelerating;
  if (CLCurrentSpeedStepReached && k == CLnspeeds) CLFinalSpeedReached = true;
}

bool CLammIdeal::CLCheckSpeedsEqAreRampingUp(double fromtime) {
  if (!CLVariableRotorSpeed || CLnspeeds < 1) return false;
  if (CLspeedchangetimes[CLnspeeds] <= fromtime) return true;
  int k = 0;
  for (int j = 1; j <= CLnspeeds; j++)
    if (CLspeedchangetimes[j] <= fromtime) k = j;
  if (k == 0) return true;
  for (int j = k + 1; j <= CLnspeeds; j++)
    if (CLnewspeeds[j] < CLnewspeeds[k]) return false;
  return true;
}

// ∫ω² dt from the start of the run to `time`, the rotor accelerating linearly from rest.
double CLammIdeal::CLOmegaSquareTime(double time) const {
  const double k = 2 * M_PI / 60, wc = CLConstOmega * k;
  if (time <= 0) return 0;
  if (!CLbRampOmega || CLVariableRotorSpeed || CLRampTime < 10)
    return wc * wc * time;  // a schedule is taken at its final speed throughout (an upper bound)
  // linear ramp from rest, limited to the final speed, then the final speed
  double tr = time < CLRampTime ? time : CLRampTime;
  double a = CLRotorAcceleration * k, tc = a > 0 ? wc / a : 0;  // time the ramp reaches wc
  double W;
  if (tr <= tc)
    W = a * a * tr * tr * tr / 3;
  else
    W = a * a * tc * tc * tc / 3 + wc * wc * (tr - tc);
  if (time > CLRampTime) W += wc * wc * (time - CLRampTime);
  return W;
}

// Effective speed of the step from `time` over `timeinterv`: the root mean square of the speed
// over the step during the ramp; the run speed once the ramp is over.
double CLammIdeal::CLAvgAccelOmega(double time, double timeinterv) {
  if (CLVariableRotorSpeed && CLnspeeds > 0) {
    int k = CLCurrentSpeedStep;
    double target = CLnewspeeds[k];
    if (CLendspeedchangetimes[k] - CLspeedchangetimes[k] < 10) return target;
    double n1 = GetRotorSpeed(time), n2 = GetRotorSpeed(time + timeinterv);
    double w = std::sqrt((n1 * n1 + n2 * n2) / 2);
    bool rising = k == 1 || CLnewspeeds[k] >= CLnewspeeds[k - 1];
    if (rising ? w > target : w < target) w = target;
    return w;
  }
  if (CLRampTime < 10 || time >= CLRampTime) {
    CLbAccelerating = false;
    return CLConstOmega;
  }
  // the exact mean of ω² over the step, which is what the Lamm operator is linear in (the
  // mean of the end values overstates it by a²Δt²/6)
  double a = CLRotorAcceleration;
  double w1 = a * time, w2 = a * (time + timeinterv);
  double w = std::sqrt((w1 * w1 + w1 * w2 + w2 * w2) / 3);
  return w > CLConstOmega ? CLConstOmega : w;
}
