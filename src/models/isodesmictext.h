// Report texts of the two-step isodesmic model: the thermodynamic summary and the two
// parameter lines of the experiment display. Texts grow as needed (no fixed buffers).
#pragma once

#include <string>

// Appends the thermodynamic summary at absolute temperature T (K).
void IsodesAppendThermoText(std::string& text, double T);
// Writes the parameter line (str1) and the mass and s line (str2; the s-values only when
// withSedimentationVelocity).
void IsodesDisplayTexts(std::string& str1, std::string& str2, bool withSedimentationVelocity);

// The thermodynamic summary at the average temperature of the experiment in collection slot 1
// (20 °C when the collection is empty or slot 1 is).
void GetIsodesmicInfoThermoText(std::string& text);
// The display lines, with the s-values when a sedimentation-velocity experiment is loaded.
void IsodesMakeKdandMDisplayInfo(std::string& str1, std::string& str2);
