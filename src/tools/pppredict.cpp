// The effective-particle calculator's state and numeric core: the grid of log10 µM totals,
// the seven boundary quantities from the closed-form effective particle theory, the typed and
// mouse trajectories, the crop rule and the mixing volumes.
#include "tools/pppredict.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/nrutil.h"
#include "models/ept.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

// Predicts one chosen boundary quantity over a square grid of total A and B concentrations, and
// also for single points, by handing the model parameters to the EPT solvers. PPBuildGrid drives
// the grid: it frees the old arrays, picks axis limits, fills trajectory and axes, calls
// CalculatePPVec and then blanks points outside the crop limits. CalculatePPVec and PredictPoint
// both pack solver output into a Boundaries record and share Quantity, so a plot type means the
// same in both. Settings and results live in the globals below; the caption, range and trajectory
// code depend on the bSwitchAB orientation that CalculatePPVec sets.
int PPType = 1;
bool bSwitchAB = false;
int npp1d = 100;
int npptheo = 0;
// Grid arrays are 1-based with npptheo entries; PPBuildGrid allocates them and PPReleaseGrid frees
// them and resets the pointers to null.
float *pAi = nullptr, *pBi = nullptr, *pPPXi = nullptr;
float PPAmin = -2, PPAmax = 2, PPBmin = -2, PPBmax = 2;
float *pPhaseTransLineA = nullptr, *pPhaseTransLineB = nullptr;
int nEQMpoints = 10;
float *pAEQM = nullptr, *pBEQM = nullptr;
// ntrPoints is the length of the current trajectory; ntrPoints0 keeps the count for a typed one,
// because a mouse trajectory overwrites ntrPoints with its sample count.
int ntrPoints = 100, ntrPoints0 = 100;
float *pATraj = nullptr, *pBTraj = nullptr;
// Typed end points are plain µM, not logarithms; PPBuildGrid takes their log10.
float PPPtrStartA = 0.1f, PPPtrEndA = 10, PPPtrStartB = 1, PPPtrEndB = 1;
bool bPPPWasDoneOnce = false, bPPShowTrajectory = false, bPPUserMouseTraj = false;
// These are floats holding log10 µM plot coordinates, despite the b prefix.
float bPPUserMouseXStart = 0, bPPUserMouseYStart = 0, bPPUserMouseXEnd = 0, bPPUserMouseYEnd = 0;
int PPUserMouseNSamples = 7;
bool bPPWantJob = false;
float PPJobConc = 0;
bool bPPCropConc = false, bPPPCropWasDoneOnce = false;
// Each upper limit also serves as the stock concentration when PPPointPassesCrop tests whether a
// point can be mixed.
float PPCropAMinMgml = 0.01f, PPCropAMaxMgml = 100, PPCropBMinMgml = 0.01f, PPCropBMaxMgml = 100;
float PPCropMinSig = 0.01f, PPCropMaxSig = 2, PPPathlength = 1.2f, PPSampleVolume = 440;
float PPExtA = 50000, PPExtB = 100000;
float PPSsmall = 0, PPSlarge = 0, PPScomplex = 0, PPMsmall = 0, PPMlarge = 0, PPMcomplex = 0;
float PPUserMouse3MMThresholdMGML = 1.0f;
int PPPFRAMEtop = 125, PPPFRAMEleft = 200, PPPFRAMEbottom = 900, PPPFRAMEright = 800;
int nphasediagsym = 5;

namespace {

constexpr double kMicro = 1e-6;  // µM -> M

// Which of the three models is selected, in the order the calculator tests them.
enum class PPModel { None, ABC, TwoSite, Trimer };
// The flags are not required to exclude one another: with bHetABC and bHetABTrimer both set, ABC
// wins.
PPModel SelectedModel() {
  if (bHetABC) return PPModel::ABC;
  if (bHetABC2Site) return PPModel::TwoSite;
  if (bHetABTrimer) return PPModel::Trimer;
  return PPModel::None;
}

// The boundary values of one point (µM, S) and the derived quantity of the plot-type table.
struct Boundaries {
  double sundist = 0, sreact = 0, aundist = 0, bundist = 0, areact = 0, breact = 0, mreact = 0;
  // Selects the denominator of plot type 3: A's total when true, B's total when false.
  bool undistHoldsA = false;
};

// Concentrations must share one unit, here µM, since they are divided by Atot and Btot. An unknown
// type gives 0.
double Quantity(int type, const Boundaries& p, double Atot, double Btot) {
  const double eA = PPExtA, eB = PPExtB;
  switch (type) {
    case 1: return p.sreact;
    // The ratio puts the component with the smaller s-value on top, so it inverts when bSwitchAB
    // is set.
    case 2: return bSwitchAB ? p.breact / p.areact : p.areact / p.breact;
    case 3: return p.undistHoldsA ? p.aundist / Atot : p.bundist / Btot;
    // Extinction-weighted share of the undisturbed boundary. With eA 50000, eB 100000, both totals
    // 1 and only 0.5 of B undisturbed, it is 50000 / 150000 = 0.33.
    case 4: return (p.aundist * eA + p.bundist * eB) / (Atot * eA + Btot * eB);
    case 5:
      // Signal-weighted mean of the two boundary s-values. If 50000 signal units move at 4 S and
      // 100000 at 7 S out of 150000 in total, the result is 900000 / 150000 = 6 S.
      return ((p.aundist * eA + p.bundist * eB) * p.sundist +
              (p.areact * eA + p.breact * eB) * p.sreact) /
             (Atot * eA + Btot * eB);
    case 6: return p.sundist;
    case 7: return p.mreact;
    default: return 0;
  }
}

// Small and large refer to s-values, not masses: PPMsmall is the mass of the slower component even
// if that mass is the greater one. Equal s-values leave bSwitchAB false.
void SetModelSummary(PPModel m) {
  bSwitchAB = SHetB < SHetA;
  PPSsmall = bSwitchAB ? SHetB : SHetA;
  PPSlarge = bSwitchAB ? SHetA : SHetB;
  PPMsmall = bSwitchAB ? AssocMassB : AssocMassA;
  PPMlarge = bSwitchAB ? AssocMassA : AssocMassB;
  switch (m) {
    case PPModel::ABC: PPScomplex = SHetAB; PPMcomplex = AssocMassA + AssocMassB; break;
    case PPModel::TwoSite: PPScomplex = SHetABB; PPMcomplex = AssocMassA + 2 * AssocMassB; break;
    case PPModel::Trimer: PPScomplex = SHetABBB; PPMcomplex = AssocMassA + 3 * AssocMassB; break;
    case PPModel::None: break;
  }
}

// The model's constants in 1/M (the solvers' unit): K and the sequential K2, K3.
void ConstantsPerMolar(PPModel m, double* K, double* K2, double* K3) {
  *K = std::pow(10.0, double(logHetKa));
  *K2 = *K3 = 0;
  // Both stepwise ratios are relative to K, so K3 does not build on K2. With logHetKa 6 and a log
  // ratio of -0.6, K2 is 10^5.4, about 2.5e5 per M.
  if (m == PPModel::TwoSite) *K2 = *K * std::pow(10.0, double(logKa2Ka1ratio));
  if (m == PPModel::Trimer) {
    *K2 = *K * std::pow(10.0, double(logKa2Ka1ratiotrimer));
    *K3 = *K * std::pow(10.0, double(logKa3Ka1ratio));
  }
}

// The nrutil vector is indexed from 1 to n. Raising n to at least 1 avoids an empty range, and
// FreeVector applies the same clamp so that both calls name the same bounds.
float* NewVector(int n) { return vector(1, std::max(n, 1)); }

// Per-point work arrays of a grid computation, 1-based.
struct WorkArrays {
  std::vector<float> la, lb, vslow, vfast, aslow, afast, bslow, bfast, mreact;
  // A plain bool array, because std::vector<bool> packs its bits and cannot supply the bool
  // pointer the solvers take.
  std::unique_ptr<bool[]> flag;
  // Starting at -1 makes even Reserve(0) allocate, so flag is not left null.
  int capacity = -1;
  // Grows only, and keeps old contents, so values from an earlier build remain until they are
  // overwritten. One extra element covers the unused index 0.
  void Reserve(int n) {
    if (n <= capacity) return;
    for (auto* v : {&la, &lb, &vslow, &vfast, &aslow, &afast, &bslow, &bfast, &mreact})
      v->resize(n + 1);
    flag.reset(new bool[n + 1]());
    capacity = n;
  }
};
// The pointer is taken by reference and nulled, so releasing it a second time does nothing.
void FreeVector(float*& v, int n) {
  if (v) free_vector(v, 1, std::max(n, 1));
  v = nullptr;
}

}  // namespace

// Subtracting 6 from the exponent converts 1/M to 1/µM: logHetKa 6 gives 1 per µM. PredictPoint
// expects its constants in this unit.
double PPKperMicroMolar() { return std::pow(10.0, double(logHetKa) - 6.0); }

// Works in two stages, first the critical line and then the grid values, on the 1-based arrays
// passed in, which hide the globals of the same names. With no model selected it returns false
// before touching any array or summary value. The work arrays are static, so two calls must not
// overlap.
bool CalculatePPVec(int isotype, int nmax, float* pAi, float* pBi, float* pPPXi,
                    int nPhaseTransitionLine, float* pPhaseTransLineAlog,
                    float* pPhaseTransLineBlog) {
  const PPModel model = SelectedModel();
  if (model == PPModel::None) return false;
  double K, K2, K3;
  ConstantsPerMolar(model, &K, &K2, &K3);
  SetModelSummary(model);

  // The solvers take log10 M: shift copies of the µM logarithms by -6 and back.
  const int nl = nPhaseTransitionLine;
  std::vector<float> lineA(nl + 1), lineB(nl + 1);
  for (int i = 1; i <= nl; ++i) {
    lineA[i] = pPhaseTransLineAlog[i] - 6.0f;
    lineB[i] = pPhaseTransLineBlog[i] - 6.0f;
  }
  // Read after the line call to learn which array received the critical line: A when set, B when
  // clear.
  bool sw = false;
  bool ok = false;
  switch (model) {
    case PPModel::ABC:
      ok = EPT_ABC_transline(&sw, nl, SHetA, SHetB, SHetAB, K, lineA.data(), lineB.data(), true);
      break;
    case PPModel::TwoSite:
      ok = EPT_ABC2Site_transline(&sw, nl, SHetA, SHetB, SHetAB, SHetABB, K, K2, lineA.data(),
                                  lineB.data(), true);
      break;
    case PPModel::Trimer:
      ok = EPT_ABTrimer_transline(&sw, nl, SHetA, SHetB, SHetAB, SHetABB, SHetABBB, K, K2, K3,
                                  lineA.data(), lineB.data(), true);
      break;
    case PPModel::None: break;
  }
  // Only the critical line is written back; its axis input stays exactly as given.
  if (ok) {
    for (int i = 1; i <= nl; ++i) {
      if (sw)
        pPhaseTransLineAlog[i] = lineA[i] + 6.0f;
      else
        pPhaseTransLineBlog[i] = lineB[i] + 6.0f;
    }
  }

  // The work arrays keep their capacity between builds: every rebuild recomputes the grid, and
  // fresh pages for them cost more than the theory itself.
  static WorkArrays w;
  w.Reserve(nmax);
  // Take these pointers only after Reserve, since growing the vectors can move their storage.
  float *la = w.la.data(), *lb = w.lb.data(), *vslow = w.vslow.data(), *vfast = w.vfast.data(),
        *aslow = w.aslow.data(), *afast = w.afast.data(), *bslow = w.bslow.data(),
        *bfast = w.bfast.data(), *mreact = w.mreact.data();
  bool* flag = w.flag.get();
  for (int i = 1; i <= nmax; ++i) {
    la[i] = pAi[i] - 6.0f;
    lb[i] = pBi[i] - 6.0f;
    // Cleared on every call because the masses are filled in only for ABC with type 7. For the
    // other models type 7 therefore yields 0 instead of leftovers from an earlier build.
    mreact[i] = 0.0f;
  }
  // A refused parameter set is reported once (by the line's call); the grid is then blanked.
  if (ok) {
    switch (model) {
      case PPModel::ABC:
        ok = EPT_ABC_vec(&sw, nmax, true, SHetA, SHetB, SHetAB, K, la, lb, nullptr,
                         nullptr, nullptr, nullptr, nullptr, flag, vslow,
                         vfast, aslow, afast, bslow, bfast);
        // The apparent masses are the seventh quantity only.
        if (ok && isotype == 7)
          MassReact_ABC_vec(nmax, true, mreact, SHetA, AssocMassA, SHetB, AssocMassB,
                            SHetAB, la, lb, K);
        break;
      case PPModel::TwoSite:
        ok = EPT_ABC2Site_vec(&sw, nmax, true, SHetA, SHetB, SHetAB, SHetABB, K, K2, la,
                              lb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              flag, vslow, vfast, aslow,
                              afast, bslow, bfast);
        break;
      case PPModel::Trimer:
        ok = EPT_ABTrimer_vec(&sw, nmax, true, SHetA, SHetB, SHetAB, SHetABB, SHetABBB, K, K2,
                              K3, la, lb, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, flag, vslow, vfast,
                              aslow, afast, bslow, bfast);
        break;
      case PPModel::None: break;
    }
  }
  // A type outside 1 to 7 leaves pPPXi as it was, although the critical line and the model summary
  // have already been updated.
  if (isotype < 1 || isotype > 7) return ok;
  for (int i = 1; i <= nmax; ++i) {
    if (!ok) {
      // The value -1 marks a blank point, the same mark PPBuildGrid gives to cropped points.
      pPPXi[i] = -1.0f;
      continue;
    }
    Boundaries p;
    p.sundist = vslow[i];
    p.sreact = vfast[i];
    // The solver's amounts are in M; dividing by 1e-6 brings them to µM, so 2e-6 becomes 2 and
    // matches the totals computed below.
    p.aundist = aslow[i] / kMicro;
    p.areact = afast[i] / kMicro;
    p.bundist = bslow[i] / kMicro;
    p.breact = bfast[i] / kMicro;
    p.mreact = mreact[i];
    p.undistHoldsA = flag[i];
    // Totals come from the caller's µM logarithms, not from the copies shifted by -6.
    const double Atot = std::pow(10.0, double(pAi[i])), Btot = std::pow(10.0, double(pBi[i]));
    pPPXi[i] = float(Quantity(isotype, p, Atot, Btot));
  }
  return ok;
}

namespace {

// One point of any of the three models: the theory in M, the results in µM.
double PredictPoint(PPModel model, int isotype, double A0, double B0, double K, double K2,
                    double K3, double sa0, double sb0, double sab, double sabb, double sabbb,
                    double* afree, double* bfree, double* c1, double* c2, double* c3) {
  // A request for a model other than the selected one gives 0 and leaves the output pointers
  // unwritten.
  if (SelectedModel() != model) return 0;
  if (model != PPModel::ABC && isotype == 7) return 0;
  // Constants arrive per µM, so dividing by 1e-6 turns 1 per µM into 1e6 per M, while
  // concentrations are multiplied by the same factor. The dimensionless product of K and
  // concentration is unchanged.
  const double KM = K / kMicro, K2M = K2 / kMicro, K3M = K3 / kMicro;
  const double AM = A0 * kMicro, BM = B0 * kMicro;
  double a = 0, b = 0, x1 = 0, x2 = 0, x3 = 0, crit = 0, vslow = 0, vfast = 0, aslow = 0,
         afast = 0, bslow = 0, bfast = 0;
  bool phaseB = false;
  bool ok = false;
  switch (model) {
    case PPModel::ABC:
      // Hands over the global bSwitchAB, which Quantity reads for the type 2 ratio; CalculatePPVec
      // passes a local flag instead.
      ok = EPT_ABC(&bSwitchAB, sa0, sb0, sab, KM, AM, BM, &a, &b, &x1, &crit, nullptr, &phaseB,
                   &vslow, &vfast, &aslow, &afast, &bslow, &bfast);
      break;
    case PPModel::TwoSite:
      ok = EPT_ABC2Site(&bSwitchAB, sa0, sb0, sab, sabb, KM, K2M, AM, BM, &a, &b, &x1, &x2, &crit,
                        nullptr, &phaseB, &vslow, &vfast, &aslow, &afast, &bslow, &bfast);
      break;
    case PPModel::Trimer:
      ok = EPT_ABTrimer(&bSwitchAB, sa0, sb0, sab, sabb, sabbb, KM, K2M, K3M, AM, BM, &a, &b, &x1,
                        &x2, &x3, &crit, nullptr, &phaseB, &vslow, &vfast, &aslow, &afast,
                        &bslow, &bfast);
      break;
    case PPModel::None: break;
  }
  // Species concentrations are written before the success test, so callers receive them even when
  // the return value is 0. Null pointers are skipped.
  if (afree) *afree = a / kMicro;
  if (bfree) *bfree = b / kMicro;
  if (c1) *c1 = x1 / kMicro;
  if (c2) *c2 = x2 / kMicro;
  if (c3) *c3 = x3 / kMicro;
  // Failure here is reported as 0, unlike the grid's -1.
  if (!ok) return 0;
  Boundaries p;
  p.sundist = vslow;
  p.sreact = vfast;
  p.aundist = aslow / kMicro;
  p.areact = afast / kMicro;
  p.bundist = bslow / kMicro;
  p.breact = bfast / kMicro;
  p.undistHoldsA = phaseB;
  if (model == PPModel::ABC && isotype == 7)
    p.mreact = MassReact_ABC(sa0, AssocMassA, sb0, AssocMassB, sab, AM, BM, KM);
  return Quantity(isotype, p, A0, B0);
}

}  // namespace

// K is per µM and A0 and B0 are in µM. The s-values come from the arguments, but masses and
// extinction coefficients are still read from globals, and bHetABC must be the selected model.
double PPPredictHetABC(int isotype, double A0, double B0, double K, double sa0, double sb0,
                       double sab, double* afree, double* bfree, double* abcomplex) {
  return PredictPoint(PPModel::ABC, isotype, A0, B0, K, 0, 0, sa0, sb0, sab, 0, 0, afree, bfree,
                      abcomplex, nullptr, nullptr);
}

// Same units as the ABC version, with K2 also per µM. Type 7 returns 0 for this model.
double PPPredictHetABBC(int isotype, double A0, double B0, double K, double K2, double sa0,
                        double sb0, double sab, double sabb, double* afree, double* bfree,
                        double* abcomplex, double* abbcomplex) {
  return PredictPoint(PPModel::TwoSite, isotype, A0, B0, K, K2, 0, sa0, sb0, sab, sabb, 0, afree,
                      bfree, abcomplex, abbcomplex, nullptr);
}

// K, K2 and K3 are all per µM, and the outputs cover free A, free B and the three complexes. Type
// 7 returns 0 here too.
double PPPredictHetABBBC(int isotype, double A0, double B0, double K, double K2, double K3,
                         double sa0, double sb0, double sab, double sabb, double sabbb,
                         double* afree, double* bfree, double* abcomplex, double* abbcomplex,
                         double* abbbcomplex) {
  return PredictPoint(PPModel::Trimer, isotype, A0, B0, K, K2, K3, sa0, sb0, sab, sabb, sabbb,
                      afree, bfree, abcomplex, abbcomplex, abbbcomplex);
}

// Gives the A and B concentrations of mouse sample nb, counted from 1, as log10 µM when binlog is
// set and as µM otherwise. On false, pcA and pcB are not written.
bool GetPPSampleTrajConc(int nb, bool binlog, float* pcA, float* pcB) {
  const int n = PPUserMouseNSamples;
  if (!bPPUserMouseTraj || n <= 0 || nb < 0 || nb > n) return false;
  // With 7 samples, number 4 lies at 3 / 6 = 0.5 of the way. A lone sample sits at the start,
  // which avoids dividing by zero.
  const double frac = n > 1 ? double(nb - 1) / double(n - 1) : 0.0;
  const double xs = bPPUserMouseXStart, ys = bPPUserMouseYStart;
  const double xe = bPPUserMouseXEnd, ye = bPPUserMouseYEnd;
  double x, y;  // plot coordinates' values: x belongs to A, y to B (exchanged when switched)
  if (bPPWantJob) {
    const double Xs = std::pow(10.0, xs), Ys = std::pow(10.0, ys);
    const double Xe = std::pow(10.0, xe), Ye = std::pow(10.0, ye);
    // The constant total is the mean of the two end points' totals: a start of (1, 3) and an end
    // of (3, 1) give 8 / 2 = 4 µM.
    PPJobConc = float((Xs + Ys + Xe + Ye) / 2);
    const double lr0 = std::log10(Ys / Xs), lr1 = std::log10(Ye / Xe);
    // Interpolates the logarithm of the ratio y / x, so samples are evenly spaced in log ratio.
    // Between ratios 3 and 1/3 the midpoint ratio is 1, which splits a total of 4 into 2 and 2.
    // Whatever r is, x + y stays at PPJobConc.
    const double r = std::pow(10.0, lr0 + frac * (lr1 - lr0));
    x = PPJobConc / (1 + r);
    y = PPJobConc * r / (1 + r);
    if (binlog) {
      x = std::log10(x);
      y = std::log10(y);
    }
  } else {
    // Without the constant total, samples are evenly spaced along a straight line in log-log
    // coordinates.
    x = xs + frac * (xe - xs);
    y = ys + frac * (ye - ys);
    if (!binlog) {
      x = std::pow(10.0, x);
      y = std::pow(10.0, y);
    }
  }
  // Must come last: the arithmetic above is in plot coordinates, and only this exchange makes x
  // the A value and y the B value.
  if (bSwitchAB) std::swap(x, y);
  *pcA = float(x);
  *pcB = float(y);
  return true;
}

bool MixABFromStock(float wantA, float wantB, float stockA, float stockB, float totalvol,
                    float* needAvol, float* needBvol, float* needBuffvol) {
  float va = 0, vb = 0, vbuf = 0;
  bool ok = false;
  // No dilution can exceed its stock, and both stocks must be positive even if only one component
  // is wanted.
  if (!(wantB > stockB || wantA > stockA || stockA <= 0 || stockB <= 0)) {
    if (wantA <= 0 && wantB <= 0) {
      vbuf = totalvol;
      ok = true;
    } else if (wantA <= 0) {
      vb = totalvol * wantB / stockB;
      vbuf = totalvol - vb;
      ok = true;
    } else if (wantB <= 0) {
      va = totalvol * wantA / stockA;
      vbuf = totalvol - va;
      ok = true;
    } else {
      va = totalvol * wantA / stockA;
      vb = totalvol * wantB / stockB;
      // Each component may be reachable alone and still not fit together: 60 of each from stocks
      // of 100 needs 264 + 264 = 528 out of 440, so the mix fails.
      if (va + vb <= totalvol) {
        vbuf = totalvol - va - vb;
        ok = true;
      } else {
        va = vb = 0;
      }
    }
  }
  if (needAvol) *needAvol = va;
  if (needBvol) *needBvol = vb;
  if (needBuffvol) *needBuffvol = vbuf;
  return ok;
}

bool PPPointPassesCrop(double Atot, double Btot) {
  // µM times Da times 1e-6 is g/l, which equals mg/ml: 10 µM of a 50000 Da component is 0.5 mg/ml.
  const float wantA = float(Atot * AssocMassA * kMicro);
  const float wantB = float(Btot * AssocMassB * kMicro);
  // Absorbance from molar extinction and path length: 10 µM of A at 50000 with a path of 1.2
  // contributes 0.6.
  const float signal = float((Atot * PPExtA + Btot * PPExtB) * kMicro * PPPathlength);
  if (wantA < PPCropAMinMgml || wantA > PPCropAMaxMgml) return false;
  if (wantB < PPCropBMinMgml || wantB > PPCropBMaxMgml) return false;
  if (!MixABFromStock(wantA, wantB, PPCropAMaxMgml, PPCropBMaxMgml, PPSampleVolume, nullptr,
                      nullptr, nullptr))
    return false;
  // Limits are inclusive, so a signal exactly at either bound passes.
  return !(signal < PPCropMinSig || signal > PPCropMaxSig);
}

// Picks whole-decade axis limits that leave from 0.9 to just under 1.9 decades beyond each end, in
// either order of ls and le. For -1 to 1, the lower limit is -2; the upper starts at 3, lies 2
// away and is pulled back to 2.
void PPTrajectoryBounds(float ls, float le, float* lower, float* upper) {
  if (ls > le) std::swap(ls, le);
  float lo = std::floor(ls) - 1;
  if (std::fabs(ls - lo) >= 1.9f) lo += 1;
  float hi = std::floor(le) + 2;
  if (std::fabs(le - hi) >= 1.9f) hi -= 1;
  *lower = lo;
  *upper = hi;
}

// The type 2 text follows bSwitchAB in step with Quantity; an unknown type returns null.
const char* PPTypeCaption(int type) {
  switch (type) {
    case 1: return "s-react (S)";
    case 2:
      return bSwitchAB ? "[B-react]/[A-react] (small/large)" : "[A-react]/[B-react] (small/large)";
    case 3: return "[Y-undist]/[Y-tot]";
    case 4: return "(signal undist)/(signal tot)";
    case 5: return "sw (S)";
    case 6: return "s-undist (S)";
    case 7: return "Mapp_react (Da)";
    default: return nullptr;
  }
}

// The s and mass limits come from the summary values, so they describe the model of the latest
// CalculatePPVec call that found one. An unknown type returns false and leaves lo and hi alone.
bool PPTypeRange(int type, float* lo, float* hi) {
  switch (type) {
    case 1:
    case 5:
    case 6: *lo = PPSsmall; *hi = PPScomplex; return true;
    case 2:
      *lo = 0;
      *hi = 1;
      // When B is the numerator, the ratio's scale extends to the number of B per A in the largest
      // complex, 2 or 3.
      if (bSwitchAB && bHetABC2Site) *hi = 2;
      if (bSwitchAB && bHetABTrimer) *hi = 3;
      return true;
    case 3:
    case 4: *lo = 0; *hi = 1; return true;
    case 7: *lo = PPMlarge; *hi = PPMcomplex; return true;
    default: return false;
  }
}

// The lengths are read from the current globals, so release the arrays before changing ntrPoints
// or npptheo, as PPBuildGrid does.
void PPReleaseGrid() {
  FreeVector(pATraj, ntrPoints);
  FreeVector(pBTraj, ntrPoints);
  FreeVector(pAEQM, nEQMpoints);
  FreeVector(pBEQM, nEQMpoints);
  FreeVector(pAi, npptheo);
  FreeVector(pBi, npptheo);
  FreeVector(pPPXi, npptheo);
  FreeVector(pPhaseTransLineA, npp1d);
  FreeVector(pPhaseTransLineB, npp1d);
}

void PPBuildGrid() {
  PPReleaseGrid();
  float amin = -2, amax = 2, bmin = -2, bmax = 2;
  if (bPPShowTrajectory) {
    // A typed trajectory takes precedence and switches the mouse one off.
    bPPUserMouseTraj = false;
    ntrPoints = ntrPoints0;
    // The logarithms below need positive input. Replacements are stored in the globals, so the
    // corrected end points persist.
    if (PPPtrStartA <= 0) PPPtrStartA = 0.01f;
    if (PPPtrStartB <= 0) PPPtrStartB = 0.01f;
    if (PPPtrEndA <= 0) PPPtrEndA = 100;
    if (PPPtrEndB <= 0) PPPtrEndB = 100;
    const float lsA = std::log10(PPPtrStartA), leA = std::log10(PPPtrEndA);
    const float lsB = std::log10(PPPtrStartB), leB = std::log10(PPPtrEndB);
    PPTrajectoryBounds(lsA, leA, &amin, &amax);
    PPTrajectoryBounds(lsB, leB, &bmin, &bmax);
    pATraj = NewVector(ntrPoints);
    pBTraj = NewVector(ntrPoints);
    for (int i = 1; i <= ntrPoints; ++i) {
      const float f = ntrPoints > 1 ? float(i - 1) / float(ntrPoints - 1) : 0.0f;
      // Interpolating the logarithms spaces the points by equal concentration factors, which makes
      // a straight line on the plot.
      pATraj[i] = lsA + f * (leA - lsA);
      pBTraj[i] = lsB + f * (leB - lsB);
    }
  } else if (bPPUserMouseTraj) {
    bPPShowTrajectory = false;
    // The axes keep their default range of -2 to 2 here; only a typed trajectory changes them.
    ntrPoints = std::max(PPUserMouseNSamples, 1);
    pATraj = NewVector(ntrPoints);
    pBTraj = NewVector(ntrPoints);
    for (int i = 1; i <= ntrPoints; ++i) {
      // The first sample that cannot be computed ends the loop and turns the mouse trajectory off.
      if (!GetPPSampleTrajConc(i, true, &pATraj[i], &pBTraj[i])) {
        bPPUserMouseTraj = false;
        break;
      }
    }
  }
  PPAmin = amin;
  PPAmax = amax;
  PPBmin = bmin;
  PPBmax = bmax;

  pAEQM = NewVector(nEQMpoints);
  pBEQM = NewVector(nEQMpoints);
  // Needs at least 2 points because the step divides by nEQMpoints - 1; 10 points from -2 to 2 are
  // 4 / 9 apart.
  for (int i = 1; i <= nEQMpoints; ++i)
    pAEQM[i] = pBEQM[i] = amin + float(i - 1) * (amax - amin) / float(nEQMpoints - 1);

  npptheo = npp1d * npp1d;
  pAi = NewVector(npptheo);
  pBi = NewVector(npptheo);
  pPPXi = NewVector(npptheo);
  for (int i = 1; i <= npp1d; ++i) {
    for (int j = 1; j <= npp1d; ++j) {
      // B runs fastest: with npp1d 100, i = 2 and j = 3 give k = 103. As with the axis step, npp1d
      // must be at least 2.
      const int k = j + npp1d * (i - 1);
      pAi[k] = amin + float(i - 1) * (amax - amin) / float(npp1d - 1);
      pBi[k] = bmin + float(j - 1) * (bmax - bmin) / float(npp1d - 1);
      // Placeholder values, which remain in place if CalculatePPVec finds no model selected.
      pPPXi[k] = float(k);
    }
  }
  pPhaseTransLineA = NewVector(npp1d);
  pPhaseTransLineB = NewVector(npp1d);
  // Both arrays start as plain axes. CalculatePPVec replaces one with the critical line and keeps
  // the other as its axis.
  for (int i = 1; i <= npp1d; ++i) {
    pPhaseTransLineA[i] = amin + float(i - 1) * (amax - amin) / float(npp1d - 1);
    pPhaseTransLineB[i] = bmin + float(i - 1) * (bmax - bmin) / float(npp1d - 1);
  }
  CalculatePPVec(PPType, npptheo, pAi, pBi, pPPXi, npp1d, pPhaseTransLineA, pPhaseTransLineB);
  if (bPPCropConc) {
    // Cropping has to follow the calculation, which writes every grid value and would erase the
    // marks. Only the value becomes -1; the point keeps its coordinates.
    for (int k = 1; k <= npptheo; ++k)
      if (!PPPointPassesCrop(std::pow(10.0, double(pAi[k])), std::pow(10.0, double(pBi[k]))))
        pPPXi[k] = -1.0f;
  }
}
