// Random start points of a simplex: row 1 holds the start vector, every other row a random
// perturbation of it, entry by entry, by the rule of the entry's kind.
#pragma once

#include "fitting/fitstate.h"

extern float INIRAND;             // relative standard deviation of the ordinary perturbation (0.01)

void RandomizePoints(int maxdim, float** ppPoints);
// The limit-aware rule for one line, written into points 2..maxdim.
void RandomizeLine(float** ppPoints, int line, int maxdim, float limamp, float ampfact,
                   bool buselowlim, float lowlim, bool buseuplim, float uplim);
// The zero-aware rule: g(a) from 0, else P1 + g(INIRAND·P1).
void RandomizeZeroLine(float** ppPoints, int line, int maxdim, float amp);
