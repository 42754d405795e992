// Interacting velocity models for the evaluation tests: one model flag selected for the life of
// the fixture, the model parameters and Lamm settings it changes restored afterwards, and
// loaded velocity experiments with their optics set.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "evaluation/evalfixture.h"
#include "experiments/xperimnt.h"
#include "evaluation/hydrodynamics.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "parameters/externdimer.h"
#include "parameters/lammsettings.h"
#include "platform/headless/headless.h"

// Snapshots the global model flags, parameters and solver settings before each test and writes
// them back afterwards, so a test may change whatever is listed here. SetUp runs the base set-up
// first, saves, and only then applies its own settings; TearDown undoes this in reverse, base
// last. In between a test picks a model with Model, builds data with Velocity, and compares two
// calculations through Fits and MaxDiff.
class ReactTest : public EvalTest {
 protected:
  static std::vector<bool*> ModelFlags() {
    // Save and restore pair these by position, and Model clears exactly this list. A model flag
    // left out would stay set beside the selected one and leak into later tests.
    return {&bSpeciesAnalysis, &bVelBoundSlope, &bSpeciesMassBalance, &bDiscreteDistribution,
            &bContinuousSDistribution, &bNonIdealSedimentation, &bIASingleSpec, &bConfChangeKin,
            &bMonoDimer, &bMonoTrimer, &bHomoNAssoc, &bMonoDimerTetramer, &bMonoTetraOctamer,
            &bMonoMmerNmer, &b2StepIsodesmic, &bHetABC, &bHetABC2Site, &bHetABC2Site_indep,
            &bHetABTrimer, &bHetAABC2Site, &bHetAABBCC2Site, &bHetAABBCCHomoHetero,
            &bHetABCGlobalITCSalt, &bHetABCGlobalITCTemp, &bHetABCGlobalITCTempPHBuffer,
            &bHetABCGlobalITCBuffer, &bHetABC_comp, &bHetABCTriple, &bHetABC2Site_comp,
            &bHetABC2Site_compMACRO, &bHetABC2Site_comp2, &bHetABBCTriple, &bHetABBCCTriple,
            &bQuadABCD, &bNonInteract};
  }
  static std::vector<float*> FloatParams() {
    return {&logHetKa, &logHetkoff, &logHetkoff2, &SHetA, &SHetB, &SHetC, &SHetD, &SHetAB,
            &SHetABB, &AssocMassA, &AssocMassB, &AssocMassC, &AssocMassD, &IncompetentFractA,
            &IncompetentFractB, &IncompetentFractC, &IncompetentFractD, &logKaMoDi, &SedCoeffMo,
            &SedCoeffDi, &HomoAssocKa, &MoMNassocM, &MoMNassocN, &kcdepSedcoeff, &kcdepDiffcoeff};
  }
  void SetUp() override {
    // The snapshot is taken after the base set-up, so it holds that state: bNonInteract is saved
    // as true and bSedEqMassConservation as false.
    EvalTest::SetUp();
    for (bool* f : ModelFlags()) keepFlags_.push_back(*f);
    for (float* p : FloatParams()) keepParams_.push_back(*p);
    keepInts_ = {ihomoassocn, ihomoassocincompn, nGridSize};
    // The order must match the settings array in TearDown, which restores by index.
    keepSettings_ = {bRampOmega, bClaverieCN, bMovingGrid, bFixedDt, bNewSedReactSimulation,
                     SRTESTING, bSedEqMassConservation, bExternDimerIncomp, bWithNonPartiSpec};
    keepFactors_ = {ExternDimerSFact, ExternDimerDFact};
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    // Allocated once per process: the flag makes later tests reuse the table, and TearDown leaves
    // it in place.
    if (!bSedReactSpecVecsAllocated) AllocateSedReactSpecTable();  // made at start-up
    bRampOmega = false;
    nGridSize = 400;
    bSedEqMassConservation = true;
    BKBINTERRUPT = false;
  }
  void TearDown() override {
    // Setting the variable to any value, even an empty one, prints the transcript to stderr.
    if (std::getenv("REACT_DUMP"))
      for (const auto& e : plat::headless::defaultBackend().transcript())
        std::fprintf(stderr, "[%s] %s | %s\n", e.kind.c_str(), e.caption.c_str(), e.text.c_str());
    auto flags = ModelFlags();
    for (size_t i = 0; i < flags.size(); ++i) *flags[i] = keepFlags_[i];
    auto params = FloatParams();
    for (size_t i = 0; i < params.size(); ++i) *params[i] = keepParams_[i];
    ihomoassocn = keepInts_[0], ihomoassocincompn = keepInts_[1], nGridSize = keepInts_[2];
    bool* settings[] = {&bRampOmega, &bClaverieCN, &bMovingGrid, &bFixedDt, &bNewSedReactSimulation,
                        &SRTESTING, &bSedEqMassConservation, &bExternDimerIncomp, &bWithNonPartiSpec};
    for (size_t i = 0; i < keepSettings_.size(); ++i) *settings[i] = keepSettings_[i];
    ExternDimerSFact = keepFactors_[0], ExternDimerDFact = keepFactors_[1];
    BKBINTERRUPT = false;
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    EvalTest::TearDown();
  }
  // Selects one model (null: none).
  static void Model(bool* flag) {
    // Null leaves every listed flag false, bNonInteract too, although the base set-up turned it
    // on.
    for (bool* f : ModelFlags()) *f = false;
    if (flag) *flag = true;
  }
  // A velocity experiment: 6 scans at 50000 rpm from 1200 s on, 160 points from 6.0 cm, with
  // path length 1.2, extinctions (per M) εA 1e5, εB 5e4, εC 3e4, εD 2e4, and loadings (M).
  std::unique_ptr<CExperiment> Velocity(std::vector<float> loadings = {2e-6f, 3e-6f, 1e-6f, 1e-6f},
                                        int nscans = 6) {
    // Scans fall at 1200, 2100, ... 5700 s by default. The last point is 6.0 + 159 * 0.0065 =
    // 7.0335 cm; Load would put the bottom 0.05 beyond it, at 7.0835, so both ends are set
    // explicitly below.
    auto x = Load(SEDVELOCITY, Times(nscans, 1200, 900), 160, 6.0f, 0.0065f);
    x->Meniscus = 5.95f;
    x->Bottom = 7.1f;
    x->Pathlength = 1.2f;
    x->xConcentrationFactor = 1.0f;
    x->xExtinctionCoeffA = 1e5f, x->xExtinctionCoeffB = 5e4f;
    x->xExtinctionCoeffC = 3e4f, x->xExtinctionCoeffD = 2e4f;
    // loadings needs at least four entries, since the target is indexed from 1 and the vector from
    // 0.
    for (int c = 1; c <= 4; ++c) x->pLocalConcentrations[c] = loadings[c - 1];
    return x;
  }
  // Copy of every fit value, scan by scan.
  static std::vector<std::vector<float>> Fits(const CExperiment& x) {
    std::vector<std::vector<float>> f(x.NFILES + 1);
    // Rows of ppAFit start at index 1, so point i lands in f[k][i - 1]; f[0] stays empty.
    for (int k = 1; k <= x.NFILES; ++k) f[k].assign(x.ppAFit[k] + 1, x.ppAFit[k] + x.NDAT[k] + 1);
    return f;
  }
  static double MaxDiff(const std::vector<std::vector<float>>& a,
                        const std::vector<std::vector<float>>& b) {
    double m = 0;
    // The shape of a drives both loops, so b needs at least as many scans and points.
    for (size_t k = 1; k < a.size(); ++k)
      for (size_t i = 0; i < a[k].size(); ++i) m = std::max(m, std::fabs((double)a[k][i] - b[k][i]));
    return m;
  }

 private:
  // Filled by push_back; googletest builds a new fixture object for each test, so index 0 is
  // always the first list entry.
  std::vector<bool> keepFlags_;
  std::vector<float> keepParams_;
  std::vector<int> keepInts_;
  std::vector<bool> keepSettings_;
  std::vector<double> keepFactors_;
};
