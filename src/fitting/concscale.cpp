// Relative scaling of floated local loading concentrations in the parameter vector during
// simplex and annealing fits, so that those entries start near 1 like the other parameters.
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/services.h"
#include "kit/nrutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

// Keeps divisor tables that bring local concentrations near 1 during a fit, one with four entries
// per experiment and one with eight per data file. SimplexScaleConcs(true) takes the
// concentrations as they stand at the call, so it belongs before the fit moves them;
// SimplexScaleConcs(false) drops both tables and clears the switch. Both calls work out the row
// counts afresh, so iMaxExp, the active experiments and their file counts must stay the same in
// between.
float** SimplexLocalConcScale = nullptr;
float*** SimplexMultiLocalConcScale = nullptr;
bool SimplexScaleConsOn = false;
bool bAllConcsScaled = false;
float tinyconc = 1e-10f;

namespace {

// Zero, negative and tiny values give 1, so that a scale can be divided by: 5e-6 scales by itself,
// 1e-12 by 1.
float ScaleOf(float c) { return c < tinyconc ? 1.0f : c; }

// The rows of an experiment's per-file table: one per data file, one for velocity data.
int ScaleRows(const CExperiment& e) { return e.ExperimentType == SEDVELOCITY ? 1 : e.NFILES; }

bool Active(int xp) { return ppAllExperiments && ppAllExperiments[xp] && ppAllExperiments[xp]->bIsActive; }

bool OwnsConcLink(int xp, const CExperiment& e) {
  auto owns = [&](const int* link) { return link && link[xp] == e.iExperimentNumber; };
  return owns(iLINKCONCSA) || owns(iLINKCONCSB) || owns(iLINKCONCSC);
}

void FillLocal(int xp, const CExperiment& e) {
  for (int c = 1; c <= 4; c++)
    SimplexLocalConcScale[xp][c] = e.pLocalConcentrations ? ScaleOf(e.pLocalConcentrations[c]) : 1.0f;
}

}  // namespace

void SimplexScaleConcs(bool on) {
  if (!on) {
    if (!SimplexScaleConsOn) return;
    if (SimplexLocalConcScale) free_matrix(SimplexLocalConcScale, 1, iMaxExp, 1, 4);
    SimplexLocalConcScale = nullptr;
    if (SimplexMultiLocalConcScale) {
      for (int xp = 1; xp <= iMaxExp; xp++) {
        float** m = SimplexMultiLocalConcScale[xp];
        if (m && Active(xp)) free_matrix(m, 1, ScaleRows(*ppAllExperiments[xp]), 1, 8);
      }
      delete[] SimplexMultiLocalConcScale;
      SimplexMultiLocalConcScale = nullptr;
    }
    SimplexScaleConsOn = false;
    return;
  }
  if (!SimplexLocalConcScale) {
    SimplexLocalConcScale = matrix(1, iMaxExp, 1, 4);
    for (int xp = 1; xp <= iMaxExp; xp++)
      for (int c = 1; c <= 4; c++) SimplexLocalConcScale[xp][c] = 1.0f;
  }
  SimplexScaleConsOn = true;
  // With varied totals under mass conservation only the experiments that own a concentration link
  // are refilled; the rest keep what the table holds, which is 1 after a fresh allocation. The
  // per-file table is not built here.
  if (bSedEqMassConservation && (VaryCtotHetA || VaryCtotHetB || VaryCtotHetC)) {
    for (int xp = 1; xp <= iMaxExp; xp++)
      if (Active(xp) && OwnsConcLink(xp, *ppAllExperiments[xp])) FillLocal(xp, *ppAllExperiments[xp]);
    bAllConcsScaled = false;
    return;
  }
  if (!SimplexMultiLocalConcScale) {
    // The trailing parentheses null every entry, which lets the loops below and the release skip
    // inactive experiments.
    SimplexMultiLocalConcScale = new float**[iMaxExp + 1]();
    for (int xp = 1; xp <= iMaxExp; xp++)
      if (Active(xp)) SimplexMultiLocalConcScale[xp] = matrix(1, ScaleRows(*ppAllExperiments[xp]), 1, 8);
  }
  bAllConcsScaled = true;
  for (int xp = 1; xp <= iMaxExp; xp++) {
    if (!Active(xp)) continue;
    const CExperiment& e = *ppAllExperiments[xp];
    FillLocal(xp, e);
    float** m = SimplexMultiLocalConcScale[xp];
    if (!m) continue;
    if (e.ExperimentType == SEDVELOCITY || e.ExperimentType == DLS) {
      for (int c = 1; c <= 8; c++) m[1][c] = 1.0f;
    } else {
      for (int f = 1; f <= e.NFILES; f++)
        for (int c = 1; c <= 8; c++)
          m[f][c] = e.ppMultiLocalConcentrations ? ScaleOf(e.ppMultiLocalConcentrations[f][c]) : 1.0f;
    }
  }
}
