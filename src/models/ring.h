// Four-component ring model A–B–C–D–A (each component binds its two ring neighbours, never the
// opposite one) and the three-component chain that remains when a ring member is absent.
// Speciation by the general mass-action-law solver. Concentrations in M; constants overall, in
// M⁻¹ (pairs), M⁻² (triples) and M⁻³ (the closed ring).
#pragma once

// Fills pKas[1..13] and ppStoichMat[1..4][1..13] with the ring table (species A, B, C, D, AB,
// BC, CD, DA, ABC, BCD, CDA, DAB, ABCD). Does nothing unless ncomps = 4 and nspecs = 13.
void MakeQuadABCDModel(int ncomps, int nspecs, double* pKas, double** ppStoichMat, double totKAB,
                       double totKBC, double totKCD, double totKDA, double totKABC,
                       double totKBCD, double totKCDA, double totKDAB, double totKABCD);
// Fills the chain X–Y–Z (Y in the middle): species X, Y, Z, XY (K1 = totKBC), YZ (K2 = totKCD),
// XYZ (K3 = totKBCD). Does nothing unless ncomps = 3 and nspecs = 6.
void MakeTripleBCDModel(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                        double totKBC, double totKCD, double totKBCD);

// The thirteen concentrations for the given totals. On failure every output is 0 and the result
// is false.
bool MassConservationQuadABCD(double* cmolarfreeA, double* cmolarfreeB, double* cmolarfreeC,
                              double* cmolarfreeD, double* cmolarAB, double* cmolarBC,
                              double* cmolarCD, double* cmolarDA, double* cmolarABC,
                              double* cmolarBCD, double* cmolarCDA, double* cmolarDAB,
                              double* cmolarABCD, double catot, double cbtot, double cctot,
                              double cdtot, double totKAB, double totKBC, double totKCD,
                              double totKDA, double totKABC, double totKBCD, double totKCDA,
                              double totKDAB, double totKABCD);
// The same starting from a guess of the four free concentrations; a guess with an entry not
// above zero behaves exactly like MassConservationQuadABCD.
bool MassConservationQuadABCDwguess(
    double* cmolarfreeA, double* cmolarfreeB, double* cmolarfreeC, double* cmolarfreeD,
    double* cmolarAB, double* cmolarBC, double* cmolarCD, double* cmolarDA, double* cmolarABC,
    double* cmolarBCD, double* cmolarCDA, double* cmolarDAB, double* cmolarABCD, double catot,
    double cbtot, double cctot, double cdtot, double totKAB, double totKBC, double totKCD,
    double totKDA, double totKABC, double totKBCD, double totKCDA, double totKDAB,
    double totKABCD, double cafreeguess, double cbfreeguess, double ccfreeguess,
    double cdfreeguess);
