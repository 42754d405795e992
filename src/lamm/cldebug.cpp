// Diagnostics that no command switches on: progress lines of a solution and of the list
// threads appended to files in the work folder, and the checks of the work vectors for values
// out of the range a double can carry through a run.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "platform/sys/filefailure.h"

bool CLAppendDebugText(const std::string& folder, const std::string& name, const std::string& text) {
  std::string path = folder + name;
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    const std::error_code why = plat::LastError();
    ErrorMessage(plat::FileFailureText("\n\aAttention: could not open " + path + " to write debugging info", path,
                                       plat::FileAccess::Write, why)
                     .c_str(),
                 0);
    return false;
  }
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return true;
}

std::string CLDebugFormat(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char buf[256];
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

void CLammIdeal::CLDebugFileWrite(const char* string) {
  if (!CLbDebugFiles) return;
  std::string name = "debug_t" + std::to_string(CLThreadNumber) + ".txt";
  std::string text;
  if (!CLbDebugSessionStarted) {
    text = CLDebugFormat("starting new debugging session for Lamm equation s = %.4f S, D = %.3f F",
                         CLSedcoeff, CLDiffcoeff * 1e7);
    CLbDebugSessionStarted = true;
  }
  CLAppendDebugText(CLDebugFolder, name, text + string);
}

// A value that no run can carry on with: not finite, above 1e100 in size, or so small (but not
// 0) that it has lost its precision.
static bool OneArrayOK(const double* v, int n) {
  if (!v) return true;
  for (int i = 1; i <= n; i++) {
    double a = std::fabs(v[i]);
    if (!(a <= 1e100) || (a > 0 && a < 1e-100)) return false;
  }
  return true;
}

bool CLammIdeal::CLCheckOneArray(const double* vec) {
  bool ok = OneArrayOK(vec, CLnGridSize);
  if (!ok) CLbCheckOneArrayError = true;
  return ok;
}

bool CLammIdeal::CLCheckOneArrayC2(const double* vec) {
  bool ok = OneArrayOK(vec, CLC2nGridSize);
  if (!ok) CLbCheckOneArrayError = true;
  return ok;
}

int CLammIdeal::CLCheckArrays(const char*, bool) {
  CLbCheckOneArrayError = false;
  return 0;
}
