// Steps shared by the downhill-simplex searches of the speciation solvers and the fits (Nelder and Mead,
// after Numerical Recipes' amoeba): vertex sums, ranking of the vertices and the shrink towards
// the best vertex. Vertices are p[1..ndim + 1][1..ndim] with values y[1..ndim + 1].
#pragma once

// psum[j] = Σ_i p[i][j] over the ndim + 1 vertices.
template <class T>
inline void SimplexVertexSum(T** p, int ndim, T* psum) {
  for (int j = 1; j <= ndim; ++j) {
    T sum = 0;
    for (int i = 1; i <= ndim + 1; ++i) sum += p[i][j];
    psum[j] = sum;
  }
}

// The best (lowest), worst and second-worst vertex of y[1..mpts].
template <class T>
inline void SimplexRank(const T* y, int mpts, int* ilo, int* ihi, int* inhi) {
  *ilo = 1;
  if (y[1] > y[2]) {
    *ihi = 1;
    *inhi = 2;
  } else {
    *ihi = 2;
    *inhi = 1;
  }
  for (int i = 1; i <= mpts; ++i) {
    if (y[i] <= y[*ilo]) *ilo = i;
    if (y[i] > y[*ihi]) {
      *inhi = *ihi;
      *ihi = i;
    } else if (y[i] > y[*inhi] && i != *ihi) {
      *inhi = i;
    }
  }
}

// Moves every vertex but the best halfway towards it and evaluates it again with eval(vertex);
// psum is used as scratch and holds the new vertex sums afterwards.
template <class T, class Eval>
void SimplexShrink(T** p, T* y, T* psum, int ndim, int ilo, Eval eval) {
  for (int i = 1; i <= ndim + 1; ++i) {
    if (i == ilo) continue;
    for (int j = 1; j <= ndim; ++j) p[i][j] = psum[j] = T(0.5) * (p[i][j] + p[ilo][j]);
    y[i] = eval(psum);
  }
  SimplexVertexSum(p, ndim, psum);
}
