// The noise-corrected copy of an experiment's scans ("Copy All Data And Save As New Config" with
// its noise removed): checked before anything is written, so that every copy the program writes
// is one its reader takes back.
#pragma once

#include <string>

class CExperiment;

// Why the noise-corrected copy of the scans of `x` cannot be written: the first scan and row
// whose corrected signal lies beyond what a scan file of its optics holds ("ts101.ip1, row at
// 6.894 cm: the corrected signal 10340 lies beyond the 10000 an interference scan file holds"),
// or a scan that cannot be read; "" when every scan can be written.
std::string NoiseCorrectedCopyFault(CExperiment& x);
