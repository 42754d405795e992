// Placeholders until the multi-signal analysis is built: its counters with start values.
#include "multisignal/mwlstate.h"

// Gives the multi-signal mode's shared settings their storage and start values: no sets, no
// signals, links unknown and the total-concentration constraint off.
int gNSETS = 0;
int gNMULTIWLVEL = 0;
bool bNWLLINKSknown = false;

// Row 0 and column 0 are padding, so species 10 at signal 3 is [10][3], the last element.
float MultiWLExtDisc[11][4] = {};
float MultiWLExtCont1[4][4] = {}, MultiWLExtCont2[4][4] = {}, MultiWLExtCont3[4][4] = {};
bool bExtInChromophoreMultiples = false;
int bExtInChromMultiplesDisc[11] = {};
// Element 0 is unused; segments 1 and 2 start with all three components on, segment 3 with none.
int WithCont1Chroms[4] = {0, 1, 1, 1}, WithCont2Chroms[4] = {0, 1, 1, 1}, WithCont3Chroms[4] = {};
// Starts at 1, not 0, because the valid range is 1..3.
int nMultiWLParametersEntered = 1;
bool bWithMultWLTotalConcReg = false, bAutoAdjustWLTotalConcRegAlpha = false;
double dMultiWLTotalConcRegAlpha = 0;
double dMultiWLTotalConc1 = 0, dMultiWLTotalConc2 = 0, dMultiWLTotalConc3 = 0;
bool bAutoAdjustWLTotalConcTolerance = false;
double dMultiWLTotalConcTolerance = 0.01;
bool bTotalConcConstraintRelative = false;
float fMultiWLTotalConcSMIN = 0.3f, fMultiWLTotalConcSMAX = 10;
float fFoundWLTotoalConc1 = 0, fFoundWLTotoalConc2 = 0, fFoundWLTotoalConc3 = 0;
bool bChromophoresUsed = false;
double dMultiWLDNorm = 0;
