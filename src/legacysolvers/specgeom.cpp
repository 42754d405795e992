// Special cell geometries of the global-array solvers: the sector weight r replaced by a
// channel width w(r) (rectangular channel, constant driving force, the external-loading cell
// with its constricted bottom section and oil layer, a test geometry). Elements in closed form
// where one exists, otherwise by Romberg integration of hat-function products on `Grid`.
#include <cstdlib>

#include "lamm/geometryswitches.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/qromb.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "models/massaction.h"
#include "parameters/lammsettings.h"

double (*pChannelWidthFun)(double r) = nullptr;
double Pkrleft = 0, Pkrcenter = 0, Pkrright = 0, Pirleft = 0, Pircenter = 0, Pirright = 0;
double integraltmp = 0, tmpdouble = 0, width = 1;

double LammLinearFun(double) { return 1.0; }
double TestGeometryFun(double) { return 1.0; }
double ExternalLoadFun(double r) {
  width = ExternalLoadFunseq(r);
  return width;
}

void InitializeSpecGeomFun() {
  if (bLammLinear || bConstantForceLamm) {
    pChannelWidthFun = LammLinearFun;
  } else if (bExternalLoad) {
    ExtLoadInitializeGeometry(Grid[nGridSize]);
    pChannelWidthFun = ExternalLoadFun;
  } else if (bTestGeometry) {
    pChannelWidthFun = TestGeometryFun;
  }
}

namespace {

double Hat(double r, double left, double centre, double right) {
  if (r <= left || r >= right) return 0;
  if (r == centre) return 1;
  return r < centre ? (r - left) / (centre - left) : (right - r) / (right - centre);
}
// Midpoint of the piece being integrated: on a node (a kink of the hat) the slope is the one on
// the side of the piece, so that the integrand is smooth up to the piece's ends.
double pieceMid = 0;
double HatSlope(double r, double left, double centre, double right) {
  const double side = (r == left || r == centre || r == right) ? pieceMid : r;
  if (side <= left || side >= right) return 0;
  return side < centre ? 1 / (centre - left) : -1 / (right - centre);
}
double ChannelWidth(double r) { return pChannelWidthFun ? pChannelWidthFun(r) : 1.0; }

// Support of hat `node` on Grid; the end hats reach 0.1 cm beyond the cell.
void Support(int node, double& left, double& centre, double& right) {
  const int n = nGridSize;
  centre = Grid[node];
  left = node == 1 ? Grid[1] - 0.1 : Grid[node - 1];
  right = node == n ? Grid[n] + 0.1 : Grid[node + 1];
}

// Romberg integration converges fast only for smooth integrands: the interval is cut at the grid
// nodes inside it (the kinks of the hats) and at the start of the external-loading cell's
// constriction (the kink of its width), and each piece integrated on its own, with the hat
// slopes of that piece also at its ends. Over a kink, or with a slope of 0 at a piece's end,
// the extrapolation misjudged its error: mass matrix and node masses disagreed by 1e-5 and the
// transport columns by 6e-4 next to the constriction, and the cell lost material.
double PiecewiseQromb(double (*integrand)(double), double a, double b) {
  double cuts[4];
  int nc = 0;
  for (int i = 1; i <= nGridSize && nc < 3; ++i)
    if (Grid[i] > a && Grid[i] < b) cuts[nc++] = Grid[i];
  if (bExternalLoad && ExtLoadOilCutR > a && ExtLoadOilCutR < b) {
    int pos = nc;
    while (pos > 0 && cuts[pos - 1] > ExtLoadOilCutR) cuts[pos] = cuts[pos - 1], --pos;
    cuts[pos] = ExtLoadOilCutR;
    ++nc;
  }
  double sum = 0, left = a;
  for (int c = 0; c <= nc; ++c) {
    double right = c < nc ? cuts[c] : b;
    if (right > left) {
      pieceMid = 0.5 * (left + right);
      sum += qromb(integrand, left, right);
    }
    left = right;
  }
  return sum;
}

// Integral of `integrand` over the overlap of the supports of P_i and P_k; 0 when they do not
// overlap.
double OverlapIntegral(int i, int k, double (*integrand)(double)) {
  const int n = nGridSize;
  if (i < 1 || i > n || k < 1 || k > n) return 0;
  Support(i, Pirleft, Pircenter, Pirright);
  Support(k, Pkrleft, Pkrcenter, Pkrright);
  double a, b;
  if (i == 1 || k == 1) {
    if (std::abs(i - k) > 1) return integraltmp = 0;
    a = Grid[1], b = Grid[2];
  } else if (i == n || k == n) {
    if (std::abs(i - k) > 1) return integraltmp = 0;
    a = Grid[n - 1], b = Grid[n];
  } else if (k == i) {
    a = Grid[k - 1], b = Grid[k + 1];
  } else if (k == i - 1) {
    a = Grid[k], b = Grid[k + 1];
  } else if (k == i + 1) {
    a = Grid[k - 1], b = Grid[k];
  } else {
    return integraltmp = 0;
  }
  return integraltmp = PiecewiseQromb(integrand, a, b);
}

double MassIntegral(int i) {
  const int n = nGridSize;
  if (i < 1 || i > n) return 0;
  Support(i, Pirleft, Pircenter, Pirright);
  double a = i == 1 ? Grid[1] : Grid[i - 1], b = i == n ? Grid[n] : Grid[i + 1];
  return integraltmp = PiecewiseQromb(SpecGeomMassiFun, a, b);
}

bool Linear() { return bLammLinear || bConstantForceLamm; }

}  // namespace

double Pk(double r) { return Hat(r, Pkrleft, Pkrcenter, Pkrright); }
double Pi(double r) { return Hat(r, Pirleft, Pircenter, Pirright); }
double dPkdr(double r) { return HatSlope(r, Pkrleft, Pkrcenter, Pkrright); }
double dPidr(double r) { return HatSlope(r, Pirleft, Pircenter, Pirright); }

double SpecGeomBikFun(double r) { return tmpdouble = Pk(r) * Pi(r) * ChannelWidth(r); }
double SpecGeomA1ikFun(double r) { return tmpdouble = dPkdr(r) * dPidr(r) * ChannelWidth(r); }
double SpecGeomA2ikFun(double r) {
  double v = dPkdr(r) * Pi(r) * ChannelWidth(r);
  return tmpdouble = bConstantForceLamm ? v : v * r;
}
double SpecGeomMassiFun(double r) { return tmpdouble = Pi(r) * ChannelWidth(r); }

double SpecGeomBik(int i, int k) {
  if (i < 1 || i > nGridSize || k < 1 || k > nGridSize) return 0;
  if (Linear()) return LinBkj(i, k);
  if (bExternalLoad) return ExtLoadBkj(i, k);
  return OverlapIntegral(i, k, SpecGeomBikFun);
}
double SpecGeomA1ik(int i, int k) {
  if (i < 1 || i > nGridSize || k < 1 || k > nGridSize) return 0;
  if (Linear()) return LinA1kj(i, k);
  if (bExternalLoad) return ExtLoadA1kj(i, k);
  return OverlapIntegral(i, k, SpecGeomA1ikFun);
}
double SpecGeomA2ik(int i, int k) {
  if (i < 1 || i > nGridSize || k < 1 || k > nGridSize) return 0;
  if (bConstantForceLamm && !bLammLinear) return LinConstForceA2kj(i, k);
  if (Linear()) return LinA2kj(i, k);
  if (bExternalLoad) return ExtLoadA2kj(i, k);
  return OverlapIntegral(i, k, SpecGeomA2ikFun);
}
double SpecGeomMassi(int i) {
  if (i < 1 || i > nGridSize) return 0;
  if (Linear()) return LinMass(i);
  if (bExternalLoad) return ExtLoadMass(i);
  return MassIntegral(i);
}

// ---- rectangular channel ------------------------------------------------------------------

double LinBkj(int j, int k) {
  const int n = nGridSize;
  const double* r = Grid;
  if (j == 1 && k == 1) return (Grid[2] - SimMeniscus) / 3;
  if (j == n && k == n) return (SimBottom - Grid[n - 1]) / 3;
  if (j == k) return (r[k + 1] - r[k - 1]) / 3;
  if (j == k - 1) return (r[k] - r[k - 1]) / 6;
  if (j == k + 1) return (r[k + 1] - r[k]) / 6;
  return 0;
}

double LinA1kj(int j, int k) {
  const int n = nGridSize;
  if (j < 1 || j > n || k < 1 || k > n) return 0;
  DZ = (static_cast<double>(SimBottom) - SimMeniscus) / (n - 1);
  if ((j == 1 && k == 1) || (j == n && k == n)) return 1 / DZ;
  if (j == k) return 2 / DZ;
  if (j == k - 1 || j == k + 1) return -1 / DZ;
  return 0;
}

double LinA2kj(int j, int k) {
  const int n = nGridSize;
  if (j < 1 || j > n || k < 1 || k > n) return 0;
  const double* r = Grid;
  if (j == 1 && k == 1) return -(r[1] / 3 + r[2] / 6);
  if (j == n && k == n) return r[n] / 3 + r[n - 1] / 6;
  if (j == k) return (r[k - 1] - r[k + 1]) / 6;
  if (j == k - 1) return r[k - 1] / 3 + r[k] / 6;
  if (j == k + 1) return -(r[k] / 6 + r[k + 1] / 3);
  return 0;
}

double LinConstForceA2kj(int j, int k) {
  const int n = nGridSize;
  if (j < 1 || j > n || k < 1 || k > n) return 0;
  if (j == 1 && k == 1) return -0.5;
  if (j == n && k == n) return 0.5;
  if (j == k) return 0;
  if (j == k - 1) return 0.5;
  if (j == k + 1) return -0.5;
  return 0;
}

// ∫ P_i dr in cm, the unit of LinBkj and of the numerical masses of the external-loading cell.
double LinMass(int i) {
  DZ = (static_cast<double>(SimBottom) - SimMeniscus) / (nGridSize - 1);
  return (i == 1 || i == nGridSize) ? 0.5 * DZ : DZ;
}

// ---- external-loading cell ----------------------------------------------------------------

namespace {
// Both hats end above the constriction (or the oil fills it), so the channel is parallel.
bool ParallelPart(int i, int k) {
  if (oilvolume > ExtLoadCutVolume) return true;
  const int n = nGridSize;
  return i < n && k < n && Grid[i + 1] < ExtLoadOilCutR && Grid[k + 1] < ExtLoadOilCutR;
}
}  // namespace

double ExtLoadBkj(int i, int k) { return ParallelPart(i, k) ? LinBkj(i, k) : ExtLoadNumIntegrateBkj(i, k); }
double ExtLoadA1kj(int i, int k) {
  return ParallelPart(i, k) ? LinA1kj(i, k) : ExtLoadNumIntegrateA1kj(i, k);
}
double ExtLoadA2kj(int i, int k) {
  return ParallelPart(i, k) ? LinA2kj(i, k) : ExtLoadNumIntegrateA2kj(i, k);
}
double ExtLoadMass(int i) {
  if (oilvolume > ExtLoadCutVolume || (i < nGridSize && Grid[i + 1] < ExtLoadOilCutR))
    return LinMass(i);
  return ExtLoadNumIntegrateMass(i);
}
double ExtLoadNumIntegrateBkj(int i, int k) { return OverlapIntegral(i, k, SpecGeomBikFun); }
double ExtLoadNumIntegrateA1kj(int i, int k) { return OverlapIntegral(i, k, SpecGeomA1ikFun); }
double ExtLoadNumIntegrateA2kj(int i, int k) { return OverlapIntegral(i, k, SpecGeomA2ikFun); }
double ExtLoadNumIntegrateMass(int i) { return MassIntegral(i); }
