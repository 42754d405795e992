/*
 * Checks the tab-separated matrix writers, the readers that load such tables back, and
 * MakeProjections. The writers put a tab before each number and a line end after each row, which
 * lets ReadNRCMatrix take a last row without one as cut. ReadNRCMatrix indexes its result
 * [column][row] and ReadNRCMatrixRC [row][column], so their matrices are released with swapped
 * bounds. Refusals and warnings are checked through the return values and the boxes in the
 * headless transcript.
 */
#include "kit/matrixfiles.h"
#include "kit/nrutil.h"
#include "kit_fixture.h"

using MatrixFileTest = KitTest;

TEST_F(MatrixFileTest, SavedTablesAndTheirTransposeReadBack) {
  double** m = dmatrix(1, 2, 1, 3);
  // Quarters are exact in binary, so neither the six printed decimals nor the cast to float loses
  // anything and the results can be compared exactly.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) m[i][j] = i + 0.25 * j;
  std::string rows = Path("rows.txt"), cols = Path("cols.txt");
  EXPECT_TRUE(SaveMatrix(m, 1, 2, 1, 3, C(rows)));
  EXPECT_EQ(Read("rows.txt"), "\t1.250000\t1.500000\t1.750000\n\t2.250000\t2.500000\t2.750000\n");
  EXPECT_TRUE(SaveMatrixInverted(m, 1, 2, 1, 3, C(cols)));
  EXPECT_EQ(Read("cols.txt"), "\t1.250000\t2.250000\n\t1.500000\t2.500000\n\t1.750000\t2.750000\n");

  // The inverted table read with cols = R gives back element [i][j] with *rows = C.
  int nrows = 0;
  float** back = ReadNRCMatrix(C(cols), 2, &nrows);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(nrows, 3);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(back[i][j], static_cast<float>(m[i][j]));
  free_matrix(back, 1, 2, 1, 3);

  float** f = matrix(1, 2, 1, 2);
  f[1][1] = 1;
  f[1][2] = 2;
  f[2][1] = 3;
  f[2][2] = 4;
  std::string ff = Path("f.txt");
  EXPECT_TRUE(SavefMatrixInverted(f, 1, 2, 1, 2, C(ff)));
  EXPECT_EQ(Read("f.txt"), "\t1.000000\t3.000000\n\t2.000000\t4.000000\n");
  // Writes to the same path as the inverted save above, so it also shows that an existing file is
  // replaced and not appended to.
  EXPECT_TRUE(SaveMatrix(f, 1, 2, 1, 2, C(ff)));
  EXPECT_EQ(Read("f.txt"), "\t1.000000\t2.000000\n\t3.000000\t4.000000\n");
  free_matrix(f, 1, 2, 1, 2);

  std::string bad = Path("no/such/folder.txt");
  EXPECT_FALSE(SaveMatrix(m, 1, 2, 1, 3, C(bad)));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "\n\aAttention: could not open " + bad + "\nNo such file or directory");
  free_dmatrix(m, 1, 2, 1, 3);
}

TEST_F(MatrixFileTest, ReaderCases) {
  struct Row {
    const char* why;
    const char* text;
    int cols;
    int rows;        // 0: refused
    float last;      // element [cols][rows] of ReadNRCMatrix
  } rows[] = {
      {"four lines of three", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n", 3, 4, 12},
      {"tabs and CR LF", "\t1\t2\t3\r\n\t4\t5\t6\r\n", 3, 2, 6},
      // Our writers end every row: a last row without a line end was cut and is dropped.
      {"cut last row dropped", "1 2 3\n4 5 6", 3, 1, 3},
      {"cut inside the last number dropped", "1 2 3\n4 5 6.25\n7 8 0.0", 3, 2, 6.25f},
      {"only row cut refused", "1 2 3", 3, 0, 0},
      {"extra numbers ignored", "1 2 3 4 5\n6 7 8 9 10\n", 3, 2, 8},
      {"extra empty line refused", "1 2 3\n4 5 6\n\n", 3, 0, 0},
      {"text refused", "1 2 x\n", 3, 0, 0},
      {"empty file refused", "", 3, 0, 0},
      {"a decimal comma is not read as two numbers or as 2", "1 2,5 3\n", 3, 0, 0},
      {"NaN refused", "1 nan 3\n", 3, 0, 0},
      {"a value beyond single precision refused", "1 1e39 3\n", 3, 0, 0},
  };
  for (const Row& r : rows) {
    std::string path = Write("m.txt", r.text);
    // Each row needs an empty transcript, since exactly one error box or one warning is counted
    // below; acknowledgement is switched on after clear, in the same order as in SetUp.
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    // Neither 0 nor a possible row count, so a reader that left n alone would be noticed.
    int n = -1;
    float** m = ReadNRCMatrix(C(path), r.cols, &n);
    EXPECT_EQ(n, r.rows) << r.why;
    if (r.rows == 0) {
      EXPECT_EQ(m, nullptr) << r.why;
      ASSERT_EQ(Errors().size(), 1u) << r.why;
      // rfind from position 0 tests for a prefix only; the line number that follows is left open.
      EXPECT_EQ(Errors()[0].rfind("\n\aAttention: could not read from " + path + ", line ", 0), 0u)
          << Errors()[0];
      continue;
    }
    ASSERT_NE(m, nullptr) << r.why;
    EXPECT_EQ(m[r.cols][r.rows], r.last) << r.why;
    std::vector<std::string> warnings;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.caption == "LOAD WARNING") warnings.push_back(e.text);
    const std::string t = r.text;
    // back() needs a non-empty string; the empty file was refused and has already left the loop
    // body at continue.
    if (t.back() != '\n') {
      ASSERT_EQ(warnings.size(), 1u) << r.why;
      EXPECT_EQ(warnings[0], path + ", line " + std::to_string(r.rows + 1) +
                                 ": the last row has no line end and was not read (the file "
                                 "may have been cut)");
    } else {
      EXPECT_TRUE(warnings.empty()) << r.why;
    }
    free_matrix(m, 1, r.cols, 1, n);
    float** rc = ReadNRCMatrixRC(C(path), r.cols, &n);
    EXPECT_EQ(rc[r.rows][r.cols], r.last) << r.why;
    free_matrix(rc, 1, n, 1, r.cols);
  }
  std::string missing = Path("missing.txt");
  int n = 5;
  EXPECT_EQ(ReadNRCMatrix(C(missing), 3, &n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST_F(MatrixFileTest, ProjectionsAreUpperEnvelopes) {
  // Three points: (1, 1) with height 5, (1, 2) with 7 and (2, 1) with 3. At x = 1 the larger of 5
  // and 7 remains, at y = 1 the larger of 5 and 3. The heights arrive in xpy and ypx, the
  // coordinates in xpx and ypy.
  float x[4] = {0, 1, 1, 2}, y[4] = {0, 1, 2, 1}, z[4] = {0, 5, 7, 3};
  float xpx[4], xpy[4], ypx[4], ypy[4];
  int nxp = 0, nyp = 0;
  ASSERT_TRUE(MakeProjections(3, x, y, z, &nxp, xpx, xpy, &nyp, ypx, ypy));
  ASSERT_EQ(nxp, 2);
  EXPECT_EQ(xpx[1], 1.0f);
  EXPECT_EQ(xpx[2], 2.0f);
  EXPECT_EQ(xpy[1], 7.0f);
  EXPECT_EQ(xpy[2], 3.0f);
  ASSERT_EQ(nyp, 2);
  EXPECT_EQ(ypy[1], 1.0f);
  EXPECT_EQ(ypy[2], 2.0f);
  EXPECT_EQ(ypx[1], 5.0f);
  EXPECT_EQ(ypx[2], 7.0f);
  EXPECT_EQ(x[1], 1.0f);  // the inputs are not sorted in place
  EXPECT_EQ(z[2], 7.0f);
}
