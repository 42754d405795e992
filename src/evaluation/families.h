// The model families of the per-experiment evaluation, which experiment types each one can
// evaluate today, and the check made once before a run or fit starts: an experiment that the
// current model cannot evaluate is named in one message, instead of a box per evaluation and
// a chi-square that counts its points against a fit of zeros.
#pragma once

#include <string>
#include <vector>

class CExperiment;
class ZEZIWindow;

enum class ModelFamily { None, NonInteracting, SelfAssociation, HeteroAssociation, NonIdealSpecies, VelBoundSlope };

// The family CExperiment::RunSedimentation dispatches to under the current model.
ModelFamily CurrentModelFamily();
// Whether family f evaluates experiments of type `type` (an EXPERIMENTTYPE) today: the table
// in familiesbuilt.cpp, one line per family.
bool FamilyEvaluates(ModelFamily f, int type);

// Why the current model cannot evaluate e ("" when it can): the message of the evaluation.
// It begins with StoredSedimentationFault.
std::string WhyNotEvaluable(const CExperiment& e);
// A solvent or cell value of a sedimentation experiment (v-bar, density, viscosity, meniscus,
// bottom, temperature) that its dialog would refuse, or else a loading concentration of it
// outside 0 to 10 M (StoredLoadingFaults), or else a meniscus or bottom more than 1 cm from the
// nearest radius of its scans or a column longer than any cell's (no cell holds those data), or
// else a fit window whose points are no more than the values fitted to them, or else rows that
// stand far from the course of their scans, named with the experiment's number; "" when there is
// none.
std::string StoredSedimentationFault(const CExperiment& e);
// A loading concentration the current interacting model runs e from, in uM, named as its prompt
// names it: the total of a component ("total ca"), or, at sedimentation equilibrium without
// mass balance, its free concentration at the reference radius of one scan. With ownOnly the
// components e takes from a linked experiment are left out (their values are that one's).
struct LoadingConcentration {
  std::string name;
  double micromolar;
  std::string field = {};  // the model dialog's field that shows it (experiment 1's), or ""
};
std::vector<LoadingConcentration> LoadingConcentrations(const CExperiment& e, bool ownOnly);
// e's own loading concentrations that the dialogs and prompts refuse (a file written before they
// checked them, or edited by hand): "total ca 1e+30 uM must be from 0 to 10000000 uM".
std::vector<std::string> StoredLoadingFaults(const CExperiment& e);
// Those of every loaded experiment, each after "experiment #N: ": what loading a session says.
std::vector<std::string> StoredLoadingFaultsOfAll();
// "the loading concentrations of experiment #1: total ca 3 uM, total cb 1 uM", as e runs with
// them; "" outside the interacting models.
std::string LoadingConcentrationsInWords(const CExperiment& e);
// Why experiment e's v-bar and buffer density (and the global v-bar, where its run converts s
// through it) leave no buoyancy a run can use, or float what the global v-bar sinks: one line
// each, the fields named as the experiment's dialog labels them (`named`; else as the velocity
// dialog does, cheaply, for the runs of a distribution).
std::vector<std::string> BuoyancyFaults(const CExperiment& e, bool named);
// Every such value of e, each named as its field ("v-bar (ml/g) 0 must be above 0 and at most
// 5"), its buoyancy among them, without the experiment's number: what loading its file says.
std::vector<std::string> StoredSedimentationFaults(const CExperiment& e);
// Notes whether the model of velocity experiment e, as its solver has just written it (before
// the linear step adds baseline and systematic noise), is 0 on every point of the fit window:
// every run path calls it once per experiment after its solver (the species analysis, whose
// loadings are solved after, is judged by them instead). A distribution's kernels are not models.
void NoteZeroModel(CExperiment& e);
// After a run: why experiment e's model came out 0 (a zero model), naming the experiment's
// values that make its s in its buffer: every loading of the species analysis 0 (no species, as
// it sediments in e's buffer, matches the data), or any other model 0 at every point of the fit
// window (NoteZeroModel), named with the model's values; "" otherwise, and for a run that failed
// (no fit).
std::string ZeroModelWord(CExperiment& e);
// The words of every active experiment's zero model, one line each ("" when none): what a run
// says under "Global Run: ZERO MODEL".
std::string ZeroModelText();
// The reasons for every active experiment that cannot be evaluated, one entry each.
std::vector<std::string> UnevaluableExperiments();
// True when the current model can evaluate every active experiment. Else shows one message
// under `caption` naming them (once per command: a refusal repeated inside the same command is
// silent) and returns false.
// With leftOut (a run, not a fit) the message says they are left out of the run instead, their
// fits are set to none, and the caller runs the others.
bool AllExperimentsEvaluable(ZEZIWindow* w, const char* caption, bool leftOut = false);
// True when the current model's constants are values its dialog accepts (ModelConstantsFault).
// Else shows under `caption` the first one that is not, naming it, once per command, and returns
// false: nothing may run with it (a log K of 310 would end in a grid message and a nan result).
bool ModelConstantsRunnable(ZEZIWindow* w, const char* caption);
// Reports an evaluation without a model; once per command (ResetEvaluationRunState or a new
// command from the menu shows it again).
void ReportNoModel(ZEZIWindow* w, const std::string& text);
// Clears the once-per-command latch of the two above.
void ResetNoModelReports();
// Why the Lamm settings would keep the current velocity model's run from ending within about a
// minute of processor time: a fixed grid beyond the greatest the solver takes, a fixed time step
// too short to reach the last scan, a moving hat's s_grid beyond what it follows; "" when there
// is none (and for the reacting solver, which chooses its own steps). The text names the
// setting as the Lamm Equation Options dialog does and the value the solver takes.
std::string LammSettingsFault();
// Whether the current velocity model would run the moving hat with its grid held still (s_grid
// 0 with automatic s_grid off).
bool MovingHatHeldStill();
// Why the Lamm settings would keep the run from its converged answer: the moving hat held still
// (s_grid 0), whose spacing stays coarse where the boundary piles up at the bottom; "" when
// they give it.
std::string LammAnswerFault();
// True when LammSettingsFault and LammAnswerFault are ""; else shows the first under `caption`
// (once per command) and returns false: nothing is run.
bool LammSettingsRunnable(ZEZIWindow* w, const char* caption);
