// The mixing plan text of a drawn series and its file.
#include "tools/mixplan.h"

#include <cstdio>

#include "platform/ui/ui.h"

std::string ExperimentalPlanText(int nsamples, float stockA, float stockB,
                                 const std::vector<MixPlanRow>& rows, float sumA, float sumB) {
  const std::string hyphens(93, '-');
  std::string t;
  char buf[300];
  std::snprintf(buf, sizeof buf, "proposed %d samples along trajectory:\n\n", nsamples);
  t += buf;
  std::snprintf(buf, sizeof buf, "based on available stock of A: %.3f mg/ml\n", stockA);
  t += buf;
  std::snprintf(buf, sizeof buf, "and on available stock of B:   %.3f mg/ml\n\n\n", stockB);
  t += buf;
  t += "A (uM)\t  A (mg/ml)\t  B(uM)\t  B (mg/ml)\t  A (ul)   B (ul)  buffer (ul)  total (ul)\n";
  t += hyphens + "\n";
  for (const MixPlanRow& r : rows) {
    std::snprintf(buf, sizeof buf, "%3.3f\t  %3.3f\t\t  %3.3f    %3.3f\t  ", r.AuM, r.Amgml, r.BuM,
                  r.Bmgml);
    t += buf;
    if (r.possible) {
      std::snprintf(buf, sizeof buf, "%3.1f\t   %3.1f\t    %3.1f        %3.1f\n", r.vA, r.vB, r.vbuf,
                    r.vA + r.vB + r.vbuf);
      t += buf;
    } else {
      t += " (not possible)\n";
    }
  }
  t += hyphens + "\n\n";
  std::snprintf(buf, sizeof buf, "requires total stock volume of A: %4.1f ul  (%2.3f mg)\n", sumA,
                sumA * 0.001 * stockA);
  t += buf;
  std::snprintf(buf, sizeof buf, "     and total stock volume of B: %4.1f ul  (%2.3f mg)\n", sumB,
                sumB * 0.001 * stockB);
  t += buf;
  return t;
}

bool WriteExperimentalPlan(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    plat::MessageBox("could not open file " + path + " for writing", "ERROR",
                     plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  const bool written = std::fprintf(f, "%s ", text.c_str()) >= 0;
  if (std::fclose(f) != 0 || !written) {
    plat::MessageBox("could not write file " + path, "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}
