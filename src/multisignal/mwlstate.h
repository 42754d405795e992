// Multi-signal sets: how many sets and signals the loaded experiments use.
#pragma once

extern int gNSETS;            // number of multi-signal sets in use
extern int gNMULTIWLVEL;      // number of signals per set
extern bool bNWLLINKSknown;   // every loaded experiment has its set and signal number

// Extinction tables of the multi-signal mode (1-based): discrete species j at signal w, and the
// continuous segments' chromophores; whether extinctions are entered as chromophore multiples.
extern float MultiWLExtDisc[11][4];   // [1..10][1..3]
extern float MultiWLExtCont1[4][4], MultiWLExtCont2[4][4], MultiWLExtCont3[4][4];  // [1..3][1..3]
extern bool bExtInChromophoreMultiples;
extern int bExtInChromMultiplesDisc[11];  // [1..10]
extern int WithCont1Chroms[4], WithCont2Chroms[4], WithCont3Chroms[4];  // [1..3]
extern int nMultiWLParametersEntered;  // signals the spectral data were entered for, 1..3
// Regularisation of the total concentrations.
extern bool bWithMultWLTotalConcReg, bAutoAdjustWLTotalConcRegAlpha;
extern double dMultiWLTotalConcRegAlpha;
extern double dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3;
extern bool bAutoAdjustWLTotalConcTolerance;
extern double dMultiWLTotalConcTolerance;
extern bool bTotalConcConstraintRelative;
extern float fMultiWLTotalConcSMIN, fMultiWLTotalConcSMAX;
// Total concentrations found by the last regularised fit (molar).
extern float fFoundWLTotoalConc1, fFoundWLTotoalConc2, fFoundWLTotoalConc3;
// Spectral discrimination of the chromophores: whether they are used, and its D-norm.
extern bool bChromophoresUsed;
extern double dMultiWLDNorm;

// One multi-signal set (entry of ppmwlXSets): the concentrations its distribution analysis
// found, of the active discrete species [1..MCDnactivedisc] and, per signal w
// [1..gNMULTIWLVEL], of each continuous segment's species. Null where none was found.
class CmwlXSet {
 public:
  float* MultiWLDiscConcs = nullptr;
  float** MultiWLCont1Concs = nullptr;
  float** MultiWLCont2Concs = nullptr;
  float** MultiWLCont3Concs = nullptr;
};
