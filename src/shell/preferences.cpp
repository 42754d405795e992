/*
 * Keeps the program's settings in global variables and moves them to and from a text file with one
 * number on each line, where the line's position alone says which setting it is. Loading parses
 * the leading numbers, refuses a file that has too few, then applies them with bounds;
 * FormatIniParams writes the same order back, so the two must change together. ChangeIniParams
 * instead edits one number in the file and leaves the running settings to its caller. The paths
 * must have been set by InitializeDirectories first. The last two functions remember the last used
 * folder in a file of its own.
 */
#include "shell/preferences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "kit/filenumbers.h"
#include "kit/sounds.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/paths.h"

// The values given here are what the program runs with when no settings file can be read.
bool bDisclaimerYes = false;
bool bFirstTimeStartUp = true;
bool bWITHMULTITHREAD = false;
int iNUMBEROFTHREADS = 1;
int iNUMBEROFLAMMTHREADS = 1;
// Loading leaves at most one of these two set when the file names an optimizer; both false is the
// third choice, stored as 1.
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

// The leading number of a line: its first token (blanks before it allowed, text after a blank
// ignored), through the checked reader, so "10,5" is refused rather than read as 10.
NumberFault LeadingNumber(const std::string& line, double& v, std::string* token = nullptr) {
  const std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return NumberFault::Missing;
  std::size_t e = line.find_first_of(" \t\r", b);
  if (e == std::string::npos) e = line.size();
  if (token) *token = line.substr(b, e - b);
  return ParseFileNumber(std::string_view(line).substr(b, e - b), v);
}

void ReportWriteFailure() {
  char msg[TALVORN_MAXPATH + 80];
  std::snprintf(msg, sizeof msg, "could not write to disk in file %s \nPlease make write-accessible",
                INIPARAMSFILE);
  plat::MessageBox(plat::FileFailureText(msg, INIPARAMSFILE, plat::FileAccess::Write), "ERROR",
                   plat::MB_OK | plat::MB_ICONERROR, false);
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
  // A 1 sets the flag, but other values do not clear it.
  if (v[0] == 1) bDisclaimerYes = true;

  if (v[1] > 0) {
    bWITHMULTITHREAD = true;
    iNUMBEROFTHREADS = BoundedThreadCount(v[1]);  // a fraction below 1 still means one
    // Reported only when at least one whole thread is cut. With a maximum of 32, a stored 32.5
    // quietly becomes 32, while 33 brings the message.
    if (v[1] >= MaxThreadCount() + 1)
      ReportBoundedValue(1, v[1], "thread count", iNUMBEROFTHREADS);
  } else {
    bWITHMULTITHREAD = false;
    iNUMBEROFTHREADS = 1;
  }
  iNUMBEROFLAMMTHREADS = iNUMBEROFTHREADS;

  bSwitchOnSounds = v[2] > 0;

  // The old choice is kept for comparison, so the caller can tell whether the file changed it.
  // Values other than 1, 2 and 3 leave the optimizer as it was.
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
  if (v[7] > 0) {
    // A positive fraction below 1 still gives one point, and 50.9 gives 50. Zero or a negative
    // number skips this block and keeps the current count.
    NPRETTY = static_cast<int>(std::min(kMaxPrettyPoints, std::max(1.0, std::floor(v[7]))));
    if (v[7] >= kMaxPrettyPoints + 1) ReportBoundedValue(7, v[7], "pretty-curve points", NPRETTY);
  }
  if (v[8] > 0) {
    PRETTYDIST = BoundedPrettyDist(v[8]);
    if (v[8] >= kMaxPrettyDist + 1) ReportBoundedValue(8, v[8], "distance factor", PRETTYDIST);
  }
  bAlternateFStatistics = v[9] > 0;
  bAlwaysCheckFileTimestamp = v[10] > 0;
  // The sign carries the flag and the size carries the threshold: 500 means check on with 1.005,
  // and -500 means check off with the same 1.005. Zero gives off and 1.0.
  const double t = bAlwaysCheckFileTimestamp ? 1.0 + v[10] * 0.00001 : 1.0 - v[10] * 0.00001;
  TIMESTAMPTHRESHOLD = BoundedTimestampThreshold(t);
  // The bounding function returns a value within range unchanged, so a difference here means the
  // stored value was cut.
  if (TIMESTAMPTHRESHOLD != t)
    ReportBoundedValue(10, v[10], "time-stamp threshold", TIMESTAMPTHRESHOLD);
  return optimizerChanged;
}

}  // namespace

int MaxThreadCount() {
  const unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, and then 4 is used, as it is for
  // 1024 or more. Eight hardware threads allow 32.
  return hw > 0 && hw < 1024 ? static_cast<int>(4 * hw) : 4;
}

int BoundedThreadCount(double v) {
  if (!(v >= 1.0)) return 1;  // NaN too
  const double m = MaxThreadCount();
  // The limit is applied while the value is still a double, because converting one too large for
  // an int is undefined.
  return static_cast<int>(std::min(m, std::floor(v)));
}

float BoundedPrettyDist(double v) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, also ends
  // up at 1.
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
    // Reading stops at the first line without a valid number, a blank line included. The size of
    // the result is therefore the index of the failing line, which LoadIniParams uses to name it.
    if (LeadingNumber(line, v) != NumberFault::None) break;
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
  // If both flags were set, simulated annealing would win and be stored as 2.
  s += bSimAnnealMin ? "2\n" : (bMarquardLevenbergMin ? "3\n" : "1\n");
  s += flag(bAlwaysConcLinkButtonEntry);
  s += flag(bShowOnly3rdIFPoint);
  s += flag(bSHOWISOTHERMSINGLEPRETTYCURVE);
  s += num(NPRETTY);
  s += num(static_cast<long long>(std::floor(PRETTYDIST)));
  s += flag(bAlternateFStatistics);
  // With the check off the factor is negative, so a threshold above 1 is stored as a negative
  // number, which ApplyIniValues reads as off.
  const double t = (TIMESTAMPTHRESHOLD - 1.0) * (bAlwaysCheckFileTimestamp ? 100000.0 : -100000.0);
  s += num(static_cast<long long>(std::floor(t)));
  return s;
}

bool LoadIniParams() {
  std::string text;
  if (!plat::ReadTextFile(INIPARAMSFILE, text)) {
    bFirstTimeStartUp = true;
    return false;
  }
  bFirstTimeStartUp = false;
  const std::vector<double> v = ParseIniNumbers(text);
  if (static_cast<int>(v.size()) < nINIPARS) {
    // A file that cannot be read is kept under another name, never overwritten by the
    // defaults of a first start; the user is told which line failed and where the file is.
    std::vector<std::string> lines;
    plat::SplitLines(text, lines);
    const int bad = static_cast<int>(v.size());
    std::string why = "it holds " + std::to_string(v.size()) + " of " +
                      std::to_string(nINIPARS) + " settings";
    if (bad < static_cast<int>(lines.size())) {
      double x = 0;
      std::string token;
      const NumberFault f = LeadingNumber(lines[bad], x, &token);
      why = "line " + std::to_string(bad + 1) + ": " + DescribeNumberFault(f, "", token);
    }
    const std::string kept = plat::KeepFileAside(INIPARAMSFILE, ".unreadable");
    std::string msg = std::string("The preferences file ") + INIPARAMSFILE +
                      " could not be read (" + why + ").\n";
    msg += kept.empty() ? "It is left as it is; the program starts with its default settings."
                        : "It was kept as " + kept + "; the program starts with its default settings.";
    plat::MessageBox(msg, "PREFERENCES", plat::MB_OK | plat::MB_ICONERROR, false);
    // Not a first start: the program's other files (default parameters, configuration) are
    // the user's and stay; only the disclaimer is asked again.
    return false;
  }
  if (static_cast<int>(v.size()) > nINIPARS) {
    // The writer writes eleven lines; numbers after them are passed over (a later patch may
    // keep them), but a line repeated or added among the eleven shifts every setting after it.
    const std::string msg = plat::CFormat(
        "%s, line %d: the file holds %d numbers where %d belong; those from line %d on are not "
        "read.\nA line repeated or added before them would shift every setting after it: check "
        "the preferences.",
        INIPARAMSFILE, nINIPARS + 1, static_cast<int>(v.size()), nINIPARS, nINIPARS + 1);
    plat::MessageBox(msg, "PREFERENCES", plat::MB_OK | plat::MB_ICONEXCLAMATION, false);
  }
  // The comparison is with the flags as they were before loading. Starting from the defaults, a
  // stored 2 or 3 counts as a change, so the sound is played and the file written again.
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
  // The file is read afresh so that the other numbers keep their stored values, even where the
  // running settings differ.
  if (!plat::ReadTextFile(INIPARAMSFILE, text)) return false;
  std::vector<double> v = ParseIniNumbers(text);
  // A file with too few readable numbers is refused, since writing back only what was parsed would
  // lose the rest of it.
  if (position < 0 || static_cast<int>(v.size()) < nINIPARS ||
      static_cast<int>(v.size()) < position + 1)
    return false;
  v[position] = value;
  std::string out;
  char line[64];
  for (double x : v) {
    // Whole numbers gain decimals here, so 4 is stored as 4.000000 and reads back as 4.
    // FormatIniParams writes the same setting without them.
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
  // Mode 1 treats the last part as a folder: "/data/run" gives "/data/run/". Mode 2 takes it up to
  // the first blank, so "/data/run a.xp b.xp" also gives "/data/run/". Otherwise the name is
  // dropped, and "/data/a.xp" gives "/data/".
  if (bmultifiles == 1) {
    folder += name;
  } else if (bmultifiles == 2) {
    folder += name.substr(0, name.find(' '));
  }
  // The closing slash matters to LoadOldDirFile, which cuts after the last slash and would
  // otherwise lose the innermost folder.
  if (folder.empty() || folder.back() != '/') folder += '/';
  plat::WriteFileAtomic(OLDDIRSTORAGEFILE, folder);  // a folder we cannot store is not an error
}

void LoadOldDirFile(std::string& folder) {
  std::string text;
  // On each early return the caller's folder is left untouched, so it can be filled with a default
  // beforehand.
  if (!plat::ReadTextFile(OLDDIRSTORAGEFILE, text)) return;
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  if (lines.empty() || lines[0].empty()) return;
  const std::string& line = lines[0];
  const auto slash = line.rfind('/');
  if (slash == std::string::npos) return;
  folder = line.substr(0, slash + 1);
}
