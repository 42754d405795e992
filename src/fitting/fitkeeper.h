// The fit as an error analysis found it, kept for the analysis's whole run and put back at its
// end: the analyses refit synthetic data, fixed parameters and groups of experiments, and each
// of those fits leaves its own values behind.
#pragma once

#include <string>
#include <vector>

#include "experiments/xpresultstamp.h"
#include "fitting/newoptimize.h"  // LastFitRecord

class CExperiment;

// The distributions and multi-signal decompositions solved outside the experiments, and the last
// run's work space, kept by value: what Copy Distribution Table, the distribution plot and the
// result lines read, whatever a command or an analysis does to the arrays that hold them.
class KeptSolutions {
 public:
  KeptSolutions();
  // Puts them back: the distribution table made the length it had (remade where it was freed or
  // made at another resolution since), then every block written back where it has the size it
  // had. False where a block of the solution could not be (the work space, which the next run
  // makes anew, is written back where it can be and is not counted).
  bool PutBack() const;

 private:
  int tableLength_ = 0;
  std::vector<std::vector<char>> distribution_, multiSignal_, work_;
};

class FitStateKeeper {
 public:
  // Keeps the parameter vector, the simulation concentrations of the linear step, every
  // loaded experiment's fit state (CExperiment::FitStateRegions), the distributions and
  // multi-signal decompositions solved outside the experiments, and the last fit's ending and
  // counters, and the stamps of the result lines.
  FitStateKeeper();
  // Puts it back where Restore has not, and has the result text of the fit drawn again at the
  // next paint (the analysis's progress drew over it).
  ~FitStateKeeper();
  FitStateKeeper(const FitStateKeeper&) = delete;
  FitStateKeeper& operator=(const FitStateKeeper&) = delete;

  // Puts everything back: the parameters where the vector still has the length it had (the
  // analysis gave back the fit flags it changed), each experiment's regions where it is the
  // same experiment, region by region where it has the size it had (arrays made anew are
  // written in place), and the solutions (KeptSolutions: the distribution table made its kept
  // length again).
  void Restore();
  // Whether the parameters are those kept (a search that found a better fit moved them).
  bool AtKeptParameters() const;
  // Keeps what the analysis left (a better fit it found and evaluated): nothing is put back.
  void Dismiss() { restored_ = true; }
  // For an analysis cancelled before it ran: nothing is put back, nor the result text redrawn.
  void Forget() { restored_ = forgotten_ = true; }

 private:
  struct Kept {
    CExperiment* x = nullptr;
    std::vector<std::vector<char>> bytes;
  };
  std::vector<float> vector_;  // [1..n] of the parameter vector
  int n_ = 0;
  std::vector<float> simConcs_;
  std::vector<Kept> experiments_;
  KeptSolutions solutions_;
  std::string regularizationNote_;
  LastFitRecord lastFit_;
  ResultStamps stamps_;  // the runs the result lines belong to
  bool restored_ = false;
  bool forgotten_ = false;
};
