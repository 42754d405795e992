// CCurve: x and y CVectors paired as one curve (usually views of the caller's arrays), with
// nearest-point and range queries, peaks, sorting, two-column files; and the regridding family
// O1LinearMapToNewGrid, the one way data are resampled onto another ascending grid.
#pragma once

#include "kit/winvecmo.h"

class CCurve {
 public:
  int IsVectorOwner = 0;  // non-zero: the destructor deletes X and Y
  CVector* X = nullptr;
  CVector* Y = nullptr;
  static int count;       // live curves

  CCurve();
  CCurve(CVector* xin, CVector* yin);
  CCurve(float* pX, float* pY, unsigned int n, int xoffset, int yoffset);
  CCurve(const CCurve&) = delete;
  ~CCurve();
  // Takes the other curve's vectors; the other curve keeps ownership, so this one does not
  // delete them.
  CCurve& operator=(const CCurve& other);

  float GetXOfMax() const;
  float GetYMinInXRange(float xmin, float xmax) const;
  float GetYMaxInXRange(float xmin, float xmax) const;
  float GetYMinInXRangeLimInd(float xmin, float xmax, int imin, int imax) const;
  float GetYMaxInXRangeLimInd(float xmin, float xmax, int imin, int imax) const;
  float MeanYValueBetween(float lowx, float highx) const;
  int GetNearestXData(float x, float* px, float* py) const;
  int GetNearestYData(float y, float* px, float* py) const;
  int GetNearestXYData(float x, float y, float* px, float* py) const;
  int GetNearestXIndex(float x) const;
  // Peaks higher than the ncrit points on either side, by descending y, into 1-based lists.
  int FindPeaks(float* pxlist, float* pylist, int* pIndlist, int nmax, int ncrit) const;
  float LinearExtrapolate(float x) const;
  float Xat(unsigned int i) const { return X->GetValue(static_cast<int>(i)); }
  float Yat(unsigned int i) const { return Y->GetValue(static_cast<int>(i)); }

  void Sort();
  int WriteToFile(char* filename) const;
  int WriteToFile(const char* filename) const { return WriteToFile(const_cast<char*>(filename)); }
  // Columns col1 < col2 (counted from 1) of a table separated by white space, ';' or ','.
  // On failure the curve is left as it was.
  int ReadDataFromFile(char* filename, int col1, int col2);
  int ReadAndAverageDataFromFile(char* filename, int col1, int col2, int nAvg);

 private:
  unsigned int size() const { return X ? X->lnElements : 0; }
  float x(unsigned int i) const { return X->pData[i]; }
  float y(unsigned int i) const { return Y->pData[i]; }
};

// Two-column "%f %f" file of x[1..n], y[1..n]; 1, or 0 when it cannot be written.
int O1VecSaveXY(char* filename, int n, float* xvec, float* yvec);

// Linear regridding of olddata[1..nallold] on oldgrid onto newgrid[1..nallnew] with the fixed
// end rules (copied first value, end extrapolation within one old step, 10-point end means
// beyond). Grids of fewer than 5 points, grids that do not overlap, and grids whose fifth new
// abscissa lies beyond the fifth-last old one are refused: newdata is left untouched.
void O1LinearMapToNewGrid(int nallnew, float* newgrid, float* newdata, int nallold,
                          float* oldgrid, float* olddata);
void O1LinearMapToNewGrid(int nallnew, float* newgrid, float* newdata, int nallold,
                          double* oldgrid, double* olddata);
void O1LinearMapToNewGrid(int nallnew, double* newgrid, double* newdata, int nallold,
                          float* oldgrid, float* olddata);
void O1LinearMapToNewGrid(int nallnew, double* newgrid, double* newdata, int nallold,
                          double* oldgrid, double* olddata);
// The same, adding the mapped values to newdata.
void O1LinearMapToNewGridAdd(int nallnew, float* newgrid, float* newdata, int nallold,
                             double* oldgrid, double* olddata);
// Interior interpolation only: new points outside the old range keep their contents.
void ShortMapToNewGrid(int nallnew, double* newgrid, double* newdata, int nallold,
                       double* oldgrid, double* olddata);
