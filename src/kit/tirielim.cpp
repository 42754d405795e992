/*
 * Eliminates the scan offsets from the least-squares problem and recovers them afterwards. Build
 * gathers the overlap matrix M and the window sums of the centred data and columns, factors M and
 * stores its inverse applied to those sums in g_ and K_. Reduce and RI then need only dot
 * products, so one successful Build can serve several matrices A2 and solutions c. After a failed
 * Build, g_ and K_ do not belong to the new problem and must not be used.
 */
#include "kit/tirielim.h"

#include "kit/linsolve.h"

bool TIRIOffsetElimination::Build(int nf, int ng, const int* lo, const int* hi, int n,
                                  const CentredRow& row) {
  nf_ = nf;
  n_ = n;
  std::vector<int> covering(ng + 1, 0);
  for (int f = 1; f <= nf; ++f)
    for (int i = lo[f]; i <= hi[f]; ++i) ++covering[i];
  // M, and the groups of scans linked by common grid points (a union-find over the scans).
  std::vector<std::vector<double>> M(nf + 1, std::vector<double>(nf + 1, 0.0));
  for (int f = 1; f <= nf; ++f) M[f][f] = hi[f] >= lo[f] ? hi[f] - lo[f] + 1 : 0;
  std::vector<int> parent(nf + 1);
  for (int f = 1; f <= nf; ++f) parent[f] = f;
  // Halves the path while climbing, which keeps later lookups short.
  auto root = [&](int f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
  };
  std::vector<int> scans;
  for (int i = 1; i <= ng; ++i) {
    // An uncovered point has no mean and would divide by zero below.
    if (!covering[i]) continue;
    scans.clear();
    for (int f = 1; f <= nf; ++f)
      if (lo[f] <= i && i <= hi[f]) scans.push_back(f);
    // Two scans sharing one window of 3 points end with 3 − 3/2 = 1.5 on the diagonal and −1.5
    // between them. Each row sums to zero, which is the singularity that holding one scan removes,
    // leaving the single value 1.5.
    const double w = 1.0 / covering[i];
    for (int f : scans)
      for (int g : scans) M[f][g] -= w;
    for (size_t k = 1; k < scans.size(); ++k) parent[root(scans[k])] = root(scans[0]);
  }
  B_.assign(nf + 1, std::vector<double>(n + 1, 0.0));
  beta_.assign(nf + 1, 0.0);
  b2_.assign(n + 1, 0.0);
  std::vector<double> yc, ac;
  for (int f = 1; f <= nf; ++f) {
    if (hi[f] < lo[f]) continue;
    const size_t w = static_cast<size_t>(hi[f] - lo[f] + 1);
    yc.assign(w, 0.0);
    ac.assign(w, 0.0);
    // The centred data must be in yc before the columns are read, because each column's product
    // with them goes into b2_.
    row(0, f, lo[f], hi[f], yc.data());
    for (size_t t = 0; t < w; ++t) beta_[f] += yc[t];
    for (int p = 1; p <= n; ++p) {
      row(p, f, lo[f], hi[f], ac.data());
      double sb = 0, sy = 0;
      for (size_t t = 0; t < w; ++t) {
        sb += ac[t];
        sy += ac[t] * yc[t];
      }
      B_[f][p] = sb;
      b2_[p] += sy;
    }
  }
  // Hold the first scan of each group (a scan with an empty window is a group of its own).
  solved_.clear();
  std::vector<bool> held(nf + 1, false);
  for (int f = 1; f <= nf; ++f) {
    const int r = root(f);
    if (!held[r]) {
      held[r] = true;
      continue;
    }
    solved_.push_back(f);
  }
  // Cholesky factor of M on the solved scans (1-based for the kit's factorisation).
  const size_t m = solved_.size();
  L_.assign(m + 1, std::vector<double>(m + 1, 0.0));
  Ldiag_.assign(m + 1, 0.0);
  // This copy of M is factored in place, so L_ holds the factor only after choldc has run.
  for (size_t j = 1; j <= m; ++j)
    for (size_t k = 1; k <= m; ++k) L_[j][k] = M[solved_[j - 1]][solved_[k - 1]];
  if (!choldc(Rows().data(), static_cast<int>(m), Ldiag_.data())) return false;
  K_.assign(n + 1, {});
  std::vector<double> col(nf + 1);
  for (int p = 1; p <= n; ++p) {
    for (int f = 1; f <= nf; ++f) col[f] = B_[f][p];
    K_[p] = ApplyInverse(col);
  }
  g_ = ApplyInverse(beta_);
  return true;
}

// M⁻¹ v on the solved scans, 0 on the held ones.
std::vector<double> TIRIOffsetElimination::ApplyInverse(const std::vector<double>& v) const {
  const size_t m = solved_.size();
  std::vector<double> rhs(m + 1), x(m + 1), out(nf_ + 1, 0.0);
  for (size_t j = 1; j <= m; ++j) rhs[j] = v[solved_[j - 1]];
  cholsl(Rows().data(), static_cast<int>(m), const_cast<double*>(Ldiag_.data()), rhs.data(),
         x.data());
  for (size_t j = 1; j <= m; ++j) out[solved_[j - 1]] = x[j];
  return out;
}

// Row pointers of the factor for the kit's solvers (which read, and in choldc write, through them).
std::vector<double*> TIRIOffsetElimination::Rows() const {
  std::vector<double*> rows(L_.size());
  for (size_t j = 0; j < L_.size(); ++j) rows[j] = const_cast<double*>(L_[j].data());
  return rows;
}

void TIRIOffsetElimination::Reduce(const std::function<double(int, int)>& A2,
                                   std::vector<std::vector<double>>& A,
                                   std::vector<double>& b) const {
  A.assign(n_ + 1, std::vector<double>(n_ + 1, 0.0));
  b.assign(n_ + 1, 0.0);
  for (int p = 1; p <= n_; ++p) {
    double sb = 0;
    for (int f = 1; f <= nf_; ++f) sb += B_[f][p] * g_[f];
    b[p] = b2_[p] - sb;
    // M⁻¹ is symmetric, so the lower triangle is enough: A2 is asked only for q ≤ p and the result
    // is mirrored.
    for (int q = 1; q <= p; ++q) {
      double s = 0;
      for (int f = 1; f <= nf_; ++f) s += B_[f][p] * K_[q][f];
      A[p][q] = A[q][p] = A2(p, q) - s;
    }
  }
}

void TIRIOffsetElimination::RI(const double* c, float* ri) const {
  for (int f = 1; f <= nf_; ++f) {
    // Held scans have zeros in g_ and K_, so for finite c their offset comes out as 0.
    double s = g_[f];
    for (int p = 1; p <= n_; ++p) s -= K_[p][f] * c[p];
    ri[f] = static_cast<float>(s);
  }
}
