/*
 * Checks the array allocators with caller-chosen index bounds, matrix views, sorting with
 * companion arrays, small determinants and the error exit. The allocators take a first and a last
 * index per dimension, and the tests release each block with the bounds it was made with. Views
 * from submatrix and convert_matrix share the elements of an existing matrix, so they are released
 * before it. There is no fixture here, so the test that looks at error boxes clears the headless
 * backend itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kit/nrutil.h"
#include "platform/headless/headless.h"

TEST(Arrays, VectorsAreZeroedOverTheirRange) {
  float* v = vector(1, 1);
  EXPECT_EQ(v[1], 0.0f);
  v[0] = 1.0f;  // the spare elements lie inside the block
  v[2] = 2.0f;
  free_vector(v, 1, 1);

  int* iv = ivector(0, 5);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(iv[i], 0);
  free_ivector(iv, 0, 5);

  double* dv = dvector(5, 10);
  for (int i = 5; i <= 10; ++i) EXPECT_EQ(dv[i], 0.0);
  free_dvector(dv, 5, 10);

  free_dvector(nullptr, 1, 3);
  free_matrix(nullptr, 1, 3, 1, 3);
}

TEST(Arrays, MatrixRowsAreContiguous) {
  float** m = matrix(1, 3, 1, 4);
  EXPECT_EQ(m[2] - m[1], 4);
  float* flat = &m[1][1];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) m[i][j] = static_cast<float>(10 * i + j);
  // Elements lie row by row: k = 5 is row 5 / 4 + 1 = 2 and column 5 % 4 + 1 = 2, so the value is
  // 22.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(flat[k], 10 * (k / 4 + 1) + (k % 4 + 1));
  free_matrix(m, 1, 3, 1, 4);

  float*** t = f3tensor(1, 2, 0, 2, 1, 3);
  float* start = &t[1][0][1];
  // The middle index starts at 0, so j is used unshifted: [2][0][1] lies (1 · 3 + 0) · 3 + 0 = 9
  // elements after the start.
  for (int i = 1; i <= 2; ++i)
    for (int j = 0; j <= 2; ++j)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(&t[i][j][k] - start, ((i - 1) * 3 + j) * 3 + (k - 1));
  free_f3tensor(t, 1, 2, 0, 2, 1, 3);
}

TEST(Arrays, ZeroRowsStayInsideTheirBlocks) {
  // A least-squares problem with no unknowns asks for 0 × 0 work matrices; the release reads
  // the first row pointer, which must lie inside the block (checked by the sanitizer build).
  float** m = matrix(1, 0, 1, 0);
  free_matrix(m, 1, 0, 1, 0);
  double** d = dmatrix(1, 0, 1, 5);
  free_dmatrix(d, 1, 0, 1, 5);
  float*** t = f3tensor(1, 0, 1, 0, 1, 0);
  free_f3tensor(t, 1, 0, 1, 0, 1, 0);
  float*** u = f3tensor(1, 0, 1, 3, 1, 2);  // 0 rows of 3 × 2
  free_f3tensor(u, 1, 0, 1, 3, 1, 2);
  SUCCEED();
}

TEST(Arrays, ViewsShareElements) {
  float** a = matrix(1, 3, 1, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a[i][j] = static_cast<float>(i * 10 + j);
  // Rows 2 to 3 and columns 2 to 3 of a are renumbered from 1, so s[1][2] is a[2][3].
  float** s = submatrix(a, 2, 3, 2, 3, 1, 1);
  EXPECT_EQ(s[1][1], 22.0f);
  EXPECT_EQ(s[2][2], 33.0f);
  s[1][2] = -1.0f;
  EXPECT_EQ(a[2][3], -1.0f);
  free_submatrix(s, 1, 2, 1, 2);
  // Lays 0-based indices over the contiguous block of a, so c[2][1] is a[3][2] = 32.
  float** c = convert_matrix(&a[1][1], 0, 2, 0, 2);
  EXPECT_EQ(c[0][0], 11.0f);
  EXPECT_EQ(c[2][1], 32.0f);
  free_convert_matrix(c, 0, 2, 0, 2);
  free_matrix(a, 1, 3, 1, 3);
}

TEST(Sorting, Sort2KeepsCompanionsAttached) {
  std::mt19937 rng(7);
  for (unsigned long n : {1ul, 7ul, 8ul, 100ul, 1000ul}) {
    std::vector<float> keys(n + 1), comp(n + 1);
    std::uniform_int_distribution<int> d(0, 20);  // many equal keys
    for (unsigned long i = 1; i <= n; ++i) {
      keys[i] = static_cast<float>(d(rng));
      // The key can be recovered from its companion: key 13 at i = 9 gives 1302, and floor(1302 /
      // 100) is 13. The order among equal keys is left open.
      comp[i] = keys[i] * 100 + static_cast<float>(i % 7);
    }
    sort2(n, keys.data(), comp.data());
    for (unsigned long i = 1; i <= n; ++i) {
      if (i > 1) {
        EXPECT_LE(keys[i - 1], keys[i]) << "n=" << n;
      }
      EXPECT_EQ(std::floor(comp[i] / 100), keys[i]) << "companion lost at n=" << n;
    }
  }
}

TEST(Sorting, Sort3ReordersThreeArrays) {
  float ra[] = {0, 3, 1, 2, 5, 4, 0, 9, 8, 7};
  float rb[10], rc[10];
  // Both companions are computed from the key, so after sorting each slot can be checked without
  // knowing the original order.
  for (int i = 0; i < 10; ++i) rb[i] = ra[i] * 2, rc[i] = -ra[i];
  sort3(9, ra, rb, rc);
  for (int i = 1; i <= 9; ++i) {
    if (i > 1) {
      EXPECT_LE(ra[i - 1], ra[i]);
    }
    EXPECT_EQ(rb[i], ra[i] * 2);
    EXPECT_EQ(rc[i], -ra[i]);
  }
}

TEST(Determinants, SmallMatrices) {
  float** m = matrix(1, 3, 1, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
  EXPECT_EQ(det3(m), 1.0f);
  EXPECT_EQ(det2(m), 1.0f);
  // Rows 1 and 3 are equal, so the determinant is 0; small integers keep the float arithmetic
  // exact, as the exact comparisons need.
  float rows[3][3] = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i + 1][j + 1] = rows[i][j];
  EXPECT_EQ(det3(m), 0.0f);
  m[3][3] = 4;  // now det = 1*(20-12) - 2*(16-6) + 3*(8-5) = -3
  EXPECT_EQ(det3(m), -3.0f);
  free_matrix(m, 1, 3, 1, 3);
}

TEST(Nrerror, ShowsTheMessageAndAbandonsTheCommand) {
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  // Auto-acknowledge is not switched on in this test, so the expected box is announced together
  // with its answer before nrerror shows it.
  hb.expectMessageBox("Error", plat::IDOK);
  EXPECT_THROW(nrerror("singular matrix in ludcmp"), NumericalFailure);
  auto t = hb.transcript();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].caption, "Error");
  EXPECT_EQ(t[0].text, "singular matrix in ludcmp");
  EXPECT_FALSE(t[0].owned);
  EXPECT_FALSE(hb.quitRequested()) << "a numerical failure must not end the program";
}
