/*
 * Allocates and releases arrays with caller-chosen index bounds, sorts 1-based arrays, and
 * computes small determinants. Each allocator reserves a spare element or pointer ahead of the
 * data and returns a shifted pointer; the release undoes that shift, so it must be given the same
 * lower bounds. Matrices and tensors made here keep their elements in one contiguous block reached
 * through row pointers. sort2 and indexx drive one quicksort through callbacks, and sort3 builds
 * on indexx. A failed allocation ends the process, while a sort that runs out of stack reports it
 * and returns.
 */
#include "kit/nrutil.h"

#include <cstdlib>

#include "kit/winutil.h"

// Control leaves by exception, so a caller can recover by catching NumericalFailure.
void nrerror(const char* error_text) {
  ErrorMessage(const_cast<char*>(error_text), 0);
  throw NumericalFailure(error_text);
}

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
void nrerror_fatal(const char* error_text) {
  ErrorMessage(const_cast<char*>(error_text), 1);
  std::exit(EXIT_FAILURE);
}

namespace {
// Blocks come from malloc so that the release twins can free them from the lower bound alone.
template <typename T>
T* block(std::size_t count, const char* msg) {
  // The memory is uninitialised. Callers need no null test, because nrerror_fatal does not return.
  T* p = static_cast<T*>(std::malloc(count * sizeof(T)));
  if (!p) nrerror_fatal(msg);
  return p;
}

// For nl = 0, nh = 2 and no extra, four elements are allocated and out = v + 1, so out[0..2] are
// v[1..3] and v[0] is the spare. Only nl..nh are zeroed.
template <typename T>
T* zeroedVector(long nl, long nh, std::size_t extra, const char* msg) {
  std::size_t n = static_cast<std::size_t>(nh - nl + 2) + extra;
  T* v = block<T>(n, msg);
  T* out = v - (nl - 1);
  for (long i = nl; i <= nh; ++i) out[i] = T(0);
  return out;
}

// A matrix or tensor with 0 rows (or columns) still gets the first row pointer that its
// release reads, so block sizes count at least one row.
long atLeast(long n, long least) { return n < least ? least : n; }

// For rows 1..2 and columns 1..3 the block has 7 elements: m[1][1] is elems[1] and m[2][1] is
// elems[4]. Unlike the zeroed vectors, the elements start uninitialised.
template <typename T>
T** makeMatrix(long nrl, long nrh, long ncl, long nch) {
  long nrow = atLeast(nrh - nrl + 1, 1), ncol = atLeast(nch - ncl + 1, 0);
  T** m = block<T*>(static_cast<std::size_t>(nrow + 1), "allocation failure 1 in matrix()");
  m -= nrl - 1;
  T* elems = block<T>(static_cast<std::size_t>(nrow * ncol + 1), "allocation failure 2 in matrix()");
  m[nrl] = elems + 1 - ncl;
  for (long i = nrl + 1; i <= nrh; ++i) m[i] = m[i - 1] + ncol;
  return m;
}

// The element block goes first, since its address is read from the row table. m[nrl] must
// therefore still hold the pointer set at allocation; exchanging row pointers would break the
// release.
template <typename T>
void freeMatrix(T** m, long nrl, long ncl) {
  if (!m) return;
  std::free(m[nrl] + ncl - 1);
  std::free(m + nrl - 1);
}
}  // namespace

// The one extra element lies at nh + 1 and is not zeroed.
float* vector(long nl, long nh) { return zeroedVector<float>(nl, nh, 1, "allocation failure in vector()"); }
int* ivector(long nl, long nh) { return zeroedVector<int>(nl, nh, 0, "allocation failure in ivector()"); }
unsigned long* lvector(long nl, long nh) {
  return zeroedVector<unsigned long>(nl, nh, 0, "allocation failure in lvector()");
}
double* dvector(long nl, long nh) { return zeroedVector<double>(nl, nh, 0, "allocation failure in dvector()"); }
// The contents are left uninitialised, unlike those of the other vector allocators.
unsigned char* cvector(long nl, long nh) {
  unsigned char* v = block<unsigned char>(static_cast<std::size_t>(nh - nl + 2), "allocation failure in cvector()");
  return v - (nl - 1);
}

float** matrix(long nrl, long nrh, long ncl, long nch) { return makeMatrix<float>(nrl, nrh, ncl, nch); }
double** dmatrix(long nrl, long nrh, long ncl, long nch) { return makeMatrix<double>(nrl, nrh, ncl, nch); }
int** imatrix(long nrl, long nrh, long ncl, long nch) { return makeMatrix<int>(nrl, nrh, ncl, nch); }

// Three blocks are chained: row pointers, column pointers and elements. With bounds 1..2, 1..2,
// 1..3, t[1][2] starts 3 elements and t[2][1] 6 elements after t[1][1]. The first two extents
// count as at least 1 because t[nrl][ncl] is written here and read by the release.
float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh) {
  long nrow = atLeast(nrh - nrl + 1, 1), ncol = atLeast(nch - ncl + 1, 1),
       ndep = atLeast(ndh - ndl + 1, 0);
  float*** t = block<float**>(static_cast<std::size_t>(nrow + 1), "allocation failure 1 in f3tensor()");
  t -= nrl - 1;
  float** rows = block<float*>(static_cast<std::size_t>(nrow * ncol + 1), "allocation failure 2 in f3tensor()");
  t[nrl] = rows + 1 - ncl;
  float* elems = block<float>(static_cast<std::size_t>(nrow * ncol * ndep + 1), "allocation failure 3 in f3tensor()");
  t[nrl][ncl] = elems + 1 - ndl;
  for (long j = ncl + 1; j <= nch; ++j) t[nrl][j] = t[nrl][j - 1] + ndep;
  for (long i = nrl + 1; i <= nrh; ++i) {
    t[i] = t[i - 1] + ncol;
    // The first column pointer of a row continues from the row before; the loop below then builds
    // on it.
    t[i][ncl] = t[i - 1][ncl] + ncol * ndep;
    for (long j = ncl + 1; j <= nch; ++j) t[i][j] = t[i][j - 1] + ndep;
  }
  return t;
}

// Only the row table is new; the elements stay in a, which must outlive the view. With oldrl = 2,
// oldcl = 4 and new bounds of 1, m[1][1] is a[2][4].
float** submatrix(float** a, long oldrl, long oldrh, long oldcl, [[maybe_unused]] long oldch,
                  long newrl, long newcl) {
  long nrow = oldrh - oldrl + 1;
  float** m = block<float*>(static_cast<std::size_t>(nrow + 1), "allocation failure in submatrix()");
  m -= newrl - 1;
  for (long i = oldrl, j = newrl; i <= oldrh; ++i, ++j) m[j] = a[i] + oldcl - newcl;
  return m;
}

// Lays row pointers over a plain zero-based array, which stays the caller's: a[0] becomes
// m[nrl][ncl]. With 1-based bounds and 3 columns, m[2][1] is a[3].
float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch) {
  long nrow = nrh - nrl + 1, ncol = nch - ncl + 1;
  float** m = block<float*>(static_cast<std::size_t>(nrow + 1), "allocation failure in convert_matrix()");
  m -= nrl - 1;
  m[nrl] = a - ncl;
  for (long i = 1, j = nrl + 1; i < nrow; ++i, ++j) m[j] = m[j - 1] + ncol;
  return m;
}

void free_vector(float* v, long nl, long) { if (v) std::free(v + nl - 1); }
void free_ivector(int* v, long nl, long) { if (v) std::free(v + nl - 1); }
void free_lvector(unsigned long* v, long nl, long) { if (v) std::free(v + nl - 1); }
void free_dvector(double* v, long nl, long) { if (v) std::free(v + nl - 1); }
void free_cvector(unsigned char* v, long nl, long) { if (v) std::free(v + nl - 1); }
void free_matrix(float** m, long nrl, long, long ncl, long) { freeMatrix(m, nrl, ncl); }
void free_dmatrix(double** m, long nrl, long, long ncl, long) { freeMatrix(m, nrl, ncl); }
void free_imatrix(int** m, long nrl, long, long ncl, long) { freeMatrix(m, nrl, ncl); }

// Blocks are released from the innermost outwards, because each address is read through the next
// outer table. t must not be null.
void free_f3tensor(float*** t, long nrl, long, long ncl, long, long ndl, long) {
  std::free(t[nrl][ncl] + ndl - 1);
  std::free(t[nrl] + ncl - 1);
  std::free(t + nrl - 1);
}
// Frees the row table alone; the elements belong to the matrix the view was made from.
void free_submatrix(float** b, long nrl, long, long, long) { std::free(b + nrl - 1); }
void free_convert_matrix(float** b, long nrl, long, long, long) { std::free(b + nrl - 1); }

namespace {
// Ranges of up to 7 elements go to insertion sort. Each postponed range takes two stack entries,
// so 25 can wait at once.
constexpr int kInsertionMax = 7;
constexpr int kStack = 50;

// The quicksort shared by sort2 and indexx. `less`/`swap`/`insert` act through the caller's
// view of the data so the same partitioning steps serve both.
template <typename Key, typename Swap, typename Shift>
bool quicksort(unsigned long n, Key key, Swap swap, Shift insertionSort) {
  int istack[kStack + 1];
  int jstack = 0;
  long l = 1, ir = static_cast<long>(n);
  for (;;) {
    if (ir - l < kInsertionMax) {
      insertionSort(l, ir);
      if (jstack == 0) return true;
      ir = istack[jstack--];
      l = istack[jstack--];
    } else {
      // Median of three: the middle element moves to l + 1, and the swaps leave key(l) ≤ key(l +
      // 1) ≤ key(ir). These ends stop the scans below, which have no bounds test of their own.
      long k = (l + ir) >> 1;
      swap(k, l + 1);
      if (key(l) > key(ir)) swap(l, ir);
      if (key(l + 1) > key(ir)) swap(l + 1, ir);
      if (key(l) > key(l + 1)) swap(l, l + 1);
      long i = l + 1, j = ir;
      float a = key(l + 1);
      // The pivot travels with its companion: hold it at l + 1 until the final placement.
      for (;;) {
        // Both scans also stop on keys equal to the pivot, which keeps the split balanced when
        // many keys are the same.
        do ++i; while (key(i) < a);
        do --j; while (key(j) > a);
        if (j < i) break;
        swap(i, j);
      }
      swap(l + 1, j);
      jstack += 2;
      // On this exit the data is still a permutation of the input but may be only partly ordered.
      if (jstack > kStack) return false;
      // The larger part is stacked and the smaller one sorted next, which keeps the stack shallow.
      if (ir - i + 1 >= j - l) {
        istack[jstack] = static_cast<int>(ir);
        istack[jstack - 1] = static_cast<int>(i);
        ir = j - 1;
      } else {
        istack[jstack] = static_cast<int>(j - 1);
        istack[jstack - 1] = static_cast<int>(l);
        l = i;
      }
    }
  }
}
}  // namespace

void sort2(unsigned long n, float* arr, float* brr) {
  if (n < 2) return;
  auto key = [&](long i) { return arr[i]; };
  auto swap = [&](long i, long j) {
    std::swap(arr[i], arr[j]);
    std::swap(brr[i], brr[j]);
  };
  auto insertion = [&](long l, long ir) {
    for (long j = l + 1; j <= ir; ++j) {
      float a = arr[j], b = brr[j];
      long i = j - 1;
      // If no key is small enough to stop the shift, i ends at l - 1 and the element lands at l.
      for (; i >= l; --i) {
        if (arr[i] <= a) break;
        arr[i + 1] = arr[i];
        brr[i + 1] = brr[i];
      }
      arr[i + 1] = a;
      brr[i + 1] = b;
    }
  };
  if (!quicksort(n, key, swap, insertion)) ErrorMessage(const_cast<char*>("NSTACK too small in sort2."), 0);
}

// Leaves arr untouched and orders the indices instead: arr = 30, 10, 20 gives indx = 2, 3, 1.
void indexx(unsigned long n, float* arr, unsigned long* indx) {
  for (unsigned long j = 1; j <= n; ++j) indx[j] = j;
  if (n < 2) return;
  auto key = [&](long i) { return arr[indx[i]]; };
  auto swap = [&](long i, long j) { std::swap(indx[i], indx[j]); };
  auto insertion = [&](long l, long ir) {
    for (long j = l + 1; j <= ir; ++j) {
      unsigned long id = indx[j];
      float a = arr[id];
      long i = j - 1;
      for (; i >= l; --i) {
        if (arr[indx[i]] <= a) break;
        indx[i + 1] = indx[i];
      }
      indx[i + 1] = id;
    }
  };
  if (!quicksort(n, key, swap, insertion)) ErrorMessage(const_cast<char*>("NSTACK too small in indexx."), 0);
}

// The order is taken from ra once, before the loop rewrites ra itself, and is then applied to all
// three arrays. The copy in wksp keeps values that the reordering would otherwise overwrite.
void sort3(unsigned long n, float* ra, float* rb, float* rc) {
  unsigned long* iwksp = lvector(1, static_cast<long>(n));
  float* wksp = vector(1, static_cast<long>(n));
  indexx(n, ra, iwksp);
  for (float* r : {ra, rb, rc}) {
    for (unsigned long j = 1; j <= n; ++j) wksp[j] = r[j];
    for (unsigned long j = 1; j <= n; ++j) r[j] = wksp[iwksp[j]];
  }
  free_vector(wksp, 1, static_cast<long>(n));
  free_lvector(iwksp, 1, static_cast<long>(n));
}

float det2(float** m) { return m[1][1] * m[2][2] - m[1][2] * m[2][1]; }

// Expands along the first row, with the second minor subtracted. For a diagonal of 2, 3, 4, A is
// 12, B and C are 0, and the result is 24.
float det3(float** m) {
  float A = m[2][2] * m[3][3] - m[2][3] * m[3][2];
  float B = m[2][1] * m[3][3] - m[2][3] * m[3][1];
  float C = m[2][1] * m[3][2] - m[2][2] * m[3][1];
  return m[1][1] * A - m[1][2] * B + m[1][3] * C;
}
