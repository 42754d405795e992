// The models of the isotherm drivers as data, and the bridge from an experiment to the frame.
#pragma once

#include "isotherms/isoframe.h"

class CExperiment;

enum class IsoModelId {
  ABC,
  ABC2Site,
  ABC2Site_indep,
  ABTrimer,
  AABC2Site,
  AABBCC2Site,
  AABBCCHomoHetero,
  HetABCTriple,
  ABC_comp,
  HetABBCTriple,
  HetABBCCTriple,
  ABC2Site_comp,
  ABC2Site_compMACRO,
  ABC2Site_comp2,
  HomoAssoc,
  HomoAssocMoDiTe,
  HomoMN,
};

// The model with its constants, incompetent fractions and correction factors of now.
IsoModel DescribeIsoModel(IsoModelId id);
// The isotherm data of an experiment.
IsothermView ViewOfExperiment(CExperiment* pxp);
// The driver of a model with weights in its parameter order: species, then incompetent parts,
// then the concentration-dependence factors (one per component; the three-component and
// self-association drivers read kc[0] only).
void RunIsothermDriver(IsoModelId id, CExperiment* pxp, const double* w, const double* winc,
                       const double* kc);

// Factor that turns an s20,w value into the s-value in the experiment's buffer (1 once the
// evaluation has converted the species values itself).
double IsothermBufferFactor(CExperiment* x);

// An experiment whose model values cannot be formed: its fit is 0 at every data point and,
// outside fits, on the dense curve.
void ZeroIsothermFit(CExperiment* x);
