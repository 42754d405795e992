// Multi-signal sets: how many sets and signals the loaded experiments use.
#pragma once

extern int gNSETS;            // number of multi-signal sets in use
extern int gNMULTIWLVEL;      // number of signals per set
extern bool bNWLLINKSknown;   // every loaded experiment has its set and signal number
