// The open analysis kept at the start of each command the user gives and put back when a
// question of the command was cancelled before it did its work (platform/ui/answers.h): the
// model and every parameter's value, fit flag and option, the solver and fit settings, the
// experiments (their fields, fit windows, links, groups, loadings, fitted curves and noise), the
// bounds, the distributions and solutions, and what the result lines are made of.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ZEZIWindow;
class CExperiment;

// Memory of the open analysis, one (address, bytes) each.
using AnalysisRegions = std::vector<std::pair<void*, std::size_t>>;
// The parameters, options and settings held outside the experiments: every row of the parameter
// store, the species block, the model flags and what a model selection sets beside them, the
// solver, fit and distribution settings, the links and the float stores.
void AnalysisGlobalRegions(AnalysisRegions& r);
// The distributions and multi-signal decompositions solved outside the experiments.
void AnalysisSolutionRegions(AnalysisRegions& r);

class AnalysisKeeper {
 public:
  explicit AnalysisKeeper(ZEZIWindow* w);
  ~AnalysisKeeper();
  AnalysisKeeper(const AnalysisKeeper&) = delete;
  AnalysisKeeper& operator=(const AnalysisKeeper&) = delete;

  // Puts the analysis back as it was kept, asking nothing, and redraws it. Returns what could
  // not be put back, one line each ("" when everything was).
  std::string PutBack();
  // Whether an experiment kept is gone (removed: that cannot be undone, and is work done).
  bool ExperimentGone() const;
  // What differs now from what was kept ("key: before -> after" lines).
  std::string Changes() const;
  // After a command that kept what it did: the result text still on screen from before it, its
  // run no longer that of the values now held, is wiped by a repaint.
  void WipeStaleResultText();

 private:
  struct Bytes {
    std::vector<std::size_t> sizes;
    std::vector<char> data;
  };
  struct Experiment {
    CExperiment* x = nullptr;
    int slot = 0;
    Bytes bytes;
    Bytes work;  // its part of the last distribution run's work space
  };
  ZEZIWindow* w_;
  int model_ = 0;  // the command id of the model selected (0: none)
  bool resultText_ = false;  // the result text was on screen
  std::string resultLines_;  // its lines as they were
  Bytes globals_;
  std::vector<Experiment> experiments_;
  struct Bound {
    std::string name;
    float min = 0, max = 0;
    int slot = 0;
  };
  std::vector<Bound> bounds_;
  int speciesNumber_ = 0;
  // The groups of experiments the fit weighs together (none: each experiment alone).
  std::vector<std::vector<int>> groups_;
  int groupSlots_ = 0;
  std::string groupHeader_;
  struct Opaque;
  std::unique_ptr<Opaque> opaque_;  // the last fit's record and the regularisation note
  std::map<std::string, std::string> digest_;
};

// The state of the open analysis, one "part|name" -> value each, as a comparison reads it:
// model, parameter file and every parameter row, settings, links, bounds, groups, each
// experiment's file as its writer would write it with its window and a digest of its data, the
// distributions and the result lines.
std::map<std::string, std::string> AnalysisDigest(ZEZIWindow* w);

// "key: before -> after" for every key that differs, one a line ("" when none do).
std::string AnalysisDifferences(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after);
