// Mouse glide tracking.
#include "kit/glide.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "kit/nrutil.h"

bool bDontMoveMouse = true;
bool bMouseunidirbounce = true;
// Runs from 0 to 8 and is also the index of the newest sample, since entry 0 of the arrays is
// unused.
int nMouseTimesRecorded = 0;
long MouseTimes[9] = {};
TPoint MousePoints[9] = {};
float MouseVelocity = 0;
float waitedfor = -1;
float MouseDeceleration = -2000;
float MouseGravity = 20000;
float MouseBounceLoss = 0.3f;
float MouseSlideUpdateDT = 0.005f;

namespace {
constexpr int kSamples = 8;
constexpr float kRestSeconds = 0.3f;  // a longer rest before the release means no glide

long (*gMouseClock)() = nullptr;

long ClockMs() {
  if (gMouseClock) return gMouseClock();
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Slope at the last sample of the least-squares parabola x = a t^2 + b t + c (single
// precision). With fewer than three distinct times the parabola is undetermined: the slope of
// the least-squares line is taken, and 0 when all times are equal.
float ParabolaSlopeAtEnd(const std::vector<float>& t, const std::vector<float>& x) {
  const int n = static_cast<int>(t.size());
  float s0 = static_cast<float>(n), s1 = 0, s2 = 0, s3 = 0, s4 = 0, y0 = 0, y1 = 0, y2 = 0;
  for (int i = 0; i < n; ++i) {
    float tt = t[i], t2 = tt * tt;
    s1 += tt;
    s2 += t2;
    s3 += t2 * tt;
    s4 += t2 * t2;
    y0 += x[i];
    y1 += x[i] * tt;
    y2 += x[i] * t2;
  }
  // Normal equations [s4 s3 s2; s3 s2 s1; s2 s1 s0] (a b c) = (y2 y1 y0), by Cramer's rule.
  auto det3 = [](float a, float b, float c, float d, float e, float f, float g, float h, float k) {
    return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  };
  // The determinant can also vanish by rounding in single precision, so it is tested together with
  // the count of distinct times.
  float D = det3(s4, s3, s2, s3, s2, s1, s2, s1, s0);
  int distinct = 0;
  for (int i = 0; i < n; ++i) {
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || t[j] == t[i];
    if (!seen) ++distinct;
  }
  if (distinct >= 3 && D != 0) {
    float a = det3(y2, s3, s2, y1, s2, s1, y0, s1, s0) / D;
    float b = det3(s4, y2, s2, s3, y1, s1, s2, y0, s0) / D;
    // Derivative 2at + b at the newest time; c is not needed. Samples 0, 1, 4 at times 0, 1, 2
    // give a = 1, b = 0 and a slope of 4.
    return 2 * a * t[n - 1] + b;
  }
  float dl = s0 * s2 - s1 * s1;
  if (distinct < 2 || dl == 0) return 0;
  return (s0 * y1 - s1 * y0) / dl;
}
}  // namespace

void SetMouseClock(long (*nowMs)()) { gMouseClock = nowMs; }

void ResetMouseTime() {
  if (bDontMoveMouse) return;
  nMouseTimesRecorded = 0;
}

void AddMouseTime(TPoint& point) {
  if (bDontMoveMouse) return;
  long now = ClockMs();
  if (nMouseTimesRecorded < kSamples) {
    ++nMouseTimesRecorded;
  } else {
    // The buffer is full: the oldest sample drops out and the newest goes into entry 8.
    for (int i = 1; i < kSamples; ++i) {
      MouseTimes[i] = MouseTimes[i + 1];
      MousePoints[i] = MousePoints[i + 1];
    }
  }
  MouseTimes[nMouseTimesRecorded] = now;
  MousePoints[nMouseTimesRecorded] = point;
}

float MouseXVelocity() {
  if (bDontMoveMouse) return 0;
  const int n = nMouseTimesRecorded;
  if (n < 2) return 0;
  // This is the gap between the last two samples, so a rest shows only once a sample is recorded
  // after it.
  waitedfor = (MouseTimes[n] - MouseTimes[n - 1]) * 0.001f;
  if (waitedfor > kRestSeconds) {
    MouseVelocity = 0;
    return 0;
  }
  std::vector<float> t(n), x(n);
  for (int i = 1; i <= n; ++i) {
    // Times are taken from the first sample while still integers; large clock values would lose
    // their milliseconds in a float.
    t[i - 1] = (MouseTimes[i] - MouseTimes[1]) * 0.001f;
    x[i - 1] = static_cast<float>(MousePoints[i].x);
  }
  MouseVelocity = ParabolaSlopeAtEnd(t, x);
  return MouseVelocity;
}

namespace {
float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
}  // namespace

// Simulates the glide in time steps and stores position and duration of each. With the switch set
// the outputs are not touched; with zero velocity they become null and 0. Both cases return false.
bool CalculateMouseTrajectory(int** ppX, float** ppDT, int* pSteps, int minLim, int maxLim,
                              int xStartPix) {
  if (bDontMoveMouse) return false;
  float v = MouseXVelocity();
  if (v == 0) {
    *ppX = nullptr;
    *ppDT = nullptr;
    *pSteps = 0;
    return false;
  }
  // Upper bound on the steps. At 1000 pixels per second and the default settings, N is 401, while
  // friction alone would stop the line after about 100 steps; the surplus leaves room for bounces.
  const int N = 2 * static_cast<int>(std::ceil((std::fabs(v) / std::fabs(0.5f * MouseDeceleration)) /
                                               MouseSlideUpdateDT)) + 1;
  std::vector<int> X(N + 1, 0);
  std::vector<float> DT(N + 1, 0);
  X[1] = xStartPix;
  DT[1] = 0;
  const float decMag = std::fabs(MouseDeceleration);  // the deceleration acts against the motion
  float vel = v, dec = -decMag * Sign(v), g = 0;
  bool bounced = false;
  int bounceEnd = 0;
  int k = 1;
  while (k < N) {
    ++k;
    float dt = MouseSlideUpdateDT;
    // Shortens the step in which friction would reverse the motion. At speed 6 and deceleration
    // 2000 it lasts 0.003 s instead of 0.005 s.
    if (std::fabs(vel) - decMag * dt < 0) dt = std::fabs(vel) / decMag;
    DT[k] = dt;
    if (dt < 1e-6f) dt = 0;
    // Rounds away from zero, so a slow line still advances: 50 pixels per second over 0.005 s is
    // 0.25 pixel and moves it by one.
    int step = static_cast<int>(vel > 0 ? std::ceil(vel * dt) : std::floor(vel * dt));
    int p = X[k - 1];
    bool reflective = false;
    if (p + step < minLim || p + step > maxLim) {
      bool low = p + step < minLim;
      if (!bounced) {
        bounced = true;
        bounceEnd = low ? minLim : maxLim;
        // Gravity pulls towards the end that was hit first and keeps that direction for the rest
        // of the glide.
        if (bMouseunidirbounce) g = low ? -MouseGravity : MouseGravity;
      }
      // Stops exactly on the limit, then reverses the speed with the loss taken off: 1000 becomes
      // -700 at a loss of 0.3.
      step = (low ? minLim : maxLim) - p;
      vel = -(1 - MouseBounceLoss) * vel;
      reflective = true;
    }
    X[k] = p + step;
    // Taken again after a possible bounce, because friction must oppose the new direction.
    dec = -decMag * Sign(vel);
    vel = vel + (dec + g) * dt;
    // After a bounce with gravity the line must be close to that end, nearly still and slow;
    // otherwise a zero step without a bounce, or a speed of at most 1, ends the glide.
    if (bMouseunidirbounce && bounced) {
      if (std::abs(X[k] - bounceEnd) < 3 && std::abs(step) < 2 && std::fabs(vel) <= 10) break;
    } else if ((!reflective && step == 0) || std::fabs(vel) <= 1) {
      break;
    }
  }
  int L = k;
  for (int i = 1; i <= k; ++i) {
    // Looks for the first timed step whose next ten positions are the same and cuts the trajectory
    // there. The start entry has duration 0 and is passed over.
    if (!(DT[i] > 0)) continue;
    bool rests = true;
    for (int j = i + 1; j <= i + 10 && j <= N; ++j) rests = rests && X[j] == X[i];
    if (rests) {
      L = i;
      break;
    }
  }
  int* xs = ivector(1, L);
  float* dts = vector(1, L);
  for (int i = 1; i <= L; ++i) {
    xs[i] = X[i];
    dts[i] = DT[i];
  }
  *ppX = xs;
  *ppDT = dts;
  *pSteps = L;
  return true;
}
