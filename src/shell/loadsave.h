// Loading and saving experiments from the main window: the state of the load commands and the
// file lists they build.
#pragma once

#include <string>
#include <vector>

// The files of one load: their folder (without trailing separator) and their names. The names
// travel as a list, so names with blanks load; only the experiment file keeps them blank-separated.
extern std::string DataFileDirectory;
extern std::vector<std::string> DataFileList;
// The folder in which the file dialogs open (ends with '/').
extern std::string IniDirectory;
// The name chosen in the last save dialog.
extern std::string OutputFileName;
// A dropped file is being loaded: the load command takes DataFileList and shows no dialog.
extern bool bFilePathDropped;
// The experiment to save is the one the last load created.
extern bool bSaveWhichOneIsNew;

// The filter list (label, pattern) of the file dialogs for experiments of `type`.
const std::vector<std::pair<std::string, std::string>>& LoadFileFilters(int type);

// The names of a list joined for the experiment loaders: blank-separated, or ended by line
// feeds when a name holds a blank.
std::string JoinLoadNames(const std::vector<std::string>& names);
