// Rotor speed profiles: speed-step files, method files, overlap repair, scan checks, timeline.
#include "lamm/rotorspprof.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/numberprompt.h"
#include "kit/physdomain.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"

namespace {

// fmt may hold only %s conversions, at most two; b is ignored when there is just one. The buffer
// is sized from the lengths of all three strings, so long path names are not cut.
std::string Format(const char* fmt, const std::string& a, const std::string& b = "") {
  std::vector<char> buf(std::strlen(fmt) + a.size() + b.size() + 64);
  std::snprintf(buf.data(), buf.size(), fmt, a.c_str(), b.c_str());
  return buf.data();
}

void CouldNotOpen(const std::string& name, plat::FileAccess how) {
  ErrorMessage(plat::FileFailureText(Format("\n\aAttention: could not open %s", name), name, how).c_str(), 0);
}

// The longest duration a method file's "hours:minutes" field holds (9999:59).
constexpr double kLongestMethodDuration = 9999 * 3600.0 + 59 * 60;

// Hours and minutes of a duration, rounded down to whole minutes (negative durations as 0,
// durations beyond the method file's field, infinite ones included, as its longest).
void HoursMinutes(double x, int* h, int* m) {
  // Written as a negated comparison so that a NaN also becomes 0.
  if (!(x > 0)) x = 0;
  // The cap must come before the casts below, since converting an infinite or huge double to int
  // is undefined. For example, 5430 s becomes 1:30 and the last 30 s are dropped.
  if (x > kLongestMethodDuration) x = kLongestMethodDuration;
  *h = x >= 3600 ? (int)std::floor(x / 3600) : 0;
  *m = (int)std::floor((x - 3600.0 * *h) / 60);
  // Carries a quotient that rounding has brought up to 60 minutes into the hours.
  if (*m >= 60) {
    *m = 0;
    (*h)++;
  }
}

// A speed or acceleration as the whole number a method file holds, kept inside the int range.
int WholeRpm(double v) { return (int)std::floor(std::fmax(-2e9, std::fmin(2e9, v))); }

}  // namespace

CRotorSpeedProfile::CRotorSpeedProfile() = default;

CRotorSpeedProfile::~CRotorSpeedProfile() {
  EraseProfile();
  FreeTimeline();
}

// The step arrays are 1-based. nspeeds is set after EraseProfile, which resets it, and must stay
// the allocated length because the arrays are freed with it.
void CRotorSpeedProfile::Allocate(int n) {
  EraseProfile();
  nspeeds = n;
  speedchangetimes = vector(1, n);
  newspeeds = vector(1, n);
  speedchangeaccel = vector(1, n);
  for (int k = 0; k <= n; k++) speedchangetimes[k] = newspeeds[k] = speedchangeaccel[k] = 0;
}

// Testing one pointer is enough because the three arrays are allocated and freed together. The
// file name and the error text are kept, so a failed load can still name its file.
void CRotorSpeedProfile::EraseProfile() {
  if (speedchangetimes) {
    free_vector(speedchangetimes, 1, nspeeds);
    free_vector(newspeeds, 1, nspeeds);
    free_vector(speedchangeaccel, 1, nspeeds);
  }
  speedchangetimes = newspeeds = speedchangeaccel = nullptr;
  nspeeds = 0;
  bVariableRotorSpeed = false;
  FreeTimeline();  // a timeline of steps that are gone would be wrong
}

// The null pointers and the zero length make the timeline getters build a new timeline at their
// next call.
void CRotorSpeedProfile::FreeTimeline() {
  if (tmptimelinevecTime) free_vector(tmptimelinevecTime, 1, tmptinelinevecN);
  if (tmptimelinevecOmega) free_vector(tmptimelinevecOmega, 1, tmptinelinevecN);
  tmptimelinevecTime = tmptimelinevecOmega = nullptr;
  tmptinelinevecN = 0;
}

// Leaves the profile empty, so callers recognise a refusal by nspeeds == 0. An empty `why` adds no
// second line to the message.
void CRotorSpeedProfile::BadData(const std::string& name, const std::string& why) {
  EraseProfile();
  errorstring = Format("\n\aAttention: bad speedstep data in %s", name);
  if (!why.empty()) errorstring += "\n" + why;
  ErrorMessage(errorstring.c_str(), 0);
}

// Seconds that the ramp to step k takes, from rest for the first step. The absolute value makes
// the sign of the acceleration irrelevant: 3000 to 10000 rpm at 280 rpm/s takes 25 s.
// Accelerations of 0 are refused in CreateRotorSpeedProfile because of this division.
double CRotorSpeedProfile::ChangeDuration(int k) const {
  double prev = k > 1 ? newspeeds[k - 1] : 0;
  return std::fabs((newspeeds[k] - prev) / speedchangeaccel[k]);
}

float CRotorSpeedProfile::GetFinalRotorSpeed() const {
  return nspeeds > 0 ? newspeeds[nspeeds] : 0;
}

// The arrays are read from index 1 to n. The result says whether the speed varies, not whether the
// profile was accepted: a single step is stored and still returns false, so test nspeeds for
// success.
bool CRotorSpeedProfile::CreateRotorSpeedProfile(int n, const float* ptimes, const float* pspeeds,
                                                 const float* paccels) {
  if (n < 1 || !ptimes || !pspeeds || !paccels) {
    EraseProfile();
    return false;
  }
  for (int k = 1; k <= n; k++)
    if (paccels[k] == 0) {
      BadData(RotorSpeedProfileName);
      return false;
    }
  Allocate(n);
  for (int k = 1; k <= n; k++) {
    speedchangetimes[k] = ptimes[k];
    newspeeds[k] = pspeeds[k];
    speedchangeaccel[k] = paccels[k];
  }
  bVariableRotorSpeed = n > 1;
  return bVariableRotorSpeed;
}

// Copying an object onto itself must stop here, as erasing the target would destroy the source.
// The timeline is not copied; the getters rebuild it from the copied steps.
void CRotorSpeedProfile::CopyCRotorSpeedProfile(const CRotorSpeedProfile* from) {
  if (!from || from == this) return;
  EraseProfile();
  if (from->nspeeds > 0) {
    Allocate(from->nspeeds);
    for (int k = 1; k <= nspeeds; k++) {
      speedchangetimes[k] = from->speedchangetimes[k];
      newspeeds[k] = from->newspeeds[k];
      speedchangeaccel[k] = from->speedchangeaccel[k];
    }
  }
  bVariableRotorSpeed = from->bVariableRotorSpeed;
  speedchecklevel = from->speedchecklevel;
  RotorSpeedProfileName = from->RotorSpeedProfileName;
}

bool CRotorSpeedProfile::LoadRotorSpeedProfile() {
  // A copy is passed because the callee assigns RotorSpeedProfileName from the pointer it is
  // given.
  std::string name = RotorSpeedProfileName;
  return LoadRotorSpeedProfile(name.c_str());
}

bool CRotorSpeedProfile::LoadRotorSpeedProfile(const char* pathname) {
  // The old profile goes first, so any failure below leaves an empty object that still carries the
  // new name.
  EraseProfile();
  RotorSpeedProfileName = pathname ? pathname : "";
  std::string text;
  if (!plat::ReadTextFile(RotorSpeedProfileName, text)) {
    CouldNotOpen(RotorSpeedProfileName, plat::FileAccess::Read);
    return false;
  }
  // Every record is three numbers separated by white space (line ends included). Anything
  // that is not a complete record (a missing number, text) makes the file unusable; every
  // number is a whole token, finite and within the float range of the steps.
  // The writer ends every line with a line end: a last line without one was cut, perhaps in
  // the middle of its number.
  int cutLine = 0;
  if (UnterminatedRowStart(text, &cutLine) != std::string_view::npos) {
    BadData(RotorSpeedProfileName, Format("line %s has no line end (the file may have been cut)",
                                          std::to_string(cutLine)));
    return false;
  }
  std::vector<float> values;
  int line = 1;
  for (std::size_t p = 0; p < text.size();) {
    if (std::isspace(static_cast<unsigned char>(text[p]))) {
      // Counts line ends while skipping white space, so the messages can name the line of a bad
      // number.
      line += text[p++] == '\n';
      continue;
    }
    std::size_t e = p;
    while (e < text.size() && !std::isspace(static_cast<unsigned char>(text[e]))) ++e;
    const std::string_view token = std::string_view(text).substr(p, e - p);
    double v = 0;
    NumberFault fault = ParseFileNumber(token, v);
    if (fault == NumberFault::None) fault = CheckFileFloat(v);
    // A target speed is never below rest (a negative one ran the timeline backwards) and
    // within what the method files hold.
    const bool speed = values.size() % 3 == 1;
    // values.size() is the count of numbers already read, so a remainder of 1 marks the second
    // number of a record, its speed. Times and accelerations are checked only as finite floats.
    if (fault == NumberFault::None && speed) fault = CheckFileRange(v, 0, kMaxRotorSpeed);
    if (fault != NumberFault::None) {
      BadData(RotorSpeedProfileName,
              Format("line %s: ", std::to_string(line)) +
                  (speed ? DescribeNumberFault(fault, "rotor speed (rpm)", token, 0, kMaxRotorSpeed)
                         : DescribeNumberFault(fault, "", token)));
      return false;
    }
    values.push_back(static_cast<float>(v));
    p = e;
  }
  int n = (int)values.size() / 3;
  // An incomplete last record shows as a remainder: 6 numbers make 2 steps, 7 are refused.
  if (n == 0 || values.size() % 3 != 0) {
    BadData(RotorSpeedProfileName);
    return false;
  }
  std::vector<float> t(n + 1), s(n + 1), a(n + 1);
  for (int k = 1; k <= n; k++) {
    t[k] = values[3 * (k - 1)];
    s[k] = values[3 * (k - 1) + 1];
    a[k] = values[3 * (k - 1) + 2];
  }
  // A false result alone may just mean a single step; only with nspeeds at 0 was the profile
  // refused, and then the message has already been shown.
  if (!CreateRotorSpeedProfile(n, t.data(), s.data(), a.data()) && nspeeds == 0) return false;
  CheckInternalConsistency(true);
  bVariableRotorSpeed = nspeeds > 1;
  return bVariableRotorSpeed;
}

bool CRotorSpeedProfile::LoadRotorSpeedProfile(const char* pathname, int nfiles,
                                               XLAPARAMETER* pxpparams) {
  // Loading returns true only for two or more steps, so a single-step file ends here with false
  // before its scans are compared.
  bool ok = LoadRotorSpeedProfile(pathname);
  if (ok) ok = CheckConsistencyWithXpData(nfiles, pxpparams);
  return ok;
}

bool CRotorSpeedProfile::SaveRotorSpeedProfile(const char* filename) {
  // The object takes on the new name even when the file cannot be opened. CheckInternalConsistency
  // keeps its own copy of the loaded name for this reason.
  RotorSpeedProfileName = filename ? filename : "";
  FILE* f = std::fopen(RotorSpeedProfileName.c_str(), "w");
  if (!f) {
    CouldNotOpen(RotorSpeedProfileName, plat::FileAccess::Write);
    return false;
  }
  // Every step needs its line end, the last one included, because LoadRotorSpeedProfile refuses a
  // file whose last line lacks it.
  for (int k = 1; k <= nspeeds; k++)
    std::fprintf(f, "%f\t%f\t%f\n", speedchangetimes[k], newspeeds[k], speedchangeaccel[k]);
  bool ok = std::ferror(f) == 0;
  // Buffered data may reach the disk only at closing, so a full disk can first show up here.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// Raises each speed so that v² at radius r − stretch equals the old v² at r, rounded down to whole
// rpm. With r = 7.2, modulus = 1e-5 and 50000 rpm the stretch is 0.025 and the new speed 50087. r
// must exceed the stretch. The speeds are changed in place, so a second call raises them again.
bool CRotorSpeedProfile::TranslateAndSave(float r, float modulus, const char* newsavename) {
  for (int k = 1; k <= nspeeds; k++) {
    double v = newspeeds[k];
    float stretch = (float)(modulus * v * v * 1e-6);
    newspeeds[k] = (float)std::floor(v * std::sqrt(r / (r - stretch)));
  }
  FreeTimeline();
  return SaveRotorSpeedProfile(newsavename);
}

// A ramp must end no later than the next step starts. With bfix a late start is moved back, and
// the moved time counts for the following pair. If step 1 starts at 0 and ramps for 100 s, a step
// 2 at 60 s moves to 100 s; if that one ramps for 50 s, a step 3 at 120 s moves to 150 s.
bool CRotorSpeedProfile::CheckInternalConsistency(bool bfix) {
  int n = nspeeds;
  if (n <= 1) return true;
  bool consistent = true;
  for (int k = 1; k <= n - 1; k++) {
    double dk = ChangeDuration(k);
    if (dk <= (double)speedchangetimes[k + 1] - speedchangetimes[k]) continue;
    consistent = false;
    if (bfix) {
      // The next step starts when this change ends; in single precision the sum may round
      // below the end, so take the next representable time that passes the test.
      float t = (float)(speedchangetimes[k] + dk);
      while (!(dk <= (double)t - speedchangetimes[k])) t = std::nextafter(t, INFINITY);
      speedchangetimes[k + 1] = t;
    }
  }
  if (!bfix || consistent) return consistent;
  // The cached timeline still holds the old start times.
  FreeTimeline();
  std::string loaded = RotorSpeedProfileName;
  // A second pass without fixing tests the repaired times; it cannot recurse further, because bfix
  // is false.
  if (CheckInternalConsistency(false)) {
    std::string fixed = loaded + "_fixed";
    SaveRotorSpeedProfile(fixed.c_str());
    errorstring = Format("ERROR: rotor speed profile %s fixed in %s", loaded, fixed);
    ErrorMessage(errorstring.c_str(), 0);
    return true;
  }
  errorstring = Format("ERROR: rotor speed profile %s could not be fixed", loaded);
  ErrorMessage(errorstring.c_str(), 0);
  return false;
}

// Matches each scan, px[1..nfiles], to the step whose interval contains its time. The start of an
// interval is excluded and its end included, so a scan exactly at a change time belongs to the
// step before. A scan during a ramp gives a message; a speed 10 rpm or more off returns false
// without one.
bool CRotorSpeedProfile::CheckConsistencyWithXpData(int nfiles, XLAPARAMETER* px) {
  int n = nspeeds;
  if (n < 1) return false;
  if (!px) return false;
  auto fail = [&](int file, double t, double om, int step) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "inconsistent file %d (t = %f, om = %f) with speed step %d",
                  file, t, om, step);
    errorstring = buf;
    ErrorMessage(buf, 0);
    return false;
  };
  double t1 = speedchangetimes[1];
  for (int j = 1; j <= nfiles; j++) {
    double t = px[j].ElapsedSeconds, om = px[j].Omega;
    // A lone step has no following change time to bound it, so only the end of its ramp is tested
    // and speedchangetimes[2] is not touched.
    if (n == 1) {
      if (!(t > t1 + ChangeDuration(1))) return false;
      continue;
    }
    if (t > t1 && t <= speedchangetimes[2]) {
      if (!(t >= t1 + ChangeDuration(1) + 1)) return fail(j, t, om, 1);
      if (!(std::fabs(om - newspeeds[1]) < 10)) return false;
    }
    for (int k = 2; k <= n - 1; k++) {
      double tk = speedchangetimes[k];
      if (t > tk && t <= speedchangetimes[k + 1]) {
        // Steps between the first and the last accept a scan up to 1 s before the ramp ends, while
        // the first and last ask for 1 s after it.
        if (!(t + 1 >= tk + ChangeDuration(k))) return fail(j, t, om, k);
        if (!(std::fabs(om - newspeeds[k]) < 10)) return false;
      }
    }
    double tn = speedchangetimes[n];
    if (t > tn) {
      if (!(t >= tn + ChangeDuration(n) + 1)) return fail(j, t, om, n);
      if (!(std::fabs(om - newspeeds[n]) < 10)) return false;
    }
  }
  return true;
}

// Builds a polyline with two points per step, the start and the end of its ramp, plus one closing
// point. Two steps give five points: rest, end of ramp 1, start of ramp 2 at the old speed, end of
// ramp 2, and the same speed 600 s later.
void CRotorSpeedProfile::MakeTimelineVecs() {
  FreeTimeline();
  int n = nspeeds;
  if (n < 1) return;
  int N = 2 * n + 1;
  tmptimelinevecTime = vector(1, N);
  tmptimelinevecOmega = vector(1, N);
  tmptinelinevecN = N;
  float* T = tmptimelinevecTime;
  float* W = tmptimelinevecOmega;
  T[1] = 0;
  W[1] = 0;
  T[2] = (float)ChangeDuration(1);  // from rest, whatever the sign of the acceleration
  W[2] = newspeeds[1];
  for (int k = 2; k <= n; k++) {
    T[2 * k - 1] = speedchangetimes[k];
    W[2 * k - 1] = newspeeds[k - 1];
    T[2 * k] = (float)(speedchangetimes[k] + ChangeDuration(k));
    W[2 * k] = newspeeds[k];
  }
  // The last step has no end of its own, so its plateau is drawn for 600 s.
  T[N] = T[2 * n] + 600;
  W[N] = newspeeds[n];
}

// The array is 1-based and belongs to this object. The pointer is invalid once the profile is
// loaded, erased, repaired or translated. It is null for an empty profile.
float* CRotorSpeedProfile::GetTimelinetmpvecTime() {
  if (!tmptimelinevecTime) MakeTimelineVecs();
  return tmptimelinevecTime;
}

float* CRotorSpeedProfile::GetTimelinetmpvecOmega() {
  if (!tmptimelinevecOmega) MakeTimelineVecs();
  return tmptimelinevecOmega;
}

int CRotorSpeedProfile::GetTimelinetmpvecN() {
  if (tmptinelinevecN == 0) MakeTimelineVecs();
  return tmptinelinevecN;
}

// Writes a method file of 100 rows and, beside it, a tab-separated list of the rows in use. A step
// takes two rows: one for the ramp, which also carries the scans, and one for the rest of its
// time. The last step ends in a "hold" row, and unused rows are filled with speed 0.
bool CRotorSpeedProfile::SaveRotorSpeedProfileEQU(const char* filename, float scancycletimesec,
                                                  int temperatureC, int nfinalscans,
                                                  int nmaxscansperstep, bool breadback) {
  const double kAccelSafety = 1.5, kScanSafety = 1.3;
  const int kRows = 100;
  // At two rows per step, 49 steps need 98 of the 100 rows.
  if (nspeeds >= 50) {
    plat::MessageBox("too many speed steps", "CALCULATE MINIMUM TIME TO EQ", plat::MB_OK);
    return false;
  }
  if (nspeeds < 1 || !filename) return false;
  std::filesystem::path methodpath(filename);
  std::filesystem::path rowspath = methodpath;
  // A method file named run.equ gets its list in run.MethodRows.txt in the same folder.
  rowspath.replace_filename(methodpath.stem().string() + ".MethodRows.txt");
  FILE* fm = std::fopen(methodpath.string().c_str(), "w");
  if (!fm) {
    CouldNotOpen(methodpath.string(), plat::FileAccess::Write);
    return false;
  }
  FILE* fr = std::fopen(rowspath.string().c_str(), "w");
  if (!fr) {
    std::fclose(fm);
    CouldNotOpen(rowspath.string(), plat::FileAccess::Write);
    return false;
  }
  const float* t = speedchangetimes;
  const float* s = newspeeds;
  const float* a = speedchangeaccel;
  // A cycle of 100 s counts as 2 minutes.
  double c = std::ceil(scancycletimesec / 60.0);  // scan cycle, whole minutes
  // Trailing steps that repeat the speed before them are dropped, so the last real change of speed
  // receives the hold row.
  int m = nspeeds;
  while (m > 1 && s[m] == s[m - 1]) m--;

  // d is the number of the last finished step, and accelwritten tells whether step d + 1 already
  // has its ramp row. Together they decide what the next row holds.
  int d = 0;
  bool accelwritten = false;
  double x = 0;  // the last accel row's duration, whole minutes (s)
  for (int row = 1; row <= kRows; row++) {
    if (d < m && !accelwritten && d >= 1) {
      if (!(t[d + 1] > t[d])) d++;
      if (d < m && s[d + 1] == s[d]) d++;
    }
    int speed = 0, accel = 400, h = 0, mm = 0, scans = 0;
    bool hold = false;
    if (d >= m) {  // filler
    } else if (!accelwritten) {
      int k = d + 1;
      double prev = k > 1 ? s[k - 1] : 0;
      // The ramp gets 1.5 times its computed duration. From rest to 42000 rpm at 280 rpm/s takes
      // 150 s, which becomes 225 s and is written as 0:03.
      x = std::fabs(s[k] - prev) * kAccelSafety / a[k];
      HoursMinutes(x, &h, &mm);
      // Keeps the duration as written, 180 s in that example, so that the second row subtracts
      // exactly what the first one used.
      x = 60.0 * mm + 3600.0 * h;
      if (k == m) {
        scans = nfinalscans;  // the last step's scans (a lone step has no end)
      } else {
        // The scans that fit into the rest of the step, each given 1.3 times its cycle. If the
        // next step starts 3780 s later, x is 180 s and the cycle 2 minutes, then 3600 / 156 gives
        // 23 scans.
        double fit = std::floor((t[k + 1] - t[k] - x) / (kScanSafety * 60 * c));
        if (!(fit > 0)) fit = 0;
        // The comparison is made in double, so a value beyond the int range is capped before the
        // cast.
        scans = fit > nmaxscansperstep ? nmaxscansperstep : (int)fit;
      }
      speed = WholeRpm(s[k]);
      accel = WholeRpm(a[k]);
      std::fprintf(fr, "%d\t%d\t%d:%02d\t%d\t%d\n", speed, accel, h, mm, temperatureC, scans);
      accelwritten = true;
    } else {
      int k = d + 1;
      speed = WholeRpm(s[k]);
      accel = WholeRpm(a[k]);
      if (k < m) {
        // The time left after the ramp row: 3780 − 180 s is written as 1:00.
        HoursMinutes(t[k + 1] - t[k] - x, &h, &mm);
        std::fprintf(fr, "%d\t%d\t%d:%02d\t%d\t0\n", speed, accel, h, mm, temperatureC);
      } else {
        hold = true;
        std::fprintf(fr, "%d\t%d\thold\t%d\t0\n", speed, accel, temperatureC);
      }
      // The step counts as finished only after its second row.
      d = k;
      accelwritten = false;
    }
    // Six lines per row: speed, acceleration, duration, temperature, scans and NO.
    // LoadRotorSpeedProfileEQU depends on this order.
    std::fprintf(fm, "%d\n%d\n", speed, accel);
    if (hold)
      std::fprintf(fm, "hold\n");
    else
      std::fprintf(fm, "%d:%02d\n", h, mm);
    std::fprintf(fm, "%d\n%d\n", temperatureC, scans);
    std::fprintf(fm, row < kRows ? "NO\n" : "NO");
  }
  bool ok = std::ferror(fm) == 0 && std::ferror(fr) == 0;
  // Both files are closed whatever the first result was, and before the read-back below opens the
  // method file again.
  if (std::fclose(fm) != 0) ok = false;
  if (std::fclose(fr) != 0) ok = false;
  if (!ok) return false;
  if (breadback) {
    std::filesystem::path speeds = methodpath;
    speeds.replace_filename("speedsteps.txt");
    ConvertMethodsEQUToRotorSpeedProfile(methodpath.string().c_str(), speeds.string().c_str());
  }
  return true;
}

bool CRotorSpeedProfile::LoadRotorSpeedProfileEQU(const char* pathname) {
  if (!pathname) return false;
  std::string text;
  if (!plat::ReadTextFile(pathname, text) || text.empty()) return false;

  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(p, e - p);
    // Removes the carriage return of Windows line ends, which would otherwise become part of the
    // number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    p = e + 1;
  }
  struct Row {
    float v, a, w;
    int n;
  };
  std::vector<Row> rows;
  // Every number of a row is checked: a speed, acceleration, duration or scan count that is
  // not a plain finite number in its range refuses the file, naming its line.
  auto refuse = [&](size_t line, const std::string& what) {
    errorstring = Format("\n\aAttention: bad method data in %s, line %s", pathname,
                         std::to_string(line + 1)) + ": " + what;
    ErrorMessage(errorstring.c_str(), 0);
    return false;
  };
  // Trims blanks, parses one line and checks its range. On a fault it returns the false of refuse,
  // which has already shown the message.
  auto number = [&](size_t line, const char* field, double lo, double hi, double& out) {
    std::string tok = lines[line];
    const size_t b = tok.find_first_not_of(" \t");
    tok = b == std::string::npos ? std::string() : tok.substr(b, tok.find_last_not_of(" \t") - b + 1);
    NumberFault f = ParseFileNumber(tok, out);
    if (f == NumberFault::None) f = CheckFileRange(out, lo, hi);
    return f == NumberFault::None ||
           refuse(line, DescribeNumberFault(f, field, tok, lo, hi));
  };
  // Steps through blocks of six lines but needs only the first five, so the closing NO of the last
  // row may be absent.
  for (size_t i = 0; i + 5 <= lines.size() && rows.size() < 100; i += 6) {
    Row r;
    double v = 0, a = 0, n = 0;
    if (!number(i, "rotor speed (rpm)", 0, kMaxRotorSpeed, v) ||
        !number(i + 1, "acceleration (rpm/s)", 0, 100000, a))
      return false;
    r.v = (float)v;
    r.a = (float)a;
    bool hold = lines[i + 2].find("hold") != std::string::npos;
    if (hold) {
      // A hold has no length. The −1 does no harm, since reading stops at this row and its
      // duration is added only after the last step time has been stored.
      r.w = -1;
    } else {
      int H = 0, M = 0;
      char tail = 0;
      // The trailing %c catches anything after the minutes: "1:30" converts two items and is
      // accepted, "1:30 x" converts three and is refused.
      if (std::sscanf(lines[i + 2].c_str(), " %4d:%2d %c", &H, &M, &tail) != 2 || H < 0 || M < 0 ||
          M > 59)
        return refuse(i + 2, "duration \"" + lines[i + 2].substr(0, 40) + "\" is not hours:minutes");
      r.w = (float)(H * 3600 + M * 60);
    }
    // The temperature on line i + 3 is passed over unread, as a speed profile has no place for it.
    if (!number(i + 4, "number of scans", 0, 100000, n)) return false;
    r.n = (int)n;
    rows.push_back(r);
    if (hold) break;
  }
  int nr = (int)rows.size();
  if (nr == 0) return false;
  // Index 0 is a dummy, because CreateRotorSpeedProfile reads its arrays from index 1.
  std::vector<float> times(1, 0), speeds(1, 0), accels(1, 0);
  times.push_back(0);
  speeds.push_back(rows[0].v);
  accels.push_back(rows[0].a);
  double T = rows[0].w;
  float c = 0;
  // The cycle time is asked for only when the first row has scans and the second changes speed at
  // once. Otherwise c stays 0 and scans add no time. Files from SaveRotorSpeedProfileEQU raise no
  // question, since both rows of their first step share one speed.
  if (nr > 1 && rows[1].v != rows[0].v && rows[0].n > 0) {
    if (!AskNumber(NumberPrompt::ScanCycleTime, &c, 0, true, "scan cycle time (sec)", "CREATE SPEEDSTEPS from EQU"))
      return false;
    T += rows[0].n * c;
  }
  for (int i = 1; i < nr; i++) {
    // A row that keeps the speed prolongs the current step. Rows of 0:03 and 1:00 at one speed put
    // the next change at 180 + 3600 = 3780 s.
    if (rows[i].v == rows[i - 1].v) {
      T += rows[i].w;
      continue;
    }
    times.push_back((float)T);
    speeds.push_back(rows[i].v);
    accels.push_back(rows[i].a);
    T += rows[i].w - rows[i - 1].n * c;
    if (i < nr - 1 && rows[i + 1].v != rows[i].v) T += rows[i].n * c;
  }
  int n = (int)times.size() - 1;
  CreateRotorSpeedProfile(n, times.data(), speeds.data(), accels.data());
  // The result of the call above is no test of success, as it is false for a single step. A row
  // with acceleration 0 leaves the profile empty and gives false here.
  return nspeeds > 0;
}

int ConvertMethodsEQUToRotorSpeedProfile(const char* pathEQU, const char* pathspeedfile) {
  CRotorSpeedProfile tmp;
  bool found = tmp.LoadRotorSpeedProfileEQU(pathEQU);
  // An empty result must not replace a speed-step file that may already be there.
  if (found) tmp.SaveRotorSpeedProfile(pathspeedfile);
  // Tells whether the method file gave a profile, independent of how the saving went.
  return found;
}

bool ConvertSpeedStepsFiletoMethodsEQU(const char* pathspeedfile, const char* pathEQU,
                                       float scancycletimesec, int temperatureC, int nfinalscans,
                                       int nmaxscansperstep) {
  CRotorSpeedProfile tmp;
  // False also for a valid single-step file, which is still converted because the next test looks
  // at nspeeds.
  bool ok = tmp.LoadRotorSpeedProfile(pathspeedfile);
  if (tmp.nspeeds > 0)
    tmp.SaveRotorSpeedProfileEQU(pathEQU, scancycletimesec, temperatureC, nfinalscans,
                                 nmaxscansperstep, false);
  return ok;
}

// Compares each scan with the first one, using the same 10 rpm tolerance as the scan check of the
// profile. With fewer than two scans the result is false.
bool CheckXPVariableRotorspeed(int nfiles, XLAPARAMETER* px) {
  if (!px) return false;
  for (int j = 2; j <= nfiles; j++)
    if (std::fabs(px[j].Omega - px[1].Omega) >= 10) return true;
  return false;
}

// Sorts a multi-speed data set into two independent flags. *pIsRamped stays true only if no scan
// was preceded in time by a faster one. *pIsEq is set by a slower scan late in the run, or by
// scans from several cells or wavelengths. Both are false when the speed is constant.
bool CheckXPVariableRotorspeedTestEqTestRamp(int nfiles, XLAPARAMETER* px, bool* pIsEq,
                                             bool* pIsRamped) {
  if (!CheckXPVariableRotorspeed(nfiles, px)) {
    *pIsEq = *pIsRamped = false;
    return false;
  }
  *pIsRamped = true;
  *pIsEq = false;
  std::vector<float> speeds{px[1].Omega};
  for (int i = 1; i <= nfiles; i++) {
    // Compares times over all pairs, so the ramp test does not depend on the order of the files.
    for (int g = 1; g <= nfiles; g++)
      if (px[g].Omega > px[i].Omega && px[g].ElapsedSeconds < px[i].ElapsedSeconds)
        *pIsRamped = false;
    bool listed = false;
    for (float v : speeds) listed = listed || v == px[i].Omega;
    if (!listed) speeds.push_back(px[i].Omega);
    // After 36000 s (10 hours), a scan slower than a speed already listed counts as equilibrium.
    // The list holds only the files up to i, so this test does depend on their order.
    if (px[i].ElapsedSeconds > 36000)
      for (float v : speeds)
        if (v > px[i].Omega) *pIsEq = true;
  }
  if (speeds.size() < 2) *pIsRamped = false;
  // A different cell, or a wavelength more than 10 away from that of the first scan, also sets the
  // flag, whatever the times and speeds are.
  for (int i = 1; i <= nfiles; i++)
    if (px[i].cell != px[1].cell || std::fabs(px[i].Wavelength - px[1].Wavelength) > 10)
      *pIsEq = true;
  return true;
}
