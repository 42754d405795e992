#include "fitting/trajectory.h"

#include <cstdio>
#include <string>

#include "fitting/fitproblem.h"
#include "kit/gausdev.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"

char TrajectoryFile[260] = "";
int TrajectoryNumber = 0;
bool bFitTrajectoryIsInitialized = false;
int CountTrajectoryPointNumber = 0;
bool bInSimplexConstr = false;
bool bInMLOptimConstr = false;

namespace {

const int TRAJECTORY_MAXNUMBER = 100;  // FitTrajectory_99.dat is the last file name

// Opens the current file for appending. A file that cannot be opened is reported once and
// recording stops until the next fit starts a file, so a long fit does not raise a message
// box per evaluation.
FILE* OpenTrajectory() {
  if (!bFitTrajectoryIsInitialized) return nullptr;
  FILE* f = std::fopen(TrajectoryFile, "a");
  if (!f) {
    const std::error_code why = plat::LastError();
    bFitTrajectoryIsInitialized = false;
    const std::string msg =
        plat::FileFailureText(std::string("Attention: could not open ") + TrajectoryFile, TrajectoryFile, plat::FileAccess::Write, why);
    ErrorMessage(msg.c_str(), 0);
  }
  return f;
}

}  // namespace

bool InitializeSavingFitTrajectory(ZEZIWindow*) {
  bFitTrajectoryIsInitialized = false;
  while (TrajectoryNumber < TRAJECTORY_MAXNUMBER) {
    std::snprintf(TrajectoryFile, sizeof TrajectoryFile, "%sFitTrajectory_%d.dat", FitWorkFolder(),
                  TrajectoryNumber);
    if (file_exists(TrajectoryFile))
      ++TrajectoryNumber;
    else
      break;
  }
  bFitTrajectoryIsInitialized = true;
  FILE* f = OpenTrajectory();
  if (!f) return false;
  std::fprintf(f, "fitting %s\n", FitConfigPath());
  // The seed of the random restarts, so that the fit can be repeated (talvorn --seed N).
  std::fprintf(f, "%s\n", SeedText());
  std::fclose(f);
  CountTrajectoryPointNumber = 0;
  return true;
}

void SaveFitTrajectory(float* params, ZEZIWindow*) {
  FILE* f = OpenTrajectory();
  if (!f) return;
  int n = ActiveFitProblem().Count();
  ++CountTrajectoryPointNumber;
  std::fprintf(f, "%u:\t", static_cast<unsigned>(CountTrajectoryPointNumber));
  for (int i = 1; i <= n; i++) std::fprintf(f, "%e\t", params[i]);
  std::fclose(f);
}

int AddChiSquareToFitTrajectory(float ret, ZEZIWindow*) {
  FILE* f = OpenTrajectory();
  if (!f) return 0;
  std::fprintf(f, "--> %e\n", ret);
  std::fclose(f);
  return 1;
}

void StartSavingFitTrajectory(float param, ZEZIWindow*) {
  FILE* f = OpenTrajectory();
  if (!f) return;
  if (bInSimplexConstr)
    std::fprintf(f, "(start Simplex %e)\t", param);
  else if (bInMLOptimConstr)
    std::fprintf(f, "(start ML %e)\t", param);
  else
    std::fprintf(f, "(start %e)\t", param);
  std::fclose(f);
}

void StartSavingFitTrajectory(float param1, float param2, ZEZIWindow*) {
  FILE* f = OpenTrajectory();
  if (!f) return;
  std::fprintf(f, "(start %e | %e)\t", param1, param2);
  std::fclose(f);
}
