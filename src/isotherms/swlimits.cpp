// The sw-limits isotherm: the signal-weighted s-value (or the signal) found between two
// s-limits, for slow interconversion (species sediment by themselves) or for rapid reactions
// (the boundaries of the general effective particle theory, each with its co-migrating
// species). Works on the generic table form of the model.
#include <vector>

#include "evaluation/velkstoich.h"
#include "experiments/xperimnt.h"
#include "isotherms/isothermflags.h"
#include "isotherms/isotherms.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "models/eptcache.h"
#include "models/generalept.h"
#include "models/generalmal.h"
#include "parameters/globalparams.h"

namespace {

// Work tables of one pass over npoints compositions.
struct Pass {
  int np, nc, ns;
  double** tot;
  double** inc;
  double** slowSpecies;   // slow limit
  double** bvel;   // rapid limit
  int** bdom;
  float*** comp;
  float*** specpat;
  float*** comig;
  Pass(int npoints, int ncomps, int nspecs) : np(npoints), nc(ncomps), ns(nspecs) {
    const int n = np > 0 ? np : 1;
    tot = dmatrix(1, n, 1, nc);
    inc = dmatrix(1, n, 1, nc);
    slowSpecies = dmatrix(1, n, 1, ns);
    bvel = dmatrix(1, n, 1, nc);
    bdom = imatrix(1, n, 1, nc);
    comp = f3tensor(1, n, 1, nc, 1, nc);
    specpat = f3tensor(1, n, 1, nc, 1, ns);
    comig = f3tensor(1, n, 1, nc, 1, ns);
    for (int p = 1; p <= n; ++p) {
      for (int k = 1; k <= ns; ++k) slowSpecies[p][k] = 0.0;
      for (int b = 1; b <= nc; ++b) {
        bvel[p][b] = 0.0;
        for (int k = 1; k <= ns; ++k) comig[p][b][k] = 0.0f;
      }
    }
  }
  ~Pass() {
    const int n = np > 0 ? np : 1;
    free_f3tensor(comig, 1, n, 1, nc, 1, ns);
    free_f3tensor(specpat, 1, n, 1, nc, 1, ns);
    free_f3tensor(comp, 1, n, 1, nc, 1, nc);
    free_imatrix(bdom, 1, n, 1, nc);
    free_dmatrix(bvel, 1, n, 1, nc);
    free_dmatrix(slowSpecies, 1, n, 1, ns);
    free_dmatrix(inc, 1, n, 1, nc);
    free_dmatrix(tot, 1, n, 1, nc);
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
};

}  // namespace

void SwLimitsIsothermCalculateTable(CExperiment* x, const SwLimitsModelTable& t) {
  const int nc = t.ncomps, ns = t.nspecs;
  if (nc < 1 || nc > 4 || ns < nc) return;
  double smin = -1e10, smax = 1e10;
  if (x->DataType == SWLIMITSISOTHERM) {
    smin = x->SWLIMITSISOTHERMsmin;
    smax = x->SWLIMITSISOTHERMsmax;
  }
  const bool slow = x->SWLIMITSISOTHERMslow, signalIso = x->SWLIMITSISOTHERMsignaliso;
  const double fract[4] = {IncompetentFractA, IncompetentFractB, IncompetentFractC,
                           IncompetentFractD};
  const double corrG[4] = {CtotHetACorrection, CtotHetBCorrection, CtotHetCCorrection,
                           CtotHetDCorrection};
  const double epsC[4] = {x->xExtinctionCoeffA, x->xExtinctionCoeffB, x->xExtinctionCoeffC,
                          x->xExtinctionCoeffD};
  const double S = double(x->Pathlength) * x->xConcentrationFactor;
  double d[5], corr[5], e[5];
  for (int j = 1; j <= nc; ++j) {
    d[j] = fract[j - 1] < 0 ? -fract[j - 1] : fract[j - 1];
    corr[j] = x->bConcCorrectionLocalAllowed ? corrG[j - 1] : 1.0;
    e[j] = epsC[j - 1] * S;
  }
  float** cols[4] = {x->ppCAData, x->ppCBData, x->ppCCData, x->ppCDData};
  float** pcols[4] = {x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData, x->ppPrettyCDData};
  auto inside = [&](double s) { return s > smin && s < smax; };

  bool malOK = true;  // stays false for the rest of the call once a solve fails
  std::vector<double> guess(ns + 1), species(ns + 1), totals(nc + 1), target(nc + 1);

  auto runPass = [&](int np, float* const* colset, float* out, bool pretty) {
    Pass P(np, nc, ns);
    bool haveGuess = false;
    for (int p = 1; p <= np; ++p) {
      if (!pretty && WinKbHit()) BKBINTERRUPT = true;
      for (int j = 1; j <= nc; ++j) {
        const double ctot = corr[j] * colset[j - 1][p];
        P.tot[p][j] = (1.0 - d[j]) * ctot;
        P.inc[p][j] = d[j] * ctot;
      }
      if (slow && malOK) {
        for (int j = 1; j <= nc; ++j) target[j] = P.tot[p][j];
        const bool ok = GeneralMassActionLaw(nc, ns, t.K, t.N, species.data(), totals.data(),
                                             target.data(), haveGuess ? guess.data() : nullptr,
                                             true);
        if (!ok) {
          malOK = false;
        } else {
          for (int k = 1; k <= ns; ++k) P.slowSpecies[p][k] = guess[k] = species[k];
          haveGuess = true;
        }
      }
    }
    bool eptOK = true;
    if (!slow) {
      bEPTCheckPretty = pretty;
      eptOK = CalculateEPTPatternIsotherm(nc, ns, np, P.tot, t.K, t.s, t.N, P.bvel, P.bdom, P.comp,
                                          P.specpat, P.comig);
    }
    for (int p = 1; p <= np; ++p) {
      double vel = 0.0, sig = 0.0;
      for (int j = 1; j <= nc; ++j)
        if (inside(t.s[j])) {
          const double xj = P.inc[p][j] * e[j] * t.q[j];
          sig += xj;
          vel += xj * t.s[j];
        }
      for (int k = 1; k <= ns; ++k) {
        double eps = 0.0;
        for (int j = 1; j <= nc; ++j) eps += t.N[j][k] * e[j];
        eps *= t.q[k];
        if (slow) {
          if (!inside(t.s[k])) continue;
          sig += P.slowSpecies[p][k] * eps;
          vel += P.slowSpecies[p][k] * eps * t.s[k];
        } else {
          for (int b = 1; b <= nc; ++b) {
            if (!inside(P.bvel[p][b])) continue;
            sig += P.comig[p][b][k] * eps;
            vel += P.comig[p][b][k] * eps * P.bvel[p][b];
          }
        }
      }
      double sw = sig > 0.0 ? vel / sig : 0.0;
      if (!malOK || !eptOK) sig = sw = 0.0;
      out[p] = static_cast<float>(signalIso ? sig : sw);
    }
  };

  for (int j = 0; j < nc; ++j)
    if (!cols[j]) return;  // the data lack a component of the model

  // Rapid limit: the boundary patterns of every data set of a pass kind are first requested at
  // once, so that the result store (which holds one request per kind) then answers each data
  // set's own request point by point, in this evaluation and in every repeat of it. The data
  // sets' own requests below still decide, each for its pass, whether the theory succeeded.
  auto prefetch = [&](float** const* colsets, const int* npts, bool pretty) {
    int total = 0;
    for (int f = 1; f <= x->NFILES; ++f) total += npts[f];
    if (x->NFILES < 2 || total < 1) return;
    for (int f = 1; f <= x->NFILES; ++f)
      for (int j = 0; j < nc; ++j)
        if (!colsets[j] || !colsets[j][f]) return;
    Pass P(total, nc, ns);
    int p = 0;
    for (int f = 1; f <= x->NFILES; ++f)
      for (int c = 1; c <= npts[f]; ++c) {
        ++p;
        for (int j = 1; j <= nc; ++j) P.tot[p][j] = (1.0 - d[j]) * (corr[j] * colsets[j - 1][f][c]);
      }
    bEPTCheckPretty = pretty;
    CalculateEPTPatternIsotherm(nc, ns, total, P.tot, t.K, t.s, t.N, P.bvel, P.bdom, P.comp,
                                P.specpat, P.comig);
  };
  if (!slow) {
    prefetch(cols, x->NDAT, false);
    if (!bInOptimization && x->PrettyNDAT && x->ppPrettyFit) prefetch(pcols, x->PrettyNDAT, true);
  }

  for (int f = 1; f <= x->NFILES; ++f) {
    float* dataCols[4] = {};
    for (int j = 0; j < nc; ++j) dataCols[j] = cols[j][f];
    runPass(x->NDAT[f], dataCols, x->ppAFit[f], false);
    if (bInOptimization || !x->PrettyNDAT || !x->ppPrettyFit) continue;
    if (WinKbHit()) BKBINTERRUPT = true;
    bool dense = true;
    for (int j = 0; j < nc; ++j) dense = dense && pcols[j] && pcols[j][f];
    if (!dense) continue;
    for (int j = 0; j < nc; ++j) dataCols[j] = pcols[j][f];
    runPass(x->PrettyNDAT[f], dataCols, x->ppPrettyFit[f], true);
  }
}

void SwLimitsIsothermCalculate(CExperiment* x) {
  SwLimitsModelTable t;
  MakeModelVelKStoich(x, &t.ncomps, &t.nspecs, &t.s, &t.K, &t.N, &t.q);
  SwLimitsIsothermCalculateTable(x, t);
  if (t.s) free_dvector(t.s, 1, t.nspecs);
  if (t.K) free_dvector(t.K, 1, t.nspecs);
  if (t.q) free_dvector(t.q, 1, t.nspecs);
  if (t.N) free_dmatrix(t.N, 1, t.ncomps, 1, t.nspecs);
}
