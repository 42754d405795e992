// Mass conservation of A + B hetero-association: one complex (closed form), two and three B
// sites (searches on free A or free B with warm-start brackets), two distinguishable sites.
#include <algorithm>
#include <cmath>

#include "models/massactionimpl.h"

constinit thread_local double mbatot = 0, mbbtot = 0, mbna = 0, mbnb = 0;
constinit thread_local double mbK1mab = 0, mbK2K1mabb = 0, mbK3K2K1mabbb = 0;
constinit thread_local double mbNb = 0, mbnKABBA = 0, mbnKBAB = 0, mbfreeb = 0;

using namespace massaction_detail;

double massaction_detail::PositiveQuadraticRoot(double k, double p, double t) {
  if (k == 0.0) return p > 0.0 ? t / p : 0.0;
  double disc = std::sqrt(p * p + 4.0 * k * t);
  return p >= 0.0 ? 2.0 * t / (p + disc) : (disc - p) / (2.0 * k);
}

namespace {

// Free B from the B balance of the ABB model at free A x: Nb·b + Ka·Nc·x·b + 2·K2'·x·b² = Btot.
double FreeBOfABB(double x) {
  double w = x * mbK1mab + mbnb;
  return PositiveQuadraticRoot(2.0 * x * mbK2K1mabb, w, mbbtot);
}

// Bracket search from a warm start: widen [x0, x1] by factor 2 (or 0.5 when the defect grows
// that way) until it holds a sign change; after 100 steps flag MCABBExtError. Returns false
// when the widening failed.
bool WidenWarmBracket(double (*f)(double), double& x0, double& x1) {
  double f0 = f(x0), f1 = f(x1);
  MCABBcounttrials = 0;
  MCABBExtError = false;
  double factor = ((f0 > 0 && f1 > f0) || (f0 < 0 && f1 < f0)) ? 0.5 : 2.0;
  while (f1 * f0 > 0.0) {
    x0 = x1;
    x1 *= factor;
    f1 = f(x1);
    if (++MCABBcounttrials > 100) {
      MCABBExtError = true;
      return false;
    }
  }
  return true;
}

// Free A of ABB and AB1B2: the warm start from MCABBInitial with the caller's absolute
// precision, or the plain bracket [0, Atot/Na] refined to relative precision.
double SearchFreeA(double (*f)(double), double ctota, double Na) {
  if (bMCABBExtControl) {
    double x0 = MCABBInitial;
    double x1 = MCABBInitial != 0.0 ? 2.0 * MCABBInitial : 0.01 * ctota / Na;
    if (!WidenWarmBracket(f, x0, x1)) {
      x0 = 0.0;
      x1 = ctota / Na;
    }
    return zbrenthiprec(f, x0, x1, MCABBPrecision);
  }
  return zbrentrelative(f, 0.0, ctota / Na, kSearchTol * ctota);
}

}  // namespace

bool MassConservationABC(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                         double* na, double* nb, double* nc, double ctota, double ctotb,
                         double Ka, double eqsigma, double buoyMa, double buoyMb,
                         double refradius, double meniscus, double bottom) {
  double Na = Factor(centerpiece, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Nb = Factor(centerpiece, eqsigma, buoyMb, refradius, meniscus, bottom);
  double Nc = Factor(centerpiece, eqsigma, buoyMa + buoyMb, refradius, meniscus, bottom);
  *na = Na;
  *nb = Nb;
  *nc = Nc;
  bool valid = ctota >= 0.0 && ctotb >= 0.0 && Ka >= 0.0;
  if (ctota <= 0.0 && ctotb <= 0.0) {
    *ca = *cb = *cab = 0.0;
    return valid;
  }
  if (ctota <= 1e-20) {
    *ca = 0.0;
    *cb = ctotb / Nb;
    *cab = 0.0;
    return valid;
  }
  if (ctotb <= 1e-20) {
    *ca = ctota / Na;
    *cb = 0.0;
    *cab = 0.0;
    return valid;
  }
  if (1e-15 / ctota > Ka && 1e-15 / ctotb > Ka) {  // binding negligible at both totals
    *ca = ctota / Na;
    *cb = ctotb / Nb;
    *cab = 0.0;
    return valid;
  }
  // With u = Na·a and v = Nb·b (cell amounts of free A and B) and k = Ka·Nc/(Na·Nb) the
  // balances are u + k·u·v = Atot and v + k·u·v = Btot; each of u and v is the positive root
  // of its own quadratic, taken in the form that does not cancel at strong binding.
  double k = Ka * Nc / (Na * Nb);
  double u = PositiveQuadraticRoot(k, 1.0 + k * (ctotb - ctota), ctota);
  double v = PositiveQuadraticRoot(k, 1.0 + k * (ctota - ctotb), ctotb);
  *ca = u / Na;
  *cb = v / Nb;
  *cab = Ka * *ca * *cb;
  double resa = Na * *ca + Nc * *cab - ctota;
  double resb = Nb * *cb + Nc * *cab - ctotb;
  return std::isfinite(*cab) && std::fabs(resa) <= 1e-8 * ctota && std::fabs(resb) <= 1e-8 * ctotb;
}

double MassImbalanceABB(double x) {
  if (x <= 0.0) return -mbatot;
  double b = FreeBOfABB(x);
  return mbna * x + mbK1mab * x * b + mbK2K1mabb * x * b * b - mbatot;
}

bool MassConservationABB(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                         double* cabb, double* na, double* nb, double* nc, double* nabb,
                         double ctota, double ctotb, double Ka, double Ka2, double eqsigma,
                         double buoyMa, double buoyMb, double refradius, double meniscus,
                         double bottom) {
  double Nabb = Factor(centerpiece, eqsigma, buoyMa + 2.0 * buoyMb, refradius, meniscus, bottom);
  *nabb = Nabb;
  if (Ka2 * ctotb < 1e-8) {
    *cabb = 0.0;
    return MassConservationABC(centerpiece, ca, cb, cab, na, nb, nc, ctota, ctotb, Ka, eqsigma,
                               buoyMa, buoyMb, refradius, meniscus, bottom);
  }
  double Na = Factor(centerpiece, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Nb = Factor(centerpiece, eqsigma, buoyMb, refradius, meniscus, bottom);
  double Nc = Factor(centerpiece, eqsigma, buoyMa + buoyMb, refradius, meniscus, bottom);
  *na = Na;
  *nb = Nb;
  *nc = Nc;
  if (ctota <= 0.0 || ctotb <= 0.0 || Ka == 0.0) {
    *ca = ctota > 0.0 ? ctota / Na : 0.0;
    *cb = ctotb > 0.0 ? ctotb / Nb : 0.0;
    *cab = *cabb = 0.0;
    return ctota >= 0.0 && ctotb >= 0.0;
  }
  mbatot = ctota;
  mbbtot = ctotb;
  mbna = Na;
  mbnb = Nb;
  mbK1mab = Ka * Nc;
  mbK2K1mabb = Ka * Ka2 * Nabb;
  double a = SearchFreeA(MassImbalanceABB, ctota, Na);
  double b = a > 0.0 ? FreeBOfABB(a) : ctotb / Nb;
  *ca = a;
  *cb = b;
  *cab = Ka * a * b;
  *cabb = Ka * Ka2 * a * b * b;
  return std::fabs(MassImbalanceABB(a)) < kSuccessTol * ctota;
}

namespace {
// Free A of the trimer model at free B y, from the A balance.
double FreeAOfABBB(double y) {
  return mbatot / (mbna + y * (mbK1mab + y * (mbK2K1mabb + y * mbK3K2K1mabbb)));
}
}  // namespace

double MassImbalanceABBB(double y) {
  if (y <= 0.0) return mbbtot;
  double a = FreeAOfABBB(y);
  return mbbtot - (mbnb * y + a * y * (mbK1mab + y * (2.0 * mbK2K1mabb + 3.0 * y * mbK3K2K1mabbb)));
}

bool MassConservationABTrimer(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                              double* cabb, double* cabbb, double* na, double* nb, double* nc,
                              double* nabb, double* nabbb, double ctota, double ctotb, double Ka,
                              double Ka2, double Ka3, double eqsigma, double buoyMa,
                              double buoyMb, double refradius, double meniscus, double bottom) {
  double Nabbb = Factor(centerpiece, eqsigma, buoyMa + 3.0 * buoyMb, refradius, meniscus, bottom);
  *nabbb = Nabbb;
  if (Ka3 * ctotb < 1e-8) {
    *cabbb = 0.0;
    return MassConservationABB(centerpiece, ca, cb, cab, cabb, na, nb, nc, nabb, ctota, ctotb, Ka,
                               Ka2, eqsigma, buoyMa, buoyMb, refradius, meniscus, bottom);
  }
  double Na = Factor(centerpiece, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Nb = Factor(centerpiece, eqsigma, buoyMb, refradius, meniscus, bottom);
  double Nc = Factor(centerpiece, eqsigma, buoyMa + buoyMb, refradius, meniscus, bottom);
  double Nabb = Factor(centerpiece, eqsigma, buoyMa + 2.0 * buoyMb, refradius, meniscus, bottom);
  *na = Na;
  *nb = Nb;
  *nc = Nc;
  *nabb = Nabb;
  if (ctota <= 0.0 || ctotb <= 0.0 || Ka == 0.0) {
    *ca = ctota > 0.0 ? ctota / Na : 0.0;
    *cb = ctotb > 0.0 ? ctotb / Nb : 0.0;
    *cab = *cabb = *cabbb = 0.0;
    return ctota >= 0.0 && ctotb >= 0.0;
  }
  // Starting value of free B: warm start, or three independent sites of affinity Ka.
  double y0;
  if (bMCABBExtControl && MCABBInitial != 0.0) {
    y0 = MCABBInitial;
  } else {
    double a3, b3, ab3, n1, n2, n3;
    MassConservationABC(centerpiece, &a3, &b3, &ab3, &n1, &n2, &n3, 3.0 * ctota, ctotb, Ka,
                        eqsigma, buoyMa, buoyMb, refradius, meniscus, bottom);
    y0 = b3;
  }
  if (!(y0 > 0.0) || !std::isfinite(y0)) y0 = ctotb / Nb;
  mbatot = ctota;
  mbbtot = ctotb;
  mbna = Na;
  mbnb = Nb;
  mbK1mab = Ka * Nc;
  mbK2K1mabb = Ka * Ka2 * Nabb;
  mbK3K2K1mabbb = Ka * Ka2 * Ka3 * Nabbb;
  double b;
  double g0 = MassImbalanceABBB(y0);
  if (std::fabs(g0) <= kSuccessTol * ctotb) {
    b = y0;
  } else {
    double factor = g0 > 0.0 ? 2.0 : 0.5;
    double y1 = y0 * factor, g1 = MassImbalanceABBB(y1);
    MCABBcounttrials = 0;
    MCABBExtError = false;
    while (g1 * g0 > 0.0) {
      y0 = y1;
      g0 = g1;
      y1 *= factor;
      g1 = MassImbalanceABBB(y1);
      if (++MCABBcounttrials > 100) {
        MCABBExtError = true;
        break;
      }
    }
    double lo = MCABBExtError ? 0.0 : std::min(y0, y1);
    double hi = MCABBExtError ? ctotb / Nb : std::max(y0, y1);
    if (bMCABBExtControl)
      b = zbrenthiprec(MassImbalanceABBB, lo, hi, MCABBPrecision);
    else  // free B may lie many decades below any absolute tolerance
      b = zbrentrelative(MassImbalanceABBB, lo, hi, kSearchTol * hi);
  }
  double a = FreeAOfABBB(b);
  *ca = a;
  *cb = b;
  *cab = Ka * a * b;
  *cabb = Ka * Ka2 * a * b * b;
  *cabbb = Ka * Ka2 * Ka3 * a * b * b * b;
  return std::fabs(MassImbalanceABBB(b)) < kSuccessTol * ctotb;
}

namespace {
// Free B of AB1B2 at free A x: Nb·b + (KAB·Nab + KBA·Nba)·x·b + 2·K''·x·b² = Btot; the
// linear limit b = Btot/w when KBAB = 0.
double FreeBOfAB1B2(double x) {
  double w = mbNb + mbnKABBA * x;
  return PositiveQuadraticRoot(2.0 * x * mbnKBAB, w, mbbtot);
}
}  // namespace

double MassImbalanceAB1B2(double x) {
  if (x <= 0.0) return -mbatot;
  double b = FreeBOfAB1B2(x);
  mbfreeb = b;
  return mbna * x + mbnKABBA * x * b + mbnKBAB * x * b * b - mbatot;
}

bool MassConservationAB1B2(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                           double* cba, double* cbab, double* na, double* nb, double* nab,
                           double* nba, double* nbab, double ctota, double ctotb, double KAB,
                           double KBA, double KBAB, double eqsigma, double buoyMa,
                           double buoyMb, double refradius, double meniscus, double bottom) {
  double Na = Factor(centerpiece, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Nb = Factor(centerpiece, eqsigma, buoyMb, refradius, meniscus, bottom);
  double Nab = Factor(centerpiece, eqsigma, buoyMa + buoyMb, refradius, meniscus, bottom);
  double Nbab = Factor(centerpiece, eqsigma, buoyMa + 2.0 * buoyMb, refradius, meniscus, bottom);
  *na = Na;
  *nb = Nb;
  *nab = *nba = Nab;
  *nbab = Nbab;
  if (ctota <= 0.0 || ctotb <= 0.0) {
    *ca = ctota > 0.0 ? ctota / Na : 0.0;
    *cb = ctotb > 0.0 ? ctotb / Nb : 0.0;
    *cab = *cba = *cbab = 0.0;
    return ctota >= 0.0 && ctotb >= 0.0;
  }
  if (KBAB == 0.0 && KAB == 0.0) {
    *cbab = *cab = 0.0;
    return MassConservationABC(centerpiece, ca, cb, cba, na, nb, nba, ctota, ctotb, KBA, eqsigma,
                               buoyMa, buoyMb, refradius, meniscus, bottom);
  }
  if (KBAB == 0.0 && KBA == 0.0) {
    *cbab = *cba = 0.0;
    return MassConservationABC(centerpiece, ca, cb, cab, na, nb, nba, ctota, ctotb, KAB, eqsigma,
                               buoyMa, buoyMb, refradius, meniscus, bottom);
  }
  mbatot = ctota;
  mbbtot = ctotb;
  mbna = Na;
  mbNb = Nb;
  mbnKABBA = KAB * Nab + KBA * Nab;
  mbnKBAB = KBAB * Nbab;
  double a = SearchFreeA(MassImbalanceAB1B2, ctota, Na);
  double b = a > 0.0 ? FreeBOfAB1B2(a) : ctotb / Nb;
  mbfreeb = b;
  *ca = a;
  *cb = b;
  *cab = KAB * a * b;
  *cba = KBA * a * b;
  *cbab = KBAB * a * b * b;
  return std::fabs(MassImbalanceAB1B2(a)) < kSuccessTol * ctota;
}
