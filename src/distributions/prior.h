// Prior lists of the size distributions.
#pragma once

// Allocates the prior lists at start-up.
void IniMaxEntPriorLists();
// Writes the prior matrix of the hybrid distributions to `path`; false when it cannot be written.
bool WritePriorToFile(const char* path);
// Reads a prior matrix written by WritePriorToFile; with `bswitchon` the lists that hold an entry
// are switched on. False when nothing was read.
bool ReadPriorFromFile(const char* path, bool bswitchon);
