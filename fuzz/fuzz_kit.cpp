// The kit's text readers (number file, one-based vector file, matrix tables, curve columns)
// over arbitrary bytes.
#include <cmath>
#include <string>

#include "harness.h"
#include "kit/matrixfiles.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winvecmo.h"
#include "platform/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietBackend();
  std::string path = fuzz::WriteScratch("numbers.txt", data, size);
  char* name = path.data();
  {
    CVector v;
    if (v.ReadFromFile(name))
      for (unsigned i = 0; i < v.lnElements; ++i) FUZZ_CHECK(std::isfinite(v.pData[i]));
  }
  int n = 0;
  // The last argument makes the vector one-based, so the values sit in w[1] to w[n] and
  // free_vector must be given the same bounds.
  if (float* w = FileToNRCVector(name, &n, 1)) {
    for (int i = 1; i <= n; ++i) FUZZ_CHECK(std::isfinite(w[i]));
    free_vector(w, 1, n);
  }
  for (int cols : {1, 3}) {
    int rows = 0;
    if (float** m = ReadNRCMatrix(name, cols, &rows)) {
      for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) FUZZ_CHECK(std::isfinite(m[c][r]));
      free_matrix(m, 1, cols, 1, rows);
    }
    // This reader indexes by row first, where ReadNRCMatrix indexes by column first, so the bounds
    // given to free_matrix change places: 5 rows of 3 columns are freed as 1 to 5, then 1 to 3.
    if (float** m = ReadNRCMatrixRC(name, cols, &rows)) free_matrix(m, 1, rows, 1, cols);
  }
  CCurve curve;
  if (curve.ReadDataFromFile(name, 1, 2))
    for (unsigned i = 0; i < curve.X->lnElements; ++i)
      FUZZ_CHECK(std::isfinite(curve.X->pData[i]) && std::isfinite(curve.Y->pData[i]));
  plat::headless::defaultBackend().clear();
  return 0;
}
