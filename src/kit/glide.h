// Mouse glide tracking: the last eight mouse positions with their times, the horizontal velocity
// at release, and the glide trajectory of a released line (decelerating, bouncing off the ends
// of its range). The master switch bDontMoveMouse starts set; while it is set every operation
// returns at once.
#pragma once

#include "kit/plotgdi.h"

using TPoint = plat::gdi::Point;

extern bool bDontMoveMouse;
extern bool bMouseunidirbounce;
extern int nMouseTimesRecorded;
extern long MouseTimes[9];     // entries 1..8: sample times, milliseconds
extern TPoint MousePoints[9];  // entries 1..8: client pixels
extern float MouseVelocity;    // pixels per second
extern float waitedfor;        // seconds between the last two samples at the last estimate
extern float MouseDeceleration;   // pixels per second squared (magnitude used)
extern float MouseGravity;        // pixels per second squared
extern float MouseBounceLoss;     // fraction of the speed lost at a bounce
extern float MouseSlideUpdateDT;  // seconds

// The clock of the samples, milliseconds; nullptr (the start) takes the steady clock. Tests
// set one of their own so that the velocity does not depend on the machine's load.
void SetMouseClock(long (*nowMs)());
void ResetMouseTime();
void AddMouseTime(TPoint& point);
float MouseXVelocity();
// On success the caller owns *ppMouseXTrajectory (ivector 1..L) and *ppMouseDTTrajectory
// (vector 1..L), L = *pMouseTotalSlideSteps.
bool CalculateMouseTrajectory(int** ppMouseXTrajectory, float** ppMouseDTTrajectory,
                              int* pMouseTotalSlideSteps, int MouseXMinBounceLim,
                              int MouseXMaxBounceLim, int xStartPix);
