#include "fitting/bounds.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/paramvector.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

int iConstrainParams = 0;
char** ConstrainParamsNames = nullptr;
float* ConstrainParamsMin = nullptr;
float* ConstrainParamsMax = nullptr;
int* ConstrainParamsAbsoluteIndex = nullptr;
int* CONSTRAINSTOREABSPOS = nullptr;
bool bConstraintsActive = false;
std::string ActiveConstraintsParameterNames;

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
  if (!CONSTRAINSTOREABSPOS) CONSTRAINSTOREABSPOS = new int[NFLOATSTORE + 1];
  for (int i = 0; i <= NFLOATSTORE; ++i) CONSTRAINSTOREABSPOS[i] = 0;
}

void AllocateConstraintRecords(int n) {
  ClearConstraintRecords();
  if (n <= 0) return;
  iConstrainParams = n;
  ConstrainParamsNames = new char*[n + 1]();
  for (int i = 1; i <= n; ++i) ConstrainParamsNames[i] = new char[PARNAMEMAX + 1]();
  ConstrainParamsMin = new float[n + 1]();
  ConstrainParamsMax = new float[n + 1]();
  ConstrainParamsAbsoluteIndex = new int[n + 1]();
}

namespace {

std::string Hit(const char* fmt, const char* name, float lo, float hi) {
  char buf[300];
  std::snprintf(buf, sizeof buf, fmt, name, lo, hi);
  return buf;
}

}  // namespace

void StartupInitializeConstraints() { ClearConstraintRecords(); }

void ResetConstraints() {
  ClearConstraintRecords();
  bFitWithConstraints = false;
}

void InstallConstraints(int n, char** names, const float* mins, const float* maxs, const int* slots) {
  AllocateConstraintRecords(n);
  for (int j = 1; j <= n; j++) {
    std::snprintf(ConstrainParamsNames[j], PARNAMEMAX, "%s", names[j]);
    float lo = mins[j], hi = maxs[j];
    if (lo > hi) std::swap(lo, hi);
    ConstrainParamsMin[j] = lo;
    ConstrainParamsMax[j] = hi;
    ConstrainParamsAbsoluteIndex[j] = slots[j];
    if (slots[j] >= 1 && slots[j] <= NFLOATSTORE) CONSTRAINSTOREABSPOS[slots[j]] = 1;
  }
}

void ApplyConstraintsToPars(float* in, float* out, int ndim) {
  for (int i = 1; i <= ndim; i++) out[i] = in[i];
  if (iConstrainParams == 0) {
    bConstraintsActive = false;
    return;
  }
  std::vector<std::string> labels = ParameterLabels();
  std::vector<bool> used(iConstrainParams + 1, false);
  bool any = false;
  std::string hits;
  for (int i = 1; i <= ndim && i <= static_cast<int>(labels.size()); i++) {
    for (int j = 1; j <= iConstrainParams; j++) {
      if (used[j] || labels[i - 1] != ConstrainParamsNames[j]) continue;
      std::string h;
      if (!(in[i] > ConstrainParamsMin[j])) {
        out[i] = ConstrainParamsMin[j];
        h = Hit("%s [%f* - %f]", ConstrainParamsNames[j], ConstrainParamsMin[j], ConstrainParamsMax[j]);
      } else if (in[i] >= ConstrainParamsMax[j]) {
        out[i] = ConstrainParamsMax[j];
        h = Hit("%s [%f - %f*]", ConstrainParamsNames[j], ConstrainParamsMin[j], ConstrainParamsMax[j]);
      } else {
        continue;
      }
      used[j] = true;
      hits += any ? ", " + h : h;
      any = true;
    }
  }
  bConstraintsActive = any;
  if (any) ActiveConstraintsParameterNames = hits;
}

void CheckConstraintSlots() {
  if (iConstrainParams == 0) return;
  int saved[NFLOATSTORE + 1];
  if (!RememberWhatToFloat()) return;
  for (int i = 0; i <= NFLOATSTORE; i++) saved[i] = FLOATSTORE[i];
  for (int j = 1; j <= iConstrainParams; j++) {
    const int slot = ConstrainParamsAbsoluteIndex[j];
    if (slot < 1 || slot > NFLOATSTORE) continue;
    for (int i = 1; i <= NFLOATSTORE; i++) FLOATSTORE[i] = i == slot;
    RestoreWhatToFloat();
    std::vector<std::string> labels = ParameterLabels();
    if (labels.size() == 1 && labels[0] == ConstrainParamsNames[j]) continue;
    CONSTRAINSTOREABSPOS[slot] = 0;
    std::string text = std::string("the bound of \"") + ConstrainParamsNames[j] +
                       "\" no longer matches its parameter (the experiments or the model changed) and is "
                       "not used to flag parameters";
    ErrorMessage(text.c_str(), 0);
  }
  for (int i = 0; i <= NFLOATSTORE; i++) FLOATSTORE[i] = saved[i];
  RestoreWhatToFloat();
}
