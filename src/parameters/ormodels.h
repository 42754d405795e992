// Model flags, model options and the queries that classify the current interaction model.
// Exactly one model flag is set, by its model command, after all were cleared.
#pragma once

class ZEZIWindow;

extern bool bHetABC, bHetABCGlobalITCSalt, bHetABCGlobalITCTemp, bHetABCGlobalITCTempPHBuffer,
    bHetABCGlobalITCBuffer, bHetABC2Site, bHetABTrimer, bHetAABC2Site, bHetAABBCC2Site,
    bHetAABBCCHomoHetero, bQuadABCD, bHetABCTriple, bHetABC_comp, bHetABBCTriple,
    bHetABC2Site_indep, bHetABBCCTriple, bHetABC2Site_comp, bHetABC2Site_compMACRO,
    bHetABC2Site_comp2, bHomoNAssoc, bIASingleSpec, bConfChangeKin, bMonoDimer, bMonoTrimer,
    bMonoDimerTetramer, bMonoMmerNmer, b2StepIsodesmic, bMonoTetraOctamer,
    bNonIdealSedimentation, bContinuous, bNonInteract, bSpeciesAnalysis, bSpeciesMassBalance;

// The velocity-boundary model and the distribution modes.
#include "parameters/modelstate.h"

// Model options.
extern bool bSedEqMassConservation;  // evaluate equilibrium data by mass conservation
extern bool bConcBMolarRatio;        // B entered as molar ratio to A
extern bool bTimesFromWWT;           // scan times from the ω²t integral
extern bool bAllSpectralChangesWerePickedIdentical;
extern int InteractingModelMacroscopicSpeciesNumber;

// Partial specific volume at 20 °C (ml/g), the default local VBAR of a new experiment.
extern float VBAR20;
// Hydration (g/g) of the macromolecule, 0.
extern float HYDRATION;
// Global ITC concentration corrections of cell and syringe (factors, 1) and their fit switches.
extern float GlobalITCCellConcCorrection;
extern float GlobalITCSyringConcCorrection;
extern int VaryGlobalITCCellConcCorrection;
extern int VaryGlobalITCSyringConcCorrection;
// Invariant-particle v-bar rule: VBAR20 inside the s-range fVaryVBARSmin..fVaryVBARSmax (S),
// outside VBAR20alt (with bUseVBAR20alt) or the local v-bar.
extern bool bInvariantParticleVBARoverwrite;
extern bool bUseVBAR20alt;
extern float fVaryVBARSmin, fVaryVBARSmax, VBAR20alt;

bool IsInteractingSystem();
bool IsTwoComponentInteractingSystem();
bool IsThreeComponentInteractingSystem();
bool IsQuadComponentInteractingSystem();

// Resets the counters of the repeated solver warnings.
void ResetWarningMessages();
// Initialises the local loading concentrations of a new experiment for the multi-component
// models (may ask the user).
void InitializeSedEqABC(ZEZIWindow* pTWindow, int nb);

// Distribution modes without a flag above: the global discrete distribution, and the number
// of signals of the multi-wavelength mode (one of the three is set with bMultiWLContiDisc).
extern bool bDiscreteDistribution;
extern bool bMultiWL_1, bMultiWL_2, bMultiWL_3;
// Component block of the non-interacting model, indices 1..4: component c exists, its s20,w
// (S), D20,w (1e-7 cm²/s; the molar mass in g/mol with bFitMandS) and concentration.
extern int* piComponentExist;
extern float* pfSed;
extern float* pfDiffCoeff;
extern float* pfConcentration;
extern bool bFitMandS;           // pfDiffCoeff holds molar masses
extern bool bWithNonPartiSpec;   // a non-participating species is part of the model
extern bool bFitkcdepsSelfAssoc;
// Isotherm concentration corrections of components B..D (A is in globalparams.h) and their
// fit flags.
extern double CtotHetBCorrection, CtotHetCCorrection, CtotHetDCorrection;
extern bool bIsoConcCorrectionFitA, bIsoConcCorrectionFitB, bIsoConcCorrectionFitC,
    bIsoConcCorrectionFitD;
// One-time warnings of the evaluation and the answer kept for ITC.
extern bool bITCConcentrationCorrectionWarned, bIsothermCorrectionWarned,
    bApplyITCConcentrationCorrection;
// True when the model allows a varying v-bar, the invariant-particle rule is on and an
// active experiment has deuterium exchange.
bool NeedAnyHDExchange();
