// Isotherm kinds of the sensor and optical methods: surface binding and surface competition
// (SPR), steady-state fluorescence and fluorescence anisotropy. Each adapter computes the species
// weights of its model's driver from the experiment and the global model parameters, calls the
// driver once and leaves the model values in ppAFit (and, outside fits, ppPrettyFit).
//
// Surface binding: A sits on the sensor at the surface concentration xExtinctionCoeffA; the
// signal is the bound B (and C) times their signal coefficients.
// Surface competition: the free concentration of the components flagged SurfCompBindFree* is
// turned into the sensor signal through the experiment's calibration of each data set.
// Fluorescence: the data of data set 1 are rebuilt from the recorded signal ppADataRef at every
// call outside a Monte-Carlo analysis (recorded signal or its change by binding, optionally
// normalised by the signal of the non-interacting mixture). With the experiment's
// bNormalizeSpectroscopyData clear and bDataIsOriginal set, ppAFit[1] holds the absolute model
// signal in the units of the recorded signal (SaveSpectroscopyIsotherm relies on this).
// Anisotropy: the brightness-weighted average of the species anisotropies.
#pragma once

class CExperiment;

// ---- surface binding (SURFBIND) ----
void SURFBINDCalcABC(CExperiment* pCurrentExperiment);
void SURFBINDCalcABC2Site(CExperiment* pCurrentExperiment);
void SURFBINDCalcHetABCTriple(CExperiment* pCurrentExperiment);
// The macroscopic competition model evaluated without C: the two-site surface isotherm with
// the second constant of that model.
void SURFBINDCalcABC2Site_compMACRO_compAllCZero(CExperiment* pCurrentExperiment);

// ---- surface competition (SPRSOLCOMP) ----
void SPRSurfCompCalcABC(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcABC2Site(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcABC2Site_indep(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcABTrimer(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcAABC2Site(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcAABBCC2Site(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcAABBCCHomoHetero(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcHetABCTriple(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcHetABC_comp(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcHetABBCTriple(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcHetABBCCTriple(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcABC2Site_comp(CExperiment* pCurrentExperiment);
void SPRSurfCompCalcABC2Site_compMACRO(CExperiment* pCurrentExperiment);

// ---- steady-state fluorescence (SPECTROSCOPY) ----
// Two-component experiments.
void FluoroSSBindCalcABC(CExperiment* x);
void FluoroSSBindCalcABC2Site(CExperiment* x);
void FluoroSSBindCalcABC2Site_indep(CExperiment* x);
void FluoroSSBindCalcABTrimer(CExperiment* x);
// Three-component experiments.
void FluoroSSBindCalcABC_comp(CExperiment* x);
void FluoroSSBindCalcABC2Site_comp(CExperiment* x);
void FluoroSSBindCalcABC2Site_compMACRO(CExperiment* x);
void FluoroSSBindCalcABC2Site_comp2(CExperiment* x);

// ---- fluorescence anisotropy (ANISOTROPY) ----
// Monomer-dimer: sets the experiment's xConcentrationFactor to 1.
void AnisotropyBindCalcMoDi(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC2Site(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC2Site_indep(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC_comp(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC2Site_comp(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC2Site_compMACRO(CExperiment* pCurrentExperiment);
void AnisotropyBindCalcABC2Site_comp2(CExperiment* pCurrentExperiment);

// Clears the warnings that the isotherm models show at most once per command; every run and fit
// command calls it when it starts.
void ResetIsothermRunState();
