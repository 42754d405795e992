// The model row table: one row per command that selects an interaction model or analysis mode,
// with everything the selection, the classification queries, the menu marks and the species
// visualisation need to know about it.
#pragma once

#include <string>

#include "parameters/ormodels.h"

class CExperiment;

enum class ModelSequence {
  Species,       // non-interacting species (198, 931)
  MassBalance,   // species with mass conservation (522)
  Distribution,  // global discrete (513) and continuous (520) distributions
  Hybrid,        // hybrid continuous/discrete and multi-signal modes
  NonIdeal,      // the single non-ideal species (521)
  TwoD,          // two-dimensional distributions (527, 529, 544)
  Interaction    // every interaction model
};

// Settings a command applies around the default parameter file (see ApplyPreset).
enum class ModelPreset { None, IASingleSpec, ConfChange, Isodesmic, ABC2SiteIndep, TripleComp,
                         ABC2SiteComp, ABC2SiteCompMACRO, ABC2SiteComp2, AABC2Site };

// The experiment conditions the ITC linkage analyses require.
enum class ItcLinkage { None, Salt, Temperature, ProtonBuffer, Buffer };

// The question group of the species visualisation.
enum class SpeciesGroup { None, OneComponent, TwoComponent, ThreeComponent };

struct ModelRow {
  int id;                 // command id
  const char* text;       // menu text ("" for commands in no menu)
  const char* method;     // the ZEZIWindow command method
  bool* flag;             // the model flag it sets
  const char* flagName;
  ModelSequence sequence;
  ModelPreset preset;
  ItcLinkage itc;
  int components;         // 0: no interacting system; else the query class 1..4
  int speciesCount;       // count stored by the queries (0 when none)
  SpeciesGroup group;
  bool massConservation;  // the three-component and ring commands set bSedEqMassConservation
  bool svNotice;          // the instantaneous-reaction notice with sedimentation velocity data
  int plotType;           // 2-D commands: the distribution plot type; else 0
};

// All rows in menu order; `count` receives their number.
const ModelRow* ModelRows(int* count);
// The row of a command id, or null.
const ModelRow* FindModelRow(int id);
// The row whose flag is set first, or null.
const ModelRow* SelectedModelRow();
// The current model as a message names it: its menu text (or its command's text) in quotes
// ("\"Species Analysis\""), or "none" when no model is selected.
std::string SelectedModelName();

// Runs the selection of the row's model in the main window (the shared body of every model
// command).
void SelectModel(ZEZIWindow* w, int id);
// Set while a configuration being read selects its own model: loadings read with it whose kind
// its files did not say are taken as that model reads them, never refused.
extern bool bModelFromConfiguration;
// The experiment in `slot` (none: 0) when it was read from its file outside a model switch (added
// to the session, or read with a configuration whose model was selected already): loadings the
// file says are signal, as a non-interacting model solved them, become molar under an interacting
// model, as a switch to that model makes them. Molar loadings, loadings of unknown kind and those
// under a non-interacting model stay as they are. Returns `slot`.
int SignalLoadingsToCurrentModel(int slot);
// Forgets what the window shows of the last run (fitted curves, result text) and repaints: the
// results belong to a model or data that are no longer current.
void ForgetShownResults(ZEZIWindow* w);

// One question of the species visualisation.
struct SpeciesQuestion {
  SpeciesGroup group;
  const char* text;
  bool CExperiment::*selector;
  const char* models;  // flag names it applies to, "" = every model of the group
  int condition;       // 0 always, 1 unless every experiment is ITC, 2 when some is ITC
};
const SpeciesQuestion* SpeciesQuestions(int* count);

// Menu items inserted at run time by the model menu, present while the flag is set:
// 806 "&Assign Multi-Wavelength Sets", 713 non-participating species concentrations,
// 526 "Fit VBAR20, invariant particle model" (551 is the shell's bShowHydrodynamicIAIsothermMenu).
extern bool bAssignWLMenu, bNonPartiSpecMenu, bFitVBARMenu;
