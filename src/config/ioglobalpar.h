// Configuration and global-parameter files: the file names built at start-up and the queries
// the shell makes. (The ZEZIWindow members of this subsystem are declared in shell/zeziwindow.h.)
#pragma once

// Builds the per-model default parameter file names and the start-up model file name.
void IniModelFileNames();
// Builds the start-up configuration file names.
void IniConfigFileNames();
// Whether the current model has a global-parameter file of its own.
bool CanSaveGlobalParams();
