// The moving hat's grid coefficient with automatic s_grid off.
#pragma once

// The species' s where an s_grid is set by hand, as the automatic s_grid takes it: off the
// species' s the moving hat's answer moves with the distance (a 5 S species whose scans reach
// the pile-up at the bottom: -0.85 % at 2.5 S, +0.4 % at 5.1 S, +2.0 % from 10 S on). 0 (a grid
// that stands still) and a species of s 0 keep the setting.
double CLMHHeldGridSedCoeff(double set, double s);
