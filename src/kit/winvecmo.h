// CVector: a sequence of single-precision numbers that either owns its storage or views a
// caller's array (typically a 1-based array from kit/nrutil.h wrapped with UseNRCArray), and
// the one-value-per-line number file shared by the preferences and solver settings files.
#pragma once

// Storage for owning vectors; an allocation failure ends the program.
float* Allocate(unsigned int n);
float* Deallocate(float* pdat);  // releases and yields null

// The larger argument (the second when they are not ordered).
float FMAX(float a, float b);
// The second argument when the first is greater or equal, else the first.
float FMIN(float a, float b);

class CCurve;

class CVector {
 public:
  float* pData = nullptr;       // elements 0..lnElements-1; null when empty
  unsigned int lnElements = 0;
  unsigned int TrueSize = 0;    // always equal to lnElements
  int VectorOwner = 1;          // non-zero: pData is released by the destructor
  int PROOVE_RANGE = 1;         // range-check request for operator[] / operator()

  CVector() = default;
  CVector(const unsigned int dim, int pr);
  CVector(const CVector& other);
  CVector(unsigned int length, float* arr, int pr);
  ~CVector();

  // Views: the vector wraps arr without owning it. Elements of magnitude below 1e-30 and NaNs
  // are set to exactly 0 in the caller's array.
  void UseArray(float* arr, unsigned int Size);
  // Wraps the 1-based range arr[offset .. offset+Size-1] as elements 0..Size-1.
  void UseNRCArray(float* arr, unsigned int Size, unsigned int offset);

  float GetValue(int i) const;
  float GetMax() const;
  float GetMin() const;
  float GetMaxLimit(int ilow, int iup) const;
  float GetMinLimit(int ilow, int iup) const;
  // Extremes over strictly positive elements (log axes): 1 and *berrror = true when none.
  float GetMaxLimitPositive(int ilow, int iup, bool* berrror) const;
  float GetMinLimitPositive(int ilow, int iup, bool* berrror) const;
  bool operator==(const CVector& other) const;
  bool operator!=(const CVector& other) const { return !(*this == other); }

  CVector& operator*=(float z);
  CVector& operator=(const CVector& other);
  void Resize(unsigned int newdim);
  void Append(float z);
  CVector& operator<<(float z);
  void DisplayContents();

  unsigned int GetSize() const { return lnElements; }
  // 0-based element access; with PROOVE_RANGE set, an index outside the vector is refused
  // through nrerror.
  float& operator[](unsigned int i);
  float operator[](unsigned int i) const;
  float& operator()(unsigned int i) { return (*this)[i]; }
  // Number of leading elements equal in both vectors.
  unsigned int CompareVectorWith(const CVector& other) const;

  // Label text: the element times ScaleFactor as an integer when whole, else "%g"; at most
  // min(length-1, 19) characters, terminated. Returns the number of characters copied.
  int WriteInString(unsigned int n, char* pstrdest, int length, float ScaleFactor) const;
  int WriteInStringpow10(unsigned int n, char* pstrdest, int length, float ScaleFactor) const;

  int WriteToFile(char* filename) const;
  int WriteToFile(const char* filename) const { return WriteToFile(const_cast<char*>(filename)); }
  int WriteToFilePower10(char* filename) const;
  int ReadFromFile(char* filename);
  int ReadFromFile(const char* filename) { return ReadFromFile(const_cast<char*>(filename)); }

  // Savitzky-Golay smoothing in place (kit/linsolve.h holds savgol).
  int SavitzkyGolaySmooth(int nleft, int nright, int order);
  int SavitzkyGolaySmoothEquidist(int ntotalinterp, CVector* pXvals, int nleft, int nright,
                                  int order);

 private:
  void takeOwnedCopy(unsigned int n, const float* src);
  void release();
};

// A 1-based float vector v[offset..offset+count-1] from a number file (one value per line);
// *size receives the highest index. Null and *size = 0 when the file cannot be opened.
float* FileToNRCVector(char* filename, int* size, int offset);
// Writes v[offset..highestIndex] as "%f" lines; false when the file cannot be written.
bool NRCVectorToFile(char* filename, float* v, int highestIndex, int offset);
