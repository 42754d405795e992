// Switches of the isotherm models read by other subsystems.
#pragma once

// Set by the population-isotherm adapters for the duration of their driver call.
extern bool bPartialPop;  // false
