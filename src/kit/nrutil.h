// 1-based numerical arrays in the Numerical Recipes conventions: vectors, matrices and tensors
// with caller-chosen index bounds, each released by its free_ twin with the same lower bounds;
// the numerical failure report nrerror; quicksorts with companion arrays; small determinants.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/abandon.h"

// Thrown by nrerror after its message has been shown: the running command is abandoned and the
// command dispatcher returns to the message loop with the program's state intact.
class NumericalFailure : public plat::CommandAbandoned {
 public:
  using plat::CommandAbandoned::CommandAbandoned;
};

// Shows `error_text` (error sound, box captioned "Error") and abandons the running command by
// throwing NumericalFailure. Data-dependent numerical failures (singular matrices,
// non-convergence) end here; they never end the program.
[[noreturn]] void nrerror(const char* error_text);
// Allocation failure: the message, then the program ends.
[[noreturn]] void nrerror_fatal(const char* error_text);

float* vector(long nl, long nh);
int* ivector(long nl, long nh);
unsigned long* lvector(long nl, long nh);
double* dvector(long nl, long nh);
unsigned char* cvector(long nl, long nh);
float** matrix(long nrl, long nrh, long ncl, long nch);
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);
float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long oldch, long newrl, long newcl);
float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch);

void free_vector(float* v, long nl, long nh);
void free_ivector(int* v, long nl, long nh);
void free_lvector(unsigned long* v, long nl, long nh);
void free_dvector(double* v, long nl, long nh);
void free_cvector(unsigned char* v, long nl, long nh);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(int** m, long nrl, long nrh, long ncl, long nch);
void free_f3tensor(float*** t, long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
void free_submatrix(float** b, long nrl, long nrh, long ncl, long nch);
void free_convert_matrix(float** b, long nrl, long nrh, long ncl, long nch);

// Sorts arr[1..n] ascending and applies the same rearrangement to brr[1..n].
void sort2(unsigned long n, float* arr, float* brr);
// indx[1..n] such that arr[indx[j]] ascends; arr is unchanged.
void indexx(unsigned long n, float* arr, unsigned long* indx);
// Sorts ra[1..n] ascending, rearranging rb and rc alike.
void sort3(unsigned long n, float* ra, float* rb, float* rc);

float det2(float** m);
float det3(float** m);
