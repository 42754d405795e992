// The least-squares optimum of a partial-boundary fit with both TI and RI noise, found directly:
// the TI offsets are projected out by centring on the covering scans' means at every grid point
// (the TI-centred normal matrix the builder makes), and the RI offsets, one per scan, by the
// Schur complement M = diag(window lengths) − Σ_i (1/m_i)·(scans covering i)(scans covering i)ᵀ,
// solved with one scan of every linked group held at 0 (TI and RI share a constant there).
#include <cmath>
#include <vector>

#include "distributions/mixcontidisc.h"
#include "distributions/tiriiteration.h"
#include "experiments/xperimnt.h"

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
  // M, and the groups of scans linked by common grid points (a union-find over the scans).
  std::vector<std::vector<double>> M(nf + 1, std::vector<double>(nf + 1, 0.0));
  for (int f = 1; f <= nf; ++f) M[f][f] = hi[f] >= lo[f] ? hi[f] - lo[f] + 1 : 0;
  std::vector<int> parent(nf + 1);
  for (int f = 1; f <= nf; ++f) parent[f] = f;
  auto root = [&](int f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
  };
  std::vector<int> scans;
  for (int i = 1; i <= ng; ++i) {
    if (!covering[i]) continue;
    scans.clear();
    for (int f = 1; f <= nf; ++f)
      if (lo[f] <= i && i <= hi[f]) scans.push_back(f);
    const double w = 1.0 / covering[i];
    for (int f : scans)
      for (int g : scans) M[f][g] -= w;
    for (size_t k = 1; k < scans.size(); ++k) parent[root(scans[k])] = root(scans[0]);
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
  // M is singular: RI and TI share one constant in every group of linked scans (a scan with an
  // empty window is a group of its own). Holding the first scan of each group at 0 leaves a
  // positive definite matrix, factorised by Cholesky.
  std::vector<int> solved;  // the scans whose RI is solved for
  std::vector<bool> held(nf + 1, false);
  for (int f = 1; f <= nf; ++f) {
    const int r = root(f);
    if (!held[r]) {
      held[r] = true;
      continue;
    }
    solved.push_back(f);
  }
  const size_t m = solved.size();
  std::vector<std::vector<double>> L(m, std::vector<double>(m, 0.0));
  for (size_t j = 0; j < m; ++j) {
    for (size_t k = 0; k <= j; ++k) {
      double s = M[solved[j]][solved[k]];
      for (size_t t = 0; t < k; ++t) s -= L[j][t] * L[k][t];
      if (k < j) {
        L[j][k] = s / L[k][k];
      } else {
        if (!(s > 0)) return false;
        L[j][j] = std::sqrt(s);
      }
    }
  }
  auto applyInverse = [&](const std::vector<double>& v) {  // M⁻¹ v on the solved scans, 0 elsewhere
    std::vector<double> z(m), out(nf + 1, 0.0);
    for (size_t j = 0; j < m; ++j) {
      double s = v[solved[j]];
      for (size_t t = 0; t < j; ++t) s -= L[j][t] * z[t];
      z[j] = s / L[j][j];
    }
    for (size_t j = m; j-- > 0;) {
      double s = z[j];
      for (size_t t = j + 1; t < m; ++t) s -= L[t][j] * out[solved[t]];
      out[solved[j]] = s / L[j][j];
    }
    return out;
  };
  // K = M⁻¹ B (column by column), g = M⁻¹ beta, on the solved scans.
  std::vector<std::vector<double>> K(n + 1);
  std::vector<double> col(nf + 1);
  for (int p = 1; p <= n; ++p) {
    for (int f = 1; f <= nf; ++f) col[f] = B[f][p];
    K[p] = applyInverse(col);
  }
  const std::vector<double> g = applyInverse(beta);
  // The regularised matrix of the joint problem, A2_α − Bᵀ M⁻¹ B, and its right-hand side.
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
  // RI = M⁻¹ (beta − B c).
  for (int f = 1; f <= nf; ++f) {
    double s = g[f];
    for (int p = 1; p <= n; ++p) s -= K[p][f] * c[p];
    e.pCommonRIBaseline[f] = static_cast<float>(s);
  }
  return true;
}
