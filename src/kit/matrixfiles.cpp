/*
 * Writes matrices as tab-separated text, reads such tables back, and reduces scattered points to
 * their upper outline along x and y. A save builds the whole text in memory and passes it to a
 * single write call. Both readers share one routine that drops a cut last row, counts the lines,
 * allocates for that count and then fills the matrix number by number. File failures are shown to
 * the user here as well as returned, as false or a null pointer.
 */
#include "kit/matrixfiles.h"

#include <string>
#include <vector>

#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/textnum.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"

namespace {

// The second argument is printed as it stands, so the reader can pass a path extended with a line
// number and a reason.
void attention(const char* what, const char* filename) {
  std::string text = std::string("\n\aAttention: could not ") + what + " " + (filename ? filename : "");
  ErrorMessage(text.c_str(), 0);
}

// A file that could not be opened, named with the system's reason.
void cannotOpen(const char* filename, plat::FileAccess how) {
  const std::string path = filename ? filename : "";
  ErrorMessage(plat::FileFailureText("\n\aAttention: could not open " + path, path, how).c_str(), 0);
}

// A null name skips the write and is reported in the same way as a failed one.
bool writeTable(const std::string& text, const char* filename) {
  if (filename && plat::WriteFileAtomic(filename, text)) return true;
  cannotOpen(filename, plat::FileAccess::Write);
  return false;
}

// Bounds are inclusive. An empty row range still writes a file, with empty text.
template <typename T>
bool saveRows(T** mat, int rl, int rh, int cl, int ch, const char* filename) {
  std::string out;
  for (int i = rl; i <= rh; ++i) {
    for (int j = cl; j <= ch; ++j) {
      out += '\t';
      AppendFixed(out, mat[i][j]);
    }
    out += '\n';
  }
  return writeTable(out, filename);
}

// The column index runs outermost: rows 1..2 and columns 1..3 give three lines of two numbers.
template <typename T>
bool saveColumns(T** mat, int rl, int rh, int cl, int ch, const char* filename) {
  std::string out;
  for (int j = cl; j <= ch; ++j) {
    for (int i = rl; i <= rh; ++i) {
      out += '\t';
      AppendFixed(out, mat[i][j]);
    }
    out += '\n';
  }
  return writeTable(out, filename);
}

// Reads the table; byColumn selects the [column][line] layout.
float** readTable(char* filename, int cols, int* rows, bool byColumn) {
  *rows = 0;
  std::string text;
  if (!filename || !plat::ReadTextFile(filename, text)) {
    cannotOpen(filename, plat::FileAccess::Read);
    return nullptr;
  }
  // Without this test the fill loop would read no numbers and accept whatever text the file holds.
  if (cols < 1) {
    attention("read from", filename);
    return nullptr;
  }
  // Our writers end every row with a line end: a last row without one was cut, and a number
  // cut short would load as a wrong value. Drop it and say so; a file of only that row is
  // refused.
  int cutLine = 0;
  const size_t cut = UnterminatedRowStart(text, &cutLine);
  if (cut != std::string::npos) {
    std::string where = std::string(filename) + ", line " + std::to_string(cutLine);
    if (cut == 0) {
      attention("read from", (where + ": the only row has no line end (the file may have been cut)").c_str());
      return nullptr;
    }
    // Trimming has to come before the line count below, or the dropped row would still get a place
    // in the matrix.
    text.resize(cut);
    where += ": the last row has no line end and was not read (the file may have been cut)";
    plat::MessageBox(where, "LOAD WARNING", plat::MB_OK | plat::MB_ICONWARNING, false);
  }
  int count = CountTextLines(text);
  float** m = byColumn ? matrix(1, cols, 1, count) : matrix(1, count, 1, cols);
  TextScanner scan(text);
  for (int r = 1; r <= count; ++r) {
    for (int c = 1; c <= cols; ++c) {
      float v;
      // A number with a decimal comma behind it fails the whole load even though ReadFloat
      // succeeded.
      if (!scan.ReadFloat(v) || scan.AtDecimalComma()) {
        // The release must repeat the bounds of the allocation, which depend on the layout. *rows
        // is still 0 at this point.
        if (byColumn)
          free_matrix(m, 1, cols, 1, count);
        else
          free_matrix(m, 1, count, 1, cols);
        std::string where = std::string(filename) + ", line " + std::to_string(scan.Line());
        if (scan.BadNumberAhead())
          where += scan.NotFinite() ? ": not a finite number" : ": not a number (decimal comma?)";
        attention("read from", where.c_str());
        return nullptr;
      }
      (byColumn ? m[c][r] : m[r][c]) = v;
    }
    // Numbers beyond the first `cols` of a line are ignored.
    scan.SkipRestOfLine();
  }
  *rows = count;
  return m;
}

// Distinct keys ascending with the largest value at each.
void envelope(int n, const float* key, const float* value, int* nout, float* outKey,
              float* outValue) {
  // sort2 reorders both arrays in place, so it works on copies; MakeProjections needs the same z
  // values again for its second pass.
  float* k = vector(1, n);
  float* v = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    k[i] = key[i];
    v[i] = value[i];
  }
  sort2(static_cast<unsigned long>(n), k, v);
  // The first sorted point seeds the output, so n must be at least 1. Keys 2, 1, 2 with values 5,
  // 3, 7 sort to 1, 2, 2 and give (1, 3) and (2, 7).
  int m = 1;
  outKey[1] = k[1];
  outValue[1] = v[1];
  for (int i = 2; i <= n; ++i) {
    if (k[i] > k[i - 1]) {
      ++m;
      outKey[m] = k[i];
      outValue[m] = v[i];
    } else if (k[i] == k[i - 1] && v[i] > outValue[m]) {
      outValue[m] = v[i];
    }
  }
  *nout = m;
  free_vector(k, 1, n);
  free_vector(v, 1, n);
}

}  // namespace

bool SaveMatrix(double** mat, int rl, int rh, int cl, int ch, char* filename) {
  return saveRows(mat, rl, rh, cl, ch, filename);
}
bool SaveMatrix(float** mat, int rl, int rh, int cl, int ch, char* filename) {
  return saveRows(mat, rl, rh, cl, ch, filename);
}
bool SaveMatrixInverted(double** mat, int rl, int rh, int cl, int ch, char* filename) {
  return saveColumns(mat, rl, rh, cl, ch, filename);
}
bool SavefMatrixInverted(float** mat, int rl, int rh, int cl, int ch, char* filename) {
  return saveColumns(mat, rl, rh, cl, ch, filename);
}

float** ReadNRCMatrix(char* filename, int cols, int* rows) { return readTable(filename, cols, rows, true); }
float** ReadNRCMatrixRC(char* filename, int cols, int* rows) { return readTable(filename, cols, rows, false); }

bool MakeProjections(int n2d, float* p2dx, float* p2dy, float* p2dz, int* nxp, float* xpx,
                     float* xpy, int* nyp, float* ypx, float* ypy) {
  // envelope reads element 1 unconditionally, so an empty set must stop here.
  if (n2d < 1) {
    *nxp = *nyp = 0;
    return false;
  }
  envelope(n2d, p2dx, p2dz, nxp, xpx, xpy);
  // The outputs swap roles against the x pass: ypy takes the keys and ypx the largest z.
  envelope(n2d, p2dy, p2dz, nyp, ypy, ypx);
  return true;
}
