// Evaluations of the multi-signal and fluorescence-detected analyses used by the fitting
// engine and the run commands.
#pragma once

class ZEZIWindow;

// Effective extinctions per signal from the entered tables (chromophore multiples or values).
void MakeRealWLExt();
void RunMultiWLContiDisc(ZEZIWindow* pWind);
void RunFloMultiContiDisc(ZEZIWindow* pWind);
// Says why a run cannot be made ("ATTENTION") and marks the evaluation as refused, so that a
// fit ends at the first refusal instead of repeating it at every trial.
void RefuseMultiSignalRun(const char* text);
// After the parameter dialog of a changed signal count: refuses the run (true) where the dialog
// was cancelled, its parameters not entered for `signals` signals, rather than asking again at
// every evaluation of a fit.
bool RefuseModeNotEntered(int signals);
// True (after saying so) when there are more sets (gNSETS) than set slots: a run would leave the
// experiments beyond them with stale fits.
bool RefuseTooManySets();
// The checks and sets of a fluorescence run (one set per active velocity experiment, statics from
// set 1); false after a refusal. For the Monte Carlo only a single set is allowed.
bool MakeFloSets(ZEZIWindow* pWind, bool monteCarlo);
// D-norm of the n × n upper-left block of the chromophore table: |det E| over the product of
// its row norms (1 for n = 1; 0 when a row is zero).
double MultiWLDNormOf(int n);
