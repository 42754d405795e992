// Copies of an experiment's settings into another experiment (the simulation and design tools
// build experiments without data files from a template this way).
#pragma once

class CExperiment;

// The ITC settings and a few general local settings; nothing when either pointer is null.
void CopyXpITCParameters(CExperiment* fromXP, CExperiment* toXP);
// Every setting that describes an experiment, without its data, plots, links or fit results.
// Both pointers must be valid.
void CopyXpParametersButNoDataNoPlots(CExperiment* fromXP, CExperiment* toXP);
