// The model branches of the "Global Parameters" command: each fills the fields of its model
// group into the transfer record and reads them back after OK, with the group's rules.
#pragma once

#include <string>

#include "parameters/paramsdialog.h"
#include "parameters/paramsfields.h"

class ZEZIWindow;

// Whether the last "Global Parameters" command ended with Cancel on its dialog (nothing taken):
// a command that opens it first (the generator) ends there too.
extern bool bGlobalParamsCancelled;

// State of one run of the command that the branches share.
struct FitParamsRun {
  ZEZIWindow* window = nullptr;
  int templateId = 0;               // the template shown (0: none)
  bool diverted[5] = {};            // [1..4]: component check box N carries a model fit flag
  bool oldMassConservation = false;
  bool oldMolarRatio = false;
  double shownA = 0.0, shownB = 0.0;  // the concentrations of A and B as filled (uM or ratio)
  TTransferStruct sharedFilled;     // the record after the shared fill
  TTransferStruct filled;           // ... and after the branch's fill
};

struct ParamsBranch {
  void (*fill)(TTransferStruct& r, FitParamsRun& run);
  // Reads back after OK (`r` holds what the dialog returned; a branch may put back fields it
  // borrowed).
  void (*read)(TTransferStruct& r, FitParamsRun& run);
  // Why what the dialog holds cannot be taken, naming the field ("" when it can): OK then keeps
  // the dialog open. Null: the shared checks alone.
  std::string (*check)(const plat::Dialog& d) = nullptr;
  // Every edit the model's template `templateId` shows, with the value it holds (where one
  // does) and the domain OK checks it against; the first row of an edit counts.
  ParamsFieldMap (*fields)(int templateId) = nullptr;
};

// The template the command opens for the selected model and the data loaded (0: none).
int CurrentGlobalParamsTemplate();
// The branch of the selected model, or null when no dialog of the command serves it.
const ParamsBranch* SelectedParamsBranch();

// The selected model's values as its Global Parameters dialog names them ("Ma 1e+10, Mb 45000,
// sA 3.5, ..."), for a solver failure that the values, not only the grid, brought about. Empty
// when no dialog serves the model.
std::string ModelValuesInWords();
// Why the isodesmic model's incompetent oligomer of `size` monomers (`shown` as typed or stored)
// cannot run with the first oligomer `first`, its s `sn` and the scale exponent: its s beyond
// the largest s any field takes, said with the fields' labels; "" when it can.
std::string IsodesmicIncompetentFault(double size, double first, double sn, double exponent, const std::string& shown);
// The label of the field of the selected model's dialog that shows experiment 1's loading
// concentration of component `c` (1: A, 2: B), "" when the dialog shows none.
std::string LoadingFieldLabel(int c);

// Branches by model group.
extern const ParamsBranch kSpeciesBranch;
extern const ParamsBranch kContinuousBranch;
extern const ParamsBranch k2dBranch;
extern const ParamsBranch kNonIdealBranch;
extern const ParamsBranch kSelfAssocBranch;
extern const ParamsBranch kHeteroBranch;
extern const ParamsBranch kTernaryBranch;  // three-component models and the four-component ring

// Shared rules after OK (messages owned by the main window).
// Sets bSedEqMassConservation from `on`, then switches it on for velocity data; `hetero` adds
// the molar-ratio part and the notice to initialise local concentrations.
void ApplyMassBalanceSwitch(bool on, bool hetero, const FitParamsRun& run);
// The mass balance switch as the runs use it: on where a velocity experiment is loaded, whatever
// the switch holds (the switch is put on at the dialog's OK and at the run).
bool MassBalanceInUse();
// The non-participating species rows (nonparti variants) or the single switch (the others).
void FillNonParti(TTransferStruct& r, bool group);
void ReadNonParti(const TTransferStruct& r, const FitParamsRun& run, bool group);
// The rows of the non-participating species (with their domains).
ParamsFieldMap NonPartiRows();
// Whether the template shown is one of the non-participating species variants.
bool IsNonPartiTemplate(int id);

// The experiment dialog's fields of the extinction coefficients of A and B.
constexpr int kXpExtinctionAEdit = 473, kXpExtinctionBEdit = 474;
// What experiment 1's own dialog takes as the extinction coefficient in its field `xpEditId`
// (from 0 for sedimentation data, signed for spectroscopy), for the Global Parameters fields
// that show the same stored value: a value is then refused in both dialogs alike. No limit
// without an experiment 1 or where that field holds another quantity.
ParamsDomain FirstExperimentExtinctionDomain(int xpEditId);

// The concentrations of A and B in c1Edit and c2Edit: experiment 1's loading concentrations in
// uM (B as the molar ratio while that option is on), or the isotherm correction factors. Without
// an experiment 1 with local concentrations the fields show "1", or keep the species text.
void FillABConcentrations(TTransferStruct& r, FitParamsRun& run, bool keepSpeciesText);
// Reads them back: the correction factors, or the totals and experiment 1's loading
// concentrations with the molar-ratio question; sets VaryCtotHetA.
void ReadABConcentrations(const TTransferStruct& r, FitParamsRun& run);
