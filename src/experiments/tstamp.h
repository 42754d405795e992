// The full paths of the scans of one experiment in time order, built and released by the scan
// time-stamp check (1-based, iFileNamesTableSize entries).
#pragma once

extern char** ppLoadFileNamesTable;
extern int iFileNamesTableSize;
