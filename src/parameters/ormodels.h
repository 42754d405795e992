// Model flags, model options and the queries that classify the current interaction model.
// Exactly one model flag is set outside the model selection commands; at start-up that is
// bSpeciesAnalysis.
#pragma once

#include <atomic>

#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/vbar.h"
#include "multisignal/multisignalstate.h"  // bMultiWL_1..3

class ZEZIWindow;

// Model flags (see the model row table in parameters/modeltable.h for the command of each).
extern bool bSpeciesAnalysis, bVelBoundSlope, bSpeciesMassBalance, bDiscreteDistribution,
    bContinuousSDistribution, b2dDistSFFAnalysis, b2dDistMFFAnalysis, b2dDistSRAnalysis;
// bMixContiDisc, bGlobMixContiDisc, bMultiWLContiDisc, bFloMultiContiDisc: modelstate.h.
extern bool bNonIdealSedimentation, bIASingleSpec, bConfChangeKin;
extern bool bMonoDimer, bMonoTrimer, bHomoNAssoc, bMonoDimerTetramer, bMonoTetraOctamer,
    bMonoMmerNmer, b2StepIsodesmic;
extern bool bHetABC, bHetABC2Site, bHetABC2Site_indep, bHetABTrimer, bHetAABC2Site,
    bHetAABBCC2Site, bHetAABBCCHomoHetero;
extern bool bHetABCGlobalITCSalt, bHetABCGlobalITCTemp, bHetABCGlobalITCTempPHBuffer,
    bHetABCGlobalITCBuffer;
extern bool bHetABC_comp, bHetABCTriple, bHetABC2Site_comp, bHetABC2Site_compMACRO,
    bHetABC2Site_comp2, bHetABBCTriple, bHetABBCCTriple;
extern bool bQuadABCD;
// Set by no command here; read by other subsystems.
extern bool bContinuous;

// Settings the model commands set beside the flag.
extern bool bNonInteract;                  // non-interacting species and distribution modes; true
extern bool bSimulateSeparateExperiments;  // true
extern bool bGlobalFitTotalConcs;          // false
extern bool bAutoSimMethod;                // automatic choice of the Lamm scheme; true

extern bool bTimesFromWWT;  // scan times from the ω²t integral
extern bool bAllSpectralChangesWerePickedIdentical;

// Number of macroscopic species of the selected model, stored by a positive query. Worker
// threads of the reacting-system evaluation call the queries too, hence atomic.
extern std::atomic<int> InteractingModelMacroscopicSpeciesNumber;

bool IsOneComponentInteractingSystem();
bool IsTwoComponentInteractingSystem();
bool IsThreeComponentInteractingSystem();
bool IsQuadComponentInteractingSystem();
bool IsInteractingSystem();

// One-time warnings, shown again after ResetWarningMessages.
extern bool bNonPartiSpecIsothermWarned, bIsothermCorrectionWarned,
    b2StepIsodesmicMoDiEvolutionWarned, bITCGlobalCompositionWarned1,
    bITCGlobalCompositionWarned2, bITCGlobalCompositionWarned3,
    bITCConcentrationCorrectionWarned, bApplyITCConcentrationCorrection;
void ResetWarningMessages();

// Initialises the local loading concentrations of a new experiment for the multi-component
// models (may ask the user).
void InitializeSedEqABC(ZEZIWindow* pTWindow, int nb);
// Beeps and runs InitializeSedEqABC for every loaded experiment.
void InitializeSedEqABCAll(ZEZIWindow* pWind);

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
