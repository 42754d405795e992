// Common concentration ranges of the smooth model curves of the isotherms of the limits kind.
#pragma once

// Spreads the smooth-curve concentrations of components A to D of every such isotherm
// logarithmically from low to up (a pair is used only when 0 < low < up); a component held
// constant along an experiment's curve is left alone. With replot the changed experiments
// rebuild their plots. True when an experiment was changed.
bool ApplyIsothermPrettyLimitsToAll(bool replot, float lowA, float upA, float lowB, float upB,
                                    float lowC, float upC, float lowD, float upD);
