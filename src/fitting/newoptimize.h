// State of the fitting engine read by the experiments.
#pragma once

extern bool bInMonteCarloProc;  // a Monte Carlo error analysis runs
extern bool bSTOPSUBDIMSEARCH;  // stop flag of confidence and projection searches
extern bool bSearchConfidenceInterval;
extern bool bTraceErrorProjection;
