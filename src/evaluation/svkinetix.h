// The reacting-system evaluation of all active velocity experiments on worker threads.
#pragma once

#include <string>

class CExperiment;
class ZEZIWindow;

// True when the active experiments are to be simulated together on worker threads.
bool CanRunMultiThreadSVKinetix();
void RunMultiThreadSVKinetix(ZEZIWindow* pWind);
// The preparation on the calling thread of every active experiment (checks, fit limits, zero
// fits, apparent coefficients, non-participating species, incompetent fractions) and the
// component map; false when a check failed (the rest is left unprepared).
bool PrepareMultiThreadSVKinetix(ZEZIWindow* pWind);
// The reacting velocity run of one experiment as a worker runs it: -1 when nothing was
// simulated (inactive, not velocity), 0 done, else the first solver error number; the reacting
// solver's own message of its failure, when it has one, into *why.
int RunSVKinetixSedimentationInThread(CExperiment* x, ZEZIWindow* pWind, std::string* why = nullptr);
// The experiment's own error flags from a solver result (true for any error), and their report.
bool XPTranslateCLammErrors(CExperiment* x, int LammEqError);
void XPSimulationErrorCheck(CExperiment* x, ZEZIWindow* pWind);
// Threads (true) or the serial loop on the calling thread.
extern bool bparallel;
