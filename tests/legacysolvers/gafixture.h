// Shared state of the global-array solver tests: the model flags, method switches, geometry and
// grid size the tests change, restored after each test with the work arrays freed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

// Saves on construction and restores on destruction the state the tests change; frees the
// work arrays at both ends.
class GlobalArraySaved {
 public:
  GlobalArraySaved() {
    RemoveIterationVectors();
    grid_ = {nGridSize, oldgridsize};
    for (bool* f : Flags()) flags_.push_back(*f);
    men_ = SimMeniscus, bot_ = SimBottom, sed_ = SimSedcoeff, gridsed_ = GridSedCoeff;
    rel_ = {MaxRelativeIncrease, MinRelativeIncrease, DesiredRelativeIncrease};
    ClearModels();
  }
  ~GlobalArraySaved() {
    RemoveIterationVectors();
    nGridSize = grid_[0], oldgridsize = grid_[1];
    auto f = Flags();
    for (size_t i = 0; i < f.size(); ++i) *f[i] = flags_[i];
    SimMeniscus = men_, SimBottom = bot_, SimSedcoeff = sed_, GridSedCoeff = gridsed_;
    MaxRelativeIncrease = rel_[0], MinRelativeIncrease = rel_[1], DesiredRelativeIncrease = rel_[2];
    pSimExperiment = nullptr;
  }
  static std::vector<bool*> Flags() {
    return {&bMonoDimer,       &bMonoTrimer,      &bHomoNAssoc,       &bMonoDimerTetramer,
            &bMonoTetraOctamer, &bMonoMmerNmer,   &b2StepIsodesmic,   &bNonIdealSedimentation,
            &bHetABC,          &bSpeciesAnalysis, &bMovingGrid,       &bClaverieCN,
            &bFixedDt,         &bAutoGridSed,     &bNonidealSelfAssoc, &bRampOmega,
            &bTimesFromWWT,    &bIASingleSpec,    &bConfChangeKin,    &bAccelerating};
  }
  static void ClearModels() {
    for (bool* f : {&bMonoDimer, &bMonoTrimer, &bHomoNAssoc, &bMonoDimerTetramer,
                    &bMonoTetraOctamer, &bMonoMmerNmer, &b2StepIsodesmic,
                    &bNonIdealSedimentation, &bHetABC, &bSpeciesAnalysis, &bIASingleSpec,
                    &bConfChangeKin, &bNonidealSelfAssoc})
      *f = false;
  }

 private:
  std::vector<int> grid_;
  std::vector<bool> flags_;
  std::vector<double> rel_;
  float men_ = 0, bot_ = 0;
  double sed_ = 0, gridsed_ = 0;
};

class GlobalArrayState : public ::testing::Test {
 protected:
  // The static equidistant grid of n nodes over [m, b].
  static void StaticGrid(int n, float m, float b) {
    bMovingGrid = false;
    bClaverieCN = true;
    nGridSize = n;
    SimMeniscus = m, SimBottom = b;
    ASSERT_TRUE(InitializeIterationVectors());
  }
  GlobalArraySaved saved_;
};
