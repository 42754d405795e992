// Rotor speed of a run: the linear acceleration from rest recorded in the first scan's header,
// the run speed of the last scan, the effective speed of a time step during the acceleration,
// and the limits that make steps end exactly at the end of the acceleration.
#include <cmath>

#include "datafiles/xladat.h"
#include "lamm/clammid.h"

static constexpr double kRpmToRadPerS = 2.0 * M_PI / 60.0;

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
  double w = CLConstOmega * kRpmToRadPerS;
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
  if (CLbRampOmega && !CLVariableRotorSpeed && CLbAccelerating) {
    if (CLdt > CLRampdt) CLdt = CLRampdt;
    if (!*pbRampLimitSet && CLElapsedTime + CLdt > CLRampTime) {
      CLdt = CLRampTime - CLElapsedTime;
      if (bSetRampLimit) *pbRampLimitSet = true;
    }
  }
  return CLdt;
}

// Root mean square of the ramp speeds at both ends of the step, the rotor accelerating
// linearly from rest; the run speed once the ramp is over.
double CLammIdeal::CLAvgAccelOmega(double time, double timeinterv) {
  if (CLRampTime < 10 || time >= CLRampTime) {
    CLbAccelerating = false;
    return CLConstOmega;
  }
  double a = CLRotorAcceleration;
  double w1 = a * time, w2 = a * (time + timeinterv);
  double w = std::sqrt((w1 * w1 + w2 * w2) / 2);
  return w > CLConstOmega ? CLConstOmega : w;
}
