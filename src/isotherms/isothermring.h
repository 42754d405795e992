// Isotherms of the quaternary ring model A, B, C, D with four concentration columns: the sw
// isotherm (signal-weighted s over all species, or over the species inside the s-window of an
// sw-limits isotherm), and the sw-limits isotherms in the slow and the rapid limit (signal or
// signal-weighted s of the species or reaction boundaries strictly inside the window).
#pragma once

class CExperiment;

void SignalSlowIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
void SignalFastIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
void SwIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
void SwFastIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);

// The ring driver: one weight per species (A, B, C, D, AB, BC, CD, DA, ABC, BCD, CDA, DAB,
// ABCD), one per incompetent part, one concentration-dependence factor per component (L/mol).
// Every point is solved, each from the free concentrations of the point before.
void IsothermCalculateQuadABCD(CExperiment* pxp, double weightA, double weightB, double weightC,
                               double weightD, double weightAB, double weightBC, double weightCD,
                               double weightDA, double weightABC, double weightBCD,
                               double weightCDA, double weightDAB, double weightABCD,
                               double weightincA, double weightincB, double weightincC,
                               double weightincD, double concdepfactA, double concdepfactB,
                               double concdepfactC, double concdepfactD);

// Failed ring solves during fits: counted silently up to the maximum, then each one is shown;
// a failure outside a fit resets the count.
extern int MALQuadErrorCount;     // 0
extern int MALQuadMaxErrorCount;  // 10

// Clears the once-per-command warning of the ring model.
void ResetRingIsothermRunState();
