// The quaternary ring isotherms: the ring driver with its sw adapter, and the two s-window
// isotherms, which evaluate the ring's table with the general sw-limits routine.
#include <cmath>
#include <cstdio>

#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "isotherms/isothermflags.h"
#include "isotherms/isothermring.h"
#include "isotherms/isotherms.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "models/ring.h"
#include "parameters/globalparams.h"

int MALQuadErrorCount = 0;
int MALQuadMaxErrorCount = 10;

namespace {

constexpr int kRingSpecies = 13;

// Warned once per command that the A-invisible switch has no meaning for the ring.
bool bRingAInvisibleWarned = false;

// Components of each species, in the ring order A, B, C, D, AB, BC, CD, DA, ABC, BCD, CDA, DAB,
// ABCD.
constexpr int kRingStoich[kRingSpecies][4] = {
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1},
    {1, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}};

// The nine overall constants AB, BC, CD, DA, ABC, BCD, CDA, DAB, ABCD (L/mol to the power of
// the number of components less one).
struct RingConstants {
  double K[9];
};

RingConstants CurrentRingConstants() {
  const double ab = logHetKa, bc = logHetKBC, cd = logHetKCD, da = logHetKDA;
  RingConstants r;
  r.K[0] = std::pow(10.0, ab);
  r.K[1] = std::pow(10.0, bc);
  r.K[2] = std::pow(10.0, cd);
  r.K[3] = std::pow(10.0, da);
  r.K[4] = std::pow(10.0, ab + bc + logHetABCcoop);
  r.K[5] = std::pow(10.0, bc + cd + logHetBCDcoop);
  r.K[6] = std::pow(10.0, cd + da + logHetCDAcoop);
  r.K[7] = std::pow(10.0, da + ab + logHetDABcoop);
  r.K[8] = bABCDEnergyTot
               ? std::pow(10.0, double(logHetABCDcoop))
               : std::pow(10.0, ab + bc + cd + da + logHetABCcoop + logHetBCDcoop +
                                    logHetCDAcoop + logHetDABcoop + logHetABCDcoop);
  return r;
}

// Stored s-values (S) of the thirteen species.
void RingStoredSValues(double* s) {
  const float v[kRingSpecies] = {SHetA,  SHetB,   SHetC,   SHetD,   SHetAB,  SHetBC,  SHetCD,
                                 SHetDA, SHetABC, SHetBCD, SHetCDA, SHetDAB, SHetABCD};
  for (int k = 0; k < kRingSpecies; ++k) s[k] = v[k];
}

// Solves one point; the first point of a loop has no guess.
bool SolveRing(const RingConstants& r, const double* tot, const double* guess, bool first,
               double* c) {
  const double* K = r.K;
  if (first)
    return MassConservationQuadABCD(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                    &c[9], &c[10], &c[11], &c[12], tot[0], tot[1], tot[2], tot[3],
                                    K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7], K[8]);
  return MassConservationQuadABCDwguess(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                        &c[8], &c[9], &c[10], &c[11], &c[12], tot[0], tot[1],
                                        tot[2], tot[3], K[0], K[1], K[2], K[3], K[4], K[5], K[6],
                                        K[7], K[8], guess[0], guess[1], guess[2], guess[3]);
}

void ReportRingFailure() {
  if (bInOptimization)
    CountedErrorMessage(&MALQuadErrorCount, MALQuadMaxErrorCount,
                        "errors in Mass Conservation Quad ABCD");
  else
    CountedErrorMessage(&MALQuadErrorCount, MALQuadMaxErrorCount,
                        "error in Mass Conservation Quad ABCD");
}

}  // namespace

void ResetRingIsothermRunState() { bRingAInvisibleWarned = false; }

void IsothermCalculateQuadABCD(CExperiment* pxp, double weightA, double weightB, double weightC,
                               double weightD, double weightAB, double weightBC, double weightCD,
                               double weightDA, double weightABC, double weightBCD,
                               double weightCDA, double weightDAB, double weightABCD,
                               double weightincA, double weightincB, double weightincC,
                               double weightincD, double concdepfactA, double concdepfactB,
                               double concdepfactC, double concdepfactD) {
  CExperiment* x = pxp;
  if (SimSwAInvisible) {
    // Every ring species carries A's neighbours as well as A: there is no molar average over
    // "the species without A" to form. The fit stays 0 and the user is told why, once.
    if (!bRingAInvisibleWarned) {
      bRingAInvisibleWarned = true;
      char text[256];
      std::snprintf(text, sizeof text,
                    "isotherm #%d: the switch 'A invisible' does not apply to the quaternary ring "
                    "model - fit set to 0",
                    x->iExperimentNumber);
      ErrorMessage(text, 0);
    }
    ZeroIsothermFit(x);
    return;
  }
  IsoFlagGuard mc(bMCForIsotherm, true);
  const double w[kRingSpecies] = {weightA,  weightB,   weightC,   weightD,   weightAB,
                                  weightBC, weightCD,  weightDA,  weightABC, weightBCD,
                                  weightCDA, weightDAB, weightABCD};
  const double winc[4] = {weightincA, weightincB, weightincC, weightincD};
  const double kc[4] = {concdepfactA, concdepfactB, concdepfactC, concdepfactD};
  const RingConstants K = CurrentRingConstants();
  const float fract[4] = {IncompetentFractA, IncompetentFractB, IncompetentFractC,
                          IncompetentFractD};
  const double corrG[4] = {CtotHetACorrection, CtotHetBCorrection, CtotHetCCorrection,
                           CtotHetDCorrection};
  const double eps[4] = {x->xExtinctionCoeffA, x->xExtinctionCoeffB, x->xExtinctionCoeffC,
                         x->xExtinctionCoeffD};
  const double S = double(x->Pathlength) * x->xConcentrationFactor;
  double d[4], corr[4], epsK[kRingSpecies];
  bool allZero = true;
  for (int j = 0; j < 4; ++j) {
    d[j] = std::fabs(fract[j]);
    corr[j] = x->bConcCorrectionLocalAllowed ? corrG[j] : 1.0;
    allZero = allZero && fract[j] == 0.0f;
  }
  for (int k = 0; k < kRingSpecies; ++k) {
    epsK[k] = 0.0;
    for (int j = 0; j < 4; ++j) epsK[k] += kRingStoich[k][j] * eps[j];
  }
  const bool swLimits = x->DataType == SWLIMITSISOTHERM;

  auto loop = [&](int n, float** const* cols, int f, float* out) {
    double guess[4] = {0, 0, 0, 0};
    for (int p = 1; p <= n; ++p) {
      if (WinKbHit()) BKBINTERRUPT = true;
      double ctot[4], tot[4], inc[4], c[kRingSpecies];
      for (int j = 0; j < 4; ++j) {
        ctot[j] = cols[j] && cols[j][f] ? corr[j] * cols[j][f][p] : 0.0;
        tot[j] = allZero ? ctot[j] : (1.0 - d[j]) * ctot[j];
        inc[j] = allZero ? 0.0 : d[j] * ctot[j];
      }
      const bool ok = SolveRing(K, tot, guess, p == 1, c);
      for (int j = 0; j < 4; ++j) guess[j] = c[j];
      if (!ok) ReportRingFailure();

      double T = 0.0, sum = 0.0;
      for (int j = 0; j < 4; ++j) T += S * eps[j] * ctot[j];
      if (swLimits) T = 0.0;
      for (int k = 0; k < kRingSpecies; ++k) {
        const double a = S * epsK[k] * c[k];
        if (swLimits && w[k] > 0.0) T += a;
        sum += a * w[k];
      }
      for (int j = 0; j < 4; ++j) {
        const double a = S * eps[j] * inc[j];
        if (swLimits && winc[j] > 0.0) T += a;
        sum += a * winc[j];
      }
      // Without signal there is nothing to average: 0, as in the window isotherms.
      double y = 0.0;
      if (T != 0.0) {
        y = sum / T;
        if (!swLimits) {
          double cd = 0.0;
          for (int j = 0; j < 4; ++j) cd += kc[j] * ctot[j];
          y /= 1.0 + cd;
        }
      }
      out[p] = static_cast<float>(y);
    }
  };

  float** const cols[4] = {x->ppCAData, x->ppCBData, x->ppCCData, x->ppCDData};
  float** const pcols[4] = {x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData,
                            x->ppPrettyCDData};
  for (int f = 1; f <= x->NFILES; ++f) {
    loop(x->NDAT[f], cols, f, x->ppAFit[f]);
    if (bInOptimization || !x->PrettyNDAT || !x->ppPrettyFit || !x->ppPrettyFit[f]) continue;
    loop(x->PrettyNDAT[f], pcols, f, x->ppPrettyFit[f]);
  }
}

// The sw adapter: s-values at the experiment's conditions; an sw-limits isotherm keeps only the
// species whose stored s-value lies in its window, both bounds included.
void SwIsothermCalculateQuadABCD(CExperiment* x) {
  const double f = IsothermBufferFactor(x);
  double s[kRingSpecies];
  RingStoredSValues(s);
  const bool window = x->DataType == SWLIMITSISOTHERM;
  const double smin = x->SWLIMITSISOTHERMsmin, smax = x->SWLIMITSISOTHERMsmax;
  auto weight = [&](double stored) {
    return window && !(stored >= smin && stored <= smax) ? 0.0 : f * stored;
  };
  double w[kRingSpecies];
  for (int k = 0; k < kRingSpecies; ++k) w[k] = weight(s[k]);
  IsothermCalculateQuadABCD(x, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10],
                            w[11], w[12], w[0], w[1], w[2], w[3], 0, 0, 0, 0);
}

namespace {

// The ring as a model table (s-values at the experiment's conditions, quench factors 1) for
// the s-window isotherm.
void RunRingWindow(CExperiment* x) {
  SwLimitsModelTable t;
  t.ncomps = 4;
  t.nspecs = kRingSpecies;
  t.s = dvector(1, kRingSpecies);
  t.K = dvector(1, kRingSpecies);
  t.q = dvector(1, kRingSpecies);
  t.N = dmatrix(1, 4, 1, kRingSpecies);
  const RingConstants r = CurrentRingConstants();
  const double* K = r.K;
  MakeQuadABCDModel(4, kRingSpecies, t.K, t.N, K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7],
                    K[8]);
  double s[kRingSpecies];
  RingStoredSValues(s);
  const double g = IsothermBufferFactor(x);
  for (int k = 1; k <= kRingSpecies; ++k) {
    t.s[k] = s[k - 1] * g;
    t.q[k] = 1.0;
  }
  SwLimitsIsothermCalculateTable(x, t);
  free_dmatrix(t.N, 1, 4, 1, kRingSpecies);
  free_dvector(t.q, 1, kRingSpecies);
  free_dvector(t.K, 1, kRingSpecies);
  free_dvector(t.s, 1, kRingSpecies);
}

}  // namespace

// The slow limit reads the experiment's SWLIMITSISOTHERMslow; the ring's two window isotherms
// are chosen by the caller, so each states its limit for the call.
void SignalSlowIsothermCalculateQuadABCD(CExperiment* x) {
  IsoFlagGuard slow(x->SWLIMITSISOTHERMslow, true);
  RunRingWindow(x);
}

void SwFastIsothermCalculateQuadABCD(CExperiment* x) {
  IsoFlagGuard fast(x->SWLIMITSISOTHERMslow, false);
  RunRingWindow(x);
}

void SignalFastIsothermCalculateQuadABCD(CExperiment* x) { SwFastIsothermCalculateQuadABCD(x); }
