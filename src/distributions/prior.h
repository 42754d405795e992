// Prior lists of the size distributions.
#pragma once

// Allocates the prior lists at start-up.
void IniMaxEntPriorLists();
