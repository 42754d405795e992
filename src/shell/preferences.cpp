#include "shell/preferences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kit/sounds.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/paths.h"

bool bDisclaimerYes = false;
bool bFirstTimeStartUp = true;
bool bWITHMULTITHREAD = false;
int iNUMBEROFTHREADS = 1;
int iNUMBEROFLAMMTHREADS = 1;
bool bSimAnnealMin = false;
bool bMarquardLevenbergMin = false;
bool bAlwaysConcLinkButtonEntry = false;
bool bShowOnly3rdIFPoint = false;
int DILUTEDISPLAYEVERYNTH = 4;
bool bSHOWISOTHERMSINGLEPRETTYCURVE = false;
int NPRETTY = 50;
float PRETTYDIST = 10.0f;
bool bAlternateFStatistics = true;
bool bAlwaysCheckFileTimestamp = true;
double TIMESTAMPTHRESHOLD = 1.005;

namespace {

// The leading number of a line (blanks before it allowed), or false.
bool LeadingNumber(const std::string& line, double& v) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] == '+') ++i;
  const char* b = line.data() + i;
  const char* e = line.data() + line.size();
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && std::isfinite(v);
}

void ReportWriteFailure() {
  char msg[TALVORN_MAXPATH + 80];
  std::snprintf(msg, sizeof msg, "could not write to disk in file %s \nPlease make write-accessible",
                INIPARAMSFILE);
  plat::MessageBox(msg, "ERROR", plat::MB_OK | plat::MB_ICONERROR, false);
}

// A stored value outside what its setting can hold: named with its line, then held to the
// bound.
void ReportBoundedValue(int position, double value, const char* what, double bound) {
  char msg[TALVORN_MAXPATH + 200];
  std::snprintf(msg, sizeof msg, "%s, line %d: %s %g is out of range; %g is used", INIPARAMSFILE,
                position + 1, what, value, bound);
  plat::MessageBox(msg, "ERROR", plat::MB_OK | plat::MB_ICONERROR, false);
}

// Applies the read rules of the eleven positions; returns whether the optimizer changed.
bool ApplyIniValues(const std::vector<double>& v) {
  if (v[0] == 1) bDisclaimerYes = true;

  if (v[1] > 0) {
    bWITHMULTITHREAD = true;
    iNUMBEROFTHREADS = BoundedThreadCount(v[1]);  // a fraction below 1 still means one
    if (v[1] >= MaxThreadCount() + 1)
      ReportBoundedValue(1, v[1], "thread count", iNUMBEROFTHREADS);
  } else {
    bWITHMULTITHREAD = false;
    iNUMBEROFTHREADS = 1;
  }
  iNUMBEROFLAMMTHREADS = iNUMBEROFTHREADS;

  bSwitchOnSounds = v[2] > 0;

  const bool oldSA = bSimAnnealMin, oldML = bMarquardLevenbergMin;
  if (v[3] > 0) {
    if (v[3] == 1) {
      bSimAnnealMin = false;
      bMarquardLevenbergMin = false;
    } else if (v[3] == 2) {
      bSimAnnealMin = true;
      bMarquardLevenbergMin = false;
    } else if (v[3] == 3) {
      bSimAnnealMin = false;
      bMarquardLevenbergMin = true;
    }
  }
  const bool optimizerChanged = oldSA != bSimAnnealMin || oldML != bMarquardLevenbergMin;

  bAlwaysConcLinkButtonEntry = v[4] > 0;
  bShowOnly3rdIFPoint = v[5] > 0;
  bSHOWISOTHERMSINGLEPRETTYCURVE = v[6] > 0;
  if (v[7] > 0) NPRETTY = static_cast<int>(std::min(1000.0, std::max(1.0, std::floor(v[7]))));
  if (v[8] > 0) {
    PRETTYDIST = BoundedPrettyDist(v[8]);
    if (v[8] >= kMaxPrettyDist + 1) ReportBoundedValue(8, v[8], "distance factor", PRETTYDIST);
  }
  bAlternateFStatistics = v[9] > 0;
  bAlwaysCheckFileTimestamp = v[10] > 0;
  const double t = bAlwaysCheckFileTimestamp ? 1.0 + v[10] * 0.00001 : 1.0 - v[10] * 0.00001;
  TIMESTAMPTHRESHOLD = BoundedTimestampThreshold(t);
  if (TIMESTAMPTHRESHOLD != t)
    ReportBoundedValue(10, v[10], "time-stamp threshold", TIMESTAMPTHRESHOLD);
  return optimizerChanged;
}

}  // namespace

int MaxThreadCount() {
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 && hw < 1024 ? static_cast<int>(4 * hw) : 4;
}

int BoundedThreadCount(double v) {
  if (!(v >= 1.0)) return 1;  // NaN too
  const double m = MaxThreadCount();
  return static_cast<int>(std::min(m, std::floor(v)));
}

float BoundedPrettyDist(double v) {
  if (!(v >= 1.0)) return 1.0f;
  return static_cast<float>(std::min(kMaxPrettyDist, std::floor(v)));
}

double BoundedTimestampThreshold(double t) {
  if (!(t >= 0.0)) return 0.0;
  return std::min(t, kMaxTimestampThreshold);
}

std::vector<double> ParseIniNumbers(const std::string& text) {
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  std::vector<double> values;
  for (const auto& line : lines) {
    double v = 0;
    if (!LeadingNumber(line, v)) break;
    values.push_back(v);
  }
  return values;
}

std::string FormatIniParams() {
  auto flag = [](bool b) { return std::string(b ? "1\n" : "0\n"); };
  auto num = [](long long n) { return std::to_string(n) + "\n"; };
  std::string s;
  s += flag(bDisclaimerYes);
  s += bWITHMULTITHREAD ? num(iNUMBEROFTHREADS) : "0\n";
  s += flag(bSwitchOnSounds);
  s += bSimAnnealMin ? "2\n" : (bMarquardLevenbergMin ? "3\n" : "1\n");
  s += flag(bAlwaysConcLinkButtonEntry);
  s += flag(bShowOnly3rdIFPoint);
  s += flag(bSHOWISOTHERMSINGLEPRETTYCURVE);
  s += num(NPRETTY);
  s += num(static_cast<long long>(std::floor(PRETTYDIST)));
  s += flag(bAlternateFStatistics);
  const double t = (TIMESTAMPTHRESHOLD - 1.0) * (bAlwaysCheckFileTimestamp ? 100000.0 : -100000.0);
  s += num(static_cast<long long>(std::floor(t)));
  return s;
}

bool LoadIniParams() {
  std::string text;
  if (!plat::ReadFile(INIPARAMSFILE, text)) {
    bFirstTimeStartUp = true;
    return false;
  }
  bFirstTimeStartUp = false;
  const std::vector<double> v = ParseIniNumbers(text);
  if (static_cast<int>(v.size()) < nINIPARS) return false;
  if (ApplyIniValues(v)) {
    PlaySoundAcknowledge();
    WriteIniParams();
  }
  return true;
}

bool WriteIniParams() {
  if (!plat::WriteFileAtomic(INIPARAMSFILE, FormatIniParams())) {
    ReportWriteFailure();
    return false;
  }
  return true;
}

bool ChangeIniParams(int position, int value) {
  std::string text;
  if (!plat::ReadFile(INIPARAMSFILE, text)) return false;
  std::vector<double> v = ParseIniNumbers(text);
  if (position < 0 || static_cast<int>(v.size()) < nINIPARS ||
      static_cast<int>(v.size()) < position + 1)
    return false;
  v[position] = value;
  std::string out;
  char line[64];
  for (double x : v) {
    std::snprintf(line, sizeof line, "%f\n", x);
    out += line;
  }
  if (!plat::WriteFileAtomic(INIPARAMSFILE, out)) {
    ReportWriteFailure();
    return false;
  }
  return true;
}

void SaveOldDirFile(const char* filename, int bmultifiles) {
  if (!filename) return;
  std::string path = filename;
  std::string folder, name;
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    name = path;
  } else {
    folder = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
  if (bmultifiles == 1) {
    folder += name;
  } else if (bmultifiles == 2) {
    folder += name.substr(0, name.find(' '));
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  plat::WriteFileAtomic(OLDDIRSTORAGEFILE, folder);  // a folder we cannot store is not an error
}

void LoadOldDirFile(std::string& folder) {
  std::string text;
  if (!plat::ReadFile(OLDDIRSTORAGEFILE, text)) return;
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  if (lines.empty() || lines[0].empty()) return;
  const std::string& line = lines[0];
  const auto slash = line.rfind('/');
  if (slash == std::string::npos) return;
  folder = line.substr(0, slash + 1);
}
