// The moving hat's grid coefficient with automatic s_grid off.
#pragma once

// `set` held within a factor of kMHGridSedHold of the species' s (and of its sign), where the
// scheme gives the answer of the automatic grid coefficient; 0 (a grid that stands still) and
// a species of s 0 keep it.
constexpr double kMHGridSedHold = 2;
double CLMHHeldGridSedCoeff(double set, double s);
