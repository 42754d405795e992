/*
 * Computes the fitted heat of each injection of an ITC experiment for a heat model supplied as an
 * ITCHeatModel. RunITCHeatFrame checks the setup, picks the titration type from the experiment's
 * flags, and turns cell and titrant concentrations into component totals before and after each
 * injection. The model's solver converts these into complex concentrations, whose heat contents
 * are differenced, normalised per mole of titrant and stored in ppAFit. The global work pointers
 * and bMCForIsotherm are valid only while the frame runs, and scope objects set and reset them.
 */
#include "itc/itcframe.h"

#include <cmath>
#include <cstdio>

#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

double* UseCellConc = nullptr;
double* UseInjConc = nullptr;
double *preinjAvec = nullptr, *preinjBvec = nullptr, *preinjCvec = nullptr, *preinjDvec = nullptr;
double *aftinjAvec = nullptr, *aftinjBvec = nullptr, *aftinjCvec = nullptr, *aftinjDvec = nullptr;
double* reactvolfactBEF = nullptr;
double* reactvolfactAFT = nullptr;
// Becomes true once the frame processes a file with a recognised titration type; each run starts
// by clearing it.
bool bTitrationTypeOK = false;

namespace {

// One row of the titration-type table: for each component, how its total follows the cell
// concentration c_k and the titrant concentration t_k. `One` stands for the factor 1; a ratio
// member for the experiment's molar ratio of that component to the first one on its side.
struct Coef {
  // Zero is the default, so a component left as Z contributes nothing on that side.
  enum Kind : unsigned char { Zero, One, Ratio } kind = Zero;
  float CExperiment::*ratio = nullptr;
};
constexpr Coef Z{};
constexpr Coef I{Coef::One, nullptr};
constexpr Coef R(float CExperiment::*m) { return Coef{Coef::Ratio, m}; }

// The flag and the ratios are pointers to members, so one constant table serves every experiment.
// Cell and syringe entries are in the order A, B, C, D.
struct RowDef {
  ITCRow row;
  bool CExperiment::*flag;
  Coef cell[4];
  Coef syr[4];
};

// Components:         A       B                                C                                        D
const RowDef kRows[] = {
    {ITCRow::BintoA, &CExperiment::bITCTitrateBintoA, {I, Z, Z, Z}, {Z, I, Z, Z}},
    {ITCRow::AintoB, &CExperiment::bITCTitrateAintoB, {Z, I, Z, Z}, {I, Z, Z, Z}},
    {ITCRow::CintoA, &CExperiment::bITCTitrateCintoA, {I, Z, Z, Z}, {Z, Z, I, Z}},
    {ITCRow::AintoC, &CExperiment::bITCTitrateAintoC, {Z, Z, I, Z}, {I, Z, Z, Z}},
    {ITCRow::BintoC, &CExperiment::bITCTitrateBintoC, {Z, Z, I, Z}, {Z, I, Z, Z}},
    {ITCRow::CintoB, &CExperiment::bITCTitrateCintoB, {Z, I, Z, Z}, {Z, Z, I, Z}},
    {ITCRow::BintoAC, &CExperiment::bITCTitrateBintoAC,
     {I, Z, R(&CExperiment::ITCTripleIniCtoARatio), Z}, {Z, I, Z, Z}},
    {ITCRow::BCintoAC, &CExperiment::bITCTitrateBCintoAC,
     {I, Z, R(&CExperiment::ITCTripleIniCtoARatio), Z},
     {Z, I, R(&CExperiment::ITCTripleIniCtoBSyringeRatio), Z}},
    {ITCRow::ACintoB, &CExperiment::bITCTitrateACintoB, {Z, I, Z, Z},
     {I, Z, R(&CExperiment::ITCTripleIniCtoARatio), Z}},
    {ITCRow::BCintoA, &CExperiment::bITCTitrateBCintoA, {I, Z, Z, Z},
     {Z, I, R(&CExperiment::ITCTripleIniCtoBRatio), Z}},
    {ITCRow::AintoBC, &CExperiment::bITCTitrateAintoBC,
     {Z, I, R(&CExperiment::ITCTripleIniCtoBRatio), Z}, {I, Z, Z, Z}},
    {ITCRow::AintoBCD, &CExperiment::bITCTitrateAintoBCD,
     {Z, I, R(&CExperiment::ITCTripleIniCtoBRatio), R(&CExperiment::ITCTripleIniDtoBRatio)},
     {I, Z, Z, Z}},
    {ITCRow::CintoAB, &CExperiment::bITCTitrateCintoAB,
     {I, R(&CExperiment::ITCTripleIniBtoARatio), Z, Z}, {Z, Z, I, Z}},
    {ITCRow::ABintoC, &CExperiment::bITCTitrateABintoC, {Z, Z, I, Z},
     {I, R(&CExperiment::ITCTripleIniBtoARatio), Z, Z}},
};

// Returns null for a row without a table entry, including ITCRow::None; callers must allow for
// that.
const RowDef* FindRow(ITCRow row) {
  for (const RowDef& d : kRows)
    if (d.row == row) return &d;
  return nullptr;
}

double CoefValue(const CExperiment& xp, const Coef& c) {
  switch (c.kind) {
    case Coef::One: return 1.0;
    case Coef::Ratio: return xp.*(c.ratio);
    default: return 0.0;
  }
}

// Raised for the duration of one heat-model call: the solvers then take totals as plain
// solution concentrations.
struct ForIsothermScope {
  // The destructor lowers the flag on every exit, including the early returns of RunITCHeatFrame.
  ForIsothermScope() { bMCForIsotherm = true; }
  ~ForIsothermScope() { bMCForIsotherm = false; }
};

// Per-call storage of the work vectors; the globals point into it while the frame runs.
struct WorkVectors {
  std::vector<double> cell, inj, pre[4], aft[4], bef, aftf;
  // Entries are 1-based. n injections have n + 1 states, so the two concentration vectors need n +
  // 2 entries and the per-injection ones n + 1: for n = 20, states 1..21 take 22 entries.
  explicit WorkVectors(int n) : cell(n + 2), inj(n + 2), bef(n + 1), aftf(n + 1) {
    for (int x = 0; x < 4; ++x) {
      pre[x].assign(n + 1, 0.0);
      aft[x].assign(n + 1, 0.0);
    }
    UseCellConc = cell.data();
    UseInjConc = inj.data();
    preinjAvec = pre[0].data(), preinjBvec = pre[1].data(), preinjCvec = pre[2].data(),
    preinjDvec = pre[3].data();
    aftinjAvec = aft[0].data(), aftinjBvec = aft[1].data(), aftinjCvec = aft[2].data(),
    aftinjDvec = aft[3].data();
    reactvolfactBEF = bef.data();
    reactvolfactAFT = aftf.data();
  }
  // The storage dies with this object, so the globals are nulled rather than left pointing at
  // freed memory.
  ~WorkVectors() {
    UseCellConc = UseInjConc = nullptr;
    preinjAvec = preinjBvec = preinjCvec = preinjDvec = nullptr;
    aftinjAvec = aftinjBvec = aftinjCvec = aftinjDvec = nullptr;
    reactvolfactBEF = reactvolfactAFT = nullptr;
  }
  // A copy's destructor would null the globals while the original is still in use.
  WorkVectors(const WorkVectors&) = delete;
  WorkVectors& operator=(const WorkVectors&) = delete;
};

void ZeroFit(CExperiment* xp) {
  if (!xp->ppAFit || !xp->NDAT) return;
  for (int r = 1; r <= xp->NFILES; ++r)
    if (xp->ppAFit[r])
      for (int i = 1; i <= xp->NDAT[r]; ++i) xp->ppAFit[r][i] = 0.0f;
}

// The complexes' heat content 1000 Σ ΔH_s [s] (cal/L), or that of one complex (`only` ≥ 0).
double HeatContent(const ITCHeatModel& m, const double* conc, int only) {
  // With `only` = -1 all complexes count. One complex with dH = -10 at 1e-6 M gives 1000 * -10 *
  // 1e-6 = -0.01 cal/L.
  double h = 0.0;
  for (int s = 0; s < m.nspec; ++s)
    if (only < 0 || only == s) h += m.dH[s] * conc[s];
  return 1000.0 * h;
}

}  // namespace

bool ITCRowFlag(const CExperiment& xp, ITCRow row) {
  const RowDef* d = FindRow(row);
  return d && xp.*(d->flag);
}

// If several flags are set, the position in `order` decides, not the position in kRows. None means
// no accepted type is set.
ITCRow ITCFirstSetRow(const CExperiment& xp, const std::vector<ITCRow>& order) {
  for (ITCRow r : order)
    if (ITCRowFlag(xp, r)) return r;
  return ITCRow::None;
}

// BintoAC with a C to A ratio of 2 gives cell = {1, 0, 2, 0} and syr = {0, 1, 0, 0}. An unknown
// row gives zeros throughout.
void ITCRowCoefficients(const CExperiment& xp, ITCRow row, double cell[4], double syr[4]) {
  const RowDef* d = FindRow(row);
  for (int x = 0; x < 4; ++x) {
    cell[x] = d ? CoefValue(xp, d->cell[x]) : 0.0;
    syr[x] = d ? CoefValue(xp, d->syr[x]) : 0.0;
  }
}

// Returns the factor by which each component's total is scaled. A local incompetent fraction
// replaces the global one, and its sign is ignored. Components from ncomp onwards stay at 1.
std::array<double, 4> ITCActiveFractions(const CExperiment& xp, int ncomp) {
  const float global[4] = {IncompetentFractA, IncompetentFractB, IncompetentFractC,
                           IncompetentFractD};
  const bool local[4] = {xp.bITCLocalIncompA, xp.bITCLocalIncompB, xp.bITCLocalIncompC,
                         xp.bITCLocalIncompD};
  const float localv[4] = {xp.ITCLocalIncompA, xp.ITCLocalIncompB, xp.ITCLocalIncompC,
                           xp.ITCLocalIncompD};
  const double corr[4] = {CtotHetACorrection, CtotHetBCorrection, CtotHetCCorrection,
                          CtotHetDCorrection};
  bool anyCorr = false;
  for (int x = 0; x < ncomp; ++x) anyCorr = anyCorr || corr[x] != 1.0;
  std::array<double, 4> a{1.0, 1.0, 1.0, 1.0};
  for (int x = 0; x < ncomp; ++x) {
    double f = std::fabs(static_cast<double>(local[x] ? localv[x] : global[x]));
    // A correction above 1 offsets incompetent material: fraction 0.1 with correction 1.05 gives f
    // = 0.05 and an active fraction of 0.95. With f = 0 the active fraction becomes 1.05, so
    // values above 1 are possible.
    if (anyCorr && bApplyITCConcentrationCorrection) f -= corr[x] - 1.0;
    a[x] = 1.0 - f;
  }
  return a;
}

// Stops at the first problem and describes it in *why, which may be null when the caller needs
// just the answer. The volumes and the syringe concentration tested here are divisors in
// RunITCHeatFrame.
bool ITCSetupUsable(const CExperiment& xp, std::string* why) {
  char text[300];
  auto refuse = [&](const char* t) {
    if (why) *why = t;
    return false;
  };
  const int n = xp.NDAT && xp.NFILES >= 1 ? xp.NDAT[1] : 0;
  // Written as !(x > 0) so that NaN, for which every comparison is false, is refused too.
  if (!(xp.ITCcellvolume > 0.0f) || !std::isfinite(xp.ITCcellvolume)) {
    std::snprintf(text, sizeof text, "cell volume = %g for ITC #%d not allowed (must be above 0)",
                  xp.ITCcellvolume, xp.iExperimentNumber);
    return refuse(text);
  }
  const double seff = static_cast<double>(xp.ITCSyringConcCorrFactor) * xp.ITCsyringconc;
  // Testing the product also catches a correction factor of 0 with a nonzero syringe
  // concentration.
  if (seff == 0.0 || !std::isfinite(seff)) {
    std::snprintf(text, sizeof text,
                  "effective syringe concentration = %g (syringe concentration %g times "
                  "correction factor %g) for ITC #%d not allowed",
                  seff, xp.ITCsyringconc, xp.ITCSyringConcCorrFactor, xp.iExperimentNumber);
    return refuse(text);
  }
  if (n > 0 && !xp.ITCinjvol) {
    std::snprintf(text, sizeof text, "no injection volumes for ITC #%d", xp.iExperimentNumber);
    return refuse(text);
  }
  for (int i = 1; i <= n; ++i)
    if (!(xp.ITCinjvol[i] > 0.0f) || !std::isfinite(xp.ITCinjvol[i])) {
      std::snprintf(text, sizeof text,
                    "injection volume %d = %g for ITC #%d not allowed (must be above 0)", i,
                    xp.ITCinjvol[i], xp.iExperimentNumber);
      return refuse(text);
    }
  // Stored concentrations are needed only if the frame does not calculate them itself.
  if (!xp.bITCRecalcConcs && n > 0 && (!xp.ITCcellconc || !xp.ITCinjconc)) {
    std::snprintf(text, sizeof text, "no stored concentrations for ITC #%d",
                  xp.iExperimentNumber);
    return refuse(text);
  }
  return true;
}

// Tells whether a state is worth solving. CintoB and BintoC contain no A, so testing A there would
// skip every state; the titrant is tested instead. The other types need A: AintoB is skipped while
// no A has been added.
bool ITCTernaryGuard(ITCRow row, const double tot[4]) {
  if (row == ITCRow::CintoB) return tot[2] > 0.0;
  if (row == ITCRow::BintoC) return tot[1] > 0.0;
  return tot[0] > 0.0;
}

// Without NDAT or ppAFit nothing is written; an unusable setup or an unknown titration type leaves
// zeros in the fitted heats.
void RunITCHeatFrame(CExperiment* xp, const ITCHeatModel& m) {
  ForIsothermScope forIsotherm;
  bTitrationTypeOK = false;
  if (!xp->NDAT || !xp->ppAFit) return;
  if (!ITCSetupUsable(*xp, nullptr)) {
    ZeroFit(xp);
    return;
  }
  const std::array<double, 4> act = ITCActiveFractions(*xp, m.ncomp);
  const double V = xp->ITCcellvolume;
  const double Seff = static_cast<double>(xp->ITCSyringConcCorrFactor) * xp->ITCsyringconc;
  const ITCRow row = ITCFirstSetRow(*xp, m.accepted);
  double cellc[4], syrc[4];
  ITCRowCoefficients(*xp, row, cellc, syrc);

  for (int r = 1; r <= xp->NFILES; ++r) {
    const int n = xp->NDAT[r];
    if (!xp->ppAFit[r] || n < 1) continue;
    // Built anew for each file, since the vector lengths follow its number of injections; the
    // globals point into it until this pass of the loop ends.
    WorkVectors w(n);

    // Concentrations of every state.
    if (xp->bITCRecalcConcs) {
      ITCCalculateConcentrations(xp->bITCUnmixedNeck, xp->ITCcellvolume,
                                 xp->ITCCellConcCorrFactor * xp->ITCInicellconc,
                                 xp->ITCSyringConcCorrFactor * xp->ITCsyringconc, xp->ITCinjvol,
                                 n, UseCellConc, UseInjConc);
      xp->ReNormalizeInjectionHeats(xp->ITCSyringConcCorrFactor * xp->ITCsyringconc);
    } else {
      // State i is the cell before injection i and state i + 1 the cell after it, hence n + 1
      // entries.
      for (int k = 1; k <= n + 1; ++k) {
        UseCellConc[k] = xp->ITCcellconc[k];
        UseInjConc[k] = xp->ITCinjconc[k];
      }
    }

    // Totals by the titration type; the syringe stock gives the pre-formed complex heat.
    double P = 0.0;
    if (row != ITCRow::None) {
      bTitrationTypeOK = true;
      for (int i = 1; i <= n; ++i)
        for (int x = 0; x < 4; ++x) {
          // The factor 1e-6 turns µM into mol/L. For BintoA with 20 µM cell and 5 µM titrant
          // concentration and active fractions 0.9 and 1, A is 1.8e-5 and B is 5e-6.
          w.pre[x][i] = act[x] * 1e-6 * (cellc[x] * UseCellConc[i] + syrc[x] * UseInjConc[i]);
          w.aft[x][i] =
              act[x] * 1e-6 * (cellc[x] * UseCellConc[i + 1] + syrc[x] * UseInjConc[i + 1]);
        }
      // Components that share the syringe may already be bound there; P is the heat of those
      // complexes in the undiluted stock, computed once as the stock does not change.
      if (m.syringeHeat) {
        double stock[4];
        for (int x = 0; x < 4; ++x) stock[x] = act[x] * 1e-6 * syrc[x] * Seff;
        P = m.syringeHeat(row, stock);
      }
    }
    for (int i = 1; i <= n; ++i) {
      // Half the injected volume goes to each side: v = 10 in V = 1000 gives 0.995 before and
      // 1.005 after.
      reactvolfactBEF[i] = 1.0 - 0.5 * xp->ITCinjvol[i] / V;
      reactvolfactAFT[i] = 1.0 + 0.5 * xp->ITCinjvol[i] / V;
    }

    // The species curve of one complex (or of the syringe term), when asked for.
    int visSpecies = -2;  // -2: none written, -1: syringe, else the complex
    if (!m.visualise.empty() && bVisualizeFreeComplex && xp->VisualizationDataAllocated &&
        xp->ppRVisualize && xp->ppAVisualize && xp->ppRVisualize[r] && xp->ppAVisualize[r] &&
        xp->ppRVisualize[r][1] > 0.0f) {
      visSpecies = -3;  // a curve is written, zero unless a flag of the model is set
      // The first set flag in the model's list wins, so one curve at most is written.
      for (const auto& [flag, s] : m.visualise)
        if (xp->*flag) {
          visSpecies = s;
          break;
        }
    }

    // The solver fills these by species index, so m.nspec must not exceed kITCMaxSpecies.
    double before[kITCMaxSpecies], after[kITCMaxSpecies];
    for (int i = 1; i <= n; ++i) {
      // A key press raises the interrupt flag but does not leave this loop; the remaining
      // injections are still computed.
      if (WinKbHit()) BKBINTERRUPT = true;
      if (row == ITCRow::None) {
        xp->ppAFit[r][i] = 0.0f;
        continue;
      }
      const double v = xp->ITCinjvol[i];
      const double preTot[4] = {w.pre[0][i], w.pre[1][i], w.pre[2][i], w.pre[3][i]};
      const double aftTot[4] = {w.aft[0][i], w.aft[1][i], w.aft[2][i], w.aft[3][i]};
      // Cleared for each injection so that a state skipped by the guard counts as having no
      // complexes instead of keeping the previous result.
      for (int s = 0; s < kITCMaxSpecies; ++s) before[s] = after[s] = 0.0;
      if (!m.guard || m.guard(row, preTot)) m.solve(preTot, before, ITCSolveAt{r, i, false});
      if (!m.guard || m.guard(row, aftTot)) m.solve(aftTot, after, ITCSolveAt{r, i, true});

      // Converts cal per litre of cell into cal per mole of titrant: V = 1000, Seff = 100 µM and v
      // = 10 give 1e6, so q = -0.01 becomes -10000.
      const double norm = V / (Seff * v * 1e-6);
      const double syringeTerm = 1000.0 * P * v / V;
      // The injected share v / V of the stock's heat counts as present before mixing, so complexes
      // that merely move from syringe to cell release no heat in the fit.
      const double pre = HeatContent(m, before, -1) + syringeTerm;
      const double aft = HeatContent(m, after, -1);
      // This equals aft - pre + (v / V) * (aft + pre) / 2: the change in content plus the mean
      // content carried out by the displaced volume.
      const double q = aft * reactvolfactAFT[i] - pre * reactvolfactBEF[i];
      double fit = q * norm + xp->ITCBaseline;
      if (xp->ITCBaselineSlope != 0.0f) fit += 1000.0 * xp->ITCBaselineSlope * xp->ppRData[r][i];
      xp->ppAFit[r][i] = static_cast<float>(fit);

      // The display arrays may hold fewer points than there are injections, hence the bound on i.
      if (visSpecies != -2 && i <= xp->nVisualizePoints) {
        double vpre = 0.0, vaft = 0.0;
        if (visSpecies == -1) {
          // The syringe term exists only before mixing, so vaft stays 0. With this convention the
          // curves of all complexes and of the syringe term add up to the fit without its
          // baseline.
          vpre = syringeTerm;
        } else if (visSpecies >= 0) {
          vpre = HeatContent(m, before, visSpecies);
          vaft = HeatContent(m, after, visSpecies);
        }
        xp->ppAVisualize[r][i] =
            static_cast<float>((vaft * reactvolfactAFT[i] - vpre * reactvolfactBEF[i]) * norm);
      }
    }
  }
}
