// Evaluations of the multi-signal and fluorescence-detected analyses used by the fitting
// engine and the run commands.
#pragma once

class ZEZIWindow;

// Whether the evaluations below are built; the fit and run commands refuse these modes until
// they are.
bool MultiSignalRunsAvailable();
void MakeRealWLExt();
void RunMultiWLContiDisc(ZEZIWindow* pWind);
void RunFloMultiContiDisc(ZEZIWindow* pWind);
