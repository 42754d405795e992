// Incompetent fractions of A or B of a hetero-association model that sediment as an external
// dimer: their s and D are multiplied by these factors. Held in the parameter store
// (globalparams.cpp); off and 1.0 unless set in code, no file or dialog sets them.
#pragma once

extern bool bExternDimerIncomp;
extern double ExternDimerSFact, ExternDimerDFact;
