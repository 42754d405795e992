// The least-squares problem of scans fitted in their own windows on a common grid with one
// offset per grid point (TI) and one per scan (RI), solved directly instead of by alternating
// half steps. The TI offsets are projected out by centring data and columns at every grid point
// on the mean of the scans covering it; the RI offsets, one per scan, then go through the Schur
// complement M = diag(window lengths) − Σ_i (1/m_i)·s_i s_iᵀ (s_i the scans covering point i, m_i
// their number). M is the Laplacian of the scans' overlap graph: singular by one constant per
// group of linked scans (TI and RI share it), so one scan per group is held at RI 0 and the rest
// solved by Cholesky.
#pragma once

#include <functional>
#include <vector>

class TIRIOffsetElimination {
 public:
  // Fills out[0..hi−lo] with the values of scan f at grid points lo..hi, centred on the covering
  // scans' mean at each point: the data (column 0) or column p = 1..n.
  using CentredRow = std::function<void(int p, int f, int lo, int hi, double* out)>;

  // nf scans with windows lo[f]..hi[f] (1-based arrays; already within 1..ng; hi < lo: empty),
  // n columns. False when M is not positive definite on the solved scans.
  bool Build(int nf, int ng, const int* lo, const int* hi, int n, const CentredRow& row);

  // The reduced normal equations of the columns alone (1-based, n × n and n):
  // A = A2 − Bᵀ M⁻¹ B and b = b2 − Bᵀ M⁻¹ β, where A2(p, q) is the TI-centred normal matrix
  // (possibly regularised) and b2 the TI-centred right-hand side.
  void Reduce(const std::function<double(int p, int q)>& A2, std::vector<std::vector<double>>& A,
              std::vector<double>& b) const;

  // The RI offsets of the solution c (1-based): RI = M⁻¹ (β − B c); ri[1..nf].
  void RI(const double* c, float* ri) const;

 private:
  std::vector<double> ApplyInverse(const std::vector<double>& v) const;
  std::vector<double*> Rows() const;

  int nf_ = 0, n_ = 0;
  std::vector<std::vector<double>> B_;  // B[f][p] = Σ_{i∈W_f} centred column p
  std::vector<double> beta_, b2_;  // β[f] = Σ_{i∈W_f} centred data; b2[p] = Σ data·column
  std::vector<int> solved_;        // the scans whose RI is solved for
  std::vector<std::vector<double>> L_;  // Cholesky factor of M on the solved scans, 1-based
  std::vector<double> Ldiag_;           // its diagonal
  std::vector<std::vector<double>> K_;  // K[p] = M⁻¹ B[·][p]
  std::vector<double> g_;               // M⁻¹ β
};
