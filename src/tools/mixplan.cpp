// The mixing plan text of a drawn series and its file.
#include "tools/mixplan.h"

#include <cstdio>

#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/boxstyle.h"
#include "platform/ui/ui.h"

namespace {

// Turns mixing rows that are already worked out into report text and puts such text on disk. The
// only arithmetic is the total of a row and the mass in a stock volume; concentrations, volumes,
// the possible flags and the sums come from the caller. The three text builders share the helpers
// below and go through heading, table and stock lines in that order. The two file functions take
// any finished string and do not depend on its layout.
const std::string kHyphens(93, '-');

// Formats with one conversion can be passed too: b then stays 0 and printf ignores the surplus
// argument. Both values arrive as double, so only floating-point conversions fit.
std::string Printed(const char* format, double a, double b = 0) {
  char buf[300];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// The closing lines: the stock volume of one component and its mass.
std::string StockLine(const char* lead, float sum, float stock) {
  // Microlitres times 0.001 are millilitres, and times mg/ml that gives mg: 250 ul of a 10 mg/ml
  // stock print as 2.500 mg. The lead becomes part of the format, so it must not contain a percent
  // sign.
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
  // The table follows rows, while nsamples appears only in the heading, so the caller has to keep
  // the two in step.
  for (const MixPlanRow& r : rows) {
    std::snprintf(buf, sizeof buf, "%3.3f\t  %3.3f\t\t  %3.3f    %3.3f\t  ", r.AuM, r.Amgml, r.BuM,
                  r.Bmgml);
    t += buf;
    if (r.possible) {
      // The total is added before rounding, so it can differ from the sum of the printed parts:
      // three volumes of 0.04 print as 0.0 each, with a total of 0.1.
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
    // The concentrations are already in the line at this point; either branch only completes it
    // and supplies the line feed.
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

std::string ExperimentalPlan3Text(int nsamples, const float stock[3], const std::vector<MixPlanRow3>& rows,
                                  const float sum[3]) {
  std::string t = "proposed " + std::to_string(nsamples) + " samples along trajectory:\n\n";
  t += Printed("based on available stock of A: %.3f mg/ml\n", stock[0]);
  t += Printed("on available stock of B:   %.3f mg/ml\n", stock[1]);
  t += Printed("and available stock of C:   %.3f mg/ml\n\n\n", stock[2]);
  t += "A (uM)\t  A (mg/ml)\t  B(uM)\t  B (mg/ml)\t  C(uM)\t  C (mg/ml)\t  A (ul)   B (ul)   C (ul)   "
       "buffer (ul)  total (ul)\n";
  t += std::string(117, '-') + "\n";
  char buf[400];
  for (const MixPlanRow3& r : rows) {
    std::snprintf(buf, sizeof buf, "%3.3f\t  %3.3f\t\t  %3.3f    %3.3f\t  %3.3f    %3.3f\t  ", r.uM[0], r.mgml[0],
                  r.uM[1], r.mgml[1], r.uM[2], r.mgml[2]);
    t += buf;
    if (r.possible) {
      std::snprintf(buf, sizeof buf, "%3.1f\t   %3.1f\t   %3.1f\t    %3.1f        %3.1f\n", r.v[0], r.v[1], r.v[2],
                    r.vbuf, r.v[0] + r.v[1] + r.v[2] + r.vbuf);
      t += buf;
    } else {
      t += " (not possible)\n";
    }
  }
  t += kHyphens + "\n\n";
  t += StockLine("requires total stock volume of A:", sum[0], stock[0]);
  t += StockLine("         total stock volume of B:", sum[1], stock[1]);
  t += StockLine("     and total stock volume of C:", sum[2], stock[2]);
  return t;
}

bool WriteAndShowExperimentalPlan(const std::string& path, const std::string& text) {
  // The writer has already told the user about a failure, so this returns without a second
  // message.
  if (!WriteExperimentalPlan(path, text)) return false;
  OpenWrittenReport(path, "experimental plan", text, "EXPERIMENTAL PLAN", plat::MB_OK | plat::MB_FIXEDFONT);
  return true;
}

bool WriteExperimentalPlan(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    // Fetched directly after the failed open, before building the message can disturb the error
    // state.
    const std::error_code why = plat::LastError();
    plat::MessageBox(plat::FileFailureText("could not open file " + path + " for writing", path, plat::FileAccess::Write, why),
                     "ERROR",
                     plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  const bool written = std::fprintf(f, "%s ", text.c_str()) >= 0;
  // Output is buffered, so a full disk may show up only when closing. Testing fclose first also
  // makes sure the file is closed when fprintf has failed.
  if (std::fclose(f) != 0 || !written) {
    plat::MessageBox(plat::FileFailureText("could not write file " + path, path, plat::FileAccess::Write), "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}
