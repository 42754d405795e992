// Steady-state fluorescence isotherms of the hetero-association models. Each computes the model
// signal of its model at the experiment's data points into `ppAFit`, honouring the
// experiment's `bNormalizeSpectroscopyData` and `bDataIsOriginal` switches. A calculator that
// cannot compute abandons the command (plat::CommandAbandoned) after saying why.
#pragma once

class CExperiment;

// Two-component experiments.
void FluoroSSBindCalcABC(CExperiment* x);
void FluoroSSBindCalcABC2Site(CExperiment* x);
void FluoroSSBindCalcABC2Site_indep(CExperiment* x);
// Three-component experiments.
void FluoroSSBindCalcABC_comp(CExperiment* x);
void FluoroSSBindCalcABC2Site_comp(CExperiment* x);
void FluoroSSBindCalcABC2Site_compMACRO(CExperiment* x);
void FluoroSSBindCalcABC2Site_comp2(CExperiment* x);
// A with three sites for B.
void FluoroSSBindCalcABTrimer(CExperiment* x);

// Fluorescence anisotropy titrations of the hetero-association models.
void AnisotropyBindCalcABC(CExperiment* x);
void AnisotropyBindCalcABC2Site(CExperiment* x);
void AnisotropyBindCalcABC2Site_indep(CExperiment* x);
void AnisotropyBindCalcABC_comp(CExperiment* x);
void AnisotropyBindCalcABC2Site_comp(CExperiment* x);
void AnisotropyBindCalcABC2Site_compMACRO(CExperiment* x);
void AnisotropyBindCalcABC2Site_comp2(CExperiment* x);

// Surface binding: A immobilised, its amount the experiment's xExtinctionCoeffA.
void SURFBINDCalcABC(CExperiment* x);
void SURFBINDCalcABC2Site(CExperiment* x);
void SURFBINDCalcHetABCTriple(CExperiment* x);
void SURFBINDCalcABC2Site_compMACRO_compAllCZero(CExperiment* x);

// Surface competition (SPR solution competition): free concentrations in solution converted
// through the experiment's calibration.
void SPRSurfCompCalcABC(CExperiment* x);
void SPRSurfCompCalcABC2Site(CExperiment* x);
void SPRSurfCompCalcABTrimer(CExperiment* x);
void SPRSurfCompCalcAABC2Site(CExperiment* x);
void SPRSurfCompCalcAABBCC2Site(CExperiment* x);
void SPRSurfCompCalcAABBCCHomoHetero(CExperiment* x);
void SPRSurfCompCalcHetABCTriple(CExperiment* x);
void SPRSurfCompCalcHetABBCTriple(CExperiment* x);
void SPRSurfCompCalcHetABBCCTriple(CExperiment* x);
void SPRSurfCompCalcABC2Site_indep(CExperiment* x);
void SPRSurfCompCalcHetABC_comp(CExperiment* x);
void SPRSurfCompCalcABC2Site_comp(CExperiment* x);
void SPRSurfCompCalcABC2Site_compMACRO(CExperiment* x);
