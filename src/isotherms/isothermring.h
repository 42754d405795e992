// Isotherms of the quaternary ring model A, B, C, D with four concentration columns: the
// sw-limits isotherms in the slow and the rapid limit (signal or signal-weighted s inside the
// experiment's s-window) and the sw isotherm with its window.
#pragma once

class CExperiment;

void SignalSlowIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
void SignalFastIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
void SwIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
void SwFastIsothermCalculateQuadABCD(CExperiment* pCurrentExperiment);
