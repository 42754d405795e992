// The shortening of a step whose relative change was too large, shared by the evolutions with
// local s and D: shrink the step, keep it within the ramp (and, for the non-ideal object, the
// scan time), take it again and measure its change, until the change is small enough, the
// decreases have run out, or a step fails.
#pragma once

#include "lamm/clammid.h"

// The length of the next step of an evolution with local s and D: the fixed step or the one the
// ramp allows, cut to a pending scan time (`attimer` then set). False for a step of length 0,
// which the caller ends with the return value 1 (CLdt is then 1).
inline bool CLBeginLocalStep(CLammIdeal& p, bool& attimer, bool& rampset) {
  if (p.CLbFixedDt) p.CLdt = p.CLMaxRelativeIncrease;
  rampset = false;
  p.CLdt = p.SimLimitdt(true, &rampset);
  attimer = false;
  if (p.CLtimeron && p.CLElapsedTime + p.CLdt >= p.CLtimert) {
    p.CLtimeron = 0;
    p.CLdt = p.CLtimert - p.CLElapsedTime;
    attimer = true;
  }
  if (p.CLdt == 0) {
    p.CLdt = 1.0;
    return false;
  }
  return true;
}

// `again` takes the step of length p.CLdt, sets p.CLincrease and returns false when the step
// failed. `upper` caps the shorter step; `countfloor` counts raising it to 1e-15 s as a
// decrease; `cuttimer` ends a shortened step at a pending scan time.
template <class Again>
CLShortenOutcome CLShortenStep(CLammIdeal& p, double upper, bool countfloor, bool cuttimer,
                               bool& attimer, bool& rampset, Again again) {
  for (int tries = 0; p.CLincrease > p.CLMaxRelativeIncrease; tries++) {
    if (p.CLiCountDecreaseStepSize > 10 || tries > 200) {
      p.CLDiscretizationError = 1;
      break;
    }
    if (p.CLTriDiagError) break;
    p.CLdt = p.CLMDShrinkStep(upper, countfloor);
    p.CLdt = p.SimLimitdt(true, &rampset);
    // A step cut to a scan time and then shortened no longer reaches it: the scan stays due.
    if (attimer) {
      p.CLtimeron = 1;
      attimer = false;
    }
    if (cuttimer) {
      if (p.CLtimeron && p.CLElapsedTime + p.CLdt > p.CLtimert)
        p.CLdt = p.CLtimert - p.CLElapsedTime;
      if (p.CLdt == 0) {
        p.CLdt = 1.0;
        return CLShortenOutcome::ZeroStep;
      }
    }
    if (!again()) return CLShortenOutcome::Failed;
  }
  return CLShortenOutcome::Done;
}
