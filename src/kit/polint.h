// Polynomial interpolation (Neville), cyclic Jacobi eigen-decomposition of real symmetric
// matrices with sorting of the eigenvalues, and real polynomial roots (Jenkins-Traub).
#pragma once

// y = value at x of the polynomial through (xa[i], ya[i]), i = 1..n; dy = the last correction.
// Two equal abscissae are reported through nrerror ("Error in routine polint").
void polint(float* xa, float* ya, int n, float x, float* y, float* dy);

// Eigenvalues of the symmetric a[1..n][1..n] into d, normalised eigenvectors into the columns
// of v; the upper triangle of a is destroyed. nrot = rotations performed. No convergence in
// 50 sweeps is reported through nrerror.
void jacobi(float** a, int n, float* d, float** v, int* nrot);
void djacobi(double** a, int n, double* d, double** v, int* nrot);
// Eigenvalues into descending order, eigenvector columns moved along.
void eigsrt(float* d, float** v, int n);
void deigsrt(double* d, double** v, int n);

// Roots of op[0]·x^degree + … + op[degree] (ACM TOMS Algorithm 493) into zeror/zeroi[0..];
// the number found (below degree when stage 2 fails), or −1 when op[0] = 0 or no coefficient
// after op[0] is non-zero.
int rpoly(double* op, int degree, double* zeror, double* zeroi);
// Real roots of a3·x³ + a2·x² + a1·x + a0 (the degree drops with zero leading coefficients)
// into res[1..]; the count goes to *nres and is returned.
int realcubroot(double a0, double a1, double a2, double a3, double* res, int* nres);
