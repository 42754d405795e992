// The stamp of the result lines: a run's chi-square and rmsd belong to the values it ran with.
// A run stamps each experiment it evaluated with a digest of what it read and left (the model,
// every parameter value, the settings of a run, the experiment's fields, data, window, fitted
// curves and linear parameters); the result text shows an experiment's rmsd, and the global
// reduced chi-square, only while the analysis still holds what the stamps hold. Every path that
// changes a value (a model selection, a dialog, a parameter file, a load, a copy) is followed
// by the one comparison, not by a word of its own.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

class CExperiment;

struct ResultStamps {
  std::map<const CExperiment*, std::size_t> experiments;  // each one's digest at its last run
  std::vector<const CExperiment*> summed;  // the experiments the global chi-square was summed over
};

// Stamps every active experiment: its curves and statistics are those of the values it holds.
void StampRunResults();
// Whether experiment x's rmsd is that of the values it holds now (stamped and unchanged since).
bool RunResultsCurrent(const CExperiment& x);
// Notes the experiments the global reduced chi-square is summed over now.
void NoteChiSquareSummed();
// Whether the global reduced chi-square is: it was summed over the experiments active now, and
// every one's result is current.
bool GlobalRunResultsCurrent();
// The stamps as they are, and put back (a keeper that puts the analysis back puts them back).
ResultStamps KeepResultStamps();
void PutBackResultStamps(const ResultStamps& s);
