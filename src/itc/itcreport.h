// The thermodynamic report: association constants, free energies, equal-population
// concentrations and cooperativities of the selected model, with enthalpies and entropies when
// ITC data are loaded (always for the linked temperature, buffer and proton analyses).
#pragma once

#include <string>

// Full path of the last report file (rebuilt by MakeThermoFilename).
extern std::string thermoinfofile;

// The report's path: beside the current configuration "<name>_<.ext>_thermo_results.txt"; with
// no current configuration "__thermo_results.txt" in the work folder.
void MakeThermoFilename();

// The whole report for the current model and parameters: the header (the report's path, the
// model line, the temperature line) and the model's section. `T` in K is that of experiment 1,
// or 20 °C with none loaded; `itc`: ITC data are loaded.
std::string ThermoReportText(const std::string& path, float T, bool itc);
