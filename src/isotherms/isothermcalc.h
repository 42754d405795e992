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
