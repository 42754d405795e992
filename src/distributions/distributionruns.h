// Evaluations of the size-distribution modes used by the fitting engine and the run commands.
#pragma once

#include <string>

class ZEZIWindow;
class CExperiment;

extern bool bInContiOpt;  // inside a distribution optimisation
extern bool bInMCDOpt;    // the hybrid evaluation runs inside an optimizer

// Says, once per command, that the automatic grid of a distribution's kernels wanted more points
// than the upper limit of the grid size (recorded since ResetGridHeldAtUpperLimit).
void SayKernelGridHeld(ZEZIWindow* w);
void RunGlobalDiscreteDistribution(ZEZIWindow* pWind);
void RunGlobalContinuousSDistribution(ZEZIWindow* pWind);
void RunGlobMixContiDisc(ZEZIWindow* pWind);
void RunMixContiDiscLocal(CExperiment* e, ZEZIWindow* pWind);
void MakeGlobalMCDLists();
// Every active experiment's basis store and normal equations sized to the current list
// (`nMCDlist`); with `recompute` an experiment whose storage was made again calculates its bases
// anew.
void FollowMCDListSize(bool recompute);
// Re-imports the continuous distribution, or recalculates it internally, for every experiment.
void ReImportGlobalContinuousDistribution(ZEZIWindow* pWind);
void RecalculateInternallyContinuousDistribution(ZEZIWindow* pWind);
// A fit started by a command keeps the answers of its runs' questions and notices from here
// (a fit started outside a command keeps none, and every run asks). keepCommands: a fit of the
// command whose answers are kept goes on with them (the fits of one error analysis, each
// iteration or step a fit, ask once).
void OpenFitAnswers(bool keepCommands = false);
// A message box that the runs of one fit show once: inside a fit the first shows it and the
// later take its answer; outside a fit every call shows it.
int MessageBoxOncePerFit(const std::string& text, const char* caption, unsigned style, bool owned = true);
void PrepareGlobalDiscreteDistributionFit();
void CleanUpGlobalDiscreteDistributionFit();
