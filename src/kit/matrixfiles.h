// Matrix text files (tab-prefixed "%f" values, one line per row, or per column for the
// inverted forms) and their readers, and the upper-envelope projections of scattered points.
#pragma once

bool SaveMatrix(double** mat, int rl, int rh, int cl, int ch, char* filename);
bool SaveMatrix(float** mat, int rl, int rh, int cl, int ch, char* filename);
// One line per matrix column: the transposed table.
bool SaveMatrixInverted(double** mat, int rl, int rh, int cl, int ch, char* filename);
bool SavefMatrixInverted(float** mat, int rl, int rh, int cl, int ch, char* filename);

// Reads a table of at least `cols` numbers per line into a new matrix(1, cols, 1, *rows)
// indexed [column][line]; every line counts as a row. Null and *rows = 0 on failure. The
// caller releases it with free_matrix(m, 1, cols, 1, *rows).
float** ReadNRCMatrix(char* filename, int cols, int* rows);
// The same indexed [line][column]: matrix(1, *rows, 1, cols).
float** ReadNRCMatrixRC(char* filename, int cols, int* rows);

// Upper envelopes of z over the points 1..n2d: along x into xpx/xpy (distinct x ascending, the
// largest z at each) and along y into ypy/ypx (distinct y ascending in ypy, the largest z in
// ypx). The output arrays are 1-based with room for n2d entries.
bool MakeProjections(int n2d, float* p2dx, float* p2dy, float* p2dz, int* nxp, float* xpx,
                     float* xpy, int* nyp, float* ypx, float* ypy);
