// A Lamm solution of one species whose s and D are lowered by a total macromolecular
// concentration given from outside as a function of radius and time (CLammNonIdeal): either a
// boundary table (for a series of times, the radii at which the total concentration reaches a
// set of equidistant levels) or a movie of total-concentration profiles on the simulation grid.
// Every member of a distribution is solved with the same total-concentration history; list
// runs copy a template of this class as this class. No command creates one.
#pragma once

#include <string>
#include <vector>

#include "lamm/clammid.h"

class CLammNonIdeal : public CLammIdeal {
 public:
  CLammNonIdeal();
  // A copy of the template's settings (and, for a non-ideal template, its table and movie).
  explicit CLammNonIdeal(const CLammIdeal* cltemplate);
  ~CLammNonIdeal() override;

  void CopyCLammNonIdealParams(const CLammNonIdeal* cltemplate);
  // Selects this model: the species' s and D reduced by the total concentration, linear
  // (coefficient logarithms, repulsive) or hindered (volume factor and stickiness).
  void CLSetGlobalModelNonidealCofsParams(float logks, float logkd, double sigpermgml,
                                          bool bhindered, bool bsticky);
  // table[t][f] (t = 1..nttot, f = 1..nfracts): radius where the total concentration reaches
  // levels[f] at times[t]. False (load invalid) when the sizes are unusable.
  bool CLLoadNonidealCofsScanTableParams(int nttot, int nfracts, double** table, double* times,
                                         double* levels, double stepsize,
                                         const char* savetopath);
  // movie[frame][point] on the simulation grid at times[frame]; borrowed, must outlive the run
  // and every copy. Taken only when its point count is the default grid size.
  void CLLoadNonidealCofsConsolidatedMovie(int frames, int points, float** movie, double* times);
  bool CLNIcofs_Allocate(int ntimes, int nfracts);
  void CLNIcofs_DeAllocate();

  void CLSelectLammAlgorithm() override;
  void CLSetGridSize() override;
  void CLSimulateLamm() override;

  void NonIdEvolution();
  double CLNonIdPropagateInTime();
  void NonIdOneStep(double dt);
  void NonIdBookKeeping();
  void CLNonIdInitializeLinearLimit();
  void CLNonIdMakeSDRadVectors(double time);
  void CLNIUpdateCtotVectorFromScanFract(double time);
  void CLNIUpdateCtotVectorFromMovie(double time);
  void WriteCtotToFile(double time, int it);
  void CLNonIdMakeHinderedLookupTables() {}
  void CLNonIdRemoveHinderedLookupTables();

  // boundary table
  int CLNIcofs_NTTOT = 0, CLNIcofs_NFRACTS = 0;
  double CLNIcofs_NIstepsize = 0;
  std::vector<double*> CLNIcofs_ppNonIdCtotTable;  // [1..NTTOT] rows of [1..NFRACTS]
  double* CLNIcofs_pNonIdCtotTableTimes = nullptr;
  double* CLNIcofs_pLowResBoundaryC = nullptr;
  double* CLNIcofs_pLowResBoundaryR = nullptr;
  std::vector<double> CLNIcofs_hNonidCofsArrays;  // the block holding all table vectors
  bool CLNIcofs_bAllocated = false;
  // movie of total concentrations (borrowed)
  float** CLNICtotMovie = nullptr;
  double* CLNI_MovieFrameTimes = nullptr;
  float* CLNI_MovieRadialGrid = nullptr;
  int CLNI_nMovieFrames = 0, CLNI_nMovieRadialResolution = 0;
  bool CLNI_GotMovie = false;
  // files of the total-concentration vectors
  bool bWriteCtotToFile = false;
  std::string CLNIcofs_ctotsavepath;
  int CLNI_CtotVeccounti = 0;
  int iCtotToFileSimNumber = 1;
  // interpolation in time
  int iNIt1 = 0, iNIt2 = 0;
  double tNIt1 = 0, tNIt2 = 0, NItweight = 0, rNIt1 = 0, rNIt2 = 0;
  // width of the active range at the start of a run
  int CLiActiveLIMmin = 0, CLiActiveLIMmax = 0;
  // linear range of the hindered reductions (mg/ml, per mg/ml); −1 until computed
  double CLNonIdLinearLimitConc = -1, CLNonIdLinearLimit_ks = -1, CLNonIdLinearLimit_kD = -1;
  float CLNonIdLastPhi = -1;
  float CLNonIdHinderedPrecision = 0.01f;
  // reserved tables of reductions against signal (never built)
  int CLNonId_SigHindTableN = 0;
  double *CLNonId_SvsSigHindTable = nullptr, *CLNonId_DvsSigHindTable = nullptr;
  double CLNonId_SigHindTable_MaxSig = 0, CLNonId_SignalToTableIncrement = 1.0;

 private:
  // s and D of the species at a total concentration c_m (mg/ml) by the hindered reductions.
  void Hindered(double cm, double* s, double* D);
};

// Worker of a threaded list whose template is a CLammNonIdeal.
class MultiThreadCLammNonIdeal : public MultiThreadCLammIdeal {
 public:
  MultiThreadCLammNonIdeal() {
    pTemplate = nullptr;
    bMakeNonIdeal = true;
  }
  ~MultiThreadCLammNonIdeal() override { DebugLine("\ndeleting MultiThreadCLammNonIdeal"); }
  void LoadListandOutputParams(CLammNonIdeal* pCLTempl, int Nlist, double* Slist,
                               double* DList, double* VBARList, float*** pppdataoutarray,
                               float* poutgrid, int nout, float** ppoutgrid, int* pnout) {
    MultiThreadCLammIdeal::LoadListandOutputParams(nullptr, Nlist, Slist, DList, VBARList,
                                                   pppdataoutarray, poutgrid, nout, ppoutgrid,
                                                   pnout);
    pTemplate = pCLTempl;
  }
};
