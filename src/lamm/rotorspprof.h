// The schedule of a run whose rotor speed changes in steps (CRotorSpeedProfile): each step has
// a start time (s), a target speed (rpm) and the acceleration (rpm/s) with which the rotor goes
// from the previous target (from rest for the first step) to its own. Read and written as
// speed-step text files ("time speed acceleration" per line) and as instrument method files
// (100 rows of six lines) with a tab-separated companion listing; repaired when a speed change
// overlaps the next step; checked against scan headers; rescaled; sampled as a piecewise-linear
// timeline. Vectors are 1-based.
#pragma once

#include <string>

struct XLAPARAMETER;

class CRotorSpeedProfile {
 public:
  CRotorSpeedProfile();
  ~CRotorSpeedProfile();
  CRotorSpeedProfile(const CRotorSpeedProfile&) = delete;
  CRotorSpeedProfile& operator=(const CRotorSpeedProfile&) = delete;

  // Reads a speed-step file; returns bVariableRotorSpeed (more than one step). A file that
  // cannot be read, holds an incomplete record or an acceleration of 0 leaves an empty profile.
  bool LoadRotorSpeedProfile(const char* pathname);
  bool LoadRotorSpeedProfile();
  // The first form, then (when it returned true) the check against the scans (1-based).
  bool LoadRotorSpeedProfile(const char* pathname, int nfiles, XLAPARAMETER* pxpparams);
  bool SaveRotorSpeedProfile(const char* filename);
  // Rescales every target speed for the rotor stretch, then saves under newsavename.
  bool TranslateAndSave(float midpointradius, float modulus, const char* newsavename);
  // Replaces the steps by copies of n 1-based entries; refuses an acceleration of 0 (empty
  // profile, false). Returns bVariableRotorSpeed.
  bool CreateRotorSpeedProfile(int n, const float* ptimes, const float* pspeeds,
                               const float* paccels);
  void CopyCRotorSpeedProfile(const CRotorSpeedProfile* pFromProfile);
  void EraseProfile();
  // Target speed of the last step; 0 for an empty profile.
  float GetFinalRotorSpeed() const;
  bool CheckInternalConsistency(bool bfix);
  bool CheckConsistencyWithXpData(int nfiles, XLAPARAMETER* pxpparams);
  bool SaveRotorSpeedProfileEQU(const char* filename, float scancycletimesec, int temperatureC,
                                int nfinalscans, int nmaxscansperstep, bool breadback);
  bool LoadRotorSpeedProfileEQU(const char* pathname);
  // The timeline: N = 2n + 1 points of (time, speed), built on demand and again after the
  // steps change.
  void MakeTimelineVecs();
  float* GetTimelinetmpvecTime();
  float* GetTimelinetmpvecOmega();
  int GetTimelinetmpvecN();

  std::string RotorSpeedProfileName = "speedsteps.txt";
  std::string errorstring;
  float* tmptimelinevecTime = nullptr;
  float* tmptimelinevecOmega = nullptr;
  int tmptinelinevecN = 0;
  bool bVariableRotorSpeed = false;
  int nspeeds = 0;
  float* speedchangetimes = nullptr;
  float* newspeeds = nullptr;
  float* speedchangeaccel = nullptr;
  int speedchecklevel = 2;

 private:
  void Allocate(int n);
  void FreeTimeline();
  // Duration of the speed change of step k (s).
  double ChangeDuration(int k) const;
  // The refusal of a speed-step file; `why` names the line and the fault when one is known.
  void BadData(const std::string& name, const std::string& why = "");
};

// Reads a method file and, when it gave steps, saves them as a speed-step file. Returns whether
// steps were found.
int ConvertMethodsEQUToRotorSpeedProfile(const char* pathEQU, const char* pathspeedfile);
// Reads a speed-step file and, when it gave steps, writes them as a method file. Returns the
// load's result.
bool ConvertSpeedStepsFiletoMethodsEQU(const char* pathspeedfile, const char* pathEQU,
                                       float scancycletimesec, int temperatureC, int nfinalscans,
                                       int nmaxscansperstep);
// Whether some scan was taken at a speed 10 rpm or more away from the first scan's.
bool CheckXPVariableRotorspeed(int nfiles, XLAPARAMETER* pxpparams);
bool CheckXPVariableRotorspeedTestEqTestRamp(int nfiles, XLAPARAMETER* pxpparams, bool* pIsEq,
                                             bool* pIsRamped);
