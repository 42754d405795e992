// Small dense linear algebra on 1-based square matrices (kit/nrutil.h): LU decomposition and
// solve, Cholesky decomposition and solve of normal equations with an LU fallback, a Cholesky
// solve that drops all-zero rows, the non-negative least-squares solver on normal equations,
// and Savitzky-Golay coefficients.
#pragma once

// Crout LU with partial pivoting on implicitly scaled rows. A row of zeros is reported
// through nrerror ("Singular matrix in routine ludcmp"); a zero pivot is replaced by 1e-20
// (float) or 1e-100 (double).
void ludcmp(float** a, int n, int* indx, float* d);
void ludcmp(double** a, int n, int* indx, double* d);
// Solves with the factors of ludcmp; the solution replaces b.
void lubksb(float** a, int n, int* indx, float* b);
void lubksb(double** a, int n, int* indx, double* b);
// inputa·x = b by LU; x replaces b. newmatrix true works on a copy, false leaves the factors
// in inputa.
void SimpleSolveLinearSystem(float** inputa, float* b, int n, bool newmatrix);
void SimpleSolveLinearSystem(double** inputa, double* b, int n, bool newmatrix);

// Cholesky factor of the upper triangle: L below the diagonal, its diagonal in p. False when
// a is not positive definite (a then partly overwritten).
bool choldc(float** a, int n, float* p);
bool choldc(double** a, int n, double* p);
// Solves L·Lᵀ·x = b; b is unchanged.
bool cholsl(float** a, int n, float* p, float* b, float* x);
bool cholsl(double** a, int n, double* p, double* b, double* x);

// Solves the symmetric system by Cholesky, or by LU when it is not positive definite (result
// false). inputa is left unchanged; newmatrix has no effect.
bool CholeskySolveNormalSystem(float** inputa, float* b, int n, bool newmatrix);
// Solution in cholsol, Cholesky diagonal in choldiag, b unchanged.
bool CholeskySolveNormalSystem(double** inputa, double* b, int n, double* cholsol,
                               double* choldiag, bool newmatrix);
// As above, with all-zero rows (and their columns) removed first; those positions get 0.
bool SafeCholeskySolveNormalSystem(double** inputa, double* b, int n, double* cholsol,
                                   double* choldiag, bool newmatrix);

// How a run of NNLSSolveNormalSystem ended.
enum NNLSStatus {
  NNLS_CONVERGED = 0,             // no index outside the passive set has a positive gradient
  NNLS_PASS_LIMIT = 1,            // pass limit reached: b holds the last feasible iterate
  NNLS_NOT_POSITIVE_DEFINITE = 2  // a pivot of the passive subsystem is no number, or negative
                                  // beyond the rounding of its terms (no normal matrix): b
                                  // holds the unconstrained LU solution
};

struct NNLSReport {
  int maxPasses = 0;  // in: limit on outer passes, 0 for the default n²
  int passes = 0;     // out: outer passes made
  NNLSStatus status = NNLS_CONVERGED;
};

// Lawson-Hanson active-set NNLS on normal equations: x ≥ 0 minimising ½xᵀax − bᵀx, that is
// |Mx − y|² for a = MᵀM, b = Mᵀy. The solution replaces b; a is unchanged when newmatrix is
// true.
NNLSStatus NNLSSolveNormalSystem(float** a, float* b, int n, bool newmatrix,
                                 NNLSReport* report = nullptr);

// Savitzky-Golay coefficients of degree m over the window -nl..nr for the derivative of order
// ld, into c[1..np] in wrap-around order (offset 0, -1, -2, ... then ..., +2, +1).
void savgol(float* c, int np, int nl, int nr, int ld, int m);

// Double-precision Lawson-Hanson NNLS on normal equations with caller-supplied work arrays
// (all 1-based, n = nrows): x = solution ≥ 0 minimises ½xᵀAx − bᵀx for A = matrix,
// b = inhomo. pset receives the passive-set flags, gradient the last b − Ax. After n² outer
// passes (or a stalled inner loop) it shows "max #iteration exceeded in NNLS" and returns the
// unconstrained solution clipped at 0 with false. An unknown whose column the passive ones
// represent to working precision (its pivot at or below the tolerance, negative by rounding
// where the matrix is singular or nearly so, within the rounding of the terms it is formed
// from) stays out, and the solve goes on without it; a pivot that is no number (a matrix holding
// one) or negative beyond that rounding (a matrix that is not positive semi-definite, no normal
// matrix) shows "matrix not positive definite in NNLS" and gives the unconstrained solution,
// false only when that solve needed its LU fallback. *pitmaxloc and *pcountiterationsloc, when given,
// receive the pass limit and the passes made.
// On the user-interface thread a key ends the solve at its current iterate, which is feasible,
// and raises BKBINTERRUPT (true is returned): the keyboard is read at the first pass and then
// whenever KeyPollWork multiply-adds were done since the last read (a pass of n unknowns holds
// up to n solves of the passive block, each read apart). NNLSWork counts the multiply-adds of
// every solve (tests measure in them).
bool CholNNLS(int nrows, int* pset, double* solution, double* gradient, double* inhomo,
              double** matrix, double* testb, double** testmatrix, double* testsol,
              double* cholsol, double* choldiag, double* pitmaxloc, double* pcountiterationsloc);
extern double NNLSWork;
// The work between two reads of the keyboard in the long numerical loops (this solve, the
// refinement of a distribution, the products and sums of normal equations), in multiply-adds
// (or doubles written): 2e7, some hundredths of a second on any machine. Tests lower it to see
// on a small problem the reads of a large one.
extern double KeyPollWork;
// A double written to memory touched for the first time, or across the rows of a matrix, costs
// the time of some tens of multiply-adds: the polls count it as this many.
constexpr double kKeyPollTouchWork = 64;
