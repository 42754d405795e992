// The least-squares optimum of a partial-boundary fit with both TI and RI noise, found directly:
// the TI offsets are projected out by centring on the covering scans' means at every grid point
// (the TI-centred normal matrix the builder makes), and the RI offsets, one per scan, by the
// Schur complement M = diag(window lengths) − Σ_i (1/m_i)·(scans covering i)(scans covering i)ᵀ,
// whose pseudo-inverse takes care of the constant that TI and RI share and of empty windows.
#include <cmath>
#include <vector>

#include "distributions/mixcontidisc.h"
#include "distributions/tiriiteration.h"
#include "experiments/xperimnt.h"
#include "kit/polint.h"

bool PBTIRIStartAtOptimum(CExperiment& e, double alpha) {
  const int n = nMCDlist, nf = e.NFILES, ng = e.nCommonGrid;
  if (n < 1 || nf < 1 || ng < 1 || !e.MCDppNormalEquationsMatrix2 || !e.pppAMCDLammFitData ||
      !e.ppAMCDLammFitRadAverage || !e.pNEMCDRadAvgData || !e.pCommonRIBaseline ||
      !e.iCommonGridLeftLimIndVEC || !e.iCommonGridRightLimIndVEC)
    return false;
  std::vector<int> lo(nf + 1), hi(nf + 1), covering(ng + 1, 0);
  for (int f = 1; f <= nf; ++f) {
    lo[f] = e.iCommonGridLeftLimIndVEC[f] < 1 ? 1 : e.iCommonGridLeftLimIndVEC[f];
    hi[f] = e.iCommonGridRightLimIndVEC[f] > ng ? ng : e.iCommonGridRightLimIndVEC[f];
    for (int i = lo[f]; i <= hi[f]; ++i) ++covering[i];
  }
  // M (1-based rows for the eigen-decomposition).
  std::vector<std::vector<double>> M(nf + 1, std::vector<double>(nf + 1, 0.0));
  for (int f = 1; f <= nf; ++f) M[f][f] = hi[f] >= lo[f] ? hi[f] - lo[f] + 1 : 0;
  std::vector<int> scans;
  for (int i = 1; i <= ng; ++i) {
    if (!covering[i]) continue;
    scans.clear();
    for (int f = 1; f <= nf; ++f)
      if (lo[f] <= i && i <= hi[f]) scans.push_back(f);
    const double w = 1.0 / covering[i];
    for (int f : scans)
      for (int g : scans) M[f][g] -= w;
  }
  // B[f][p] = Σ_{i∈W_f} (a_p − ā_p,i), beta[f] = Σ_{i∈W_f} (y − ȳ_i), b2[p] = Σ (y − ȳ_i)(a_p − ā_p,i).
  std::vector<std::vector<double>> B(nf + 1, std::vector<double>(n + 1, 0.0));
  std::vector<double> beta(nf + 1, 0.0), b2(n + 1, 0.0), yc;
  for (int f = 1; f <= nf; ++f) {
    if (hi[f] < lo[f]) continue;
    yc.assign(static_cast<size_t>(hi[f] - lo[f] + 1), 0.0);
    for (int i = lo[f]; i <= hi[f]; ++i) {
      yc[i - lo[f]] = e.ppACommonGridAbs[f][i] - e.pNEMCDRadAvgData[i];
      beta[f] += yc[i - lo[f]];
    }
    for (int p = 1; p <= n; ++p) {
      const float* a = e.pppAMCDLammFitData[p][f];
      const double* abar = e.ppAMCDLammFitRadAverage[p];
      double sb = 0, sy = 0;
      for (int i = lo[f]; i <= hi[f]; ++i) {
        const double ac = a[i] - abar[i];
        sb += ac;
        sy += ac * yc[i - lo[f]];
      }
      B[f][p] = sb;
      b2[p] += sy;
    }
  }
  // Pseudo-inverse of M.
  std::vector<double*> mrows(nf + 1), vrows(nf + 1);
  std::vector<std::vector<double>> V(nf + 1, std::vector<double>(nf + 1, 0.0));
  for (int f = 1; f <= nf; ++f) mrows[f] = M[f].data(), vrows[f] = V[f].data();
  std::vector<double> lambda(nf + 1, 0.0);
  int nrot = 0;
  djacobi(mrows.data(), nf, lambda.data(), vrows.data(), &nrot);
  double biggest = 0;
  for (int f = 1; f <= nf; ++f) biggest = std::fmax(biggest, lambda[f]);
  auto applyPinv = [&](const std::vector<double>& v) {  // M⁺ v, v[1..nf]
    std::vector<double> out(nf + 1, 0.0);
    for (int k = 1; k <= nf; ++k) {
      if (!(lambda[k] > 1e-10 * biggest)) continue;
      double s = 0;
      for (int f = 1; f <= nf; ++f) s += V[f][k] * v[f];
      s /= lambda[k];
      for (int f = 1; f <= nf; ++f) out[f] += V[f][k] * s;
    }
    return out;
  };
  // K = M⁺ B (column by column), g = M⁺ beta.
  std::vector<std::vector<double>> K(n + 1);
  std::vector<double> col(nf + 1);
  for (int p = 1; p <= n; ++p) {
    for (int f = 1; f <= nf; ++f) col[f] = B[f][p];
    K[p] = applyPinv(col);
  }
  const std::vector<double> g = applyPinv(beta);
  // The regularised matrix of the joint problem, A2_α − Bᵀ M⁺ B, and its right-hand side.
  e.MCDMakeRegularizedNormalMatrix2(alpha);
  std::vector<std::vector<double>> A(n + 1, std::vector<double>(n + 1));
  std::vector<double*> arows(n + 1);
  std::vector<double> b(n + 1, 0.0);
  for (int p = 1; p <= n; ++p) {
    arows[p] = A[p].data();
    double sb = 0;
    for (int f = 1; f <= nf; ++f) sb += B[f][p] * g[f];
    b[p] = b2[p] - sb;
    for (int q = 1; q <= p; ++q) {
      double s = 0;
      for (int f = 1; f <= nf; ++f) s += B[f][p] * K[q][f];
      A[p][q] = A[q][p] = e.MCDppAlphaNormalMatrix2[p][q] - s;
    }
  }
  double* c = e.MCDpNormalEquationsSolution;
  if (!MCDSolveNNLS(e, n, arows.data(), b.data(), c)) return false;
  // RI = M⁺ (beta − B c).
  for (int f = 1; f <= nf; ++f) {
    double s = g[f];
    for (int p = 1; p <= n; ++p) s -= K[p][f] * c[p];
    e.pCommonRIBaseline[f] = static_cast<float>(s);
  }
  return true;
}
