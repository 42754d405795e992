/*
 * Turns a model description and a view of an experiment's data into calculated isotherm values.
 * EvaluateIsotherm walks the files and points, scales the loaded totals and hands them to
 * EvaluateIsothermPoint. That function splits the totals into competent and incompetent parts, has
 * the model's solver find the species concentrations, converts them to signals and applies the
 * first averaging rule that fits. The order of the rules therefore decides the result when several
 * flags are set. Files and points count from 1, species and components from 0.
 */
#include "isotherms/isoframe.h"

#include <cmath>

#include "isotherms/isothermflags.h"
#include "kit/winutil.h"
#include "models/massaction.h"

namespace {

// Counts molecules, not kinds of component, so a homodimer {2, 0, 0} is a complex too.
bool IsComplex(const IsoModel& m, int k) {
  double molecules = 0.0;
  for (int j = 0; j < m.ncomp; ++j) molecules += m.n[k][j];
  return molecules > 1.0;
}

// A species that carries a component other than A (the components seen when A is invisible).
bool CarriesVisible(const IsoModel& m, int k) {
  for (int j = 1; j < m.ncomp; ++j)
    if (m.n[k][j] > 0.0) return true;
  return false;
}

}  // namespace

// Clears all entries first, so a species without a slot, or a model without spectral data, ends up
// with no change. A model's own delta function takes precedence over specIdx.
void SpeciesSpectralChanges(const IsoModel& m, const float* spectral, double* d) {
  for (int k = 0; k < m.nspec; ++k) d[k] = 0.0;
  if (m.delta) {
    m.delta(spectral, d);
  } else if (spectral) {
    for (int k = 0; k < m.nspec; ++k)
      if (m.specIdx[k] > 0) d[k] = spectral[m.specIdx[k]];
  }
}

double EvaluateIsothermPoint(const IsothermView& v, const IsoModel& m, const double* w,
                             const double* winc, const double* kc, int f, const double* ctot) {
  if (WinKbHit()) BKBINTERRUPT = true;
  const int nc = m.ncomp, ns = m.nspec;

  // A point without material has nothing to average.
  bool any = false;
  for (int j = 0; j < nc; ++j) any = any || ctot[j] > 0.0;
  if (!any) return 0.0;

  // Binding-competent totals and incompetent concentrations. Self-association uses its
  // fraction with its sign; the hetero-association models use absolute values and take the
  // full totals only when every fraction is exactly 0.
  double tot[4] = {0, 0, 0, 0}, inc[4] = {0, 0, 0, 0}, present[4] = {0, 0, 0, 0};
  bool allZero = true;
  for (int j = 0; j < nc; ++j) allZero = allZero && m.incFract[j] == 0.0;
  for (int j = 0; j < nc; ++j) {
    present[j] = ctot[j] > 0.0 ? ctot[j] : 0.0;
    if (allZero) {
      tot[j] = present[j];
    } else {
      double d = m.selfAssoc ? m.incFract[j] : std::fabs(m.incFract[j]);
      // With a signed fraction of -0.1, self-association gets 1.1 times the total as competent and
      // -0.1 times as incompetent. The clamp below matters for fractions above 1.
      tot[j] = (1.0 - d) * present[j];
      inc[j] = d * present[j];
      if (tot[j] < 0.0) tot[j] = 0.0;
    }
  }

  double conc[kIsoMaxSpecies] = {};
  bool anyCompetent = false;
  for (int j = 0; j < nc; ++j) anyCompetent = anyCompetent || tot[j] > 0.0;
  // Skipped when nothing can bind; the concentrations then stay 0 and only incompetent material
  // contributes.
  if (anyCompetent) m.solve(m.K.data(), tot, conc);

  const bool invisible = SimSwAInvisible && !m.selfAssoc;
  double a[kIsoMaxSpecies] = {}, ai[4] = {}, eps[kIsoMaxSpecies] = {};
  double T = 0.0;
  for (int k = 0; k < ns; ++k)
    for (int j = 0; j < nc; ++j) eps[k] += m.n[k][j] * v.eps[j];
  if (!invisible) {
    for (int j = 0; j < nc; ++j) T += v.S * v.eps[j] * present[j];
    for (int k = 0; k < ns; ++k) a[k] = v.S * eps[k] * conc[k];
    for (int j = 0; j < nc; ++j) ai[j] = v.S * v.eps[j] * inc[j];
    if (SimComplexOnlyVisible && !m.selfAssoc) {
      T = 0.0;
      for (int k = 0; k < ns; ++k)
        if (IsComplex(m, k)) T += a[k];
    }
    for (int k = 0; k < ns; ++k) a[k] *= w[k];
    for (int j = 0; j < nc; ++j) ai[j] *= winc[j];
  } else {
    // Left unweighted, because Rule 1 applies the weights itself and needs the bare concentrations
    // as its denominator.
    for (int k = 0; k < ns; ++k) a[k] = conc[k];
    for (int j = 0; j < nc; ++j) ai[j] = inc[j];
  }

  // Rule 1: molar average over the species that carry a visible component.
  if (invisible) {
    double num = 0.0, den = 0.0;
    for (int k = 0; k < ns; ++k)
      if (CarriesVisible(m, k)) {
        num += w[k] * a[k];
        den += a[k];
      }
    return den > 0.0 ? num / den : 0.0;
  }
  // Rule 2: the population of the data set's species.
  if (bPartialPop && m.hasPop) {
    if (f < 1 || f > m.npop) return 0.0;
    double y = a[m.popSpecies[f - 1]];
    if (m.popInc[f - 1] >= 0) y += ai[m.popInc[f - 1]];
    return y;
  }
  double sumA = 0.0, sumI = 0.0;
  for (int k = 0; k < ns; ++k) sumA += a[k];
  for (int j = 0; j < nc; ++j) sumI += ai[j];
  // Rule 3: the plain weighted sum.
  if (v.surfComp && m.rule3.surf) return sumA + (m.rule3.surfInc ? sumI : 0.0);
  if (v.noAveragingSpectro && m.rule3.spectro) return sumA + sumI;
  // Rule 4: brightness-weighted average with the complexes' changed signal coefficients.
  if (v.anisotropy && m.hasAniso) {
    double d[kIsoMaxSpecies] = {};
    SpeciesSpectralChanges(m, v.spectral, d);
    // T already holds the unchanged signal, so the loop adds only each complex's change to the
    // denominator, while the numerator takes its full changed signal.
    double num = sumI, den = T;
    for (int k = 0; k < ns; ++k) {
      if (IsComplex(m, k)) {
        num += w[k] * conc[k] * (eps[k] + d[k]) * v.S;
        den += conc[k] * d[k] * v.S;
      } else {
        num += a[k];
      }
    }
    return den != 0.0 ? num / den : 0.0;
  }
  // Rule 5: signal-weighted average with hydrodynamic concentration dependence.
  if (T == 0.0) return 0.0;
  double cd = 0.0;
  if (m.concdepPerComponent) {
    for (int j = 0; j < nc; ++j) cd += kc[j] * present[j];
  } else {
    double sum = 0.0;
    for (int j = 0; j < nc; ++j) sum += present[j];
    cd = kc[0] * sum;
  }
  // The concentration term lowers the average: with cd = 0.05 it is divided by 1.05.
  return (sumA + sumI) / T / (1.0 + cd);
}

void EvaluateIsotherm(const IsothermView& v, const IsoModel& m, const double* w,
                      const double* winc, const double* kc) {
  IsoFlagGuard mc(bMCForIsotherm, true);
  double corr[4];
  for (int j = 0; j < 4; ++j) corr[j] = v.corrAllowed ? m.corr[j] : 1.0;
  double ctot[4] = {0, 0, 0, 0};
  for (int f = 1; f <= v.nfiles; ++f) {
    for (int c = 1; c <= v.ndat[f]; ++c) {
      for (int j = 0; j < m.ncomp; ++j) ctot[j] = corr[j] * v.col[j][f][c];
      v.fit[f][c] = static_cast<float>(EvaluateIsothermPoint(v, m, w, winc, kc, f, ctot));
    }
    // The smooth display curves are left out during optimization, which needs only the values at
    // the data points.
    if (bInOptimization || !v.prettyndat || !v.prettyfit) continue;
    for (int c = 1; c <= v.prettyndat[f]; ++c) {
      for (int j = 0; j < m.ncomp; ++j) ctot[j] = corr[j] * v.prettycol[j][f][c];
      v.prettyfit[f][c] = static_cast<float>(EvaluateIsothermPoint(v, m, w, winc, kc, f, ctot));
    }
  }
}
