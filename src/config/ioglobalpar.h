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
// Set around the configuration reader's parameter-file read: reading the new model's defaults
// first checks the spectral data of the experiments.
extern bool bDontAskSwitchModels;
// Set while the parameter-file reader switches models: the model's default file is not read.
extern bool bDontLoadDefaults;
// The start-up model file, and the default parameter file of a model key ("" when none).
#include <string>
#include <utility>
#include <vector>
extern std::string INIMODELFILE;
std::string DefaultParameterFile(int key);
// The read dialog's filter for a model without one of its own: every model's pair, then the
// configuration-parameter and all-files pairs.
const std::vector<std::pair<std::string, std::string>>& GlobalParsFilterAll();

// The text of the current model's global-parameter file (ZEZIWindow::SaveGlobalParams writes
// it; the configuration writer puts it into its set of files).
class ZEZIWindow;
std::string GlobalParamsFileText(ZEZIWindow* w);
// Why the parameter-file reader would refuse `text`, a file written for the current model ("" when
// it reads it back whole): the value by its label and the reader's reason. Writers check with it
// before they write anything.
std::string GlobalParamsTextFault(ZEZIWindow* w, const std::string& text);
