// The least-squares optimum of a partial-boundary fit with both TI and RI noise, found directly
// (the TI-centred normal matrix the builder makes, the RI offsets eliminated by the kit).
#include <vector>

#include "distributions/mixcontidisc.h"
#include "distributions/tiriiteration.h"
#include "experiments/xperimnt.h"
#include "kit/tirielim.h"

// Solves for the species amounts and the RI offsets in one pass: the data and species signals,
// centred by their radial averages, go to the elimination, which reduces the regularised matrix to
// a system for the non-negative solver. The matrix and averages of the TI-centred build must
// already stand in the experiment.
bool PBTIRIStartAtOptimum(CExperiment& e, double alpha) {
  const int n = nMCDlist, nf = e.NFILES, ng = e.nCommonGrid;
  if (n < 1 || nf < 1 || ng < 1 || !e.MCDppNormalEquationsMatrix2 || !e.pppAMCDLammFitData ||
      !e.ppAMCDLammFitRadAverage || !e.pNEMCDRadAvgData || !e.pCommonRIBaseline ||
      !e.iCommonGridLeftLimIndVEC || !e.iCommonGridRightLimIndVEC)
    return false;
  std::vector<int> lo(nf + 1), hi(nf + 1);
  for (int f = 1; f <= nf; ++f) {
    lo[f] = e.iCommonGridLeftLimIndVEC[f] < 1 ? 1 : e.iCommonGridLeftLimIndVEC[f];
    hi[f] = e.iCommonGridRightLimIndVEC[f] > ng ? ng : e.iCommonGridRightLimIndVEC[f];
  }
  TIRIOffsetElimination elim;
  const bool built =
      elim.Build(nf, ng, lo.data(), hi.data(), n, [&e](int p, int f, int l, int h, double* out) {
        // p = 0 asks for the data, 1 to n for a species. out starts at the left limit: with l = 5,
        // point 7 goes to out[2].
        const float* a = p ? e.pppAMCDLammFitData[p][f] : e.ppACommonGridAbs[f];
        const double* abar = p ? e.ppAMCDLammFitRadAverage[p] : e.pNEMCDRadAvgData;
        for (int i = l; i <= h; ++i) out[i - l] = a[i] - abar[i];
      });
  if (!built) return false;
  e.MCDMakeRegularizedNormalMatrix2(alpha);
  std::vector<std::vector<double>> A;
  std::vector<double> b;
  elim.Reduce([&e](int p, int q) { return e.MCDppAlphaNormalMatrix2[p][q]; }, A, b);
  std::vector<double*> arows(n + 1);
  for (int p = 1; p <= n; ++p) arows[p] = A[p].data();
  double* c = e.MCDpNormalEquationsSolution;
  if (!MCDSolveNNLS(e, n, arows.data(), b.data(), c)) return false;
  // The offsets depend on the amounts, so they come after the solve.
  elim.RI(c, e.pCommonRIBaseline);
  return true;
}
