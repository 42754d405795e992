// The global parameter store: every global model parameter of every interaction model, each a
// named global beside its int fit flag Vary<name> (0 fixed, non-zero floated), with the start
// values the program holds before any parameter file is read. Values of models that are not
// selected keep their values; selecting a model reads that model's default parameter file.
//
// Units: log... are decimal logarithms of molar association constants (M^-1 per step), ...koff...
// of dissociation rate constants (1/s); ...coop and ...ratio decimal logarithms of factors, except
// the plain ratios of s-values, enthalpies and anisotropies; s in S (s20,w); D in 1e-7 cm^2/s;
// masses in g/mol; enthalpies in kcal/mol; heat capacities in kcal/(mol K); concentrations in M.
#pragma once

#include "parameters/modelstate.h"  // the model options (bNonidealSelfAssoc …)

class ZEZIWindow;

// ---- Component block of the non-interacting species modes (1-based, entries 1..4) ----------
extern int NMAXCOMPONENTS;       // 4
extern int* piComponentExist;    // 1 where the component takes part
extern float* pfConcentration;   // loading concentration (signal units)
extern float* pfSed;             // s20,w (S)
extern float* pfDiffCoeff;       // D20,w (1e-7 cm^2/s), or M (g/mol) while bFitMandS is set
extern int* piVaryConc;
extern int* piVarySed;
extern int* piVaryDiffCoeff;
extern bool bFitMandS;               // component block parametrised by s and M; true
extern bool bAutoVaryConc;           // loading concentrations solved algebraically; true
extern bool bConclocal;              // loading concentrations are local; true
extern bool bStartupParametersRead;  // a parameter file supplied the component block

// ---- Hetero-association components A..D ----------------------------------------------------
extern float AssocMassA, AssocMassB, AssocMassC, AssocMassD;  // 30000, 45000, 30000, 10000
extern int VaryMassA, VaryMassB, VaryMassC, VaryMassD;
extern float SHetA, SHetB, SHetC, SHetD;  // 3.5, 5, 5, 0
extern int VarySHetA, VarySHetB, VarySHetC, VarySHetD;
extern float IncompetentFractA, IncompetentFractB, IncompetentFractC, IncompetentFractD;  // 0
extern int VaryIncompetentFractA, VaryIncompetentFractB, VaryIncompetentFractC,
    VaryIncompetentFractD;
extern float CtotHetA, CtotHetB, CtotHetC, CtotHetD;  // 1e-6, 1e-6, 1e-6, 0 (display copies)
extern int VaryCtotHetA, VaryCtotHetB, VaryCtotHetC, VaryCtotHetD;

// ---- Two-component A+B models ---------------------------------------------------------------
extern float logHetKa, logHetkoff, SHetAB, HetEnthalpyAB;  // 6, -1, 6.5, -10
extern int VarylogHetKa, VarylogHetkoff, VarySHetAB, VaryHetEnthalpyAB;  // VarylogHetKa 1
extern float logKa2Ka1ratio, logHetkoff2, SHetABB, HetEnthalpyABB;  // -0.60206, 0.30103, 7.8, -10
extern int VarylogKa2Ka1ratio, VarylogHetkoff2, VarySHetABB, VaryHetEnthalpyABB;
// Trimer ABBB; VarylogKa2Ka1ratio and VarylogHetkoff2 also float the two ...trimer values.
extern float logKa2Ka1ratiotrimer, logHetkoff2trimer;  // -0.4771, 0.30103
extern float logKa3Ka1ratio, logHetkoff3, SHetABBB, HetEnthalpyABBB;  // -0.9542, 0.4771, 5, -10
extern int VarylogKa3Ka1ratio, VarylogHetkoff3, VarySHetABBB, VaryHetEnthalpyABBB;
// Self-association of A and B inside the hetero models.
extern float logHetKaA2, logHetKaAMoDi, logHetKaB2, logHetKaBMoDi;  // 0.30103, 5, 0.30103, 5
extern int VarylogHetKaA2, VarylogHetKaAMoDi, VarylogHetKaB2, VarylogHetKaBMoDi;
extern float SHetAA, SHetBB, SHetAAB, SHetAABB;  // 3, 4.5, 4.5, 6
extern int VarySHetAA, VarySHetBB, VarySHetAAB, VarySHetAABB;
extern float HetEnthalpyAA, HetEnthalpyBB, HetEnthalpyAAB, HetEnthalpyAABB;  // -10 each
extern int VaryHetEnthalpyAA, VaryHetEnthalpyBB, VaryHetEnthalpyAAB, VaryHetEnthalpyAABB;
// log(KA[BBA]/KA[BB]), no fit flag: 2 logHetKaA2 + logKa2Ka1ratio + logHetKaAMoDi - 2 logHetKaB2
// - logHetKaBMoDi at the start values (-0.60206); not recomputed when those change.
extern float logKb2b1ratio;
extern bool bHetAABBCC2SiteClosure;  // ring closure of the AABBCC model; true

// ---- Three-component models A+B+C ----------------------------------------------------------
extern float SHetAC, logHetKAC, HetEnthalpyAC, logHetkoffAC;  // 6, 5, -2, 0
extern int VarySHetAC, VarylogHetKAC, VaryHetEnthalpyAC, VarylogHetkoffAC;
extern float SHetABC, logHetABCcoop, HetEnthalpyddABC;  // 10, 1, 0
extern int VarySHetABC, VarylogHetABCcoop, VaryHetEnthalpyddABC;  // VaryHetEnthalpyddABC 3
extern float logHetkoffABCdissoCcoop, logHetkoffABCdissoBcoop;  // 1, 1
extern int VarylogHetkoffABCdissoCcoop, VarylogHetkoffABCdissoBcoop;
extern float logHetKab2Kab, SHetAB2AB, HetEnthalpyAB2AB;  // 0, 1, 1
extern int VarylogHetKab2Kab, VarySHetAB2AB, VaryHetEnthalpyAB2AB;
extern float logCoopAB12, logHetAB1Ccoop, logHetAB2Ccoop;  // -0.6021, 0, 0
extern int VarylogCoopAB12, VarylogHetAB1Ccoop, VarylogHetAB2Ccoop;
extern float SHetAB2Cratio, HetEnthalphyAB2Cratio;  // 1, 1
extern int VarySHetAB2Cratio, VaryHetEnthalphyAB2Cratio;
extern float HetBABCCoop, SHetBABC, HetEnthalpyBABC;  // -0.6021, 8, 0
extern int VaryHetBABCCoop, VarySHetBABC, VaryHetEnthalpyBABC;
extern float logHetKBC, SHetBC, HetEnthalpyBC;  // 5, 4, -10
extern int VarylogHetKBC, VarySHetBC, VaryHetEnthalpyBC;
extern float HetCBABCoop, RSHetCBAB, HetEnthalpyCBABratio;  // 0, 1, 1
extern int VaryHetCBABCoop, VarySHetCBAB, VaryHetEnthalpyCBAB;  // float RSHetCBAB, HetEnthalpyCBABratio
extern float HetCBABCCoop, SHetCBABC, HetEnthalpydCBABC;  // 0, 10, 1
extern int VaryHetCBABCCoop, VarySHetCBABC, VaryHetEnthalpydCBABC;

// ---- Four-component ring ABCD (all 0) ------------------------------------------------------
extern float logHetKCD, HetEnthalpyCD, SHetCD, logHetKDA, HetEnthalpyDA, SHetDA;
extern int VarylogHetKCD, VaryHetEnthalpyCD, VarySHetCD, VarylogHetKDA, VaryHetEnthalpyDA,
    VarySHetDA;
extern float logHetBCDcoop, HetEnthalpyddBCD, SHetBCD, logHetCDAcoop, HetEnthalpyddCDA, SHetCDA;
extern int VarylogHetBCDcoop, VaryHetEnthalpyddBCD, VarySHetBCD, VarylogHetCDAcoop,
    VaryHetEnthalpyddCDA, VarySHetCDA;
extern float logHetDABcoop, HetEnthalpyddDAB, SHetDAB, logHetABCDcoop, HetEnthalpyddABCD,
    SHetABCD;
extern int VarylogHetDABcoop, VaryHetEnthalpyddDAB, VarySHetDAB, VarylogHetABCDcoop,
    VaryHetEnthalpyddABCD, VarySHetABCD;
extern bool bABCDEnergyTot;  // ring constants and enthalpies entered as totals; false

// ---- Self-association models ---------------------------------------------------------------
extern float logKaMoDi, SedCoeffMo, SedCoeffDi;  // 5, 6, 10
extern int VarylogKaMoDi, VarySedMo, VarySedDi;  // 1, 1, 1
// Two-step models 1-4-8, 1-2-4 and 1-m-n share one set.
extern float logKaMoTe148, logKaMoOct148;                     // 3.155, 7.4048
extern float SedCoeffMo148, SedCoeffTe148, SedCoeffOct148;    // 2.2, 6.03, 9.06
extern int VarylogKaMoTe148, VarylogKaMoOct148, VarySedMo148, VarySedTe148, VarySedOct148;
extern bool Vary148SecondStepDiff;  // logKaMoOct148 read as the second step; false
extern float MoMNassocM, MoMNassocN;  // m 3 and n 6 of the 1-m-n model (no fit flag)
// Monomer-n-mer.
extern int ihomoassocn;     // n, 2
extern float HomoAssocKa;   // log10 of the overall constant, 5
extern int VaryHomoAssocKa; // 1
extern int ihomoassocincompn;  // size of the smallest incompetent species, 1 (no fit flag)
// Two-step isodesmic: an n-mer forms in one step, then m-mers add isodesmically.
extern int IsodeFirstStepN;          // n, 2
extern int IsodeAddN;                // m, 1
extern float logIsodeKStep1;         // 5
extern float logIsodeKStep2;         // 0
extern float IsodeSedcoeff1;         // s of the monomer (S), 1
extern float IsodeSedcoeff2;         // s of the n-mer (S), 2
extern float IsodeSedcoeffExponent;  // 0.66666
extern int VarylogIsodeKStep1, VarylogIsodeKStep2, VaryIsodeSedcoeff1, VaryIsodeSedcoeff2,
    VaryIsodeSedcoeffExponent;

// ---- ITC linkage ---------------------------------------------------------------------------
extern float logKa25, deltaH25, HeatCapacity25;  // 6, -10, 0
extern int VarylogKa25, VarydeltaH25, VaryHeatCapacity25;
extern float ITC_REFTEMPERATURE;  // 25 °C, no fit flag
extern float nlinkedion;          // 1
extern int Varynlinkedion;
extern float ReferenceSaltConc;   // 100, no fit flag
extern float pKafree, deltapKacomplex_free;  // 7, 0
extern int VarypKafree, VarydeltapKacomplex_free;
extern float deltaHprotonationfree, deltadeltaHHprotonationcomplex_free;  // -5, 0
extern int VarydeltaHprotonationfree, VarydeltadeltaHHprotonationcomplex_free;
extern float deltaCpprotonationfree, deltadeltaCpprotonationcomplex_free;  // 0.005, 0
extern int VarydeltaCpprotonationfree, VarydeltadeltaCpprotonationcomplex_free;
extern float GlobalITCCellConcCorrection, GlobalITCSyringConcCorrection;  // 1, 1
extern int VaryGlobalITCCellConcCorrection, VaryGlobalITCSyringConcCorrection;

// ---- Steady-state anisotropies -------------------------------------------------------------
extern float AnisoA, AnisoB, AnisoC, AnisoAA, AnisoAB, AnisoABB, AnisoAC, AnisoBAABratio, AnisoCB,
    AnisoBCCBratio, AnisoBCB, AnisoBAC, AnisoCABBACratio;
extern int VaryAnisoA, VaryAnisoB, VaryAnisoC, VaryAnisoAA, VaryAnisoAB, VaryAnisoABB,
    VaryAnisoAC, VaryAnisoBAABratio, VaryAnisoCB, VaryAnisoBCCBratio, VaryAnisoBCB,
    VaryAnisoBAC, VaryAnisoCABBACratio;

// ---- Non-ideality ---------------------------------------------------------------------------
extern float EqSecondVirialB;  // ml/g, 0
extern int VaryEqSecondVirialB;
extern bool bWithEqNonIdeality;       // false
extern bool bWithHydrodynamicsdepkd;  // hydrodynamic kd = 2B - ks; false
extern float logkcdepsmgml;           // log10 ks (ml/mg), -2.0458
extern bool bFitkcdepsSelfAssoc;      // false
// Concentration-dependent sedimentation of the single non-ideal species.
extern float kcdeps, kcdepd, kcdepSedcoeff, kcdepDiffcoeff;  // -8, -8, 3, 10
extern int Varykcdeps, Varykcdepd, VarykcdepSedcoeff, VarykcdepDiffcoeff, VarykcdepConcs;
extern bool bRepulsiveCdep;  // true

// ---- Non-participating species -------------------------------------------------------------
extern bool bWithNonPartiSpec;  // false
extern double NonPartiMass;     // g/mol, 1000
extern double NonPartiS;        // S, 0.5
extern double NonPartiVbar;     // ml/g, 0.73
extern bool bFitNonPartiMass, bFitNonPartiS, bFitNonPartiVbar, bFitNonPartiConc;

// ---- Isotherm concentration corrections ----------------------------------------------------
extern double CtotHetACorrection, CtotHetBCorrection, CtotHetCCorrection, CtotHetDCorrection;
extern bool bIsoConcCorrectionFitA, bIsoConcCorrectionFitB, bIsoConcCorrectionFitC,
    bIsoConcCorrectionFitD;

// ---- Partial specific volume and hydration (ml/g) ------------------------------------------
extern float VBAR20;  // 0.73
extern bool bVaryVBAR;
extern float VBAR20alt;  // 0.73
extern bool bVaryVBAR20alt, bUseVBAR20alt;
// Invariant-particle rule: VBAR20 inside the s-range fVaryVBARSmin..fVaryVBARSmax (S).
extern float fVaryVBARSmin, fVaryVBARSmax;  // 0, 100
extern bool bInvariantParticleVBARoverwrite;
extern float HDExchangeMax;  // largest H/D exchange factor of a buoyant mass, 1.0155
extern float HYDRATION;      // g/g, 0.3 (no fit flag)

// ---- Model options kept with the parameters ------------------------------------------------
extern bool bSedEqMassConservation;  // false
extern bool bConcBMolarRatio;        // B entered as molar ratio to A; false
extern double VelBoundFraction;      // boundary fraction of the velocity-boundary-slope mode, 0.8

// ---- Working values computed from the parameters (not stored in files) ---------------------
extern float KaMoDi, KaMoTe148, KaMoOct148, kcs, kcd, kcdepsSelfAssoc;
extern float diffHetEnthalpyABB, diffHetEnthalpyAAB, diffHetEnthalpyAABB, diffHetEnthalpyABBB;
extern float DiffcoeffMo, DiffcoeffDi, DiffcoeffMo148, DiffcoeffTe148, DiffcoeffOct148;

// ---- Operations on the store as a whole ----------------------------------------------------
// Clears the component fit flags (entries 1..4 of piVaryDiffCoeff, piVarySed, piVaryConc).
void NoVariations();
// Start-up defaults of the component block, unless a parameter file already supplied it.
// (Declared in modelstate.h.)
// Clears the fit flags that the loaded experiments cannot determine.
void PreCheckFloatingParamsForXps();
// Makes the component flags consistent, settles bAutoVaryConc, checks the 2-D result files,
// warns about floated isotherm correction factors and updates the mark of item 165.
void ConstrainParameters(ZEZIWindow* pWind);

// ---- The parameter row table ----------------------------------------------------------------
// One row per stored value: its name, where it lives, its type, its start value, its unit, the
// class of experiments that can determine it and the models whose files and dialogs hold it.
enum class ParamType { Float, Double, Int, Bool };
enum class ParamGate { None, SValue, Enthalpy, Mass, Koff, Aniso };

struct ParamRow {
  const char* name;
  void* value;         // float*, double*, int* or bool* by type
  ParamType type;
  const void* vary;    // int* fit flag, bool* (bFit...) or null when the value has none
  bool varyIsBool;
  double start;        // the start value
  int varyStart;       // the start value of the fit flag
  const char* unit;
  ParamGate gate;
  const char* owners;  // model flag names, blank separated; "" = shared or not model-bound
};

// All rows, in the order above.
const ParamRow* ParameterRows(int* count);
// The row of the named value, or null.
const ParamRow* FindParameterRow(const char* name);
// The current value of a row as a double.
double ParameterValue(const ParamRow& row);
// Whether the model with the named flag owns the parameter.
bool ParameterOwnedBy(const ParamRow& row, const char* modelFlag);
// Every value an interaction model owns, and its fit flag, back to its start value: what a
// session holds of models it has not selected is not carried into the next one. The values of
// the species modes and the shared settings stay.
void RestoreModelStartValues();
