// The mixing plan text of a drawn series and its file.
#include "tools/mixplan.h"

#include <cstdio>

#include "platform/ui/ui.h"

namespace {

const std::string kHyphens(93, '-');

std::string Printed(const char* format, double a, double b = 0) {
  char buf[300];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// The closing lines: the stock volume of one component and its mass.
std::string StockLine(const char* lead, float sum, float stock) {
  return Printed((std::string(lead) + " %4.1f ul  (%2.3f mg)\n").c_str(), sum, sum * 0.001 * stock);
}

}  // namespace

std::string ExperimentalPlanText(int nsamples, float stockA, float stockB,
                                 const std::vector<MixPlanRow>& rows, float sumA, float sumB) {
  const std::string& hyphens = kHyphens;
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
  t += StockLine("requires total stock volume of A:", sumA, stockA);
  t += StockLine("     and total stock volume of B:", sumB, stockB);
  return t;
}

std::string ExperimentalPlanBOnlyText(int nsamples, float stockB, const std::vector<MixPlanRow>& rows,
                                      float sumB) {
  const std::string& hyphens = kHyphens;
  std::string t = "proposed " + std::to_string(nsamples) + " samples along trajectory:\n\n";
  t += Printed("based on available stock of B:   %.3f mg/ml\n\n\n", stockB);
  char buf[300];
  t += "B(uM)\t  B (mg/ml)\t  B (ul)  buffer (ul)  total (ul)\n";
  t += hyphens + "\n";
  for (const MixPlanRow& r : rows) {
    std::snprintf(buf, sizeof buf, "%3.3f\t  %3.3f\t  ", r.BuM, r.Bmgml);
    t += buf;
    if (r.possible) {
      std::snprintf(buf, sizeof buf, "%3.1f\t    %3.1f        %3.1f\n", r.vB, r.vbuf, r.vB + r.vbuf);
      t += buf;
    } else {
      t += " (not possible)\n";
    }
  }
  t += hyphens + "\n\n";
  t += StockLine("requires total stock volume of B:", sumB, stockB);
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
