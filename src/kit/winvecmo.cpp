/*
 * Implements a float vector that owns its storage or views a caller's array, and the text files
 * that hold one number per line. VectorOwner decides whether release frees the storage, and
 * operations that need a different length allocate a fresh owned block, so a view turns into an
 * owner there and the caller's array stays allocated. Operations that keep the length work in
 * place and therefore write through a view. Readers scan a whole file held in memory, and writers
 * build the full text before handing it over in one call. Range queries and label functions answer
 * empty or out-of-range requests with fixed values instead of failing.
 */
#include "kit/winvecmo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "kit/textnum.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"

// The elements are left uninitialised; each caller has to fill them.
float* Allocate(unsigned int n) {
  float* p = new (std::nothrow) float[n];
  if (!p) nrerror_fatal("Could not allocate Vector");
  return p;
}

float* Deallocate(float* pdat) {
  delete[] pdat;
  return nullptr;
}

// With a NaN argument the comparison is false, so FMAX yields b, whereas FMIN yields a.
float FMAX(float a, float b) { return a > b ? a : b; }
float FMIN(float a, float b) { return a >= b ? b : a; }

namespace {
void showOpenFailure(const char* prefix, const char* filename, plat::FileAccess how) {
  const std::string path = filename ? filename : "";
  const std::string text = plat::FileFailureText(std::string(prefix) + "Attention: could not open " + path, path, how);
  ErrorMessage(text.c_str(), 0);
}

bool writeLines(const char* filename, const std::string& contents, const char* prefix) {
  if (!filename || !plat::WriteFileAtomic(filename, contents)) {
    showOpenFailure(prefix, filename, plat::FileAccess::Write);
    return false;
  }
  return true;
}
}  // namespace

// A zero dim leaves the members at their defaults: a null pData, no elements, owner set.
CVector::CVector(const unsigned int dim, int pr) : PROOVE_RANGE(pr) {
  if (dim > 0) {
    pData = Allocate(dim);
    lnElements = TrueSize = dim;
  }
}

// The copy owns its storage even when the source is only a view, so it may outlive the viewed
// array.
CVector::CVector(const CVector& other) : PROOVE_RANGE(other.PROOVE_RANGE) {
  takeOwnedCopy(other.lnElements, other.pData);
}

CVector::CVector(unsigned int length, float* arr, int pr) : PROOVE_RANGE(pr) {
  takeOwnedCopy(length, arr);
}

CVector::~CVector() { release(); }

// Frees only owned storage but forgets the pointer in both cases. The length and VectorOwner are
// left as they were, so callers set them afterwards.
void CVector::release() {
  if (VectorOwner && pData) pData = Deallocate(pData);
  pData = nullptr;
}

// Overwrites pData without freeing it, so an existing vector must be released first. A null source
// or zero length gives an empty owner.
void CVector::takeOwnedCopy(unsigned int n, const float* src) {
  VectorOwner = 1;
  lnElements = TrueSize = 0;
  pData = nullptr;
  if (n == 0 || !src) return;
  pData = Allocate(n);
  std::memcpy(pData, src, n * sizeof(float));
  lnElements = TrueSize = n;
}

void CVector::UseArray(float* arr, unsigned int Size) {
  if (Size == 0) {
    release();
    lnElements = TrueSize = 0;
    VectorOwner = 0;
    return;
  }
  if (arr) {
    release();
    pData = arr;
  }
  lnElements = TrueSize = Size;
  VectorOwner = 0;
  if (!pData) return;
  // This cleaning changes the caller's own array, not a copy: NaN and 1e-31 both become 0.
  for (unsigned int i = 0; i < Size; ++i)
    if (std::isnan(pData[i]) || std::fabs(pData[i]) < 1e-30f) pData[i] = 0.0f;
}

void CVector::UseNRCArray(float* arr, unsigned int Size, unsigned int offset) {
  // The null test keeps the offset from being added to a null pointer.
  UseArray(arr ? arr + offset : nullptr, Size);
}

float CVector::GetValue(int i) const {
  if (i < 0 || static_cast<unsigned int>(i) >= lnElements || !pData) return 0.0f;
  return pData[i];
}

float CVector::GetMax() const {
  if (!pData || lnElements == 0) return 0.0f;
  // The search starts from element 0 and NaN comparisons are false, so a NaN in first place is the
  // result, while a later one is passed over.
  float m = pData[0];
  for (unsigned int i = 1; i < lnElements; ++i)
    if (pData[i] > m) m = pData[i];
  return m;
}

float CVector::GetMin() const {
  if (!pData || lnElements == 0) return 0.0f;
  float m = pData[0];
  for (unsigned int i = 1; i < lnElements; ++i)
    if (pData[i] < m) m = pData[i];
  return m;
}

namespace {
// Clamps [ilow, iup] to the vector; false when the range is empty or starts beyond the end.
bool clampRange(unsigned int n, int& ilow, int& iup) {
  if (iup < ilow) return false;
  if (ilow < 0) ilow = 0;
  if (iup > static_cast<int>(n) - 1) iup = static_cast<int>(n) - 1;
  return ilow <= iup;
}
}  // namespace

float CVector::GetMaxLimit(int ilow, int iup) const {
  if (!pData || !clampRange(lnElements, ilow, iup)) return 0.0f;
  float m = pData[ilow];
  for (int i = ilow + 1; i <= iup; ++i)
    if (pData[i] > m) m = pData[i];
  return m;
}

float CVector::GetMinLimit(int ilow, int iup) const {
  if (!pData || !clampRange(lnElements, ilow, iup)) return 0.0f;
  float m = pData[ilow];
  for (int i = ilow + 1; i <= iup; ++i)
    if (pData[i] < m) m = pData[i];
  return m;
}

namespace {
// The extreme strictly positive element of [ilow, iup] (better decides which is kept); 1 and
// *berrror = true when there is none.
template <typename Better>
float positiveExtreme(const float* p, unsigned int n, int ilow, int iup, bool* berrror,
                      Better better) {
  bool found = false;
  float m = 0.0f;
  if (p && clampRange(n, ilow, iup)) {
    for (int i = ilow; i <= iup; ++i)
      if (p[i] > 0.0f && (!found || better(p[i], m))) {
        m = p[i];
        found = true;
      }
  }
  if (found) return m;
  // The flag is only ever raised, not reset on success, so the caller must set it to false before
  // the call.
  if (berrror) *berrror = true;
  return 1.0f;
}
}  // namespace

float CVector::GetMaxLimitPositive(int ilow, int iup, bool* berrror) const {
  return positiveExtreme(pData, lnElements, ilow, iup, berrror, [](float a, float b) { return a > b; });
}

float CVector::GetMinLimitPositive(int ilow, int iup, bool* berrror) const {
  return positiveExtreme(pData, lnElements, ilow, iup, berrror, [](float a, float b) { return a < b; });
}

// Exact comparison without tolerance; a vector holding a NaN is unequal even to its own copy.
bool CVector::operator==(const CVector& other) const {
  if (lnElements != other.lnElements) return false;
  for (unsigned int i = 0; i < lnElements; ++i)
    if (!(pData[i] == other.pData[i])) return false;
  return true;
}

CVector& CVector::operator*=(float z) {
  for (unsigned int i = 0; i < lnElements; ++i) pData[i] *= z;
  return *this;
}

CVector& CVector::operator=(const CVector& other) {
  if (this == &other) return *this;
  // Equal lengths copy the values into the existing storage: a view stays a view and its caller's
  // array is overwritten. PROOVE_RANGE also keeps its value on this path.
  if (lnElements == other.lnElements) {
    // Two vectors may view overlapping parts of one array, which memmove allows and memcpy does
    // not.
    if (lnElements > 0) std::memmove(pData, other.pData, lnElements * sizeof(float));
    return *this;
  }
  release();
  PROOVE_RANGE = other.PROOVE_RANGE;
  takeOwnedCopy(other.lnElements, other.pData);
  return *this;
}

// Keeps the leading elements that fit: going from 5 to 3 keeps the first three, and going from 3
// to 5 leaves the last two uninitialised. Range checking is switched on in every case.
void CVector::Resize(unsigned int newdim) {
  PROOVE_RANGE = 1;
  if (!pData) {
    if (newdim > 0) pData = Allocate(newdim);
    lnElements = TrueSize = newdim;
    VectorOwner = 1;
    return;
  }
  // An unchanged size returns before any allocation, so a view remains a view here.
  if (newdim == lnElements) return;
  if (newdim == 0) {
    release();
    lnElements = TrueSize = 0;
    VectorOwner = 1;
    return;
  }
  float* fresh = Allocate(newdim);
  // The copy has to precede release, which may free the old block.
  std::memcpy(fresh, pData, (newdim < lnElements ? newdim : lnElements) * sizeof(float));
  release();
  pData = fresh;
  lnElements = TrueSize = newdim;
  VectorOwner = 1;
}

// Each call reallocates and copies the whole vector, so pointers into pData do not survive it and
// building n elements this way costs on the order of n squared copies. Appending to a view
// detaches it from the caller's array.
void CVector::Append(float z) {
  float* fresh = Allocate(lnElements + 1);
  if (lnElements > 0) std::memcpy(fresh, pData, lnElements * sizeof(float));
  fresh[lnElements] = z;
  release();
  pData = fresh;
  lnElements = TrueSize = lnElements + 1;
  VectorOwner = 1;
}

CVector& CVector::operator<<(float z) {
  Append(z);
  return *this;
}

void CVector::DisplayContents() { ErrorMessage("Display vector contents not implemented", 0); }

float& CVector::operator[](unsigned int i) {
  if (PROOVE_RANGE && i >= lnElements) nrerror("CVector index out of range");
  return pData[i];
}

float CVector::operator[](unsigned int i) const {
  if (PROOVE_RANGE && i >= lnElements) nrerror("CVector index out of range");
  return pData[i];
}

// Stops at the first difference or at the end of the shorter vector: {1, 2, 3} against {1, 2, 5,
// 6} gives 2. A NaN counts as a difference.
unsigned int CVector::CompareVectorWith(const CVector& other) const {
  unsigned int n = lnElements < other.lnElements ? lnElements : other.lnElements;
  unsigned int i = 0;
  while (i < n && pData[i] == other.pData[i]) ++i;
  return i;
}

namespace {
int labelText(double x, char* pstrdest, int length) {
  std::string text;
  // The magnitude limit of 2 to the power 31 also keeps infinity, which equals its own floor, away
  // from the integer conversion.
  if (x == std::floor(x) && std::fabs(x) < 2147483648.0) {
    text = std::to_string(static_cast<long long>(x));
  } else {
    AppendGeneral(text, x, 6);
  }
  if (text.size() > 19) text.resize(19);  // the 19-character work buffer
  // One place is reserved for the terminator. With length 5, 123456 is cut to "1234" and 4 is
  // returned; a length of 0 or less writes nothing and returns 0.
  int ncopy = length - 1 < 19 ? length - 1 : 19;
  if (ncopy < 0) ncopy = 0;
  if (static_cast<std::size_t>(ncopy) > text.size()) ncopy = static_cast<int>(text.size());
  if (length > 0) {
    std::memcpy(pstrdest, text.data(), static_cast<std::size_t>(ncopy));
    pstrdest[ncopy] = '\0';
  }
  return ncopy;
}
}  // namespace

int CVector::WriteInString(unsigned int n, char* pstrdest, int length, float ScaleFactor) const {
  if (!pData || n >= lnElements || !pstrdest) return 0;
  float x = pData[n] * ScaleFactor;
  return labelText(x, pstrdest, length);
}

// For elements that hold base-10 logarithms: the scale factor multiplies the exponent, so an
// element of 2 with factor 1 is labelled 100.
int CVector::WriteInStringpow10(unsigned int n, char* pstrdest, int length,
                                float ScaleFactor) const {
  if (!pData || n >= lnElements || !pstrdest) return 0;
  float x = static_cast<float>(std::pow(10.0, static_cast<double>(pData[n] * ScaleFactor)));
  return labelText(x, pstrdest, length);
}

int CVector::WriteToFile(char* filename) const {
  std::string out;
  for (unsigned int i = 0; i < lnElements; ++i) {
    AppendFixed(out, pData[i]);
    out += '\n';
  }
  return writeLines(filename, out, "") ? 1 : 0;
}

// Writes the antilogarithm of each element, so 2 goes to the file as one hundred; the vector
// itself is not changed.
int CVector::WriteToFilePower10(char* filename) const {
  std::string out;
  for (unsigned int i = 0; i < lnElements; ++i) {
    AppendFixed(out, std::pow(10.0, static_cast<double>(pData[i])));
    out += '\n';
  }
  return writeLines(filename, out, "") ? 1 : 0;
}

namespace {
// One message for a number file that holds a number the reader must not take.
void showBadNumber(const char* filename, const TextScanner& scan) {
  char msg[400];
  std::snprintf(msg, sizeof msg, "%s, line %d: %s", filename ? filename : "", scan.Line(),
                scan.NotFinite() ? "not a finite number" : "not a number (decimal comma?)");
  ErrorMessage(msg, 0);
}
}  // namespace

// A vector that already has storage keeps its length and takes at most that many values; an empty
// one takes as many as the file gives. Returns 1 on success and 0 after showing a message.
int CVector::ReadFromFile(char* filename) {
  std::string text;
  if (!filename || !plat::ReadTextFile(filename, text)) {
    showOpenFailure("\n", filename, plat::FileAccess::Read);
    return 0;
  }
  // Read everything first: a refused file leaves the vector as it was.
  TextScanner scan(text);
  std::vector<float> values;
  // The cast of -1 yields the largest size_t, which means no limit.
  const std::size_t limit = pData ? lnElements : static_cast<std::size_t>(-1);
  float value;
  while (values.size() < limit && scan.ReadFloat(value)) {
    // Leaving here drops the number cut short at the comma, so a part of it is not stored as a
    // whole value.
    if (scan.AtDecimalComma()) break;
    values.push_back(value);
    // Only the first number on a line counts; whatever follows it is ignored.
    scan.SkipRestOfLine();
  }
  if (scan.BadNumberAhead()) {
    showBadNumber(filename, scan);
    return 0;
  }
  if (pData) {
    // When the file holds fewer values than the vector, the remaining elements keep their old
    // contents. For a view this writes into the caller's array.
    std::copy(values.begin(), values.end(), pData);
    return 1;
  }
  if (!values.empty()) takeOwnedCopy(static_cast<unsigned int>(values.size()), values.data());
  VectorOwner = 1;
  return 1;
}

// Every line gets its own element, so a line without a readable number becomes 0 and later values
// keep their positions. With offset 1 and three lines the result is v[1..3] and *size is 3, the
// highest index and not the count.
float* FileToNRCVector(char* filename, int* size, int offset) {
  std::string text;
  if (!filename || !plat::ReadTextFile(filename, text)) {
    showOpenFailure("", filename, plat::FileAccess::Read);
    if (size) *size = 0;
    return nullptr;
  }
  int count = CountTextLines(text);
  // The storage comes from the vector function of kit/nrutil.h, not from Allocate, so Deallocate
  // is not its counterpart.
  float* v = vector(offset, offset + count - 1);
  TextScanner scan(text);
  int firstBad = 0, nbad = 0;
  for (int i = offset; i < offset + count; ++i) {
    float x = 0.0f;
    if (scan.ReadFloat(x) && !scan.AtDecimalComma()) {
      v[i] = x;
    } else {
      v[i] = 0.0f;
      // Only the first bad line is remembered, counted from 1 whatever the offset; the others are
      // just counted for the message.
      if (nbad++ == 0) firstBad = i - offset + 1;
    }
    scan.SkipRestOfLine();
  }
  if (nbad > 0) {
    // One message for the whole file, however many lines it lacks numbers on.
    char msg[400];
    if (nbad == 1)
      std::snprintf(msg, sizeof msg, "could not read a number from line %d of %s", firstBad,
                    filename);
    else
      std::snprintf(msg, sizeof msg,
                    "could not read a number from line %d of %s (and %d more lines)", firstBad,
                    filename, nbad - 1);
    ErrorMessage(msg, 0);
  }
  if (size) *size = offset + count - 1;
  return v;
}

// highestIndex is inclusive, matching the *size that FileToNRCVector delivers; if it lies below
// offset, the text written is empty.
bool NRCVectorToFile(char* filename, float* v, int highestIndex, int offset) {
  std::string out;
  for (int i = offset; i <= highestIndex; ++i) {
    AppendFixed(out, v[i]);
    out += '\n';
  }
  return writeLines(filename, out, "\n");
}
