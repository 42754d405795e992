// Isothermal titration calorimetry: injection concentrations, the heat models of every
// interaction model, their dispatch, and the thermodynamic relations of the linked analyses.
//
// Units: concentrations µM (×1e-6 to M before mass action), volumes µl (only ratios enter),
// enthalpies kcal/mol, heat contents cal/L (1000 × kcal/mol × M), injection heats cal per mole
// of injectant. Heat models run on the user-interface thread only: they share the work vectors
// below and bMCForIsotherm.
#pragma once

class CExperiment;
class ZEZIWindow;

// Concentrations in the cell of the cell component and of the injected component before the
// first injection (state 1) and after each injection i (state i + 1), i = 1..ninj, in the unit
// of `inicellconc` and `syringeconc` (µM). `cellvol` and `injvolumes`[1..ninj] share one unit
// (µl). `bunmixedneck` selects the unmixed-neck scheme, otherwise the growing-volume scheme.
void ITCCalculateConcentrations(bool bunmixedneck, float cellvol, float inicellconc,
                                float syringeconc, float* injvolumes, int ninj,
                                double* usecellconcs, double* useinjconcs);

// Work vectors of the running heat model, 1-based, sized per call to the injections of the scan
// (states 1..N+1 for the concentrations, injections 1..N for the rest); null between calls.
// The molar-ratio recalculation points UseCellConc and UseInjConc at its own vectors.
extern double* UseCellConc;  // µM, cell component in state k
extern double* UseInjConc;   // µM, injected component in state k
extern double *preinjAvec, *preinjBvec, *preinjCvec, *preinjDvec;  // M, totals before injection i
extern double *aftinjAvec, *aftinjBvec, *aftinjCvec, *aftinjDvec;  // M, totals after injection i
extern double* reactvolfactBEF;  // 1 − v_i/(2V)
extern double* reactvolfactAFT;  // 1 + v_i/(2V)
// The last heat model accepted the experiment's titration type.
extern bool bTitrationTypeOK;

// The heat model of the current interaction model for one ITC experiment, as the per-experiment
// evaluation calls it. Refuses, with a message naming the experiment and the value, a syringe
// concentration of 0 and a set-up no titration can have (cell volume or an injection volume not
// above 0, effective syringe concentration 0); reports models without an ITC heat model.
// Returns true when a heat model has written the fit, false (fit set to 0) otherwise.
bool ITCRunHeatModel(CExperiment* xp, ZEZIWindow* w);

// Heat models: each writes ppAFit[r][1..NDAT[r]] for every scan (and, where the model offers
// them, the species curve ppAVisualize); in recalculation mode the measured heats are
// renormalised to the corrected syringe concentration.
void ITCCalcABC(CExperiment* pxp);
void ITCCalcABC2Site(CExperiment* pxp);
void ITCCalcABC2Site_indep(CExperiment* pxp);
void ITCCalcABTrimer(CExperiment* pxp);
void ITCCalcAABC2Site(CExperiment* pxp);
void ITCCalcAABBCC2Site(CExperiment* pxp);
void ITCCalcAABBCCHomoHetero(CExperiment* pxp);
void ITCCalcHetABCTriple(CExperiment* pxp);
void ITCCalcQuadABCD(CExperiment* pxp);
void ITCCalcABC_comp(CExperiment* pxp);
void ITCCalcABC2Site_comp(CExperiment* pxp);
void ITCCalcABC2Site_compMACRO(CExperiment* pxp);
void ITCCalcABC2Site_comp2(CExperiment* pxp);
void ITCCalcHetABBCTriple(CExperiment* pxp);
void ITCCalcHetABBCCTriple(CExperiment* pxp);

// Linked analyses of one A + B interaction over temperature, co-solute, protonation and buffer;
// each does nothing unless its model flag is set, and stores the experiment's apparent values
// (logKapplocal, deltaHapplocal, nProtonslocal).
void ITCCalcABCGlobalTemperature(CExperiment* pCurrentExperiment);
void ITCCalcABCGlobalSalt(CExperiment* pCurrentExperiment);
void ITCCalcABCGlobalProtonation(CExperiment* pCurrentExperiment);
void ITCCalcABCGlobalBuffer(CExperiment* pCurrentExperiment);
// The A + B heat model with log10 K_AB (`Ka`, M^-1) and ΔH_AB (kcal/mol) given.
void ITCCalcABC_forglobal(CExperiment* pxp, float Ka, float deltaH);

// Integrated van 't Hoff relation with constant ΔCp (temperatures in K, kcal/mol,
// kcal/(mol·K)): log10 K and ΔH at targetT through the pointers when not null; returns
// log10 K(targetT). Computed in double, so no underflow loses the shift.
float GibbsHelmholtz(float targetT, float refT, float log10Ka_refT, float deltaH_refT,
                     float deltacp_refT, float* plog10KaT, float* pdeltaHT);
// Structural estimates from ΔCp (kcal/(mol·K)), ΔH and ΔG (kcal/mol) at the reference
// temperature: non-polar and polar surface-area changes (Å²) by two parameterisations, the
// solvation and conformational entropies (cal/(mol·K)), residues in linked folding and buried
// residues. Each output is written only when its pointer is not null.
void ASAnpASAp(float deltaCp25, float deltaH25, float deltaG25, float* pdASAnp1, float* pdASAp1,
               float* pdASAnp2, float* pdASAp2, float* pdeltaSsolv, float* pdeltaSconf,
               float* pNfold, float* pNsinac);
