// The numbers of the B-v figure: the buoyant mass and Stokes radius of a protein with bound
// component, the bound amount that meets a target s (a scan then Brent), the curves over the
// v̄ grid for every f/f0, their first crossings and the "possible region" polygon.
#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluation/physconstants.h"
#include "kit/brent.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "tools/ebelplot.h"

// Finds, for each v̄ on the grid, the bound amount B at which the computed s equals a given limit,
// and turns four such curves into a polygon. CalculateBVCurves loads the working members for one
// solvent and limit, ImplicitBVbarFun sets BV_X and searches, and BV_VbarResidual reads them, so
// none may change during a search. CalculateIsoPVec3d keeps the curves of every f/f0 in matrices;
// CopyRowToVectors brings one row back for CalculatePolygon, which works on whatever the four
// vectors hold.
double CXEbelPlotFigure::BV_VbarResidual(double ytest) {
  // Single precision throughout, as the constants are.
  const float B = float(ytest);
  // Protein and bound component each contribute mass ratio minus density times specific volume,
  // weighted by mass. B is relative to the protein, so BV_MPROT * B is the bound mass.
  const float Mb = (BV_MDMHP - BV_RHO * BV_VBARP) * BV_MPROT + (BV_MDMHD - BV_RHO * BV_X) * (BV_MPROT * B);
  const float R = std::pow(3.0f / (4.0f * _PI_ * _AVOGADRO_) * (BV_MPROT * B * BV_X + BV_MPROT * BV_VBARP),
                           0.3333333333f);
  const float s = 1e15f * Mb / (6.0f * _PI_ * _AVOGADRO_ * BV_ETA * BV_FF0HYP * R);
  return double(BV_S) - double(s);
}

// x1 and x2 must enclose a sign change, which the scan in ImplicitBVbarFun provides. Without
// convergence the user gets a message and the result is 0.0.
double CXEbelPlotFigure::BVzbrent(double x1, double x2, double tol) {
  const BrentOutcome r = BrentIterate([this](double y) { return BV_VbarResidual(y); }, x1, x2, tol,
                                      6.0e-8, 200, [] {});
  if (r.converged) return r.root;
  ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
  return 0.0;
}

// Steps up from the guess until the residual changes sign or y passes ymax, then back down until y
// is below ymin, and refines the last step with BVzbrent. The sign is compared with that at the
// guess throughout, so a good guess ends the scan after few steps.
float CXEbelPlotFigure::ImplicitBVbarFun(float x, bool* impOK, float ymin, float ymax,
                                         float yguess) {
  constexpr double kStep = 0.001;
  BV_X = x;
  const double r0 = BV_VbarResidual(yguess);
  if (r0 == 0) {
    *impOK = true;
    return yguess;
  }
  double prev = yguess;
  double y = double(yguess) + kStep;
  double r = BV_VbarResidual(y);
  if (r == 0) {
    *impOK = true;
    return float(y);
  }
  while (r0 * r > 0 && y <= ymax) {
    prev = y;
    y += kStep;
    r = BV_VbarResidual(y);
    if (r == 0) {
      *impOK = true;
      return float(y);
    }
  }
  while (r0 * r > 0 && y >= ymin) {
    prev = y;
    y -= kStep;
    r = BV_VbarResidual(y);
    if (r == 0) {
      *impOK = true;
      return float(y);
    }
  }
  if (r0 * r > 0) {
    *impOK = false;
    return 0.0f;
  }
  // y and prev are one step of 0.001 apart with the sign change between them. That step may
  // straddle a limit, so the root can still lie just outside the range.
  const float B = float(BVzbrent(y, prev, 1e-6));
  // A root past a limit is placed 1 % of the span beyond it: a range of 0 to 2 gives 2.02 or
  // -0.02, which the strict range test of the crossing search rejects.
  const float beyond = 0.01f * (BV_BPLOTMAX - BV_BPLOTMIN);
  if (B > ymax) {
    *impOK = false;
    return BV_BPLOTMAX + beyond;
  }
  if (B < ymin) {
    *impOK = false;
    return BV_BPLOTMIN - beyond;
  }
  *impOK = true;
  return B;
}

void CXEbelPlotFigure::CalculateBVCurves(float ff0) {
  BV_FF0HYP = ff0;
  struct Pass {
    float eta, rho, mdmhp, mdmhd, s;
    float* out;
  } passes[4] = {{BV_ETAH, BV_RHOH, BV_MDMHPH, BV_MDMHDH, BV_SMINH, BV_BsminHvec},
                 {BV_ETAH, BV_RHOH, BV_MDMHPH, BV_MDMHDH, BV_SMAXH, BV_BsmaxHvec},
                 {BV_ETAD, BV_RHOD, BV_MDMHPD, BV_MDMHDD, BV_SMIND, BV_BsminDvec},
                 {BV_ETAD, BV_RHOD, BV_MDMHPD, BV_MDMHDD, BV_SMAXD, BV_BsmaxDvec}};
  for (const Pass& p : passes) {
    BV_ETA = p.eta;
    BV_RHO = p.rho;
    BV_MDMHP = p.mdmhp;
    BV_MDMHD = p.mdmhd;
    BV_S = p.s;
    bool ok = false;
    // Each curve starts from 0, then a found point becomes the guess for its neighbour; a failed
    // point leaves the last good guess in place.
    float guess = 0;
    for (int i = 1; i <= BV_npoints; ++i) {
      ok = false;
      p.out[i] = ImplicitBVbarFun(BV_vvec[i], &ok, BV_BPLOTMIN, BV_BPLOTMAX, guess);
      if (ok) guess = p.out[i];
    }
  }
  rowInVectors_ = 0;
}

void CXEbelPlotFigure::CalculateIsoPVec3d() {
  for (int k = 1; k <= nff0vals; ++k) {
    CalculateBVCurves(ff0vec[k]);
    for (int i = 1; i <= BV_npoints; ++i) {
      sminHmat[k][i] = BV_BsminHvec[i];
      smaxHmat[k][i] = BV_BsmaxHvec[i];
      sminDmat[k][i] = BV_BsminDvec[i];
      smaxDmat[k][i] = BV_BsmaxDvec[i];
    }
  }
  rowInVectors_ = nff0vals;
}

// Values are copied in place because the plot's curves wrap these vectors; swapping pointers would
// leave the curves on the old data.
void CXEbelPlotFigure::CopyRowToVectors(int k) {
  if (k < 1 || k > nff0vals || !sminHmat) return;
  for (int i = 1; i <= BV_npoints; ++i) {
    BV_BsminHvec[i] = sminHmat[k][i];
    BV_BsmaxHvec[i] = smaxHmat[k][i];
    BV_BsminDvec[i] = sminDmat[k][i];
    BV_BsmaxDvec[i] = smaxDmat[k][i];
  }
  rowInVectors_ = k;
}

bool FirstIntersectionInRangeTwoVectorsCommonX(int np, float* px, float* py1, float* py2,
                                               float* xcross, float* ycross, float ymin,
                                               float ymax) {
  auto inside = [&](int i) {
    return ymin < py1[i] && py1[i] < ymax && ymin < py2[i] && py2[i] < ymax;
  };
  int k = 0;
  for (int i = 1; i <= np && k == 0; ++i)
    if (inside(i)) k = i;
  if (k == 0) return false;
  // The sign of the first in-range difference is the reference: a later in-range point where it is
  // reversed or zero ends the segment that holds the crossing.
  const float d0 = py2[k] - py1[k];
  if (d0 == 0) {
    *xcross = px[k];
    *ycross = py1[k];
    return true;
  }
  for (int i = k + 1; i <= np; ++i) {
    if (!inside(i) || (py2[i] - py1[i]) * d0 > 0) continue;
    const float x1 = px[i - 1], y1 = py1[i - 1], x2 = px[i], y2 = py1[i];
    const float x3 = px[i - 1], y3 = py2[i - 1], x4 = px[i], y4 = py2[i];
    // Intersects the two segments between points i - 1 and i. With the first going from 0 to 2 and
    // the second constant at 1 over x = 0 to 1, det is 2 and t is 0.5, so the crossing is (0.5,
    // 1).
    const float a = x2 - x1, b = y2 - y1, c = x3 - x4, d = y3 - y4, e = x3 - x1, f = y3 - y1;
    const float det = a * d - c * b;
    const float t = det == 0 ? 0.5f : (d * e - c * f) / det;
    *xcross = x1 + a * t;
    *ycross = y1 + b * t;
    return true;
  }
  return false;
}

bool CXEbelPlotFigure::CalculatePolygon(float) {
  const float ymin = BV_BPLOTMIN, ymax = BV_BPLOTMAX;
  struct Side {
    float* curve;
    float* other1;
    float* other2;
    bool exists = false;
    std::vector<float> v, B;
  } sides[4] = {{BV_BsminHvec, BV_BsminDvec, BV_BsmaxDvec},
                {BV_BsmaxHvec, BV_BsminDvec, BV_BsmaxDvec},
                {BV_BsminDvec, BV_BsminHvec, BV_BsmaxHvec},
                {BV_BsmaxDvec, BV_BsminHvec, BV_BsmaxHvec}};
  const int n = npolyseg;
  bool all = true;
  for (Side& s : sides) {
    float x1, y1, x2, y2;
    s.exists = FirstIntersectionInRangeTwoVectorsCommonX(BV_npoints, BV_vvec, s.curve, s.other1,
                                                         &x1, &y1, ymin, ymax) &&
               FirstIntersectionInRangeTwoVectorsCommonX(BV_npoints, BV_vvec, s.curve, s.other2,
                                                         &x2, &y2, ymin, ymax);
    if (!s.exists) {
      all = false;
      continue;
    }
    // The crossings come in the order of the other two curves, so they are sorted to make the side
    // run by rising v̄.
    if (x2 < x1) std::swap(x1, x2);
    s.v.assign(n + 1, 0.0f);
    s.B.assign(n + 1, 0.0f);
    for (int j = 1; j <= n; ++j) s.v[j] = x1 + float(j - 1) * (x2 - x1) / float(n - 1);
    O1LinearMapToNewGrid(n, s.v.data(), s.B.data(), BV_npoints, BV_vvec, s.curve);
  }
  if (!all) {
    // The arrays are reused for every f/f0, so they are zeroed to drop the region of the previous
    // one.
    for (int i = 1; i <= npolytot; ++i) polyv[i] = polyB[i] = 0;
    return false;
  }
  int m = 0;
  auto append = [&](const Side& s, bool ordered) {
    for (int j = 1; j <= n; ++j) {
      const int src = ordered ? j : n + 1 - j;
      ++m;
      polyv[m] = s.v[src];
      polyB[m] = s.B[src];
    }
  };
  append(sides[0], true);
  // sminD, smaxH, smaxD follow, each from the end nearer to the polygon's last point.
  for (int idx : {2, 1, 3}) {
    const float L = polyv[m];
    const Side& s = sides[idx];
    append(s, std::fabs(s.v[1] - L) < std::fabs(s.v[n] - L));
  }
  // Repeating the first point closes the outline, so the arrays need at least 4 * n + 1 elements.
  polyv[m + 1] = polyv[1];
  polyB[m + 1] = polyB[1];
  return true;
}
