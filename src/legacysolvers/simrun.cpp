// Run state and work vectors of the global-array solvers.
#include "kit/nrutil.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"

float SimFitLeftLim = 6.0f, SimFitRightLim = 7.2f;
double SimOmega = 50000.0;
double SimConstOmega = 50000.0, SimRampTime = 0.0, SimRampdt = 10.0, SimRotorAcceleration = 0.0;
bool bAccelerating = false;
double Sedcoeff = 0.0, Diffcoeff = 0.0, Mbuoy = 0.0, SimDiffcoeff = 0.0, SimMbuoy = 0.0;
bool bTmpShutOffBackDiffusion = false, bForceShutOffBackDiffusion = false;
int DiscretizationError = 0, TriDiagError = 0;
int firstcurvetofit = 1;
bool bNoSed = false;

double* Grid = nullptr;
double* Free = nullptr;
int itervecalloc = 0;

namespace {
int allocatedSize = 0;

void FreeWorkVectors() {
  if (Grid) free_dvector(Grid, 0, allocatedSize);
  if (Free) free_dvector(Free, 0, allocatedSize);
  Grid = Free = nullptr;
  allocatedSize = 0;
  itervecalloc = 0;
}
}  // namespace

void ChangeBottomPos() {
  if (!Grid || allocatedSize < 2) return;
  double dr = (static_cast<double>(SimBottom) - SimMeniscus) / (allocatedSize - 1);
  for (int i = 1; i <= allocatedSize; ++i) Grid[i] = SimMeniscus + (i - 1) * dr;
}

void InitializeIterationVectors() {
  FreeWorkVectors();
  if (nGridSize < 2) return;
  allocatedSize = nGridSize;
  Grid = dvector(0, allocatedSize);
  Free = dvector(0, allocatedSize);
  itervecalloc = 1;
  oldgridsize = nGridSize;
  ChangeBottomPos();
}

void ChangeNGrid(int newgrid) {
  nGridSize = newgrid;
  if (itervecalloc) InitializeIterationVectors();
}

void RemoveIterationVectors() { FreeWorkVectors(); }
