// Report texts of the two-step isodesmic model: the thermodynamic summary and the two
// parameter lines of the experiment display. Texts grow as needed (no fixed buffers).
#pragma once

#include <string>

// Appends the thermodynamic summary at absolute temperature T (K).
void IsodesAppendThermoText(std::string& text, double T);
// Writes the parameter line (str1) and the mass and s line (str2; the s-values only when
// withSedimentationVelocity).
void IsodesDisplayTexts(std::string& str1, std::string& str2, bool withSedimentationVelocity);
