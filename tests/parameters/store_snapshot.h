// Saves the parameter store, the component block, the Lamm settings and the solver and
// distribution settings that the "Global Parameters" command writes, and puts them back, so
// that tests sharing one process do not see each other's values.
#pragma once

#include <cstring>
#include <vector>

#include "distributions/distribstate.h"
#include "fitting/fitstate.h"
#include "legacysolvers/simalloc.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "shell/paths.h"

class StoreSnapshot {
 public:
  StoreSnapshot() {
    int n = 0;
    const ParamRow* rows = ParameterRows(&n);
    for (int i = 0; i < n; i++) {
      Save(rows[i].value, Size(rows[i].type));
      if (rows[i].vary) Save(const_cast<void*>(rows[i].vary), rows[i].varyIsBool ? sizeof(bool) : sizeof(int));
    }
    for (int k = 1; k <= 4; k++)
      for (void* p : {static_cast<void*>(&piComponentExist[k]), static_cast<void*>(&pfConcentration[k]),
                      static_cast<void*>(&pfSed[k]), static_cast<void*>(&pfDiffCoeff[k]),
                      static_cast<void*>(&piVaryConc[k]), static_cast<void*>(&piVarySed[k]),
                      static_cast<void*>(&piVaryDiffCoeff[k])})
        Save(p, 4);
    Save(&bStartupParametersRead, sizeof(bool));  // whether a file supplied that block
    Save(&FITTOL, sizeof FITTOL);
    Save(&nGridSize, sizeof nGridSize);
    Save(&MaxRelativeIncrease, sizeof(double));
    Save(&MinRelativeIncrease, sizeof(double));
    Save(&DesiredRelativeIncrease, sizeof(double));
    Save(&bClaverieCN, sizeof(bool));
    Save(&bMovingGrid, sizeof(bool));
    // The rest of the Lamm settings (dialog 880 and its preferences file; a configuration
    // holds them too): the dialog sets the grid size to the default size, a settings file read
    // sets max dc/c.
    for (float* f : {&SCHANGEMETHOD, &SCHANGEMETHODOPT, &fGridSizePPS, &fAbsorbanceScanVelocity,
                     &fAbsorbanceScanRadialResolution})
      Save(f, sizeof(float));
    for (double* d : {&SettingsBackDiffusionLimit, &GridSedCoeff, &UserRelativeIncrease, &RELCUTOFFLIM,
                      &SRMAXSED, &SRMAXREACT})
      Save(d, sizeof(double));
    for (int* n : {&nDefaultGridSize, &nGridSizeUpperLimit, &nGridSizeLowerLimit, &SRCORRLEVEL})
      Save(n, sizeof(int));
    for (bool* b : {&bSettingsMayShutOffBackDiffusion, &bAutoDynamicGridSize, &bRampOmega, &bTimesFromWWT,
                    &bFixedDt, &bAutoGridSed, &bOptimizeClaverieGrid, &bExperimentalInitial,
                    &bWithLowLimCutOffIfPossible, &bCorrectAbsorbanceTimeRes, &bCorrectAbsorbanceRadialRes,
                    &SRLIMITRANGE, &SRTESTING, &bIntermediateSpeciesOutput, &bNewSedReactSimulation,
                    &bSRFixedDt})
      Save(b, sizeof(bool));
    Save(&bConclocal, sizeof(bool));
    Save(&bGlobalFitTotalConcs, sizeof(bool));
    Save(&nDistribSpecies, sizeof(int));
    Save(&AcceptedVarianceRatio, sizeof(float));
    for (float* f : {&Smin, &Smax, &PriorFrictionalRatio, &Smin2dfocus, &Smax2dfocus, &Sinc2dfocus,
                     &SminCoarse2d, &SmaxCoarse2d, &SincCoarse2d, &ff0min2dfocus, &ff0max2dfocus,
                     &ff0inc2dfocus, &ff0minCoarse2d, &ff0maxCoarse2d, &ff0incCoarse2d, &Rmin2dfocus,
                     &Rmax2dfocus, &Rinc2dfocus, &RminCoarse2d, &RmaxCoarse2d, &RincCoarse2d,
                     &Mmin2dfocus, &Mmax2dfocus, &Minc2dfocus, &MminCoarse2d, &MmaxCoarse2d,
                     &MngridCoarse2d})
      Save(f, sizeof(float));
    // The segments of the hybrid distributions, which the command hands to their own dialog.
    for (float* f : {&MCDsmin1, &MCDsmin2, &MCDsmin3, &MCDsmax1, &MCDsmax2, &MCDsmax3, &MCDff01,
                     &MCDff02, &MCDff03, &MCDWPval})
      Save(f, sizeof(float));
    for (int* n : {&nMCDspecies1, &nMCDspecies2, &nMCDspecies3}) Save(n, sizeof(int));
    // Their discrete species.
    Save(MCDglobM, sizeof MCDglobM);
    Save(MCDglobS, sizeof MCDglobS);
    Save(MCDSpecExistArray, sizeof MCDSpecExistArray);
    for (bool* b : {&MCDlinlog1, &MCDlinlog2, &MCDlinlog3}) Save(b, sizeof(bool));
    Save(&iFitPriorFrictionalRatio, sizeof(int));
    Save(&bUse2grids2d, sizeof(bool));
    Save(&bUseGridFromFile, sizeof(bool));
    Save(RESULTSFILE2D, sizeof RESULTSFILE2D);
    Save(GRIDFILE2D, sizeof GRIDFILE2D);
    for (bool* b : {&bIsoConcCorrectionFitA, &bIsoConcCorrectionFitB, &bIsoConcCorrectionFitC,
                    &bIsoConcCorrectionFitD, &bIsoConcCorrectionUsed, &bNonidealSelfAssoc,
                    &bNonidealHeteroAssoc, &bApplyITCConcentrationCorrection,
                    &bITCConcentrationCorrectionWarned, &bAutoSimMethod})
      Save(b, sizeof(bool));
  }
  ~StoreSnapshot() { Restore(); }
  StoreSnapshot(const StoreSnapshot&) = delete;
  StoreSnapshot& operator=(const StoreSnapshot&) = delete;

  // Puts the saved values back (again and again where a test starts several programs).
  void Restore() const {
    for (const Saved& s : saved_) std::memcpy(s.p, s.bytes.data(), s.bytes.size());
    // The solver's work vectors were made for the grid and scheme replaced: the next run makes
    // them for these.
    if (itervecalloc) RemoveIterationVectors();
  }

 private:
  struct Saved {
    void* p;
    std::vector<char> bytes;
  };
  static std::size_t Size(ParamType t) {
    switch (t) {
      case ParamType::Float: return sizeof(float);
      case ParamType::Double: return sizeof(double);
      case ParamType::Int: return sizeof(int);
      case ParamType::Bool: return sizeof(bool);
    }
    return 0;
  }
  void Save(void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    saved_.push_back({p, std::vector<char>(c, c + n)});
  }
  std::vector<Saved> saved_;
};
