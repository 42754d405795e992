// Sensor-surface isotherms: the surface-binding drivers (A immobilised, the solution components
// at fixed free concentrations, closed forms), their adapters, and the surface-competition
// adapters, which read the free concentration of the surface-binding components through the
// calibration of each data set.
#include <cmath>

#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "isotherms/isothermcalc.h"
#include "isotherms/isotherms.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

// One solution composition: free B and C (mol/L, as given).
struct SurfPoint {
  double b, c;
};

// Runs `value` (a SurfPoint → y) over every data point and, outside fits, every dense-curve
// point, polling the keyboard per point. Columns the experiment lacks count as 0.
template <class Value>
void SurfaceLoop(CExperiment* x, bool withC, Value value) {
  auto at = [](float** col, int f, int c) -> double {
    return col && col[f] ? double(col[f][c]) : 0.0;
  };
  for (int f = 1; f <= x->NFILES; ++f) {
    for (int c = 1; c <= x->NDAT[f]; ++c) {
      if (WinKbHit()) BKBINTERRUPT = true;
      const SurfPoint p{at(x->ppCBData, f, c), withC ? at(x->ppCCData, f, c) : 0.0};
      x->ppAFit[f][c] = static_cast<float>(value(p));
    }
    if (bInOptimization || !x->PrettyNDAT || !x->ppPrettyFit || !x->ppPrettyFit[f]) continue;
    for (int c = 1; c <= x->PrettyNDAT[f]; ++c) {
      if (WinKbHit()) BKBINTERRUPT = true;
      const SurfPoint p{at(x->ppPrettyCBData, f, c), withC ? at(x->ppPrettyCCData, f, c) : 0.0};
      x->ppPrettyFit[f][c] = static_cast<float>(value(p));
    }
  }
}

}  // namespace

void SurfIsothermCalculateABC(CExperiment* pxp, double weightA, double weightB, double weightAB,
                              double weightincA, double weightincB) {
  const double Atot = pxp->xExtinctionCoeffA;
  const double K = std::pow(10.0, double(logHetKa));
  const double dA = std::fabs(IncompetentFractA), dB = std::fabs(IncompetentFractB);
  const bool full = IncompetentFractA == 0.0f && IncompetentFractB == 0.0f;
  SurfaceLoop(pxp, false, [&](const SurfPoint& p) {
    if (!(Atot > 0.0) || !(p.b > 0.0)) return weightA * std::fabs(Atot) + weightB * std::fabs(p.b);
    const double a = full ? Atot : (1.0 - dA) * Atot, b = full ? p.b : (1.0 - dB) * p.b;
    const double iA = full ? 0.0 : dA * Atot, iB = full ? 0.0 : dB * p.b;
    const double Kb = K * b;
    const double AB = Kb > 0.0 ? a * Kb / (1.0 + Kb) : 0.0;
    return weightA * (a - AB) + weightB * b + weightAB * AB + weightincA * iA + weightincB * iB;
  });
}

void SurfIsothermCalculateABC2Site(CExperiment* pxp, double weightA, double weightB,
                                   double weightAB, double weightABB, double weightincA,
                                   double weightincB) {
  const double Atot = pxp->xExtinctionCoeffA;
  const double K1 = std::pow(10.0, double(logHetKa));
  const bool macro = bHetABC2Site_compMACRO && pxp->bAllComponentCZero;
  const double K2 = K1 * std::pow(10.0, double(macro ? logCoopAB12 : logKa2Ka1ratio));
  const double dA = std::fabs(IncompetentFractA), dB = std::fabs(IncompetentFractB);
  const bool full = IncompetentFractA == 0.0f && IncompetentFractB == 0.0f;
  SurfaceLoop(pxp, false, [&](const SurfPoint& p) {
    if (!(Atot > 0.0) || !(p.b > 0.0)) return weightA * std::fabs(Atot) + weightB * std::fabs(p.b);
    const double a = full ? Atot : (1.0 - dA) * Atot, b = full ? p.b : (1.0 - dB) * p.b;
    const double iA = full ? 0.0 : dA * Atot, iB = full ? 0.0 : dB * p.b;
    const double D = 1.0 + K1 * b + K1 * K2 * b * b;
    const double AB = K1 * b * a / D, ABB = K1 * K2 * b * b * a / D;
    return weightA * (a - AB - ABB) + weightB * b + weightAB * AB + weightABB * ABB +
           weightincA * iA + weightincB * iB;
  });
}

// A binds B, C or both. A point with either ligand present is evaluated (C alone forms AC),
// and the full totals are taken only when no component has an incompetent fraction, so that
// every fraction, C's included, takes its share whenever it is set.
void SurfIsothermCalculateHetABCTriple(CExperiment* pxp, double weightA, double weightB,
                                       double weightC, double weightAB, double weightAC,
                                       double weightABC, double weightincA, double weightincB,
                                       double weightincC) {
  const double Atot = pxp->xExtinctionCoeffA;
  const double KAB = std::pow(10.0, double(logHetKa)), KAC = std::pow(10.0, double(logHetKAC));
  const double KABC = std::pow(10.0, double(logHetKa) + logHetKAC + logHetABCcoop);
  const double dA = std::fabs(IncompetentFractA), dB = std::fabs(IncompetentFractB),
               dC = std::fabs(IncompetentFractC);
  const bool full =
      IncompetentFractA == 0.0f && IncompetentFractB == 0.0f && IncompetentFractC == 0.0f;
  SurfaceLoop(pxp, true, [&](const SurfPoint& p) {
    if (!(Atot > 0.0) || !(p.b > 0.0 || p.c > 0.0))
      return weightA * std::fabs(Atot) + weightB * std::fabs(p.b) + weightC * std::fabs(p.c);
    const double cb = p.b > 0.0 ? p.b : 0.0, cc = p.c > 0.0 ? p.c : 0.0;
    const double a = full ? Atot : (1.0 - dA) * Atot, b = full ? cb : (1.0 - dB) * cb,
                 c = full ? cc : (1.0 - dC) * cc;
    const double iA = full ? 0.0 : dA * Atot, iB = full ? 0.0 : dB * cb,
                 iC = full ? 0.0 : dC * cc;
    const double D = 1.0 + KAB * b + KAC * c + KABC * b * c;
    const double AB = KAB * b * a / D, AC = KAC * c * a / D, ABC = KABC * b * c * a / D;
    return weightA * (a - AB - AC - ABC) + weightB * b + weightC * c + weightAB * AB +
           weightAC * AC + weightABC * ABC + weightincA * iA + weightincB * iB + weightincC * iC;
  });
}

// ---- surface binding: only bound material gives signal ----

void SURFBINDCalcABC(CExperiment* x) {
  SurfIsothermCalculateABC(x, 0, 0, x->xExtinctionCoeffB, 0, 0);
}

void SURFBINDCalcABC2Site(CExperiment* x) {
  const double eB = x->xExtinctionCoeffB;
  SurfIsothermCalculateABC2Site(x, 0, 0, eB, 2.0 * eB, 0, 0);
}

void SURFBINDCalcHetABCTriple(CExperiment* x) {
  const double eB = x->xExtinctionCoeffB, eC = x->xExtinctionCoeffC;
  SurfIsothermCalculateHetABCTriple(x, 0, 0, 0, eB, eC, eB + eC, 0, 0, 0);
}

void SURFBINDCalcABC2Site_compMACRO_compAllCZero(CExperiment* x) { SURFBINDCalcABC2Site(x); }

// ---- surface competition ----

namespace {

// The driver of the model with the surface-binding weights (free X, a homodimer of X and the
// incompetent part of X bX; complexes of more than one component 0), then every value turned
// into the sensor signal by the data set's calibration; the dense curve only outside fits.
// The driver's amplitude of a homodimer already carries both molecules (signal coefficient
// 2εX), so its weight is bX: the sum is the free X in monomer units, never more than X's total.
void RunSurfaceCompetition(CExperiment* x, IsoModelId id) {
  const IsoModel m = DescribeIsoModel(id);
  const double b[4] = {x->SurfCompBindFreeA ? 1.0 : 0.0, x->SurfCompBindFreeB ? 1.0 : 0.0,
                       x->SurfCompBindFreeC ? 1.0 : 0.0, 0.0};
  double w[kIsoMaxSpecies] = {}, winc[4] = {}, kc[4] = {};
  for (int k = 0; k < m.nspec; ++k) {
    int kinds = 0, only = -1;
    for (int j = 0; j < m.ncomp; ++j)
      if (m.n[k][j] > 0.0) {
        ++kinds;
        only = j;
      }
    w[k] = kinds == 1 ? b[only] : 0.0;
  }
  for (int j = 0; j < m.ncomp; ++j) winc[j] = b[j];
  RunIsothermDriver(id, x, w, winc, kc);
  for (int f = 1; f <= x->NFILES; ++f) {
    for (int c = 1; c <= x->NDAT[f]; ++c)
      x->ppAFit[f][c] = x->TransposeConcToSignal(f, x->ppAFit[f][c]);
    if (bInOptimization || !x->PrettyNDAT || !x->ppPrettyFit || !x->ppPrettyFit[f]) continue;
    for (int c = 1; c <= x->PrettyNDAT[f]; ++c)
      x->ppPrettyFit[f][c] = x->TransposeConcToSignal(f, x->ppPrettyFit[f][c]);
  }
}

}  // namespace

void SPRSurfCompCalcABC(CExperiment* x) { RunSurfaceCompetition(x, IsoModelId::ABC); }
void SPRSurfCompCalcABC2Site(CExperiment* x) { RunSurfaceCompetition(x, IsoModelId::ABC2Site); }
void SPRSurfCompCalcABC2Site_indep(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::ABC2Site_indep);
}
void SPRSurfCompCalcABTrimer(CExperiment* x) { RunSurfaceCompetition(x, IsoModelId::ABTrimer); }
void SPRSurfCompCalcAABC2Site(CExperiment* x) { RunSurfaceCompetition(x, IsoModelId::AABC2Site); }
void SPRSurfCompCalcAABBCC2Site(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::AABBCC2Site);
}
void SPRSurfCompCalcAABBCCHomoHetero(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::AABBCCHomoHetero);
}
void SPRSurfCompCalcHetABCTriple(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::HetABCTriple);
}
void SPRSurfCompCalcHetABC_comp(CExperiment* x) { RunSurfaceCompetition(x, IsoModelId::ABC_comp); }
void SPRSurfCompCalcHetABBCTriple(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::HetABBCTriple);
}
void SPRSurfCompCalcHetABBCCTriple(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::HetABBCCTriple);
}
void SPRSurfCompCalcABC2Site_comp(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::ABC2Site_comp);
}
void SPRSurfCompCalcABC2Site_compMACRO(CExperiment* x) {
  RunSurfaceCompetition(x, IsoModelId::ABC2Site_compMACRO);
}
