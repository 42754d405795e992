// Configuration and global-parameter files: the file names built at start-up and the queries
// the shell makes. (The ZEZIWindow members of this subsystem are declared in shell/zeziwindow.h.)
#pragma once

// Builds the per-model default parameter file names and the start-up model file name.
void IniModelFileNames();
// Builds the start-up configuration file names.
void IniConfigFileNames();
// Whether the current model has a global-parameter file of its own.
bool CanSaveGlobalParams();

// Experiment files written while a configuration is copied: data folders named relative to the
// experiment file ("_" + its name), unless absolute paths are forced; and whether writing an
// experiment file leaves the experiment's own file name alone.
extern bool bMakeConfigDirsRelative;
extern bool bMakeAbsolutePathSave;
extern bool bDoNotRenameXps;
