// The numbers of the co-sedimentation movie: the equilibrium and reaction boundary of
// A + B <-> AB, the template row of B particles, the column of shifted copies, the undisturbed
// field and the time step.
#include "tools/ppmovie.h"

#include <algorithm>
#include <cmath>

#include "kit/gausdev.h"
#include "kit/nrutil.h"

// Models the co-sedimentation movie as plain numbers and draws nothing. SetPPMovieParams turns the
// totals, K and relative velocities into an equilibrium, lifetimes and one-based particle arrays,
// with CalculateBIniDist laying out the first nB particles. Propagate3 then moves them frame by
// frame, and PPReleaseMovieParticles frees them. The state lives in globals shared with the
// drawing code, and Propagate3 does nothing until SetPPMovieParams has succeeded.
const float SPEEDFACT = 3, PLOTXMAX = 50, PLOTYMAX = 100;
const int PLOTSYMBSIZE = 6, nB = 50, nBAll = 500, iShowUndistLim = 300, np1points = 5;
// Colour values 0x00BBGGRR.
const unsigned long Acolor = 0x00FF00, Bcolor = 0xFF0000, Bundcolor = 0xFF9696, ABcolor = 0x0000FF,
                    PPcolor = 0x646464;

float movieAtot = 0, movieBtot = 0, movieK = 0, movieva = 0, movievb = 0, movievab = 1;
float va = 0, vb = 0, vab = 1;
float lifetimeAB = 10, lifetimeA = 0, lifetimeB = 0, distAB = 0, distA = 0, distB = 0,
      totaltimeacross = 0, vertivel = 0, vavgPP = 0, startlinex = 0, fnvertivis = 0;
int undistA = 0, undistB = 0;
float movieA0 = 0, movieB0 = 0, movieAB0 = 0, movieBtotcrit = 0, moviea = 0, movieb = 0,
      movievavgB = 0;
float *pBx = nullptr, *pBy = nullptr, *pBltimeleft = nullptr, *pAx = nullptr, *pAy = nullptr,
      *pAltimeleft = nullptr, *pABx = nullptr, *pABy = nullptr;
int *piBstate = nullptr, *piAstate = nullptr;
int nAAll = 0, nABAll = 0, nABused = 0, nund = 0;
float *AundX = nullptr, *AundY = nullptr, *BundX = nullptr, *BundY = nullptr;
float Areflinex = 0, Breflinex = 0, ABreflinex = 0, PPreflinex = 0;

namespace {

int allocA = 0;  // the size the A arrays were made with

// n must still be the allocated length, so a counter may be zeroed only after its arrays are
// released. Clearing p through the reference turns a second release into a no-op.
void FreeF(float*& p, int n) {
  if (p) free_vector(p, 1, std::max(n, 1));
  p = nullptr;
}
void FreeI(int*& p, int n) {
  if (p) free_ivector(p, 1, std::max(n, 1));
  p = nullptr;
}

void FreeUndisturbed() {
  FreeF(AundX, nund);
  FreeF(AundY, nund);
  FreeF(BundX, nund);
  FreeF(BundY, nund);
  nund = 0;
}

// Places particles 1..n of the field (x, y) on a jittered grid; stray ones are drawn again
// about the centre until they lie inside the plot.
void PlaceField(float* x, float* y, int n) {
  // The grid can fall short of n: for n = 7 it is 2 by 3, so six particles get a cell and the
  // seventh is drawn about the centre further down.
  const int g1 = int(std::floor(std::sqrt(double(n))));
  const int g2 = int(std::ceil(std::sqrt(double(n))));
  const float dx = PLOTXMAX / float(g1 + 1), dy = PLOTYMAX / float(g2 + 1);
  int placed = 0;
  for (int l = 1; l <= g1 && placed < n; ++l)
    for (int m = 1; m <= g2 && placed < n; ++m) {
      ++placed;
      x[placed] = float(l) * dx + gausdev(dx / 3);
      y[placed] = float(m) * dy + gausdev(dy / 3);
    }
  for (int i = placed + 1; i <= n; ++i) {
    x[i] = PLOTXMAX / 2 + gausdev(PLOTXMAX / 4);
    y[i] = PLOTYMAX / 2 + gausdev(PLOTYMAX / 4);
  }
  for (int i = 1; i <= n; ++i) {
    // A deviate beyond 4 sigma 1000 times in a row does not happen; the cap only bounds the loop.
    for (int tries = 0; tries < 1000 && (x[i] < 0 || x[i] > PLOTXMAX || y[i] < 0 || y[i] > PLOTYMAX);
         ++tries) {
      x[i] = PLOTXMAX / 2 + gausdev(PLOTXMAX / 2);
      y[i] = PLOTYMAX / 2 + gausdev(PLOTYMAX / 2);
    }
    x[i] = std::clamp(x[i], 0.0f, PLOTXMAX);
    y[i] = std::clamp(y[i], 0.0f, PLOTYMAX);
  }
}

bool Visible(int i) { return pBy[i] > 0 && pBy[i] <= PLOTYMAX; }

// The complexes of this frame: the B particles in a complex, in index order.
void RebuildComplexList() {
  // pABx and pABy have nBAll entries, so a frame with every B bound still fits. Entries beyond
  // nABused are left over from earlier frames.
  nABused = 0;
  for (int i = 1; i <= nBAll; ++i)
    if (piBstate[i] == 1) {
      ++nABused;
      pABx[nABused] = pBx[i];
      pABy[nABused] = pBy[i];
    }
}

}  // namespace

void PPReleaseMovieParticles() {
  FreeF(pBx, nBAll);
  FreeF(pBy, nBAll);
  FreeF(pBltimeleft, nBAll);
  FreeI(piBstate, nBAll);
  FreeF(pAx, allocA);
  FreeF(pAy, allocA);
  FreeF(pAltimeleft, allocA);
  FreeI(piAstate, allocA);
  allocA = 0;
  nAAll = 0;
  FreeF(pABx, nABAll);
  FreeF(pABy, nABAll);
  nABAll = 0;
  nABused = 0;
  FreeUndisturbed();
}

// Chains each B to the one before it through the A they share, and returns how many lie within the
// plot's height. Besides its parameters it reads vab, vb and the dist globals, which must be set
// first.
float CalculateBIniDist(float ltAB, float ltA, float ltB, float vertlinesep, float vvel) {
  pBx[1] = 0;
  pBy[1] = PLOTYMAX - float(PLOTSYMBSIZE);
  piBstate[1] = 1;
  pBltimeleft[1] = ltAB;
  for (int i = 2; i <= nB; ++i) {
    const float tau0 = pBltimeleft[i - 1];
    float t, d;
    // t is the time until the A of particle i - 1 meets particle i, and d is the distance that A
    // travels until then.
    if (piBstate[i - 1] == 1) {
      t = tau0 + ltA;
      d = tau0 * vab + distA;
    } else {
      t = tau0 + ltAB + ltA;
      d = tau0 * vb + distAB + distA;
    }
    // A free B waits at most ltB, so a longer t means particle i is still bound, for t - ltB. With
    // ltAB = 10, ltA = 5 and ltB = 8 the bound times run 10, 7, 4, 1, and then t = 6 gives a free
    // B.
    if (t > ltB) {
      piBstate[i] = 1;
      pBltimeleft[i] = t - ltB;
      pBx[i] = pBx[i - 1] + d - distB - vab * pBltimeleft[i];
    } else {
      piBstate[i] = 0;
      pBltimeleft[i] = t;
      pBx[i] = pBx[i - 1] + d - vb * t;
    }
    // Looks back for the nearest complex. Particle 1 is one, so the search ends there at the
    // latest.
    int k = 1;
    while (i - k > 1 && piBstate[i - k] != 1) ++k;
    if (piBstate[i] == 1) {
      if (k == 1)
        pBy[i] = pBy[i - 1] - vertlinesep;
      else if (k == 2)
        pBy[i] = pBy[i - 2] - 2 * vertlinesep + vvel * ltB;
      else
        pBy[i] = pBy[i - k] - vvel * (float(k) * ltA + ltB);
    } else {
      // A free A sinks and a free B rises at the same speed, so a free B starts lower by the climb
      // it still has to make before the meeting.
      pBy[i] = pBy[i - k] - vvel * (float(k) * ltA + pBltimeleft[i]);
    }
  }
  int nvis = 0;
  double sumx = 0;
  for (int i = 1; i <= nB; ++i)
    if (Visible(i)) {
      ++nvis;
      sumx += pBx[i];
    }
  startlinex = nvis > 0 ? float(sumx / nvis) : 0.0f;
  return float(nvis);
}

bool SetPPMovieParams() {
  PPReleaseMovieParticles();
  va = movieva;
  vb = movievb;
  vab = movievab;
  const double Atot = movieAtot, Btot = movieBtot, K = movieK;
  // The formulas hold only for a complex faster than both free components.
  if (!(vab > va) || !(vab > vb) || !(K > 0) || !(Atot > 0) || !(Btot > 0)) return false;
  const double root = std::sqrt(Atot * Atot * K * K - 2 * Atot * Btot * K * K + 2 * Atot * K +
                                Btot * Btot * K * K + 2 * Btot * K + 1);
  // shift is the complex concentration, the smaller root of K(Atot - x)(Btot - x) = x. For Atot =
  // Btot = 1 and K = 2, root is 3 and shift 0.5, which leaves 0.5 of each component free.
  const double shift = (K * Atot + K * Btot + 1 - root) / (2 * K);
  const double a0 = Atot - shift, b0 = Btot - shift, ab0 = K * a0 * b0;
  if (!(ab0 > 0)) return false;
  const double crit = Atot + (1 + std::sqrt(1 + 4 * Atot * K * (vab - vb) / (vab - va))) *
                                 (vb - va) / (2 * K * (vab - vb));
  // The phase is decided in the precision of the totals, so that a total typed as the critical
  // one is the critical one.
  const float critf = float(crit), Btotf = movieBtot;
  double a, b;
  const double ab = ab0;
  // At or above the critical total the reaction boundary takes the whole free A and only part of
  // B; below it the roles swap. Exactly at it neither undistA nor undistB is set later, so no
  // field is made.
  if (Btotf >= critf) {
    a = a0;
    b = (vab - va) * ab / (K * b0 * (vab - vb) - (vb - va));
  } else {
    b = b0;
    a = (vab - vb) * ab / (K * a0 * (vab - va) + (vb - va));
  }
  movieA0 = float(a0);
  movieB0 = float(b0);
  movieAB0 = float(ab0);
  movieBtotcrit = float(crit);
  moviea = float(a);
  movieb = float(b);
  movievavgB = float((b * vb + ab * vab) / (b + ab));
  vavgPP = float((a * va + ab * vab) / (a + ab));
  lifetimeAB = 10;
  // Time spent free relates to time spent bound as free to bound concentration in the boundary: b
  // = 0.25 with ab = 0.5 gives 5 against 10.
  lifetimeB = float(10 * b / ab);
  lifetimeA = float(10 * a / ab);
  distAB = vab * lifetimeAB;
  distB = vb * lifetimeB;
  distA = va * lifetimeA;
  totaltimeacross = 50 / movievavgB / SPEEDFACT;
  vertivel = 10 / (lifetimeA + lifetimeB);
  // An infinite time would keep the frame loop running without end.
  if (!std::isfinite(totaltimeacross) || !std::isfinite(vertivel) || !(totaltimeacross > 0))
    return false;

  pBx = vector(1, nBAll);
  pBy = vector(1, nBAll);
  pBltimeleft = vector(1, nBAll);
  piBstate = ivector(1, nBAll);
  // A trial layout with spacing 10 only counts the visible particles. Particle 1 sits at y = 94,
  // so the count is at least 1 and can be divided by.
  const float nvertvis = CalculateBIniDist(lifetimeAB, lifetimeA, lifetimeB, 10, vertivel);
  fnvertivis = nvertvis;
  float vertrescale = float(20 * Btot / nvertvis);
  bool doublelines = false, halflines = false;
  // The product equals 20 * Btot lines. Btot = 1.5 gives 30, so the lines are halved to 15 and the
  // copies below move twice as close, which keeps the particle density in step with the
  // concentration.
  if (nvertvis * vertrescale > 20) {
    vertrescale /= 2;
    doublelines = true;
  } else if (nvertvis * vertrescale < 10) {
    vertrescale *= 2;
    halflines = true;
  }
  const float vertlinesep = 10 / vertrescale;
  vertivel = vertlinesep / (lifetimeA + lifetimeB);
  CalculateBIniDist(lifetimeAB, lifetimeA, lifetimeB, vertlinesep, vertivel);
  undistA = Btotf < critf ? 1 : 0;
  undistB = Btotf > critf ? 1 : 0;
  float hordist = 2 * (distAB + distA);
  if (doublelines) hordist /= 2;
  if (halflines) hordist *= 2;
  for (int r = 2; r <= 10; ++r) {
    // Rows 2 to 5 are shifted right by 1 to 4 spacings, rows 6 to 10 left by 1 to 5; the left ones
    // move into view as the movie runs.
    const float offset = r <= 5 ? float(r - 1) : -float(r - 5);
    for (int j = 1; j <= nB; ++j) {
      const int idx = (r - 1) * nB + j;
      if (idx > nBAll) break;
      piBstate[idx] = piBstate[j];
      pBltimeleft[idx] = pBltimeleft[j];
      pBy[idx] = pBy[j];
      pBx[idx] = pBx[j] + offset * hordist;
    }
  }
  if (undistA) {
    int n = 0;
    for (int i = 1; i <= nBAll; ++i)
      if (Visible(i) && pBx[i] > 0 && pBx[i] <= PLOTXMAX && piBstate[i] == 1) ++n;
    // The n visible complexes stand for a + ab, and the excess A is drawn to the same scale: n =
    // 20, a + ab = 0.5 and an excess of 0.25 give 10 particles.
    nund = std::max(0, int(std::ceil((Atot - a - ab) * n / (a + ab))));
    if (nund > 0) {
      AundX = vector(1, nund);
      AundY = vector(1, nund);
      PlaceField(AundX, AundY, nund);
    }
  } else if (undistB) {
    nund = std::max(0, int(std::ceil((Btot - b - ab) * nvertvis / (b + ab))));
    if (nund > 0) {
      BundX = vector(1, nund);
      BundY = vector(1, nund);
      PlaceField(BundX, BundY, nund);
    }
  }
  int ncomplex = 0;
  for (int i = 1; i <= nBAll; ++i)
    if (piBstate[i] == 1) ++ncomplex;
  nAAll = ncomplex;
  allocA = std::max(nAAll, 1);
  pAx = vector(1, allocA);
  pAy = vector(1, allocA);
  pAltimeleft = vector(1, allocA);
  piAstate = ivector(1, allocA);
  int m = 0;
  for (int i = 1; i <= nBAll; ++i)
    if (piBstate[i] == 1) {
      ++m;
      pAx[m] = pBx[i];
      pAy[m] = pBy[i];
      // The A copies its partner's remaining time, so both leave the complex in the same step.
      pAltimeleft[m] = pBltimeleft[i];
      piAstate[m] = 1;
    }
  nABAll = nBAll;
  pABx = vector(1, nABAll);
  pABy = vector(1, nABAll);
  RebuildComplexList();
  Areflinex = Breflinex = ABreflinex = PPreflinex = startlinex;
  return true;
}

namespace {

// One particle's step of s movie time units: vfree and the free lifetime of its kind; ydir
// the vertical direction while free.
void Step(float& x, float& y, float& left, int& state, float s, float vfree, float ltfree,
          float ydir) {
  if (left > s) {
    left -= s;
    if (state == 1) {
      x += vab * s;
    } else {
      x += vfree * s;
      y += ydir * vertivel * s;
    }
    return;
  }
  // The step is split at the change of state: u in the old one, w in the new. If w outlasts the
  // new lifetime, left goes negative, and the next call's negative u takes the excess travel back.
  const float u = left, w = s - u;
  if (state == 1) {
    x += vab * u;
    state = 0;
    x += vfree * w;
    y += ydir * vertivel * w;
    left = ltfree - w;
  } else {
    x += vfree * u;
    y += ydir * vertivel * u;
    state = 1;
    x += vab * w;
    left = lifetimeAB - w;
  }
}

}  // namespace

void Propagate3(double ddt) {
  if (!pBx) return;
  const float s = float(SPEEDFACT * ddt);
  for (int i = 1; i <= nBAll; ++i)
    Step(pBx[i], pBy[i], pBltimeleft[i], piBstate[i], s, vb, lifetimeB, +1);
  for (int i = 1; i <= nAAll; ++i)
    Step(pAx[i], pAy[i], pAltimeleft[i], piAstate[i], s, va, lifetimeA, -1);
  RebuildComplexList();
  float* ux = undistA ? AundX : BundX;
  const float vu = undistA ? va : vb;
  if (ux)
    for (int i = 1; i <= nund; ++i) {
      ux[i] += vu * s;
      // Field particles re-enter at the left edge, so the field does not thin out.
      if (ux[i] >= PLOTXMAX) ux[i] -= PLOTXMAX;
    }
  Areflinex += va * s;
  Breflinex += vb * s;
  ABreflinex += vab * s;
  PPreflinex += vavgPP * s;
}
