// Optical titrations: the steady-state fluorescence adapters, which rebuild the fitted data of
// data set 1 from the recorded signal and give every species its brightness relative to its
// free components, and the anisotropy adapters, which pass the species anisotropies to the
// drivers' brightness-weighted average.
#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "isotherms/isothermcalc.h"
#include "isotherms/isothermring.h"
#include "isotherms/isotherms.h"
#include "kit/fitrunstate.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"

namespace {

// Warnings shown at most once per command.
bool bFluoroZeroSumWarned = false;

const char* const kZeroSumTwo =
    "sum of component extinction coeffs must not be zero - please replace xtA or xtB with small "
    "value";
const char* const kZeroSumThree =
    "sum of component extinction coeffs for each species must not be zero - please replace xtA "
    "with small value";

bool IsComplexSpecies(const IsoModel& m, int k) {
  double n = 0.0;
  for (int j = 0; j < m.ncomp; ++j) n += m.n[k][j];
  return n > 1.0;
}

// The data of data set 1 from the recorded signal: the signal itself or its change against the
// non-interacting mixture F0, each divided by F0 when normalised. A point without free signal
// (F0 = 0) cannot be normalised and keeps its undivided value.
void RebuildSpectroscopyData(CExperiment* x, int ncomp) {
  if (x->NFILES < 1 || !x->ppADataRef || !x->ppADataRef[1] || !x->ppAData || !x->ppAData[1])
    return;
  double corr[3] = {1.0, 1.0, 1.0};
  if (x->bConcCorrectionLocalAllowed) {
    corr[0] = CtotHetACorrection;
    corr[1] = CtotHetBCorrection;
    corr[2] = CtotHetCCorrection;
  }
  float** cols[3] = {x->ppCAData, x->ppCBData, x->ppCCData};
  const float eps[3] = {x->xExtinctionCoeffA, x->xExtinctionCoeffB, x->xExtinctionCoeffC};
  for (int i = 1; i <= x->NDAT[1]; ++i) {
    double sum = 0.0;
    for (int j = 0; j < ncomp; ++j) {
      const double c = cols[j] && cols[j][1] ? double(cols[j][1][i]) : 0.0;
      sum += corr[j] * c * eps[j];
    }
    const double F0 = x->Pathlength * x->xConcentrationFactor * sum;
    const float ref = x->ppADataRef[1][i];
    float y = x->bDataIsOriginal ? ref : static_cast<float>(ref - F0);
    if (x->bNormalizeSpectroscopyData && F0 != 0.0) y = static_cast<float>(y / F0);
    x->ppAData[1][i] = y;
  }
}

void RunFluorescence(CExperiment* x, IsoModelId id) {
  const IsoModel m = DescribeIsoModel(id);
  const double eps[3] = {x->xExtinctionCoeffA, x->xExtinctionCoeffB, x->xExtinctionCoeffC};
  double sigma[kIsoMaxSpecies] = {};
  for (int k = 0; k < m.nspec; ++k)
    for (int j = 0; j < m.ncomp; ++j) sigma[k] += m.n[k][j] * eps[j];
  for (int k = 0; k < m.nspec; ++k) {
    if (!IsComplexSpecies(m, k) || sigma[k] != 0.0) continue;
    // A complex without a signal of its components has no relative brightness: the fit of this
    // experiment is 0, and the user hears of it once per command rather than at every step; a
    // point a fit reaches with its floated coefficients at 0 is judged by its chi-square alone.
    if (!bFluoroZeroSumWarned && !bFitUnderWay) {
      bFluoroZeroSumWarned = true;
      ErrorMessage(m.ncomp == 2 ? kZeroSumTwo : kZeroSumThree, 0);
    }
    ZeroIsothermFit(x);
    return;
  }
  double delta[kIsoMaxSpecies] = {};
  SpeciesSpectralChanges(m, x->pSpectralChanges, delta);

  // During a Monte-Carlo analysis the data hold the best fit plus noise in the experiment's own
  // form and are left as they are.
  if (!bInMonteCarloProc) RebuildSpectroscopyData(x, m.ncomp);

  // The recorded signal counts every species by its brightness; its change by binding counts
  // only the complexes' changes. The weights follow the form of the data, also during a
  // Monte-Carlo analysis, whose synthetic data are in that form.
  const bool original = x->bDataIsOriginal;
  double w[kIsoMaxSpecies] = {}, winc[4] = {}, kc[4] = {};
  for (int k = 0; k < m.nspec; ++k) {
    if (IsComplexSpecies(m, k))
      w[k] = original ? (sigma[k] + delta[k]) / sigma[k] : delta[k] / sigma[k];
    else
      w[k] = original ? 1.0 : 0.0;
  }
  for (int j = 0; j < m.ncomp; ++j) winc[j] = original ? 1.0 : 0.0;
  x->bNoIsothermAveragingForSpectroscopy = !x->bNormalizeSpectroscopyData;
  RunIsothermDriver(id, x, w, winc, kc);
}

}  // namespace

void ZeroIsothermFit(CExperiment* x) {
  for (int f = 1; f <= x->NFILES; ++f) {
    for (int c = 1; c <= x->NDAT[f]; ++c) x->ppAFit[f][c] = 0.0f;
    if (bInOptimization || !x->PrettyNDAT || !x->ppPrettyFit || !x->ppPrettyFit[f]) continue;
    for (int c = 1; c <= x->PrettyNDAT[f]; ++c) x->ppPrettyFit[f][c] = 0.0f;
  }
}

void ResetIsothermRunState() {
  bFluoroZeroSumWarned = false;
  ResetRingIsothermRunState();
}

void FluoroSSBindCalcABC(CExperiment* x) { RunFluorescence(x, IsoModelId::ABC); }
void FluoroSSBindCalcABC2Site(CExperiment* x) { RunFluorescence(x, IsoModelId::ABC2Site); }
void FluoroSSBindCalcABC2Site_indep(CExperiment* x) {
  RunFluorescence(x, IsoModelId::ABC2Site_indep);
}
void FluoroSSBindCalcABTrimer(CExperiment* x) { RunFluorescence(x, IsoModelId::ABTrimer); }
void FluoroSSBindCalcABC_comp(CExperiment* x) { RunFluorescence(x, IsoModelId::ABC_comp); }
void FluoroSSBindCalcABC2Site_comp(CExperiment* x) {
  RunFluorescence(x, IsoModelId::ABC2Site_comp);
}
void FluoroSSBindCalcABC2Site_compMACRO(CExperiment* x) {
  RunFluorescence(x, IsoModelId::ABC2Site_compMACRO);
}
void FluoroSSBindCalcABC2Site_comp2(CExperiment* x) {
  RunFluorescence(x, IsoModelId::ABC2Site_comp2);
}

// ---- anisotropy: free components and their incompetent parts take AnisoA, AnisoB, AnisoC ----

namespace {

void RunAnisotropy(CExperiment* x, IsoModelId id, std::initializer_list<double> complexes) {
  const IsoModel m = DescribeIsoModel(id);
  const double free[3] = {AnisoA, AnisoB, AnisoC};
  double w[kIsoMaxSpecies] = {}, winc[4] = {}, kc[4] = {};
  int k = 0;
  for (; k < m.ncomp; ++k) w[k] = free[k];
  for (double r : complexes) w[k++] = r;
  for (int j = 0; j < m.ncomp; ++j) winc[j] = free[j];
  RunIsothermDriver(id, x, w, winc, kc);
}

}  // namespace

void AnisotropyBindCalcMoDi(CExperiment* x) {
  x->xConcentrationFactor = 1.0f;
  const bool local = x->bLocalAnisotropySpecies && x->LocalAnisotropySpecies;
  const double r1 = local ? x->LocalAnisotropySpecies[1] : AnisoA;
  const double r2 = local ? x->LocalAnisotropySpecies[2] : AnisoAA;
  const double rInc = ihomoassocincompn == 2 ? AnisoAA : AnisoA;
  IsothermCalculateHomoAssoc(x, r1, r2, rInc, 0.0);
}

void AnisotropyBindCalcABC(CExperiment* x) { RunAnisotropy(x, IsoModelId::ABC, {AnisoAB}); }

void AnisotropyBindCalcABC2Site(CExperiment* x) {
  RunAnisotropy(x, IsoModelId::ABC2Site, {AnisoAB, AnisoABB});
}

void AnisotropyBindCalcABC2Site_indep(CExperiment* x) {
  RunAnisotropy(x, IsoModelId::ABC2Site_indep,
                {AnisoAB, double(AnisoAB) * AnisoBAABratio, AnisoABB});
}

void AnisotropyBindCalcABC_comp(CExperiment* x) {
  RunAnisotropy(x, IsoModelId::ABC_comp, {AnisoAB, AnisoAC});
}

void AnisotropyBindCalcABC2Site_comp(CExperiment* x) {
  RunAnisotropy(x, IsoModelId::ABC2Site_comp,
                {AnisoAB, double(AnisoAB) * AnisoBAABratio, AnisoABB, AnisoCB,
                 double(AnisoCB) * AnisoBCCBratio, AnisoBCB});
}

void AnisotropyBindCalcABC2Site_compMACRO(CExperiment* x) {
  RunAnisotropy(x, IsoModelId::ABC2Site_compMACRO, {AnisoAB, AnisoABB, AnisoCB, AnisoBCB});
}

// The two sites of A carry B or C: AC, CA and CAC take the anisotropies of CB, BC and BCB.
void AnisotropyBindCalcABC2Site_comp2(CExperiment* x) {
  RunAnisotropy(x, IsoModelId::ABC2Site_comp2,
                {AnisoAB, double(AnisoAB) * AnisoBAABratio, AnisoABB, AnisoCB,
                 double(AnisoCB) * AnisoBCCBratio, AnisoBCB, AnisoBAC,
                 double(AnisoBAC) * AnisoCABBACratio});
}
