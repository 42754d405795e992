// Whether a key stopped the last Global Run: its curves and chi-square are those of an
// unfinished run, and the result text says so until the next run or error analysis.
#pragma once

bool RunStoppedByKey();
void SetRunStoppedByKey(bool stopped);
