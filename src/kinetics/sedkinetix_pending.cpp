// Placeholder of the reacting-system solver until it is built: the setters record what they
// are given, and a run refuses as with invalid parameters (4).
#include "kinetics/sedkinetix.h"

// Keeps only part of a run's setup in members. The simulation limits, the output pointers with
// their count, the adding flag and the offset time are stored, while the reaction system, the Lamm
// settings and the nonideality values are accepted and dropped. No setter checks its input or
// depends on another, so they can be called in any order.
CSedKinetix::CSedKinetix() = default;
CSedKinetix::~CSedKinetix() = default;

void CSedKinetix::CKXSetReactSystemParams(int, int, int, int, double*, double*, double*, double*,
                                          double*, double*, double*, double*, double**,
                                          double**) {}

void CSedKinetix::CKXSetSimParams(double s, double mb, double men, double bot, float fl,
                                  float fr) {
  ssmall = s;
  Mbsmall = mb;
  meniscus = men;
  bottom = bot;
  // The fit limits are stored in ascending order: fl = 7.0 and fr = 6.2 give left 6.2 and right
  // 7.0.
  fitleftlim = fl < fr ? fl : fr;
  fitrightlim = fl < fr ? fr : fl;
}

void CSedKinetix::CKXSetOutputParameters(ZEZIWindow*, CWINPlot*, XLAPARAMETER*, float** out,
                                         float* grid, int n, float**, int*, bool, int*, int,
                                         bool, bool, float, bool, float, bool, int, int) {
  // Only the pointers are kept, so the arrays remain the caller's.
  ppdataout = out;
  poutgrid = grid;
  nout = n;
}

void CSedKinetix::CKXSetAddingMode(bool b) { badding = b; }
void CSedKinetix::CKXLSetLammDiscParams(bool, bool, int, double, double, double, double, int,
                                        float, double, double, bool, double, bool) {}
void CSedKinetix::LoadSedReactDiscParams(double, double, bool, bool, int, double, double,
                                         double) {}
void CSedKinetix::CKXSetAbsOffsetTime(float r1) { absoffsetr1 = r1; }
void CSedKinetix::LoadNonidealParameters(double, double) {}
int CSedKinetix::CKXRunSedimentationReact() { return 4; }
