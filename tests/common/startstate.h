// The program's state as a test process starts with it, put back before every test by the
// shared main (tests/testmain.cpp), so that a test finds what it finds run alone, whatever the
// tests before it in the same process selected, loaded or set: no experiment, no groups, no
// bounds, the model flags, species, parameter rows, solver, fit and distribution settings, links
// and float stores of the start (the analysis keeper's registry, shell/analysiskeeper.h), the
// one-time warnings and flags of a running command, the paths and preferences, the panels'
// layout, the main window's view and pointer state, the menu's toggles, the generator's
// settings, no figure of the tools open, the last fit's record, the headless back end with no
// answers scripted, and the random generators at the tests' seed.
#pragma once

#include <memory>

class ProgramStartState {
 public:
  // Keeps the state as it is now (the main calls it before the first test).
  ProgramStartState();
  ~ProgramStartState();
  ProgramStartState(const ProgramStartState&) = delete;
  ProgramStartState& operator=(const ProgramStartState&) = delete;

  // Closes the tools' figures, removes every experiment, the groups and the bounds, and puts
  // the kept state back. Memory made anew since it was kept (an array allocated at another
  // address or size) is left as it is.
  void PutBack() const;

 private:
  struct Kept;
  std::unique_ptr<Kept> kept_;
};
