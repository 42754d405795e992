// The parameter store: values and labels of the parameter vector, filled by
// OptiParsToMCStore for the reports and analyses that name parameters.
#include <cstdio>
#include <string>

#include "fitting/fitproblem.h"
#include "fitting/paramvector.h"
#include "kit/nrutil.h"

// Holds the parameter values and their labels in two parallel arrays, both indexed from 1 and
// sized by one shared count. AllocateParameterStore has to run before StoreParameters, which
// otherwise returns without writing. DescribePoint formats a vector directly and leaves the store
// alone.
const int PARNAMEMAX = 100;
float* pExternParameterStore = nullptr;
char** ppParameterNames = nullptr;
char* tmpparametername = nullptr;

namespace {
int storeSize = 0;
}

void AllocateParameterStore(int n) {
  // Must precede the new storeSize, because freeing relies on the old count.
  FreeParameterStore();
  storeSize = n;
  pExternParameterStore = vector(1, n > 0 ? n : 1);
  ppParameterNames = new char*[n + 1]();
  for (int k = 1; k <= n; k++) ppParameterNames[k] = new char[PARNAMEMAX]();
  tmpparametername = new char[PARNAMEMAX]();
}

void FreeParameterStore() {
  // Repeats the bounds given to vector(), including the single element kept for a count of 0.
  if (pExternParameterStore) free_vector(pExternParameterStore, 1, storeSize > 0 ? storeSize : 1);
  if (ppParameterNames) {
    for (int k = 1; k <= storeSize; k++) delete[] ppParameterNames[k];
    delete[] ppParameterNames;
  }
  delete[] tmpparametername;
  // Nulls let a repeated call pass harmlessly.
  pExternParameterStore = nullptr;
  ppParameterNames = nullptr;
  tmpparametername = nullptr;
  storeSize = 0;
}

int ParameterStoreSize() { return storeSize; }

std::string FitProblem::DescribePoint(const float* v) {
  std::string text;
  const int n = Count();
  // A null v yields empty text; values 1.5 and 2 yield "p1 = 1.5, p2 = 2".
  for (int k = 1; k <= n && v; k++) {
    char entry[64];
    std::snprintf(entry, sizeof entry, "%sp%d = %g", k > 1 ? ", " : "", k, static_cast<double>(v[k]));
    text += entry;
  }
  return text;
}

void FitProblem::StoreParameters(float* v) {
  if (!v || !pExternParameterStore || !ppParameterNames) return;
  int n = Count();
  // Parameters beyond storeSize are dropped; slots beyond n keep their earlier contents.
  for (int k = 1; k <= n && k <= storeSize; k++) {
    pExternParameterStore[k] = v[k];
    std::snprintf(ppParameterNames[k], PARNAMEMAX, "p%d", k);
  }
}
