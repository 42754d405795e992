// Placeholders until the fitting engine is built. Replace with the real definitions.
#include "fitting/fitstate.h"
#include "fitting/paramvector.h"

int iGroupMaxNbXp = 0;
int nActiveExptsOrGroups = 0;
int** iiExptGroups = nullptr;
int* iGroupSizes = nullptr;

void InitializeFloatStore() {}
void StartupInitializeConstraints() { ClearConstraintRecords(); }

int iConstrainParams = 0;
char** ConstrainParamsNames = nullptr;
float* ConstrainParamsMin = nullptr;
float* ConstrainParamsMax = nullptr;
int* ConstrainParamsAbsoluteIndex = nullptr;
int* CONSTRAINSTOREABSPOS = nullptr;

// Uses iConstrainParams as the length of the label list, so the count must still match the arrays
// on entry and is zeroed only after the release. The label rows go before the array that points to
// them. A repeated call finds 0 and frees nothing.
void ClearConstraintRecords() {
  if (iConstrainParams > 0) {
    for (int i = 1; i <= iConstrainParams; ++i) delete[] ConstrainParamsNames[i];
    delete[] ConstrainParamsNames;
    delete[] ConstrainParamsMin;
    delete[] ConstrainParamsMax;
    delete[] ConstrainParamsAbsoluteIndex;
  }
  ConstrainParamsNames = nullptr;
  ConstrainParamsMin = ConstrainParamsMax = nullptr;
  ConstrainParamsAbsoluteIndex = nullptr;
  iConstrainParams = 0;
  // Unlike the records, the mark array stays allocated: the first call creates it and later calls
  // only zero it.
  if (!CONSTRAINSTOREABSPOS) CONSTRAINSTOREABSPOS = new int[NFLOATSTORE + 1];
  for (int i = 0; i <= NFLOATSTORE; ++i) CONSTRAINSTOREABSPOS[i] = 0;
}

void AllocateConstraintRecords(int n) {
  ClearConstraintRecords();
  if (n <= 0) return;
  iConstrainParams = n;
  ConstrainParamsNames = new char*[n + 1]();
  // Room for PARNAMEMAX characters and the terminator; entry 0 stays null.
  for (int i = 1; i <= n; ++i) ConstrainParamsNames[i] = new char[PARNAMEMAX + 1]();
  ConstrainParamsMin = new float[n + 1]();
  ConstrainParamsMax = new float[n + 1]();
  ConstrainParamsAbsoluteIndex = new int[n + 1]();
}

void CheckGlobalLocalIncomp() {}
